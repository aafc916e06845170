// soft_exact.cpp — the exact path.  P is the working precision: fixed-point numbers carry P fraction
// bits (one is 2^P), and error bounds count units of 2^-P, absolute for a fixed-point value and
// relative (times the value) for a floating one, a Natural with a power-of-two scale.  Each series
// stops at its first term that comes out zero; a bound is stated with the number of terms K.
#include "fpu/soft_paths.h"

#include <utility>

#include "fpu/exact_constants.h"

namespace {

// A positive number n * 2^scale whose relative error is at most `relative` * 2^-P, as a P-bit mantissa:
// truncating to P bits adds at most one unit, and a relative error of k 2^-P is at most k (and a
// fraction) units of a mantissa below 2^P.
ExactApproximation approximationOf(const Natural& n, int64_t scale, uint64_t relative, int64_t bits, bool negative)
{
    const int64_t length = bitLength(n);
    Natural mantissa = length > bits ? shiftRight(n, length - bits) : shiftLeft(n, bits - length);
    return {std::move(mantissa), scale + length - 1, relative + 2, negative};
}

// floor(n * 2^scale * 2^P): a floating value in fixed point (a left shift is exact).
Natural toFixed(const Natural& n, int64_t scale, int64_t bits)
{
    return scale + bits >= 0 ? shiftLeft(n, scale + bits) : shiftRight(n, -(scale + bits));
}

// Bounds on an absolute error over a value at least `least` (a fraction minimum / 1024, so 471 for
// 0.46): the relative error in the same units, rounded up.
uint64_t relativeOver(uint64_t absolute, uint64_t leastOver1024)
{
    return (absolute * 1024 + leastOver1024 - 1) / leastOver1024;
}

// ---- sin and cos -------------------------------------------------------------------------------

struct ReducedArgument {
    Natural mantissa;  // |r| = mantissa * 2^scale, within 2^-(P + 13) of itself
    int64_t scale;
    bool negative;
    uint32_t quadrant;  // x = (4j + quadrant) pi/2 + r
};

// |x| = m 2^E.  For |x| < 1/2 the argument is its own reduction, exactly.  Otherwise 2/pi to B bits
// (W within 2 of 2^B 2/pi) gives x 2/pi = m W 2^(E - B) within 2m 2^(E - B) < 2^(65 + E - B): bits
// from `point` = B - E up are the integer part, below it the fraction, within 2^65 of its last
// unit.  The nearest integer leaves |f| <= 1/2; B is raised until |f| has P + 80 bits, so its relative
// error is below 2^(66 - P - 80).  Then r = f pi/2 with pi to P + 64 bits, truncated to P + 64 bits.
ReducedArgument reduce(const Operand& x, int64_t bits)
{
    const Natural m = naturalOf(x.significand);
    const int64_t E = x.exponent - 63;
    if (x.exponent <= -2) {
        return {m, E, false, 0};
    }
    for (int64_t extra = 128;; extra += 128) {
        const int64_t B = E + bits + 80 + extra;
        const Natural product = multiply(m, twoOverPiScaled(B));
        const int64_t point = B - E;
        uint32_t quadrant = static_cast<uint32_t>(bitAt(product, point)) | static_cast<uint32_t>(bitAt(product, point + 1)) << 1;
        Natural fraction = lowBits(product, point);
        const bool negative = bitAt(product, point - 1);
        if (negative) {
            fraction = subtract(powerOfTwo(point), fraction);
            quadrant = (quadrant + 1) & 3;
        }
        if (bitLength(fraction) < bits + 80) {
            continue;  // |x| lies very near a multiple of pi/2: more bits of 2/pi
        }
        const Natural r = multiply(fraction, piScaled(bits + 64));  // 2 |f| pi/2 * 2^(point + P + 64)
        const int64_t drop = bitLength(r) - (bits + 64);
        return {shiftRight(r, drop), drop - point - (bits + 64) - 1, negative, quadrant};
    }
}

// The series of sin r / r or cos r in z = r^2 <= 0.62, with 1 = 2^P: terms t_k = t_(k-1) z / D_k
// (D_k = 2k(2k+1) or (2k-1)2k), each division by an integer after the product.  With z within 2
// units, a term's error is at most (0.62 e_(k-1) + 2 t_(k-1) + 1) / D_k + 1, at most 2 for sin (D_1 = 6)
// and 2.5 for cos (D_1 = 2); the tail after the last term is below one term's error.
struct SeriesSum {
    Natural sum;
    uint64_t terms;
};

SeriesSum sinCosSeries(const Natural& z, bool cosine, int64_t bits)
{
    Natural term = powerOfTwo(bits);
    SignedSum sum{term, {}};
    uint64_t k = 1;
    for (;; ++k) {
        term = divide(multiplyFixed(term, z, bits), cosine ? (2 * k - 1) * (2 * k) : (2 * k) * (2 * k + 1));
        if (term.empty()) {
            break;
        }
        sum.add(term, k % 2 == 1);
    }
    return {sum.value(), k};
}

}  // namespace

