// fpu.h — the program's arithmetic: the x87 as the intro's code ran it.
//
// The intro loads the control word 0x1F7F at entry: all exceptions masked, a 64-bit significand, and
// rounding toward zero for every result.  Its pixels depend on that (a plain double implementation of
// the texture generator differs in 14-57 % of all pixels), so the port keeps it:
//   - every expression of the core is written in `Extended`, the x87's extended format, left to right
//     as the algorithm states it, and rounded to `float` or `double` only where a value is stored as
//     such; a literal is an Extended{...} so that no step falls back to double arithmetic;
//   - sin, cos, atan2, sqrt (and the asin and pow built from them) are the x87's instructions by name;
//   - every float-to-int conversion goes through `truncToInt32` / `truncToInt64`, which truncate like
//     fisttp and give the x87's "integer indefinite" (the lowest value) for a NaN or an out-of-range
//     value instead of undefined behaviour.
// The build option KRADULF6_FPU chooses how:
//   - x87 (x86 only): Extended is long double, computed by the x87 itself under the intro's control
//     word, which `fpuInit` loads; sin, cos and atan2 are fsin, fcos and fpatan.
//   - soft (any CPU): Extended is SoftExtended, the same format and the same cut toward zero in
//     software (fpu/soft_arithmetic.h); sin, cos, atan2, y log2 x and 2^x - 1 are the exact values cut toward
//     zero (fpu/soft_functions.h).  Nothing depends on the host's rounding mode or instructions.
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

// Whether Extended is computed in software (the soft build).
inline constexpr bool softArithmetic = KRADULF6_FPU_SOFT != 0;

#if KRADULF6_FPU_SOFT
#include "fpu/soft_build.h"
#else
#include "fpu/x87_build.h"
#endif

// Puts the calling thread into the intro's mode; threads it creates inherit the mode.  The soft build
// has that mode built in and leaves the host's alone.
void fpuInit();
// Puts the calling thread into the C library's default mode (round to nearest).
void fpuDefaultMode();
// The x87 control word of the calling thread, for tests (the soft build's is always the intro's).
uint16_t fpuReadControlWord();
// The calling thread's mode, and a thread that works for another (the texture generator's workers)
// taking on that mode.
FpuMode fpuSaveMode();
void fpuLoadMode(const FpuMode& mode);

// asin(s) = atan2(s, sqrt(1 - s*s)), the way an x87 run-time library forms it.  |s| <= 1.
inline Extended x87Asin(Extended s)
{
    return x87Atan2(s, x87Sqrt(Extended{1.0} - s * s));
}

// base^exponent for base > 0, formed as 2^(exponent * log2 base) with fyl2x, frndint, f2xm1 and fscale.
// A base of 0 or below gives 0 (the callers raise positive cosines to a positive power).
Extended x87Pow(Extended base, Extended exponent);

// An integer stored as a float (fild, then fst): exact up to 2^24, cut toward zero beyond, whatever
// the host's rounding mode.
inline float toFloat(int32_t v)
{
    return static_cast<float>(static_cast<Extended>(v));
}
