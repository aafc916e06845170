// font.cpp — the glyph sheet: A-Z, 1-9, 0 and a low bar, drawn as an upright sans-serif from boxes, slanted
// strokes and elliptical rings.
//
// Each glyph is an inside-test in the coordinates of its 32 x 32 cell: the cap line is y = 1, the baseline
// y = 31 (rows 1..30), strokes are 4 wide, and most letters span x = 4..28, centred on x = 16 so that the
// spacing is the same for every letter at a 31-pixel pitch.  A pixel is white when at least half of its
// 8 x 8 samples are inside; the cell's outer frame and anything outside columns 2..30 stay black.
#include <array>

#include "shapes.h"

namespace {

constexpr double stroke = 4;  // stem and bar width
constexpr double centre = 16;  // vertical axis of symmetry of a glyph

// The cap-height ring that O, C, G, Q and the digits' bowls are cut from.
bool inO(Point p)
{
    return inRing(p, centre, 16, 12, 15, stroke);
}

// An upper bowl (rows 1..17) of half-width rx, and a lower bowl (rows 14..30) of half-width rx: the two
// halves of B, 3, 8, S.  Their strokes share rows 14..17 where they meet.
bool inUpperBowl(Point p, double rx)
{
    return inRing(p, centre, 9.5, rx, 8.5, stroke);
}
bool inLowerBowl(Point p, double rx)
{
    return inRing(p, centre, 22.5, rx, 8.5, stroke);
}

bool glyphA(Point p)
{
    auto leg = [](Point q) { return inSlant(q, 1, 13.5, 18, 31, 4, 8.5); };
    return leg(p) || leg(mirrored(p, centre)) || inBox(p, 8, 20, 24, 24);
}
bool glyphB(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 4, 1, 16, 5) || inBox(p, 4, 14, 16, 18) || inBox(p, 4, 27, 16, 31) ||
           (p.x >= centre && (inUpperBowl(p, 10) || inLowerBowl(p, 12)));
}
bool glyphC(Point p)
{
    return inO(p) && !(p.x >= 18 && p.y >= 9 && p.y < 23);
}
bool glyphD(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 4, 1, 14, 5) || inBox(p, 4, 27, 14, 31) ||
           (p.x >= 14 && inRing(p, 14, 16, 14, 15, stroke));
}
bool glyphE(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 4, 1, 26, 5) || inBox(p, 4, 14, 24, 18) || inBox(p, 4, 27, 26, 31);
}
bool glyphF(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 4, 1, 26, 5) || inBox(p, 4, 14, 24, 18);
}
bool glyphG(Point p)
{
    return (inO(p) && !(p.x >= 18 && p.y >= 9 && p.y < 16)) || inBox(p, 17, 15, 28, 19);
}
bool glyphH(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 24, 1, 28, 31) || inBox(p, 8, 14, 24, 18);
}
bool glyphI(Point p)
{
    return inBox(p, 14, 1, 18, 31);
}
bool glyphJ(Point p)
{
    return inBox(p, 22, 1, 26, 22) ||
           (p.y >= 22 && inRing(p, 15.5, 22, 10.5, 9, stroke) && !(p.x < 15.5 && p.y < 25));
}
bool glyphK(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inSlant(p, 1, 22.5, 28, 22, 4, 9.5) || inSlant(p, 13, 12, 17, 31, 23.5, 28.5);
}
bool glyphL(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 4, 27, 26, 31);
}
bool glyphM(Point p)
{
    auto half = [](Point q) { return inBox(q, 3, 1, 7, 31) || inSlant(q, 1, 3, 7.5, 27, 13.75, 18.25); };
    return half(p) || half(mirrored(p, centre));
}
bool glyphN(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 24, 1, 28, 31) || inSlant(p, 1, 4, 9, 31, 23, 28);
}
bool glyphO(Point p)
{
    return inO(p);
}
bool glyphP(Point p)
{
    return inBox(p, 4, 1, 8, 31) || inBox(p, 4, 1, 16, 5) || inBox(p, 4, 14, 16, 18) ||
           (p.x >= centre && inUpperBowl(p, 11));
}
bool glyphQ(Point p)
{
    return inO(p) || inStroke(p, {20, 24}, {29, 33}, 4.5);
}
bool glyphR(Point p)
{
    return glyphP(p) || inSlant(p, 16, 14.5, 19.5, 31, 23.5, 28.5);
}
bool glyphS(Point p)
{
    const bool upper = inUpperBowl(p, 11) && ((p.y < 9.5 && !(p.x >= centre && p.y >= 6.5)) ||
                                              (p.x < centre && p.y >= 9.5));
    const bool lower = inLowerBowl(p, 12) && ((p.x >= centre && p.y < 22.5) ||
                                              (p.y >= 22.5 && !(p.x < centre && p.y < 25.5)));
    return upper || lower;
}
bool glyphT(Point p)
{
    return inBox(p, 4, 1, 28, 5) || inBox(p, 14, 1, 18, 31);
}
bool glyphU(Point p)
{
    return inBox(p, 4, 1, 8, 19) || inBox(p, 24, 1, 28, 19) || (p.y >= 19 && inRing(p, centre, 19, 12, 12, stroke));
}
bool glyphV(Point p)
{
    auto leg = [](Point q) { return inSlant(q, 1, 4, 8.75, 31, 13.625, 18.375); };
    return leg(p) || leg(mirrored(p, centre));
}
bool glyphW(Point p)
{
    auto half = [](Point q) {
        return inSlant(q, 1, 2, 6.25, 31, 8.375, 12.625) || inSlant(q, 8, 13.875, 18.125, 31, 8.375, 12.625);
    };
    return half(p) || half(mirrored(p, centre));
}
bool glyphX(Point p)
{
    return inSlant(p, 1, 4, 9, 31, 23, 28) || inSlant(p, 1, 23, 28, 31, 4, 9);
}
bool glyphY(Point p)
{
    auto arm = [](Point q) { return inSlant(q, 1, 4, 9, 18, 13.75, 18.25); };
    return arm(p) || arm(mirrored(p, centre)) || inBox(p, 14, 17, 18, 31);
}
bool glyphZ(Point p)
{
    return inBox(p, 5, 1, 27, 5) || inBox(p, 4, 27, 28, 31) || inSlant(p, 5, 21, 27, 27, 4, 10);
}

