// The window backend under a virtual X server: the window appears at 4:3 when the picture mode is set,
// shows the VGA's raster of the moment (9-dot cells, 4 scanlines a row) stretched to a 4:3 rectangle on
// black, and the exit keys end the program through its exit path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "picture_file.h"
#include "process.h"
#include "virtual_display.h"

namespace {

// The portrait the show holds at rows 16 and 17 of order 12 (and again at rows 32 and 48, and in each
// order up to 23, about every 0.8 s for 0.1 s): the same picture in every frame of those rows, so a
// screenshot taken while it is up can be compared with the recorder's frame dot for dot.
constexpr const char* heldMoment = "12:16";
constexpr const char* beforeIt = "12:0";
// The window is made wider than 4:3, so the picture is a 960 x 720 rectangle with black on both sides.
constexpr int windowWidth = 1120;
constexpr int windowHeight = 720;
constexpr int pictureLeft = (windowWidth - 960) / 2;
// The window stretches with the renderer's bilinear filter, whose blends of neighbouring dots are
// rounded from fixed-point weights: one level from the exact blend at most in Mesa's llvmpipe, on
// Linux and under Wine's Direct3D; one more is allowed.  A dot of a wrong colour or in a wrong place is
// tens of levels off.
constexpr int tolerance = 2;

// The 720 x 400 dots a VGA sends for a 160 x 100 picture of left half blocks: 80 cells of 9 dots, the
// first 4 the cell's left pixel (the foreground), the other 5 its right pixel (the background, the ninth
// dot off), each row of cells 4 scanlines.
std::vector<uint32_t> vgaDots(const std::vector<uint32_t>& picture)
{
    std::vector<uint32_t> dots(720 * 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 720; ++x) {
            dots[static_cast<size_t>(y * 720 + x)] = picture[static_cast<size_t>(y / 4 * 160 + x / 9 * 2 + (x % 9 < 4 ? 0 : 1))];
        }
    }
    return dots;
}

// What the window should show at (x, y): black outside the picture's rectangle, inside it the dots
// stretched with the bilinear filter the window asks its renderer for (texel centres at half dots).
uint32_t expectedAt(const std::vector<uint32_t>& dots, int x, int y)
{
    if (x < pictureLeft || x >= pictureLeft + 960) {
        return 0;
    }
    const double u = (x - pictureLeft + 0.5) * 720.0 / 960.0 - 0.5;
    const double v = (y + 0.5) * 400.0 / 720.0 - 0.5;
    const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
    const double fu = u - u0, fv = v - v0;
    const auto dot = [&](int i, int j) {
        return dots[static_cast<size_t>(std::clamp(j, 0, 399) * 720 + std::clamp(i, 0, 719))];
    };
    uint32_t c = 0;
    for (const int shift : {16, 8, 0}) {
        const auto channel = [&](int i, int j) { return static_cast<double>(dot(i, j) >> shift & 255); };
        const double top = channel(u0, v0) * (1 - fu) + channel(u0 + 1, v0) * fu;
        const double bottom = channel(u0, v0 + 1) * (1 - fu) + channel(u0 + 1, v0 + 1) * fu;
        c |= static_cast<uint32_t>(std::lround(top * (1 - fv) + bottom * fv)) << shift;
    }
    return c;
}

struct Difference {
    int worst = 256;  // the largest channel difference
    int x = -1, y = -1;
    uint32_t shown = 0, expected = 0;
};

std::vector<uint32_t> expectedWindow(const std::vector<uint32_t>& dots)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(windowWidth * windowHeight));
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            pixels[static_cast<size_t>(y * windowWidth + x)] = expectedAt(dots, x, y);
        }
    }
    return pixels;
}

Difference compare(const std::vector<uint32_t>& shot, const std::vector<uint32_t>& window)
{
    Difference d{0};
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const uint32_t shown = shot[static_cast<size_t>(y * windowWidth + x)];
            const uint32_t expected = window[static_cast<size_t>(y * windowWidth + x)];
            for (const int shift : {16, 8, 0}) {
                const int diff = std::abs(static_cast<int>(shown >> shift & 255) - static_cast<int>(expected >> shift & 255));
                if (diff > d.worst) {
                    d = {diff, x, y, shown, expected};
                }
            }
        }
    }
    return d;
}

// The window's contents as 0x00RRGGBB, empty if the screenshot is not of the window's size.
std::vector<uint32_t> screenshot(const VirtualDisplay& x, const std::string& id)
{
    x.run("import -window " + id + " -depth 8 rgb:shot.rgb");
    const std::string bytes = readFile(x.dir.path / "shot.rgb");
    std::vector<uint32_t> pixels;
    if (bytes.size() != static_cast<size_t>(windowWidth * windowHeight * 3)) {
        return pixels;
    }
    pixels.resize(static_cast<size_t>(windowWidth * windowHeight));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i * 3])) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[i * 3 + 1])) << 8 |
                    static_cast<uint8_t>(bytes[i * 3 + 2]);
    }
    return pixels;
}

class WindowExit : public testing::TestWithParam<const char*> {};

