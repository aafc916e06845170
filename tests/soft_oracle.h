// soft_oracle.h — MPFR as the oracle of the software x87's transcendental functions: the exact value
// cut toward zero to the x87's grid, for finite and infinite operands (NaNs and unsupported encodings
// have their own tables).  X87Bits go to and from MPFR through integers, never through long double,
// so the oracle gives the same answers on any machine.
#pragma once

#include <cstdint>

#include "fpu/x87_format.h"
#include "tests/x87_hex.h"

// The five functions, for those that take one by name (the tests' fixture, unitsFromExact).
enum class Function { sin, cos, atan2, yl2x, exp2m1 };

X87Bits oracleSin(X87Bits x);
X87Bits oracleCos(X87Bits x);
// Both at once, in little more than the time of one.
struct SineAndCosine {
    X87Bits sine;
    X87Bits cosine;
};
SineAndCosine oracleSinCos(X87Bits x);
X87Bits oracleAtan2(X87Bits y, X87Bits x);
X87Bits oracleYl2x(X87Bits x, X87Bits y);
X87Bits oracle2xm1(X87Bits x);
// k pi/2 cut toward zero (from pi to 256 bits), for arguments near the multiples of pi/2.
X87Bits oracleHalfPiMultiple(uint32_t k);

// How far an approximation mantissa * 2^(exponent - 127) (sign apart) lies from the function's exact
// value, in units of 2^(exponent - 127), from MPFR at `precision` bits: for checking error bounds.
double unitsFromExact(Function f, X87Bits first, X87Bits second, bool negative, const uint64_t* mantissa,
                      int limbs, int64_t exponent, long precision);
