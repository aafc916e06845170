// filters.cpp — the two staged filters, emboss and blur.  They write only the three colour bytes of
// each stagingBuffer entry, so the top bytes they copy into the layer are whatever the previous staged
// operation left in stagingBuffer.
#include <array>
#include <utility>

#include "texgen/layer.h"

namespace {

// Each pixel's three channels in 16-bit lanes of one word (blue bits 0..7, green 16..23, red 32..39):
// the five-term sum of a channel is at most 2040, so one 64-bit addition adds all three channels
// without a carry from one lane into the next.
using Lanes = uint64_t;
constexpr Lanes laneMask = 0x000000FF00FF00FFu;

struct BlurBuffers {
    std::array<Lanes, texturePixels> a;
    std::array<Lanes, texturePixels> b;
};
BlurBuffers blurBuffers;  // opBlur's working memory: a table of the code, not of the presentation

constexpr Lanes spread(PixelRGB p)
{
    return (p & 0xFFu) | static_cast<Lanes>(p & 0xFF00u) << 8 | static_cast<Lanes>(p & 0xFF0000u) << 16;
}

constexpr PixelRGB gather(Lanes v)
{
    return static_cast<PixelRGB>((v & 0xFF) | (v >> 8 & 0xFF00) | (v >> 16 & 0xFF0000));
}

// (up + left + down + right + 4 centre) / 8 per channel, all neighbours wrapping, for rows
// firstRow..endRow - 1.
void blurRows(const Lanes* in, Lanes* out, uint32_t firstRow, uint32_t endRow)
{
    for (uint32_t y = firstRow; y < endRow; ++y) {
        const Lanes* up = in + ((y - 1) & 255) * 256;
        const Lanes* row = in + y * 256;
        const Lanes* down = in + ((y + 1) & 255) * 256;
        Lanes* result = out + y * 256;
        result[0] = (down[0] + row[255] + up[0] + row[1] + 4 * row[0]) >> 3 & laneMask;
        for (uint32_t x = 1; x < 255; ++x) {
            result[x] = (down[x] + row[x - 1] + up[x] + row[x + 1] + 4 * row[x]) >> 3 & laneMask;
        }
        result[255] = (down[255] + row[254] + up[255] + row[0] + 4 * row[255]) >> 3 & laneMask;
    }
}

}  // namespace

void opEmboss(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const uint32_t k2 = EmbossParameters::of(instruction).offset * 257u;
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const auto t = static_cast<int32_t>(channelOf(targetLayer[(i + k2) & 0xFFFF], 16));
            PixelRGB result = staging[i] & 0xFF000000u;
            for (uint32_t shift = 0; shift <= 16; shift += 8) {
                const int32_t v = t - static_cast<int32_t>(channelOf(targetLayer[i], shift));
                result |= static_cast<PixelRGB>(v > 0 ? v : 0) << shift;
            }
            staging[i] = result;
        }
    });
    copyLayer(targetLayer, staging);
}

void opBlur(TextureInstruction instruction, PixelRGB* targetLayer)
{
    // Every pass stages its result and copies it over the layer, so after the last pass both hold the
    // same picture with stagingBuffer's old top bytes.  The passes in between touch only colour bytes,
    // so they run on spread-out channels and are packed once at the end.
    const uint32_t passes = BlurParameters::of(instruction).passes;
    Lanes* in = blurBuffers.a.data();
    Lanes* out = blurBuffers.b.data();
    forEachPixelBand([=](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            in[i] = spread(targetLayer[i]);
        }
    });
    for (uint32_t pass = 0; pass < passes; ++pass) {
        forEachRowBand([in, out](uint32_t firstRow, uint32_t endRow) { blurRows(in, out, firstRow, endRow); });
        std::swap(in, out);
    }
    // The packed result goes to both buffers in one pass: what the staged copy would give.
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachPixelBand([=](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            staging[i] = (staging[i] & 0xFF000000u) | gather(in[i]);
            targetLayer[i] = staging[i];
        }
    });
}
