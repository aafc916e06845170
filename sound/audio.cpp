// audio.cpp — the sound output: an SDL2 audio device fed by the music player from its callback, and
// the sample being heard, which is the music kit's clock while the device plays.
//
// SDL gives no latency figure.  When the callback fills a buffer of N frames, the device still holds
// the buffer before it: the sample heard then is the first of that earlier buffer, handed - 2N, and the
// stream moves on at 44100 Hz from there until the next callback.  The estimate never passes the end
// of the earlier buffer and never goes back, so the clock is monotonic even when the device's own clock
// and CLOCK_MONOTONIC disagree a little (SDL's dummy driver runs about 0.8 % fast).
//
// Loading SDL and opening the device take 10 ms or more (a sound server can take longer); a backend
// that plays sound has it done on a thread of its own from the start on, beside the texture
// generation, and audioOpen at the music's load waits for it.  SDL's subsystem set-up is not
// thread-safe: the main thread calls no SDL function until it has joined that thread.
#include "sound/sound.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>

#include "fpu/fpu.h"
#include "host/host.h"
#include "sdl/sdl_library.h"

namespace {

struct AudioOutput {
    SDL_AudioDeviceID device;  // 0: none open
    MusicPlayer* player;
    std::mutex lock;           // guards the player and the fields below
    int64_t handed;            // frames handed to the device since audioStart
    int64_t lastRequest;       // frames of the last callback
    int64_t callbackNs;        // CLOCK_MONOTONIC at the last callback
    int64_t heard;             // the last estimate given out
    pthread_t opener;          // opening the device ahead (audioOpenAhead), until joined
    bool opening;              // `opener` runs or has ended unjoined
};
AudioOutput output;

void fillDeviceBuffer(void*, Uint8* stream, int bytes)
{
    // SDL's thread inherits the program's toward-zero rounding; the player wants the ordinary mode.
    fpuDefaultMode();
    const size_t frames = static_cast<size_t>(bytes) / (2 * sizeof(int16_t));
    const int64_t now = monotonicNowNs();
    std::lock_guard<std::mutex> hold(output.lock);
    musicPlayerRender(*output.player, reinterpret_cast<int16_t*>(stream), frames);
    output.handed += static_cast<int64_t>(frames);
    output.lastRequest = static_cast<int64_t>(frames);
    output.callbackNs = now;
}

// Opens the device, paused, with standard error sent to the null device: the sound libraries below SDL
// report a missing card or server there ("ALSA lib ... cannot find card"), and the program's console
// shows nothing but its own lines.  The redirect is the whole process's, not this thread's: the
// program's own lines to standard error wait on the lock meanwhile instead of being lost.
void openDevice()
{
    const SdlLibrary& sdl = sdlLibrary();
    if (!sdl.loaded) {
        return;  // no SDL: silent, as without a sound card
    }
    const StandardErrorLock console;
    const OutputRedirect quiet(standardError, hostNullDevice);
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(audioRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;  // 11.6 ms a buffer
    wanted.callback = fillDeviceBuffer;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, the player always sees 44100 Hz.
    // Paused, the device plays silence and does not call `fillDeviceBuffer`, which has no player yet.
    output.device = sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    // Without a device the subsystem stays up, idle, until the process ends: quitting it would wait for
    // SDL's ALSA hot-plug thread, which sleeps in steps of 100 ms, and hold up the start that long.
}

void* openerMain(void*)
{
    // Threads start in the mode of the one that made them; SDL's threads start in this one's.
    fpuDefaultMode();
    openDevice();
    // SDL keeps its error text in storage of each thread that it frees only for threads of its own.
    if (sdlLibrary().loaded) {
        sdlLibrary().TLSCleanup();
    }
    return nullptr;
}

// After this no other thread is in SDL's set-up.
void finishOpening()
{
    if (output.opening) {
        pthread_join(output.opener, nullptr);
        output.opening = false;
    }
}

}  // namespace

void audioOpenAhead()
{
    // Without the thread audioOpen opens the device itself, later and on the main thread.
    output.opening = pthread_create(&output.opener, nullptr, openerMain, nullptr) == 0;
}

bool audioOpen(MusicPlayer& player)
{
    if (output.opening) {
        finishOpening();
    } else if (output.device == 0) {
        openDevice();
    }
    std::lock_guard<std::mutex> hold(output.lock);
    output.player = &player;
    return output.device != 0;
}

void audioStop()
{
    if (output.device != 0) {
        sdlLibrary().PauseAudioDevice(output.device, 1);  // returns once a running callback has
    }
}

void audioStart()
{
    {
        std::lock_guard<std::mutex> hold(output.lock);
        output.handed = 0;
        output.lastRequest = 0;
        output.callbackNs = 0;
        output.heard = 0;
    }
    sdlLibrary().PauseAudioDevice(output.device, 0);
}

int64_t audioHeardSamples()
{
    const int64_t now = monotonicNowNs();
    std::lock_guard<std::mutex> hold(output.lock);
    if (output.lastRequest == 0) {
        return 0;  // the device has not asked for anything yet: the stream has not begun
    }
    const int64_t playing = output.handed - 2 * output.lastRequest;  // first frame of the buffer heard now
    const int64_t since = std::max<int64_t>(0, now - output.callbackNs);
    int64_t heard = playing + since / 1000000 * audioRate / 1000 + since % 1000000 * audioRate / 1000000000;
    heard = std::min(heard, output.handed - output.lastRequest);
    output.heard = std::max({output.heard, heard, int64_t{0}});
    return output.heard;
}

int64_t audioHandedSamples()
{
    std::lock_guard<std::mutex> hold(output.lock);
    return output.handed;
}

uint32_t audioPositionAt(int64_t sample)
{
    std::lock_guard<std::mutex> hold(output.lock);
    return musicPlayerPositionAt(*output.player, sample);
}

void audioClose()
{
    finishOpening();
    if (output.device != 0) {
        sdlLibrary().CloseAudioDevice(output.device);  // waits for a running callback to return
        output.device = 0;
        // Not SDL_QuitSubSystem: on the way out it would only wait for the hot-plug thread.
    }
}
