// audio_unavailable.cpp — the audio device of a native build configured without SDL2's headers: there is
// none to open, so the music kit runs its silent clock, as where libSDL2 cannot be loaded.
#include "sound/sound.h"

namespace {

MusicPlayer* heardFrom;  // the player audioOpen was given

}  // namespace

void audioOpenAhead() {}

bool audioOpen(MusicPlayer& player)
{
    heardFrom = &player;
    return false;
}

// No device opens, so the music kit never starts one; nothing is handed over or heard.
void audioStart() {}

void audioStop() {}

int64_t audioHeardSamples()
{
    return 0;
}

int64_t audioHandedSamples()
{
    return 0;
}

uint32_t audioPositionAt(int64_t sample)
{
    return musicPlayerPositionAt(*heardFrom, sample);
}

void audioClose() {}
