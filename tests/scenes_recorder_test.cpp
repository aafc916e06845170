// The scene phases as the recorder shows them: reference frames in every phase, the flash pictures on
// their rows, and the shade-index scenes through the palettes of their phases, checked against the
// same frames rendered here in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/data.h"
#include "golden.h"
#include "picture_file.h"
#include "platform/pc.h"
#include "process.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

namespace {

constexpr int recordFps = 20;

struct LoggedFrame {
    int32_t demoTime;
    uint32_t order, row;
    int pass;            // 1 once the music has come round from order 23 to order 12
    int32_t brightness;  // the frame's flash, 0..63
};

// A palette as the screen shows it, brightened by a flash: 8-bit colours of its 16 shades.
std::array<uint32_t, 16> shownColours(const PaletteRules& palette, int32_t brightness = 0)
{
    fillShadePalette(palette);
    const auto level = [brightness](uint8_t v) { return dacTo8Bit(static_cast<uint8_t>(std::min(63, v + brightness))); };
    std::array<uint32_t, 16> c{};
    for (size_t k = 0; k < 16; ++k) {
        const ShadeColour& s = paletteState.shadePalette[k];
        c[k] = static_cast<uint32_t>(level(s.red) << 16 | level(s.green) << 8 | level(s.blue));
    }
    return c;
}

// What the screen shows for a buffer of PixelRGB (shade = channel sum / 48) or of shade indices.
std::vector<uint32_t> shown(const PixelRGB* buffer, const std::array<uint32_t, 16>& colours, bool indexed)
{
    std::vector<uint32_t> out(16000);
    for (size_t i = 0; i < out.size(); ++i) {
        const PixelRGB p = buffer[i];
        const uint32_t shade = indexed ? (p & 15) : ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 48;
        out[i] = colours[shade];
    }
    return out;
}

class SceneRecording : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        recording = std::make_unique<TempDir>();
        const RunResult r = runIn(recording->path, binary() + " --record out --fps " + std::to_string(recordFps) +
                                                       " --seconds 100");
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream log(readFile(recording->path / "out" / "frames.tsv"));
        std::string header;
        std::getline(log, header);
        frames.clear();
        for (size_t n; log >> n;) {
            LoggedFrame f{};
            log >> f.demoTime >> f.order >> f.row;
            ASSERT_EQ(n, frames.size());
            f.pass = frames.empty() ? 0 : frames.back().pass + (f.order < frames.back().order);
            frames.push_back(f);
        }
        // The flash of every frame from the first scene on, from the log alone: the first scene frame
        // starts a full flash, a frame on a reset row restarts it, and it fades one level every 5 units.
        int32_t flashStart = 0;
        bool scenes = false;
        for (LoggedFrame& f : frames) {
            const bool resetRow = f.order < 12 && f.pass == 0 ? (f.row & 31) == 0 : f.row % 63 == 0;
            if (f.order >= 8 && (!scenes || resetRow)) {
                flashStart = f.demoTime;
            }
            scenes = scenes || f.order >= 8;
            f.brightness = scenes ? std::clamp(63 - (f.demoTime - flashStart) / 5, 0, 63) : 0;
        }
        // The textures and tables the frames are made of, built here exactly as the program builds them.
        arenaInit(arenaArea(), arenaAreaSize);
        buildColourTables();
        initTextureGenerator();
        textures.introTextures[8] = generateTexture(textureScript(9));
        portrait = generateTexture(textureScript(11));
        smallPortrait = generateTexture(textureScript(12));
        randomGenerator.state = 0;
        for (int i = 0; i < 306; ++i) {
            nextRandom();
        }
        initShadeEffects();
    }
    static void TearDownTestSuite()
    {
        recording.reset();
        arenaInit(arenaArea(), arenaAreaSize);
    }

    static std::vector<uint32_t> frame(size_t n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05zu.png", n);
        int32_t w = 0, h = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(readPicturePng((recording->path / "out" / name).string(), w, h, pixels)) << name;
        return pixels;
    }

    // The top-left 160 x 100 texels of a texture, as a flash picture puts them on screen.
    static std::vector<uint32_t> picture(const PixelRGB* texture, const std::array<uint32_t, 16>& colours)
    {
        std::array<PixelRGB, 16000> buffer{};
        for (size_t y = 0; y < 100; ++y) {
            std::copy_n(texture + y * 256, 160, buffer.begin() + static_cast<std::ptrdiff_t>(y * 160));
        }
        return shown(buffer.data(), colours, false);
    }

    // A reference line of frame n: where it is in the music, and what it shows.
    static GoldenLine referenceLine(int pass, size_t n)
    {
        const LoggedFrame& f = frames[n];
        char line[160];
        std::snprintf(line, sizeof line, "pass %d order %u row %u frame %zu demoTime %d", pass, f.order, f.row, n,
                      f.demoTime);
        const std::string name = "scenes-pass" + std::to_string(pass) + "-order" + std::to_string(f.order) + "-row" +
                                 std::to_string(f.row);
        return {line, goldenPicture(name, 160, 100, frame(n).data())};
    }

    static inline std::unique_ptr<TempDir> recording;
    static inline std::vector<LoggedFrame> frames;
    static inline const PixelRGB* portrait;
    static inline const PixelRGB* smallPortrait;
};

