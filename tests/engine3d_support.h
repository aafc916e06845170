// engine3d_support.h — what the 3D engine's tests share: a fixture that starts from a fresh Arena and a
// 160 x 100 screen, asymmetric test textures, and a target with guard zones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"

// Fresh Arena, 160 x 100 ScreenGeometry, colour tables, a FrameBuffer, and the engine as before its
// first World (so initEngine runs again on the new Arena).
void engine3dTestReset();

class Engine3DTest : public testing::Test {
protected:
    void SetUp() override { engine3dTestReset(); }
    // Tests point frameBuffer at guarded targets of their own: it is left on an Arena block again.
    void TearDown() override { engine3dTestReset(); }
};

// Texel (u, v) = v * 256 + u: green holds v and blue u, so every pixel tells which texel it came from.
const PixelRGB* coordinateTexture();
// A picture whose flips and channel swaps show: four coloured quadrants (red top left, green top right,
// blue bottom left, yellow bottom right), a white "F" in each, and a dark grid every 32 texels.
const PixelRGB* pictureTexture();

// A 160 x 100 target with guard zones before and after it (and beyond the 16000 pixels of rowStart's
// first 100 rows), filled with a marker that no drawing writes.
class GuardedTarget {
public:
    static constexpr size_t guardPixels = 16384;
    static constexpr PixelRGB marker = 0xA5C3E1F7u;

    GuardedTarget() : storage_(guardPixels * 2 + 16000, marker) {}

    PixelRGB* pixels() { return storage_.data() + guardPixels; }
    const PixelRGB* pixels() const { return storage_.data() + guardPixels; }
    void clear(PixelRGB value) { std::fill(pixels(), pixels() + 16000, value); }
    // True while no pixel outside the 160 x 100 target has been written.
    bool guardsIntact() const;

private:
    std::vector<PixelRGB> storage_;
};

// A World record from the Arena, created.
World* newWorld();
