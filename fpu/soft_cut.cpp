// soft_cut.cpp — reading operands, and deciding the cut of an approximation.
#include "fpu/soft_cut.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int32_t minNormalExponent = 1 - x87ExponentBias;                // -16382
constexpr int32_t maxExponent = x87ExponentMask - 1 - x87ExponentBias;  // 16383

// Whether the low `bits` bits of the mantissa (of its complement, for `complement`) are at least
// `error`.  Bits above the mantissa's top count as zeros (ones, complemented).
bool lowBitsAtLeast(std::span<const uint64_t> mantissa, int64_t bits, uint64_t error, bool complement)
{
    const auto limbs = static_cast<int64_t>(mantissa.size());
    if (complement && bits > 64 * limbs) {
        return true;
    }
    const uint64_t flip = complement ? ~uint64_t{0} : 0;
    for (int64_t i = std::min(limbs, (bits + 63) / 64) - 1; i >= 1; --i) {
        const int64_t inLimb = std::min<int64_t>(64, bits - 64 * i);
        const uint64_t mask = inLimb == 64 ? ~uint64_t{0} : (uint64_t{1} << inLimb) - 1;
        if (((mantissa[static_cast<size_t>(i)] ^ flip) & mask) != 0) {
            return true;  // at least 2^64, more than any error
        }
    }
    const uint64_t low = mantissa[0] ^ flip;
    return (bits >= 64 ? low : low & ((uint64_t{1} << bits) - 1)) >= error;
}

// 64 bits of the mantissa from bit `from` up; bits above its top are zeros.
uint64_t bitsFrom(std::span<const uint64_t> mantissa, int64_t from)
{
    const auto limbs = static_cast<int64_t>(mantissa.size());
    const int64_t limb = from / 64;
    const int shift = static_cast<int>(from % 64);
    const uint64_t low = limb < limbs ? mantissa[static_cast<size_t>(limb)] >> shift : 0;
    const uint64_t high = shift != 0 && limb + 1 < limbs ? mantissa[static_cast<size_t>(limb + 1)] << (64 - shift) : 0;
    return low | high;
}

}  // namespace

Operand readOperand(X87Bits x)
{
    const bool negative = x87SignOf(x);
    const uint16_t biased = x87BiasedExponentOf(x);
    const uint64_t s = x.significand;
    const bool integerBit = (s & x87IntegerBit) != 0;
    if (biased == x87ExponentMask) {
        if (!integerBit) {
            return {OperandKind::unsupported, negative, s, 0};  // pseudo-infinity or pseudo-NaN
        }
        return {(s << 1) == 0 ? OperandKind::infinity : OperandKind::nan, negative, s, 0};
    }
    if (biased == 0) {
        if (s == 0) {
            return {OperandKind::zero, negative, 0, 0};
        }
        // A denormal, or a pseudo-denormal (integer bit set), is s * 2^(-16382 - 63).
        const int zeros = std::countl_zero(s);
        return {OperandKind::finite, negative, s << zeros, minNormalExponent - zeros};
    }
    if (!integerBit) {
        return {OperandKind::unsupported, negative, s, 0};  // an unnormal
    }
    return {OperandKind::finite, negative, s, biased - x87ExponentBias};
}

std::optional<X87Bits> cutOf(const Approximation& a)
{
    const uint64_t limbs[2] = {static_cast<uint64_t>(a.mantissa), static_cast<uint64_t>(a.mantissa >> 64)};
    return cutOf(WideApproximation{limbs, a.exponent, a.error, a.negative});
}

// The approximation is M * 2^(exponent + 1 - 64n) within error units; the cut keeps the bits of M from
// `low` up (64 of them for a normal result, fewer for a denormal), and every allowed value has the same
// cut when the dropped bits R satisfy error <= R and R + error < 2^low: the interval then lies within
// one step of the grid, from a grid point (included) to the next (excluded).  An interval that reaches
// over a power of two fails the same test, so the binade is certain too.
std::optional<X87Bits> cutOf(const WideApproximation& a)
{
    const auto limbs = static_cast<int64_t>(a.mantissa.size());
    const int64_t normalLow = 64 * limbs - 64;
    if (a.exponent > maxExponent) {
        // At least 2^16384 when M - error >= 2^(64n - 1): the largest finite value.
        if (lowBitsAtLeast(a.mantissa, 64 * limbs - 1, a.error, false)) {
            return withSign(x87LargestFinite, a.negative);
        }
        return std::nullopt;
    }
    const int64_t low = normalLow + std::max<int64_t>(0, minNormalExponent - a.exponent);
    if (!lowBitsAtLeast(a.mantissa, low, a.error, false)) {
        return std::nullopt;
    }
    const uint64_t significand = bitsFrom(a.mantissa, low);
    if (!lowBitsAtLeast(a.mantissa, low, a.error, true)) {
        // The interval may reach the next grid point; only at the top of the range is the cut the same.
        if (a.exponent == maxExponent && significand == ~uint64_t{0}) {
            return withSign(x87LargestFinite, a.negative);
        }
        return std::nullopt;
    }
    if (significand == 0) {
        return withSign(x87PositiveZero, a.negative);
    }
    return packFinite(a.negative, significand, static_cast<int32_t>(std::max<int64_t>(a.exponent, minNormalExponent)));
}

X87Bits nonFiniteResult(X87Bits x, const Operand& a, const NonFiniteResults& results)
{
    switch (a.kind) {
    case OperandKind::nan:
        return x87Quieted(x);
    case OperandKind::zero:
        return results.zero;
    case OperandKind::infinity:
        return a.negative ? results.negativeInfinity : results.positiveInfinity;
    case OperandKind::unsupported:
    case OperandKind::finite:
        break;
    }
    return x87Indefinite;
}

X87Bits stepTowardZero(const Operand& x)
{
    if (x.exponent > minNormalExponent) {
        if (x.significand == x87IntegerBit) {
            return packFinite(x.negative, ~uint64_t{0}, x.exponent - 1);  // the binade below has twice the steps
        }
        return packFinite(x.negative, x.significand - 1, x.exponent);
    }
    // In the lowest binade or below, the steps are all 2^-16445: one less in the stored significand.
    const uint64_t stored = x.significand >> (minNormalExponent - x.exponent);
    return packFinite(x.negative, stored - 1, minNormalExponent);
}

X87Bits cutProduct(const Operand& y, int32_t integer)
{
    const bool negative = y.negative != (integer < 0);
    const uint64_t magnitude = integer < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(integer))
                                           : static_cast<uint64_t>(integer);
    // y * k exactly: a 64-bit significand times an integer below 2^32, normalized to 128 bits.
    const u128 product = static_cast<u128>(y.significand) * magnitude;
    const int zeros = countlZero(product);
    return *cutOf(Approximation{product << zeros, y.exponent + 64 - zeros, 0, negative});
}
