// x87_build.cpp — the x87 build: entering and leaving the intro's floating-point mode, and the one
// composite x87 function.
#include "fpu/fpu.h"

#include <cfenv>

void fpuInit()
{
    // fesetround sets the rounding of both the x87 and SSE units; fldcw then fixes the x87 precision
    // control at 64 bits and masks every exception, exactly the intro's control word.
    std::fesetround(FE_TOWARDZERO);
    const uint16_t word = fpuControlWord;
    asm volatile("fldcw %0" : : "m"(word));
}

void fpuDefaultMode()
{
    std::fesetround(FE_TONEAREST);
    const uint16_t word = 0x037F;
    asm volatile("fldcw %0" : : "m"(word));
}

uint16_t fpuReadControlWord()
{
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

FpuMode fpuSaveMode()
{
    FpuMode mode{};
    asm volatile("fnstcw %0" : "=m"(mode.controlWord));
    asm volatile("stmxcsr %0" : "=m"(mode.mxcsr));
    return mode;
}

void fpuLoadMode(const FpuMode& mode)
{
    asm volatile("fldcw %0" : : "m"(mode.controlWord));
    asm volatile("ldmxcsr %0" : : "m"(mode.mxcsr));
}

Extended x87Pow(Extended base, Extended exponent)
{
    if (!(base > Extended{0.0})) {
        return Extended{0.0};
    }
    Extended power;  // exponent * log2(base)
    asm("fyl2x" : "=t"(power) : "0"(base), "u"(exponent) : "st(1)");
    Extended whole = power;  // rounded to an integer by the current mode (toward zero)
    asm("frndint" : "+t"(whole));
    Extended fraction = power - whole;  // within (-1, 1), the range of f2xm1
    asm("f2xm1" : "+t"(fraction));
    Extended result;
    const Extended mantissa = fraction + Extended{1.0};
    asm("fscale" : "=t"(result) : "0"(mantissa), "u"(whole));
    return result;
}
