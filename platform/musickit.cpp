// musickit.cpp — the music kit: card search, the player and the clock it drives.
//
// The timer reads -(65536 + one tick) when playback starts, its first tick comes 65536 clocks later,
// every tick adds 2983615 / tempo clocks and every `speed`-th tick starts a row.  The kit counts time in
// samples of the player's 44100 Hz stream (a tick is exactly 750 of them at tempo 147): with a card the
// sample being heard, without one the time since musicKitPlay on CLOCK_MONOTONIC, recording the
// recorder's frames.  One function turns that count into the timer (musicKitTimerAt) and one into the
// position (songPositionAt, the sound's timing rule), so all three clocks agree to the sample.

#include <algorithm>
#include <cstring>
#include <string>

#include "fpu/fpu.h"
#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "sound/sound.h"

extern char** environ;

namespace {

enum class ClockSource {
    silent,    // no card, or no usable audio device: CLOCK_MONOTONIC
    device,    // the audio device's consumption of the stream
    backend,   // the backend's virtual clock (the recorder's); the stream is rendered offline
};

struct MusicKit {
    std::string environment;  // the block handed out by musicKitEnvironment
    uint32_t port;            // 0: no card
    bool decoded;             // the module is loaded into the player
    ClockSource clock;
    uint32_t startOrder;
    bool playing;
    int64_t startNanoseconds;  // CLOCK_MONOTONIC at the first frame shown (silent clock)
    MusicPlayer player;        // the decoded module and its renderer
    // Catching up with the moment the show starts at: frames passed at `passRate` until `firstFrame`;
    // the clock source then counts on from that frame's moment.
    uint64_t passed;
    uint64_t firstFrame;
    FrameRate passRate;
    std::vector<int16_t> unheard;  // the sound rendered while catching up, thrown away
    // A jump to another moment: the show is to start again (musicKitRestarted); asked before
    // playback, the moment playback starts at instead of platformStartSample().
    bool restarted;
    bool startMoved;
    int64_t movedStart;
};
MusicKit kit;

// Renders the stream up to `until` as the recorder does, without keeping it: the player ends exactly
// where a continuous run is at that sample (its own settings; cheaper ones would not leave the same
// voices behind).
void renderUnheard(int64_t until)
{
    kit.unheard.clear();
    musicKitRenderOffline(until, kit.unheard);
}

bool catchingUp()
{
    return kit.passed < kit.firstFrame;
}

// The moment of the frames passed: while catching up the clock itself, then (all are passed) the moment
// of the first frame shown, which the clock source counts on from.
int64_t passedMoment()
{
    return frameMoment(kit.passed, kit.passRate);
}

// The first frame to be shown has come, and the stream is rendered up to its moment: the clock source
// starts counting from there.
void endCatchUp()
{
    kit.startNanoseconds = monotonicNowNs();
    if (kit.clock == ClockSource::device) {
        audioStart();
    }
}

// The song from `startOrder`'s row 0 and the frames passed from the first, up to the one at or after
// the stream sample.
void startFrom(int64_t startSample)
{
    musicPlayerStart(kit.player, kit.startOrder);
    kit.passed = 0;
    kit.firstFrame = firstFrameFrom(startSample, kit.passRate);
    if (!catchingUp()) {
        endCatchUp();
    }
}

bool startsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

const SongShape& musicKitSongShape()
{
    return kit.player.shape;
}

int64_t musicKitTimerAt(const SongShape& shape, int64_t heard)
{
    if (heard < leadingSilenceSamples) {
        return -(firstTickClocks + shape.clocksPerTick) + std::max<int64_t>(0, heard) * timerHz / audioRate;
    }
    const int64_t ticks = (heard - leadingSilenceSamples) / shape.samplesPerTick;
    const int64_t within = (heard - leadingSilenceSamples) % shape.samplesPerTick;
    // A tick of the stream (750 samples) is a little shorter than one of the timer (20296 clocks =
    // 750.18 samples): the timer runs at its own rate within the tick and starts the next one on time.
    return (ticks - 1) * shape.clocksPerTick + std::min(within * timerHz / audioRate, shape.clocksPerTick - 1);
}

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
    // "ULTRASND=2x0,..." with no "@" after the comma: port 0x200 + 16 * (x & 15).  The tests run left to
    // right and stop at the first that fails, so a string's zero byte ends them before anything beyond
    // it is read.
    for (const char* s = environment; *s != '\0'; s += std::strlen(s) + 1) {
        if (startsWith(s, "ULTRASND") && s[8] == '=' && s[9] == '2' && s[10] != '\0' && s[11] == '0' &&
            s[12] == ',' && s[13] != '@') {
            return 0x200 + 16 * (static_cast<uint32_t>(s[10]) & 15);
        }
    }
    return 0;
}

