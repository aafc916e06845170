// platform.h — every call the program makes into the machine it runs on.
//
// The intro ran on a PC under DOS: it printed through DOS, opened a few files in the current directory,
// switched the VGA to an 80 x 100 cell text mode, wrote text memory and the DAC, sampled the keyboard's
// data port and let a music-player kit drive a sound card and the interval timer.  This layer emulates
// exactly those devices; a backend (the terminal, a window, or the recorder) shows their state.  The core
// includes no other platform header.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// DOS
// ---------------------------------------------------------------------------------------------------

// Int 21h function 09h: prints the string up to (not including) its "$".  Code page 437 characters
// above 127 are shown as their Unicode equivalents on a UTF-8 console.  Called by start-up for the
// credit line, by the texture generator for its progress marks and by fatalExit for the exit word.
void dosPrintString(const char* text);

// Int 21h function 4Ch: ends the process with the given status.  Called only by fatalExit.
[[noreturn]] void dosTerminate(uint8_t status);

// The selector of the program's Program Segment Prefix, which leads to its environment block.  Called
// once at entry (ProgramState::savedPspSelector).
uint32_t dosPspSelector();

// File services (int 21h 3Ch create, 3Dh open for reading, 3Fh read, 40h write, 42h seek from the start,
// 3Eh close), on files of the current directory.  Handles are positive; -1 means failure.  No call
// blocks: only regular files can be opened for reading (a directory, a FIFO or a device counts as
// absent), and a created file appears under its name only when it is closed whole, replacing what was
// there (a symlink itself, not its target); a created file that cannot be written whole is not saved,
// and one line on stderr names it and the reason.  Called by the texture generator for its marker test
// and its texture files, each file closed within the same call.
int32_t dosCreateFile(const char* name);
int32_t dosOpenFile(const char* name);
int32_t dosReadFile(int32_t handle, void* buffer, uint32_t count);  // bytes read, or -1
int32_t dosWriteFile(int32_t handle, const void* buffer, uint32_t count);  // bytes written, or -1
bool dosSeekFile(int32_t handle, uint32_t offset);
void dosCloseFile(int32_t handle);

// ---------------------------------------------------------------------------------------------------
// BIOS video and the VGA
// ---------------------------------------------------------------------------------------------------

// Int 10h AH = 00h: only mode 3 (80 x 25 colour text) exists.  Clears text memory to grey spaces,
// resets the character height to 16 scanlines and turns blinking back on.  Called by initTextDisplay
// and by shutdownSystems (which returns the console to the user).
void biosSetVideoMode(uint8_t mode);

// Int 10h AX = 1003h: attribute bit 7 blinks (true) or selects bright backgrounds (false).  Called by
// initTextDisplay.
void biosSetBlinking(bool blinking);

// OUT to a VGA port: 3D4h/3D5h CRT controller index and data (register 9, Maximum Scan Line, sets the
// character height), 3C8h DAC write index, 3C9h DAC data (red, green, blue, 6 bits each, then the index
// advances).  Called by initTextDisplay and the palette uploads.
void vgaOut(uint16_t port, uint8_t value);

// Colour text memory at 0xB8000: 32 KB of (character, attribute) pairs, 80 per row.  Written by
// presentFrame and presentIndexed.
uint8_t* vgaTextMemory();

// The program has written a whole frame into text memory.  The backend shows it now; like a wait for
// vertical retrace it may block until its next refresh.  The recorder moves its clock on by one frame
// here.  Called by presentFrame and presentIndexed after the cells, before the keyboard is sampled.
void vgaFrameDone();

// Whether the next frame is to be shown.  False while the show catches up with the moment it was asked
// to start at (--from): those frames take their steps but are passed (vgaFramePassed), not drawn.
bool vgaFrameWanted();
// A frame is over that was not shown: the clock moves on by one frame as at vgaFrameDone, and nothing is
// shown.  Called by passFrame in place of vgaFrameDone.
void vgaFramePassed();

// ---------------------------------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------------------------------

// IN from port 60h: the most recent scan code (set 1; bit 7 set on a release where the backend knows
// of releases).  It stays until the next key event.  Never waits.  Called by checkExitKey once per
// presented frame.
uint8_t keyboardReadPort();

// ---------------------------------------------------------------------------------------------------
// The music kit: module player, sound output, and the interval timer that is the program's clock
// ---------------------------------------------------------------------------------------------------

// The environment block of the program (strings, each ended by a zero byte, the block ended by an empty
// string) reached through the PSP selector, or nullptr if there is none.  Called by loadMusic.
const char* musicKitEnvironment(uint32_t pspSelector);

// The UltraSound's base port from the first "ULTRASND" string of the environment, or 0 for no card.
// Called by loadMusic.
uint32_t musicKitFindCard(const char* environment);

// Decodes the module image (kept by the caller for the life of the program) and prepares the card on
// the given port (0: no card, silent).  Called once by loadMusic.  The result is not used.
int32_t musicKitInit(const uint8_t* module, uint32_t length, uint32_t port);

// Starts playback at row 0 of the given order; the timer starts at -(65536 + one tick).  Called by
// startMusic.
void musicKitPlay(uint32_t order);

// Master volume 0..64 (the kit starts at 64).  Called by startMusic.
void musicKitSetVolume(uint32_t volume);

// Stops playback and silences the card.  Called by stopMusic on the way out.
void musicKitStop();

// The position being heard: order in bits 8..15, row in bits 0..7.  Called by pollMusicPosition.
uint32_t musicKitPosition();

// True once after the viewer has asked for the show from another moment (a seek in the web page): the
// music and its clock have started again from their beginning, and the show starts again at its first
// phase, catching up with the moment (vgaFrameWanted).  Called by the schedule at every frame.
bool musicKitRestarted();

// The interval timer in 1,193,182 Hz clocks, locked to the player: -(65536 + one tick) at musicKitPlay.
// 64 bits wide, so the clock runs on for days instead of wrapping after half an hour.  Called by
// demoTime.
int64_t musicKitTimer();

// The program reads the timer in units of this many clocks (demoTime, about 4004 units a second).
inline constexpr int64_t clocksPerDemoTimeUnit = 298;
