// The presentation in real terminal programs: xterm and kitty on a virtual X server, with a light theme
// (black on white), in windows whose size is not a whole number of cells, as a user would run them.
// Screenshots show the picture centred at its size in cells, everything around it black, the window's
// padding and the part no cell covers included (the terminal's own background is set black with the
// picture), its colours those of the show's palettes (in 256-colour mode, their nearest cube and ramp
// colours), and no seam between the cells where the picture is of one colour; Escape ends it and gives
// the terminal its own colours back, with "dork!" on a line of its own.  Both terminals answer the
// colour query, so auto chooses palette mode there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "picture_file.h"
#include "terminal/terminal_encoder.h"
#include "display/display.h"
#include "platform/pc.h"
#include "terminal_emulator.h"
#include "virtual_display.h"

namespace {

constexpr int screenWidth = 1600;
constexpr int screenHeight = 1000;

struct Screenshot {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(double x, double y) const
    {
        return pixels[static_cast<size_t>(static_cast<int>(y) * width + static_cast<int>(x))];
    }
};

Screenshot screenshot(const VirtualDisplay& x)
{
    Screenshot s;
    x.run("ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " + std::to_string(screenWidth) + "x" +
          std::to_string(screenHeight) + " -i " + x.display + "+0,0 -frames:v 1 shot.png");
    readPicturePng((x.dir.path / "shot.png").string(), s.width, s.height, s.pixels);
    return s;
}

int distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (const int shift : {16, 8, 0}) {
        d = std::max(d, std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)));
    }
    return d;
}

bool nearWhite(uint32_t c)
{
    return distance(c, 0xFFFFFF) < 40;
}

bool nearBlack(uint32_t c)
{
    return distance(c, 0) <= 8;
}

bool nearRed(uint32_t c)
{
    return (c >> 16 & 255) > 150 && (c >> 8 & 255) < 60 && (c & 255) < 60;
}

struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct RealTerminal {
    const char* name;
    const char* windowClass;
    // The command line that opens the terminal, at `width` x `height` pixels where it takes a size in
    // pixels (the test resizes the others), and runs `command` in it.
    std::string (*launch)(int width, int height, const std::string& command);
    bool drawsBlocksFromFont;
};

const RealTerminal xterm{"xterm", "xterm",
                         [](int, int, const std::string& command) {
                             // xterm takes its size in cells only.
                             return "xterm -bg white -fg black -fa 'DejaVu Sans Mono' -fs 9 -geometry 80x24+0+0 -e sh -c '" +
                                    command + "'";
                         },
                         true};
const RealTerminal kitty{"kitty", "kitty",
                         [](int width, int height, const std::string& command) {
                             // Mesa's software renderer stands in for a graphics card.
                             return "LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o background=#ffffff -o "
                                    "foreground=#000000 -o 'font_family=DejaVu Sans Mono' -o font_size=9 -o "
                                    "remember_window_size=no -o initial_window_width=" +
                                    std::to_string(width) + " -o initial_window_height=" + std::to_string(height) +
                                    " -o placement_strategy=top-left sh -c '" + command + "'";
                         },
                         false};

struct Case {
    const RealTerminal* terminal;
    const char* colour;  // the --color option
    int width, height;   // the window, in pixels: not a whole number of cells of either terminal
};

// Seams: rows of pixels between cells that are not the colour around them where the picture is of one
// colour.  For two cells one above the other whose four halves show the same colour, every pixel row
// from the middle of the upper cell's upper half to the middle of the lower cell's lower half, averaged
// across the middle of the cell, must be that colour.
struct Seams {
    int checked = 0;  // such pairs of cells
    int found = 0;
    std::string first;

    void look(const Screenshot& shot, const Rect& cells, double cw, double ch, const TerminalLayout& l)
    {
        for (int pr = 0; pr + 1 < l.pictureHeight / 2; ++pr) {
            for (int pc = 0; pc < l.pictureWidth; ++pc) {
                const double x0 = cells.left + (l.left + pc) * cw;
                const double y0 = cells.top + (l.top + pr) * ch;
                const uint32_t colour = shot.at(x0 + cw / 2, y0 + ch / 4);
                bool uniform = true;
                for (const double half : {0.75, 1.25, 1.75}) {
                    uniform = uniform && distance(shot.at(x0 + cw / 2, y0 + half * ch), colour) <= 2;
                }
                if (!uniform) {
                    continue;
                }
                ++checked;
                for (int y = static_cast<int>(y0 + ch / 4); y <= static_cast<int>(y0 + 1.75 * ch); ++y) {
                    std::array<int, 3> sum{};
                    int n = 0;
                    for (int x = static_cast<int>(x0 + 0.2 * cw); x <= static_cast<int>(x0 + 0.7 * cw); ++x, ++n) {
                        const uint32_t p = shot.at(x, y);
                        sum = {sum[0] + static_cast<int>(p >> 16 & 255), sum[1] + static_cast<int>(p >> 8 & 255),
                               sum[2] + static_cast<int>(p & 255)};
                    }
                    const auto mean = static_cast<uint32_t>(sum[0] / n << 16 | sum[1] / n << 8 | sum[2] / n);
                    if (distance(mean, colour) > 6) {
                        if (found++ == 0) {
                            std::ostringstream where;
                            where << "cells " << l.top + pr << "," << l.left + pc << " of " << std::hex << colour
                                  << ": pixel row " << std::dec << y << " is " << std::hex << mean;
                            first = where.str();
                        }
                        break;
                    }
                }
            }
        }
    }
};

