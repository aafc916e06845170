// soft_trig.cpp — fsin and fcos as the exact value cut toward zero.
#include <array>

#include "fpu/soft_functions.h"
#include "fpu/soft_paths.h"
#include "fpu/soft_tables.h"

namespace {

constexpr auto reciprocalFactorial = reciprocalFactorials<33>();

// floor(pi/4 * 2^64), the top half of pi/2's table entry: |x| < pi/4 is |x| < 1/2, or |x| in [1/2, 1)
// with a significand up to this (pi/4 is irrational, so never equal).
constexpr uint64_t quarterPiSignificand = high64(halfPiQ127);

// A reduced argument |r| <= pi/4 as mantissa * 2^(exponent - 127), bit 127 set, with x = (4j +
// quadrant) pi/2 + r.
struct Reduced {
    u128 mantissa;
    int32_t exponent;
    bool negative;
    uint32_t quadrant;
};

// Payne and Hanek's reduction.  |x| = m 2^E, and x 2/pi mod 4 needs only the bits of 2/pi from weight
// 2^-(E - 1) down (the earlier ones make m 2^E 2/pi a multiple of 4): the six table words from the one
// holding that weight, B (384 bits), give x 2/pi = m B 2^-point mod 4, point = 256 + 64 k0 - E in
// [319, 382], short by the table's tail, below 2^(64 - point) <= 2^-255 in all.  The 258 bits above
// weight 2^-256 are the quadrant and the fraction, short by less than 3 units of 2^-256 with the
// dropped bits.  The nearest integer leaves |f| <= 1/2; with L leading zeros of its 256 bits (at most
// 124 here, else the exact path) its top 128 bits are within 1 + 3 * 2^(L - 128) <= 1.19 units, and
// r = f pi/2 within 1.19 + 1 (pi/2) + 1 (the product's truncation) units of its 128 bits: relative
// error below 3.2 * 2^-127.
std::optional<Reduced> reduceLarge(uint64_t m, int32_t exponent)
{
    const int32_t E = exponent - 63;
    const int32_t k0 = (E + 126) / 64;  // the word holding weight 2^-(E - 1) .. ; E >= -64, so E + 126 > 0
    const uint64_t* w = &twoOverPiWords[static_cast<size_t>(k0)];
    std::array<uint64_t, 7> p{};
    uint64_t carry = 0;
    for (int t = 5; t >= 0; --t) {
        const u128 product = static_cast<u128>(m) * w[t] + carry;
        p[static_cast<size_t>(5 - t)] = low64(product);
        carry = high64(product);
    }
    p[6] = carry;
    const int32_t shift = 64 * k0 - E;  // point - 256, in [63, 126]
    const auto word = static_cast<size_t>(shift / 64);
    const int bit = shift % 64;
    std::array<uint64_t, 5> f{};
    for (size_t i = 0; i < f.size(); ++i) {
        f[i] = p[i + word] >> bit;
        if (bit != 0) {
            f[i] |= p[i + word + 1] << (64 - bit);
        }
    }
    uint32_t quadrant = f[4] & 3;
    u128 high = makeU128(f[3], f[2]);
    u128 low = makeU128(f[1], f[0]);
    const bool negative = (f[3] >> 63) != 0;
    if (negative) {  // f - 1: the magnitude is 2^256 - F
        low = ~low + 1;
        high = ~high + (low == 0 ? 1 : 0);
        quadrant = (quadrant + 1) & 3;
    }
    const int zeros = high != 0 ? countlZero(high) : 128;
    if (zeros > 124) {
        return std::nullopt;
    }
    const u128 top = zeros == 0 ? high : high << zeros | low >> (128 - zeros);
    const NormalizedProduct r = multiplyNormalized(top, halfPiQ127);
    // |f| = top 2^(-128 - zeros), times pi/2 = halfPi 2^-127: r = mantissa 2^(shift - 255 - zeros).
    return Reduced{r.mantissa, r.shift - 128 - zeros, negative, quadrant};
}

// sin r and cos r by their series in z = r^2 <= 0.617 (Q0.128), evaluated by Horner's rule in
// Q1.127 with every partial sum positive (each term is at most a sixth of the one before).
//   z: within 1 unit of its floor, plus 2 * 3.2 * 2^-127 relative from r: 9 units of 2^-128 in all,
//   4.5 units of 2^-127.
//   A step p = c - z p' is within 1 (c) + 1 (the product) + 4.5 p' + 0.617 e', with p' <= 1/6 for sin
//   (1/2 for cos) at the last step and 1/120 (1/24) before: at most 5.1 units for S(z) = sin r / r
//   (16 terms, the tail below 2^-134) and 6.8 for C(z) = cos r (17 terms; c0 and c1 exact).
//   sin r = r S: relative 3.2 (r) + 5.1 / 0.897 (S >= 0.897) + 1 (product) = 10 * 2^-127, 20 units
//   of the normalized mantissa: 21.  cos r in [0.707, 1) is C itself, doubled to normalize: 14.
constexpr uint64_t sinError = 21;
constexpr uint64_t cosError = 14;

Approximation sinOfReduced(const Reduced& r, bool negative)
{
    const u128 z = squareQ128(r.mantissa, r.exponent);
    u128 s = reciprocalFactorial[31];
    for (int k = 14; k >= 0; --k) {
        s = reciprocalFactorial[static_cast<size_t>(2 * k + 1)] - multiplyHigh(z, s);
    }
    const NormalizedProduct p = multiplyNormalized(r.mantissa, s);
    return {p.mantissa, r.exponent + p.shift - 127, sinError, negative};
}

FastStep cosOfReduced(const Reduced& r, bool negative)
{
    if (r.exponent <= -33) {
        return withSign(x87JustBelowOne, negative);  // 1 - r^2/2 within (1 - 2^-64, 1)
    }
    const u128 z = squareQ128(r.mantissa, r.exponent);
    u128 c = reciprocalFactorial[32];
    for (int k = 15; k >= 0; --k) {
        c = reciprocalFactorial[static_cast<size_t>(2 * k)] - multiplyHigh(z, c);
    }
    // r >= 2^-32 puts C at least 2^61 units below 2^127, far more than its error.
    return Approximation{c << 1, -1, cosError, negative};
}

}  // namespace

