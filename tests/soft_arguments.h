// soft_arguments.h — random arguments for the software x87's transcendental functions: the ranges the
// program uses (sin and cos up to about 1600, atan2's coordinates up to about 750, y log2 x for x in
// (0, 1], 2^x - 1 for x in (-1, 0]) and well beyond: sin and cos to 2^20, every exponent and the
// denormals, the places where each function's method changes (multiples of pi/2, the angle table's
// points, x near 1, whole numbers).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <random>

#include "fpu/soft_tables.h"
#include "fpu/x87_format.h"

using Random = std::mt19937_64;

inline uint64_t below(Random& r, uint64_t n)
{
    return r() % n;
}

inline X87Bits withRandomSign(Random& r, X87Bits v)
{
    return (r() & 1) != 0 ? X87Bits{v.significand, static_cast<uint16_t>(v.signExponent | x87SignBit)} : v;
}

// A normal value with an unbiased exponent in [low, high] and a random significand, positive.
inline X87Bits randomWithExponent(Random& r, int low, int high)
{
    const int e = low + static_cast<int>(below(r, static_cast<uint64_t>(high - low + 1)));
    return {r() | x87IntegerBit, static_cast<uint16_t>(e + x87ExponentBias)};
}

// Uniform in [0, 2^k): a random 64-bit fraction with random bits shifted in below its leading zeros.
inline X87Bits randomUniform(Random& r, int k)
{
    uint64_t u = 0;
    while (u == 0) {
        u = r();
    }
    const int zeros = std::countl_zero(u);
    const uint64_t significand = zeros == 0 ? u : u << zeros | r() >> (64 - zeros);
    return {significand, static_cast<uint16_t>(k - 1 - zeros + x87ExponentBias)};
}

// Any finite positive value: mostly normal over the whole exponent range, sometimes a denormal.
inline X87Bits randomAnywhere(Random& r)
{
    if (below(r, 8) == 0) {
        const uint64_t significand = (r() >> 1) >> below(r, 63);
        return {significand == 0 ? 1 : significand, 0};
    }
    return randomWithExponent(r, -16382, 16383);
}

// A value within about 2^-40 of itself from k pi/2 for k up to 2^20, from the fast path's pi/2.
inline X87Bits nearHalfPiMultiple(Random& r)
{
    const uint64_t k = 1 + below(r, uint64_t{1} << 20);
    const u128 product = (halfPiQ127 >> 64) * static_cast<u128>(k);  // k pi/2 * 2^63, to 2^-63 relative
    const int zeros = countlZero(product);
    const auto top = static_cast<uint64_t>((product << zeros) >> 64);
    const uint64_t nudge = r() & 0xFFFFFF;
    const uint64_t significand = (r() & 1) != 0 ? top + nudge : top - nudge;
    // product ~ top 2^(64 - zeros), the value product 2^-63 = top 2^(1 - zeros): exponent 64 - zeros.
    return {significand | x87IntegerBit, static_cast<uint16_t>(64 - zeros + x87ExponentBias)};
}

inline X87Bits randomSinCosArgument(Random& r)
{
    const uint64_t kind = below(r, 20);
    X87Bits x{};
    if (kind < 8) {
        x = randomUniform(r, 11);
    } else if (kind < 15) {
        x = randomWithExponent(r, -33, 19);
    } else if (kind < 17) {
        x = nearHalfPiMultiple(r);
    } else if (kind < 19) {
        x = randomAnywhere(r);
    } else {
        x = randomWithExponent(r, -40, -30);
    }
    return withRandomSign(r, x);
}

// y, x.
inline std::array<X87Bits, 2> randomAtan2Arguments(Random& r)
{
    const uint64_t kind = below(r, 20);
    X87Bits y{};
    X87Bits x{};
    if (kind < 7) {
        y = randomWithExponent(r, -12, 12);
        x = randomWithExponent(r, -12, 12);
    } else if (kind < 13) {
        y = randomUniform(r, 10);
        x = randomUniform(r, 10);
    } else if (kind < 16) {
        // y/x near j/64, where the angle table's points lie, or near 1.
        x = randomWithExponent(r, -12, 12);
        const uint64_t j = 1 + below(r, 64);
        const u128 product = static_cast<u128>(x.significand) * j;  // x j 2^(63 - e), 70 bits
        const int zeros = countlZero(product);
        const auto top = static_cast<uint64_t>((product << zeros) >> 64);  // x j / 64 = top 2^(e - 5 - zeros)
        y = {(top + (r() & 0xFFFF) - 0x8000) | x87IntegerBit,
             static_cast<uint16_t>(x.signExponent + 64 - zeros - 6)};
    } else if (kind < 18) {
        y = randomAnywhere(r);
        x = randomAnywhere(r);
    } else {
        y = randomWithExponent(r, -16000, -100);
        x = randomWithExponent(r, -12, 12);
        if ((r() & 1) != 0) {
            std::swap(x, y);
        }
    }
    return {withRandomSign(r, y), withRandomSign(r, x)};
}

// x (positive), y.
inline std::array<X87Bits, 2> randomYl2xArguments(Random& r)
{
    const uint64_t kind = below(r, 20);
    X87Bits x{};
    X87Bits y = withRandomSign(r, randomWithExponent(r, -10, 10));
    if (kind < 6) {
        x = randomWithExponent(r, -20, 20);
    } else if (kind < 11) {
        // 1 + d or 1 - d with |d| about 2^-k.
        const int k = 1 + static_cast<int>(below(r, 63));
        const uint64_t d = (r() | x87IntegerBit) >> k;
        x = (r() & 1) != 0 ? X87Bits{x87IntegerBit + (d >> 1), x87ExponentBias}
                           : X87Bits{~uint64_t{0} - d, x87ExponentBias - 1};
    } else if (kind < 15) {
        x = randomUniform(r, 0);
        y = randomUniform(r, 0);
    } else if (kind < 18) {
        x = randomAnywhere(r);
    } else {
        x = randomWithExponent(r, -20, 20);
        y = withRandomSign(r, randomAnywhere(r));
    }
    return {x, y};
}

inline X87Bits random2xm1Argument(Random& r)
{
    const uint64_t kind = below(r, 20);
    X87Bits x{};
    if (kind < 8) {
        x = randomUniform(r, 0);
    } else if (kind < 12) {
        x = randomWithExponent(r, -40, -1);
    } else if (kind < 14) {
        x = below(r, 4) == 0 ? X87Bits{r() >> (1 + below(r, 63)), 0} : randomWithExponent(r, -16382, -41);
    } else if (kind < 17) {
        x = randomWithExponent(r, 0, 13);
    } else if (kind < 19) {
        // A whole number n in [1, 16383] nudged by some units of its last bits.
        const uint64_t n = 1 + below(r, 16383);
        const int zeros = std::countl_zero(n);
        const uint64_t significand = n << zeros;
        const uint64_t nudge = r() & 0xFFF;
        x = {(r() & 1) != 0 ? significand + nudge : (significand - nudge) | x87IntegerBit,
             static_cast<uint16_t>(63 - zeros + x87ExponentBias)};
    } else {
        x = randomAnywhere(r);
    }
    return withRandomSign(r, x);
}
