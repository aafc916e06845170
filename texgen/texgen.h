// texgen.h — the texture generator: TextureScript bytecode run over four 256 x 256 working layers, the
// generating, warping, filtering and colour operations, and the developer switch that exports and imports
// the textures as TGA files.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"

// A Texture is 256 x 256 PixelRGB, row-major, texel (x, y) at index y * 256 + x, from the Arena.
inline constexpr uint32_t textureSide = 256;
inline constexpr uint32_t texturePixels = textureSide * textureSide;
inline constexpr uint32_t textureBytes = texturePixels * 4;

// The Textures generated at start-up: the font first, then the twelve intro textures in script order.
struct Textures {
    PixelRGB* fontTexture;                   // 37 glyphs in 32 x 32 cells, 8 cells a row
    std::array<PixelRGB*, 12> introTextures;  // IntroTextures[0..11]
};
extern Textures textures;
