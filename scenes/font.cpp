// font.cpp — text from the generated font: one glyph cell copied opaquely, and a line of them.
#include "scenes/scenes.h"
#include "texgen/texgen.h"

TextLayout textLayout;

namespace {

constexpr int32_t cellsPerBand = 8;
constexpr int32_t lineAdvance = 32;

}  // namespace

int32_t glyphCell(uint8_t character)
{
    if (character == ' ') {
        return blankGlyph;
    }
    if (character >= 'a' && character <= 'z') {
        return character - 'a';
    }
    if (character >= '1' && character <= '9') {
        return character - '1' + 26;
    }
    if (character == '0') {
        return 35;
    }
    // Codes from 64 up would select cells below the texture's last band; no text of the program has one.
    return character < 64 ? character : blankGlyph;
}

void drawGlyph(uint8_t character, int32_t x, int32_t y, PixelRGB* destination)
{
    const PixelRGB* font = textures.fontTexture;
    if (font == nullptr) {
        return;
    }
    const int32_t cell = glyphCell(character);
    const PixelRGB* texel = font + (cell / cellsPerBand * glyphSize) * static_cast<int32_t>(textureSide) +
                            cell % cellsPerBand * glyphSize;
    const int64_t w = screenGeometry.width;
    const int64_t h = screenGeometry.height;
    for (int64_t r = 0; r < glyphSize; ++r, texel += textureSide) {
        const int64_t row = y + r;
        if (row < 0 || row >= h) {
            continue;
        }
        for (int64_t k = 1; k < glyphSize; ++k) {
            const int64_t column = x + k;
            if (column >= 0 && column < w) {
                destination[row * w + column] = texel[k];
            }
        }
    }
}

void renderTextLine(const char* text, int32_t x, int32_t y, PixelRGB* destination)
{
    if (y != -1) {
        textLayout.textLineY = y;
    }
    const int32_t line = textLayout.textLineY;
    for (int64_t k = 0; text[k] != '\0'; ++k) {
        // A glyph so far right that its position leaves 32 bits lies beyond every row's end.
        const int64_t left = x + glyphPitch * k;
        if (left <= INT32_MAX) {
            drawGlyph(static_cast<uint8_t>(text[k]), static_cast<int32_t>(left), line, destination);
        }
    }
    textLayout.textLineY = static_cast<int32_t>(static_cast<uint32_t>(line) + lineAdvance);
}
