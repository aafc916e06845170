// warps.cpp — the operations that move pixels: wave warp, linear shift, swirl and remap.  Each builds
// its whole result in stagingBuffer (whole pixels, top byte included) and copies it over the layer.
#include <algorithm>
#include <array>
#include <cmath>

#include "fpu/fpu.h"
#include "texgen/layer.h"

namespace {

// The swirl, per pixel (x, y) and twist byte b, in single precision where stored: X = x - 127,
// Y = y - 127, r = sqrt(X^2 + Y^2), theta = atan2(X, Y) 128 / pi, t = 128 - r, a = (b - 128) / 32,
// w = 128 + 128 cos(t a 2 pi / 512) for t >= 0 (else 0), phi = (theta + w) 2 pi / 256 (a double), and
// the source is (trunc(128 + r sin phi), trunc(128 + r cos phi)) on the torus.  The source depends
// only on the byte and the pixel, so it is made once per byte as a map of source indices.
//
// A map needs no sine per pixel.  With alpha the exact angle of (X, Y) from the +y axis and
// w' = w 2 pi / 256, r sin phi is r (X cos w' + Y sin w') / |(X, Y)| and r cos phi is
// r (Y cos w' - X sin w') / |(X, Y)|, up to the error of the stored theta and phi: theta is a float
// below 128 (an error under 2^-17 of a 256th of a turn, 1.9e-7 radians) and phi a double, so with
// r <= 128 the two values are within 2.5e-5 of what the x87 computes.  Where a value lies farther than
// swirlMargin from every whole number its truncation is therefore the x87's; the few pixels nearer
// (among them every exact case, such as the centre, and the rim where w is close to a full turn) take
// the exact path.  Outside the circle there is no twist (w = 0) and nearly every value is a whole
// number: those sources are the same for every byte and made once, the exact way.
constexpr uint32_t swirlSquares = 2 * 128 * 128 + 1;  // X^2 + Y^2 for X, Y in -127..128
// Ten times that bound: wide enough for any error the bound leaves out, narrow enough that only about
// a hundred pixels of a map take the slow path.
constexpr double swirlMargin = 1.0 / 4096;
constexpr uint32_t swirlMapSlots = 16;  // the scripts use 11 bytes

// What depends only on X^2 + Y^2 and not on the twist byte.
struct SwirlGeometry {
    std::array<float, swirlSquares> radius;       // r, single precision
    std::array<double, swirlSquares> toRadius;    // r / |(X, Y)|: the float r over the exact length
    std::array<bool, swirlSquares> twisted;       // t = 128 - r >= 0
    std::array<uint16_t, swirlSquares> twistedSquares;  // the distinct X^2 + Y^2 of the pixels inside
    uint32_t twistedSquareCount;
    std::array<uint16_t, texturePixels> untwistedSource;  // the source of every pixel outside
    bool built;
};

// The maps made so far, by twist byte.  When every slot is taken the last one is made over for each
// new byte.
struct SwirlMaps {
    std::array<uint8_t, 256> slotOf;  // slot + 1 of a byte's map; 0: not made
    std::array<std::array<uint16_t, texturePixels>, swirlMapSlots> sources;
    uint32_t slotsUsed;
    // Making one map: the twist and the rotation of each X^2 + Y^2 for that byte.
    std::array<float, swirlSquares> twist;         // w
    // r / |(X, Y)| cos w' and r / |(X, Y)| sin w', side by side: a pixel reads both, and the table is
    // too large for the nearer caches.
    std::array<std::array<double, 2>, swirlSquares> rotation;
};

// Tables of the code, not of the presentation: static storage rather than the Arena.
SwirlGeometry swirlGeometryTable;
SwirlMaps swirlMaps;

int32_t pixelX(uint32_t i)
{
    return static_cast<int32_t>(i & 255) - 127;
}

int32_t pixelY(uint32_t i)
{
    return static_cast<int32_t>(i >> 8) - 127;
}

uint32_t squareOf(int32_t X, int32_t Y)
{
    return static_cast<uint32_t>(X * X + Y * Y);
}

// phi = (theta + w) * 2 pi / 256, stored as a double.
double swirlAngle(float theta, float w)
{
    return static_cast<double>((static_cast<Extended>(theta) + w) * Extended{2.0} * pi / Extended{256.0});
}

// The source index as the x87 computes it, every step as stated.
uint16_t exactSwirlSource(int32_t X, int32_t Y, float r, float w)
{
    const auto theta = static_cast<float>(x87Atan2(toFloat(X), toFloat(Y)) * Extended{128.0} / pi);
    const Extended phi = swirlAngle(theta, w);
    const uint32_t xs = static_cast<uint32_t>(truncToInt32(Extended{128.0} + r * x87Sin(phi))) & 255;
    const uint32_t ys = static_cast<uint32_t>(truncToInt32(Extended{128.0} + r * x87Cos(phi))) & 255;
    return static_cast<uint16_t>(ys << 8 | xs);
}

const SwirlGeometry& swirlGeometry()
{
    SwirlGeometry& g = swirlGeometryTable;
    if (g.built) {
        return g;
    }
    std::array<bool, swirlSquares> seen{};
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const uint32_t square = squareOf(pixelX(i), pixelY(i));
        if (seen[square]) {
            continue;
        }
        seen[square] = true;
        g.radius[square] = static_cast<float>(x87Sqrt(static_cast<Extended>(square)));
        g.toRadius[square] = square == 0 ? 0.0 : g.radius[square] / std::sqrt(static_cast<double>(square));
        g.twisted[square] = static_cast<float>(Extended{128.0} - g.radius[square]) >= 0.0f;
        if (g.twisted[square]) {
            g.twistedSquares[g.twistedSquareCount++] = static_cast<uint16_t>(square);
        }
    }
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const int32_t X = pixelX(i);
            const int32_t Y = pixelY(i);
            const uint32_t square = squareOf(X, Y);
            if (!g.twisted[square]) {
                g.untwistedSource[i] = exactSwirlSource(X, Y, g.radius[square], 0.0f);
            }
        }
    });
    g.built = true;
    return g;
}

