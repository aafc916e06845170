// scenes_shade_fixture.h — the shade effects built over a texture of the test's choosing, on a fresh Arena and
// with the shared random generator where the glow torus leaves it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "display/display.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

// The generator after the start-up's 256 draws and the glow torus's 50.
inline uint32_t generatorStateAfter(int draws)
{
    randomGenerator.state = 0;
    for (int i = 0; i < draws; ++i) {
        nextRandom();
    }
    return randomGenerator.state;
}

// Texel (x, y) of IntroTextures[8] with the given blue byte, and red and green that must not count.
inline PixelRGB sourceTexel(uint32_t blue)
{
    return 0x00A05000u | (blue & 255);
}

class ShadeEffectsTest : public testing::Test {
protected:
    static inline std::array<PixelRGB, texturePixels> source;  // stands in for IntroTextures[8]
    static inline std::array<PixelRGB, 16000> frame;

    void SetUp() override
    {
        savedFrameBuffer = displayState.frameBuffer;
        savedTexture = textures.introTextures[8];
        displayState.frameBuffer = frame.data();
        frame.fill(0xDEADBEEF);
        useSmoothSource();
    }

    void TearDown() override
    {
        displayState.frameBuffer = savedFrameBuffer;
        textures.introTextures[8] = savedTexture;
        arenaInit(arenaArea(), arenaAreaSize);
    }

    // Builds everything from the current source, the generator 306 draws on.
    void build()
    {
        arenaInit(arenaArea(), arenaAreaSize);
        textures.introTextures[8] = source.data();
        randomGenerator.state = generatorStateAfter(306);
        initShadeEffects();
    }

    // A smooth plasma-like picture, asymmetric in x and y, so that mirrored or transposed reads show.
    static void useSmoothSource()
    {
        for (uint32_t y = 0; y < textureSide; ++y) {
            for (uint32_t x = 0; x < textureSide; ++x) {
                const uint32_t a = (x * 3 + y) & 255;
                const uint32_t b = (x + y * 2) & 511;
                const uint32_t triangleA = a < 128 ? a : 255 - a;
                const uint32_t triangleB = b < 256 ? b : 511 - b;
                source[y * textureSide + x] = sourceTexel(triangleA + triangleB / 2);
            }
        }
    }

    static void useRandomSource(uint32_t seed)
    {
        std::mt19937 random(seed);
        for (PixelRGB& p : source) {
            p = random() & 0xFFFFFF;
        }
    }

    static void useFlatSource(uint32_t blue) { source.fill(sourceTexel(blue)); }

    // Level cell (x, y) of ShadeTexture, set after build().
    static void setLevel(uint32_t x, uint32_t y, uint32_t level)
    {
        shadeEffects.shadeTexture[(y & 255) * textureSide + (x & 255)] = level;
    }

    static PixelRGB pixel(int32_t x, int32_t y) { return frame[static_cast<size_t>(y * frameWidth + x)]; }

private:
    PixelRGB* savedFrameBuffer = nullptr;
    PixelRGB* savedTexture = nullptr;
};
