// soft_oracle.cpp — the MPFR oracle.
#include "tests/soft_oracle.h"

// <cstdint> before <mpfr.h> declares MPFR's uintmax_t functions.
#include <cstdint>
#include <gmp.h>
#include <mpfr.h>

namespace {

constexpr long normalFloor = -16382;  // 2^-16382, the smallest normal value
constexpr long denormalStep = -16445;  // 2^-16445, the denormals' step

struct Number {
    mpfr_t v;
    explicit Number(mpfr_prec_t precision) { mpfr_init2(v, precision); }
    ~Number() { mpfr_clear(v); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
};

// An x87 value exactly, as MPFR holds it (64 bits suffice).
void setX87(mpfr_t r, X87Bits x)
{
    const bool negative = x87SignOf(x);
    const uint16_t biased = x87BiasedExponentOf(x);
    if (biased == x87ExponentMask) {
        mpfr_set_inf(r, negative ? -1 : 1);
        return;
    }
    const long exponent = biased == 0 ? normalFloor : long{biased} - x87ExponentBias;
    mpfr_set_uj_2exp(r, x.significand, exponent - 63, MPFR_RNDN);
    if (negative) {
        mpfr_neg(r, r, MPFR_RNDN);
    }
}

// A real number cut toward zero to the x87's grid: 64-bit significands, denormals below 2^-16382 on
// the step 2^-16445, the largest finite value for anything at or beyond it.  The cut of a number
// already cut to finer bits is its cut (the grids nest).
X87Bits cutX87(const mpfr_t r)
{
    const bool negative = mpfr_signbit(r) != 0;
    const uint16_t sign = negative ? x87SignBit : 0;
    if (mpfr_nan_p(r)) {
        return x87Indefinite;  // an invalid operation
    }
    if (mpfr_zero_p(r)) {
        return {0, sign};
    }
    if (mpfr_inf_p(r)) {
        return {x87IntegerBit, static_cast<uint16_t>(sign | x87ExponentMask)};
    }
    // MPFR's exponent e puts |r| in [2^(e-1), 2^e).
    const long e = mpfr_get_exp(r) - 1;
    if (e > 16383) {
        return {~uint64_t{0}, static_cast<uint16_t>(sign | (x87ExponentMask - 1))};
    }
    const long step = e >= normalFloor ? e - 63 : denormalStep;
    // |r| 2^-step cut to an integer: the significand (mpfr_get_uj cuts toward zero itself).
    thread_local Number scaled(64);
    mpfr_set_prec(scaled.v, mpfr_get_prec(r));
    mpfr_abs(scaled.v, r, MPFR_RNDN);
    mpfr_mul_2si(scaled.v, scaled.v, -step, MPFR_RNDN);  // exact
    const uintmax_t significand = mpfr_get_uj(scaled.v, MPFR_RNDZ);
    if (e < normalFloor) {
        return {significand, sign};
    }
    return {significand, static_cast<uint16_t>(sign | (e + x87ExponentBias))};
}

// MPFR's default exponent range reaches far beyond the x87's, so every value is computed unclamped
// and cut by cutX87 alone.
template <typename Compute>
X87Bits cutOfFunction(Compute compute)
{
    thread_local Number r(64);
    compute(r.v);
    return cutX87(r.v);
}

// The operands, converted once per call into numbers each thread keeps.
mpfr_ptr operand(int which, X87Bits x)
{
    thread_local Number operands[2]{Number(64), Number(64)};
    setX87(operands[which].v, x);
    return operands[which].v;
}

}  // namespace

X87Bits oracleSin(X87Bits x)
{
    const mpfr_ptr a = operand(0, x);
    return cutOfFunction([&](mpfr_t r) { mpfr_sin(r, a, MPFR_RNDZ); });
}

X87Bits oracleCos(X87Bits x)
{
    const mpfr_ptr a = operand(0, x);
    return cutOfFunction([&](mpfr_t r) { mpfr_cos(r, a, MPFR_RNDZ); });
}

SineAndCosine oracleSinCos(X87Bits x)
{
    const mpfr_ptr a = operand(0, x);
    thread_local Number sine(64), cosine(64);
    mpfr_sin_cos(sine.v, cosine.v, a, MPFR_RNDZ);
    return {cutX87(sine.v), cutX87(cosine.v)};
}

X87Bits oracleAtan2(X87Bits y, X87Bits x)
{
    const mpfr_ptr a = operand(0, y);
    const mpfr_ptr b = operand(1, x);
    return cutOfFunction([&](mpfr_t r) { mpfr_atan2(r, a, b, MPFR_RNDZ); });
}

X87Bits oracle2xm1(X87Bits x)
{
    const mpfr_ptr a = operand(0, x);
    return cutOfFunction([&](mpfr_t r) { mpfr_exp2m1(r, a, MPFR_RNDZ); });
}

X87Bits oracleHalfPiMultiple(uint32_t k)
{
    return cutOfFunction([&](mpfr_t r) {
        Number halfPi(256);
        mpfr_const_pi(halfPi.v, MPFR_RNDZ);
        mpfr_mul_ui(halfPi.v, halfPi.v, k, MPFR_RNDZ);
        mpfr_div_2ui(halfPi.v, halfPi.v, 1, MPFR_RNDZ);
        mpfr_set(r, halfPi.v, MPFR_RNDZ);
    });
}

// MPFR has no y log2 x in one rounding: log2 x rounded to nearest at growing precision lies strictly
// between its two neighbours (exactly on it for a power of two), whose exact products with y bracket
// y log2 x; the first precision at which both ends have the same cut gives it.
X87Bits oracleYl2x(X87Bits x, X87Bits y)
{
    const mpfr_ptr a = operand(0, x);
    const mpfr_ptr b = operand(1, y);
    thread_local Number low(128), high(128), p(192), q(192);
    for (mpfr_prec_t precision = 128;; precision *= 2) {
        mpfr_set_prec(low.v, precision);
        mpfr_set_prec(high.v, precision);
        mpfr_set_prec(p.v, precision + 64);
        mpfr_set_prec(q.v, precision + 64);
        if (mpfr_log2(low.v, a, MPFR_RNDN) == 0) {
            mpfr_mul(p.v, low.v, b, MPFR_RNDN);  // exact at this precision
            return cutX87(p.v);
        }
        mpfr_set(high.v, low.v, MPFR_RNDN);
        mpfr_nextbelow(low.v);
        mpfr_nextabove(high.v);
        mpfr_mul(p.v, low.v, b, MPFR_RNDN);
        mpfr_mul(q.v, high.v, b, MPFR_RNDN);
        const X87Bits first = cutX87(p.v);
        if (first == cutX87(q.v)) {
            return first;
        }
    }
}

double unitsFromExact(Function f, X87Bits first, X87Bits second, bool negative, const uint64_t* mantissa,
                      int limbs, int64_t exponent, long precision)
{
    Number a(64);
    Number b(64);
    setX87(a.v, first);
    setX87(b.v, second);
    Number exact(precision);
    switch (f) {
    case Function::sin:
        mpfr_sin(exact.v, a.v, MPFR_RNDN);
        break;
    case Function::cos:
        mpfr_cos(exact.v, a.v, MPFR_RNDN);
        break;
    case Function::atan2:
        mpfr_atan2(exact.v, a.v, b.v, MPFR_RNDN);
        break;
    case Function::yl2x:
        mpfr_log2(exact.v, a.v, MPFR_RNDN);
        mpfr_mul(exact.v, exact.v, b.v, MPFR_RNDN);
        break;
    case Function::exp2m1:
        mpfr_exp2m1(exact.v, a.v, MPFR_RNDN);
        break;
    }
    mpz_t digits;
    mpz_init(digits);
    mpz_import(digits, static_cast<size_t>(limbs), -1, sizeof(uint64_t), 0, 0, mantissa);
    Number approximation(64L * limbs);
    mpfr_set_z_2exp(approximation.v, digits, static_cast<long>(exponent + 1 - 64L * limbs), MPFR_RNDN);  // exact
    mpz_clear(digits);
    if (negative) {
        mpfr_neg(approximation.v, approximation.v, MPFR_RNDN);
    }
    Number difference(precision + 64L * limbs);
    mpfr_sub(difference.v, exact.v, approximation.v, MPFR_RNDN);
    mpfr_abs(difference.v, difference.v, MPFR_RNDN);
    mpfr_mul_2si(difference.v, difference.v, -static_cast<long>(exponent + 1 - 64L * limbs), MPFR_RNDN);
    return mpfr_get_d(difference.v, MPFR_RNDU);
}
