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

// Per-row values of one set of edges: x in whole pixels (rounded down), u, v, s, t in 16.16.
struct EdgeSet {
    std::array<int32_t, edgeTableRows> x;
    std::array<int32_t, edgeTableRows> u;
    std::array<int32_t, edgeTableRows> v;
    std::array<int32_t, edgeTableRows> s;
    std::array<int32_t, edgeTableRows> t;
};

// Shared by both rasterizers for the whole program; set A is the long edge, set B the two short ones.
struct EdgeTables {
    EdgeSet a;
    EdgeSet b;
};
EdgeTables edgeTables;

struct Corner {
    int32_t x, y;
    int32_t u, v, s, t;  // texels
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

int64_t fixed(int32_t c)
{
    return static_cast<int64_t>(c) * 65536;
}

// Writes rows max(a.y, 0) .. min(b.y, rows - 1) of the edge from a to b (a.y <= b.y) into set.
template <bool highlighted>
void walkEdge(EdgeSet& set, const Corner& a, const Corner& b, int32_t rows)
{
    if (a.y == b.y) {
        return;
    }
    int32_t row = a.y;
    const int32_t lastRow = std::min(b.y, rows - 1);
    if (row > lastRow) {
        return;  // the edge lies wholly above or below the screen
    }
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    int64_t x = fixed(a.x);
    int64_t u = fixed(a.u);
    int64_t v = fixed(a.v);
    int64_t s = fixed(a.s);
    int64_t t = fixed(a.t);
    const int64_t dx = (fixed(b.x) - x) / dy;
    const int64_t du = (fixed(b.u) - u) / dy;
    const int64_t dv = (fixed(b.v) - v) / dy;
    int64_t ds = 0;
    int64_t dt = 0;
    if constexpr (highlighted) {
        ds = (fixed(b.s) - s) / dy;
        dt = (fixed(b.t) - t) / dy;
    }
    // Above the screen: advance by the hidden rows at once (-row <= dy, so this stays on the edge).
    if (row < 0) {
        x -= dx * row;
        u -= du * row;
        v -= dv * row;
        s -= ds * row;
        t -= dt * row;
        row = 0;
    }
    // Every value stays between its two corners' and so within 32 bits.
    for (; row <= lastRow; ++row) {
        set.x[row] = static_cast<int32_t>(x >> 16);
        set.u[row] = static_cast<int32_t>(u);
        set.v[row] = static_cast<int32_t>(v);
        x += dx;
        u += du;
        v += dv;
        if constexpr (highlighted) {
            set.s[row] = static_cast<int32_t>(s);
            set.t[row] = static_cast<int32_t>(t);
            s += ds;
            t += dt;
        }
    }
}

template <bool highlighted>
void drawTriangle(Corner c0, Corner c1, Corner c2, const PixelRGB* texture, PixelRGB* target)
{
    for (const Corner* c : {&c0, &c1, &c2}) {
        bool inRange = withinFixedPoint(c->x) && withinFixedPoint(c->y) && withinFixedPoint(c->u) &&
                       withinFixedPoint(c->v);
        if constexpr (highlighted) {
            inRange = inRange && withinFixedPoint(c->s) && withinFixedPoint(c->t);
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
    walkEdge<highlighted>(a, c0, c2, rows);
    walkEdge<highlighted>(b, c0, c1, rows);
    walkEdge<highlighted>(b, c1, c2, rows);  // starts on row y1 again: its value stands
    const int32_t y0 = std::clamp(c0.y, 0, rows - 1);
    const int32_t y1 = std::clamp(c1.y, 0, rows - 1);
    const int32_t y2 = std::clamp(c2.y, 0, rows - 1);

    // The mapping is affine, so one gradient serves every row.  A zero-width middle row (a sliver at
    // most a pixel or so wide) leaves the gradients 0.
    int64_t dudx = 0;
    int64_t dvdx = 0;
    int64_t dsdx = 0;
    int64_t dtdx = 0;
    const int64_t w = static_cast<int64_t>(b.x[y1]) - a.x[y1];
    if (w != 0) {
        dudx = (static_cast<int64_t>(b.u[y1]) - a.u[y1]) / w;
        dvdx = (static_cast<int64_t>(b.v[y1]) - a.v[y1]) / w;
        if constexpr (highlighted) {
            dsdx = (static_cast<int64_t>(b.s[y1]) - a.s[y1]) / w;
            dtdx = (static_cast<int64_t>(b.t[y1]) - a.t[y1]) / w;
        }
    }
    // Per pixel the coordinates step modulo 2^32: bits 16..23, all a texel index uses, stay exact.
    const auto stepU = static_cast<uint32_t>(dudx) << 8;
    const auto stepV = static_cast<uint32_t>(dvdx) << 8;
    const auto stepS = static_cast<uint32_t>(dsdx) << 8;
    const auto stepT = static_cast<uint32_t>(dtdx) << 8;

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
        right = std::min(right, width);
        if (right <= left) {
            continue;
        }
        int64_t u = from->u[y];
        int64_t v = from->v[y];
        int64_t s = 0;
        int64_t t = 0;
        if constexpr (highlighted) {
            s = from->s[y];
            t = from->t[y];
        }
        if (left < 0) {
            u -= dudx * left;
            v -= dvdx * left;
            s -= dsdx * left;
            t -= dtdx * left;
            left = 0;
        }
        // Shifted up by 8, the texel coordinate is the top byte (bits 16..23 of the 16.16 value), and
        // stepping modulo 2^32 commutes with the shift.
        PixelRGB* out = target + screenGeometry.rowStart[static_cast<size_t>(y)];
        auto pu = static_cast<uint32_t>(u) << 8;
        auto pv = static_cast<uint32_t>(v) << 8;
        if constexpr (highlighted) {
            auto ps = static_cast<uint32_t>(s) << 8;
            auto pt = static_cast<uint32_t>(t) << 8;
            for (int32_t x = left; x < right; ++x) {
                const PixelRGB texel = texture[(pv >> 16 & 0xFF00) | pu >> 24];
                const uint8_t* level = highlightTable + highlightMap[(pt >> 16 & 0xFF00) | ps >> 24] * 256;
                out[x] = mapChannels(texel, level);
                pu += stepU;
                pv += stepV;
                ps += stepS;
                pt += stepT;
            }
        } else {
            for (int32_t x = left; x < right; ++x) {
                out[x] = texture[(pv >> 16 & 0xFF00) | pu >> 24];
                pu += stepU;
                pv += stepV;
            }
        }
    }
}

}  // namespace

void drawTexturedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u0,
                          int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2, const PixelRGB* texture,
                          PixelRGB* target)
{
    drawTriangle<false>({x0, y0, u0, v0, 0, 0}, {x1, y1, u1, v1, 0, 0}, {x2, y2, u2, v2, 0, 0}, texture, target);
}

void drawHighlightedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u0,
                             int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2, int32_t s0, int32_t t0,
                             int32_t s1, int32_t t1, int32_t s2, int32_t t2, const PixelRGB* texture,
                             PixelRGB* target)
{
    drawTriangle<true>({x0, y0, u0, v0, s0, t0}, {x1, y1, u1, v1, s1, t1}, {x2, y2, u2, v2, s2, t2}, texture, target);
}
