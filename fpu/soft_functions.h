// soft_functions.h — the x87's transcendental instructions as the exact value cut toward zero to a
// 64-bit significand, the same on every CPU.
#pragma once

#include "fpu/x87_bits.h"

X87Bits softSin(X87Bits x);
X87Bits softCos(X87Bits x);
// fpatan: the angle of (x, y) from the +x axis.
X87Bits softAtan2(X87Bits y, X87Bits x);
// fyl2x: y log2 x.
X87Bits softYl2x(X87Bits x, X87Bits y);
// f2xm1: 2^x - 1.
X87Bits soft2xm1(X87Bits x);
