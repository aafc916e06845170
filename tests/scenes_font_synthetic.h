// scenes_font_synthetic.h — stand-in FontTextures for the tests, made here so that the tests do not depend on
// the generated font.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

// Every texel of cell g says where it came from: top byte 0xA5, red g + 1, green its row, blue its
// column; so a wrong cell, a flipped row or column or a lost top byte all show.  The blank cell is
// black, as the real font's is.
inline PixelRGB codedTexel(int32_t cell, int32_t row, int32_t column)
{
    if (cell == blankGlyph) {
        return 0;
    }
    return 0xA5000000u | static_cast<uint32_t>(cell + 1) << 16 | static_cast<uint32_t>(row) << 8 |
           static_cast<uint32_t>(column);
}

inline std::vector<PixelRGB> makeCodedFont()
{
    std::vector<PixelRGB> font(texturePixels);
    for (int32_t cell = 0; cell < 64; ++cell) {
        for (int32_t r = 0; r < 32; ++r) {
            for (int32_t k = 0; k < 32; ++k) {
                font[static_cast<size_t>((cell / 8 * 32 + r) * 256 + cell % 8 * 32 + k)] = codedTexel(cell, r, k);
            }
        }
    }
    return font;
}

// For pictures: every cell but the blank one holds a white "F" (asymmetric, so a flip shows), its left
// stem on cell column 1, the first drawn column, and the cell number in binary as six dots along the
// bottom (bit 0 leftmost).
inline std::vector<PixelRGB> makeLetteredFont()
{
    std::vector<PixelRGB> font(texturePixels, 0);
    const auto set = [&font](int32_t cell, int32_t r, int32_t k) {
        font[static_cast<size_t>((cell / 8 * 32 + r) * 256 + cell % 8 * 32 + k)] = 0x00FFFFFF;
    };
    for (int32_t cell = 0; cell < 64; ++cell) {
        if (cell == blankGlyph) {
            continue;
        }
        for (int32_t r = 2; r < 26; ++r) {
            for (int32_t k = 1; k < 30; ++k) {
                const bool stem = k < 7;
                const bool top = r < 7;
                const bool middle = r >= 12 && r < 16 && k < 22;
                if (stem || top || middle) {
                    set(cell, r, k);
                }
            }
        }
        for (int32_t bit = 0; bit < 6; ++bit) {
            if ((cell >> bit & 1) != 0) {
                for (int32_t r = 27; r < 31; ++r) {
                    for (int32_t k = 1 + 5 * bit; k < 4 + 5 * bit; ++k) {
                        set(cell, r, k);
                    }
                }
            }
        }
    }
    return font;
}

// Installs a synthetic font as FontTexture for one test and puts the previous one back afterwards.
class SyntheticFont {
public:
    explicit SyntheticFont(std::vector<PixelRGB> font) : font_(std::move(font)), generated_(textures.fontTexture)
    {
        textures.fontTexture = font_.data();
    }
    ~SyntheticFont() { textures.fontTexture = generated_; }
    SyntheticFont(const SyntheticFont&) = delete;
    SyntheticFont& operator=(const SyntheticFont&) = delete;

private:
    std::vector<PixelRGB> font_;
    PixelRGB* generated_;  // FontTexture as it was
};
