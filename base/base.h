// base.h — the bottom of the house: the memory Arena, the shared random generator, the worker bands
// and the one way out.  Every other folder of the program may include it; it includes nothing of the
// program but the floating-point mode and the platform.
//
// The program ends only through `fatalExit`.  Every block of memory comes from the Arena: `allocOrDie`
// hands one out or ends the program, so no caller ever tests an allocation.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// The one way out
// ---------------------------------------------------------------------------------------------------

struct ExitPath {
    // Run first by fatalExit: start-up's shutdownSystems, set at entry.  The bottom of the house cannot
    // name the music or the texture generator above it, so start-up hands the routine down.
    void (*shutdown)();
};
extern ExitPath exitPath;

// The one way out: exitPath.shutdown (when set), "dork!", terminate.  Called on the exit key and when
// the Arena is exhausted.
[[noreturn]] void fatalExit();

// ---------------------------------------------------------------------------------------------------
// Arena: one static, zero-filled area carved first fit into blocks with a one-word header each.
// Header word: bits 31..1 payload size in bytes (always even), bit 0 set while the block is in use.
// Blocks tile the area without gaps; the payload follows its header directly.
// ---------------------------------------------------------------------------------------------------

inline constexpr uint32_t arenaAreaSize = 0x1D00000;  // 29 MiB

struct Arena {
    uint8_t* base;  // first byte of the area (the first header)
    uint32_t size;  // length of the area in bytes
};
extern Arena arena;

// The static area itself (aligned to 16 bytes, zero at start).
uint8_t* arenaArea();

// Sets the record and writes the one initial free block of payload size - 4.
void arenaInit(uint8_t* base, uint32_t size);
// First fit: the lowest free block whose payload equals the even-rounded request, or exceeds it by 4
// or more (then split).  A free block 2 bytes too large is passed over.  nullptr when none fits.
void* arenaAlloc(uint32_t n);
// arenaAlloc, or the end of the program through fatalExit when the Arena is exhausted.
void* allocOrDie(uint32_t n);
// Marks the block of payload p free and coalesces the whole Arena.
void arenaFree(void* p);
// Merges every run of adjacent free blocks, from the first block to the last.
void arenaCoalesce();

// allocOrDie for `count` records of T: a block of count * sizeof(T) bytes.  The Arena hands out
// 4-byte-aligned memory, which every record of the program fits.  A count whose size does not fit in
// 32 bits ends the program as an exhausted Arena does, instead of wrapping to a small block.
template <class T>
T* allocArrayOrDie(uint32_t count)
{
    static_assert(alignof(T) <= 4, "Arena blocks are only 4-byte aligned");
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
    if (bytes > UINT32_MAX) {
        fatalExit();
    }
    return static_cast<T*>(allocOrDie(static_cast<uint32_t>(bytes)));
}

// ---------------------------------------------------------------------------------------------------
// Shared random generator: state := state * 1103515245 + 12435 (mod 2^32), yielding bits 16..30.
// Drawn only at start-up: 256 draws by initScreenDefaults, then the scene set-ups in their order.
// ---------------------------------------------------------------------------------------------------

struct RandomGenerator {
    uint32_t state;  // 0 at start
};
extern RandomGenerator randomGenerator;

uint32_t nextRandom();

// ---------------------------------------------------------------------------------------------------
// Worker bands: the start-up's heavy passes (texture operations, the engine's and the scenes' tables)
// shared out over the CPUs.  A pass covers rows 0..255 and is cut into bands of 8 rows; a pass over
// fewer rows maps its own onto these.  Bands must not start passes of their own.
// ---------------------------------------------------------------------------------------------------

inline constexpr uint32_t bandedRows = 256;

// Runs rowBand(firstRow, endRow) over rows 0..255 in bands, on the worker threads where there are
// any.  The bands are disjoint and every band's result depends only on its rows, so the outcome is the
// same as one call over all rows.  Workers run in the floating-point mode of the thread that calls
// forEachRowBand.
void forEachRowBand(void (*rowBand)(const void* context, uint32_t firstRow, uint32_t endRow), const void* context);

template <class F>
void forEachRowBand(const F& rowBand)
{
    forEachRowBand(
        [](const void* context, uint32_t firstRow, uint32_t endRow) {
            (*static_cast<const F*>(context))(firstRow, endRow);
        },
        &rowBand);
}

// Runs rowBand(first, end) over items 0..count - 1 in the same bands: band [firstRow, endRow) of the
// 256 rows takes items firstRow * count / 256 up to endRow * count / 256.
template <class F>
void forEachItemBand(uint32_t count, const F& itemBand)
{
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        itemBand(firstRow * count / bandedRows, endRow * count / bandedRows);
    });
}

// Starts the worker threads now instead of at the first forEachRowBand.
void startRowWorkers();
// The worker threads running besides the caller: one fewer than the CPUs the process may use, at most
// 7; 0 before the first forEachRowBand and after stopRowWorkers.
unsigned rowWorkerCount();
// Joins the worker threads (started again by the next forEachRowBand).
void stopRowWorkers();
