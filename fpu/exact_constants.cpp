// exact_constants.cpp — the exact path's constants by series of integer divisions.
#include "fpu/exact_constants.h"

namespace {

// 64 guard bits: the series below lose at most a few units per term, and their terms number far fewer
// than 2^50, so the error stays below 2^-8 of a unit once the guard bits are dropped.
constexpr int64_t guardBits = 64;

// atan(1/k) * 2^bits, within terms + 1: term i is floor(2^bits / k^(2i+1)) exactly (a floor of a
// floor by an integer is the floor of the whole quotient), and so is its quotient by 2i + 1, less
// than one low; the alternating tail after the last nonzero term is below one.
Natural atanOfReciprocal(uint64_t k, int64_t bits)
{
    Natural term = divide(powerOfTwo(bits), k);
    SignedSum sum{term, {}};
    for (uint64_t i = 1; !term.empty(); ++i) {
        term = divide(term, k * k);
        sum.add(divide(term, 2 * i + 1), i % 2 == 1);
    }
    return sum.value();
}

// pi = 16 atan(1/5) - 4 atan(1/239) (Machin).
Natural computePi(int64_t bits)
{
    const int64_t wide = bits + guardBits;
    const Natural pi = subtract(multiply(atanOfReciprocal(5, wide), 16), multiply(atanOfReciprocal(239, wide), 4));
    return shiftRight(pi, guardBits);
}

// ln 2 = 2 atanh(1/3) = sum of 2 / ((2i+1) 3^(2i+1)): positive terms, each at most one low.
Natural computeLn2(int64_t bits)
{
    const int64_t wide = bits + guardBits;
    Natural term = divide(powerOfTwo(wide + 1), 3);
    Natural sum = term;
    for (uint64_t i = 1; !term.empty(); ++i) {
        term = divide(term, 9);
        sum = add(sum, divide(term, 2 * i + 1));
    }
    return shiftRight(sum, guardBits);
}

// 2^(bits + 1) / pi from pi to 8 more bits: pi's error of 2 units moves the quotient by less than
// 2^-8, so the quotient's floor is within 1.01 of the exact value.
Natural computeTwoOverPi(int64_t bits)
{
    return divide(powerOfTwo(2 * bits + 9), piScaled(bits + 8));
}

// 1 / ln 2 the same way.
Natural computeLog2e(int64_t bits)
{
    return divide(powerOfTwo(2 * bits + 8), ln2Scaled(bits + 8));
}

// A thread's largest value so far; fewer bits are its top bits (floor(C / 2^d) for C within 2 of
// c * 2^(bits + d) is within 2 / 2^d + 1 <= 2 of c * 2^bits).
struct CachedConstant {
    Natural value;
    int64_t bits = -1;
};

Natural cached(CachedConstant& cache, int64_t bits, Natural (*compute)(int64_t))
{
    if (bits > cache.bits) {
        cache.value = compute(bits);
        cache.bits = bits;
    }
    return shiftRight(cache.value, cache.bits - bits);
}

struct ExactConstants {
    CachedConstant pi;
    CachedConstant ln2;
    CachedConstant twoOverPi;
    CachedConstant log2e;
};

thread_local ExactConstants exactConstants;

}  // namespace

Natural piScaled(int64_t bits)
{
    return cached(exactConstants.pi, bits, computePi);
}

Natural ln2Scaled(int64_t bits)
{
    return cached(exactConstants.ln2, bits, computeLn2);
}

Natural twoOverPiScaled(int64_t bits)
{
    return cached(exactConstants.twoOverPi, bits, computeTwoOverPi);
}

Natural log2eScaled(int64_t bits)
{
    return cached(exactConstants.log2e, bits, computeLog2e);
}