WideApproximation viewOf(const ExactApproximation& a)
{
    return {a.mantissa, a.exponent, a.error, a.negative};
}

// sin x or cos x = ±sin r or ±cos r by the quadrant.  sin r = r S(z): S within 2K + 2 units and at
// least 0.89, so within (2K + 2) / 0.89 relative, and r within 2^-13 of a unit: 3K + 5 in all with the
// product.  cos r = C(z) within 2.5K + 2.5 absolute, at least cos(pi/4): 4K + 5 relative.  Below
// 2^-32 a reduced argument's cosine lies strictly between 1 - 2^-64 and 1.
ExactStep sinCosExactStep(const Operand& x, bool cosine, int64_t bits)
{
    const ReducedArgument r = reduce(x, bits);
    const uint32_t n = (r.quadrant + (cosine ? 1 : 0)) & 3;
    const bool cosineOfR = (n & 1) != 0;
    bool negative = n >= 2;
    if (!cosine) {
        negative = negative != x.negative;
    }
    if (!cosineOfR) {
        negative = negative != r.negative;
    }
    if (cosineOfR && bitLength(r.mantissa) + r.scale <= -32) {
        return withSign(x87JustBelowOne, negative);
    }
    // z = r^2 within one unit of its floor and 0.62 * 2 * 2^-13 of r's error: within 2 units.
    const Natural z = toFixed(multiply(r.mantissa, r.mantissa), 2 * r.scale, bits);
    const SeriesSum s = sinCosSeries(z, cosineOfR, bits);
    if (cosineOfR) {
        return approximationOf(s.sum, -bits, 4 * s.terms + 5, bits, negative);
    }
    return approximationOf(multiply(r.mantissa, s.sum), r.scale - bits, 3 * s.terms + 5, bits, negative);
}

// ---- atan2 ---------------------------------------------------------------------------------------

