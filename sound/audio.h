// audio.h — the SDL2 audio device that plays the music player's stream.  Private to platform/.
#pragma once

#include <cstdint>

#include "sound/music_player.h"

// Starts opening the default device on a thread of its own (platformOpenSoundAhead, for a backend
// that plays sound when the music kit is going to find a card).  Until audioOpen or audioClose has
// waited for it, no other thread may call SDL.
void audioOpenAhead();
// The default device for 44100 Hz 16-bit stereo, paused, fed from `player`: the one opened ahead,
// once that is done, or else opened now.  False when there is no usable device (no SDL2, no sound
// card, no sound server): the kit then runs its silent clock.
bool audioOpen(MusicPlayer& player);
// Starts the device; the stream's sample 0 is the first it will ask for.
void audioStart();
// The stream sample being heard now (0 before the device's first request).
int64_t audioHeardSamples();
// The stream frames handed to the device since audioStart.
int64_t audioHandedSamples();
// The player's position at a stream sample, read under the device's lock.
uint32_t audioPositionAt(int64_t sample);
// Waits for an opening still under way, then stops and closes the device; the player is no longer
// touched from its thread, and the main thread alone calls SDL.  Nothing to do when none was opened.
void audioClose();
