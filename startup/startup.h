// startup.h — start-up and sequencing: entry, the fixed start-up order, the schedule, the one way out,
// the memory Arena and the shared random generator.
//
// The program ends only through `fatalExit`.  Every block of memory comes from the Arena: `allocOrDie`
// hands one out or ends the program, so no caller ever tests an allocation.
#pragma once

#include <array>
#include <cstdint>

#include "scenes/scenes.h"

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

// allocOrDie typed: the Arena hands out 4-byte-aligned memory, which every record of the program fits.
template <class T>
T* allocOrDieAs(uint32_t bytes)
{
    static_assert(alignof(T) <= 4, "Arena blocks are only 4-byte aligned");
    return static_cast<T*>(allocOrDie(bytes));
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
// Entry, start-up, schedule and exit.
// ---------------------------------------------------------------------------------------------------

// The DOS Program Segment Prefix selector, captured at entry; `loadMusic` reaches the environment
// (and so ULTRASND) through it.
extern uint32_t savedPspSelector;

// The program: floating-point mode, the start-up sequence, then runSchedule.  Never returns.
[[noreturn]] void programEntry();

// Arena, screen defaults, colour tables, texture generator and font, in that order.
void initSystems();
// pixelCount := width * height, then the first 256 draws of the shared random generator.
void initScreenDefaults();
// The title phases and the scene phases.  Never returns.
[[noreturn]] void runSchedule();
// The one way out: stop the music, release the texture generator, text mode 3, "dork!", terminate.
[[noreturn]] void fatalExit();
// The first half of fatalExit.
void shutdownSystems();

// ---------------------------------------------------------------------------------------------------
// Title sequence: the five title bitmaps, rendered once, and the title frame of the first four phases.
// ---------------------------------------------------------------------------------------------------

struct TitleSequence {
    // "kradulf6" 256 x 32, "melufa" and "prodix" 192 x 32, "gorvanto" 256 x 32, "textmode rulez" 448 x 32;
    // the fifth is drawn over the 3D scenes of the last phase.
    std::array<TextBitmap, 5> titleBitmaps;
};
extern TitleSequence titleSequence;

// Start-up step 12: allocates all five pixel blocks, then renders each text at (0, 0) with
// ScreenGeometry.width set to its bitmap's width; width is 160 again afterwards.
void prepareTitles();
// clearFrame, drawTitleZoom at titleZoomValue (demoTime), presentFrame.
void drawTitleFrame(const TextBitmap& title);
