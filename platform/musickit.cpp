// musickit.cpp — the music kit: card search, and the player's clock and song position.
//
// The player's sequencer is driven by the interval timer: it reads -(65536 + one tick) when playback
// starts, its first tick comes 65536 clocks later, every tick adds 2983615 / tempo clocks and every
// third tick starts a row.  Without a card the sequencer runs all the same, so the clock and the position
// are a function of the time since musicKitPlay alone.
#include <time.h>

#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/platform.h"

extern char** environ;

namespace {

// The song's shape: 24 orders, back to order 12 after the last, 64 rows a pattern, speed 3, tempo 147.
constexpr uint32_t songLength = 24;
constexpr uint32_t restartOrder = 12;
constexpr uint32_t rowsPerPattern = 64;
constexpr uint32_t ticksPerRow = 3;
constexpr int64_t clocksPerTick = 2983615 / 147;  // 20296
constexpr int64_t firstTickClocks = 65536;

struct MusicKit {
    std::string environment;  // the block handed out by musicKitEnvironment
    const uint8_t* module;
    uint32_t moduleLength;
    uint32_t port;
    uint32_t startOrder;
    bool playing;
    int64_t startNanoseconds;  // CLOCK_MONOTONIC at musicKitPlay
};
MusicKit kit;

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool startsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

const char* musicKitEnvironment(uint32_t pspSelector)
{
    if (pspSelector == 0) {
        return nullptr;
    }
    // The emulated machine's environment is the process's, plus the card an emulator with an UltraSound
    // announces when the user has not said otherwise.
    kit.environment.clear();
    bool haveUltrasnd = false;
    for (char** e = environ; *e != nullptr; ++e) {
        haveUltrasnd = haveUltrasnd || startsWith(*e, "ULTRASND=");
        kit.environment.append(*e).push_back('\0');
    }
    if (!haveUltrasnd) {
        kit.environment.append("ULTRASND=240,3,3,5,5").push_back('\0');
    }
    kit.environment.push_back('\0');
    return kit.environment.c_str();
}

uint32_t musicKitFindCard(const char* environment)
{
    if (environment == nullptr) {
        return 0;
    }
    // "ULTRASND=2x0,..." with no "@" after the comma: port 0x200 + 16 * (x & 15).  Positions are only
    // read within the string, so a short string never reaches into the next one.
    for (const char* s = environment; *s != '\0'; s += std::strlen(s) + 1) {
        if (std::strlen(s) >= 13 && startsWith(s, "ULTRASND") && s[8] == '=' && s[9] == '2' &&
            s[11] == '0' && s[12] == ',' && s[13] != '@') {
            return 0x200 + 16 * (static_cast<uint32_t>(s[10]) & 15);
        }
    }
    return 0;
}

int32_t musicKitInit(const uint8_t* module, uint32_t length, uint32_t port)
{
    kit.module = module;
    kit.moduleLength = length;
    kit.port = port;
    return 0;
}

void musicKitPlay(uint32_t order)
{
    kit.startOrder = order;
    kit.playing = true;
    kit.startNanoseconds = monotonicNanoseconds();
}

void musicKitSetVolume(uint32_t) {}

void musicKitStop()
{
    kit.playing = false;
}

int64_t musicKitElapsedClocks()
{
    if (platformConfig().backend == Backend::recorder) {
        return recorderElapsedClocks();
    }
    const int64_t ns = monotonicNanoseconds() - kit.startNanoseconds;
    return ns / 1000000000 * timerHz + ns % 1000000000 * timerHz / 1000000000;
}

uint32_t musicKitPositionAt(int64_t elapsedClocks)
{
    uint64_t rows = 0;  // rows started since playback began, less the first
    if (elapsedClocks >= firstTickClocks) {
        rows = static_cast<uint64_t>((elapsedClocks - firstTickClocks) / clocksPerTick / ticksPerRow);
    }
    uint64_t order = kit.startOrder + rows / rowsPerPattern;
    if (order >= songLength) {
        order = restartOrder + (order - restartOrder) % (songLength - restartOrder);
    }
    return static_cast<uint32_t>(order << 8 | rows % rowsPerPattern);
}

uint32_t musicKitPosition()
{
    return musicKitPositionAt(kit.playing ? musicKitElapsedClocks() : 0);
}

int64_t musicKitTimer()
{
    const int64_t start = -(firstTickClocks + clocksPerTick);
    return kit.playing ? start + musicKitElapsedClocks() : start;
}
