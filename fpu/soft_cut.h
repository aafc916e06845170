// soft_cut.h — the transcendental functions' common ground: an operand read into sign, significand and
// exponent, and an approximation with a proven error bound turned into its cut toward zero, or found
// too close to a cut to tell.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "fpu/fixed128.h"
#include "fpu/x87_format.h"

enum class OperandKind : uint8_t { zero, finite, infinity, nan, unsupported };

// An operand.  A finite one is significand * 2^(exponent - 63) with the significand's bit 63 set: a
// denormal is normalized here, so |x| lies in [2^exponent, 2^(exponent + 1)).
struct Operand {
    OperandKind kind;
    bool negative;
    uint64_t significand;
    int32_t exponent;
};

Operand readOperand(X87Bits x);

// A real number known to within a bound: it lies within error units of the last bit of
// mantissa * 2^(exponent - 127), whose bit 127 is set; the sign is apart.  The fast paths' results.
struct Approximation {
    u128 mantissa;
    int32_t exponent;
    uint64_t error;
    bool negative;
};

// The same with a mantissa of any number of 64-bit limbs (least significant first, the top limb's top
// bit set): mantissa * 2^(exponent + 1 - 64 * limbs), within error units of the last bit.  The exact
// path's results.
struct WideApproximation {
    std::span<const uint64_t> mantissa;
    int64_t exponent;
    uint64_t error;
    bool negative;
};

// The value cut toward zero, if every real number the approximation allows has the same cut: the
// x87's grid (64-bit significands, denormals below 2^-16382 with the step 2^-16445), a zero signed as
// the value below the smallest denormal, the largest finite value at and above it.  Nothing otherwise.
std::optional<X87Bits> cutOf(const Approximation& a);
std::optional<X87Bits> cutOf(const WideApproximation& a);

// Exact values and the x87's constants of the format.
inline constexpr X87Bits x87PositiveZero{0, 0};
inline constexpr X87Bits x87NegativeZero{0, x87SignBit};
inline constexpr X87Bits x87One{x87IntegerBit, x87ExponentBias};
inline constexpr X87Bits x87JustBelowOne{~uint64_t{0}, x87ExponentBias - 1};  // 1 - 2^-64
inline constexpr X87Bits x87PositiveInfinity{x87IntegerBit, x87ExponentMask};
inline constexpr X87Bits x87NegativeInfinity{x87IntegerBit, x87SignBit | x87ExponentMask};
inline constexpr X87Bits x87LargestFinite{~uint64_t{0}, x87ExponentMask - 1};

constexpr X87Bits withSign(X87Bits v, bool negative)
{
    return {v.significand, static_cast<uint16_t>((v.signExponent & x87ExponentMask) | (negative ? x87SignBit : 0))};
}

// The x87 value significand * 2^(exponent - 63) for a significand with bit 63 set, or for a denormal
// (exponent -16382, bit 63 clear); the exponent is in the format's range.
constexpr X87Bits packFinite(bool negative, uint64_t significand, int32_t exponent)
{
    const bool denormal = (significand & x87IntegerBit) == 0;
    const auto biased = static_cast<uint16_t>(denormal ? 0 : exponent + x87ExponentBias);
    return {significand, static_cast<uint16_t>(biased | (negative ? x87SignBit : 0))};
}

// A one-operand function's result for an operand that is not finite: a NaN made quiet, an unsupported
// encoding invalid, a zero and the infinities as the function gives them.
struct NonFiniteResults {
    X87Bits zero;
    X87Bits positiveInfinity;
    X87Bits negativeInfinity;
};
X87Bits nonFiniteResult(X87Bits x, const Operand& a, const NonFiniteResults& results);

// The next value toward zero of a finite operand (a zero for the smallest denormal).
X87Bits stepTowardZero(const Operand& x);

// The product of a finite operand and a nonzero integer, cut toward zero (y * log2 of a power of two).
X87Bits cutProduct(const Operand& y, int32_t integer);