TEST_P(WindowExit, TheWindowShowsTheScreenAtFourToThreeAndTheExitKeysEndIt)
{
    VirtualDisplay x;
    ASSERT_NE(x.display, ":") << "no virtual X server";
    // The X and GL client libraries leave allocations behind at exit that are not the program's; leak
    // checking of the program's own code is done by the rest of the suite.  SDL_VIDEODRIVER: should the
    // display refuse it, SDL would quietly fall back to an off-screen window nobody can see.
    Background program(x.dir.path, "DISPLAY=" + x.display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 exec " +
                                       binary() + " --window --from " + beforeIt + " >out 2>err");
    const auto ended = [&] { return program.ended(); };
    std::string id;
    pollUntil([&] {
        id = x.run("xdotool search --onlyvisible --name '^kradulf6$'");
        id.erase(id.find_last_not_of("\n") + 1);
        return !id.empty() || ended();
    }, "the window");
    ASSERT_FALSE(id.empty()) << readFile(x.dir.path / "err") << x.log();
    const std::string geometry = x.run("xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: 960x720"), std::string::npos) << geometry;

    // The recorder's frame of the held moment (this build's program: the reference the Windows program's
    // recordings equal), as the window should show it.
    ASSERT_EQ(runIn(x.dir.path, std::string(KRADULF6_BINARY) + " --record held --from " + heldMoment +
                                    " --seconds 0.02 >/dev/null").status, 0);
    std::istringstream frames(readFile(x.dir.path / "held" / "frames.tsv"));
    std::string line;
    std::getline(frames, line);
    std::getline(frames, line);
    std::string position = heldMoment;
    position[position.find(':')] = '\t';
    ASSERT_NE(line.find('\t' + position), std::string::npos) << line;
    std::string frame = line.substr(0, line.find('\t'));
    frame.insert(0, 5 - std::min<size_t>(frame.size(), 5), '0');
    int32_t width = 0, height = 0;
    std::vector<uint32_t> picture;
    ASSERT_TRUE(readPicturePng((x.dir.path / "held" / ("frame-" + frame + ".png")).string(), width, height, picture))
        << frame;
    ASSERT_EQ(width * 10000 + height, 160 * 10000 + 100);
    const std::vector<uint32_t> expected = expectedWindow(vgaDots(picture));

    // Not --sync: a window that is never resized fails at the wait below, saying so.
    x.run("xdotool windowsize " + id + " " + std::to_string(windowWidth) + " " + std::to_string(windowHeight));
    // Screenshots until one is the portrait's: a window showing something else never gets there, and
    // the wait ends well before the portrait's last return, some 38 s after the window starts.
    std::vector<uint32_t> shot;
    Difference best;
    pollUntil([&] {
        const std::vector<uint32_t> s = screenshot(x, id);
        if (!s.empty()) {
            const Difference d = compare(s, expected);
            if (d.worst < best.worst) {
                best = d;
                shot = s;
            }
        }
        return best.worst <= tolerance || ended();
    }, std::string("the window, made ") + std::to_string(windowWidth) + "x" + std::to_string(windowHeight) +
           ", to show the recorder's picture of " + heldMoment, std::chrono::seconds(30));
    if (const char* pictures = pictureDirectory(); pictures != nullptr && !shot.empty()) {
        writePicturePng(std::string(pictures) + "/window-" + GetParam() + ".png", windowWidth, windowHeight, shot.data());
    }
    ASSERT_FALSE(shot.empty()) << "no screenshot of the window at " << windowWidth << "x" << windowHeight;
    EXPECT_LE(best.worst, tolerance) << "at its closest, at (" << best.x << ", " << best.y << ") the window shows " << std::hex
                                     << best.shown << ", the raster " << best.expected;
    x.run("xdotool windowfocus --sync " + id + " key " + GetParam());
    pollUntil(ended, "the program to end");
    EXPECT_EQ(program.status(), 0) << readFile(x.dir.path / "err");
    const std::string out = readFile(x.dir.path / "out");
    EXPECT_EQ(out.substr(out.size() - 7), "dork!\n\r");
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowExit, testing::Values("Escape", "bracketright"));

// The window ends on INT, TERM and HUP through the normal exit, as the terminal does; QUIT kills it.
struct WindowSignalCase {
    const char* signal;
    const char* status;  // as the shell reports it
    bool exitWord;
};

class WindowSignal : public testing::TestWithParam<WindowSignalCase> {};

TEST_P(WindowSignal, EndsTheWindowAsInTheTerminal)
{
    const WindowSignalCase c = GetParam();
    VirtualDisplay x;
    ASSERT_NE(x.display, ":") << "no virtual X server";
    // The shell around the program reports its status as a user's would.
    Background shell(x.dir.path, "DISPLAY=" + x.display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                                     binary() + " --window >out 2>err & echo $! >program; wait $!; echo $? >status");
    const auto ended = [&] { return !readFile(x.dir.path / "status").empty(); };
    pollUntil([&] { return !x.run("xdotool search --onlyvisible --name '^kradulf6$'").empty() || ended(); },
              "the window");
    ASSERT_FALSE(ended()) << readFile(x.dir.path / "err");
    runIn(x.dir.path, std::string("kill -") + c.signal + " $(cat program)");
    pollUntil(ended, "the program to end");
    EXPECT_EQ(readFile(x.dir.path / "status"), std::string(c.status) + "\n") << readFile(x.dir.path / "err");
    const std::string out = readFile(x.dir.path / "out");
    EXPECT_EQ(out.size() >= 7 && out.substr(out.size() - 7) == "dork!\n\r", c.exitWord) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal,
                         testing::Values(WindowSignalCase{"INT", "0", true}, WindowSignalCase{"TERM", "0", true},
                                         WindowSignalCase{"HUP", "0", true}, WindowSignalCase{"QUIT", "131", true}),
                         [](const testing::TestParamInfo<WindowSignalCase>& p) {
                             return std::string(p.param.signal);
                         });

}  // namespace