int32_t musicKitInit(const uint8_t* module, uint32_t length, uint32_t port)
{
    kit.port = port;
    kit.decoded = musicPlayerLoad(kit.player, module, length);
    const BackendHooks& backend = platformBackend();
    kit.clock = ClockSource::silent;
    if (backend.musicClock != nullptr) {
        kit.clock = ClockSource::backend;
    } else if (backend.playsSound && port != 0 && kit.decoded && audioOpen(kit.player)) {
        kit.clock = ClockSource::device;
    }
    if (kit.clock != ClockSource::device) {
        audioClose();  // a device opened ahead for a song it will not play is waited for and given back
    }
    return kit.decoded ? 0 : -1;
}

void musicKitOpenAhead()
{
    // After the backend's start, because the window's SDL set-up on this thread must be over before
    // SDL is entered on another; and only if the kit is going to find a card (ULTRASND=none opens
    // nothing).
    if (platformBackend().playsSound && musicKitFindCard(musicKitEnvironment(dosPspSelector())) != 0) {
        audioOpenAhead();
    }
}

void musicKitPlay(uint32_t order)
{
    kit.startOrder = order;
    kit.playing = true;
    kit.passRate = kit.clock == ClockSource::backend && platformBackend().frameRate != nullptr
                       ? platformBackend().frameRate()
                       : vgaRefreshRate;
    startFrom(kit.startMoved ? kit.movedStart : platformStartSample());
}

void musicKitRestartAt(int64_t startSample)
{
    if (!kit.playing) {
        kit.startMoved = true;
        kit.movedStart = startSample;
        return;
    }
    if (kit.clock == ClockSource::device) {
        audioStop();
    }
    kit.restarted = true;
    startFrom(startSample);
}

bool musicKitRestarted()
{
    const bool restarted = kit.restarted;
    kit.restarted = false;
    return restarted;
}

bool musicKitCatchingUp()
{
    return kit.playing && catchingUp();
}

void musicKitFramePassed()
{
    if (!musicKitCatchingUp()) {
        return;
    }
    ++kit.passed;
    // Rendered frame by frame, so that the positions the frames read come from the player's log as
    // they do in a run from the start.
    renderUnheard(passedMoment());
    if (!catchingUp()) {
        endCatchUp();
    }
}

void musicKitSetVolume(uint32_t volume)
{
    // Read by the player at each tick, on whichever thread renders.
    kit.player.volume.store(std::min<uint32_t>(volume, 64), std::memory_order_relaxed);
}

void musicKitStop()
{
    if (kit.clock == ClockSource::device) {
        audioClose();
    }
    kit.playing = false;
}

int64_t musicKitHeardSamples()
{
    if (!kit.playing) {
        return 0;
    }
    if (catchingUp()) {
        return passedMoment();
    }
    switch (kit.clock) {
    case ClockSource::device: return passedMoment() + audioHeardSamples();
    case ClockSource::backend: return platformBackend().musicClock();
    case ClockSource::silent: break;
    }
    const int64_t ns = monotonicNowNs() - kit.startNanoseconds;
    return passedMoment() + ns / 1000000000 * audioRate + ns % 1000000000 * audioRate / 1000000000;
}

void musicKitRenderOffline(int64_t until, std::vector<int16_t>& out)
{
    if (!kit.playing || until <= kit.player.produced) {
        return;
    }
    const size_t frames = static_cast<size_t>(until - kit.player.produced);
    const size_t at = out.size();
    out.resize(at + 2 * frames);
    if (kit.port != 0) {
        // The player renders in the ordinary floating-point mode, as it does on the audio device's
        // thread, so the recording holds exactly the sound that is played.
        fpuDefaultMode();
        musicPlayerRender(kit.player, out.data() + at, frames);
        fpuInit();
    } else {
        kit.player.produced = until;  // no card: silence, and the stream's count moves on all the same
    }
}

uint32_t musicKitPosition()
{
    const int64_t heard = musicKitHeardSamples();
    if (catchingUp() && kit.port != 0 && kit.decoded) {
        return musicPlayerPositionAt(kit.player, heard);  // no device is playing yet
    }
    switch (kit.clock) {
    case ClockSource::device: return audioPositionAt(heard);
    case ClockSource::backend:
        if (kit.port != 0) {
            return musicPlayerPositionAt(kit.player, heard);
        }
        break;
    case ClockSource::silent: break;
    }
    return songPositionAt(kit.player.shape, kit.startOrder, heard);
}

int64_t musicKitTimer()
{
    return musicKitTimerAt(kit.player.shape, musicKitHeardSamples());
}
