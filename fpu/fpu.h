// fpu.h — the program's arithmetic: the x87 as the intro's code ran it.
//
// The intro loads the control word 0x1F7F at entry: all exceptions masked, a 64-bit significand, and
// rounding toward zero for every result.  Its pixels depend on that (a plain double implementation of
// the texture generator differs in 14-57 % of all pixels), so the port keeps it:
//   - `fpuInit` puts the calling thread into that mode (x87 control word and SSE MXCSR both);
//   - every expression of the core is written in `long double` (the x87's extended format), left to right
//     as the algorithm states it, and rounded to `float` or `double` only where a value is stored as such;
//   - sin, cos, atan2, sqrt (and the asin and pow built from them) come from the x87 instructions
//     themselves: glibc's sinl/cosl are correctly rounded in nearest mode, the x87's fsin/fcos are not,
//     and under toward-zero rounding the two disagree (cosl(pi) is exactly -1, fcos gives -(1 - 2^-64));
//   - every float-to-int conversion goes through `truncToInt32` / `truncToInt64`, which truncate like
//     fistp under this control word and give the x87's "integer indefinite" (the lowest value) for a NaN
//     or an out-of-range value instead of undefined behaviour.
// Threads that are not the program's (audio) call `fpuDefaultMode` and run in the ordinary mode.
#pragma once

#include <cstdint>

// The control word of the intro: exceptions masked (0x3F), extended precision (0x300), round toward
// zero (0xC00), infinity control (0x1000).
inline constexpr uint16_t fpuControlWord = 0x1F7F;

// The intro's pi: the double nearest to it, as its constants hold it (not the x87's own, longer pi); an
// expression widens it to extended precision unchanged.  Twice it is the double nearest to 2 pi, exactly.
inline constexpr double pi = 3.141592653589793;
inline constexpr double twoPi = 2.0 * pi;
static_assert(twoPi == 6.283185307179586);

// Puts the calling thread into the intro's mode; threads it creates inherit the mode.
void fpuInit();
// Puts the calling thread into the C library's default mode (round to nearest).
void fpuDefaultMode();
// The x87 control word of the calling thread, for tests.
uint16_t fpuReadControlWord();

// A thread's whole floating-point mode: the x87 control word and the SSE unit's MXCSR.  A thread
// that works for another (the texture generator's workers) takes on its mode with these.
struct FpuMode {
    uint16_t controlWord;
    uint32_t mxcsr;
};
// The calling thread's mode.
FpuMode fpuSaveMode();
// Puts the calling thread into a mode that fpuSaveMode gave.
void fpuLoadMode(const FpuMode& mode);

// fsin / fcos: the x87's own argument reduction and result, rounded by the current mode.
inline long double x87Sin(long double x)
{
    asm("fsin" : "+t"(x));
    return x;
}

inline long double x87Cos(long double x)
{
    asm("fcos" : "+t"(x));
    return x;
}

// fsincos: both at once, in the time of one.  Nothing promises that its results equal fsin's and
// fcos's to the last bit, so it serves only values that need to be close, never an exact path.
inline void x87SinCos(long double x, long double& sine, long double& cosine)
{
    asm("fsincos" : "=t"(cosine), "=u"(sine) : "0"(x));
}

// fsqrt: correctly rounded in the current mode.
inline long double x87Sqrt(long double x)
{
    asm("fsqrt" : "+t"(x));
    return x;
}

// fpatan: the angle of (x, y) from the +x axis, as the C library's atan2(y, x).
inline long double x87Atan2(long double y, long double x)
{
    long double result;
    asm("fpatan" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
    return result;
}

// asin(s) = atan2(s, sqrt(1 - s*s)), the way an x87 run-time library forms it.  |s| <= 1.
inline long double x87Asin(long double s)
{
    return x87Atan2(s, x87Sqrt(1.0L - s * s));
}

// base^exponent for base > 0, formed as 2^(exponent * log2 base) with fyl2x, f2xm1 and fscale.
// A base of 0 or below gives 0 (the callers raise positive cosines to a positive power).
long double x87Pow(long double base, long double exponent);

// trunc toward zero to a 32-bit integer; NaN or a value outside the range gives INT32_MIN.  fisttp
// truncates whatever the control word says and, with the invalid-operation exception masked, stores
// the "integer indefinite" for what does not fit, so this is one instruction and never undefined.
inline int32_t truncToInt32(long double v)
{
    int32_t result;
    asm("fisttpl %0" : "=m"(result) : "t"(v) : "st");
    return result;
}

// The same for a single-precision value, by the SSE conversion, which truncates and stores the same
// indefinite value: no trip through the x87 stack.
inline int32_t truncToInt32(float v)
{
    int32_t result;
    asm("cvttss2si %1, %0" : "=r"(result) : "x"(v));
    return result;
}

// trunc toward zero to a 64-bit integer; NaN or a value outside the range gives INT64_MIN.
inline int64_t truncToInt64(long double v)
{
    int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(v) : "st");
    return result;
}