FastStep sinCosFastStep(const Operand& x, bool cosine)
{
    std::optional<Reduced> r;
    if (x.exponent <= -2 || (x.exponent == -1 && x.significand <= quarterPiSignificand)) {
        r = Reduced{static_cast<u128>(x.significand) << 64, x.exponent, false, 0};
    } else {
        r = reduceLarge(x.significand, x.exponent);
        if (!r) {
            return std::monostate{};
        }
    }
    // sin(x) and cos(x) = sin(x + pi/2) from the quadrant: +sin r, +cos r, -sin r, -cos r.
    const uint32_t n = (r->quadrant + (cosine ? 1 : 0)) & 3;
    bool negative = n >= 2;
    if (!cosine) {
        negative = negative != x.negative;  // sin(-x) = -sin x; cos(-x) = cos x
    }
    if ((n & 1) != 0) {
        return cosOfReduced(*r, negative);
    }
    return sinOfReduced(*r, negative != r->negative);
}

// sin x: the exact sine cut toward zero.  Below 2^-32, x - x^3/6 < sin x < x with x^3/6 less than
// the step below x, so the cut is the next value toward zero.  Otherwise the fast path's
// approximation (relative error at most 21 units of the 128th bit, see sinOfReduced) decides the cut
// unless it lies within that of one, and the exact path decides the rest.
X87Bits softSin(X87Bits x)
{
    const Operand a = readOperand(x);
    if (a.kind != OperandKind::finite) {
        return nonFiniteResult(x, a, {x, x87Indefinite, x87Indefinite});
    }
    if (a.exponent <= -33) {
        return stepTowardZero(a);
    }
    return cutOfSteps(sinCosFastStep(a, false), [&](int64_t bits) { return sinCosExactStep(a, false, bits); });
}

// cos x: the exact cosine cut toward zero.  cos 0 = 1; below 2^-32 it lies strictly between 1 - 2^-64
// and 1.  Otherwise as sin, the fast path's bound at most 14 units of the 128th bit.
X87Bits softCos(X87Bits x)
{
    const Operand a = readOperand(x);
    if (a.kind != OperandKind::finite) {
        return nonFiniteResult(x, a, {x87One, x87Indefinite, x87Indefinite});
    }
    if (a.exponent <= -33) {
        return x87JustBelowOne;
    }
    return cutOfSteps(sinCosFastStep(a, true), [&](int64_t bits) { return sinCosExactStep(a, true, bits); });
}
