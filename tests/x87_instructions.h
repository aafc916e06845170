// x87_instructions.h — the x87's own instructions on X87Bits, for the tests, benchmarks and fuzz targets
// that hold the software x87 against it (x86 only).  Each block loads its operands from memory with fldt
// (exact: a signalling NaN stays signalling) and leaves the x87 stack as it found it, so the compiler
// keeps nothing of its own in an x87 register across one.  The results follow the calling thread's
// control word: IntroControlWord sets the intro's for a scope.
#pragma once

#include <cstdint>

#include "fpu/soft_arithmetic.h"

// The intro's control word (0x1F7F: every exception masked, a 64-bit significand, rounding toward zero)
// while it lives, the one before afterwards.
struct IntroControlWord {
    uint16_t saved = 0;
    IntroControlWord()
    {
        asm volatile("fnstcw %0" : "=m"(saved));
        const uint16_t word = 0x1F7F;
        asm volatile("fldcw %0" : : "m"(word));
    }
    ~IntroControlWord() { asm volatile("fldcw %0" : : "m"(saved)); }
    IntroControlWord(const IntroControlWord&) = delete;
    IntroControlWord& operator=(const IntroControlWord&) = delete;
};

// st(0) = a, st(1) = b, in the forms with st(0) as destination, whose operand order AT&T syntax does
// not reverse.
inline X87Bits hardAdd(X87Bits a, X87Bits b)
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfadd %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                 : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardSubtract(X87Bits a, X87Bits b)
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfsub %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                 : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardReverseSubtract(X87Bits a, X87Bits b)  // b - a, as fsubr
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfsubr %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                 : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardMultiply(X87Bits a, X87Bits b)
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfmul %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                 : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardDivide(X87Bits a, X87Bits b)
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfdiv %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                 : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardReverseDivide(X87Bits a, X87Bits b)  // b / a, as fdivr
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfdivr %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                 : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardScale(X87Bits a, X87Bits b)
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfscale\n\tfstpt %0\n\tfstp %%st(0)" : "=m"(r) : "m"(a), "m"(b) : "st", "st(1)");
    return r;
}
inline X87Bits hardSqrt(X87Bits a)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tfsqrt\n\tfstpt %0" : "=m"(r) : "m"(a) : "st");
    return r;
}
inline X87Bits hardRound(X87Bits a)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tfrndint\n\tfstpt %0" : "=m"(r) : "m"(a) : "st");
    return r;
}
inline X87Bits hardNegate(X87Bits a)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tfchs\n\tfstpt %0" : "=m"(r) : "m"(a) : "st");
    return r;
}

// fucomi's and fcomi's flags: ZF, PF, CF = 1, 1, 1 unordered; 1, 0, 0 equal; 0, 0, 1 less; 0, 0, 0
// greater.  The compiler's == uses the first, its < the second; with the exceptions masked they agree.
template <bool ordered = false>
SoftOrder hardCompare(X87Bits a, X87Bits b)
{
    uint8_t zero = 0;
    uint8_t parity = 0;
    uint8_t carry = 0;
    if constexpr (ordered) {
        asm volatile("fldt %4\n\tfldt %3\n\tfcomip %%st(1), %%st\n\tfstp %%st(0)\n\tsetz %0\n\tsetp %1\n\tsetc %2"
                     : "=r"(zero), "=r"(parity), "=r"(carry) : "m"(a), "m"(b) : "st", "st(1)", "cc");
    } else {
        asm volatile("fldt %4\n\tfldt %3\n\tfucomip %%st(1), %%st\n\tfstp %%st(0)\n\tsetz %0\n\tsetp %1\n\tsetc %2"
                     : "=r"(zero), "=r"(parity), "=r"(carry) : "m"(a), "m"(b) : "st", "st(1)", "cc");
    }
    if (parity != 0) {
        return SoftOrder::unordered;
    }
    return zero != 0 ? SoftOrder::equal : carry != 0 ? SoftOrder::less : SoftOrder::greater;
}

// The stores (fstp to a float's or a double's bits, fisttp) and the loads (fld, fild).
inline uint32_t hardToFloat(X87Bits a)
{
    uint32_t r = 0;
    asm volatile("fldt %1\n\tfstps %0" : "=m"(r) : "m"(a) : "st");
    return r;
}
inline uint64_t hardToDouble(X87Bits a)
{
    uint64_t r = 0;
    asm volatile("fldt %1\n\tfstpl %0" : "=m"(r) : "m"(a) : "st");
    return r;
}
inline int32_t hardTruncToInt32(X87Bits a)
{
    int32_t r = 0;
    asm volatile("fldt %1\n\tfisttpl %0" : "=m"(r) : "m"(a) : "st");
    return r;
}
inline int64_t hardTruncToInt64(X87Bits a)
{
    int64_t r = 0;
    asm volatile("fldt %1\n\tfisttpll %0" : "=m"(r) : "m"(a) : "st");
    return r;
}
inline X87Bits hardFromFloat(uint32_t bits)
{
    X87Bits r{};
    asm volatile("flds %1\n\tfstpt %0" : "=m"(r) : "m"(bits) : "st");
    return r;
}
inline X87Bits hardFromDouble(uint64_t bits)
{
    X87Bits r{};
    asm volatile("fldl %1\n\tfstpt %0" : "=m"(r) : "m"(bits) : "st");
    return r;
}
inline X87Bits hardFromInt16(int16_t v)
{
    X87Bits r{};
    asm volatile("filds %1\n\tfstpt %0" : "=m"(r) : "m"(v) : "st");
    return r;
}
inline X87Bits hardFromInt32(int32_t v)
{
    X87Bits r{};
    asm volatile("fildl %1\n\tfstpt %0" : "=m"(r) : "m"(v) : "st");
    return r;
}
inline X87Bits hardFromInt64(int64_t v)
{
    X87Bits r{};
    asm volatile("fildll %1\n\tfstpt %0" : "=m"(r) : "m"(v) : "st");
    return r;
}

// The transcendental instructions, their operands in the soft functions' order: fpatan's y is st(1)
// and its x st(0), fyl2x's x is st(0) and its y st(1).
inline X87Bits hardSin(X87Bits x)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tfsin\n\tfstpt %0" : "=m"(r) : "m"(x) : "st");
    return r;
}
inline X87Bits hardCos(X87Bits x)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tfcos\n\tfstpt %0" : "=m"(r) : "m"(x) : "st");
    return r;
}
inline X87Bits hardAtan2(X87Bits y, X87Bits x)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tfldt %2\n\tfpatan\n\tfstpt %0" : "=m"(r) : "m"(y), "m"(x) : "st", "st(1)");
    return r;
}
inline X87Bits hardYl2x(X87Bits x, X87Bits y)
{
    X87Bits r{};
    asm volatile("fldt %2\n\tfldt %1\n\tfyl2x\n\tfstpt %0" : "=m"(r) : "m"(x), "m"(y) : "st", "st(1)");
    return r;
}
inline X87Bits hard2xm1(X87Bits x)
{
    X87Bits r{};
    asm volatile("fldt %1\n\tf2xm1\n\tfstpt %0" : "=m"(r) : "m"(x) : "st");
    return r;
}