// With t = min(|y|, |x|) / max(|y|, |x|) <= 1: for t <= 1/2, atan t from its series in u = t; above,
// atan t = pi/4 - atan u with u = (1 - t) / (1 + t) < 1/3, from the exact integers of the mantissas.
// Then pi/2 - that when |y| > |x|, pi - that when x < 0, and y's sign.
//   u's quotient has P + 62 bits or more: relative error below 2^-(P + 62).
//   A(w) = sum of (-1)^k w^k / (2k+1), w = u^2 <= 1/4 within 2 units: the powers w^k within 4 units
//   (0.25 e + 2 + 1, repeated), each quotient by 2k + 1 within 2.34, the tail below 1.34: within
//   2.34K + 1.34 absolute, A >= 11/12, so 2.6K + 1.5 relative, and atan u = u A within 3K + 3.
//   In fixed point atan u <= 1/2 is within K + 3 units (half its relative error, and the floor);
//   pi/4, pi/2 and pi are within 2 units each.  A sum with a constant is at least 0.46.
ExactStep atan2ExactStep(const Operand& y, const Operand& x, int64_t bits)
{
    const bool swap = y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand);
    const Operand& numerator = swap ? x : y;
    const Operand& denominator = swap ? y : x;
    const int64_t gap = static_cast<int64_t>(denominator.exponent) - numerator.exponent;  // >= 0
    const bool aboveHalf = gap == 0 || (gap == 1 && numerator.significand > denominator.significand);

    Natural u;
    int64_t uScale = 0;
    if (aboveHalf) {
        const Natural n = naturalOf(numerator.significand);
        const Natural d = shiftLeft(naturalOf(denominator.significand), gap);
        u = divide(shiftLeft(subtract(d, n), bits + 130), add(d, n));  // d - n >= 1, so u >= 2^-66
        uScale = -(bits + 130);
    } else {
        u = divide(shiftLeft(naturalOf(numerator.significand), bits + 64), naturalOf(denominator.significand));
        uScale = -gap - (bits + 64);
    }

    // atan u as a floating value (relative error) or, once a constant joins it, in fixed point.
    Natural angle;
    int64_t angleScale = 0;
    uint64_t error = 0;
    bool fixed = false;
    if (!u.empty()) {
        const Natural w = toFixed(multiply(u, u), 2 * uScale, bits);
        Natural power = powerOfTwo(bits);
        SignedSum sum{power, {}};
        uint64_t k = 1;
        for (;; ++k) {
            power = multiplyFixed(power, w, bits);
            const Natural part = divide(power, 2 * k + 1);
            if (part.empty()) {
                break;
            }
            sum.add(part, k % 2 == 1);
        }
        angle = multiply(u, sum.value());
        angleScale = uScale - bits;
        error = 3 * k + 3;
    }
    // pi 2^(piBits - P) (pi, pi/2 or pi/4 in units of 2^-P) less the angle, in fixed point from then on.
    const auto fromConstant = [&](int64_t piBits) {
        const Natural a = fixed ? angle : toFixed(angle, angleScale, bits);
        const uint64_t e = fixed ? error : (error + 1) / 2 + 1;
        angle = subtract(piScaled(piBits), a);
        error = e + 2;
        fixed = true;
    };
    if (aboveHalf) {
        fromConstant(bits - 2);  // pi/4 - atan u
    }
    if (swap) {
        fromConstant(bits - 1);  // pi/2 - the angle
    }
    if (x.negative) {
        fromConstant(bits);  // pi - the angle
    }
    if (fixed) {
        return approximationOf(angle, -bits, relativeOver(error, 471), bits, y.negative);
    }
    return approximationOf(angle, angleScale, error, bits, y.negative);
}

// ---- y log2 x ------------------------------------------------------------------------------------

// x = m' 2^k with m' in [sqrt(2)/2, sqrt(2)); ln m' = 2 atanh s, s = (m' - 1) / (m' + 1), |s| <= 0.172,
// from the exact integers of the mantissa.
//   s has P + 63 bits or more: relative error below 2^-(P + 62).
//   H(w) = sum of w^k / (2k+1), w = s^2 <= 0.0295 within 2 units: powers within 3 units, quotients
//   within 2, the tail below 1.5: within 2K + 2 absolute, H >= 1, so 2K + 2 relative.
//   log2 m' = 2 s H log2 e with log2 e to P + 64 bits: 2K + 4 relative.
//   With k != 0 in fixed point: |log2 m'| <= 1/2 within K + 3 units, |log2 x| >= 1/2: 2K + 6 relative.
//   y is exact, so y log2 x has log2 x's relative error.
ExactStep yl2xExactStep(const Operand& x, const Operand& y, int64_t bits)
{
    const bool upper = x.significand > sqrt2Significand;
    const int64_t k = x.exponent + (upper ? 1 : 0);
    const u128 one = upper ? u128{1} << 64 : u128{1} << 63;
    const u128 m = x.significand;
    const bool sNegative = upper;
    const Natural s = divide(shiftLeft(naturalOf(upper ? one - m : m - one), bits + 130), naturalOf(one + m));
    const int64_t sScale = -(bits + 130);

    const Natural w = toFixed(multiply(s, s), 2 * sScale, bits);
    Natural power = powerOfTwo(bits);
    Natural h = power;
    uint64_t terms = 1;
    for (;; ++terms) {
        power = multiplyFixed(power, w, bits);
        const Natural part = divide(power, 2 * terms + 1);
        if (part.empty()) {
            break;
        }
        h = add(h, part);
    }
    // log2 m' = s * H * log2e * 2: scale sScale - P - (P + 64) + 1.
    const Natural log2m = multiply(multiply(s, h), log2eScaled(bits + 64));
    const int64_t log2mScale = sScale - bits - (bits + 64) + 1;

    Natural log2x = log2m;
    int64_t log2xScale = log2mScale;
    uint64_t relative = 2 * terms + 4;
    bool log2xNegative = sNegative;
    if (k != 0) {
        const Natural fraction = toFixed(log2m, log2mScale, bits);
        const Natural whole = shiftLeft(naturalOf(static_cast<u128>(k < 0 ? -k : k)), bits);
        log2xNegative = k < 0;
        log2x = log2xNegative == sNegative ? add(whole, fraction) : subtract(whole, fraction);
        log2xScale = -bits;
        relative = 2 * terms + 6;
    }
    return approximationOf(multiply(naturalOf(y.significand), log2x), log2xScale + y.exponent - 63, relative, bits,
                           y.negative != log2xNegative);
}