// Phase 5: the sphere interior, or on rows 0, 1, 8, 9, ... the portrait, in the flashing P2.
TEST_F(SceneRecording, SphereInteriorAndPortraitInTheFlashingP2)
{
    std::array<PixelRGB, 16000> indices{};
    int portraits = 0, spheres = 0;
    for (size_t n = 0; n < frames.size(); ++n) {
        const LoggedFrame& f = frames[n];
        if (f.pass != 0 || f.order < 8 || f.order > 9) {
            continue;
        }
        const auto colours = shownColours(paletteP2, f.brightness);
        if ((f.row & 7) <= 1) {
            ASSERT_EQ(frame(n), picture(portrait, colours)) << "frame " << n << " row " << f.row;
            ++portraits;
        } else {
            // The recorder's clock stands still within a frame, so the three reads of the clock agree.
            renderSphereInterior(sphereRotation(f.demoTime, f.demoTime, f.demoTime), indices.data());
            ASSERT_EQ(frame(n), shown(indices.data(), colours, true)) << "frame " << n << " row " << f.row;
            ++spheres;
        }
    }
    EXPECT_GT(portraits, 30);
    EXPECT_GT(spheres, 80);
}

// Phase 8: the zoom layers in P5, reversed from the second frame of order 15 on (the reversal is filled
// after that frame's upload, so the first frame of order 15 still shows P5).
TEST_F(SceneRecording, ZoomLayersInP5ThenReversed)
{
    std::array<PixelRGB, 16000> indices{};
    int reversed = 0, plain = 0;
    for (size_t n = 1; n < frames.size(); ++n) {
        const LoggedFrame& f = frames[n];
        if (f.pass != 0 || f.order < 14 || f.order > 15) {
            continue;
        }
        const bool reversedShades = f.order == 15 && frames[n - 1].order == 15;
        renderZoomLayers(f.demoTime, indices.data());
        const auto colours = shownColours(reversedShades ? paletteP5r : paletteP5, f.brightness);
        ASSERT_EQ(frame(n), shown(indices.data(), colours, true)) << "frame " << n << " row " << f.row;
        (reversedShades ? reversed : plain) += 1;
    }
    EXPECT_GT(reversed, 50);
    EXPECT_GT(plain, 50);
}

// Phases 7 and 9: the small portrait on rows 0, 1, 16, 17, 32, 33, 48 and 49, in the flashing P4, and
// the 3D scenes on every other row.
TEST_F(SceneRecording, SmallPortraitOnItsRowsOnly)
{
    int portraits = 0;
    for (size_t n = 0; n < frames.size(); ++n) {
        const LoggedFrame& f = frames[n];
        if (f.order < 12 || (f.pass == 0 && (f.order == 14 || f.order == 15))) {
            continue;
        }
        const bool pictureRow = (f.row & 15) <= 1;
        const bool shows = frame(n) == picture(smallPortrait, shownColours(paletteP4, f.brightness));
        if (f.brightness == 63 && !pictureRow) {
            continue;  // at full flash every shade is white, whatever the frame holds
        }
        ASSERT_EQ(shows, pictureRow) << "frame " << n << " order " << f.order << " row " << f.row;
        portraits += shows;
    }
    EXPECT_GT(portraits, 80);
}

// One frame in the middle of every order of the scene phases, and of the orders after the loop.
TEST_F(SceneRecording, FramesOfEveryPhaseMatchTheirReferences)
{
    std::vector<GoldenLine> current;
    uint32_t lastOrder = 0;
    int pass = 0;
    for (size_t n = 0; n < frames.size(); ++n) {
        const LoggedFrame& f = frames[n];
        pass += f.order < lastOrder;  // the music came round from order 23 to order 12
        lastOrder = f.order;
        if (f.order < 8 || f.row != 37 || (n > 0 && frames[n - 1].row == 37)) {
            continue;
        }
        current.push_back(referenceLine(pass, n));
    }
    expectGoldenFile("scenes_frames.golden", current);
}

// The two frames of this recording in which a torus vertex moves by a pixel when the ring angles that
// are whole half degrees come out one float step low: the glow torus of order 12, the waving torus of
// order 22.
TEST_F(SceneRecording, TorusFramesThatHangOnTheRingAngles)
{
    std::vector<GoldenLine> current;
    for (const size_t n : {787u, 1498u}) {
        ASSERT_LT(n, frames.size());
        current.push_back(referenceLine(frames[n].pass, n));
    }
    expectGoldenFile("scenes_torus_frames.golden", current);
}

}  // namespace
