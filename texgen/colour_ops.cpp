// colour_ops.cpp — the operations that change colours pixel by pixel without moving anything.
//
// Level(s, c) is entry c of row s of the 256-row light table (ScaleTable rows 0..127, FadeTable rows
// 128..255): s below 127 darkens, 127 and 128 keep c, above 128 fades it towards white.
#include <array>

#include "fpu/fpu.h"
#include "texgen/layer.h"

namespace {

// Applies a per-value table to each of red, green and blue; the top byte stays.
void mapColours(PixelRGB* layer, const std::array<uint8_t, 256>& table)
{
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const PixelRGB p = layer[i];
        layer[i] = (p & 0xFF000000u) | mapChannels(p, table.data());
    }
}

// Writes channel shift of every pixel with table[its own value] (the top byte becomes 0).
void mapChannel(PixelRGB* layer, uint32_t shift, const std::array<uint8_t, 256>& table)
{
    for (uint32_t i = 0; i < texturePixels; ++i) {
        layer[i] = withChannel(layer[i], shift, table[channelOf(layer[i], shift)]);
    }
}

const uint8_t* lightRow(uint32_t s)
{
    return colourTables.scaleTable + s * 256;
}

// Steps 1 and 3 of the exchange: channel a of the target := channel b of source, by way of staging.
void stageAndWriteChannel(PixelRGB* target, uint32_t shiftA, const PixelRGB* source, uint32_t shiftB)
{
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (uint32_t i = 0; i < texturePixels; ++i) {
        staging[i] = channelOf(source[i], shiftB) << shiftA;
    }
    for (uint32_t i = 0; i < texturePixels; ++i) {
        target[i] = withChannel(target[i], shiftA, staging[i] >> shiftA);
    }
}

}  // namespace

void opSwapChannels(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint32_t shiftA = channelShift(instruction[2]);
    PixelRGB* other = textureGenerator.layers[instruction[3]];
    const uint32_t shiftB = channelShift(instruction[4]);
    PixelRGB* staging = textureGenerator.stagingBuffer;
    PixelRGB* swap = textureGenerator.swapBuffer;
    // Both sources are saved before either layer is written, so the exchange works within one layer.
    for (uint32_t i = 0; i < texturePixels; ++i) {
        staging[i] = channelOf(other[i], shiftB) << shiftA;
    }
    for (uint32_t i = 0; i < texturePixels; ++i) {
        swap[i] = channelOf(targetLayer[i], shiftA) << shiftB;
    }
    for (uint32_t i = 0; i < texturePixels; ++i) {
        targetLayer[i] = withChannel(targetLayer[i], shiftA, staging[i] >> shiftA);
    }
    for (uint32_t i = 0; i < texturePixels; ++i) {
        other[i] = withChannel(other[i], shiftB, swap[i] >> shiftB);
    }
}

void opChannelToGrey(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint32_t shift = channelShift(instruction[2]);
    for (uint32_t i = 0; i < texturePixels; ++i) {
        targetLayer[i] = channelOf(targetLayer[i], shift) * 0x010101u;
    }
}

void opCopyChannel(TextureInstruction instruction, PixelRGB* targetLayer)
{
    stageAndWriteChannel(targetLayer, channelShift(instruction[2]), textureGenerator.layers[instruction[3]],
                         channelShift(instruction[4]));
}

void opCrossFade(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint32_t w = instruction[3] / 2u;
    const uint8_t* own = lightRow(w);
    const uint8_t* others = lightRow(127 - w);
    const PixelRGB* other = textureGenerator.layers[instruction[2]];
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const PixelRGB p = targetLayer[i];
        const PixelRGB q = other[i];
        PixelRGB result = p & 0xFF000000u;
        for (uint32_t shift = 0; shift <= 16; shift += 8) {
            // Each term is truncated on its own, so the sum never exceeds 255.
            result |= static_cast<PixelRGB>(own[channelOf(p, shift)] + others[channelOf(q, shift)]) << shift;
        }
        targetLayer[i] = result;
    }
}

void opContrast(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const long double k = static_cast<long double>(instruction[2]) / 32.0L;
    std::array<uint8_t, 256> table;
    for (int32_t c = 0; c < 256; ++c) {
        int32_t v = truncToInt32(static_cast<long double>(c - 128) * k);
        v = v > 127 ? 127 : v < -127 ? -127 : v;
        table[static_cast<uint32_t>(c)] = static_cast<uint8_t>(v + 128);
    }
    mapColours(targetLayer, table);
}

void opInvert(TextureInstruction, PixelRGB* targetLayer)
{
    for (uint32_t i = 0; i < texturePixels; ++i) {
        targetLayer[i] = ~targetLayer[i];
    }
}

void opLightByLayer(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const PixelRGB* source = textureGenerator.layers[instruction[2]];
    const uint32_t shift = channelShift(instruction[3]);
    for (uint32_t i = 0; i < texturePixels; ++i) {
        targetLayer[i] = mapChannels(targetLayer[i], lightRow(channelOf(source[i], shift)));
    }
}

void opLightLevel(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint8_t* row = lightRow(instruction[2]);
    for (uint32_t i = 0; i < texturePixels; ++i) {
        targetLayer[i] = (targetLayer[i] & 0xFF000000u) | mapChannels(targetLayer[i], row);
    }
}

void opCosineCurve(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const long double frequency = instruction[3];
    std::array<uint8_t, 256> table;
    for (uint32_t x = 0; x < 256; ++x) {
        const int32_t v = truncToInt32(127.0L - 127.0L * x87Cos(frequency * 2.0L * pi / 256.0L * x));
        table[x] = static_cast<uint8_t>(v);  // 0..254
    }
    mapChannel(targetLayer, channelShift(instruction[2]), table);
}

void opChannelRange(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const int32_t low = instruction[3];
    int32_t d = instruction[4] - low;
    if (d == 0) {
        d = 1;
    }
    const auto step = static_cast<float>(static_cast<long double>(d) / 256.0L);
    std::array<uint8_t, 256> table;
    for (uint32_t x = 0; x < 256; ++x) {
        const auto product = static_cast<float>(static_cast<long double>(x) * step);
        // Between low and high, so never negative and never above 255.
        table[x] = static_cast<uint8_t>(truncToInt32(low + static_cast<long double>(product)));
    }
    mapChannel(targetLayer, channelShift(instruction[2]), table);
}
