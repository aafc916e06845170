// pc.h — the emulated PC's device state, and what a backend (terminal/, window/, recorder/, web/: the
// ways to watch) sees of it and gives it: its record and its hooks.  For the backends, the entry (app/)
// and the tests and benchmarks that look inside the machine; the core sees only platform.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SongShape;  // sound/sound.h

// Frames per second of music time, as a fraction: whole numbers, or the VGA's 70.087 Hz.  The
// recorder's frames, and the frames the music kit passes while the show catches up with a moment.
struct FrameRate {
    uint32_t numerator = 60;
    uint32_t denominator = 1;
};
// 28.322 MHz dot clock, 900 x 449 dots a refresh: 28322000 / 404100 Hz, in lowest terms.
inline constexpr FrameRate vgaRefreshRate{283220, 4041};

// The stream sample that frame n shows at a rate: n / rate seconds of music time, truncated to a sample.
int64_t frameMoment(uint64_t n, FrameRate rate);
// The first frame at a rate whose moment is at or after the stream sample.
uint64_t firstFrameFrom(int64_t sample, FrameRate rate);

// A backend could not do its work (its reason is already on standard error): the process ends with
// status 1 whatever the program asks for.
void platformFail();
bool platformFailed();

// A mode set starts a clean screen: the console's next output begins a line of its own (a line break
// when the cursor is not at the start of one).  Async-signal-safe.
void consoleNewScreen();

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
    uint64_t framesPresented;  // vgaFrameDone calls since the program started
};
extern VgaState vga;

// True while the 80 x 100 picture mode is set (4-scanline characters); false on the ordinary console.
bool vgaPictureMode();

// The 16 attribute colours as on screen, 0x00RRGGBB: colour k through the attribute controller to its
// DAC register, 6-bit levels widened to 8 bits with rounding.
std::array<uint32_t, 16> vgaAttributeColours();

// The 160 x 100 picture as colour numbers 0..15 (the attribute nibble each pixel shows); the half blocks
// 0xDD, 0xDE and the full block 0xDB light their halves, every other character shows its background.
void vgaRenderColourNumbers(std::array<uint8_t, pictureWidth * pictureHeight>& pixels);

// The 160 x 100 picture as it is on screen, 0x00RRGGBB per pixel: each cell through the attribute
// controller and the DAC, 6-bit levels widened to 8 bits with rounding.
void vgaRenderPicture(std::array<uint32_t, pictureWidth * pictureHeight>& pixels);

// The dots the VGA sends to the monitor in the picture mode: mode 3 is 720 x 400, 80 columns of 9-dot
// cells, here 100 rows of 4 scanlines.  The left half block 0xDD is 0xF0 on every glyph row and, being one
// of the line-graphics characters 0xC0..0xDF, repeats its eighth column into the ninth, which is off: a
// cell shows 4 foreground dots and 5 background dots.  0x00RRGGBB per dot, row-major.  The window and
// the video capture both show this raster.
inline constexpr int rasterWidth = 720;
inline constexpr int rasterHeight = 400;
using VgaRaster = std::array<uint32_t, rasterWidth * rasterHeight>;
void vgaRenderRaster(VgaRaster& dots);
// The raster's first scanline of each row of cells (the other three are the same), 720 x 100, each dot
// in `colours` of its colour number: the 16 attribute colours in whatever form the caller's screen takes.
using VgaCellScanlines = std::array<uint32_t, rasterWidth * pictureHeight>;
void vgaRenderCellScanlines(VgaCellScanlines& dots, const std::array<uint32_t, 16>& colours);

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
// Music kit: the module player, its sound output and its clock
//
// Everything is counted in samples of the sound's stream (sound/sound.h) since musicKitPlay.  The clock
// is the sample being heard: from the audio device's consumption when there is one, from
// CLOCK_MONOTONIC when there is none (the same timer and positions for the same elapsed time), from the
// recorder's frame count when recording.
// ---------------------------------------------------------------------------------------------------

// The shape the kit is using (the module's after musicKitInit); SongShape is sound/sound.h's, for the
// tests that read it.
const SongShape& musicKitSongShape();

// For a backend that plays sound: starts opening the sound device on a thread of its own, so that
// loading SDL and its sound libraries overlaps the texture generation.  Called by main() after
// platformStart and after the program's worker threads exist: while the loader is busy on the other
// thread, making a thread waits for it.  Without it, the music's load opens the device itself.
void musicKitOpenAhead();

// The timer at a moment, in samples heard since musicKitPlay: -(65536 + one tick) at 0, the tick's
// start value at each tick's first sample, running at 1,193,182 Hz in between.
int64_t musicKitTimerAt(const SongShape& shape, int64_t heardSamples);

// Samples heard since musicKitPlay, by the kit's clock source (0 when not playing).
int64_t musicKitHeardSamples();

// The show catching up with the moment it starts at (platformStart's startSample): while true, frames
// are passed, not shown, and the clock is the passed frames' (at the backend's frameRate, else the
// VGA's).  musicKitFramePassed moves it
// on by one frame, renders the sound up to there without output, and at the first frame to be shown
// starts the clock source from that frame's moment.
bool musicKitCatchingUp();
void musicKitFramePassed();
// The viewer jumps to another moment (the page's seek): the song from its start again and the frames
// passed again up to the moment, the sound device silent meanwhile; the program's show begins again at
// its first phase (musicKitRestarted).  Before playback has started it only moves the start.
void musicKitRestartAt(int64_t startSample);

