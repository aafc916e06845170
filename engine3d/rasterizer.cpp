// rasterizer.cpp — the two scan-line triangle rasterizers: affine texture mapping in 16.16 fixed point.
//
// Both sort the corners by y, walk the long edge (top to bottom corner) into set A of the EdgeTables and
// the two short edges into set B, one entry per screen row, then fill each row between the two sets with
// span gradients taken once from the middle row, the triangle's widest.  Spans end before their right
// edge, and rows and columns are clipped to ScreenGeometry with the texture shifted as if the hidden part
// had been drawn.
//
// Corners are accepted within +-32767 (x << 16 fits 32 bits).  The edge and span set-up is carried in
// 64 bits: the 32-bit walk gives the same values wherever its differences do not overflow, and a
// triangle wider or taller than 32767 pixels still gets its true edges.  The per-pixel steps run in
// 32 bits modulo 2^32, which keeps bits 16..23, all a texel index uses, exact.
#include <algorithm>
#include <utility>

#include "engine3d/internal.h"

namespace {

constexpr int32_t edgeTableRows = 2000;

// Per-row values of one set of edges: x in whole pixels (rounded down), attributes u, v, s, t in 16.16.
struct EdgeSet {
    std::array<int32_t, edgeTableRows> x;
    std::array<std::array<int32_t, edgeTableRows>, 4> attribute;
};

// Shared by both rasterizers for the whole program; set A is the long edge, set B the two short ones.
struct EdgeTables {
    EdgeSet a;
    EdgeSet b;
};
EdgeTables edgeTables;

struct Corner {
    int32_t x, y;
    std::array<int32_t, 4> attribute;  // u, v, s, t in texels
};

// Rows a triangle may touch: the screen's, as far as rowStart and the tables reach.
int32_t drawableRows()
{
    static_assert(edgeTableRows >= std::tuple_size_v<decltype(ScreenGeometry::rowStart)>);
    return std::min<int32_t>(screenGeometry.height, static_cast<int32_t>(screenGeometry.rowStart.size()));
}

bool withinFixedPoint(int32_t c)
{
    return c >= -fixedPointLimit && c <= fixedPointLimit;
}

// Writes rows max(a.y, 0) .. min(b.y, rows - 1) of the edge from a to b (a.y <= b.y) into set.
template <int32_t attributes>
void walkEdge(EdgeSet& set, const Corner& a, const Corner& b, int32_t rows)
{
    if (a.y == b.y) {
        return;
    }
    int64_t row = a.y;
    const int64_t lastRow = std::min<int64_t>(b.y, rows - 1);
    if (row > lastRow) {
        return;  // the edge lies wholly above or below the screen
    }
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    int64_t x = static_cast<int64_t>(a.x) * 65536;
    const int64_t dx = (static_cast<int64_t>(b.x) * 65536 - x) / dy;
    std::array<int64_t, attributes> value;
    std::array<int64_t, attributes> step;
    for (int32_t k = 0; k < attributes; ++k) {
        value[k] = static_cast<int64_t>(a.attribute[k]) * 65536;
        step[k] = (static_cast<int64_t>(b.attribute[k]) * 65536 - value[k]) / dy;
    }
    // Above the screen: advance by the hidden rows at once (-row <= dy, so this stays on the edge).
    if (row < 0) {
        x += dx * -row;
        for (int32_t k = 0; k < attributes; ++k) {
            value[k] += step[k] * -row;
        }
        row = 0;
    }
    for (; row <= lastRow; ++row) {
        set.x[row] = static_cast<int32_t>(x >> 16);
        x += dx;
        for (int32_t k = 0; k < attributes; ++k) {
            set.attribute[k][row] = static_cast<int32_t>(value[k]);
            value[k] += step[k];
        }
    }
}

template <bool highlighted>
void drawTriangle(Corner c0, Corner c1, Corner c2, const PixelRGB* texture, PixelRGB* target)
{
    constexpr int32_t attributes = highlighted ? 4 : 2;
    for (const Corner* c : {&c0, &c1, &c2}) {
        bool inRange = withinFixedPoint(c->x) && withinFixedPoint(c->y);
        for (int32_t k = 0; k < attributes; ++k) {
            inRange = inRange && withinFixedPoint(c->attribute[k]);
        }
        if (!inRange) {
            return;  // beyond 16.16: dropped whole
        }
    }
    if (c0.y > c2.y) {
        std::swap(c0, c2);
    }
    if (c1.y < c0.y) {
        std::swap(c0, c1);
    }
    if (c2.y < c1.y) {
        std::swap(c1, c2);
    }
    if (c0.y == c2.y) {
        return;
    }
    const int32_t rows = drawableRows();
    // Wholly above or below the screen no row of the tables is written this time, so none is read.
    if (rows <= 0 || c2.y < 0 || c0.y >= rows) {
        return;
    }
    EdgeSet& a = edgeTables.a;
    EdgeSet& b = edgeTables.b;
    walkEdge<attributes>(a, c0, c2, rows);
    walkEdge<attributes>(b, c0, c1, rows);
    walkEdge<attributes>(b, c1, c2, rows);  // starts on row y1 again: its value stands
    const int32_t y0 = std::clamp(c0.y, 0, rows - 1);
    const int32_t y1 = std::clamp(c1.y, 0, rows - 1);
    const int32_t y2 = std::clamp(c2.y, 0, rows - 1);

    // The mapping is affine, so one gradient serves every row.  A zero-width middle row (a sliver at
    // most a pixel or so wide) leaves the gradients 0.
    std::array<int64_t, attributes> gradient{};
    const int64_t w = static_cast<int64_t>(b.x[y1]) - a.x[y1];
    if (w != 0) {
        for (int32_t k = 0; k < attributes; ++k) {
            gradient[k] = (static_cast<int64_t>(b.attribute[k][y1]) - a.attribute[k][y1]) / w;
        }
    }
    std::array<uint32_t, attributes> step;
    for (int32_t k = 0; k < attributes; ++k) {
        step[k] = static_cast<uint32_t>(gradient[k]);
    }

    const int32_t width = screenGeometry.width;
    const uint8_t* highlightMap = engine3d.highlightMap;
    const uint8_t* highlightTable = engine3d.highlightTable;
    for (int32_t y = y0; y <= y2; ++y) {
        int32_t left = a.x[y];
        int32_t right = b.x[y];
        const EdgeSet* from = &a;
        if (left > right) {
            std::swap(left, right);
            from = &b;
        }
        std::array<int64_t, attributes> start;
        for (int32_t k = 0; k < attributes; ++k) {
            start[k] = from->attribute[k][y];
        }
        if (left < 0) {
            for (int32_t k = 0; k < attributes; ++k) {
                start[k] -= gradient[k] * left;
            }
            left = 0;
        }
        right = std::min(right, width);
        PixelRGB* out = target + screenGeometry.rowStart[static_cast<size_t>(y)];
        auto u = static_cast<uint32_t>(start[0]);
        auto v = static_cast<uint32_t>(start[1]);
        if constexpr (highlighted) {
            auto s = static_cast<uint32_t>(start[2]);
            auto t = static_cast<uint32_t>(start[3]);
            for (int32_t x = left; x < right; ++x) {
                const PixelRGB texel = texture[(v >> 8 & 0xFF00) | (u >> 16 & 0xFF)];
                const uint8_t* level = highlightTable + highlightMap[(t >> 8 & 0xFF00) | (s >> 16 & 0xFF)] * 256;
                out[x] = static_cast<PixelRGB>(level[texel >> 16 & 255]) << 16 |
                         static_cast<PixelRGB>(level[texel >> 8 & 255]) << 8 | level[texel & 255];
                u += step[0];
                v += step[1];
                s += step[2];
                t += step[3];
            }
        } else {
            for (int32_t x = left; x < right; ++x) {
                out[x] = texture[(v >> 8 & 0xFF00) | (u >> 16 & 0xFF)];
                u += step[0];
                v += step[1];
            }
        }
    }
}

}  // namespace

void drawTexturedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u0,
                          int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2, const PixelRGB* texture,
                          PixelRGB* target)
{
    drawTriangle<false>({x0, y0, {u0, v0, 0, 0}}, {x1, y1, {u1, v1, 0, 0}}, {x2, y2, {u2, v2, 0, 0}}, texture, target);
}

void drawHighlightedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u0,
                             int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2, int32_t s0, int32_t t0,
                             int32_t s1, int32_t t1, int32_t s2, int32_t t2, const PixelRGB* texture,
                             PixelRGB* target)
{
    drawTriangle<true>({x0, y0, {u0, v0, s0, t0}}, {x1, y1, {u1, v1, s1, t1}}, {x2, y2, {u2, v2, s2, t2}}, texture,
                       target);
}
