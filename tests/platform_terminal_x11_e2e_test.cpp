// The presentation in real terminal programs: xterm and kitty on a virtual X server, with a light theme
// (black on white), as a user would run it.  Screenshots show the picture centred at its size in cells,
// everything around it black, its colours those of the show's palettes (in 256-colour mode, their nearest
// cube and ramp colours); Escape ends it and gives the terminal its own colours back, with "dork!" on
// a line of its own.  Both terminals answer the colour query, so auto chooses palette mode there.
#include <gtest/gtest.h>

#include <cstring>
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

struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

struct RealTerminal {
    const char* name;
    const char* windowClass;
    // The command line that opens the terminal at the given size and runs `command` in it.
    std::string (*launch)(int columns, int rows, const std::string& command);
};

const RealTerminal xterm{"xterm", "xterm", [](int columns, int rows, const std::string& command) {
                             return "xterm -bg white -fg black -fa 'DejaVu Sans Mono' -fs 9 -geometry " +
                                    std::to_string(columns) + "x" + std::to_string(rows) + "+0+0 -e sh -c '" +
                                    command + "'";
                         }};
const RealTerminal kitty{"kitty", "kitty", [](int columns, int rows, const std::string& command) {
                             // Mesa's software renderer stands in for a graphics card.
                             return "LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o background=#ffffff -o "
                                    "foreground=#000000 -o 'font_family=DejaVu Sans Mono' -o font_size=9 -o "
                                    "remember_window_size=no -o initial_window_width=" +
                                    std::to_string(columns) + "c -o initial_window_height=" + std::to_string(rows) +
                                    "c -o placement_strategy=top-left sh -c '" + command + "'";
                         }};

struct Case {
    const RealTerminal* terminal;
    const char* colour;  // the --color option
    int columns, rows;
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
    // script(1) keeps what the program wrote, to see which colours it chose and how it ended.
    const std::string command = "script -q -c \"" + binary() + " --color " + c.colour +
                                "\" typescript; echo $? >status; sleep 600";
    // The terminal and all it started end with the test, however it ends.
    Background terminal(x.dir.path, "DISPLAY=" + x.display + " ULTRASND=none " + c.terminal->launch(c.columns, c.rows, command),
                        "terminal.log");

    std::string id;
    pollUntil([&] {
        id = x.run(std::string("xdotool search --onlyvisible --class ") + c.terminal->windowClass);
        id = id.substr(0, id.find('\n'));
        return !id.empty() || terminal.ended();
    });
    ASSERT_FALSE(id.empty()) << readFile(x.dir.path / "terminal.log") << x.log();
    int wx = 0, wy = 0, ww = 0, wh = 0;
    {
        std::istringstream g(x.run("xdotool getwindowgeometry --shell " + id));
        for (std::string line; std::getline(g, line);) {
            const auto value = [&](const char* key) { return line.rfind(key, 0) == 0 ? std::stoi(line.substr(std::strlen(key))) : -1; };
            wx = std::max(wx, value("X="));
            wy = std::max(wy, value("Y="));
            ww = std::max(ww, value("WIDTH="));
            wh = std::max(wh, value("HEIGHT="));
        }
    }
    ASSERT_GT(ww, 0);
    ASSERT_LE(wx + ww, screenWidth);
    ASSERT_LE(wy + wh, screenHeight);

