// x87_hex.h — an x87 value's bits as text for the messages of the tests, benchmarks and fuzz targets
// that compare the software x87 bit for bit: "0x3FFF:8000000000000000", sign-and-exponent word first.
#pragma once

#include <cstdio>
#include <string>

#include "fpu/x87_format.h"

inline std::string hexOf(X87Bits v)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X:%016llX", v.signExponent, static_cast<unsigned long long>(v.significand));
    return text;
}
