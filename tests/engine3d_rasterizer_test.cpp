// engine3d_rasterizer_test.cpp — the two 16.16 triangle rasterizers: coverage, texel mapping, clipping,
// wrap, the highlight rule, and what they do with corners beyond the fixed-point range.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/engine3d_support.h"

namespace {

constexpr PixelRGB unwritten = 0xFF00FF00;  // a top byte no coordinate texel has

struct Corner {
    int32_t x, y, u, v, s, t;
};
using Triangle = std::array<Corner, 3>;

void drawTextured(const Triangle& c, PixelRGB* target, const PixelRGB* texture = coordinateTexture())
{
    drawTexturedTriangle(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[0].u, c[0].v, c[1].u, c[1].v, c[2].u,
                         c[2].v, texture, target);
}

void drawHighlighted(const Triangle& c, PixelRGB* target, const PixelRGB* texture = coordinateTexture())
{
    drawHighlightedTriangle(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[0].u, c[0].v, c[1].u, c[1].v, c[2].u,
                            c[2].v, c[0].s, c[0].t, c[1].s, c[1].t, c[2].s, c[2].t, texture, target);
}

// The highlighted rasterizer reads the engine's tables: they exist once initEngine has run.
class RasterizerTest : public Engine3DTest {
protected:
    void SetUp() override
    {
        Engine3DTest::SetUp();
        initEngine();
    }
};

using Draw = std::function<void(const Triangle&, PixelRGB*)>;

const std::pair<const char*, Draw> rasterizers[] = {
    {"textured", [](const Triangle& c, PixelRGB* t) { drawTextured(c, t); }},
    {"highlighted", [](const Triangle& c, PixelRGB* t) { drawHighlighted(c, t); }},
};

std::vector<PixelRGB> render(const Draw& draw, const Triangle& triangle)
{
    GuardedTarget target;
    target.clear(unwritten);
    draw(triangle, target.pixels());
    EXPECT_TRUE(target.guardsIntact());
    return {target.pixels(), target.pixels() + 16000};
}

int32_t writtenCount(const std::vector<PixelRGB>& pixels)
{
    return static_cast<int32_t>(std::count_if(pixels.begin(), pixels.end(), [](PixelRGB p) { return p != unwritten; }));
}

TEST_F(RasterizerTest, TenPixelTriangleCoversRowsZeroToNine)
{
    const std::vector<PixelRGB> pixels =
        render(rasterizers[0].second, {{{0, 0, 0, 0, 0, 0}, {10, 0, 10, 0, 0, 0}, {0, 10, 0, 10, 0, 0}}});
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 160; ++x) {
            const PixelRGB p = pixels[static_cast<size_t>(y * 160 + x)];
            if (y <= 9 && x <= 9 - y) {
                EXPECT_EQ(p, static_cast<PixelRGB>(y << 8 | x)) << x << "," << y;  // texel (x, y)
            } else {
                EXPECT_EQ(p, unwritten) << x << "," << y;
            }
        }
    }
}

TEST_F(RasterizerTest, PermutedCornersDrawTheSamePixels)
{
    const Triangle cases[] = {
        {{{10, 5, 0, 0, 0, 0}, {90, 30, 80, 20, 200, 40}, {40, 80, 30, 100, 60, 250}}},          // general
        {{{20, 10, 5, 5, 10, 10}, {120, 10, 200, 5, 250, 30}, {70, 90, 100, 250, 128, 128}}},    // flat top
        {{{70, 5, 3, 7, 128, 0}, {10, 60, 0, 255, 0, 128}, {150, 60, 255, 255, 255, 255}}},      // flat bottom
        {{{-40, -20, 0, 0, 0, 0}, {200, 40, 255, 0, 255, 0}, {60, 130, 128, 255, 128, 255}}},    // clipped
        {{{5, 5, 0, 0, 0, 0}, {6, 90, 1, 90, 1, 90}, {7, 45, 3, 40, 2, 40}}},                    // sliver
        {{{80, 50, 10, 10, 10, 10}, {81, 51, 11, 11, 11, 11}, {80, 52, 10, 12, 10, 12}}},        // tiny
        {{{-30000, -100, -3000, 0, 0, 0}, {30000, -90, 3000, 5, 256, 0}, {0, 500, 0, 600, 128, 256}}},  // vast
    };
    const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& [name, draw] : rasterizers) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            const std::vector<PixelRGB> reference = render(draw, cases[c]);
            EXPECT_GT(writtenCount(reference), 0) << name << " case " << c;
            for (const auto& p : permutations) {
                const Triangle permuted = {cases[c][p[0]], cases[c][p[1]], cases[c][p[2]]};
                EXPECT_EQ(render(draw, permuted), reference) << name << " case " << c;
            }
        }
    }
}

