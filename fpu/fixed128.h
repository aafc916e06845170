// fixed128.h — 128-bit fixed-point arithmetic for the fast paths of the transcendental functions.
//
// A number is an unsigned 128-bit integer with an implied scale.  Every operation here truncates, so
// each one's error is below one unit of its result's last bit, and always toward zero.  `unsigned
// __int128` is the compiler's (g++ and clang, on x86-64, aarch64 and wasm32 alike).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// __extension__: the 128-bit types are the compilers' own, outside ISO C++ (-Wpedantic).
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

constexpr u128 makeU128(uint64_t high, uint64_t low)
{
    return static_cast<u128>(high) << 64 | low;
}

constexpr uint64_t high64(u128 v)
{
    return static_cast<uint64_t>(v >> 64);
}

constexpr uint64_t low64(u128 v)
{
    return static_cast<uint64_t>(v);
}

constexpr int countlZero(u128 v)
{
    return high64(v) != 0 ? std::countl_zero(high64(v)) : 64 + std::countl_zero(low64(v));
}

// v >> shift for any shift from 0 up: beyond 127 everything is shifted out.
constexpr u128 shiftRight(u128 v, int shift)
{
    return shift >= 128 ? 0 : v >> shift;
}

struct U256 {
    u128 high;
    u128 low;
};

// a * b exactly.
constexpr U256 multiplyFull(u128 a, u128 b)
{
    const u128 p00 = static_cast<u128>(low64(a)) * low64(b);
    const u128 p01 = static_cast<u128>(low64(a)) * high64(b);
    const u128 p10 = static_cast<u128>(high64(a)) * low64(b);
    const u128 p11 = static_cast<u128>(high64(a)) * high64(b);
    const u128 middle = (p00 >> 64) + low64(p01) + low64(p10);  // below 3 * 2^64
    return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), makeU128(low64(middle), low64(p00))};
}

// floor(a * b / 2^128): for fractions scaled by 2^-128 (or one of them by 2^-127) their product at
// the other's scale, less than one unit low.
constexpr u128 multiplyHigh(u128 a, u128 b)
{
    return multiplyFull(a, b).high;
}

// r^2 in Q0.128 for r = mantissa 2^(exponent - 127) below 1: mantissa^2 2^(2 exponent - 254), that
// is (mantissa^2 / 2^128) >> (-2 - 2 exponent), less than one unit low for an exact r.
constexpr u128 squareQ128(u128 mantissa, int exponent)
{
    return shiftRight(multiplyHigh(mantissa, mantissa), -2 - 2 * exponent);
}

// The top 128 bits of a nonzero product, normalized (bit 127 set), and how far the product's top bit
// lies above bit 127: a * b = (result + t) * 2^shift with 0 <= t < 1.
struct NormalizedProduct {
    u128 mantissa;
    int shift;
};

constexpr NormalizedProduct multiplyNormalized(u128 a, u128 b)
{
    const U256 p = multiplyFull(a, b);
    if (p.high == 0) {
        const int zeros = countlZero(p.low);
        return {p.low << zeros, -zeros};
    }
    const int zeros = countlZero(p.high);
    if (zeros == 0) {
        return {p.high, 128};
    }
    return {p.high << zeros | p.low >> (128 - zeros), 128 - zeros};
}

// floor(a * 2^128 / d) for a < d and d >= 2^127: a quotient of fractions, exact but for the cut.
// Two steps of schoolbook division by a two-digit divisor (base 2^64); each digit's estimate from the
// divisor's top digit is corrected with the lower one, which for a two-digit divisor gives the digit
// exactly (Knuth's algorithm D, step D3).
constexpr u128 divideFraction(u128 a, u128 d)
{
    const uint64_t d1 = high64(d);
    const uint64_t d0 = low64(d);
    u128 remainder = a;
    u128 quotient = 0;
    for (int digit = 0; digit < 2; ++digit) {
        // The next digit of (remainder * 2^64) / d; the remainder is below d.
        const uint64_t r1 = high64(remainder);
        u128 estimate = r1 >= d1 ? ~uint64_t{0} : remainder / d1;
        u128 rest = remainder - estimate * d1;  // what the top digit leaves, below 2^64 unless estimate was capped
        while (high64(rest) == 0 && estimate * d0 > makeU128(low64(rest), 0)) {
            --estimate;
            rest += d1;
        }
        remainder = (remainder << 64) - estimate * d;  // below d, so exact modulo 2^128
        quotient = quotient << 64 | estimate;
    }
    return quotient;
}

// a / b for nonzero a and b as mantissa * 2^(exponent - 127), bit 127 set, less than one unit low.
struct NormalizedQuotient {
    u128 mantissa;
    int exponent;
};

constexpr NormalizedQuotient divideNormalized(u128 a, u128 b)
{
    const int za = countlZero(a);
    const int zb = countlZero(b);
    const u128 n = a << za;
    const u128 d = b << zb;
    if (n < d) {
        return {divideFraction(n, d), zb - za - 1};  // n/d in (1/2, 1)
    }
    // n/d in [1, 2): floor(n/d 2^127) = (2^128 + floor((n - d)/d 2^128)) / 2, a floor of a floor.
    return {(u128{1} << 127) | divideFraction(n - d, d) >> 1, zb - za};
}

// floor(2^127 / (2k + 1)) for k = 0, 1, ...: the coefficients of the atan and atanh series in Q1.127.
template <size_t count>
constexpr std::array<u128, count> oddReciprocals()
{
    std::array<u128, count> c{};
    for (size_t k = 0; k < count; ++k) {
        c[k] = (u128{1} << 127) / (2 * k + 1);
    }
    return c;
}

// floor(2^127 / n!) for n = 0, 1, ...: the coefficients of the sin, cos and exp series in Q1.127
// (34! is the last factorial below 2^128).
template <size_t count>
constexpr std::array<u128, count> reciprocalFactorials()
{
    static_assert(count <= 35);
    std::array<u128, count> c{};
    u128 factorial = 1;
    for (size_t n = 0; n < count; ++n) {
        factorial *= n == 0 ? 1 : n;
        c[n] = (u128{1} << 127) / factorial;
    }
    return c;
}