    // The picture is up when the black surround fills the window's cells: then the cells are the
    // bounding box of everything that is not the terminal's white.
    const TerminalLayout layout = terminalLayoutFor(c.columns, c.rows);
    Rect cells;
    Screenshot shot;
    double cw = 0, ch = 0;
    Rect seen;  // the cells of the picture that have shown something other than black
    seen.left = layout.pictureWidth;
    seen.top = layout.pictureHeight / 2;
    std::set<uint32_t> colours;
    bool framed = false;
    // As long as it takes (a sanitizer build on a loaded machine starts many times slower), within the
    // suite's bound for a hung program.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300); std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (!readFile(x.dir.path / "status").empty()) {
            break;  // the program has ended: no picture is coming
        }
        shot = screenshot(x);
        ASSERT_EQ(shot.width, screenWidth);
        Rect dark{ww, wh, -1, -1};
        for (int y = 0; y < wh; ++y) {
            for (int px = 0; px < ww; ++px) {
                if (!nearWhite(shot.at(wx + px, wy + y))) {
                    dark = {std::min(dark.left, px), std::min(dark.top, y), std::max(dark.right, px), std::max(dark.bottom, y)};
                }
            }
        }
        if (dark.width() < ww * 9 / 10 || dark.height() < wh * 9 / 10) {
            continue;  // not yet
        }
        cells = {wx + dark.left, wy + dark.top, wx + dark.right, wy + dark.bottom};
        cw = static_cast<double>(cells.width()) / c.columns;
        ch = static_cast<double>(cells.height()) / c.rows;
        framed = true;
        for (int r = 0; r < c.rows; ++r) {
            for (int col = 0; col < c.columns; ++col) {
                const int pr = r - layout.top;
                const int pc = col - layout.left;
                const bool inside = pr >= 0 && pr < layout.pictureHeight / 2 && pc >= 0 && pc < layout.pictureWidth;
                for (const double half : {0.25, 0.75}) {
                    const uint32_t colour = shot.at(cells.left + (col + 0.5) * cw, cells.top + (r + half) * ch);
                    if (!inside) {
                        ASSERT_LE(distance(colour, 0), 8) << "surround cell " << r << "," << col << " is " << std::hex << colour;
                        continue;
                    }
                    colours.insert(colour);
                    if (distance(colour, 0) > 8) {
                        seen = {std::min(seen.left, pc), std::min(seen.top, pr), std::max(seen.right, pc), std::max(seen.bottom, pr)};
                    }
                }
            }
        }
        if (seen.width() >= layout.pictureWidth * 6 / 10 && colours.size() >= 4) {
            break;
        }
    }
    ASSERT_TRUE(framed) << "the picture never filled the window";
    writePicturePng((x.dir.path / "last.png").string(), shot.width, shot.height, shot.pixels.data());
    if (const char* pictures = pictureDirectory()) {
        writePicturePng(std::string(pictures) + "/" + c.terminal->name + "-" + c.colour + "-" + std::to_string(c.columns) +
                            "x" + std::to_string(c.rows) + ".png",
                        shot.width, shot.height, shot.pixels.data());
    }
    EXPECT_NEAR(cw * c.columns, cells.width(), 1.0);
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

    x.run("xdotool windowfocus --sync " + id + " key Escape");
    pollUntil([&] { return !readFile(x.dir.path / "status").empty() || terminal.ended(); });
    EXPECT_EQ(readFile(x.dir.path / "status"), "0\n");
    // The terminal redraws in its own time once the program has ended.
    const size_t mostCells = static_cast<size_t>(cells.width() * cells.height()) * 8 / 10;
    size_t white = 0;
    pollUntil([&] {
        const Screenshot after = screenshot(x);
        if (after.width != screenWidth || after.height != screenHeight) {
            return false;
        }
        white = 0;
        for (int y = cells.top; y <= cells.bottom; ++y) {
            for (int px = cells.left; px <= cells.right; ++px) {
                white += nearWhite(after.at(px, y));
            }
        }
        return white > mostCells;
    }, std::chrono::seconds(60));
    EXPECT_GT(white, mostCells) << "the terminal's own white is back";
    const std::string typescript = readFile(x.dir.path / "typescript");
    // The console's line was ended before the picture came; the exit word follows the picture.
    const std::string console = typescript.substr(0, typescript.find("\x1b[?1049h"));
    EXPECT_EQ(console.substr(console.size() - 2), "\n\r");
    EXPECT_NE(typescript.find("\x1b[?1049ldork!"), std::string::npos);
    const bool palette = typescript.find("\x1b]4;") != std::string::npos;
    EXPECT_EQ(palette, std::string(c.colour) == "palette" || std::string(c.colour) == "auto") << "auto picks palette here";
    if (palette) {
        EXPECT_NE(typescript.find("\x1b]104\x1b\\"), std::string::npos) << "the palette is reset at the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalShow,
                         testing::Values(Case{&xterm, "auto", 170, 55}, Case{&xterm, "palette", 170, 55},
                                         Case{&xterm, "truecolor", 170, 55}, Case{&xterm, "256", 170, 55},
                                         Case{&xterm, "auto", 100, 30}, Case{&kitty, "auto", 170, 55},
                                         Case{&kitty, "palette", 170, 55}, Case{&kitty, "truecolor", 170, 55},
                                         Case{&kitty, "256", 170, 55}, Case{&kitty, "auto", 100, 30}),
                         [](const testing::TestParamInfo<Case>& test) {
                             const std::string colour = test.param.colour;
                             return std::string(test.param.terminal->name) + "_" + (colour == "256" ? "indexed256" : colour) +
                                    "_" + std::to_string(test.param.columns) + "x" + std::to_string(test.param.rows);
                         });

}  // namespace
