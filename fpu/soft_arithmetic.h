// soft_arithmetic.h — the x87's arithmetic under the intro's control word (0x1F7F: every exception
// masked, a 64-bit significand, rounding toward zero), on plain X87Bits, the same on every CPU.
//
// Every result is the exact result cut toward zero to 64 bits, as the x87 gives it:
//   - a result too large for the format is the largest finite value of its sign (masked overflow under
//     rounding toward zero), one too small is denormalized and cut (masked underflow);
//   - x - x is +0, -0 + -0 is -0, products and quotients take the exclusive or of the signs;
//   - an invalid operation (inf - inf, 0 * inf, 0 / 0, inf / inf, the square root of a value below 0)
//     gives the real indefinite, x87Indefinite;
//   - a NaN operand is quieted and passed on; of two NaNs a quiet one wins over a signalling one, then
//     the larger significand, and of two equal significands the positive one;
//   - the encodings that no x87 since the 387 computes with (an unnormal: exponent 1..0x7FFE without
//     the integer bit; a pseudo-infinity or pseudo-NaN: exponent 0x7FFF without it) are invalid
//     operands and give the indefinite like the hardware; a pseudo-denormal (exponent 0 with the
//     integer bit) counts as the value it encodes, as the hardware takes it.
// The common case (two normal operands, a normal result) is inline and nearly free of branches; the
// rest goes to the out-of-line paths of soft_arithmetic.cpp.  Only unsigned __int128 is needed, which g++ and
// clang++ have on x86-64, aarch64 and wasm32.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "fpu/fixed128.h"
#include "fpu/x87_format.h"

// std::bit_cast, which the C++ library of Debian's emscripten does not have yet; the compilers' builtin
// under it is the same, constexpr too.
template <class To, class From>
constexpr To bitCast(From v)
{
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, v);
}

// The operations' wide intermediate: a significand with 64 more places below it.
using SoftWide = u128;

inline constexpr uint64_t x87LargestSignificand = ~uint64_t{0};
inline constexpr uint16_t x87LargestExponent = 0x7FFE;

// A normal number: exponent 1..0x7FFE and the integer bit set.
constexpr bool x87IsNormal(X87Bits v)
{
    return static_cast<uint16_t>((v.signExponent & x87ExponentMask) - 1u) < x87LargestExponent &&
           (v.significand & x87IntegerBit) != 0;
}

// The value sign * m * 2^(e - bias - 127) for m > 0 that is already cut toward zero at its own
// resolution, cut again to the format: normalized, with overflow to the largest finite value and
// underflow to a denormal or zero.  The one rounding step every operation ends in.
X87Bits softPack(bool negative, SoftWide m, int32_t e);

// The operations on any operands, out of line: every special case.
X87Bits softAddAny(X87Bits a, X87Bits b);
X87Bits softSubtractAny(X87Bits a, X87Bits b);
X87Bits softMultiplyAny(X87Bits a, X87Bits b);
enum class SoftOrder : int8_t { less, equal, greater, unordered };
SoftOrder softCompareAny(X87Bits a, X87Bits b);

// a / b, sqrt(a): correctly cut toward zero (fdiv, fsqrt).
X87Bits softDivide(X87Bits a, X87Bits b);
X87Bits softSqrt(X87Bits a);
// frndint under rounding toward zero: the value cut to a whole number, its sign kept (-0.5 gives -0).
X87Bits softRoundTowardZero(X87Bits a);
// fscale: a * 2^trunc(b).
X87Bits softScale(X87Bits a, X87Bits b);

// What an operation on a and b gives when either is an unsupported encoding (the indefinite) or a NaN
// (the one the rule above passes on); nothing when both are numbers.  The transcendental functions of
// two operands begin with it too.
std::optional<X87Bits> softInvalidOrNaN(X87Bits a, X87Bits b);

// fld and fild: exact, a signalling NaN quieted (below).
// fst to a float or a double: one cut toward zero from the extended value.  Out of line for every case;
// softToFloat and softToDouble below take the common ones inline.
float softToFloatAny(X87Bits v);
double softToDoubleAny(X87Bits v);
// fisttp: truncation; a NaN, an infinity, an invalid encoding or a value out of range gives the
// "integer indefinite", the lowest value of the type.
int32_t softTruncToInt32(X87Bits v);
int64_t softTruncToInt64(X87Bits v);

constexpr X87Bits softNegate(X87Bits v)
{
    return {v.significand, static_cast<uint16_t>(v.signExponent ^ x87SignBit)};
}

