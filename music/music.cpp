// music.cpp — the player interface.
#include "music/music.h"

#include <cstring>

#include "platform/platform.h"

MusicState music;

void loadMusic(const uint8_t* image, uint32_t length, uint32_t pspSelector)
{
    music.moduleLength = length <= musicModuleCapacity ? length : 0;
    if (music.moduleLength > 0) {
        std::memcpy(music.MusicModuleBuffer.data(), image, music.moduleLength);
    }
    const uint32_t port = musicKitFindCard(musicKitEnvironment(pspSelector));
    musicKitInit(music.MusicModuleBuffer.data(), music.moduleLength, port);  // the result is not used
}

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
    return static_cast<int32_t>(musicKitTimer() / clocksPerDemoTimeUnit);
}
