// soft_functions.h — the x87's transcendental instructions, defined once for every machine.
//
// Each function returns the exact mathematical value cut toward zero to the x87's extended format: a
// 64-bit significand, a 15-bit exponent, and below 2^-16382 the denormals' grid of 2^-16445.  That is
// what the intro's rounding rule (toward zero, 64 bits) gives when read literally, and it is one answer
// on every CPU, unlike the instructions themselves, whose last bits differ between makers.  The results
// are decided bit for bit for every argument: a fast path with a proven error bound, and where its
// approximation lies too close to a cut, an exact path that raises the precision until the cut is
// certain (soft_exact.h).  Everything is integer arithmetic: nothing depends on the host's rounding
// mode, its long double or its libm.
//
// Special operands, as the x87 gives them (masked exceptions):
//   - a NaN operand gives that NaN made quiet; of two NaNs the one the arithmetic passes on
//     (softInvalidOrNaN: a quiet one over a signalling one, then the larger significand, then the
//     positive one);
//   - an unsupported encoding (an unnormal, a pseudo-infinity, a pseudo-NaN) is an invalid operand and
//     gives the indefinite x87Indefinite; a pseudo-denormal is read as the value it encodes;
//   - an invalid operation gives x87Indefinite.
#pragma once

#include "fpu/x87_format.h"

// fsin.  sin(±0) = ±0, sin(±inf) invalid.  The x87 leaves |x| >= 2^63 unchanged (it only reduces
// smaller arguments); here every finite argument has its true sine.
X87Bits softSin(X87Bits x);

// fcos.  cos(±0) = 1, cos(±inf) invalid; every finite argument has its true cosine.
X87Bits softCos(X87Bits x);

// fpatan: the angle of the point (x, y) from the +x axis, as atan2(y, x), in [-pi, pi].  On the axes
// and at infinity fpatan's table: atan2(±0, +0 or x > 0) = ±0, atan2(±0, -0 or x < 0) = ±pi,
// atan2(y != 0, ±0) = ±pi/2 with the sign of y, atan2(±F, +inf) = ±0, atan2(±F, -inf) = ±pi,
// atan2(±inf, finite) = ±pi/2, atan2(±inf, +inf) = ±pi/4, atan2(±inf, -inf) = ±3pi/4; the constants
// are themselves cut toward zero.
X87Bits softAtan2(X87Bits y, X87Bits x);

// fyl2x: y * log2(x).  x < 0 (or -inf) is invalid; x = ±0 gives -inf * sign(y) for a finite y != 0
// (the x87's division by zero) and is invalid for y = ±0; x = 1 gives a zero signed as y * (+0) and is
// invalid for an infinite y; x = +inf gives ±inf as y's sign and is invalid for y = ±0; an infinite y
// gives the infinity of y * log2(x)'s sign.  A power of two gives the product y * k cut toward zero; a
// product beyond the largest finite value gives the largest finite value (toward zero).
X87Bits softYl2x(X87Bits x, X87Bits y);

// f2xm1: 2^x - 1.  The x87 defines it for |x| <= 1; here for every x: 2^x - 1 for x >= 16384 is cut to
// the largest finite value, f2xm1(-inf) = -1, f2xm1(+inf) = +inf, f2xm1(±0) = ±0.
X87Bits soft2xm1(X87Bits x);
