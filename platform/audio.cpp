// audio.cpp — the sound output: an SDL2 audio device fed by the music player from its callback, and
// the sample being heard, which is the music kit's clock while the device plays.
//
// SDL gives no latency figure.  When the callback fills a buffer of N frames, the device still holds
// the buffer before it: the sample heard then is the first of that earlier buffer, handed - 2N, and the
// stream moves on at 44100 Hz from there until the next callback.  The estimate never passes the end
// of the earlier buffer and never goes back, so the clock is monotonic even when the device's own clock
// and CLOCK_MONOTONIC disagree a little (SDL's dummy driver runs about 0.8 % fast).
#include "platform/audio.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "fpu/fpu.h"
#include "platform/redirect.h"

namespace {

struct AudioOutput {
    SDL_AudioDeviceID device;  // 0: none open
    MusicPlayer* player;
    std::mutex lock;           // guards the player and the fields below
    int64_t handed;            // frames handed to the device since audioStart
    int64_t lastRequest;       // frames of the last callback
    int64_t callbackNs;        // CLOCK_MONOTONIC at the last callback
    int64_t heard;             // the last estimate given out
};
AudioOutput output;

void fill(void*, Uint8* stream, int bytes)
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

// Runs `open` with standard error sent to /dev/null: the sound libraries below SDL report a missing
// card or server there ("ALSA lib ... cannot find card"), and the program's console shows nothing but
// its own lines.  Called at start-up, while the program has no other thread.
template <class Open>
bool quietly(Open open)
{
    const OutputRedirect quiet(STDERR_FILENO, "/dev/null");
    return open();
}

bool openDevice(MusicPlayer& player)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(audioRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;  // 11.6 ms a buffer
    wanted.callback = fill;
    SDL_AudioSpec obtained{};
    output.player = &player;
    // No changes allowed: SDL converts to whatever the hardware takes, the player always sees 44100 Hz.
    output.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    // Without a device the subsystem stays up, idle, until the process ends: quitting it would wait for
    // SDL's ALSA hot-plug thread, which sleeps in steps of 100 ms, and hold up the start that long.
    return output.device != 0;
}

}  // namespace

bool audioOpen(MusicPlayer& player)
{
    return quietly([&player] { return openDevice(player); });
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
    SDL_PauseAudioDevice(output.device, 0);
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
    if (output.device != 0) {
        SDL_CloseAudioDevice(output.device);  // waits for a running callback to return
        output.device = 0;
        // Not SDL_QuitSubSystem: on the way out it would only wait for the hot-plug thread.
    }
}
