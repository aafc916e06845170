// x87_build.h — Extended in the x87 build: long double, computed by the x87 under the intro's
// control word.  Only fpu/fpu.h includes this.
#pragma once

#include <cstdint>
#include <cstring>

#include "fpu/x87_format.h"

using Extended = long double;

// The x87 control word and the SSE unit's MXCSR.
struct FpuMode {
    uint16_t controlWord;
    uint32_t mxcsr;
};

// fsin / fcos: the x87's own argument reduction and result, rounded by the current mode.
inline Extended x87Sin(Extended x)
{
    asm("fsin" : "+t"(x));
    return x;
}

inline Extended x87Cos(Extended x)
{
    asm("fcos" : "+t"(x));
    return x;
}

// fsincos: both at once, in the time of one.  Nothing promises that its results equal fsin's and
// fcos's to the last bit, so it serves only values that need to be close, never an exact path.
inline void x87SinCos(Extended x, Extended& sine, Extended& cosine)
{
    asm("fsincos" : "=t"(cosine), "=u"(sine) : "0"(x));
}

// fsqrt: correctly rounded in the current mode.
inline Extended x87Sqrt(Extended x)
{
    asm("fsqrt" : "+t"(x));
    return x;
}

// fpatan: the angle of (x, y) from the +x axis, as the C library's atan2(y, x).
inline Extended x87Atan2(Extended y, Extended x)
{
    Extended result;
    asm("fpatan" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
    return result;
}

// trunc toward zero to a 32-bit integer; NaN or a value outside the range gives INT32_MIN.  fisttp
// truncates whatever the control word says and, with the invalid-operation exception masked, stores
// the "integer indefinite" for what does not fit, so this is one instruction and never undefined.
inline int32_t truncToInt32(Extended v)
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
inline int64_t truncToInt64(Extended v)
{
    int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(v) : "st");
    return result;
}

// The register format's bits of a value, and a value from them.
inline X87Bits bitsOf(Extended v)
{
    X87Bits b{};
    std::memcpy(&b.significand, &v, sizeof b.significand);
    std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&v) + sizeof b.significand, sizeof b.signExponent);
    return b;
}

inline Extended extendedOf(X87Bits b)
{
    Extended v = 0;
    std::memcpy(&v, &b.significand, sizeof b.significand);
    std::memcpy(reinterpret_cast<char*>(&v) + sizeof b.significand, &b.signExponent, sizeof b.signExponent);
    return v;
}
