// vga.cpp — the VGA in colour text mode: text memory, the CRT controller's character height, the
// attribute controller's colour mapping and the DAC.
#include <algorithm>

#include "platform/pc.h"
#include "platform/platform.h"

VgaState vga;

namespace {

// What int 10h mode 3 leaves in the attribute controller: colour k shows DAC register k, except 6
// (brown, register 20) and 8..15 (registers 56..63).
constexpr std::array<uint8_t, 16> biosAttributePalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                          56, 57, 58, 59, 60, 61, 62, 63};

// The BIOS default DAC for registers 0..63: the EGA's 64 colours, bits 2/1/0 = red/green/blue at two
// thirds, bits 5/4/3 = red/green/blue at one third.
void loadDefaultDac()
{
    vga.dac.fill(0);
    for (int i = 0; i < 64; ++i) {
        const auto level = [i](int high, int low) {
            return static_cast<uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
        };
        vga.dac[static_cast<size_t>(i * 3 + 0)] = level(2, 5);
        vga.dac[static_cast<size_t>(i * 3 + 1)] = level(1, 4);
        vga.dac[static_cast<size_t>(i * 3 + 2)] = level(0, 3);
    }
}

constexpr uint8_t maximumScanLine = 9;
constexpr uint8_t mode3MaximumScanLine = 0x4F;  // 16-scanline characters (and the line compare bit)

void pictureModeChanged()
{
    if (const auto hook = platformBackend().pictureModeChanged) {
        hook();
    }
}

}  // namespace

bool vgaPictureMode()
{
    return (vga.crtc[maximumScanLine] & 0x1F) == 3;
}

void biosSetVideoMode(uint8_t mode)
{
    if (mode != 3) {
        return;
    }
    for (uint32_t i = 0; i < textMemoryBytes; i += 2) {
        vga.textMemory[i] = ' ';
        vga.textMemory[i + 1] = 0x07;
    }
    vga.attributePalette = biosAttributePalette;
    loadDefaultDac();
    vga.crtc.fill(0);
    vga.crtc[maximumScanLine] = mode3MaximumScanLine;
    vga.blinking = true;
    vga.dacWriteIndex = 0;
    vga.dacComponent = 0;
    pictureModeChanged();
    consoleNewScreen();  // after the picture screen has gone, on the console the user sees
}

void biosSetBlinking(bool blinking)
{
    vga.blinking = blinking;
}

void vgaOut(uint16_t port, uint8_t value)
{
    switch (port) {
    case 0x3D4: vga.crtcIndex = value; break;
    case 0x3D5:
        if (vga.crtcIndex < vga.crtc.size()) {
            const bool wasPicture = vgaPictureMode();
            vga.crtc[vga.crtcIndex] = value;
            if (wasPicture != vgaPictureMode()) {
                pictureModeChanged();
            }
        }
        break;
    case 0x3C8:
        vga.dacWriteIndex = value;
        vga.dacComponent = 0;
        break;
    case 0x3C9:
        vga.dac[static_cast<size_t>(vga.dacWriteIndex * 3 + vga.dacComponent)] = value & 63;
        if (++vga.dacComponent == 3) {
            vga.dacComponent = 0;
            ++vga.dacWriteIndex;  // wraps at 256 like the hardware's index register
        }
        break;
    default: break;
    }
}

uint8_t* vgaTextMemory()
{
    return vga.textMemory.data();
}

std::array<uint32_t, 16> vgaAttributeColours()
{
    std::array<uint32_t, 16> colour{};
    for (size_t k = 0; k < 16; ++k) {
        const size_t d = vga.attributePalette[k] * 3u;
        colour[k] = static_cast<uint32_t>(dacTo8Bit(vga.dac[d]) << 16 | dacTo8Bit(vga.dac[d + 1]) << 8 |
                                          dacTo8Bit(vga.dac[d + 2]));
    }
    return colour;
}

void vgaRenderColourNumbers(std::array<uint8_t, pictureWidth * pictureHeight>& pixels)
{
    for (size_t cell = 0; cell < pixels.size() / 2; ++cell) {
        const uint8_t character = vga.textMemory[cell * 2];
        const uint8_t attribute = vga.textMemory[cell * 2 + 1];
        const auto foreground = static_cast<uint8_t>(attribute & 15);
        // With blinking on, attribute bit 7 blinks and only 8 background colours remain.
        const auto background = static_cast<uint8_t>(vga.blinking ? (attribute >> 4) & 7 : attribute >> 4);
        // The program draws with the half blocks; any other character shows as its background.
        pixels[cell * 2] = character == 0xDD || character == 0xDB ? foreground : background;
        pixels[cell * 2 + 1] = character == 0xDE || character == 0xDB ? foreground : background;
    }
}

void vgaRenderPicture(std::array<uint32_t, pictureWidth * pictureHeight>& pixels)
{
    const std::array<uint32_t, 16> colour = vgaAttributeColours();
    std::array<uint8_t, pictureWidth * pictureHeight> numbers;
    vgaRenderColourNumbers(numbers);
    for (size_t i = 0; i < numbers.size(); ++i) {
        pixels[i] = colour[numbers[i]];
    }
}

namespace {

// A row of cells as one scanline of the raster: a cell's 9 dots are its left pixel 4 times and its right
// pixel 5 times (the half blocks and the full block light exactly those, the ninth dot repeating the
// eighth, any other character none), each in `colour` of its colour number.
void renderCellScanline(uint32_t* line, const uint8_t* numbers, const std::array<uint32_t, 16>& colour)
{
    for (int column = 0; column < textColumns; ++column, numbers += 2) {
        std::fill_n(line + column * 9, 4, colour[numbers[0]]);
        std::fill_n(line + column * 9 + 4, 5, colour[numbers[1]]);
    }
}

}  // namespace

void vgaRenderRaster(VgaRaster& dots)
{
    const std::array<uint32_t, 16> colour = vgaAttributeColours();
    std::array<uint8_t, pictureWidth * pictureHeight> numbers;
    vgaRenderColourNumbers(numbers);
    constexpr int cellScanlines = 4;
    for (int row = 0; row < pictureHeight; ++row) {
        uint32_t* line = &dots[static_cast<size_t>(row * cellScanlines * rasterWidth)];
        renderCellScanline(line, &numbers[static_cast<size_t>(row * pictureWidth)], colour);
        for (int scanline = 1; scanline < cellScanlines; ++scanline) {
            std::copy(line, line + rasterWidth, line + scanline * rasterWidth);
        }
    }
}

void vgaRenderCellScanlines(VgaCellScanlines& dots, const std::array<uint32_t, 16>& colours)
{
    std::array<uint8_t, pictureWidth * pictureHeight> numbers;
    vgaRenderColourNumbers(numbers);
    for (int row = 0; row < pictureHeight; ++row) {
        renderCellScanline(&dots[static_cast<size_t>(row * rasterWidth)], &numbers[static_cast<size_t>(row * pictureWidth)],
                           colours);
    }
}

void vgaFrameDone()
{
    ++vga.framesPresented;
    if (const auto hook = platformBackend().frameDone) {
        hook();
    }
}

bool vgaFrameWanted()
{
    return !musicKitCatchingUp();
}

void vgaFramePassed()
{
    musicKitFramePassed();
}

uint64_t platformFramesPresented()
{
    return vga.framesPresented;
}
