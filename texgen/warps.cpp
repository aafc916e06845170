// warps.cpp — the operations that move pixels: wave warp, linear shift, swirl and remap.  Each builds
// its whole result in stagingBuffer (whole pixels, top byte included) and copies it over the layer.
#include <array>

#include "fpu/fpu.h"
#include "texgen/layer.h"

namespace {

// The swirl's geometry of each pixel position, the same for every swirl: centred at 127, X = x - 127,
// Y = y - 127 (single precision, exact), r = sqrt(X^2 + Y^2) and theta = atan2(X, Y) * 128 / pi in
// 256ths of a turn, both single precision.  r is kept by X^2 + Y^2 (at most 2 * 128^2) so that the
// twist w, which depends only on r, is computed once per distinct radius.  Positions with r > 128 are
// not twisted at all, so their source is fixed too.
struct SwirlGeometry {
    std::array<uint16_t, texturePixels> squareOf;  // X^2 + Y^2
    std::array<float, texturePixels> theta;
    std::array<float, 2 * 128 * 128 + 1> radiusOfSquare;
    std::array<uint16_t, 128 * 128 + 1> twistedSquares;  // the distinct X^2 + Y^2 with t = 128 - r >= 0
    uint32_t twistedSquareCount;
    std::array<uint16_t, texturePixels> untwistedSource;  // source index where w = 0
    std::array<bool, 2 * 128 * 128 + 1> twisted;          // by X^2 + Y^2: t >= 0
    bool built;
};

// Built once, by the first opSwirl; static storage rather than the Arena because it is a table of the
// code, not of the presentation.
SwirlGeometry swirlGeometryTable;

// trunc(128 + r sin(phi)) and trunc(128 + r cos(phi)) on the torus, as a source index.
uint32_t swirlSource(float r, double phi)
{
    const long double phiLong = phi;
    const uint32_t xs = static_cast<uint32_t>(truncToInt32(128.0L + r * x87Sin(phiLong))) & 255;
    const uint32_t ys = static_cast<uint32_t>(truncToInt32(128.0L + r * x87Cos(phiLong))) & 255;
    return ys << 8 | xs;
}

// phi = (theta + w) * 2 pi / 256, stored as a double.
double swirlAngle(float theta, float w)
{
    return static_cast<double>((static_cast<long double>(theta) + w) * 2.0L * pi / 256.0L);
}

const SwirlGeometry& swirlGeometry()
{
    SwirlGeometry& s = swirlGeometryTable;
    if (s.built) {
        return s;
    }
    for (uint32_t square = 0; square < s.radiusOfSquare.size(); ++square) {
        s.radiusOfSquare[square] = static_cast<float>(x87Sqrt(static_cast<long double>(square)));
        s.twisted[square] = static_cast<float>(128.0L - s.radiusOfSquare[square]) >= 0.0f;
    }
    std::array<bool, 2 * 128 * 128 + 1> listed{};
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const auto X = static_cast<int32_t>(x) - 127;
            const auto Y = static_cast<int32_t>(y) - 127;
            const auto square = static_cast<uint16_t>(X * X + Y * Y);
            const uint32_t i = y << 8 | x;
            s.squareOf[i] = square;
            s.theta[i] = static_cast<float>(x87Atan2(static_cast<float>(X), static_cast<float>(Y)) * 128.0L / pi);
            if (!s.twisted[square]) {
                s.untwistedSource[i] = static_cast<uint16_t>(swirlSource(s.radiusOfSquare[square], swirlAngle(s.theta[i], 0.0f)));
            } else if (!listed[square]) {
                listed[square] = true;
                s.twistedSquares[s.twistedSquareCount++] = square;
            }
        }
    }
    s.built = true;
    return s;
}

}  // namespace