TEST_F(RasterizerTest, DegenerateTrianglesDrawNothing)
{
    const Triangle cases[] = {
        {{{10, 5, 0, 0, 0, 0}, {90, 5, 80, 20, 0, 0}, {40, 5, 30, 100, 0, 0}}},  // one row
        {{{10, 5, 0, 0, 0, 0}, {10, 5, 0, 0, 0, 0}, {10, 5, 0, 0, 0, 0}}},       // one point
    };
    for (const auto& [name, draw] : rasterizers) {
        for (const Triangle& t : cases) {
            EXPECT_EQ(writtenCount(render(draw, t)), 0) << name;
        }
    }
}

Triangle shifted(Triangle t, int32_t dx, int32_t dy)
{
    for (Corner& c : t) {
        c.x += dx;
        c.y += dy;
    }
    return t;
}

TEST_F(RasterizerTest, ClippingAtEveryEdgeKeepsTheHiddenPartsTexture)
{
    // A triangle drawn across an edge equals the same triangle drawn whole elsewhere, shifted: rows above
    // row 0 and columns left of column 0 advance the texture as if they had been drawn.  (The middle
    // corner stays on screen: the span gradients are taken on its row, clamped into the screen.)
    const Triangle inside = {{{30, 10, 0, 0, 0, 0}, {100, 40, 210, 30, 250, 40}, {50, 80, 40, 230, 60, 250}}};
    const int32_t shifts[][2] = {{-45, 0}, {-90, 0}, {55, 0}, {100, 0}, {0, -35}, {0, 50},
                                 {-60, -30}, {80, 45}, {-25, 55}, {90, -38}};
    for (const auto& [name, draw] : rasterizers) {
        const std::vector<PixelRGB> reference = render(draw, inside);
        for (const auto& s : shifts) {
            const std::vector<PixelRGB> clipped = render(draw, shifted(inside, s[0], s[1]));
            int32_t compared = 0;
            for (int32_t y = 0; y < 100; ++y) {
                for (int32_t x = 0; x < 160; ++x) {
                    const int32_t rx = x - s[0];
                    const int32_t ry = y - s[1];
                    const PixelRGB p = clipped[static_cast<size_t>(y * 160 + x)];
                    if (rx < 0 || rx >= 160 || ry < 0 || ry >= 100) {
                        EXPECT_EQ(p, unwritten) << name;
                        continue;
                    }
                    EXPECT_EQ(p, reference[static_cast<size_t>(ry * 160 + rx)])
                        << name << " shift " << s[0] << "," << s[1] << " at " << x << "," << y;
                    compared += p != unwritten;
                }
            }
            EXPECT_GT(compared, 40) << name << " shift " << s[0] << "," << s[1];
        }
    }
}

TEST_F(RasterizerTest, RightEdgeIsExclusiveAtTheScreenWidth)
{
    // Spans end before their right edge: 0..9 for a right edge at 10; at the screen's right, column 159
    // is the last drawn.
    const std::vector<PixelRGB> pixels =
        render(rasterizers[0].second, {{{100, 0, 0, 0, 0, 0}, {400, 0, 0, 0, 0, 0}, {100, 99, 0, 0, 0, 0}}});
    EXPECT_NE(pixels[159], unwritten);
    EXPECT_NE(pixels[10 * 160 + 159], unwritten);
    EXPECT_EQ(pixels[10 * 160 + 99], unwritten);
    EXPECT_NE(pixels[10 * 160 + 100], unwritten);
}

