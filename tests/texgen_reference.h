// texgen_reference.h — the operations whose fast versions take shortcuts (tables of values that depend
// on a row, a column, a channel value or a radius; planes for the blur; the plasma's generator jumped
// ahead; threads), written the plain way:
// every formula evaluated per pixel, in the order it is stated.  The tests check that the fast versions
// give the same bits; the benchmark times both.
#pragma once

#include <cstring>
#include <span>

#include "fpu/fpu.h"
#include "texgen/texgen.h"

namespace reference {

// Computes texture operations pixel by pixel on one layer, as the yardstick for the fast ones.
// operation() picks the function for an opcode, and runScript() clears the buffers, sends each
// instruction to its layer and copies out layer 0. The operations share the global
// textureGenerator, several of them its staging buffer, so two cannot run at once. What they leave
// in staging counts too, because the tests compare it. waveArgument() feeds the sine operations; a
// half period of 0 gives the angle 0 instead of a division, so the sine is 0 and the cosine 1.
inline Extended waveArgument(uint32_t i, uint32_t phase, uint32_t halfPeriod)
{
    return halfPeriod == 0 ? Extended{0.0} : static_cast<Extended>(i + phase) * pi / halfPeriod;
}

// The mask also clears the top byte: 0x12345678 with shift 8 and v 0xAB gives 0x0034AB78. v must
// fit in 8 bits, or it spills into the next channel.
inline PixelRGB withChannel(PixelRGB p, uint32_t shift, uint32_t v)
{
    return (p & (0xFFFFFFu - (0xFFu << shift))) | v << shift;
}

// Diamond-square with one generator stepped draw by draw, every cell in the order the passes visit them.
inline void opPlasma(TextureInstruction in, PixelRGB* target)
{
    uint8_t* map = textureGenerator.plasmaMap.data();
    // Both coordinates wrap, so the map tiles: y + step = 256 reads row 0, and x - h below zero
    // comes round to the right edge.
    auto m = [map](uint32_t y, uint32_t x) -> uint8_t& { return map[(y & 255) << 8 | (x & 255)]; };
    uint32_t state = in[3] * 257u;
    // Each call moves the shared state one step, so changing the order of the draws changes the
    // whole picture. The product fits an int32: the largest k is 3 * 255 * 64 = 48960, times
    // 32768.
    auto draw = [&state](int32_t k) {
        state = state * 22695477u + 1u;
        return static_cast<int16_t>(state >> 16) * k;
    };
    auto cell = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t r) {
        // The 2 rounds the division by 4. A sum out of range becomes 0 and is not clamped: four
        // corners of 255 give 1022 / 4 = 255 with r = 0, but 0 with r = 2.
        const int32_t t = 2 + static_cast<int32_t>(a + b + c + d) + r;
        return static_cast<uint8_t>(t >= 0 && t < 1024 ? t / 4 : 0);
    };
    m(0, 0) = static_cast<uint8_t>(draw(1));
    int32_t a = in[2] * 64;
    // Eight rounds, steps 256 down to 2, with the noise halved each time. With the first draw that
    // makes 1 + 3 * 21845 = 65536 draws, one per map cell.
    for (uint32_t step = 256, h = 128; step >= 2; step /= 2, h /= 2, a /= 2) {
        for (uint32_t y = 0; y < 256; y += step) {
            for (uint32_t x = 0; x < 256; x += step) {
                // Centres get noise up to about 1.5 * a either way, the edge points below a third
                // of that. This pass must finish over the whole map first, since the next two read
                // the centres of neighbouring cells.
                const int32_t r = draw(3 * a) >> 16;
                m(y + h, x + h) = cell(m(y, x), m(y + step, x), m(y, x + step), m(y + step, x + step), r);
            }
        }
        for (uint32_t y = 0; y < 256; y += step) {
            for (uint32_t x = 0; x < 256; x += step) {
                const int32_t r = draw(a) >> 16;
                m(y + h, x) = cell(m(y, x), m(y + h, x - h), m(y + h, x + h), m(y + step, x), r);
            }
        }
        for (uint32_t y = 0; y < 256; y += step) {
            for (uint32_t x = 0; x < 256; x += step) {
                const int32_t r = draw(a) >> 16;
                m(y, x + h) = cell(m(y, x), m(y - h, x + h), m(y, x + step), m(y + h, x + h), r);
            }
        }
    }
    textureGenerator.plasmaRandomState = state;
    const uint32_t shift = 16 - 8 * in[8];
    for (uint32_t i = 0; i < texturePixels; ++i) {
        target[i] = withChannel(target[i], shift, map[i]);
    }
}

