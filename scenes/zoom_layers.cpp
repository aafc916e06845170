// zoom_layers.cpp — an endless zoom into ShadeTexture: four copies, each shifted by its own offset and
// scaled about the screen point (80, 50), blended with weights that vanish where a layer jumps from its
// largest scale back to its smallest.
#include "music/music.h"
#include "scenes/scenes.h"

namespace {

constexpr int32_t layerCount = 4;
constexpr int32_t centreX = 80;
constexpr int32_t centreY = 50;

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
    std::array<uint32_t, 4> weight;
    for (int32_t k = 0; k < layerCount; ++k) {
        weight[k] = shadeEffects.layerWeightTable[p[k]];
    }
    const uint32_t* texture = shadeEffects.shadeTexture;
    const std::array<int32_t, 8>& offset = shadeEffects.layerOffsets;
    for (int32_t y = 0; y < frameHeight; ++y) {
        for (int32_t x = 0; x < frameWidth; ++x) {
            uint32_t sum = 0;
            for (int32_t k = 0; k < layerCount; ++k) {
                // 10.6 coordinates: layer k steps p_k / 64 texels a pixel away from the centre, and the
                // 16-bit wrap tiles it.
                const auto u = static_cast<uint16_t>((x - centreX) * static_cast<int32_t>(p[k]) + offset[2 * k]);
                const auto v = static_cast<uint16_t>((y - centreY) * static_cast<int32_t>(p[k]) + offset[2 * k + 1]);
                sum += (weight[k] * sampleShade(texture, u, v)) >> 8;
            }
            // The four weights add up to 508, so the sum stays within 508 * 124 / 256 < 256: 0..15.
            out[y * frameWidth + x] = sum >> 4;
        }
    }
}

void drawZoomLayers()
{
    renderZoomLayers(demoTime(), frameBuffer);
    presentIndexed(frameBuffer);
}
