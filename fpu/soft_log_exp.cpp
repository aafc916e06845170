// soft_log_exp.cpp — fyl2x and f2xm1 as the exact value cut toward zero.
#include "fpu/soft_arithmetic.h"
#include "fpu/soft_functions.h"
#include "fpu/soft_paths.h"
#include "fpu/soft_tables.h"

namespace {

// 1/(2k + 1) for atanh s / s = H(w) = 1 + w/3 + w^2/5 + ..., w = s^2 <= 2^-15: nine terms leave a tail
// below 2^-135 / 19.
constexpr auto atanhCoefficients = oddReciprocals<9>();

// 1/(n + 1)! for expm1 w / w = E1(w) = 1 + w/2 + w^2/6 + ..., |w| <= 2^-7.5: thirteen terms leave a
// tail below 2^-134.
constexpr auto expCoefficients = reciprocalFactorials<14>();

struct Signed {
    u128 magnitude;
    bool negative;
};

Signed signedOf(i128 v)
{
    return {static_cast<u128>(v < 0 ? -v : v), v < 0};
}

// A nonzero fixed-point value with `fraction` fraction bits as a normalized approximation whose error
// is `error` units of the value's last bit (times 2^zeros once normalized).
Approximation normalizedFixed(u128 value, int fraction, uint64_t error, bool negative)
{
    const int zeros = countlZero(value);
    return {value << zeros, 127 - fraction - zeros, error << zeros, negative};
}

}  // namespace

// x = m' 2^k with m' in [sqrt(2)/2, sqrt(2)), j = round(64 m') in [45, 91], c = j/64 and
// s = (m' - c) / (m' + c) from the exact integers, |s| <= 2^-7.5: ln m' = ln c + 2 atanh s.
//   2 atanh s = 2 s H(s^2): s within one unit of its quotient, H by Horner's rule (all terms positive)
//   within 2.52 units (1 + 1 + 0.51 p' + w e'), the product within one: relative 4.52 * 2^-127.
//   j = 64 (c = 1): log2 m' = 2 atanh s * log2 e, relative 6.52 * 2^-127.
//   j != 64: ln m' in Q0.128 within 1 (ln c) + 1.1 (2 atanh s, below 2^-6.5) units, log2 m' = ln m'
//   log2 e within 1.45 * 2.1 + 0.7 (log2 e) + 1 = 4.8 units, and at least 2^-6.48.
//   k != 0: log2 x = k + log2 m' in fixed point with bitLength(|k|) + 1 integer bits, log2 m' shifted
//   into it within 2.2 units; |log2 x| >= 2^(b - 3) has 125 bits or more: at most 8 times that in units
//   of the normalized mantissa.
//   y log2 x: y is exact, so twice log2 x's units, and one for the product.
FastStep yl2xFastStep(const Operand& x, const Operand& y)
{
    const bool upper = x.significand > sqrt2Significand;
    const int32_t k = x.exponent + (upper ? 1 : 0);
    const int unitShift = upper ? 58 : 57;  // c = j/64 is j 2^unitShift in units of the significand
    const u128 m = x.significand;
    const auto j = static_cast<uint32_t>((m + (u128{1} << (unitShift - 1))) >> unitShift);
    const u128 c = static_cast<u128>(j) << unitShift;
    const bool sNegative = m < c;

    // 2 atanh s = atanh mantissa 2^(atanhExponent - 127), or zero when m' = c.
    u128 atanhMantissa = 0;
    int atanhExponent = 0;
    if (m != c) {
        const NormalizedQuotient s = divideNormalized(sNegative ? c - m : m - c, m + c);
        const u128 w = squareQ128(s.mantissa, s.exponent);
        u128 h = atanhCoefficients[8];
        for (int i = 7; i >= 0; --i) {
            h = atanhCoefficients[static_cast<size_t>(i)] + multiplyHigh(w, h);
        }
        const NormalizedProduct p = multiplyNormalized(s.mantissa, h);
        atanhMantissa = p.mantissa;
        atanhExponent = s.exponent + p.shift - 127 + 1;
    }

    // log2 m': a floating value for j = 64, where it can be tiny; in Q0.128 otherwise.
    u128 log2m = 0;
    int log2mExponent = 0;  // of the floating value
    bool log2mNegative = sNegative;
    if (j == 64) {
        const NormalizedProduct p = multiplyNormalized(atanhMantissa, log2eQ127);
        log2m = p.mantissa;
        log2mExponent = atanhExponent + p.shift - 127;
    } else {
        const auto lnC = static_cast<i128>(logTable[j - logTableFirst]);
        const auto atanhQ128 = atanhMantissa == 0 ? 0 : static_cast<i128>(shiftRight(atanhMantissa, -1 - atanhExponent));
        const Signed ln = signedOf((j < 64 ? -lnC : lnC) + (sNegative ? -atanhQ128 : atanhQ128));
        const U256 product = multiplyFull(ln.magnitude, log2eQ127);
        log2m = product.high << 1 | product.low >> 127;
        log2mNegative = ln.negative;
    }

    // log2 x = k + log2 m'.
    Approximation log2x{};
    if (k == 0) {
        log2x = j == 64 ? Approximation{log2m, log2mExponent, 14, log2mNegative}
                        : normalizedFixed(log2m, 128, 5, log2mNegative);
    } else {
        const auto magnitude = static_cast<uint64_t>(k < 0 ? -k : k);
        const int b = 64 - std::countl_zero(magnitude) + 1;  // integer bits
        const u128 fraction = j == 64 ? shiftRight(log2m, b - 1 - log2mExponent) : log2m >> b;
        const u128 whole = static_cast<u128>(magnitude) << (128 - b);
        log2x = normalizedFixed((k < 0) == log2mNegative ? whole + fraction : whole - fraction, 128 - b, 3, k < 0);
    }
    const NormalizedProduct p = multiplyNormalized(static_cast<u128>(y.significand) << 64, log2x.mantissa);
    return Approximation{p.mantissa, y.exponent + log2x.exponent + p.shift - 127, 2 * log2x.error + 1,
                         y.negative != log2x.negative};
}

