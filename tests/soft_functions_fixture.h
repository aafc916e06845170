// soft_functions_fixture.h — the five transcendental functions side by side for the tests and
// benchmarks: the software x87's, each of its two paths, MPFR's exact cut, random arguments for each,
// and a call's text for messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fpu/soft_functions.h"
#include "fpu/soft_paths.h"
#include "tests/soft_arguments.h"
#include "tests/soft_oracle.h"

// One Function value picks the same operation in the software x87, in the MPFR oracle and in
// either path's step, so a test can loop over these five, draw operands with randomArguments and
// pass them to Mismatches, which holds the soft result against the oracle's. The fast and exact
// steps take decoded Operands instead of raw bits, and reachesThePaths tells which pairs get that
// far.
inline constexpr Function allFunctions[] = {Function::sin, Function::cos, Function::atan2, Function::yl2x,
                                            Function::exp2m1};

inline const char* nameOf(Function f)
{
    // Indexed by the enumerator's value, so the order must follow enum Function: exp2m1 is 4 and
    // gives "2xm1".
    constexpr const char* names[] = {"sin", "cos", "atan2", "yl2x", "2xm1"};
    return names[static_cast<int>(f)];
}

// Arguments in the instructions' order: atan2(y, x), yl2x(x, y).
inline X87Bits soft(Function f, X87Bits a, X87Bits b)
{
    switch (f) {
    case Function::sin:
        return softSin(a);
    case Function::cos:
        return softCos(a);
    case Function::atan2:
        return softAtan2(a, b);
    case Function::yl2x:
        return softYl2x(a, b);
    case Function::exp2m1:
        return soft2xm1(a);
    }
    return {};
}

inline X87Bits oracle(Function f, X87Bits a, X87Bits b)
{
    switch (f) {
    case Function::sin:
        return oracleSin(a);
    case Function::cos:
        return oracleCos(a);
    case Function::atan2:
        return oracleAtan2(a, b);
    case Function::yl2x:
        return oracleYl2x(a, b);
    case Function::exp2m1:
        return oracle2xm1(a);
    }
    return {};
}

inline std::string call(Function f, X87Bits a, X87Bits b)
{
    const bool two = f == Function::atan2 || f == Function::yl2x;
    return std::string(nameOf(f)) + "(" + hexOf(a) + (two ? ", " + hexOf(b) : "") + ")";
}

// Whether arguments reach a function's two paths (the rest are answered before).
inline bool reachesThePaths(Function f, const Operand& a, const Operand& b)
{
    // The second operand counts even for the one-operand functions, so callers must give them a
    // finite b too; randomArguments repeats x for this.
    const bool finite = a.kind == OperandKind::finite && b.kind == OperandKind::finite;
    switch (f) {
    case Function::sin:
    case Function::cos:
        return finite && a.exponent >= -32;
    case Function::atan2:
        return finite;
    case Function::yl2x:
        // A significand of just the integer bit is a power of two, whose logarithm is a whole
        // number: log2 8 = 3.
        return finite && !a.negative && a.significand != x87IntegerBit;
    case Function::exp2m1: {
        // The top significand bit weighs 2^exponent, so shifting out exponent + 1 bits leaves the
        // fraction: 3 (exponent 1, top bits 11) leaves 0, 2.5 (top bits 101) does not. From
        // exponent 63 on there is no fraction, and testing that first avoids an undefined shift by
        // 64.
        const bool integer = a.exponent >= 0 && (a.exponent >= 63 || (a.significand << (a.exponent + 1)) == 0);
        // Below -64 the cut result stays at -(1 - 2^-64), and from 2^14 = 16384 up 2^a exceeds the
        // largest finite value.
        return finite && !integer && (a.negative ? a.exponent < 6 : a.exponent < 14);
    }
    }
    return false;
}

inline FastStep fastStep(Function f, const Operand& a, const Operand& b)
{
    switch (f) {
    case Function::sin:
    case Function::cos:
        return sinCosFastStep(a, f == Function::cos);
    case Function::atan2:
        return atan2FastStep(a, b);
    case Function::yl2x:
        return yl2xFastStep(a, b);
    case Function::exp2m1:
        return exp2m1FastStep(a);
    }
    return {};
}

inline ExactStep exactStep(Function f, const Operand& a, const Operand& b, int64_t bits)
{
    switch (f) {
    case Function::sin:
    case Function::cos:
        return sinCosExactStep(a, f == Function::cos, bits);
    case Function::atan2:
        return atan2ExactStep(a, b, bits);
    case Function::yl2x:
        return yl2xExactStep(a, b, bits);
    case Function::exp2m1:
        return exp2m1ExactStep(a, bits);
    }
    return X87Bits{};
}

// Random arguments of a function, as the instruction takes them.
inline std::pair<X87Bits, X87Bits> randomArguments(Function f, Random& random)
{
    switch (f) {
    case Function::sin:
    case Function::cos: {
        const X87Bits x = randomSinCosArgument(random);
        return {x, x};
    }
    case Function::atan2: {
        const auto [y, x] = randomAtan2Arguments(random);
        return {y, x};
    }
    case Function::yl2x: {
        const auto [x, y] = randomYl2xArguments(random);
        return {x, y};
    }
    case Function::exp2m1: {
        const X87Bits x = random2xm1Argument(random);
        return {x, x};
    }
    }
    return {};
}

// Arguments whose soft result differs from the exact cut: counted, the first few reported.
struct Mismatches {
    int count = 0;

    void check(Function f, X87Bits a, X87Bits b)
    {
        compare(f, a, b, oracle(f, a, b));
    }

    // Apart from check so that a caller already holding the exact value can pass it in.
    void compare(Function f, X87Bits a, X87Bits b, X87Bits exact)
    {
        const X87Bits got = soft(f, a, b);
        // The count rises only on a mismatch and goes on past 10, where the messages stop.
        if (!(got == exact) && ++count <= 10) {
            ADD_FAILURE() << call(f, a, b) << " = " << hexOf(got) << ", the exact value cut is " << hexOf(exact);
        }
    }
};
