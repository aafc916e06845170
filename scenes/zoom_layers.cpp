// zoom_layers.cpp — an endless zoom into ShadeTexture: four copies, each shifted by its own offset and
// scaled about the screen point (80, 50), blended with weights that vanish where a layer jumps from its
// largest scale back to its smallest.
#include "music/music.h"
#include "scenes/scenes.h"

namespace {

constexpr int32_t layerCount = 4;
constexpr int32_t centreX = 80;
constexpr int32_t centreY = 50;

// Along every row a layer's u runs through the same values, (x - 80) p_k + ox_k, so its texel
// columns and fractions are worked out once a frame.
struct LayerColumns {
    std::array<uint8_t, frameWidth> left;        // texel column of u
    std::array<uint8_t, frameWidth> right;       // the next column, wrapped
    std::array<const int8_t*, frameWidth> stepsU;  // LerpSteps row of u's fraction
    std::array<uint8_t, 256> term;               // (weight * (level * 4 mod 256)) >> 8 of a blended level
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
    const int8_t* lerpSteps = shadeEffects.lerpSteps.data();
    // 10.6 coordinates: layer k steps p_k / 64 texels a pixel away from the centre (80, 50), and the
    // 16-bit wrap of u and v tiles it.
    std::array<LayerColumns, layerCount> columns;
    for (int32_t k = 0; k < layerCount; ++k) {
        auto u = static_cast<uint16_t>(-centreX * static_cast<int32_t>(p[k]) + shadeEffects.layerOffsets[2 * k]);
        for (int32_t x = 0; x < frameWidth; ++x, u = static_cast<uint16_t>(u + p[k])) {
            columns[k].left[x] = static_cast<uint8_t>(u >> 6);
            columns[k].right[x] = static_cast<uint8_t>((u >> 6) + 1);
            columns[k].stepsU[x] = lerpSteps + (u & 63) * 128;
        }
        const uint32_t weight = shadeEffects.layerWeightTable[p[k]];
        for (uint32_t level = 0; level < 256; ++level) {
            // level * 4 in 8 bits is what sampleShade returns.
            columns[k].term[level] = static_cast<uint8_t>((weight * (level * 4 & 255)) >> 8);
        }
    }
    const uint32_t* texture = shadeEffects.shadeTexture;
    for (int32_t y = 0; y < frameHeight; ++y) {
        std::array<uint32_t, frameWidth> sum{};
        for (int32_t k = 0; k < layerCount; ++k) {
            // Along a row v stays: one pair of texel rows and one fraction for the whole row.
            const auto v = static_cast<uint16_t>((y - centreY) * static_cast<int32_t>(p[k]) +
                                                 shadeEffects.layerOffsets[2 * k + 1]);
            const uint32_t* top = texture + (v >> 6 & 255) * 256;
            const uint32_t* bottom = texture + (((v >> 6) + 1) & 255) * 256;
            const int8_t* stepsV = lerpSteps + (v & 63) * 128;
            const LayerColumns& c = columns[k];
            for (int32_t x = 0; x < frameWidth; ++x) {
                const uint32_t x0 = c.left[x];
                const uint32_t x1 = c.right[x];
                const uint32_t upper = lerpShade(top[x0] & 255, top[x1] & 255, c.stepsU[x]);
                const uint32_t lower = lerpShade(bottom[x0] & 255, bottom[x1] & 255, c.stepsU[x]);
                sum[x] += c.term[lerpShade(upper, lower, stepsV) & 255];
            }
        }
        // The four weights add up to 508, so a sum stays within 508 * 124 / 256 < 256: 0..15.
        for (int32_t x = 0; x < frameWidth; ++x) {
            out[y * frameWidth + x] = sum[x] >> 4;
        }
    }
}

void drawZoomLayers()
{
    renderZoomLayers(demoTime(), frameBuffer);
    presentIndexed(frameBuffer);
}
