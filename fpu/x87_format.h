// x87_format.h — a value of the x87's 80-bit register format as plain bits, for the software arithmetic.
//
// The significand carries its integer bit explicitly (bit 63): a normal number has it set, a denormal
// (biased exponent 0) has it clear, and the value is significand * 2^(exponent - 16383 - 63).  The
// exponent field is 15 bits with bias 16383; 0x7FFF with significand 0x8000000000000000 is an
// infinity, with more bits set a NaN (bit 62 set: quiet).  The sign is bit 15 of signExponent.
#pragma once

#include <cstdint>

struct X87Bits {
    uint64_t significand;
    uint16_t signExponent;

    friend constexpr bool operator==(const X87Bits&, const X87Bits&) = default;
};

inline constexpr uint16_t x87ExponentBias = 16383;
inline constexpr uint16_t x87ExponentMask = 0x7FFF;
inline constexpr uint16_t x87SignBit = 0x8000;
inline constexpr uint64_t x87IntegerBit = uint64_t{1} << 63;
inline constexpr uint64_t x87QuietBit = uint64_t{1} << 62;

// The "real indefinite": the quiet NaN the x87 returns for an invalid operation.
inline constexpr X87Bits x87Indefinite{x87IntegerBit | x87QuietBit, 0xFFFF};

// A NaN made quiet, as every operation passes one on.
constexpr X87Bits x87Quieted(X87Bits nan)
{
    return {nan.significand | x87QuietBit, nan.signExponent};
}

constexpr bool x87SignOf(X87Bits v)
{
    return (v.signExponent & x87SignBit) != 0;
}

constexpr uint16_t x87BiasedExponentOf(X87Bits v)
{
    return static_cast<uint16_t>(v.signExponent & x87ExponentMask);
}
