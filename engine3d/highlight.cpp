// highlight.cpp — the two 256 x 256 byte tables of the highlighted rasterizer.
//
// HighlightMap:   [t * 256 + s] the highlight level at environment coordinates (s, t): 255 at the
//                 centre, 2 less per texel of distance, 0 from distance 127.5 on.
// HighlightTable: [h * 256 + c] channel value c brightened by level h; row 0 is the identity, and the
//                 amount added grows like 255 (1 - cos(h 2pi/1024)^p), about 252 at h = 255, so strong
//                 highlights saturate to white.
#include <array>
#include <cstdlib>

#include "base/base.h"
#include "engine3d/internal.h"
#include "fpu/fpu.h"

void buildHighlightMap()
{
    // The level depends only on (c - 128)^2 + (r - 128)^2: one per pair of distances 0..128 from the
    // centre, in either order.
    constexpr int32_t reach = 129;
    // A band of rows dr writes [dr][dc] and [dc][dr] for dc >= dr: no other band writes those.
    std::array<uint8_t, reach * reach> levelAt{};
    forEachItemBand(reach, [&](uint32_t first, uint32_t end) {
        for (auto dr = static_cast<int32_t>(first); dr < static_cast<int32_t>(end); ++dr) {
            for (int32_t dc = dr; dc < reach; ++dc) {
                const Extended d = Extended{255.0} - Extended{2.0} * x87Sqrt(static_cast<Extended>(dc * dc + dr * dr));
                const int32_t level = truncToInt32(d);
                levelAt[dr * reach + dc] = levelAt[dc * reach + dr] = static_cast<uint8_t>(level < 0 ? 0 : level);
            }
        }
    });
    uint8_t* map = engine3d.highlightMap;
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (auto r = static_cast<int32_t>(firstRow); r < static_cast<int32_t>(endRow); ++r) {
            for (int32_t c = 0; c < 256; ++c) {
                map[r * 256 + c] = levelAt[std::abs(r - 128) * reach + std::abs(c - 128)];
            }
        }
    });
}

void buildHighlightTable(float exponent)
{
    constexpr double oneOver1024 = 1.0 / 1024.0;
    uint8_t* table = engine3d.highlightTable;
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (auto h = static_cast<int32_t>(firstRow); h < static_cast<int32_t>(endRow); ++h) {
            // cos stays above 0 for h <= 255, so the power is defined on every row.
            const Extended g = x87Pow(x87Cos(static_cast<Extended>(h) * twoPi * oneOver1024), exponent);
            for (int32_t c = 0; c < 256; ++c) {
                const int32_t value = truncToInt32(Extended{255.0} - Extended{255.0} * g + c);
                table[h * 256 + c] = static_cast<uint8_t>(value > 255 ? 255 : value);
            }
        }
    });
}