inline X87Bits softAdd(X87Bits a, X87Bits b)
{
    if (!(x87IsNormal(a) && x87IsNormal(b))) {
        return softAddAny(a, b);
    }
    // a takes the larger magnitude: the result has its sign and exponent or one more or fewer.
    const SoftWide keyA = static_cast<SoftWide>(a.signExponent & x87ExponentMask) << 64 | a.significand;
    const SoftWide keyB = static_cast<SoftWide>(b.signExponent & x87ExponentMask) << 64 | b.significand;
    if (keyA < keyB) {
        const X87Bits t = a;
        a = b;
        b = t;
    }
    const int32_t exponentA = a.signExponent & x87ExponentMask;
    const auto d = static_cast<uint32_t>(exponentA - (b.signExponent & x87ExponentMask));
    const auto sign = static_cast<uint16_t>(a.signExponent & x87SignBit);
    if (((a.signExponent ^ b.signExponent) & x87SignBit) == 0) {
        // Same signs: trunc(a + b 2^-d) = a + trunc(b 2^-d), a is whole in its last place.
        if (d >= 64) {
            return a;
        }
        const uint64_t sum = a.significand + (b.significand >> d);
        if (sum >= a.significand) {
            return {sum, a.signExponent};
        }
        const int32_t e = exponentA + 1;  // the carry: one more binary place, cut again
        if (e > x87LargestExponent) {
            return {x87LargestSignificand, static_cast<uint16_t>(sign | x87LargestExponent)};
        }
        return {sum >> 1 | x87IntegerBit, static_cast<uint16_t>(sign | e)};
    }
    // Opposite signs: a - b 2^-d at 63 extra places, where the part of b that falls off below them is
    // taken away whole (ceil), so the difference is the exact one cut toward zero.  Only d <= 1 can
    // cancel leading places, and then nothing falls off.
    const SoftWide wideA = static_cast<SoftWide>(a.significand) << 63;
    SoftWide shiftedB = 0;
    uint32_t lost = 0;
    if (d < 64) {
        shiftedB = static_cast<SoftWide>(b.significand) << (63 - d);  // exact: nothing falls off
    } else if (d < 127) {
        shiftedB = static_cast<SoftWide>(b.significand) >> (d - 63);
        lost = (b.significand << ((127 - d) & 63)) != 0 ? 1 : 0;  // the significand's low d - 63 bits
    } else {
        lost = 1;
    }
    const SoftWide difference = wideA - shiftedB - lost;
    if (difference == 0) {
        return {0, 0};  // x - x is +0 when rounding toward zero
    }
    const int32_t leadingZeros = countlZero(difference);
    const int32_t e = exponentA + 1 - leadingZeros;
    if (e < 1) {
        return softPack(sign != 0, difference, exponentA + 1);
    }
    return {static_cast<uint64_t>((difference << leadingZeros) >> 64), static_cast<uint16_t>(sign | e)};
}

// a - b is a + (-b), except that a NaN b is passed on as it is, not negated.
inline X87Bits softSubtract(X87Bits a, X87Bits b)
{
    if (!(x87IsNormal(a) && x87IsNormal(b))) {
        return softSubtractAny(a, b);
    }
    return softAdd(a, softNegate(b));
}

inline X87Bits softMultiply(X87Bits a, X87Bits b)
{
    if (!(x87IsNormal(a) && x87IsNormal(b))) {
        return softMultiplyAny(a, b);
    }
    const auto sign = static_cast<uint16_t>((a.signExponent ^ b.signExponent) & x87SignBit);
    const SoftWide product = static_cast<SoftWide>(a.significand) * b.significand;
    const auto high = static_cast<uint64_t>(product >> 64);
    const uint32_t top = static_cast<uint32_t>(high >> 63);  // 1: the product's leading bit is bit 127
    const int32_t e = (a.signExponent & x87ExponentMask) + (b.signExponent & x87ExponentMask) - x87ExponentBias +
                      static_cast<int32_t>(top);
    if (e < 1 || e > x87LargestExponent) {
        return softPack(sign != 0, product, e + 1 - static_cast<int32_t>(top));
    }
    return {static_cast<uint64_t>(product >> (63 + top)), static_cast<uint16_t>(sign | e)};
}

