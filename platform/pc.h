// pc.h — the emulated PC's device state and the backends that show it.  Private to platform/ (and to the
// tests and benchmarks that look inside it); the core sees only platform.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Which backend shows the machine.  Chosen once by main() before the program starts.
enum class Backend {
    headless,  // nothing is shown: the tests' machine
    terminal,  // the picture in the terminal (the default)
    recorder,  // PNG frames, a frame log and the audio, on a virtual clock
    window,    // the VGA screen as a monitor showed it, in a window
};

struct PlatformConfig {
    Backend backend = Backend::headless;
    std::string recordDirectory;  // recorder only
    uint32_t fps = 60;            // recorder only: frames per second of music time
    uint64_t frameLimit = 0;      // recorder only: frames to record before the Escape key is "pressed"
};

// Sets the backend up; main() calls it once, before programEntry.  Returns false (after printing one
// line on stderr) when the backend cannot run here.
bool platformStart(const PlatformConfig& config);
const PlatformConfig& platformConfig();

// The console's bytes (code page 437) as they are written to standard output.
std::string cp437ToConsole(const char* text, size_t length);

// ---------------------------------------------------------------------------------------------------
// VGA
// ---------------------------------------------------------------------------------------------------

inline constexpr int textColumns = 80;
inline constexpr int pictureWidth = 160;   // two pixels a cell, side by side
inline constexpr int pictureHeight = 100;  // 100 rows of 4-scanline cells
inline constexpr uint32_t textMemoryBytes = 32768;

struct VgaState {
    std::array<uint8_t, textMemoryBytes> textMemory;  // B800:0000
    std::array<uint8_t, 768> dac;                     // 256 x (r, g, b), 6-bit levels
    std::array<uint8_t, 16> attributePalette;         // attribute controller: colour k -> DAC register
    std::array<uint8_t, 25> crtc;                     // CRT controller registers
    uint8_t crtcIndex;
    uint8_t dacWriteIndex;
    uint8_t dacComponent;  // 0 red, 1 green, 2 blue of the next data write
    bool blinking;         // attribute bit 7 blinks instead of selecting a bright background
};
extern VgaState vga;

// True while the 80 x 100 picture mode is set (4-scanline characters); false on the ordinary console.
bool vgaPictureMode();

// The 160 x 100 picture as it is on screen, 0x00RRGGBB per pixel: each cell through the attribute
// controller and the DAC, 6-bit levels widened to 8 bits with rounding.
void vgaRenderPicture(std::array<uint32_t, pictureWidth * pictureHeight>& pixels);

// 6-bit DAC level to 8 bits, rounded: 0, 21, 42, 63 give 0, 85, 170, 255.
constexpr uint8_t dacTo8Bit(uint8_t level)
{
    return static_cast<uint8_t>(((level & 63) * 259 + 33) >> 6);
}

// ---------------------------------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------------------------------

inline constexpr uint8_t scanEscape = 0x01;

// A key event reaches the data port (backends, and tests).
void keyboardLatch(uint8_t scanCode);

// A terminating signal arrived (async-signal-safe); the port reads Escape from now on.
void keyboardInterrupt();
bool keyboardInterrupted();

// The set-1 make code of a character typed on a terminal, or 0 for a character without one.
uint8_t scanCodeOfCharacter(char c);

// ---------------------------------------------------------------------------------------------------
// Music kit clock
// ---------------------------------------------------------------------------------------------------

inline constexpr int64_t timerHz = 1193182;

// Interval-timer clocks since musicKitPlay, by the kit's clock source.
int64_t musicKitElapsedClocks();

// The song position (order << 8 | row) at a moment, in clocks since musicKitPlay.
uint32_t musicKitPositionAt(int64_t elapsedClocks);

// ---------------------------------------------------------------------------------------------------
// Backend hooks, called by the devices
// ---------------------------------------------------------------------------------------------------

void terminalStart();
void terminalDisplayChanged();  // picture mode entered or left
void terminalFrameDone();
void terminalShutdown();

bool windowStart();
void windowDisplayChanged();
void windowFrameDone();
void windowShutdown();

bool recorderStart();
void recorderFrameDone();
void recorderShutdown();
int64_t recorderElapsedClocks();

// Frames presented since the program started (all backends).
uint64_t platformFramesPresented();
