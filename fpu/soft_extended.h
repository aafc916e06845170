// soft_extended.h — SoftExtended, a value of the x87's extended format computed in software: the
// program's Extended in the soft build, and a plain class that the tests of the x87 build can also use.
//
// It converts from the integer and binary types implicitly and exactly, as long double does, so that
// an expression with one SoftExtended operand stays in extended precision left to right; it converts
// to float and double only explicitly, with one cut toward zero.
#pragma once

#include "fpu/soft_arithmetic.h"

class SoftExtended {
public:
    X87Bits bits;

    SoftExtended() = default;
    constexpr SoftExtended(int32_t v) : bits(softFromInt32(v)) {}
    constexpr SoftExtended(uint32_t v) : bits(softFromInt64(v)) {}
    constexpr SoftExtended(int64_t v) : bits(softFromInt64(v)) {}
    constexpr SoftExtended(float v) : bits(softFromFloat(v)) {}
    constexpr SoftExtended(double v) : bits(softFromDouble(v)) {}

    static constexpr SoftExtended fromBits(X87Bits b)
    {
        SoftExtended v{0};
        v.bits = b;
        return v;
    }

    explicit operator float() const { return softToFloat(bits); }
    explicit operator double() const { return softToDouble(bits); }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return fromBits(softAdd(a.bits, b.bits)); }
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return fromBits(softSubtract(a.bits, b.bits)); }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b) { return fromBits(softMultiply(a.bits, b.bits)); }
    friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return fromBits(softDivide(a.bits, b.bits)); }
    friend constexpr SoftExtended operator-(SoftExtended a) { return fromBits(softNegate(a.bits)); }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered with everything, itself included; +0 == -0.
    friend bool operator==(SoftExtended a, SoftExtended b) { return softEqual(a.bits, b.bits); }
    friend bool operator<(SoftExtended a, SoftExtended b) { return softLess(a.bits, b.bits); }
    friend bool operator>(SoftExtended a, SoftExtended b) { return softLess(b.bits, a.bits); }
    friend bool operator<=(SoftExtended a, SoftExtended b)
    {
        const SoftOrder o = softCompare(a.bits, b.bits);
        return o == SoftOrder::less || o == SoftOrder::equal;
    }
    friend bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }
};