TEST_F(RasterizerTest, TextureCoordinatesWrapModulo256)
{
    // Every corner at the same u and v: the whole triangle reads one texel.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {256, 0}, {-1, 255}, {511, 255}, {-256, 0}, {300, 44}};
    for (const auto& [u, column] : cases) {
        const std::vector<PixelRGB> pixels =
            render(rasterizers[0].second, {{{10, 10, u, 7, 0, 0}, {50, 10, u, 7, 0, 0}, {10, 50, u, 7, 0, 0}}});
        EXPECT_EQ(pixels[20 * 160 + 20], static_cast<PixelRGB>(7 << 8 | column)) << u;
    }
    // A whole texture period added to every coordinate draws the same picture.
    const Triangle t = {{{5, 5, 0, 0, 0, 0}, {150, 20, 250, 30, 0, 0}, {40, 95, 20, 240, 0, 0}}};
    Triangle moved = t;
    for (Corner& c : moved) {
        c.u += 512;
        c.v -= 256;
    }
    EXPECT_EQ(render(rasterizers[0].second, moved), render(rasterizers[0].second, t));
}

TEST_F(RasterizerTest, HighlightBrightensEachChannelThroughTheTable)
{
    // A texture whose texels carry distinct red, green and blue and a top byte.
    std::vector<PixelRGB> texture(65536);
    for (uint32_t i = 0; i < 65536; ++i) {
        texture[i] = 0xAB000000u | (i * 7 & 255) << 16 | (i >> 8) << 8 | (i & 255);
    }
    // Constant highlight coordinates select one highlight level for the whole triangle.
    const std::pair<int32_t, int32_t> levels[] = {{128, 128}, {0, 0}, {128, 100}, {60, 200}};
    for (const auto& [s, t] : levels) {
        GuardedTarget target;
        target.clear(unwritten);
        drawHighlighted({{{10, 10, 0, 0, s, t}, {90, 10, 80, 0, s, t}, {10, 90, 0, 80, s, t}}}, target.pixels(),
                        texture.data());
        const uint8_t h = engine3d.highlightMap[t * 256 + s];
        const uint8_t* row = engine3d.highlightTable + h * 256;
        for (const int32_t at : {10 * 160 + 10, 30 * 160 + 40, 50 * 160 + 20}) {
            const int32_t x = at % 160 - 10;
            const int32_t y = at / 160 - 10;
            const PixelRGB texel = texture[static_cast<size_t>(y * 256 + x)];
            const PixelRGB expected = static_cast<PixelRGB>(row[texel >> 16 & 255]) << 16 |
                                      static_cast<PixelRGB>(row[texel >> 8 & 255]) << 8 | row[texel & 255];
            EXPECT_EQ(target.pixels()[at], expected) << "s " << s << " t " << t;
        }
    }
    // The textured rasterizer copies all 32 bits, the top byte included.
    GuardedTarget plain;
    drawTextured({{{10, 10, 0, 0, 0, 0}, {90, 10, 80, 0, 0, 0}, {10, 90, 0, 80, 0, 0}}}, plain.pixels(),
                 texture.data());
    EXPECT_EQ(plain.pixels()[10 * 160 + 10], texture[0]);
}

TEST_F(RasterizerTest, TrianglesWiderThan32767PixelsGetTheirTrueEdges)
{
    // 60000 pixels wide: in 32-bit set-up arithmetic the edge differences would overflow.  Texture
    // coordinates equal to screen coordinates make the affine map the identity, within a texel.
    const Triangle vast = {{{-30000, -10, -30000, -10, 0, 0}, {30000, -10, 30000, -10, 0, 0}, {0, 200, 0, 200, 0, 0}}};
    for (const auto& [name, draw] : rasterizers) {
        const std::vector<PixelRGB> pixels = render(draw, vast);
        if (std::string(name) == "highlighted") {
            EXPECT_EQ(writtenCount(pixels), 16000) << name;
            continue;
        }
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 160; ++x) {
                const PixelRGB p = pixels[static_cast<size_t>(y * 160 + x)];
                ASSERT_NE(p, unwritten) << x << "," << y;
                const int32_t u = static_cast<int32_t>(p & 255);
                const int32_t v = static_cast<int32_t>(p >> 8 & 255);
                const auto withinATexel = [](int32_t d) { return (d & 255) <= 1 || (d & 255) == 255; };
                EXPECT_TRUE(withinATexel(u - x)) << x << "," << y << ": u " << u;
                EXPECT_TRUE(withinATexel(v - y)) << x << "," << y << ": v " << v;
            }
        }
    }
}

