// fuzz_input.h — a fuzz target's input read as little-endian fields, zeros past its end, so that every
// input, however short, stands for whole operands.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint64_t field(int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v |= uint64_t{byte()} << (8 * i);
        }
        return v;
    }
};