inline void opSinePattern(TextureInstruction in, PixelRGB* target)
{
    // in[8] must be 0, 1 or 2, giving shift 16, 8 or 0.
    const uint32_t shift = 16 - 8 * in[8];
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // The sum stays within 1 to 253, so the mask cuts nothing off. With both half periods
            // 0 it is 127 everywhere.
            const Extended v = Extended{127.0} + Extended{63.0} * x87Sin(waveArgument(x, in[4], in[2])) +
                                  Extended{63.0} * x87Sin(waveArgument(y, in[5], in[3]));
            staging[y * 256 + x] = static_cast<PixelRGB>(truncToInt32(v) & 0xFF) << shift;
        }
    }
    for (uint32_t i = 0; i < texturePixels; ++i) {
        target[i] = withChannel(target[i], shift, staging[i] >> shift);
    }
}

inline void opRadialGradient(TextureInstruction, PixelRGB* target)
{
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const Extended d = x87Sqrt(static_cast<Extended>((x - 128) * (x - 128) + (y - 128) * (y - 128)));
            int32_t v = truncToInt32(Extended{255.0} - Extended{2.0} * d);
            // Beyond a distance of 127.5 the value would be negative, so the corners are black. At
            // offset (3, 4) the distance is 5 and the grey 245.
            v = v < 0 ? 0 : v;
            target[y * 256 + x] = static_cast<PixelRGB>(v) * 0x010101u;
        }
    }
}

inline void opWaveWarp(TextureInstruction in, PixelRGB* target)
{
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const auto xs = static_cast<uint32_t>(
                truncToInt32(static_cast<Extended>(x) + in[4] * x87Sin(waveArgument(y, in[6], in[2]))));
            // Negative positions wrap through the cast and the mask: -5 becomes 251. With in[3] =
            // 0 the cosine is 1, so every column is read in[5] rows further down.
            const auto ys = static_cast<uint32_t>(
                truncToInt32(static_cast<Extended>(y) + in[5] * x87Cos(waveArgument(x, in[7], in[3]))));
            staging[y * 256 + x] = target[(ys & 255) * 256 + (xs & 255)];
        }
    }
    // Sources can lie anywhere in target, so it must stay untouched until the last pixel is done.
    std::memcpy(target, staging, textureBytes);
}

inline void opSwirl(TextureInstruction in, PixelRGB* target)
{
    // Byte 128 means a = 0, 160 means 1 and 0 means -4. The float casts here and below round
    // intermediate values; dropping one can move a source pixel.
    const auto a = static_cast<float>(static_cast<Extended>(in[2] - 128) / Extended{32.0});
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const auto X = static_cast<float>(x - 127);
            const auto Y = static_cast<float>(y - 127);
            const auto r = static_cast<float>(x87Sqrt(static_cast<Extended>(X) * X + static_cast<Extended>(Y) * Y));
            const auto theta = static_cast<float>(x87Atan2(X, Y) * Extended{128.0} / pi);
            const auto t = static_cast<float>(Extended{128.0} - r);
            float w = 0.0f;
            if (t >= 0.0f) {
                // 256 units are a full turn. At the rim t is 0 and w is 256, which meets the w = 0
                // outside without a seam. With a = 1 the centre has t = 128, the cosine of a
                // quarter turn is 0, and w = 128 turns it by half.
                w = static_cast<float>(Extended{128.0} + Extended{128.0} * x87Cos(static_cast<Extended>(t) * a * Extended{2.0} * pi / Extended{512.0}));
            }
            const auto phi = static_cast<double>((static_cast<Extended>(theta) + w) * Extended{2.0} * pi / Extended{256.0});
            const auto xs = static_cast<uint32_t>(truncToInt32(Extended{128.0} + r * x87Sin(phi)));
            const auto ys = static_cast<uint32_t>(truncToInt32(Extended{128.0} + r * x87Cos(phi)));
            staging[y * 256 + x] = target[(ys & 255) * 256 + (xs & 255)];
        }
    }
    std::memcpy(target, staging, textureBytes);
}

inline void opBlur(TextureInstruction in, PixelRGB* target)
{
    PixelRGB* staging = textureGenerator.stagingBuffer;
    auto px = [&](uint32_t x, uint32_t y, uint32_t shift) { return target[(y & 255) * 256 + (x & 255)] >> shift & 0xFF; };
    // Runs in[2] + 1 times, so 0 still blurs once.
    for (uint32_t pass = 0; pass <= in[2]; ++pass) {
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                // The top byte comes from staging, not from target, and the copy after the pass
                // carries it into target.
                PixelRGB out = staging[y * 256 + x] & 0xFF000000u;
                for (uint32_t shift = 0; shift <= 16; shift += 8) {
                    // The weights add up to 8, so a channel cannot exceed 255. A lone 255 on black
                    // becomes 127 and gives its four neighbours 31 each; edges wrap.
                    const uint32_t v = (px(x, y + 1, shift) + px(x - 1, y, shift) + px(x, y - 1, shift) +
                                        px(x + 1, y, shift) + 4 * px(x, y, shift)) / 8;
                    out |= v << shift;
                }
                staging[y * 256 + x] = out;
            }
        }
        std::memcpy(target, staging, textureBytes);
    }
}