inline SoftOrder softCompare(X87Bits a, X87Bits b)
{
    if (!(x87IsNormal(a) && x87IsNormal(b))) {
        return softCompareAny(a, b);
    }
    const bool negativeA = x87SignOf(a);
    if (negativeA != x87SignOf(b)) {
        return negativeA ? SoftOrder::less : SoftOrder::greater;
    }
    const SoftWide keyA = static_cast<SoftWide>(a.signExponent) << 64 | a.significand;
    const SoftWide keyB = static_cast<SoftWide>(b.signExponent) << 64 | b.significand;
    if (keyA == keyB) {
        return SoftOrder::equal;
    }
    return (keyA < keyB) != negativeA ? SoftOrder::less : SoftOrder::greater;
}

inline bool softLess(X87Bits a, X87Bits b)
{
    return softCompare(a, b) == SoftOrder::less;
}

inline bool softEqual(X87Bits a, X87Bits b)
{
    return softCompare(a, b) == SoftOrder::equal;
}

constexpr X87Bits softFromInt64(int64_t v)
{
    if (v == 0) {
        return {0, 0};
    }
    const uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    const int32_t leadingZeros = std::countl_zero(magnitude);
    return {magnitude << leadingZeros,
            static_cast<uint16_t>((v < 0 ? x87SignBit : 0) | (x87ExponentBias + 63 - leadingZeros))};
}

constexpr X87Bits softFromInt32(int32_t v)
{
    return softFromInt64(v);
}

// A binary interchange value (float or double: `fractionBits` of fraction below `exponentBits` of
// exponent), widened exactly; a denormal one becomes a normal extended value.
constexpr X87Bits softFromBinary(uint64_t bits, uint32_t fractionBits, uint32_t exponentBits)
{
    const int32_t bias = (1 << (exponentBits - 1)) - 1;
    const auto sign = static_cast<uint16_t>((bits >> (fractionBits + exponentBits) & 1) != 0 ? x87SignBit : 0);
    const auto exponent = static_cast<int32_t>(bits >> fractionBits & ((uint64_t{1} << exponentBits) - 1));
    const uint64_t fraction = bits & ((uint64_t{1} << fractionBits) - 1);
    const uint32_t up = 63 - fractionBits;  // from the fraction's place to the significand's
    if (exponent == (1 << exponentBits) - 1) {
        // An infinity, or a NaN with its payload at the top and the quiet bit set (fld quiets it).
        return {x87IntegerBit | fraction << up | (fraction != 0 ? x87QuietBit : 0),
                static_cast<uint16_t>(sign | x87ExponentMask)};
    }
    if (exponent == 0) {
        if (fraction == 0) {
            return {0, sign};
        }
        // fraction 2^(1 - bias - fractionBits), normalized.
        const int32_t leadingZeros = std::countl_zero(fraction);
        return {fraction << leadingZeros,
                static_cast<uint16_t>(sign | (x87ExponentBias + 63 + 1 - bias - static_cast<int32_t>(fractionBits) -
                                              leadingZeros))};
    }
    return {x87IntegerBit | fraction << up, static_cast<uint16_t>(sign | (exponent - bias + x87ExponentBias))};
}

constexpr X87Bits softFromFloat(float v)
{
    return softFromBinary(bitCast<uint32_t>(v), 23, 8);
}

constexpr X87Bits softFromDouble(double v)
{
    return softFromBinary(bitCast<uint64_t>(v), 52, 11);
}

// A zero, or a normal value within the format's normal range: its sign, its exponent rebiased and the
// top fraction bits; everything else out of line.
inline uint64_t softStoredCommon(X87Bits v, uint32_t fractionBits, uint32_t exponentBits, bool& done)
{
    const int32_t bias = (1 << (exponentBits - 1)) - 1;
    const uint64_t sign = static_cast<uint64_t>(v.signExponent >> 15) << (fractionBits + exponentBits);
    const int32_t e = (v.signExponent & x87ExponentMask) - x87ExponentBias + bias;
    done = true;
    if ((v.significand & x87IntegerBit) != 0 && e >= 1 && e < (1 << exponentBits) - 1) {
        return sign | static_cast<uint64_t>(e) << fractionBits | (v.significand << 1) >> (64 - fractionBits);
    }
    if (v.significand == 0 && (v.signExponent & x87ExponentMask) == 0) {
        return sign;
    }
    done = false;
    return 0;
}

inline float softToFloat(X87Bits v)
{
    bool done = false;
    const uint64_t bits = softStoredCommon(v, 23, 8, done);
    return done ? bitCast<float>(static_cast<uint32_t>(bits)) : softToFloatAny(v);
}

inline double softToDouble(X87Bits v)
{
    bool done = false;
    const uint64_t bits = softStoredCommon(v, 52, 11, done);
    return done ? bitCast<double>(bits) : softToDoubleAny(v);
}