// The recorder's sound: appends the stereo stream (left, right, 16-bit) up to sample `until` since
// musicKitPlay to `out`; silence when there is no card.  Called by the recorder at each frame.
void musicKitRenderOffline(int64_t until, std::vector<int16_t>& out);

// ---------------------------------------------------------------------------------------------------
// Backends
//
// A backend is one way to watch the machine: a folder of its own (terminal/, window/, recorder/, web/)
// whose public header gives its record (Backend below) and its settings.  app/ walks one table of the
// records to read the command line, choose the backend and start it; platformStart takes the chosen
// one's hooks, and from then on the devices call through them and never ask which backend runs:
// biosSetVideoMode and the CRT controller call pictureModeChanged, vgaFrameDone calls frameDone,
// dosPrintString calls clearForConsole and consoleWritten, dosTerminate calls shutdown, the music kit
// takes its clock from musicClock.  A hook left nullptr does nothing.
// ---------------------------------------------------------------------------------------------------

struct BackendHooks {
    // Sets the backend up, once, before the program starts; false (after one line on stderr) when it
    // cannot start after all (no window opens).
    bool (*start)();
    // The picture mode was entered or left (vgaPictureMode has changed).
    void (*pictureModeChanged)();
    // A whole frame is in text memory: show it; may block until the next refresh, as vsync does.
    void (*frameDone)();
    // The process is about to end: give the terminal, the window or the files back.
    void (*shutdown)();
    // Samples of music time shown so far, for a backend with a virtual clock that renders the sound
    // offline (musicKitRenderOffline) at its frames; nullptr: the music kit keeps real time.
    int64_t (*musicClock)();
    // The rate of that virtual clock's frames, at which the show catches up with its starting moment;
    // nullptr: the VGA's refresh.
    FrameRate (*frameRate)();
    // The music kit plays the soundtrack on the audio device when there is a card (else it is silent,
    // on the real-time clock).
    bool playsSound;
    // Async-signal-safe, for the signal handlers (app/signals.cpp): give the console back as the user
    // had it (before the process stops or dies), and take it again after a stop.  nullptr: nothing to do.
    void (*restoreForSignal)();
    void (*retakeAfterStop)();
    // The DOS console is about to print: what the backend drew over it (the recorder's progress line)
    // is taken away first.
    void (*clearForConsole)();
    // The DOS console has printed: a backend that shows it in its own time can show it now (the web
    // page, which draws nothing until the program gives the browser its thread back).
    void (*consoleWritten)();
};

// One option of a backend's command line: one row for the parser, the manual page and the bash
// completion (its line of --help is in its record's usage text).
struct BackendOption {
    const char* name;         // without the leading "--"
    const char* valueNeeded;  // nullptr: a switch; else what its value is, for "--name needs ..."
    bool chooses;             // giving it chooses its backend (--window); else it is a setting of it
    // Takes the option into the backend's settings: "" or the one line that refuses it.
    std::string (*apply)(const char* value);
    // bash's completion of its value: compgen's arguments ("-d", "-f", "-W 'a b'"), nullptr for none.
    const char* completion;
    // Its entry in the manual page's OPTIONS, in roff, from the line after .TP.
    const char* manual;
};

// A backend's record: what app/ needs to read its options, choose it and start it.
struct Backend {
    const char* name;
    std::span<const BackendOption> options;
    const char* usage;  // its lines of the usage text, each "kradulf6 ..." and its indented notes
    // Its settings back to their defaults, before a command line is read (a line can be read again).
    void (*reset)();
    // Once every option is read: the checks between its options, given whether it was chosen, and the
    // settings that follow from them.  "" or the one line that refuses the command line.
    std::string (*finish)(bool chosen);
    // Its hooks where the build has it, nullptr where the build leaves it out.
    const BackendHooks* (*hooks)();
    // "" when it can run where the process runs (a terminal on standard output, a display for the
    // window), else the one line that says why not.
    std::string (*cannotRun)();
};

// Strict decimal numbers for the backends' options (decimal.cpp): digits only, at least one, value in
// [min, max].
bool parseDecimalInteger(const char* text, uint64_t min, uint64_t max, uint64_t& value);
// Digits, optionally a point and up to nine more digits, as whole nanoseconds; at most `maxSeconds`.
bool parseDecimalNanoseconds(const char* text, uint64_t maxSeconds, uint64_t& nanoseconds);
inline constexpr uint64_t nanosecondsPerSecond = 1000000000;

// Sets the backend up with its hooks (the headless machine's, all empty, for the tests); main() calls
// it once, before programEntry.  Returns false (after printing one line on stderr) when the backend
// cannot start.
// startSample: the stream sample the show starts at (--from; 0 from its start): the frames before it are
// passed at the backend's frame rate without a picture.
bool platformStart(const BackendHooks& backend = BackendHooks{}, int64_t startSample = 0);

// The stream sample the show starts at, as platformStart took it.
int64_t platformStartSample();

// The hooks of the running backend (the headless machine's, all empty, before platformStart).
const BackendHooks& platformBackend();

// Frames presented since the program started (all backends).
uint64_t platformFramesPresented();
