// present.cpp — the 80 x 100 half-block text mode and the two routines that put a buffer on it.
#include <cstddef>

#include "base/base.h"
#include "display/display.h"
#include "music/music.h"
#include "platform/platform.h"

ScreenGeometry screenGeometry;
DisplayState displayState;

namespace {

constexpr uint8_t leftHalfBlock = 0xDD;  // foreground paints the left half, background the right
constexpr int32_t cellCount = 8000;

// (red + green + blue) / 48: 0..15, since 765 / 48 = 15.  The top byte never counts.
inline uint32_t shadeOf(PixelRGB p)
{
    return ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 48;
}

}  // namespace

void initScreenGeometry()
{
    screenGeometry.width = frameWidth;
    screenGeometry.height = frameHeight;
    screenGeometry.pixelCount = frameWidth * frameHeight;
    for (size_t i = 0; i < screenGeometry.rowStart.size(); ++i) {
        screenGeometry.rowStart[i] = frameWidth * static_cast<int32_t>(i);
    }
}

void initTextDisplay()
{
    biosSetVideoMode(3);  // also clears the screen
    biosSetBlinking(false);  // attribute bit 7 selects bright backgrounds: all 16 colours for both halves
    // Maximum Scan Line := 3 (the whole register): 4-scanline characters, 100 rows in 400 scanlines.
    vgaOut(0x3D4, 9);
    vgaOut(0x3D5, 3);
}

void clearFrame(PixelRGB* buffer, uint32_t value)
{
    for (int32_t i = 0; i < screenGeometry.pixelCount; ++i) {
        buffer[i] = value;
    }
}

void presentFrame(const PixelRGB* buffer)
{
    // The buffer is read as 16000 consecutive pixels, 160 a row, whatever ScreenGeometry holds.
    uint8_t* cell = vgaTextMemory();
    for (int32_t i = 0; i < cellCount; ++i) {
        cell[0] = leftHalfBlock;
        cell[1] = static_cast<uint8_t>(shadeOf(buffer[2 * i]) + 16 * shadeOf(buffer[2 * i + 1]));
        cell += 2;
    }
    vgaFrameDone();
    checkExitKey();
    pollMusicPosition();
}

void presentIndexed(const PixelRGB* buffer)
{
    uint8_t* cell = vgaTextMemory();
    for (int32_t i = 0; i < cellCount; ++i) {
        // 8-bit arithmetic: an index above 15 carries into the other nibble.
        cell[0] = leftHalfBlock;
        cell[1] = static_cast<uint8_t>((buffer[2 * i + 1] & 255) * 16 + (buffer[2 * i] & 255));
        cell += 2;
    }
    vgaFrameDone();
    checkExitKey();
}

void passFrame(bool pollsMusic)
{
    vgaFramePassed();
    checkExitKey();
    if (pollsMusic) {
        pollMusicPosition();
    }
}

void checkExitKey()
{
    const uint8_t scanCode = keyboardReadPort();
    if (scanCode == 1 || scanCode == 27) {  // Escape, or "]" (0x1B in scan-code set 1)
        fatalExit();
    }
}
