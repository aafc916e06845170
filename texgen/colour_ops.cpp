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
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const PixelRGB p = layer[i];
            layer[i] = (p & 0xFF000000u) | mapChannels(p, table.data());
        }
    });
}

// Writes channel shift of every pixel with table[its own value] (the top byte becomes 0).
void mapChannel(PixelRGB* layer, uint32_t shift, const std::array<uint8_t, 256>& table)
{
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            layer[i] = withChannel(layer[i], shift, table[channelOf(layer[i], shift)]);
        }
    });
}

const uint8_t* lightRow(uint32_t s)
{
    return colourTables.scaleTable + s * 256;
}

// Steps 1 and 3 of the exchange: channel a of the target := channel b of source, by way of staging.
void stageAndWriteChannel(PixelRGB* target, uint32_t shiftA, const PixelRGB* source, uint32_t shiftB)
{
    // Every pixel reads and writes only its own index, so a band does both steps for its pixels (the
    // source may be the target itself).
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            staging[i] = channelOf(source[i], shiftB) << shiftA;
            target[i] = withChannel(target[i], shiftA, staging[i] >> shiftA);
        }
    });
}

}  // namespace

void opSwapChannels(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const ChannelPairParameters p = ChannelPairParameters::of(instruction);
    const uint32_t shiftA = channelShift(p.channel);
    PixelRGB* other = textureGenerator.layers[p.otherLayer];
    const uint32_t shiftB = channelShift(p.otherChannel);
    PixelRGB* staging = textureGenerator.stagingBuffer;
    PixelRGB* swap = textureGenerator.swapBuffer;
    // Both sources are saved before either layer is written, so the exchange works within one layer.
    // Each index is read and written only by its own band, so a band does the four steps in turn.
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            staging[i] = channelOf(other[i], shiftB) << shiftA;
        }
        for (uint32_t i = first; i < end; ++i) {
            swap[i] = channelOf(targetLayer[i], shiftA) << shiftB;
        }
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = withChannel(targetLayer[i], shiftA, staging[i] >> shiftA);
        }
        for (uint32_t i = first; i < end; ++i) {
            other[i] = withChannel(other[i], shiftB, swap[i] >> shiftB);
        }
    });
}

void opChannelToGrey(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint32_t shift = channelShift(ChannelToGreyParameters::of(instruction).channel);
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = channelOf(targetLayer[i], shift) * 0x010101u;
        }
    });
}

void opCopyChannel(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const ChannelPairParameters p = ChannelPairParameters::of(instruction);
    stageAndWriteChannel(targetLayer, channelShift(p.channel), textureGenerator.layers[p.otherLayer],
                         channelShift(p.otherChannel));
}

void opCrossFade(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const CrossFadeParameters fade = CrossFadeParameters::of(instruction);
    const uint32_t w = fade.weight / 2u;
    const uint8_t* own = lightRow(w);
    const uint8_t* others = lightRow(127 - w);
    const PixelRGB* other = textureGenerator.layers[fade.otherLayer];
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const PixelRGB p = targetLayer[i];
            const PixelRGB q = other[i];
            PixelRGB result = p & 0xFF000000u;
            for (uint32_t shift = 0; shift <= 16; shift += 8) {
                // Each term is truncated on its own, so the sum never exceeds 255.
                result |= static_cast<PixelRGB>(own[channelOf(p, shift)] + others[channelOf(q, shift)]) << shift;
            }
            targetLayer[i] = result;
        }
    });
}

void opContrast(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const Extended k = static_cast<Extended>(ContrastParameters::of(instruction).factor) / Extended{32.0};
    std::array<uint8_t, 256> table;
    for (int32_t c = 0; c < 256; ++c) {
        int32_t v = truncToInt32(static_cast<Extended>(c - 128) * k);
        v = v > 127 ? 127 : v < -127 ? -127 : v;
        table[static_cast<uint32_t>(c)] = static_cast<uint8_t>(v + 128);
    }
    mapColours(targetLayer, table);
}

void opInvert(TextureInstruction, PixelRGB* targetLayer)
{
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = ~targetLayer[i];
        }
    });
}

void opLightByLayer(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const LightByLayerParameters p = LightByLayerParameters::of(instruction);
    const PixelRGB* source = textureGenerator.layers[p.lightLayer];
    const uint32_t shift = channelShift(p.lightChannel);
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = mapChannels(targetLayer[i], lightRow(channelOf(source[i], shift)));
        }
    });
}

void opLightLevel(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint8_t* row = lightRow(LightLevelParameters::of(instruction).level);
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = (targetLayer[i] & 0xFF000000u) | mapChannels(targetLayer[i], row);
        }
    });
}

void opCosineCurve(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const CosineCurveParameters p = CosineCurveParameters::of(instruction);
    const Extended frequency = p.frequency;
    std::array<uint8_t, 256> table;
    for (uint32_t x = 0; x < 256; ++x) {
        const int32_t v = truncToInt32(Extended{127.0} - Extended{127.0} * x87Cos(frequency * Extended{2.0} * pi / Extended{256.0} * x));
        table[x] = static_cast<uint8_t>(v);  // 0..254
    }
    mapChannel(targetLayer, channelShift(p.channel), table);
}

void opChannelRange(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const ChannelRangeParameters p = ChannelRangeParameters::of(instruction);
    const int32_t low = p.low;
    int32_t d = p.high - low;
    if (d == 0) {
        d = 1;
    }
    const auto step = static_cast<float>(static_cast<Extended>(d) / Extended{256.0});
    std::array<uint8_t, 256> table;
    for (uint32_t x = 0; x < 256; ++x) {
        const auto product = static_cast<float>(static_cast<Extended>(x) * step);
        // Between low and high, so never negative and never above 255.
        table[x] = static_cast<uint8_t>(truncToInt32(low + static_cast<Extended>(product)));
    }
    mapChannel(targetLayer, channelShift(p.channel), table);
}
