// palette.cpp — the 16 shade palettes: filling ShadePalette from its rules and writing it to the DAC.
#include <algorithm>

#include "display/display.h"
#include "fpu/fpu.h"
#include "platform/platform.h"

PaletteState paletteState;

namespace {

constexpr uint16_t dacWriteIndexPort = 0x3C8;
constexpr uint16_t dacDataPort = 0x3C9;
constexpr int32_t dacMaximum = 63;

// min(63, trunc(f(k))).  The rules only give values from 0 up, so the lower end needs no limit.
uint8_t shadeLevel(ShadeRule rule, int32_t k)
{
    const Extended square = static_cast<Extended>(k * k);
    Extended f = Extended{0.0};
    switch (rule.form) {
    case ShadeRuleForm::squareTimes: f = square * rule.c; break;
    case ShadeRuleForm::squareOver: f = square / rule.c; break;
    case ShadeRuleForm::times: f = static_cast<Extended>(k) * rule.c; break;
    }
    return static_cast<uint8_t>(std::clamp(truncToInt32(f), 0, dacMaximum));
}

// The DAC advances its register after every third data write, but each shade goes to a register of its
// own (DacIndexMap skips 6 and 8..19), so every shade sets the index first.
void writeDacEntry(uint8_t dacRegister, int32_t red, int32_t green, int32_t blue)
{
    vgaOut(dacWriteIndexPort, dacRegister);
    vgaOut(dacDataPort, static_cast<uint8_t>(red));
    vgaOut(dacDataPort, static_cast<uint8_t>(green));
    vgaOut(dacDataPort, static_cast<uint8_t>(blue));
}

}  // namespace

void fillShadePalette(ShadeRule red, ShadeRule green, ShadeRule blue, ShadeOrder order)
{
    for (int32_t k = 0; k < 16; ++k) {
        const int32_t at = order == ShadeOrder::rising ? k : 15 - k;
        paletteState.shadePalette[static_cast<size_t>(k)] = {shadeLevel(red, at), shadeLevel(green, at),
                                                             shadeLevel(blue, at)};
    }
}

void fillShadePalette(const PaletteRules& palette)
{
    fillShadePalette(palette.red, palette.green, palette.blue, palette.order);
}

void uploadPalette()
{
    uploadPaletteBrightened(0);
}

void uploadPaletteBrightened(uint8_t amount)
{
    // The sum is taken in int: 63 + 255 stays 318 and is limited to 63, it never wraps to a dark level.
    const auto brighten = [amount](uint8_t level) { return std::min(dacMaximum, level + amount); };
    for (size_t k = 0; k < 16; ++k) {
        const ShadeColour& c = paletteState.shadePalette[k];
        writeDacEntry(dacIndexMap[k], brighten(c.red), brighten(c.green), brighten(c.blue));
    }
}
