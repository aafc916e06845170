// arena.cpp — the only heap: first fit over one static area, one header word per block.
#include <array>
#include <cstring>

#include "base/base.h"

Arena arena;

namespace {

// Part of the program's zero-initialised data, as the area always was: it is never obtained from the
// operating system at run time, and memory never handed out before reads as zero.
alignas(16) std::array<uint8_t, arenaAreaSize> area;

constexpr uint32_t usedBit = 1;
constexpr uint32_t headerBytes = 4;

// Headers are read and written bytewise: a block of odd-even size may leave the next header 2-aligned.
uint32_t readHeader(const uint8_t* at)
{
    uint32_t h;
    std::memcpy(&h, at, sizeof h);
    return h;
}

void writeHeader(uint8_t* at, uint32_t h)
{
    std::memcpy(at, &h, sizeof h);
}

uint8_t* arenaEnd()
{
    return arena.base + arena.size;
}

}  // namespace

uint8_t* arenaArea()
{
    return area.data();
}

void arenaInit(uint8_t* base, uint32_t size)
{
    arena.base = base;
    arena.size = size;
    writeHeader(base, size - headerBytes);
}

void* arenaAlloc(uint32_t n)
{
    // A request that cannot be rounded up to an even size within 32 bits cannot be served; rounding it
    // would wrap to a request of 0.
    if (n > 0xFFFFFFFEu) {
        return nullptr;
    }
    const uint32_t r = (n + 1) & ~usedBit;
    for (uint8_t* a = arena.base; a != arenaEnd();) {
        const uint32_t h = readHeader(a);
        const uint32_t s = h & ~usedBit;
        if ((h & usedBit) == 0 && s >= r) {
            if (s == r) {
                writeHeader(a, r | usedBit);
                return a + headerBytes;
            }
            if (s - r >= headerBytes) {
                writeHeader(a + headerBytes + r, s - r - headerBytes);
                writeHeader(a, r | usedBit);
                return a + headerBytes;
            }
            // s - r is 2: too small for the header of a remainder, so the block is passed over.
        }
        a += headerBytes + s;
    }
    return nullptr;
}

void* allocOrDie(uint32_t n)
{
    void* p = arenaAlloc(n);
    if (p == nullptr) {
        fatalExit();
    }
    return p;
}

void arenaFree(void* p)
{
    uint8_t* header = static_cast<uint8_t*>(p) - headerBytes;
    writeHeader(header, readHeader(header) & ~usedBit);
    arenaCoalesce();
}

void arenaCoalesce()
{
    uint8_t* a = arena.base;
    for (;;) {
        const uint32_t h = readHeader(a);
        uint8_t* next = a + headerBytes + (h & ~usedBit);
        if (next == arenaEnd()) {
            return;
        }
        const uint32_t nextHeader = readHeader(next);
        if ((h & usedBit) == 0 && (nextHeader & usedBit) == 0) {
            writeHeader(a, h + nextHeader + headerBytes);  // the next header joins the payload
        } else {
            a = next;
        }
    }
}