// n = round(64 x) = 64k + j with j in [-32, 31], g = x - n/64 exact, |g| <= 1/128, w = g ln 2:
// 2^x - 1 = 2^k 2^(j/64) (1 + expm1 w) - 1.
//   w: g exact, ln 2 within one unit, the product within one: relative 2 * 2^-127; in Q0.128 within
//   1.01 units.
//   E1(w) by Horner's rule (w's sign alternating the terms or not, every partial sum positive) within
//   1 + 1 + 0.51 p' + |w| e' = 2.3 units, E1 >= 0.997: expm1 w = w E1 within 5.4 units relative.
//   n = 0: 2^x - 1 = expm1 w itself: 11 units of the normalized mantissa.
//   Otherwise 2^(n/64 + g) = T (1 + expm1 w) in Q1.127, the table within one unit and the product
//   within 1.05: 2.06.  k >= 1: 2^k (2^f - 2^-k) with 2^f - 2^-k >= 0.207 (3 units with the 2^-k
//   beyond 127 bits); k = 0: |2^f - 1| >= 2^(1/128) - 1 = 2^-7.52; k <= -1: 1 - 2^f 2^k >= 0.29 with
//   the shift within 2.03 units.  Each normalized, at most 2^zeros times 3 units.
FastStep exp2m1FastStep(const Operand& x)
{
    i128 n = 0;
    u128 gMantissa = static_cast<u128>(x.significand) << 64;
    int gExponent = x.exponent;
    bool gNegative = x.negative;
    if (x.exponent > -8) {
        // x 2^72 exactly: |x| < 2^14 and its lowest bit weighs at least 2^-70.
        const auto magnitude = static_cast<i128>(static_cast<u128>(x.significand) << (x.exponent + 9));
        const i128 scaled = x.negative ? -magnitude : magnitude;
        n = (scaled + (i128{1} << 65)) >> 66;
        const Signed g = signedOf(scaled - n * (i128{1} << 66));
        gNegative = g.negative;
        if (g.magnitude == 0) {
            gMantissa = 0;
        } else {
            const int zeros = countlZero(g.magnitude);
            gMantissa = g.magnitude << zeros;
            gExponent = 127 - zeros - 72;
        }
    }

    // expm1 w = expm1Mantissa 2^(expm1Exponent - 127), or zero when g = 0.
    u128 expm1Mantissa = 0;
    int expm1Exponent = 0;
    if (gMantissa != 0) {
        const NormalizedProduct w = multiplyNormalized(gMantissa, ln2Q128);
        const int wExponent = gExponent + w.shift - 128;
        const u128 wQ128 = shiftRight(w.mantissa, -1 - wExponent);
        u128 e = expCoefficients[13];
        for (int i = 11; i >= 0; --i) {
            const u128 term = multiplyHigh(wQ128, e);
            const u128 coefficient = expCoefficients[static_cast<size_t>(i + 1)];
            e = gNegative ? coefficient - term : coefficient + term;
        }
        const NormalizedProduct p = multiplyNormalized(w.mantissa, e);
        expm1Mantissa = p.mantissa;
        expm1Exponent = wExponent + p.shift - 127;
    }
    if (n == 0) {
        return Approximation{expm1Mantissa, expm1Exponent, 11, gNegative};
    }

    const auto k = static_cast<int32_t>((n + 32) >> 6);
    const auto j = static_cast<int32_t>(n - 64 * static_cast<i128>(k));
    const u128 t = exp2Table[static_cast<size_t>(j + 32)];
    const u128 tExpm1 = expm1Mantissa == 0 ? 0 : shiftRight(multiplyHigh(t, expm1Mantissa), -1 - expm1Exponent);
    const u128 power = gNegative ? t - tExpm1 : t + tExpm1;  // 2^(j/64 + g) in Q1.127
    const u128 one = u128{1} << 127;
    if (k >= 1) {
        const Approximation a = normalizedFixed(power - shiftRight(one, k), 127, 3, false);
        return Approximation{a.mantissa, a.exponent + k, a.error, false};
    }
    if (k == 0) {
        return normalizedFixed(power > one ? power - one : one - power, 127, 3, power < one);
    }
    return normalizedFixed(one - shiftRight(power, -k), 127, 3, true);
}

