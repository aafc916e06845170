// natural.h — unsigned integers of any length, for the exact path of the transcendental functions.
//
// A Natural is its 64-bit limbs, least significant first, with no zero limb on top (zero has none).
// The exact path's fixed-point numbers are Naturals with an implied scale; these operations are exact
// except where they say they truncate.
#pragma once

#include <cstdint>
#include <vector>

#include "fpu/fixed128.h"

using Natural = std::vector<uint64_t>;

Natural naturalOf(u128 v);
// 2^bits.
Natural powerOfTwo(int64_t bits);

int64_t bitLength(const Natural& a);
// -1, 0 or 1 as a < b, a == b, a > b.
int compare(const Natural& a, const Natural& b);

Natural add(const Natural& a, const Natural& b);
// a - b for a >= b.
Natural subtract(const Natural& a, const Natural& b);
Natural multiply(const Natural& a, const Natural& b);
Natural multiply(const Natural& a, uint64_t b);
// floor(a / b) for b != 0.
Natural divide(const Natural& a, uint64_t b);
// floor(a / b) for b != 0.
Natural divide(const Natural& a, const Natural& b);
Natural shiftLeft(const Natural& a, int64_t bits);
// floor(a / 2^bits).
Natural shiftRight(const Natural& a, int64_t bits);
// a mod 2^bits.
Natural lowBits(const Natural& a, int64_t bits);
// Bit `bit` of a.
bool bitAt(const Natural& a, int64_t bit);

// floor(a * b / 2^bits): the product of fixed-point numbers with `bits` fraction bits.
Natural multiplyFixed(const Natural& a, const Natural& b, int64_t bits);

// A sum of terms of either sign, as its positive and its negative part, for series that alternate.
struct SignedSum {
    Natural positive;
    Natural negative;

    void add(const Natural& term, bool isNegative)
    {
        Natural& part = isNegative ? negative : positive;
        part = ::add(part, term);
    }

    // The sum, when it is not negative.
    Natural value() const { return subtract(positive, negative); }
};
