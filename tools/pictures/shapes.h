// shapes.h — the small geometry the pictures are built from: inside-tests for boxes, slanted strokes and
// elliptical rings, a smooth bump and a value noise.  All of it is + - * / and sqrt, so it is exact to the
// bit on every machine.
#pragma once

#include <cmath>
#include <cstdint>

#include "pictures.h"

// x0 <= x < x1 and y0 <= y < y1.
inline bool inBox(Point p, double x0, double y0, double x1, double y1)
{
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

// A stroke with horizontal ends: at row y0 it spans [a0, a1), at row y1 [b0, b1), linear in between.
// Diagonals drawn this way end in clean horizontal cuts at the cap line and the baseline.
inline bool inSlant(Point p, double y0, double a0, double a1, double y1, double b0, double b1)
{
    if (p.y < y0 || p.y >= y1) {
        return false;
    }
    const double t = (p.y - y0) / (y1 - y0);
    return p.x >= a0 + (b0 - a0) * t && p.x < a1 + (b1 - a1) * t;
}

// A straight stroke of width w from a to b with square-cut ends across the stroke.
inline bool inStroke(Point p, Point a, Point b, double w)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
    const double across = ((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
    return along >= 0 && along < length && across >= -w / 2 && across < w / 2;
}

// Inside the ellipse with centre (cx, cy) and radii rx, ry.
inline bool inEllipse(Point p, double cx, double cy, double rx, double ry)
{
    const double u = (p.x - cx) / rx, v = (p.y - cy) / ry;
    return u * u + v * v < 1;
}

// An elliptical ring: inside the outer ellipse, outside the inner one whose radii are `thickness` less, so
// the stroke is `thickness` wide where the axes cross it.
inline bool inRing(Point p, double cx, double cy, double rx, double ry, double thickness)
{
    return inEllipse(p, cx, cy, rx, ry) && !inEllipse(p, cx, cy, rx - thickness, ry - thickness);
}

// The point mirrored about the vertical line x = axis.
inline Point mirrored(Point p, double axis)
{
    return {2 * axis - p.x, p.y};
}

inline double clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// (1 - r^2)^3 inside the unit circle, 0 outside: a smooth bump with compact support.
inline double bump(double r2)
{
    if (r2 >= 1) {
        return 0;
    }
    const double s = 1 - r2;
    return s * s * s;
}

// A bump of height 1 at (cx, cy) with radii rx, ry.
inline double bumpAt(double u, double v, double cx, double cy, double rx, double ry)
{
    const double du = (u - cx) / rx, dv = (v - cy) / ry;
    return bump(du * du + dv * dv);
}

// 0 below e0, 1 above e1, the cubic smoothstep between.
inline double smoothStep(double e0, double e1, double v)
{
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A 32-bit integer hash (good avalanche, no multiplication overflow in signed types).
inline uint32_t hashCell(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Value noise in [0, 1): hashed lattice values blended with smoothstep weights, lattice spacing 1.
inline double valueNoise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = smoothStep(0, 1, x - fx), ty = smoothStep(0, 1, y - fy);
    auto value = [&](int32_t i, int32_t j) { return (hashCell(i, j, seed) >> 8) * (1.0 / 16777216.0); };
    const double top = value(ix, iy) + (value(ix + 1, iy) - value(ix, iy)) * tx;
    const double bottom = value(ix, iy + 1) + (value(ix + 1, iy + 1) - value(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}
