// music_player.h — the module player behind the music kit: libxmp rendering the module tick by tick
// into a 44100 Hz stereo stream that opens with the leading silence, and a log of which tick (order and
// row) starts at which sample of that stream.  Private to platform/ (and the tests and benchmarks).
//
// A player is used by one thread at a time: libxmp has no locking of its own.  The audio device's
// callback renders under the device's lock; the recorder renders on the program's thread.
#pragma once

#include <xmp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

struct TickRecord {
    int64_t firstSample;  // stream sample at which the tick starts
    uint32_t position;    // order << 8 | row
};

// 1024 ticks: 17 s of history, far more than any audio buffer holds.
inline constexpr size_t tickLogSize = 1024;

// Zero-initialise it (a global, or `MusicPlayer player{};`) before the first musicPlayerLoad.
struct MusicPlayer {
    xmp_context context;            // nullptr until a module is decoded
    bool started;                   // xmp_start_player has run on it
    SongShape shape;
    uint32_t startOrder;
    int64_t produced;               // stream samples handed out since musicPlayerStart
    std::vector<int16_t> tick;      // the current tick, stereo, master volume applied
    size_t tickFrames;              // its length in stereo frames
    size_t tickNext;                // its next frame to hand out
    std::array<TickRecord, tickLogSize> log;  // tick n at log[n % tickLogSize]
    uint64_t ticksStarted;
    std::atomic<uint32_t> volume{64};  // master volume 0..64, read at each tick
};

// Decodes the module and reads its shape.  False (and no context) if libxmp cannot load it.
bool musicPlayerLoad(MusicPlayer& player, const uint8_t* module, uint32_t length);
// Starts the stream at sample 0 (the leading silence), the song at row 0 of `order`.
void musicPlayerStart(MusicPlayer& player, uint32_t order);
// Hands out the next `frames` stereo frames of the stream.  The tick that starts right after them has
// already been rendered and logged, so the position of every sample up to `produced` is known.
void musicPlayerRender(MusicPlayer& player, int16_t* out, size_t frames);
// The position at a stream sample: the logged tick that holds it; by the timing rule if it is no longer
// (or not yet) in the log.
uint32_t musicPlayerPositionAt(const MusicPlayer& player, int64_t sample);
// Frees the module and the context.
void musicPlayerRelease(MusicPlayer& player);
