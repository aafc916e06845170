// fpu.cpp — entering and leaving the intro's floating-point mode, and the one composite x87 function.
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

long double x87Pow(long double base, long double exponent)
{
    if (!(base > 0.0L)) {
        return 0.0L;
    }
    long double power;  // exponent * log2(base)
    asm("fyl2x" : "=t"(power) : "0"(base), "u"(exponent) : "st(1)");
    long double whole = power;  // rounded to an integer by the current mode (toward zero)
    asm("frndint" : "+t"(whole));
    long double fraction = power - whole;  // within (-1, 1), the range of f2xm1
    asm("f2xm1" : "+t"(fraction));
    long double result;
    const long double mantissa = fraction + 1.0L;
    asm("fscale" : "=t"(result) : "0"(mantissa), "u"(whole));
    return result;
}
