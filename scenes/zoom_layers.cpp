// zoom_layers.cpp — an endless zoom into ShadeTexture: four copies, each shifted by its own offset and
// scaled about the screen point (80, 50), blended with weights that vanish where a layer jumps from its
// largest scale back to its smallest.
//
// Every pixel is sampleShade of four layers, 64000 samples a frame, so the samples are taken eight
// pixels at a time: along a row a layer's v, and so its two texel rows and its v fraction, stay the
// same, and its u runs through the same values in every row.
#include "music/music.h"
#include "scenes/scenes.h"

namespace {

constexpr int32_t layerCount = 4;
constexpr int32_t centreX = 80;
constexpr int32_t centreY = 50;

// Eight pixels of a row side by side, one 16-bit lane each: levels, fractions, products and sums all
// fit, and the compiler turns the lane arithmetic into vector instructions.
using Lanes = uint16_t __attribute__((vector_size(16)));
using SignedLanes = int16_t __attribute__((vector_size(16)));
constexpr int32_t laneCount = 8;
constexpr int32_t groupsPerRow = frameWidth / laneCount;

// lerpShade in every lane: p moved towards q by f / 64 of their difference, truncated towards p.  The
// step is LerpTable's entry worked out, (f * |q - p|) >> 6, with the sign of q - p put back: a table
// lookup per lane would cost more than the product.
inline Lanes lerpLanes(Lanes p, Lanes q, Lanes f)
{
    const auto difference = reinterpret_cast<SignedLanes>(q - p);
    const auto negative = reinterpret_cast<Lanes>(difference >> 15);  // all ones where q < p
    const Lanes size = ((reinterpret_cast<Lanes>(difference) ^ negative) - negative) & 63;
    const Lanes step = (size * f) >> 6;
    return (p + ((step ^ negative) - negative)) & 255;
}

// The levels of eight texels of one texel row.
inline Lanes levelsAt(const uint32_t* row, const uint8_t* column)
{
    return Lanes{static_cast<uint16_t>(row[column[0]] & 255), static_cast<uint16_t>(row[column[1]] & 255),
                 static_cast<uint16_t>(row[column[2]] & 255), static_cast<uint16_t>(row[column[3]] & 255),
                 static_cast<uint16_t>(row[column[4]] & 255), static_cast<uint16_t>(row[column[5]] & 255),
                 static_cast<uint16_t>(row[column[6]] & 255), static_cast<uint16_t>(row[column[7]] & 255)};
}

// What every row of the frame shares for one layer: where its u falls, pixel by pixel.
struct LayerColumns {
    std::array<uint8_t, frameWidth> left;        // texel column of u
    std::array<uint8_t, frameWidth> right;       // the next column, wrapped
    std::array<Lanes, groupsPerRow> fractionU;   // u & 63
};

}  // namespace

std::array<uint32_t, 4> zoomValues(int32_t t)
{
    // All four fall by one every 19 units of demoTime and stay 64 apart, wrapping from 0 to 255.
    const int32_t base = -(t / 19);
    std::array<uint32_t, 4> p;
    for (int32_t k = 0; k < layerCount; ++k) {
        p[k] = static_cast<uint32_t>(base + 64 * k) & 255;
    }
    return p;
}

void renderZoomLayers(int32_t t, PixelRGB* out)
{
    const std::array<uint32_t, 4> p = zoomValues(t);
    // 10.6 coordinates: layer k steps p_k / 64 texels a pixel away from the centre (80, 50), and the
    // 16-bit wrap of u and v tiles it.  u = (x - 80) p_k + ox_k grows by p_k from pixel to pixel.
    std::array<LayerColumns, layerCount> columns;
    for (int32_t k = 0; k < layerCount; ++k) {
        auto u = static_cast<uint16_t>(-centreX * static_cast<int32_t>(p[k]) + shadeEffects.layerOffsets[2 * k]);
        for (int32_t x = 0; x < frameWidth; ++x, u = static_cast<uint16_t>(u + p[k])) {
            columns[k].left[x] = static_cast<uint8_t>(u >> 6);
            columns[k].right[x] = static_cast<uint8_t>((u >> 6) + 1);
            columns[k].fractionU[x / laneCount][x % laneCount] = u & 63;
        }
    }
    const uint32_t* texture = shadeEffects.shadeTexture;
    for (int32_t y = 0; y < frameHeight; ++y) {
        std::array<Lanes, groupsPerRow> sum{};
        for (int32_t k = 0; k < layerCount; ++k) {
            const auto v = static_cast<uint16_t>((y - centreY) * static_cast<int32_t>(p[k]) +
                                                 shadeEffects.layerOffsets[2 * k + 1]);
            const uint32_t* top = texture + (v >> 6 & 255) * 256;
            const uint32_t* bottom = texture + (((v >> 6) + 1) & 255) * 256;
            const Lanes fractionV = Lanes{} + static_cast<uint16_t>(v & 63);
            const Lanes weight = Lanes{} + shadeEffects.layerWeightTable[p[k]];
            const LayerColumns& c = columns[k];
            for (int32_t g = 0; g < groupsPerRow; ++g) {
                const uint8_t* left = c.left.data() + g * laneCount;
                const uint8_t* right = c.right.data() + g * laneCount;
                const Lanes upper = lerpLanes(levelsAt(top, left), levelsAt(top, right), c.fractionU[g]);
                const Lanes lower = lerpLanes(levelsAt(bottom, left), levelsAt(bottom, right), c.fractionU[g]);
                // sampleShade: the level times 4 in 8 bits; weight 254 times 255 still fits a lane.
                const Lanes level = (lerpLanes(upper, lower, fractionV) * 4) & 255;
                sum[g] += (weight * level) >> 8;
            }
        }
        // The four weights add up to 508, so a sum stays within 508 * 124 / 256 < 256: 0..15.
        for (int32_t x = 0; x < frameWidth; ++x) {
            out[y * frameWidth + x] = static_cast<uint32_t>(sum[x / laneCount][x % laneCount] >> 4);
        }
    }
}

void drawZoomLayers(PixelRGB* target)
{
    renderZoomLayers(demoTime(), target);
}
