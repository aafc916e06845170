// filters.cpp — the two staged filters, emboss and blur.  They write only the three colour bytes of
// each stagingBuffer entry, so the top bytes they copy into the layer are whatever the previous staged
// operation left in stagingBuffer.
#include <array>
#include <utility>

#include "texgen/layer.h"

namespace {

// One colour plane with a copy of the opposite column at each end of every row, so that the
// neighbours x - 1 and x + 1 wrap without a test in the inner loop.
constexpr uint32_t paddedSide = textureSide + 2;
using Plane = std::array<uint16_t, paddedSide * textureSide>;

struct BlurPlanes {
    std::array<Plane, 3> a;  // blue, green, red
    std::array<Plane, 3> b;
};
BlurPlanes blurPlanes;  // working memory of opBlur, too large for a stack

void padRow(uint16_t* row)
{
    row[0] = row[textureSide];
    row[textureSide + 1] = row[1];
}

// (up + left + down + right + 4 centre) / 8, all neighbours wrapping; at most 2040 before the division.
void blurPlane(const Plane& in, Plane& out)
{
    for (uint32_t y = 0; y < textureSide; ++y) {
        const uint16_t* up = &in[((y - 1) & 255) * paddedSide + 1];
        const uint16_t* row = &in[y * paddedSide + 1];
        const uint16_t* down = &in[((y + 1) & 255) * paddedSide + 1];
        uint16_t* result = &out[y * paddedSide + 1];
        for (int32_t x = 0; x < static_cast<int32_t>(textureSide); ++x) {
            result[x] = static_cast<uint16_t>((down[x] + row[x - 1] + up[x] + row[x + 1] + 4 * row[x]) >> 3);
        }
        padRow(result - 1);
    }
}

}  // namespace

void opEmboss(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint32_t k2 = instruction[2] * 257u;
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const auto t = static_cast<int32_t>(channelOf(targetLayer[(i + k2) & 0xFFFF], 16));
        PixelRGB result = staging[i] & 0xFF000000u;
        for (uint32_t shift = 0; shift <= 16; shift += 8) {
            const int32_t v = t - static_cast<int32_t>(channelOf(targetLayer[i], shift));
            result |= static_cast<PixelRGB>(v > 0 ? v : 0) << shift;
        }
        staging[i] = result;
    }
    copyLayer(targetLayer, staging);
}

void opBlur(TextureInstruction instruction, PixelRGB* targetLayer)
{
    // Every pass stages its result and copies it over the layer, so after the last pass both hold the
    // same picture with stagingBuffer's old top bytes.  The passes in between touch only colour bytes,
    // so they can run on planes of 16-bit channels and be packed once at the end.
    const uint32_t passes = instruction[2] + 1u;
    std::array<Plane, 3>* in = &blurPlanes.a;
    std::array<Plane, 3>* out = &blurPlanes.b;
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < textureSide; ++y) {
            uint16_t* row = &(*in)[c][y * paddedSide];
            for (uint32_t x = 0; x < textureSide; ++x) {
                row[x + 1] = static_cast<uint16_t>(targetLayer[y << 8 | x] >> (8 * c) & 0xFF);
            }
            padRow(row);
        }
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (uint32_t c = 0; c < 3; ++c) {
            blurPlane((*in)[c], (*out)[c]);
        }
        std::swap(in, out);
    }
    PixelRGB* staging = textureGenerator.stagingBuffer;
    for (uint32_t y = 0; y < textureSide; ++y) {
        for (uint32_t x = 0; x < textureSide; ++x) {
            const uint32_t p = y * paddedSide + x + 1;
            const uint32_t i = y << 8 | x;
            staging[i] = (staging[i] & 0xFF000000u) | static_cast<PixelRGB>((*in)[2][p]) << 16 |
                         static_cast<PixelRGB>((*in)[1][p]) << 8 | (*in)[0][p];
        }
    }
    copyLayer(targetLayer, staging);
}