class RealTerminalShow : public testing::TestWithParam<Case> {
protected:
    // Every colour the show can put on screen: each shade of each palette of the schedule, brightened
    // by any flash; and in 256-colour mode the colours they come down to.
    static void SetUpTestSuite()
    {
        for (const PaletteRules* p : {&paletteP0, &paletteP1, &paletteP2, &paletteP3, &paletteP4, &paletteP5, &paletteP5r}) {
            fillShadePalette(*p);
            for (int flash = 0; flash < 64; ++flash) {
                const auto level = [flash](uint8_t v) { return dacTo8Bit(static_cast<uint8_t>(std::min(63, v + flash))); };
                for (const ShadeColour& shade : paletteState.shadePalette) {
                    const auto c = static_cast<uint32_t>(level(shade.red) << 16 | level(shade.green) << 8 | level(shade.blue));
                    showColours.insert(c);
                    cubeColours.insert(TerminalEmulator::standardPaletteEntry(nearest256(c)));
                }
            }
        }
    }
    static std::set<uint32_t> showColours;
    static std::set<uint32_t> cubeColours;
};
std::set<uint32_t> RealTerminalShow::showColours;
std::set<uint32_t> RealTerminalShow::cubeColours;

TEST_P(RealTerminalShow, ShowsThePictureOnBlackAndEndsWithTheTerminalsOwnColours)
{
    const Case c = GetParam();
    VirtualDisplay x(std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24");
    ASSERT_NE(x.display, ":") << "no virtual X server";
    // Once the window has its size, the shell says how many cells that is and paints them red, so that
    // a screenshot shows where they are; then, on a clean screen again, it runs the program under
    // script(1), which keeps what the program wrote, to see which colours and glyphs it chose and how it
    // ended.
    const std::string command = "until [ -e go ]; do sleep 0.1; done; stty size >size; "
                                "printf \"\\033[41m\\033[2J\\033[0m\"; : >painted; until [ -e run ]; do sleep 0.1; done; "
                                "printf \"\\033[2J\\033[H\"; script -q -c \"" + binary() + " --color " + c.colour +
                                "\" typescript; echo $? >status; sleep 600";
    // The terminal and all it started end with the test, however it ends.
    Background terminal(x.dir.path,
                        "DISPLAY=" + x.display + " ULTRASND=none " + c.terminal->launch(c.width, c.height, command),
                        "terminal.log");
    const auto touch = [&](const char* name) { std::ofstream(x.dir.path / name).flush(); };

    std::string id;
    pollUntil([&] {
        id = x.run(std::string("xdotool search --onlyvisible --class ") + c.terminal->windowClass);
        id = id.substr(0, id.find('\n'));
        return !id.empty() || terminal.ended();
    }, "the terminal's window");
    ASSERT_FALSE(id.empty()) << readFile(x.dir.path / "terminal.log") << x.log();
    x.run("xdotool windowsize " + id + " " + std::to_string(c.width) + " " + std::to_string(c.height));
    // The window's inside: an X border (xterm has one) is not the terminal's.
    Rect window;
    pollUntil([&] {
        std::istringstream g(x.run("xwininfo -id " + id));
        int wx = 0, wy = 0, ww = 0, wh = 0, border = 0;
        for (std::string line; std::getline(g, line);) {
            const auto value = [&](const char* key, int& v) {
                if (const size_t at = line.find(key); at != std::string::npos) {
                    v = std::stoi(line.substr(at + std::strlen(key)));
                }
            };
            value("Absolute upper-left X:", wx);
            value("Absolute upper-left Y:", wy);
            value("Width:", ww);
            value("Height:", wh);
            value("Border width:", border);
        }
        window = {wx + border, wy + border, wx + border + ww - 1, wy + border + wh - 1};
        return (ww == c.width && wh == c.height) || terminal.ended();
    }, "the terminal's window in place");
    ASSERT_EQ(window.width(), c.width);
    ASSERT_EQ(window.height(), c.height);
    ASSERT_LE(window.right, screenWidth - 1);
    ASSERT_LE(window.bottom, screenHeight - 1);

    // The cells: where the red is once the terminal has painted it.
    touch("go");
    int columns = 0, rows = 0;
    Rect cells;
    pollUntil([&] {
        if (!std::filesystem::exists(x.dir.path / "painted")) {
            return terminal.ended();
        }
        std::istringstream(readFile(x.dir.path / "size")) >> rows >> columns;
        const Screenshot shot = screenshot(x);
        if (shot.width != screenWidth) {
            return false;
        }
        Rect red{window.right, window.bottom, -1, -1};
        for (int y = window.top; y <= window.bottom; ++y) {
            for (int px = window.left; px <= window.right; ++px) {
                if (nearRed(shot.at(px, y))) {
                    red = {std::min(red.left, px), std::min(red.top, y), std::max(red.right, px), std::max(red.bottom, y)};
                }
            }
        }
        cells = red;
        return red.width() > window.width() * 9 / 10 && red.height() > window.height() * 9 / 10;
    }, "the terminal painted");
    ASSERT_GT(columns, 0) << readFile(x.dir.path / "terminal.log");
    ASSERT_GT(cells.width(), 0) << "the cells were never painted";
    const double cw = static_cast<double>(cells.width()) / columns;
    const double ch = static_cast<double>(cells.height()) / rows;
    EXPECT_NEAR(cw, std::round(cw), 0.01) << "the red is the cells, a whole number of pixels each";
    EXPECT_NEAR(ch, std::round(ch), 0.01);
    // What no cell covers: at least a corner, and more.
    const std::vector<std::pair<int, int>> corners = {
        {window.left, window.top}, {window.right, window.top}, {window.left, window.bottom}, {window.right, window.bottom}};
    ASSERT_FALSE(cells.contains(window.right, window.bottom)) << "the window is a whole number of cells";
    touch("run");

    // The picture is up when every corner of the window is black and the cells around the picture are.
    const TerminalLayout layout = terminalLayoutFor(columns, rows);
    Screenshot shot;
    Rect seen;  // the cells of the picture that have shown something other than black
    seen.left = layout.pictureWidth;
    seen.top = layout.pictureHeight / 2;
    std::set<uint32_t> colours;
    Seams seams;
    bool framed = false;
    // As long as it takes (a sanitizer build on a loaded machine starts many times slower), within the
    // bound for a hung program.
    for (const auto end = std::chrono::steady_clock::now() + waitLimit; std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (!readFile(x.dir.path / "status").empty()) {
            break;  // the program has ended: no picture is coming
        }
        shot = screenshot(x);
        ASSERT_EQ(shot.width, screenWidth);
        if (!std::all_of(corners.begin(), corners.end(), [&](const auto& p) { return nearBlack(shot.at(p.first, p.second)); })) {
            continue;  // not yet
        }
        framed = true;
        // Everything of the window that no cell covers is black.
        for (int y = window.top; y <= window.bottom; ++y) {
            for (int px = window.left; px <= window.right; ++px) {
                if (!cells.contains(px, y)) {
                    ASSERT_TRUE(nearBlack(shot.at(px, y))) << "pixel " << px << "," << y << " outside the cells is "
                                                           << std::hex << shot.at(px, y);
                }
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int col = 0; col < columns; ++col) {
                const int pr = r - layout.top;
                const int pc = col - layout.left;
                const bool inside = pr >= 0 && pr < layout.pictureHeight / 2 && pc >= 0 && pc < layout.pictureWidth;
                for (const double half : {0.25, 0.75}) {
                    const uint32_t colour = shot.at(cells.left + (col + 0.5) * cw, cells.top + (r + half) * ch);
                    if (!inside) {
                        ASSERT_TRUE(nearBlack(colour)) << "surround cell " << r << "," << col << " is " << std::hex << colour;
                        continue;
                    }
                    colours.insert(colour);
                    if (!nearBlack(colour)) {
                        seen = {std::min(seen.left, pc), std::min(seen.top, pr), std::max(seen.right, pc), std::max(seen.bottom, pr)};
                    }
                }
            }
        }
        seams.look(shot, cells, cw, ch, layout);
        if (seen.width() >= layout.pictureWidth * 6 / 10 && colours.size() >= 4) {
            break;
        }
    }
    ASSERT_TRUE(framed) << "the window never turned black";
    writePicturePng((x.dir.path / "last.png").string(), shot.width, shot.height, shot.pixels.data());
    const std::string name = std::string(c.terminal->name) + "-" + c.colour + "-" + std::to_string(c.width) + "x" +
                             std::to_string(c.height);
    if (const char* pictures = pictureDirectory()) {
        writePicturePng(std::string(pictures) + "/" + name + ".png", shot.width, shot.height, shot.pixels.data());
    }
    EXPECT_GE(seen.width(), layout.pictureWidth * 6 / 10) << "the picture has shown across most of its width";
    // Centred: what the picture showed lies about its middle (the titles zoom out from there).
    EXPECT_NEAR(seen.left + seen.right, layout.pictureWidth - 1, layout.pictureWidth / 5);
    const std::set<uint32_t>& expected = std::string(c.colour) == "256" ? cubeColours : showColours;
    for (const uint32_t colour : colours) {
        int best = 255;
        for (const uint32_t e : expected) {
            best = std::min(best, distance(colour, e));
        }
        EXPECT_LE(best, 8) << std::hex << colour << " is no colour of the show";
    }
    EXPECT_GT(seams.checked, 1000) << "cells of one colour were looked at";
    EXPECT_EQ(seams.found, 0) << seams.first;

    x.run("xdotool windowfocus --sync " + id + " key Escape");
    pollUntil([&] { return !readFile(x.dir.path / "status").empty() || terminal.ended(); }, "the program's status");
    EXPECT_EQ(readFile(x.dir.path / "status"), "0\n");
    // The terminal redraws in its own time once the program has ended: its own white comes back, in the
    // corners too.
    const size_t mostCells = static_cast<size_t>(cells.width() * cells.height()) * 8 / 10;
    size_t white = 0;
    bool whiteCorners = false;
    Screenshot after;
    pollUntil([&] {
        after = screenshot(x);
        if (after.width != screenWidth || after.height != screenHeight) {
            return false;
        }
        white = 0;
        for (int y = cells.top; y <= cells.bottom; ++y) {
            for (int px = cells.left; px <= cells.right; ++px) {
                white += nearWhite(after.at(px, y));
            }
        }
        whiteCorners = nearWhite(after.at(window.right, window.bottom)) && nearWhite(after.at(window.right, window.top));
        return white > mostCells && whiteCorners;
    }, "the terminal's own colours back", std::chrono::seconds(60));
    EXPECT_GT(white, mostCells) << "the terminal's own white is back";
    EXPECT_TRUE(whiteCorners) << "the terminal's own background is back where no cell is";
    if (const char* pictures = pictureDirectory(); pictures != nullptr && after.width == screenWidth) {
        writePicturePng(std::string(pictures) + "/" + name + "-after.png", after.width, after.height, after.pixels.data());
    }
    const std::string typescript = readFile(x.dir.path / "typescript");
    // The console's line was ended before the picture came; the exit word follows the picture.
    const size_t pictureAt = typescript.find("\x1b[?1049h");
    ASSERT_NE(pictureAt, std::string::npos);
    const std::string console = typescript.substr(0, pictureAt);
    EXPECT_EQ(console.substr(console.size() - 2), "\n\r");
    EXPECT_NE(typescript.find("\x1b[?1049ldork!"), std::string::npos);
    // Both answer the background query: their white is given back as they said it.
    EXPECT_NE(typescript.find("\x1b]11;rgb:0000/0000/0000\x1b\\", pictureAt), std::string::npos);
    EXPECT_NE(typescript.find("\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[0m\x1b[?25h\x1b[?1049l", pictureAt), std::string::npos);
    const bool palette = typescript.find("\x1b]4;", pictureAt) != std::string::npos;
    EXPECT_EQ(palette, std::string(c.colour) == "palette" || std::string(c.colour) == "auto") << "auto picks palette here";
    if (palette) {
        EXPECT_NE(typescript.find("\x1b]104\x1b\\"), std::string::npos) << "the palette is reset at the end";
    }
    // xterm draws the blocks from its font: spaces and lower halves only there; kitty gets them all.
    const std::string picture = typescript.substr(pictureAt);
    const bool upperOrFull = picture.find("\xE2\x96\x80") != std::string::npos || picture.find("\xE2\x96\x88") != std::string::npos;
    EXPECT_EQ(upperOrFull, !c.terminal->drawsBlocksFromFont);
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalShow,
                         testing::Values(Case{&xterm, "auto", 1370, 833}, Case{&xterm, "palette", 1370, 833},
                                         Case{&xterm, "truecolor", 1370, 833}, Case{&xterm, "256", 1370, 833},
                                         Case{&xterm, "auto", 701, 451}, Case{&kitty, "auto", 1370, 833},
                                         Case{&kitty, "palette", 1370, 833}, Case{&kitty, "truecolor", 1370, 833},
                                         Case{&kitty, "256", 1370, 833}, Case{&kitty, "auto", 701, 451}),
                         [](const testing::TestParamInfo<Case>& test) {
                             const std::string colour = test.param.colour;
                             return std::string(test.param.terminal->name) + "_" + (colour == "256" ? "indexed256" : colour) +
                                    "_" + std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
                         });

}  // namespace
