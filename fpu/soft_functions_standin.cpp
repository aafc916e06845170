// soft_functions_standin.cpp — TEMPORARY, x86-64 only: the soft build's transcendental functions
// taken from the x87's own instructions under the intro's control word, until the exact-cut functions
// replace them.  Delete this file (and its lines in fpu/CMakeLists.txt) when they land.
#include <cstring>

#include "fpu/fpu.h"
#include "fpu/soft_functions.h"

namespace {

long double toLong(X87Bits v)
{
    long double x = 0;
    std::memcpy(&x, &v.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &v.signExponent, 2);
    return x;
}

X87Bits fromLong(long double x)
{
    X87Bits v{};
    std::memcpy(&v.significand, &x, 8);
    std::memcpy(&v.signExponent, reinterpret_cast<char*>(&x) + 8, 2);
    return v;
}

// The intro's control word for one instruction, the caller's again afterwards.
struct IntroControlWord {
    uint16_t saved = 0;
    IntroControlWord()
    {
        asm volatile("fnstcw %0" : "=m"(saved));
        const uint16_t word = fpuControlWord;
        asm volatile("fldcw %0" : : "m"(word));
    }
    ~IntroControlWord() { asm volatile("fldcw %0" : : "m"(saved)); }
};

}  // namespace

X87Bits softSin(X87Bits x)
{
    const IntroControlWord word;
    long double v = toLong(x);
    asm volatile("fsin" : "+t"(v));
    return fromLong(v);
}

X87Bits softCos(X87Bits x)
{
    const IntroControlWord word;
    long double v = toLong(x);
    asm volatile("fcos" : "+t"(v));
    return fromLong(v);
}

X87Bits softAtan2(X87Bits y, X87Bits x)
{
    const IntroControlWord word;
    long double result;
    asm volatile("fpatan" : "=t"(result) : "0"(toLong(x)), "u"(toLong(y)) : "st(1)");
    return fromLong(result);
}

X87Bits softYl2x(X87Bits x, X87Bits y)
{
    const IntroControlWord word;
    long double result;
    asm volatile("fyl2x" : "=t"(result) : "0"(toLong(x)), "u"(toLong(y)) : "st(1)");
    return fromLong(result);
}

X87Bits soft2xm1(X87Bits x)
{
    const IntroControlWord word;
    long double v = toLong(x);
    asm volatile("f2xm1" : "+t"(v));
    return fromLong(v);
}