inline void opContrast(TextureInstruction in, PixelRGB* target)
{
    const Extended k = static_cast<Extended>(in[2]) / Extended{32.0};
    for (uint32_t i = 0; i < texturePixels; ++i) {
        PixelRGB out = target[i] & 0xFF000000u;
        for (uint32_t shift = 0; shift <= 16; shift += 8) {
            int32_t v = truncToInt32(static_cast<Extended>(static_cast<int32_t>(target[i] >> shift & 0xFF) - 128) * k);
            // The symmetric clamp keeps results within 1 to 255. With in[2] = 60, k is 1.875: 200
            // gives 72 * 1.875 = 135, clamped to 127, so 255.
            v = v > 127 ? 127 : v < -127 ? -127 : v;
            out |= static_cast<PixelRGB>(v + 128) << shift;
        }
        target[i] = out;
    }
}

inline void opCosineCurve(TextureInstruction in, PixelRGB* target)
{
    const uint32_t shift = 16 - 8 * in[2];
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const uint32_t x = target[i] >> shift & 0xFF;
        // Runs from 0 to 254, with in[3] as the number of waves over 256 values: with 1, x = 128
        // gives 254; with 0 the channel becomes 0.
        const int32_t v = truncToInt32(Extended{127.0} - Extended{127.0} * x87Cos(static_cast<Extended>(in[3]) * Extended{2.0} * pi / Extended{256.0} * x));
        target[i] = withChannel(target[i], shift, static_cast<uint32_t>(v));
    }
}

inline void opChannelRange(TextureInstruction in, PixelRGB* target)
{
    const uint32_t shift = 16 - 8 * in[2];
    int32_t d = in[4] - in[3];
    // Equal limits still give a flat channel: the step is 1/256, so 64 to 64 adds less than 1,
    // which truncation drops. For 222 to 64, d is -158 and x = 128 gives 222 - 79 = 143.
    d = d == 0 ? 1 : d;
    const auto step = static_cast<float>(static_cast<Extended>(d) / Extended{256.0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const uint32_t x = target[i] >> shift & 0xFF;
        const auto product = static_cast<float>(static_cast<Extended>(x) * step);
        target[i] = withChannel(target[i], shift, static_cast<uint32_t>(truncToInt32(in[3] + static_cast<Extended>(product))));
    }
}

// The plain operation for an opcode, or the generator's own where there is no shortcut to check.
inline TextureOperation operation(uint8_t opcode)
{
    // An opcode with a shortcut needs a case here; through the default it would be compared with
    // itself.
    switch (opcode) {
    case 1: return opPlasma;
    case 2: return opSinePattern;
    case 4: return opRadialGradient;
    case 10: return opWaveWarp;
    case 12: return opSwirl;
    case 15: return opBlur;
    case 30: return opContrast;
    case 34: return opCosineCurve;
    case 35: return opChannelRange;
    default: return textureOperation(opcode);
    }
}

// runTextureScript for a well-formed script, with the plain operations and without texture files.
inline void runScript(std::span<const uint8_t> script, PixelRGB* destination)
{
    TextureGenerator& g = textureGenerator;
    // The script test runs the fast version on these same buffers just before, and its leftovers
    // must not reach the plain result.
    for (PixelRGB* buffer : {g.stagingBuffer, g.swapBuffer, g.layers[0], g.layers[1], g.layers[2], g.layers[3]}) {
        std::memset(buffer, 0, textureBytes);
    }
    size_t position = 4;
    for (uint32_t n = script[3]; n > 0; --n) {
        const uint8_t* instruction = script.data() + position;
        // Opcode 40 carries a 1-bit picture behind its 9 bytes: 256 * 256 / 8 = 8192.
        const size_t length = 9 + (instruction[0] == 40 ? 8192 : 0);
        // A null operation does nothing, yet its bytes are still stepped over, so the next
        // instruction is found.
        if (const TextureOperation op = operation(instruction[0])) {
            op(TextureInstruction(instruction, length), g.layers[instruction[1]]);
        }
        position += length;
    }
    std::memcpy(destination, g.layers[0], textureBytes);
}

}  // namespace reference
