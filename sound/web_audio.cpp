// web_audio.cpp — the audio device of the web build: the page plays the stream (web/page/page.js, through
// an AudioWorklet or a ScriptProcessor, audio-worklet.js), which the player renders here, ahead, on the
// page's one thread, and the page tells which sample of it is being heard: the music kit's clock.
//
// The stream is kept about 186 ms ahead of the sample heard, topped up whenever the clock is read (at
// every frame) once a piece worth handing over is missing: room for a few frames the browser is late
// with.  The page's estimate never passes what was handed over, so when the stream runs dry the clock
// stops with it and the picture waits for the sound, as on SDL's device.  Under node (the recorder) no
// device is opened: the recorder keeps the clock itself.
#include <emscripten.h>

#include <vector>

#include "fpu/fpu.h"
#include "sound/sound.h"

namespace {

constexpr int64_t aheadFrames = 8192;     // 186 ms at 44100 Hz
constexpr int64_t smallestPiece = 1024;   // 23 ms: fewer, larger messages to the audio thread

struct WebAudio {
    MusicPlayer* player;
    bool started;                // audioStart has run: the stream is being handed over
    int64_t handed;              // stream frames handed to the page since audioStart
    std::vector<int16_t> piece;  // the frames being handed over, stereo
};
WebAudio output;

// The page's side (web/page/page.js, Module.page): whether it takes the stream (it plays it where the
// browser gives it a way to, and keeps its clock where not, or while sound is blocked or the show
// paused), the stream's start, a piece of it, and the stream sample heard now.
EM_JS(int, pageSoundAvailable, (), { return Module.page.soundAvailable() ? 1 : 0; });
EM_JS(void, pageSoundStart, (double showSample), { Module.page.soundStart(showSample); });
EM_JS(void, pageSoundPush, (const int16_t* frames, int count), { Module.page.soundPush(frames, count); });
EM_JS(double, pageSoundHeard, (), { return Module.page.soundHeard(); });

void topUp(int64_t heard)
{
    const int64_t missing = heard + aheadFrames - output.handed;
    if (missing < smallestPiece) {
        return;
    }
    output.piece.resize(static_cast<size_t>(missing) * 2);
    // The player renders in the ordinary floating-point mode, as on every other device.
    fpuDefaultMode();
    musicPlayerRender(*output.player, output.piece.data(), static_cast<size_t>(missing));
    fpuInit();
    pageSoundPush(output.piece.data(), static_cast<int>(missing));
    output.handed += missing;
}

}  // namespace

// Nothing to open ahead: the page made its audio context in the gesture that started it.
void audioOpenAhead() {}

bool audioOpen(MusicPlayer& player)
{
    output.player = &player;
    return pageSoundAvailable() != 0;  // the page takes the stream and keeps its clock
}

// The first piece is rendered at the first reading of the clock, not here: the player's volume is set
// just after the start, and its first tick must be played at that volume, as on every other device.
// The page is told the show's moment of the stream's first sample (what the player has rendered so
// far: 0 from the start, the moment caught up with after --from or a seek), so that it shows the show's
// time, not the stream's.
void audioStart()
{
    output.handed = 0;
    output.started = true;
    pageSoundStart(static_cast<double>(output.player->produced));
}

// What was handed over plays out; the page's soundStart at the next audioStart drops what is left.
void audioStop()
{
    output.started = false;
}

int64_t audioHeardSamples()
{
    if (!output.started) {
        return 0;
    }
    const auto heard = static_cast<int64_t>(pageSoundHeard());
    topUp(heard);
    return heard;
}

int64_t audioHandedSamples()
{
    return output.handed;
}

uint32_t audioPositionAt(int64_t sample)
{
    return musicPlayerPositionAt(*output.player, sample);
}

// The page closes its audio context when the program ends; the stream handed over plays out until then.
void audioClose()
{
    output.started = false;
}
