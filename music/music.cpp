// music.cpp — the player interface.
#include "music/music.h"

#include "platform/platform.h"

MusicState music;

void startMusic(uint32_t order)
{
    musicKitPlay(order);
    musicKitSetVolume(63);  // the kit starts at 64
    music.playing = true;
}

void stopMusic()
{
    if (music.playing) {
        musicKitStop();
        music.playing = false;
    }
}

void pollMusicPosition()
{
    const uint32_t position = musicKitPosition();
    music.musicRow = position & 255;
    music.musicOrder = position >> 8 & 255;
}

int32_t demoTime()
{
    // Two's-complement narrowing (defined in C++20): the clock would wrap only after six days.
    return static_cast<int32_t>(musicKitTimer() / 298);
}
