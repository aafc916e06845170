// palette_flash.cpp — the beat flash: white on a reset row of the music, then one level darker every
// 5 demoTime units until the plain palette is back after 315 units (about 79 ms).
#include <algorithm>

#include "display/display.h"
#include "music/music.h"

namespace {

constexpr int32_t unitsPerLevel = 5;
constexpr int32_t fullFlash = 63;

bool isResetRow(FlashReset reset, uint32_t row)
{
    switch (reset) {
    case FlashReset::halfPattern: return (row & 31) == 0;
    case FlashReset::patternEdge: return row % 63 == 0;
    }
    return false;
}

}  // namespace

void startFlashes()
{
    paletteState.musicFlashStart = demoTime();
}

void updateFlash(FlashReset reset)
{
    if (isResetRow(reset, music.musicRow)) {
        paletteState.musicFlashStart = demoTime();
    }
    // The difference is taken modulo 2^32, as 32-bit registers take it, so it stays right across the
    // clock's wrap; time never runs backwards, and the upper limit only keeps the level in its range.
    const auto elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(demoTime()) - static_cast<uint32_t>(paletteState.musicFlashStart));
    paletteState.flashBrightness = static_cast<uint8_t>(std::clamp(fullFlash - elapsed / unitsPerLevel, 0, 63));
    uploadPaletteBrightened(paletteState.flashBrightness);
}
