// sound.h — the sound: the module player behind the music kit (libxmp rendering the module tick by tick
// into a 44100 Hz stereo stream that opens with the leading silence, and a log of which tick, order and
// row, starts at which sample of that stream) and the SDL2 audio device that plays the stream.  The
// emulated PC's music kit (platform/musickit.cpp) drives both; the sound calls nothing above it.
//
// A player is used by one thread at a time: libxmp has no locking of its own.  The audio device's
// callback renders under the device's lock; the recorder renders on the program's thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// The stream and its timing
//
// Everything is counted in samples of the output stream at 44100 Hz since playback started: the stream
// opens with leadingSilenceSamples of silence (the 65536 timer clocks before the first tick), then the
// player's ticks follow, each exactly samplesPerTick long.
// ---------------------------------------------------------------------------------------------------

inline constexpr int64_t timerHz = 1193182;
inline constexpr int64_t audioRate = 44100;
inline constexpr int64_t firstTickClocks = 65536;  // the timer's longest period, before the first tick
inline constexpr int64_t leadingSilenceSamples = firstTickClocks * audioRate / timerHz;  // 2422

// A tick lasts 2.5 / tempo s: 2983615 / tempo timer clocks (20296 at tempo 147), and 44100 * 2.5 / tempo
// samples of the stream (750), each truncated as the player counts it.
constexpr int64_t clocksPerTickAt(int64_t tempo)
{
    return 2983615 / tempo;
}
constexpr int64_t samplesPerTickAt(int64_t tempo)
{
    return audioRate * 5 / (2 * tempo);
}

// What the clock needs of the module, read from it by musicPlayerLoad.  Until then (or if the module
// cannot be decoded) the intro's own shape.
struct SongShape {
    uint32_t length = 24;                // orders
    uint32_t restart = 12;               // the order played after the last
    std::array<uint16_t, 256> rows = [] {  // rows of each order's pattern
        std::array<uint16_t, 256> r{};
        r.fill(64);
        return r;
    }();
    uint32_t speed = 3;                  // ticks a row
    uint32_t tempo = 147;                // beats a minute: a tick is 2.5 / tempo s
    int64_t clocksPerTick = clocksPerTickAt(tempo);
    int64_t samplesPerTick = samplesPerTickAt(tempo);
};

// The song position (order << 8 | row) at a stream sample, by the timing rule alone, from `startOrder`.
uint32_t songPositionAt(const SongShape& shape, uint32_t startOrder, int64_t heardSamples);

// ---------------------------------------------------------------------------------------------------
// The module player
// ---------------------------------------------------------------------------------------------------

struct TickRecord {
    int64_t firstSample;  // stream sample at which the tick starts
    uint32_t position;    // order << 8 | row
};

// 1024 ticks: 17 s of history, far more than any audio buffer holds.
inline constexpr size_t tickLogSize = 1024;

// Zero-initialise it (a global, or `MusicPlayer player{};`) before the first musicPlayerLoad.
struct MusicPlayer {
    char* context;                  // libxmp's xmp_context, nullptr until a module is decoded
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

// ---------------------------------------------------------------------------------------------------
// The audio device
// ---------------------------------------------------------------------------------------------------

// Starts opening the default device on a thread of its own (musicKitOpenAhead, for a backend that
// plays sound when the music kit is going to find a card).  Until audioOpen or audioClose has waited
// for it, no other thread may call SDL.
void audioOpenAhead();
// The default device for 44100 Hz 16-bit stereo, paused, fed from `player`: the one opened ahead,
// once that is done, or else opened now.  False when there is no usable device (no SDL2, no sound
// card, no sound server): the kit then runs its silent clock.
bool audioOpen(MusicPlayer& player);
// Starts the device; the stream's sample 0 is the first it will ask for.
void audioStart();
// Stops taking the stream (the show starts again at another moment): once it returns the player is not
// touched from the device's side until audioStart begins a new stream.
void audioStop();
// The stream sample being heard now (0 before the device's first request).
int64_t audioHeardSamples();
// The stream frames handed to the device since audioStart.
int64_t audioHandedSamples();
// The player's position at a stream sample, read under the device's lock.
uint32_t audioPositionAt(int64_t sample);
// Waits for an opening still under way, then stops and closes the device; the player is no longer
// touched from its thread, and the main thread alone calls SDL.  Nothing to do when none was opened.
void audioClose();
