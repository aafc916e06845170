// music.h — music playback: what the program hands to the module player and what it takes back.
//
// The player is the clock of all animation and of the schedule: demoTime is its timer (1,193,182 Hz)
// divided by 298, about 4004 units a second and near -288 when playback starts; musicOrder and musicRow
// are the song position, refreshed once per presented frame.
#pragma once

#include <cstdint>

struct MusicState {
    uint32_t musicOrder;  // 0..255, as the last pollMusicPosition left it
    uint32_t musicRow;    // 0..255
    bool playing;         // startMusic has run and stopMusic has not
};
extern MusicState music;

// Copies the module image, finds the card through the environment and prepares the player; playback
// does not start.
void loadMusic(const uint8_t* image, uint32_t length);
// Playback from row 0 of the order, master volume 63.
void startMusic(uint32_t order);
// Stops playback and silences the card; nothing happens if playback never started.
void stopMusic();
// musicRow := low byte, musicOrder := high byte of the player's position.
void pollMusicPosition();
// The player's timer / 298, truncated.
int32_t demoTime();