TEST_F(RasterizerTest, CornersBeyondTheFixedPointRangeDropTheTriangle)
{
    const Triangle cases[] = {
        {{{-32768, 10, 0, 0, 0, 0}, {100, 10, 0, 0, 0, 0}, {50, 90, 0, 0, 0, 0}}},
        {{{10, 10, 0, 0, 0, 0}, {100, 40000, 0, 0, 0, 0}, {50, 90, 0, 0, 0, 0}}},
        {{{INT32_MIN, INT32_MIN, 0, 0, 0, 0}, {100, 10, 0, 0, 0, 0}, {50, 90, 0, 0, 0, 0}}},
        {{{10, 10, 0, 0, 0, 0}, {100, 10, 32768, 0, 0, 0}, {50, 90, 0, 0, 0, 0}}},
        {{{10, 10, 0, 0, 0, 0}, {100, 10, 0, INT32_MIN, 0, 0}, {50, 90, 0, 0, 0, 0}}},
    };
    for (const Triangle& t : cases) {
        for (const auto& [name, draw] : rasterizers) {
            EXPECT_EQ(writtenCount(render(draw, t)), 0) << name;
        }
    }
    // Highlight coordinates count for the highlighted rasterizer only.
    const Triangle wildHighlight = {{{10, 10, 0, 0, INT32_MIN, 0}, {100, 10, 0, 0, 0, 0}, {50, 90, 0, 0, 0, 0}}};
    EXPECT_EQ(writtenCount(render(rasterizers[1].second, wildHighlight)), 0);
    EXPECT_GT(writtenCount(render(rasterizers[0].second, wildHighlight)), 0);
    // The extremes of the range itself are drawn.
    const Triangle extreme = {{{-32767, -32767, -32767, 32767, 0, 0}, {32767, 0, 32767, 0, 0, 0},
                               {-32767, 32767, 0, -32767, 0, 0}}};
    for (const auto& [name, draw] : rasterizers) {
        EXPECT_EQ(writtenCount(render(draw, extreme)), 16000) << name;
    }
}

TEST_F(RasterizerTest, TrianglesWhollyOffScreenDrawNothingEvenAfterOthers)
{
    // The edge tables still hold the rows of the previous triangle; one wholly above or below the screen
    // writes no row of them, and must not draw those left-over rows either.
    const Triangle offScreen[] = {
        {{{10, -50, 0, 0, 0, 0}, {100, -20, 0, 0, 0, 0}, {50, -1, 0, 0, 0, 0}}},
        {{{10, 100, 0, 0, 0, 0}, {100, 120, 0, 0, 0, 0}, {50, 300, 0, 0, 0, 0}}},
        {{{-90, 10, 0, 0, 0, 0}, {-20, 30, 0, 0, 0, 0}, {-1, 90, 0, 0, 0, 0}}},
        {{{160, 10, 0, 0, 0, 0}, {300, 30, 0, 0, 0, 0}, {200, 90, 0, 0, 0, 0}}},
    };
    for (const auto& [name, draw] : rasterizers) {
        for (const Triangle& t : offScreen) {
            GuardedTarget target;
            target.clear(unwritten);
            draw({{{0, 0, 0, 0, 0, 0}, {159, 0, 0, 0, 0, 0}, {0, 99, 0, 0, 0, 0}}}, target.pixels());
            target.clear(unwritten);
            draw(t, target.pixels());
            EXPECT_TRUE(std::all_of(target.pixels(), target.pixels() + 16000, [](PixelRGB p) { return p == unwritten; }))
                << name;
            EXPECT_TRUE(target.guardsIntact());
        }
    }
}

TEST_F(RasterizerTest, ZeroWidthMiddleRowDrawsAtMostASliver)
{
    // The long edge and the short edges meet in the same column on the middle row: no span gradient.
    for (const auto& [name, draw] : rasterizers) {
        const std::vector<PixelRGB> pixels =
            render(draw, {{{10, 0, 0, 0, 0, 0}, {10, 50, 100, 100, 100, 100}, {11, 99, 200, 0, 200, 0}}});
        for (int32_t y = 0; y < 100; ++y) {
            const auto begin = pixels.begin() + y * 160;
            EXPECT_LE(std::count_if(begin, begin + 160, [](PixelRGB p) { return p != unwritten; }), 2) << name;
        }
    }
}

}  // namespace