// y log2 x: the exact value cut toward zero.  The special operands follow fyl2x's table (see
// soft_functions.h); a power of two gives y * k cut; otherwise the fast path (within 1281 units of
// the 128th bit for x near 1 that is not within 1/128 of it, 28 for x within 1/128 of 1, 36 for the
// rest), and the exact path where that is not enough.
X87Bits softYl2x(X87Bits x, X87Bits y)
{
    if (const auto result = softInvalidOrNaN(x, y)) {
        return *result;
    }
    const Operand a = readOperand(x);
    const Operand b = readOperand(y);
    if (a.negative && a.kind != OperandKind::zero) {
        return x87Indefinite;  // the logarithm of a negative number
    }
    if (a.kind == OperandKind::zero) {
        if (b.kind == OperandKind::zero) {
            return x87Indefinite;
        }
        return withSign(x87PositiveInfinity, !b.negative);  // y * -inf
    }
    if (a.kind == OperandKind::infinity) {
        if (b.kind == OperandKind::zero) {
            return x87Indefinite;
        }
        return withSign(x87PositiveInfinity, b.negative);
    }
    const bool one = a.significand == x87IntegerBit && a.exponent == 0;
    const bool belowOne = a.exponent < 0;
    if (b.kind == OperandKind::infinity) {
        if (one) {
            return x87Indefinite;  // inf * 0
        }
        return withSign(x87PositiveInfinity, b.negative != belowOne);
    }
    if (b.kind == OperandKind::zero || one) {
        return withSign(x87PositiveZero, b.negative != belowOne);
    }
    if (a.significand == x87IntegerBit) {
        return cutProduct(b, a.exponent);
    }
    return cutOfSteps(yl2xFastStep(a, b), [&](int64_t bits) { return yl2xExactStep(a, b, bits); });
}

// 2^x - 1: the exact value cut toward zero.  An integer x gives the exact 2^x - 1 cut (all of it up to
// 2^64 - 1, a significand of ones above); from x >= 16384 the value exceeds the largest finite one,
// and for x <= -64 it lies within 2^-64 above -1, so its cut is -(1 - 2^-64).  Otherwise the fast path
// (within 11 units of the 128th bit for |x| < 1/128, at most 768 otherwise) and the exact path.
X87Bits soft2xm1(X87Bits x)
{
    const Operand a = readOperand(x);
    if (a.kind != OperandKind::finite) {
        return nonFiniteResult(x, a, {x, x87PositiveInfinity, withSign(x87One, true)});
    }
    if (!a.negative && a.exponent >= 14) {
        return x87LargestFinite;
    }
    if (a.negative && a.exponent >= 6) {
        return withSign(x87JustBelowOne, true);
    }
    if (a.exponent >= 0 && (a.significand << (a.exponent + 1)) == 0) {
        const int32_t n = static_cast<int32_t>(a.significand >> (63 - a.exponent));
        if (!a.negative) {
            return packFinite(false, n >= 64 ? ~uint64_t{0} : ~uint64_t{0} << (64 - n), n - 1);
        }
        return packFinite(true, ~uint64_t{0} << (64 - n), -1);  // -(1 - 2^-n), n <= 63
    }
    return cutOfSteps(exp2m1FastStep(a), [&](int64_t bits) { return exp2m1ExactStep(a, bits); });
}