void opWaveWarp(TextureInstruction instruction, PixelRGB* targetLayer)
{
    // U sin(...) depends only on the row and V cos(...) only on the column: each row's source columns
    // are x plus that row's offset, each column's source rows y plus that column's offset.
    std::array<WholePlusOffset, 256> rowShift;
    std::array<WholePlusOffset, 256> columnShift;
    for (uint32_t i = 0; i < 256; ++i) {
        rowShift[i] = WholePlusOffset::of(instruction[4] * x87Sin(waveArgument(i, instruction[6], instruction[2])));
        columnShift[i] = WholePlusOffset::of(instruction[5] * x87Cos(waveArgument(i, instruction[7], instruction[3])));
    }
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (auto y = static_cast<int32_t>(firstRow); y < static_cast<int32_t>(endRow); ++y) {
            const WholePlusOffset rowOffset = rowShift[static_cast<uint32_t>(y)];
            for (int32_t x = 0; x < 256; ++x) {
                const auto column = static_cast<uint32_t>(rowOffset(x)) & 255;
                const auto row = static_cast<uint32_t>(columnShift[static_cast<uint32_t>(x)](y)) & 255;
                staging[static_cast<uint32_t>(y << 8 | x)] = targetLayer[row << 8 | column];
            }
        }
    });
    copyLayer(targetLayer, staging);
}

void opShift(TextureInstruction instruction, PixelRGB* targetLayer)
{
    // out[i] = in[(i - d) mod 65536]: the pixel sequence rotated by d, as two block copies.
    const uint32_t d = instruction[2] + 256u * instruction[3];
    PixelRGB* staging = textureGenerator.stagingBuffer;
    copyPixels(staging + d, targetLayer, texturePixels - d);
    copyPixels(staging, targetLayer + (texturePixels - d), d);
    copyLayer(targetLayer, staging);
}

void opSwirl(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const SwirlGeometry& s = swirlGeometry();
    const auto a = static_cast<float>(static_cast<long double>(instruction[2] - 128) / 32.0L);
    // w = 128 + 128 cos(t a 2 pi / 512) inside the circle (t = 128 - r >= 0), single precision.
    // The distinct radii are shared out like rows: band [firstRow, endRow) takes that share of them.
    std::array<float, 2 * 128 * 128 + 1> twistOfSquare;
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (uint32_t k = firstRow * s.twistedSquareCount / 256; k < endRow * s.twistedSquareCount / 256; ++k) {
            const uint16_t square = s.twistedSquares[k];
            const auto t = static_cast<float>(128.0L - s.radiusOfSquare[square]);
            twistOfSquare[square] =
                static_cast<float>(128.0L + 128.0L * x87Cos(static_cast<long double>(t) * a * 2.0L * pi / 512.0L));
        }
    });
    struct Pass {
        const SwirlGeometry& s;
        const std::array<float, 2 * 128 * 128 + 1>& twistOfSquare;
        const PixelRGB* in;
        PixelRGB* out;
    };
    const Pass pass{s, twistOfSquare, targetLayer, textureGenerator.stagingBuffer};
    forEachRowBand([&pass](uint32_t firstRow, uint32_t endRow) {
        for (uint32_t i = firstRow << 8; i < endRow << 8; ++i) {
            const uint32_t square = pass.s.squareOf[i];
            const uint32_t source =
                pass.s.twisted[square]
                    ? swirlSource(pass.s.radiusOfSquare[square], swirlAngle(pass.s.theta[i], pass.twistOfSquare[square]))
                    : pass.s.untwistedSource[i];
            pass.out[i] = pass.in[source];
        }
    });
    copyLayer(targetLayer, textureGenerator.stagingBuffer);
}

void opRemap(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const PixelRGB* layerX = textureGenerator.layers[instruction[2]];
    const PixelRGB* layerY = textureGenerator.layers[instruction[4]];
    const uint32_t shiftX = channelShift(instruction[3]);
    const uint32_t shiftY = channelShift(instruction[5]);
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (uint32_t i = 0; i < texturePixels; ++i) {
        staging[i] = targetLayer[channelOf(layerY[i], shiftY) << 8 | channelOf(layerX[i], shiftX)];
    }
    copyLayer(targetLayer, staging);
}