// Whether trunc(v) is beyond doubt: v lies farther than swirlMargin from every whole number.  |v| < 320
// here, so the conversion is in range.
bool clearlyTruncates(double v, int32_t& whole)
{
    whole = static_cast<int32_t>(v);
    const double fraction = std::fabs(v - whole);  // exact: v and whole are within 1 of each other
    return fraction >= swirlMargin && fraction <= 1.0 - swirlMargin;
}

void makeSwirlMap(uint8_t twistByte, std::array<uint16_t, texturePixels>& sources)
{
    const SwirlGeometry& g = swirlGeometry();
    SwirlMaps& m = swirlMaps;
    const auto a = static_cast<float>(static_cast<Extended>(twistByte - 128) / Extended{32.0});
    // w = 128 + 128 cos(t a 2 pi / 512) inside the circle, single precision, once per distinct radius;
    // the radii are shared out like rows.
    forEachItemBand(g.twistedSquareCount, [&](uint32_t first, uint32_t end) {
        for (uint32_t k = first; k < end; ++k) {
            const uint16_t square = g.twistedSquares[k];
            const auto t = static_cast<float>(Extended{128.0} - g.radius[square]);
            const auto w =
                static_cast<float>(Extended{128.0} + Extended{128.0} * x87Cos(static_cast<Extended>(t) * a * Extended{2.0} * pi / Extended{512.0}));
            const auto turn = static_cast<double>(w * (Extended{2.0} * pi / Extended{256.0}));
            m.twist[square] = w;
            // Only the shortcut reads these, and it needs them close, not to the x87's last bit.
            Extended sine = Extended{0.0};
            Extended cosine = Extended{0.0};
            x87SinCos(turn, sine, cosine);
            m.rotation[square] = {g.toRadius[square] * static_cast<double>(cosine),
                                  g.toRadius[square] * static_cast<double>(sine)};
        }
    });
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const int32_t X = pixelX(i);
            const int32_t Y = pixelY(i);
            const uint32_t square = squareOf(X, Y);
            if (!g.twisted[square]) {
                sources[i] = g.untwistedSource[i];
                continue;
            }
            const double c = m.rotation[square][0];
            const double s = m.rotation[square][1];
            int32_t xs = 0;
            int32_t ys = 0;
            if (clearlyTruncates(128.0 + X * c + Y * s, xs) && clearlyTruncates(128.0 + Y * c - X * s, ys)) {
                sources[i] = static_cast<uint16_t>((static_cast<uint32_t>(ys) & 255) << 8 | (static_cast<uint32_t>(xs) & 255));
            } else {
                sources[i] = exactSwirlSource(X, Y, g.radius[square], m.twist[square]);
            }
        }
    });
}

