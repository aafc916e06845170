// soft_build.cpp — the soft build: its floating-point "mode", and the one composite x87 function.
//
// The software unit has the intro's control word built in, so the program's own thread needs nothing
// from the host: it runs in the host's rounding mode as it found it at the start, and nothing the
// program computes depends on that mode (a test records the show under all four).  The sound player,
// which is not the program's and mixes in double precision, is put into the ordinary mode as in the
// x87 build, so the samples do not depend on it either; fpuInit then returns to the program's.
#include "fpu/fpu.h"

#include <atomic>
#include <cfenv>

namespace {

// The host's rounding mode at the first fpuInit; -1 before it.
std::atomic<int> programRounding{-1};

}  // namespace

void fpuInit()
{
    int expected = -1;
    if (!programRounding.compare_exchange_strong(expected, std::fegetround())) {
        std::fesetround(expected);
    }
}

void fpuDefaultMode()
{
    std::fesetround(FE_TONEAREST);
}

uint16_t fpuReadControlWord()
{
    return fpuControlWord;
}

FpuMode fpuSaveMode()
{
    return {fpuControlWord, std::fegetround()};
}

void fpuLoadMode(const FpuMode& mode)
{
    std::fesetround(mode.hostRounding);
}

Extended x87Pow(Extended base, Extended exponent)
{
    if (!(base > Extended{0.0})) {
        return Extended{0.0};
    }
    // The x87 sequence step by step: fyl2x, frndint (toward zero), f2xm1 on the fraction in (-1, 1),
    // 1 added, fscale.
    const X87Bits power = softYl2x(base.bits, exponent.bits);
    const X87Bits whole = softRoundTowardZero(power);
    const X87Bits fraction = softSubtract(power, whole);
    const X87Bits mantissa = softAdd(soft2xm1(fraction), softFromInt32(1));
    return Extended::fromBits(softScale(mantissa, whole));
}
