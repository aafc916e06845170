// portrait.cpp — the two portraits: a head and shoulders lit from the upper left, shaded as a surface and
// dithered to 1 bit for the blur the scripts apply before the screen shows them.
//
// The face is a height field over the head's outline (an egg narrowing to the chin, with nose, brow,
// eye sockets, cheekbones, lips and chin added as smooth bumps); its normals under a key light from the
// upper left and a weak fill from the right give the shading, and painted features (eyes, brows,
// nostrils, mouth) darken it.  Hair, ears, neck and clothes are simpler shaded shapes, layered back to
// front.  Each pixel is the mean of 4 x 4 samples, so edges dither smoothly; around the figure the paper
// stays white.
#include <algorithm>
#include <cmath>
#include <vector>

#include "shapes.h"

namespace {

enum class HairStyle { shortSidePart, longCentrePart };
enum class Clothes { jacketAndTie, scoopNeckTop };

// One sitter: the proportions of a portrait, in pixels of the picture.
struct Sitter {
    PixelBox box;
    double cx, cy, rx, ry;                  // the head without hair: centre, half-width, half-height
    double hairCx, hairCy, hairRx, hairRy;  // the hair's outer ellipse
    HairStyle hair;
    double hairEnd;        // long hair: the row its ends reach
    double neckHalf;       // half-width of the neck
    double trapeziusY;     // where the shoulder line leaves the neck
    double shoulderY;      // the top of the shoulders, at the arms
    double shoulderHalf;   // half the width across the shoulders
    double shoulderRound;  // radius of the shoulders' rounding into the arms
    Clothes clothes;
    double necklineDepth;  // the lowest row of the garment's opening
    double eyeSize;        // half the width of an eye, in head half-widths (small faces need larger eyes)
    uint32_t seed;         // for the hair's strands and the cloth's grain
};

constexpr Sitter largeSitter{largePortraitBox,
                             61, 46, 24.5, 33,
                             61.5, 40, 27.8, 35,
                             HairStyle::shortSidePart, 0,
                             12.5, 86, 95, 52.8, 14,
                             Clothes::jacketAndTie, 132, 0.19, 1};

constexpr Sitter smallSitter{smallPortraitBox,
                             35, 30, 15, 20,
                             35.2, 28.3, 18.5, 22.2,
                             HairStyle::longCentrePart, 74,
                             6.5, 56, 64, 26.8, 9,
                             Clothes::scoopNeckTop, 68, 0.23, 2};

struct Vec {
    double x, y, z;
};
Vec normalised(Vec v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The light: a key from the upper left and the front, a weak fill from the right.
const Vec keyLight = normalised({-0.45, -0.25, 0.86});
const Vec fillLight = normalised({0.7, 0.1, 0.7});

// Brightness of a surface with normal n: ambient, key and a little fill (1 for a frontal surface).
double lit(Vec n)
{
    return 0.2 + 0.8 * std::max(0.0, dot(n, keyLight)) + 0.2 * std::max(0.0, dot(n, fillLight));
}

// ---- The head --------------------------------------------------------------------------------------
// Head coordinates: u = (x - cx) / rx, v = (y - cy) / ry.

// The head's half-width at height v, relative to rx: full above the centre, narrowing to the chin.
double headWidth(double v)
{
    return v > 0 ? 1 - 0.22 * v * v : 1 - 0.04 * v * v;
}

// Positive inside the head's egg, 0 on its outline.
double headInside(double u, double v)
{
    const double w = headWidth(v);
    return 1 - (u / w) * (u / w) - v * v;
}

bool inHead(const Sitter& s, Point p)
{
    return headInside((p.x - s.cx) / s.rx, (p.y - s.cy) / s.ry) > 0;
}

// The nose, brow, sockets, cheeks, lips and chin, as heights (in head half-widths) over the egg.
double faceRelief(double u, double v)
{
    const double bridge = 0.04 + 0.18 * smoothStep(-0.1, 0.38, v) * (1 - smoothStep(0.38, 0.5, v));
    const double noseWidth = 0.085 + 0.09 * smoothStep(0.1, 0.45, v);
    double relief = (v > -0.15 ? bridge : 0) * bump((u / noseWidth) * (u / noseWidth));
    relief += 0.06 * bumpAt(u, v, 0, 0.38, 0.12, 0.09);  // the tip
    for (const double side : {-1.0, 1.0}) {
        relief += 0.05 * bumpAt(u, v, side * 0.12, 0.41, 0.08, 0.07);  // the wings
        relief -= 0.11 * bumpAt(u, v, side * 0.36, -0.03, 0.26, 0.17);  // eye socket
        relief += 0.05 * bumpAt(u, v, side * 0.36, -0.01, 0.16, 0.09);  // eyeball
        relief += 0.05 * bumpAt(u, v, side * 0.36, -0.21, 0.3, 0.1);  // brow ridge
        relief += 0.05 * bumpAt(u, v, side * 0.5, 0.24, 0.24, 0.18);  // cheekbone
    }
    relief += 0.05 * bumpAt(u, v, 0, 0.64, 0.26, 0.1);   // lips
    relief -= 0.03 * bumpAt(u, v, 0, 0.75, 0.2, 0.05);   // the groove under the lower lip
    relief += 0.06 * bumpAt(u, v, 0, 0.89, 0.26, 0.12);  // chin
    return relief;
}

// The face's height above the picture plane at (x, y), in pixels.
double faceHeight(const Sitter& s, double x, double y)
{
    const double u = (x - s.cx) / s.rx, v = (y - s.cy) / s.ry;
    return s.rx * (0.7 * std::sqrt(std::max(0.0, headInside(u, v))) + faceRelief(u, v));
}

Vec faceNormal(const Sitter& s, Point p)
{
    constexpr double h = 0.5;
    const double dx = (faceHeight(s, p.x + h, p.y) - faceHeight(s, p.x - h, p.y)) / (2 * h);
    const double dy = (faceHeight(s, p.x, p.y + h) - faceHeight(s, p.x, p.y - h)) / (2 * h);
    return normalised({-dx, -dy, 1});
}

// One eye, at (dx, dy) pixels from its centre: its tone, or -1 where it leaves the skin alone.  `side` is
// -1 for the eye on the left of the picture.
double eyeTone(double dx, double dy, double halfWidth, double side)
{
    const double s = dx / halfWidth;
    const double outward = s * side;  // -1 at the inner corner, 1 at the outer
    const double upper = -halfWidth * 0.5 * (1 - s * s) * (1 + 0.15 * outward);
    const double lower = halfWidth * 0.32 * (1 - s * s);
    if (s > -1 && s < 1 && dy > upper && dy < lower) {
        const double irisRadius = halfWidth * 0.5;
        const double ix = dx - 0.05 * halfWidth, iy = dy + 0.04 * halfWidth;
        const double r2 = (ix * ix + iy * iy) / (irisRadius * irisRadius);
        double tone = 0.85 * (0.7 + 0.3 * (1 - s * s));  // the white, darker in the corners
        if (r2 < 1) {
            tone = r2 < 0.2 ? 0.02 : 0.3 - 0.15 * r2;
            const double hx = ix + 0.32 * irisRadius, hy = iy + 0.32 * irisRadius;
            if (hx * hx + hy * hy < 0.1 * irisRadius * irisRadius) {
                tone = 1;  // the catchlight
            }
        }
        if (dy < upper + halfWidth * 0.16) {
            tone *= 0.55;  // the upper lid's shadow on the eyeball
        }
        return tone;
    }
    // The upper lid's edge and lashes, running a little past the outer corner.
    const double lash = halfWidth * 0.2 * (1 - 0.4 * s * s) + 0.3;
    if (outward > -1 && outward < 1.2 && dy <= upper && dy > upper - lash) {
        return 0.05;
    }
    // The lower lid, faint.
    if (s > -0.9 && s < 0.9 && dy >= lower && dy < lower + 0.12 * halfWidth + 0.2) {
        return 0.55;
    }
    // The fold above the lid.
    const double fold = upper - halfWidth * 0.38;
    if (outward > -0.8 && outward < 1 && std::abs(dy - fold) < halfWidth * 0.06 + 0.25) {
        return 0.45;
    }
    return -1;
}

// How much of the brow over an eye covers (dx, dy) from the eye's centre: a tapering arc whose thickness
// is `weight` at its middle.
double browCover(double dx, double dy, double halfWidth, double weight, double side)
{
    const double o = dx * side / (1.3 * halfWidth);  // -1 inner end, 1 outer end
    if (o < -1 || o > 1) {
        return 0;
    }
    const double centre = -halfWidth * (1.05 + 0.3 * (1 - o * o) - 0.15 * o);
    const double thickness = weight * (1.3 - 0.6 * o);
    return std::abs(dy - centre) < thickness / 2 ? 1 - 0.4 * smoothStep(0.5, 1, o) : 0;
}

// Skin with its features, at a point inside the head.
double faceTone(const Sitter& s, Point p)
{
    const double u = (p.x - s.cx) / s.rx, v = (p.y - s.cy) / s.ry;
    const double inside = headInside(u, v);
    const double rim = (0.8 + 0.2 * smoothStep(0, 0.3, inside)) * (0.5 + 0.5 * smoothStep(0.01, 0.06, inside));
    const double eyeHalf = s.eyeSize * s.rx;
    double albedo = 0.93;
    for (const double side : {-1.0, 1.0}) {
        const double ex = s.cx + side * 0.36 * s.rx, ey = s.cy - 0.03 * s.ry;
        if (const double eye = eyeTone(p.x - ex, p.y - ey, eyeHalf, side); eye >= 0) {
            return eye * (side > 0 ? 0.85 : 1);
        }
        albedo *= 1 - 0.85 * browCover(p.x - ex, p.y - ey, eyeHalf, 0.06 * s.rx, side);
        if (inEllipse(p, s.cx + side * 0.09 * s.rx, s.cy + 0.44 * s.ry, 0.065 * s.rx, 0.035 * s.ry + 0.3)) {
            albedo *= 0.2;  // nostril
        }
    }
    // The mouth: the line between the lips, a darker upper lip, a lighter lower lip.
    const double m = (p.x - s.cx) / (0.28 * s.rx);
    if (m > -1 && m < 1) {
        const double dy = p.y - (s.cy + 0.64 * s.ry - 0.03 * s.ry * m * m);
        const double edge = 1 - m * m;
        if (std::abs(dy) < 0.5 + 0.4 * edge) {
            albedo *= 0.1;
        } else if (dy < 0 && dy > -0.075 * s.ry * std::sqrt(edge) * (1 - 0.3 * bump(m * m / 0.05))) {
            albedo *= 0.5;
        } else if (dy > 0 && dy < 0.09 * s.ry * std::sqrt(edge)) {
            albedo *= 0.85;
        }
    }
    return albedo * lit(faceNormal(s, p)) * rim;
}

// The head's cast shadow: its outline moved down and to the right.
bool inHeadShadow(const Sitter& s, Point p)
{
    return inHead(s, {p.x - 0.14 * s.rx, p.y - 0.14 * s.ry});
}

// An ear: its tone, or -1 off the ears.
double earTone(const Sitter& s, Point p)
{
    for (const double side : {-1.0, 1.0}) {
        const double ex = s.cx + side * 0.95 * s.rx, ey = s.cy + 0.08 * s.ry;
        const double erx = 0.16 * s.rx, ery = 0.25 * s.ry;
        if (inEllipse(p, ex, ey, erx, ery)) {
            const double base = side < 0 ? 0.8 : 0.4;
            const bool bowl = inEllipse(p, ex - side * 0.2 * erx, ey + 0.1 * ery, 0.5 * erx, 0.6 * ery);
            const double edge = inEllipse(p, ex, ey, erx - 0.8, ery - 0.8) ? 1 : 0.5;
            return base * (bowl ? 0.55 : 1) * edge;
        }
    }
    return -1;
}

// ---- Hair ------------------------------------------------------------------------------------------

// The hairline: inside the head, the hair covers everything above v = hairline(u).
double hairline(const Sitter& s, double u)
{
    if (s.hair == HairStyle::shortSidePart) {
        // A parting on the left of the picture, the hair combed over into a fringe that dips on the
        // right; the temples recede a little.
        return -0.6 + 0.22 * u * u + 0.12 * smoothStep(-0.3, 0.45, u) * (1 - smoothStep(0.55, 0.9, u)) -
               0.06 * bump((std::abs(u) - 0.72) * (std::abs(u) - 0.72) / 0.03);
    }
    // Parted near the middle, falling in two curtains that hide the temples.
    return -0.7 + 0.35 * u * u + 0.9 * u * u * u * u;
}

// Whether hair covers p (in front of the skin where `inFront`).
// Inside the hair's outer ellipse, its edge broken into tufts.
bool inHairOutline(const Sitter& s, Point p)
{
    const double uh = (p.x - s.hairCx) / s.hairRx, vh = (p.y - s.hairCy) / s.hairRy;
    const double around = uh / (std::abs(uh) + std::abs(vh) + 1e-9);  // -1..1 over the crown
    const double tufts = valueNoise(7 * around + 20, vh > 0 ? 3 : 0, s.seed + 5) - 0.5;
    const double r = 1 + 0.07 * tufts;
    return uh * uh + vh * vh < r * r;
}

bool inHair(const Sitter& s, Point p, bool& inFront)
{
    const double u = (p.x - s.cx) / s.rx, v = (p.y - s.cy) / s.ry;
    const bool head = inHead(s, p);
    const double ragged = 0.06 * (valueNoise(10 * u + 40, 0, s.seed + 6) - 0.5);  // single locks at the hairline
    inFront = false;
    if (s.hair == HairStyle::shortSidePart) {
        if (!inHairOutline(s, p)) {
            return false;
        }
        const bool sideburn = std::abs(u) / headWidth(v) > 0.9 && v < 0.05;
        inFront = head && (v < hairline(s, u) + ragged || sideburn);
        return inFront || (!head && v < -0.1);
    }
    // Long hair: the crown, then falling past the jaw and a little out onto the shoulders in loose waves,
    // its ends uneven.
    bool volume = p.y < s.hairCy && inHairOutline(s, p);
    if (!volume && p.y >= s.hairCy && p.y < s.hairEnd) {
        const double t = (p.y - s.hairCy) / (s.hairEnd - s.hairCy);
        const double wave = 1 + 0.06 * (valueNoise(p.y * 0.25, p.x < s.hairCx ? 0 : 5, s.seed + 8) - 0.5);
        const double half = s.hairRx * (1 + 0.22 * t * t) * wave * (1 - 0.25 * smoothStep(0.8, 1, t));
        const double ends = s.hairEnd - 5 * valueNoise(p.x * 0.45, 0, s.seed + 7);
        volume = std::abs(p.x - s.hairCx) < half && p.y < ends;
    }
    if (!volume) {
        return false;
    }
    inFront = head && (v < hairline(s, u) + ragged || std::abs(u) / headWidth(v) > 0.85 - 0.06 * v);
    return true;
}

double hairTone(const Sitter& s, Point p)
{
    double across, along;
    if (s.hair == HairStyle::shortSidePart) {
        // Strands swept from the parting across the crown.
        const double px = p.x - (s.cx - 0.45 * s.rx), py = p.y - (s.cy - 1.25 * s.ry);
        across = 16 * px / (std::abs(px) + std::abs(py) + 1);
        along = 0.12 * std::sqrt(px * px + py * py);
    } else {
        // Strands falling from the parting and fanning out.
        const double py = std::max(0.0, p.y - (s.hairCy - s.hairRy));
        across = 0.8 * (p.x - (s.cx - 0.1 * s.rx)) / (1 + 0.03 * py);
        along = 0.06 * p.y;
    }
    const double strands =
        0.6 * valueNoise(across, along, s.seed) + 0.4 * valueNoise(2.3 * across, 2 * along, s.seed + 1);
    const double uh = (p.x - s.hairCx) / s.hairRx, vh = std::min(1.0, std::max(-1.0, (p.y - s.hairCy) / s.hairRy));
    const double z2 = std::max(0.02, 1 - uh * uh - vh * vh);
    const double light = std::max(0.0, dot(normalised({uh, 0.8 * vh, std::sqrt(z2)}), keyLight));
    const double sheen = smoothStep(0.7, 0.95, light) * strands;
    const double tone = 0.08 + 0.25 * light + 0.3 * (strands - 0.5) + 0.5 * sheen;
    return clamp01(tone * (0.55 + 0.45 * smoothStep(0.02, 0.3, z2)));
}

// ---- Neck and clothes ------------------------------------------------------------------------------

// The top of the shoulders at horizontal distance d from the middle; a huge value beyond the arms.
double shoulderTop(const Sitter& s, double d)
{
    if (d < s.neckHalf) {
        return s.trapeziusY;
    }
    const double flat = s.shoulderHalf - s.shoulderRound;
    if (d < flat) {
        const double t = (d - s.neckHalf) / (flat - s.neckHalf);
        return s.trapeziusY + (s.shoulderY - s.trapeziusY) * (1 - (1 - t) * (1 - t));
    }
    if (d < s.shoulderHalf) {
        const double e = d - flat;
        return s.shoulderY + s.shoulderRound - std::sqrt(s.shoulderRound * s.shoulderRound - e * e);
    }
    return 1e9;
}

// Skin of the neck and chest, shaded as a cylinder, in the head's shadow under the jaw.
double neckTone(const Sitter& s, Point p)
{
    const double half = s.neckHalf + std::max(0.0, p.y - s.trapeziusY) * 0.9;
    const double sx = std::max(-1.0, std::min(1.0, (p.x - s.cx - 0.04 * s.rx) / half));
    const double tone = 0.92 * lit({0.9 * sx, 0.1, std::sqrt(1 - 0.81 * sx * sx)});
    const double underJaw = 0.7 + 0.3 * smoothStep(s.cy + 0.75 * s.ry, s.trapeziusY, p.y);
    const double edge = std::abs(sx) > 0.93 ? 0.6 : 1;
    return tone * underJaw * edge * (inHeadShadow(s, p) ? 0.45 : 1);
}

// Cloth over the shoulders: its normal bends up at the top edge and sideways towards the arms.
double clothTone(const Sitter& s, Point p, double top, double albedo)
{
    const double sx = (p.x - s.cx) / s.shoulderHalf;
    const double up = 1 - smoothStep(0, 0.3 * s.shoulderRound + 4, p.y - top);
    const double nx = 0.9 * sx * sx * sx, ny = -0.75 * up;
    const Vec n = normalised({nx, ny, std::sqrt(std::max(0.05, 1 - nx * nx - ny * ny))});
    const double grain = valueNoise(p.x * 0.6, p.y * 0.6, s.seed + 3) - 0.5;
    const double edge = s.shoulderHalf - std::abs(p.x - s.cx) < 1.2 || p.y - top < 1.2 ? 0.5 : 1;
    return clamp01(albedo * lit(n) + 0.03 * grain) * edge * (inHeadShadow(s, p) ? 0.6 : 1);
}

// A jacket over a white shirt with a collar and a tie.
double jacketTone(const Sitter& s, Point p, double top, bool& covered)
{
    const double dx = p.x - s.cx, d = std::abs(dx);
    covered = true;
    const double knotTop = s.trapeziusY - 1, knotBottom = knotTop + 7;
    // The collar's top edge rises at the sides of the neck and dips to the knot in front.
    const double collarTop = knotTop - 7 * std::min(1.0, (d / s.neckHalf) * (d / s.neckHalf));
    if (d < s.neckHalf && p.y < collarTop) {
        covered = false;  // the neck shows
        return 1;
    }
    // The jacket's V opening: the neck's width at the collar, closing at the neckline's depth.
    const double t = clamp01((p.y - s.trapeziusY) / (s.necklineDepth - s.trapeziusY));
    const double opening = (s.neckHalf + 5) * (1 - t);
    if (d >= opening && p.y >= top) {
        // The lapels: a band along the opening turned towards the light on the left, a dark fold line.
        const double lapel = d - opening;
        if (lapel < 0.8) {
            return 0.08;
        }
        if (lapel < 6 && p.y < s.necklineDepth) {
            return clamp01(0.42 * lit({dx < 0 ? -0.5 : 0.5, -0.3, 0.8})) * (lapel > 5.2 ? 0.4 : 1);
        }
        return clothTone(s, p, top, 0.3);
    }
    if (p.y < top && (d >= s.neckHalf + 4 || p.y < collarTop)) {
        covered = false;
        return 1;
    }
    // The tie: a knot under the collar, then a blade widening downwards.
    const double knotHalf = 3.6 - 1.2 * clamp01((p.y - knotTop) / (knotBottom - knotTop));
    const double bladeHalf = 2.6 + 0.09 * (p.y - knotBottom);
    const bool knot = p.y >= knotTop && p.y < knotBottom && d < knotHalf;
    const bool blade = p.y >= knotBottom && d < bladeHalf;
    if (knot || blade) {
        const bool stripe = static_cast<int>(std::floor((p.x + p.y) / 3)) % 3 == 0;
        const double shade = lit({knot ? -0.3 * dx / knotHalf : -0.2 * dx / bladeHalf, 0, 0.95});
        return (d > (knot ? knotHalf : bladeHalf) - 0.7 ? 0.05 : (stripe ? 0.45 : 0.2)) * shade;
    }
    // The collar's two wings, pointing down beside the knot, outlined; the shirt below them.
    const double wingBottom = collarTop + 5 + 7 * (1 - clamp01(d / (s.neckHalf + 4)));
    const double shirt = 0.96 * lit({dx < 0 ? -0.15 : 0.25, -0.1, 0.96});
    if (p.y < wingBottom) {
        return p.y > wingBottom - 0.9 || p.y < collarTop + 0.7 ? 0.1 : shirt;
    }
    return shirt * (inHeadShadow(s, p) ? 0.7 : 1);
}

// A dark top with a scoop neckline.
double topTone(const Sitter& s, Point p, double top, bool& covered)
{
    const double d = std::abs(p.x - s.cx);
    covered = false;
    if (p.y < top) {
        return 1;
    }
    const double t = (p.y - s.trapeziusY) / (s.necklineDepth - s.trapeziusY);
    const double opening = t < 1 ? s.neckHalf * 1.7 * std::sqrt(std::max(0.0, 1 - t * t)) : 0;
    if (d < opening) {
        return 1;
    }
    covered = true;
    return opening > 0 && d < opening + 0.8 ? 0.1 : clothTone(s, p, top, 0.3);
}

// ---- The figure ------------------------------------------------------------------------------------

// The tone at a point of the picture, painted back to front: 1 is the white paper.
double figureTone(const Sitter& s, Point p)
{
    const double d = std::abs(p.x - s.cx);
    const double top = shoulderTop(s, d);
    bool hairInFront = false;
    const bool hair = inHair(s, p, hairInFront);
    if (hair && hairInFront) {
        return hairTone(s, p);
    }
    if (inHead(s, p)) {
        return faceTone(s, p);
    }
    if (hair && s.hair == HairStyle::shortSidePart) {
        return hairTone(s, p);
    }
    if (const double ear = earTone(s, p); ear >= 0) {
        return ear;
    }
    const bool neck = d < s.neckHalf + std::max(0.0, p.y - s.trapeziusY) * 0.9 && p.y > s.cy + 0.4 * s.ry;
    bool covered = false;
    const double clothes =
        s.clothes == Clothes::jacketAndTie ? jacketTone(s, p, top, covered) : topTone(s, p, top, covered);
    if (hair && (covered || !neck)) {
        return hairTone(s, p);  // long hair falls behind the neck and in front of the shoulders
    }
    if (covered) {
        return clothes;
    }
    if (neck) {
        return neckTone(s, p);
    }
    return 1;
}

// Light greys between about 0.8 and white come out of a 1-bit picture as scattered single dots, which the
// blur cannot hide; they are pressed together into a short ramp so that light areas are either white or
// dense enough to blur smooth.
double printable(double tone)
{
    if (tone >= 1) {
        return 1;  // the paper
    }
    return tone < 0.75 ? tone : 0.75 + 0.25 * smoothStep(0.82, 0.92, tone);
}

// The figure's tone in every pixel of its box, each the mean of 4 x 4 samples, as a 256 x 256 field
// (1 outside the box).
std::vector<double> toneField(const Sitter& s)
{
    std::vector<double> tone(pictureSize * pictureSize, 1.0);
    constexpr int samples = 4;
    for (int y = s.box.y0; y <= s.box.y1; ++y) {
        for (int x = s.box.x0; x <= s.box.x1; ++x) {
            double sum = 0;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    sum += figureTone(s, {x + (i + 0.5) / samples, y + (j + 0.5) / samples});
                }
            }
            tone[static_cast<size_t>(y * pictureSize + x)] = printable(sum / (samples * samples));
        }
    }
    return tone;
}

std::vector<uint8_t> asGrey(const std::vector<double>& tone)
{
    std::vector<uint8_t> grey(tone.size());
    for (size_t k = 0; k < tone.size(); ++k) {
        grey[k] = static_cast<uint8_t>(clamp01(tone[k]) * 255 + 0.5);
    }
    return grey;
}

}  // namespace

Bitmap drawLargePortrait()
{
    return ditherForBlur(toneField(largeSitter), largeSitter.box);
}

Bitmap drawSmallPortrait()
{
    return ditherForBlur(toneField(smallSitter), smallSitter.box);
}

std::vector<uint8_t> largePortraitShading()
{
    return asGrey(toneField(largeSitter));
}

std::vector<uint8_t> smallPortraitShading()
{
    return asGrey(toneField(smallSitter));
}