bool glyph1(Point p)
{
    return inBox(p, 15, 1, 19, 31) || (p.y >= 1 && inStroke(p, {17, 2.5}, {8, 9.5}, 4.2));
}
bool glyph2(Point p)
{
    const bool arc = inRing(p, centre, 10, 11, 9, stroke) &&
                     ((p.y < 10 && !(p.x < centre && p.y >= 7.5)) || (p.x >= centre && p.y < 13));
    return arc || inSlant(p, 12, 21, 27, 27, 4, 10) || inBox(p, 4, 27, 28, 31);
}
bool glyph3(Point p)
{
    const bool upper = inRing(p, centre, 9.5, 10.5, 8.5, stroke) &&
                       ((p.y < 9.5 && !(p.x < centre && p.y >= 6.5)) || (p.x >= centre && p.y >= 9.5));
    const bool lower = inLowerBowl(p, 12) && ((p.x >= centre && p.y < 22.5) ||
                                              (p.y >= 22.5 && !(p.x < centre && p.y < 25.5)));
    return upper || lower || inBox(p, 12, 14, 16, 18);
}
bool glyph4(Point p)
{
    return inBox(p, 19, 1, 23, 31) || inBox(p, 4, 20, 28, 24) || inSlant(p, 1, 18, 23, 20, 4, 9);
}
bool glyph5(Point p)
{
    const bool bowl = inRing(p, 15.5, 20.5, 12, 10.5, stroke) &&
                      ((p.y < 20.5 && p.x >= 8) || p.x >= 15.5 || (p.y >= 20.5 && !(p.x < 15.5 && p.y < 25)));
    return inBox(p, 6, 1, 26, 5) || inBox(p, 6, 1, 10, 15) || bowl;
}
bool glyph6(Point p)
{
    const bool stem = inO(p) && ((p.x < centre && p.y < 21.5) || (p.x >= centre && p.y < 7));
    return stem || inRing(p, centre, 21.5, 12, 9.5, stroke);
}
bool glyph7(Point p)
{
    return inBox(p, 4, 1, 28, 5) || inSlant(p, 5, 22.5, 28, 31, 9, 14.5);
}
bool glyph8(Point p)
{
    return inUpperBowl(p, 10) || inLowerBowl(p, 12);
}
bool glyph9(Point p)
{
    return glyph6({32 - p.x, 32 - p.y});  // a 6 turned half a turn about the cell centre (16, 16)
}
bool glyph0(Point p)
{
    return inRing(p, centre, 16, 11, 15, stroke);
}
bool glyphBar(Point p)
{
    return inBox(p, 2, 28, 31, 31);
}

using Glyph = bool (*)(Point);
constexpr std::array<Glyph, glyphCount> glyphs = {
    glyphA, glyphB, glyphC, glyphD, glyphE, glyphF, glyphG, glyphH, glyphI, glyphJ, glyphK, glyphL, glyphM,
    glyphN, glyphO, glyphP, glyphQ, glyphR, glyphS, glyphT, glyphU, glyphV, glyphW, glyphX, glyphY, glyphZ,
    glyph1, glyph2, glyph3, glyph4, glyph5, glyph6, glyph7, glyph8, glyph9, glyph0, glyphBar};

constexpr int samples = 8;  // per axis; a pixel is white when half of the samples are inside

}  // namespace

Bitmap drawFont()
{
    Bitmap sheet;
    sheet.black.fill(1);
    for (int k = 0; k < glyphCount; ++k) {
        const int left = 32 * (k % 8), top = 32 * (k / 8);
        for (int y = 1; y <= 30; ++y) {
            for (int x = 2; x <= 30; ++x) {
                int inside = 0;
                for (int j = 0; j < samples; ++j) {
                    for (int i = 0; i < samples; ++i) {
                        const Point p{x + (i + 0.5) / samples, y + (j + 0.5) / samples};
                        inside += glyphs[static_cast<size_t>(k)](p) ? 1 : 0;
                    }
                }
                if (2 * inside >= samples * samples) {
                    sheet.at(left + x, top + y) = 0;
                }
            }
        }
    }
    return sheet;
}
