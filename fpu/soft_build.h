// soft_build.h — Extended in the soft build: SoftExtended, the x87's format and arithmetic in
// software, with the exact-cut transcendental functions.  Only fpu/fpu.h includes this.
#pragma once

#include <cmath>
#include <cstdint>

#include "fpu/soft_extended.h"
#include "fpu/soft_functions.h"

using Extended = SoftExtended;

// The soft build's own mode is built in (controlWord is always the intro's); what a worker takes on
// is the host's rounding mode, which the program leaves as it found it, so that every thread runs
// in the same one.
struct FpuMode {
    uint16_t controlWord;
    int hostRounding;  // FE_TONEAREST, FE_UPWARD, FE_DOWNWARD or FE_TOWARDZERO
};

inline Extended x87Sin(Extended x)
{
    return Extended::fromBits(softSin(x.bits));
}

inline Extended x87Cos(Extended x)
{
    return Extended::fromBits(softCos(x.bits));
}

// Only the swirl's shortcut uses this, which needs the two values within 1e-9 or so, not to the last
// bit: its margin (1/4096) is far wider than the error of the C library's double sine and cosine in any
// rounding mode, and they cost a fraction of the exact ones.
inline void x87SinCos(Extended x, Extended& sine, Extended& cosine)
{
    const auto t = static_cast<double>(x);
    sine = std::sin(t);
    cosine = std::cos(t);
}

inline Extended x87Sqrt(Extended x)
{
    return Extended::fromBits(softSqrt(x.bits));
}

inline Extended x87Atan2(Extended y, Extended x)
{
    return Extended::fromBits(softAtan2(y.bits, x.bits));
}

inline int32_t truncToInt32(Extended v)
{
    return softTruncToInt32(v.bits);
}

// In range the language's conversion truncates whatever the rounding mode; beyond it, and for a NaN
// (which fails both tests), the x87's indefinite.  The bounds are floats exactly.
inline int32_t truncToInt32(float v)
{
    return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN;
}

inline int64_t truncToInt64(Extended v)
{
    return softTruncToInt64(v.bits);
}

inline X87Bits bitsOf(Extended v)
{
    return v.bits;
}

inline Extended extendedOf(X87Bits b)
{
    return Extended::fromBits(b);
}
