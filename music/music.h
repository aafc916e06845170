// music.h — music playback: what the program hands to the module player and what it takes back.
//
// The player is the clock of all animation and of the schedule: demoTime is its timer (1,193,182 Hz)
// divided by 298, about 4004 units a second and near -288 when playback starts; musicOrder and musicRow
// are the song position, refreshed once per presented frame.
#pragma once

#include <array>
#include <cstdint>

// Room for the module image: the player keeps using the copy, so it lives as long as the program.
inline constexpr uint32_t musicModuleCapacity = 65536;

struct MusicState {
    uint32_t musicOrder;  // 0..255, as the last pollMusicPosition left it
    uint32_t musicRow;    // 0..255
    bool playing;         // startMusic has run and stopMusic has not
    uint32_t moduleLength;  // bytes of the image in MusicModuleBuffer (0: none, or it did not fit)
    std::array<uint8_t, musicModuleCapacity> MusicModuleBuffer;  // the player's copy of the image
};
extern MusicState music;

// Copies the module image into MusicModuleBuffer, finds the card through the environment behind the
// program's PSP selector and prepares the player; playback does not start.  An image larger than the buffer
// is not copied: the player gets nothing to play and the music runs silently with unchanged timing.
void loadMusic(const uint8_t* image, uint32_t length, uint32_t pspSelector);
// Playback from row 0 of the order, master volume 63.
void startMusic(uint32_t order);
// Stops playback and silences the card; nothing happens if playback never started.
void stopMusic();
// musicRow := low byte, musicOrder := high byte of the player's position.
void pollMusicPosition();
// The player's timer / 298, truncated.
int32_t demoTime();
