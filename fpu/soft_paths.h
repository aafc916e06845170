// soft_paths.h — the two paths of each transcendental function, apart for the tests and benchmarks.
//
// The fast path approximates the value in 128-bit fixed point with tables, within a proven bound of a
// few to some thousand units of the 128th bit.  When that approximation lies too close to a cut (once
// in 2^52 to 2^58 random arguments, by those bounds, and for arguments built to be hard), the exact
// path computes the same value by series in arbitrary-precision fixed point, with its constants
// computed to match (no tables), raising the precision from 256 bits, doubling, until the cut is
// certain (Ziv's strategy).  That ends for every argument that reaches it: each value it computes is
// irrational (sin and cos of a nonzero rational, atan of a nonzero rational and the angles made from
// it, log2 of a rational that is not a power of two, 2^x for a rational x that is not an integer:
// Lindemann's theorem, and 2^(p/q) rational only for q | p), so it is never a point of the grid, and
// an error bound below its distance to the grid decides it.  The cases whose values are rational are answered before either path.
#pragma once

#include <cstdint>
#include <variant>

#include "fpu/natural.h"
#include "fpu/soft_cut.h"

// A fast path's step: the value itself when it needs no cut test, or an approximation to cut; nothing
// when the argument lies beyond the fast path (a reduction nearer a multiple of pi/2 than 2^-125),
// which goes to the exact path directly.
using FastStep = std::variant<std::monostate, X87Bits, Approximation>;

// floor(sqrt(2) 2^63): both paths of fyl2x take x as m' 2^k with m' in [sqrt(2)/2, sqrt(2)).
inline constexpr uint64_t sqrt2Significand = 13043817825332782212u;

// For the operands each function's exact cases leave (the same as the exact steps' below).
FastStep sinCosFastStep(const Operand& x, bool cosine);
FastStep atan2FastStep(const Operand& y, const Operand& x);
FastStep yl2xFastStep(const Operand& x, const Operand& y);
FastStep exp2m1FastStep(const Operand& x);

// An exact step's approximation, its mantissa exactly as many bits as the working precision.
struct ExactApproximation {
    Natural mantissa;
    int64_t exponent;
    uint64_t error;
    bool negative;
};

WideApproximation viewOf(const ExactApproximation& a);

// One step of the exact path: an approximation to cut, or a value already known without one (the cosine
// of a reduced argument below 2^-32 is just below 1 whatever it is).
using ExactStep = std::variant<X87Bits, ExactApproximation>;

// The steps at a working precision of `bits` (a multiple of 64, at least 256), for the operands the
// public functions hand over: finite, and not the exact cases each function answers first (sin and
// cos need |x| >= 2^-32; atan2 nonzero y and x; fyl2x an x > 0 that is not a power of two and y != 0;
// f2xm1 an x that is not an integer with -64 < x < 16384).
ExactStep sinCosExactStep(const Operand& x, bool cosine, int64_t bits);
ExactStep atan2ExactStep(const Operand& y, const Operand& x, int64_t bits);
ExactStep yl2xExactStep(const Operand& x, const Operand& y, int64_t bits);
ExactStep exp2m1ExactStep(const Operand& x, int64_t bits);

// The cut of the exact value: the steps from 256 bits up, doubling, until one decides it.
template <typename Step>
X87Bits exactCut(Step step)
{
    for (int64_t bits = 256;; bits *= 2) {
        const ExactStep s = step(bits);
        if (const X87Bits* known = std::get_if<X87Bits>(&s)) {
            return *known;
        }
        if (const auto cut = cutOf(viewOf(std::get<ExactApproximation>(s)))) {
            return *cut;
        }
    }
}

// The fast step's answer, or the exact path's when the fast one cannot decide.
template <typename Step>
X87Bits cutOfSteps(const FastStep& fast, Step exactStep)
{
    if (const X87Bits* known = std::get_if<X87Bits>(&fast)) {
        return *known;
    }
    if (const Approximation* a = std::get_if<Approximation>(&fast)) {
        if (const auto cut = cutOf(*a)) {
            return *cut;
        }
    }
    return exactCut(exactStep);
}
