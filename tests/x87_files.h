// x87_files.h — reading the tests' files of raw x87 arguments: zlib-compressed records of one or two
// 80-bit values (8 significand bytes, little-endian, then the sign-and-exponent word), as the
// instrumented run and tools/reduction_cases write them.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fpu/x87_format.h"

template <size_t values>
std::vector<std::array<X87Bits, values>> readX87File(const std::string& path)
{
    std::vector<std::array<X87Bits, values>> records;
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) {
        return records;
    }
    unsigned char bytes[10 * values];
    while (gzread(in, bytes, sizeof bytes) == static_cast<int>(sizeof bytes)) {
        std::array<X87Bits, values> record{};
        for (size_t v = 0; v < values; ++v) {
            uint64_t significand = 0;
            for (int i = 7; i >= 0; --i) {
                significand = significand << 8 | bytes[10 * v + static_cast<size_t>(i)];
            }
            record[v] = {significand, static_cast<uint16_t>(bytes[10 * v + 8] | bytes[10 * v + 9] << 8)};
        }
        records.push_back(record);
    }
    gzclose(in);
    return records;
}