// ---- 2^x - 1 -------------------------------------------------------------------------------------

// x = k + f with k the nearest integer (f in [-1/2, 1/2), exact), w = f ln 2, |w| <= 0.347.
//   w: f exact, ln 2 to P + 64 bits: relative error below one unit, within 2 units in fixed point.
//   E1(w) = sum of w^n / (n+1)!, terms t_n = t_(n-1) w / (n+1): within 2.5 units each, the tail below
//   2.5: within 2.5N + 2.5 absolute, E1 >= 0.82: 3.1N + 3.1 relative; expm1 w = w E1: 4N + 6.
//   k = 0: 2^x - 1 = expm1 w.
//   k != 0: 2^f = 1 + expm1 w in fixed point within 2N + 4 units (|expm1 w| <= 0.42); then 2^k 2^f - 1
//   with the 1 (or for k < 0, 2^f 2^k) within one more unit: for k >= 1 the value 2^f - 2^-k is at
//   least 0.207, for k <= -1 the value 1 - 2^f 2^k at least 0.29.
ExactStep exp2m1ExactStep(const Operand& x, int64_t bits)
{
    Natural f;
    int64_t fScale = 0;
    bool fNegative = x.negative;
    int64_t k = 0;
    if (x.exponent <= -2) {
        f = naturalOf(x.significand);
        fScale = x.exponent - 63;
    } else {
        // |x| 2^64 is an integer below 2^78; k = floor(x + 1/2), f = x - k in units of 2^-64.
        const i128 magnitude = static_cast<i128>(static_cast<u128>(x.significand) << (x.exponent + 1));
        const i128 scaled = x.negative ? -magnitude : magnitude;
        const i128 whole = (scaled + (i128{1} << 63)) >> 64;
        const i128 part = scaled - whole * (i128{1} << 64);
        k = static_cast<int64_t>(whole);
        fNegative = part < 0;
        f = naturalOf(static_cast<u128>(fNegative ? -part : part));
        fScale = -64;
    }
    const Natural wm = multiply(f, ln2Scaled(bits + 64));
    const int64_t wScale = fScale - (bits + 64);
    const Natural w = toFixed(wm, wScale, bits);

    Natural term = powerOfTwo(bits);
    SignedSum sum{term, {}};
    uint64_t n = 1;
    for (;; ++n) {
        term = divide(multiplyFixed(term, w, bits), n + 1);
        if (term.empty()) {
            break;
        }
        sum.add(term, fNegative && n % 2 == 1);
    }
    const Natural expm1 = multiply(wm, sum.value());
    const int64_t expm1Scale = wScale - bits;
    if (k == 0) {
        return approximationOf(expm1, expm1Scale, 4 * n + 6, bits, fNegative);
    }
    const Natural expm1Fixed = toFixed(expm1, expm1Scale, bits);
    const Natural one = powerOfTwo(bits);
    const Natural power = fNegative ? subtract(one, expm1Fixed) : add(one, expm1Fixed);  // 2^f
    const uint64_t error = 2 * n + 4 + 1;
    if (k >= 1) {
        const Natural value = k <= bits ? subtract(power, powerOfTwo(bits - k)) : power;
        return approximationOf(value, k - bits, relativeOver(error, 211), bits, false);
    }
    const Natural value = subtract(one, shiftRight(power, -k));
    return approximationOf(value, -bits, relativeOver(error, 296), bits, true);
}