const std::array<uint16_t, texturePixels>& swirlMap(uint8_t twistByte)
{
    SwirlMaps& m = swirlMaps;
    if (m.slotOf[twistByte] != 0) {
        return m.sources[m.slotOf[twistByte] - 1u];
    }
    uint32_t slot = m.slotsUsed;
    if (slot < swirlMapSlots) {
        ++m.slotsUsed;
    } else {
        slot = swirlMapSlots - 1;
        std::replace(m.slotOf.begin(), m.slotOf.end(), static_cast<uint8_t>(slot + 1), uint8_t{0});
    }
    makeSwirlMap(twistByte, m.sources[slot]);
    m.slotOf[twistByte] = static_cast<uint8_t>(slot + 1);
    return m.sources[slot];
}

}  // namespace

void opWaveWarp(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const WaveWarpParameters p = WaveWarpParameters::of(instruction);
    // U sin(...) depends only on the row and V cos(...) only on the column: each row's source columns
    // are x plus that row's offset, each column's source rows y plus that column's offset.
    std::array<WholePlusOffset, 256> rowShift;
    std::array<WholePlusOffset, 256> columnShift;
    forEachRowBand([&](uint32_t first, uint32_t end) {  // 512 sines: the offsets are shared out like rows
        for (uint32_t i = first; i < end; ++i) {
            rowShift[i] = WholePlusOffset::of(p.amplitudeX * x87Sin(waveArgument(i, p.phaseX, p.halfPeriodX)));
            columnShift[i] = WholePlusOffset::of(p.amplitudeY * x87Cos(waveArgument(i, p.phaseY, p.halfPeriodY)));
        }
    });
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
    const ShiftParameters p = ShiftParameters::of(instruction);
    const uint32_t d = p.dx + 256u * p.dy;
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachPixelBand([=](uint32_t first, uint32_t end) {
        // Outputs first..end - 1 come from first - d onwards, which wraps once at most.
        const uint32_t from = (first + texturePixels - d) & (texturePixels - 1);
        const uint32_t beforeWrap = std::min(end - first, texturePixels - from);
        copyPixels(staging + first, targetLayer + from, beforeWrap);
        copyPixels(staging + first + beforeWrap, targetLayer, end - first - beforeWrap);
    });
    copyLayer(targetLayer, staging);
}

void opSwirl(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const std::array<uint16_t, texturePixels>& sources = swirlMap(SwirlParameters::of(instruction).twist);
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            staging[i] = targetLayer[sources[i]];
        }
    });
    copyLayer(targetLayer, staging);
}

void opRemap(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const RemapParameters p = RemapParameters::of(instruction);
    const PixelRGB* layerX = textureGenerator.layers[p.layerX];
    const PixelRGB* layerY = textureGenerator.layers[p.layerY];
    const uint32_t shiftX = channelShift(p.channelX);
    const uint32_t shiftY = channelShift(p.channelY);
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            staging[i] = targetLayer[channelOf(layerY[i], shiftY) << 8 | channelOf(layerX[i], shiftX)];
        }
    });
    copyLayer(targetLayer, staging);
}
