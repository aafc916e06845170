// The presentation in a real terminal (tmux): the credit line, the picture on the alternate screen with
// the pane's own background black, and every way out restoring the terminal before "dork!".
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "platform/pc.h"
#include "terminal_emulator.h"
#include "tmux.h"
#include "unusable_sdl.h"

namespace {

constexpr char credit[] = "kradulf6:random bagger door verscheidene botte lieden";

bool pictureShown(const TmuxSession& t)
{
    return t.modes() == "10#000000";
}

// After the exit: the normal screen is back with its cursor and the pane's own background, and it reads the credit line, the progress
// marks, "dork!" and then nothing of the program's.
void expectRestored(const TmuxSession& t)
{
    ASSERT_TRUE(t.waitForText("EXIT=0")) << t.screen();
    EXPECT_EQ(t.modes(), "01default");
    const std::string s = t.screen();
    const size_t creditAt = s.find(credit);
    const size_t dorkAt = s.find("dork!");
    ASSERT_NE(creditAt, std::string::npos) << s;
    ASSERT_NE(dorkAt, std::string::npos) << s;
    EXPECT_LT(creditAt, dorkAt);
    EXPECT_EQ(s.find_first_not_of(" \n", 0), creditAt) << "nothing before the credit line";
    EXPECT_EQ(s.substr(dorkAt, 12), "dork!\nEXIT=0");
    EXPECT_EQ(s[dorkAt - 1], '\n') << "the exit word on a line of its own";
    // The DOS console is 80 columns wide: its lines wrap there, whatever the terminal's width.
    std::istringstream lines(s.substr(0, dorkAt));
    int progressLines = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(characters, 80) << line;
        progressLines += characters == 80;
    }
    EXPECT_GE(progressLines, 2) << "the progress marks fill whole lines\n" << s;
}

class ExitWay : public testing::TestWithParam<const char*> {};

TEST_P(ExitWay, EndsWithTheTerminalRestoredAndTheExitWord)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture")) << t.screen();
    t.keys(GetParam());
    expectRestored(t);
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitWay, testing::Values("Escape", "']'", "C-c"));

// SDL2 serves the terminal only for the sound: without a usable one the show runs silent, with nothing
// said about it, and ends as always.
TEST(Terminal, WithoutAUsableSdlTheShowRunsSilent)
{
    const UnusableSdl sdl;
    for (const UnusableSdl::Case& c : sdl.cases) {
        SCOPED_TRACE(c.what);
        TmuxSession t(binary(), 170, 55, "LANG=C.UTF-8 COLORTERM=truecolor LD_LIBRARY_PATH='" + c.directory + "'");
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture")) << t.screen();
        t.keys("Escape");
        expectRestored(t);
    }
}

TEST(Terminal, OtherKeysAndCursorKeysDoNotEndIt)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture"));
    t.keys("a Up Left F1 Space x");
    // The keyboard is read once a frame: when the picture has moved on twice since the keys went in,
    // the program has read them.
    std::string before = t.screenWithColours();
    int changes = 0;
    EXPECT_TRUE(t.waitFor([&] {
        const std::string now = t.screenWithColours();
        changes += now != before;
        before = now;
        return changes >= 2;
    }, "the picture to move on twice after the keys")) << t.screen();
    EXPECT_TRUE(pictureShown(t));
    t.keys("Escape");
    expectRestored(t);
}

class TerminationSignal : public testing::TestWithParam<const char*> {};

TEST_P(TerminationSignal, EndsItThroughTheSameExit)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture"));
    // Only this session's program: the pane's shell is its parent.
    runIn(t.dir.path, std::string("pkill -") + GetParam() + " -x -P " + t.query("#{pane_pid}") + " kradulf6");
    expectRestored(t);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, testing::Values("TERM", "HUP", "INT"));

// The sound device is opened (SDL2 loaded, beside the texture generation) only when the music kit is
// going to find a card: ULTRASND=none leaves the sound system alone.  The dynamic loader's log tells.
TEST(Terminal, SdlIsLoadedOnlyWhenThereIsACardToPlayOn)
{
    struct Case {
        const char* ultrasnd;
        bool loaded;
    };
    for (const Case& c : {Case{"ULTRASND=none", false}, Case{"ULTRASND=240,3,3,5,5", true}}) {
        SCOPED_TRACE(c.ultrasnd);
        TmuxSession t(binary(), 170, 55,
                      std::string("LANG=C.UTF-8 COLORTERM=truecolor LD_DEBUG=files LD_DEBUG_OUTPUT=loader ") + c.ultrasnd);
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.waitForText("EXIT=0")) << t.screen();
        std::string log;
        for (const auto& e : std::filesystem::directory_iterator(t.dir.path)) {
            if (e.path().filename().string().rfind("loader.", 0) == 0) {
                log += readFile(e.path());
            }
        }
        ASSERT_NE(log.find("file=libxmp"), std::string::npos) << "no loader log";
        EXPECT_EQ(log.find("file=libSDL2-2.0.so.0") != std::string::npos, c.loaded);
    }
}

// The texture files are written while the sound device opens beside them, when standard error is sent
// away from the sound libraries' complaints: a file that cannot be saved must still be reported, every
// one in its line.  (Without the console's lock some of these lines would be lost.)
TEST(Terminal, TextureFileMessagesAreNotLostWhileTheSoundDeviceOpens)
{
    std::string directories;
    std::string expected;
    for (int n = 0; n < 13; ++n) {
        const std::string name = "texmap" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".tga";
        directories += " " + name;
        expected += "kradulf6: " + name + ": not a regular file (not saved)\n";
    }
    TmuxSession t("sh -c 'touch netscape.sux && mkdir" + directories + " && exec " + binary() + " 2>errors.txt'");
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitForText("EXIT=0")) << t.screen();
    EXPECT_EQ(readFile(t.dir.path / "errors.txt"), expected);
}

TEST(Terminal, ACrashRestoresTheTerminalBeforeTheProgramDies)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture"));
    runIn(t.dir.path, "pkill -SEGV -x -P " + t.query("#{pane_pid}") + " kradulf6");
    ASSERT_TRUE(t.waitForText("EXIT=139")) << t.screen();
    EXPECT_EQ(t.modes(), "01default");
    const std::string s = t.screen();
    ASSERT_NE(s.find("dork!\n"), std::string::npos) << s;
    EXPECT_LT(s.find("dork!\n"), s.find("EXIT=139")) << "the exit word, then the shell's report of the crash";
}

TEST(Terminal, ATerminalThatCannotMoveTheCursorIsRefusedInOneLine)
{
    TmuxSession t(binary(), 170, 55, "LANG=C.UTF-8 TERM=dumb");
    ASSERT_TRUE(t.waitForText("EXIT=2")) << t.screen();
    const std::string s = t.screen();
    EXPECT_NE(s.find("kradulf6: TERM=dumb"), std::string::npos) << s;
    EXPECT_EQ(s.find(credit), std::string::npos) << s;
    EXPECT_EQ(t.modes(), "01default");
}

TEST(Terminal, ATooSmallTerminalGetsAMessageNotGarbage)
{
    TmuxSession t(binary(), 30, 8);
    ASSERT_TRUE(t.waitForText("too small")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitForText("EXIT=0"));
    EXPECT_EQ(t.modes(), "01default");
}

TEST(Terminal, TheScreenIsRelaidWhenTheTerminalChangesSize)
{
    TmuxSession t(binary(), 30, 8);
    ASSERT_TRUE(t.waitForText("too small"));
    t.tmux("resize-window -x 170 -y 55");
    EXPECT_TRUE(t.waitFor([&] { return t.screen().find("too small") == std::string::npos; },
                          "the picture in place of \"too small\""))
        << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitForText("EXIT=0"));  // the credit line wrapped in the narrow terminal
    EXPECT_EQ(t.modes(), "01default");
}

// The pane as the tests' terminal sees it: capture-pane's cells with their colours, row by row.
TerminalEmulator paneCells(const TmuxSession& t, int columns, int rows)
{
    TerminalEmulator e(columns, rows);
    std::istringstream lines(t.tmux("capture-pane -p -e -N"));  // -N: trailing spaces too
    int row = 0;
    for (std::string line; row < rows && std::getline(lines, line); ++row) {
        e.feed("\x1b[" + std::to_string(row + 1) + "H" + line);
    }
    return e;
}

// Which colour codes a capture shows in the picture: 24-bit, the 256-colour cube and ramp (index 16,
// the cube's black, is the surround's in both indexed modes), or the 16 indexed colours.
std::string modeOf(const std::string& capture)
{
    std::set<std::string> kinds;
    for (size_t at = 0; (at = capture.find("\x1b[", at)) != std::string::npos;) {
        const size_t end = capture.find('m', at);
        std::vector<int> n;
        std::istringstream params(capture.substr(at + 2, end - at - 2));
        for (std::string p; std::getline(params, p, ';');) {
            n.push_back(p.empty() ? 0 : std::stoi(p));
        }
        for (size_t k = 0; k < n.size(); ++k) {
            if ((n[k] == 38 || n[k] == 48) && k + 1 < n.size()) {
                if (n[k + 1] == 2) {
                    kinds.insert("truecolor");
                    k += 4;
                } else {
                    kinds.insert(k + 2 < n.size() && n[k + 2] != 16 ? "256" : "");
                    k += 2;
                }
            } else if ((n[k] >= 30 && n[k] <= 37) || (n[k] >= 40 && n[k] <= 47) || (n[k] >= 90 && n[k] <= 97) ||
                       (n[k] >= 100 && n[k] <= 107)) {
                kinds.insert("palette");
            }
        }
        at = end;
    }
    kinds.erase("");
    return kinds.size() == 1 ? *kinds.begin() : "mixed";
}

struct ModeCase {
    const char* option;
    const char* capturedAs;  // what capture-pane shows of the picture's colours
};

class ColourModeInTmux : public testing::TestWithParam<ModeCase> {};

// The picture on a black surround in every mode: the rows above and below it and the columns beside it.
TEST_P(ColourModeInTmux, ShowsThePictureOnBlack)
{
    TmuxSession t(binary() + " --color " + GetParam().option);
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }, "the picture")) << t.screen();
    // Wait for a frame with something in it.
    ASSERT_TRUE(t.waitFor([&] {
        const TerminalEmulator e = paneCells(t, 170, 55);
        std::set<uint32_t> colours;
        for (int r = 2; r < 52; ++r) {
            for (int c = 5; c < 165; ++c) {
                colours.insert(e.shows(r, c).first);
                colours.insert(e.shows(r, c).second);
            }
        }
        return colours.size() >= 3;
    }, "a frame with something in it")) << t.screenWithColours();
    const TerminalEmulator e = paneCells(t, 170, 55);
    ASSERT_EQ(e.fault, "");
    for (int r = 0; r < 55; ++r) {
        for (int c = 0; c < 170; ++c) {
            if (r < 2 || r >= 52 || c < 5 || c >= 165) {
                ASSERT_EQ(e.shows(r, c), std::make_pair(0u, 0u)) << "surround cell " << r << "," << c;
            }
        }
    }
    EXPECT_EQ(modeOf(t.screenWithColours()), GetParam().capturedAs);
    t.keys("Escape");
    expectRestored(t);
}

INSTANTIATE_TEST_SUITE_P(Modes, ColourModeInTmux,
                         testing::Values(ModeCase{"palette", "palette"}, ModeCase{"truecolor", "truecolor"},
                                         ModeCase{"256", "256"}),
                         [](const testing::TestParamInfo<ModeCase>& mode) {
                             return std::string(mode.param.option == std::string("256") ? "indexed256" : mode.param.option);
                         });

// A resize lays the picture out again on a black surround of the new size.
TEST(Terminal, AfterAResizeTheNewSurroundIsBlackToo)
{
    TmuxSession t(binary() + " --color 256", 100, 30);
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.screen().find("\xE2\x96") != std::string::npos; },
                          "blocks in the picture"));
    t.tmux("resize-window -x 170 -y 55");
    const auto surroundBlack = [&] {
        const TerminalEmulator e = paneCells(t, 170, 55);
        for (int r = 0; r < 55; ++r) {
            for (int c = 0; c < 170; ++c) {
                if ((r < 2 || r >= 52 || c < 5 || c >= 165) && e.shows(r, c) != std::make_pair(0u, 0u)) {
                    return false;
                }
            }
        }
        return e.fault.empty();
    };
    EXPECT_TRUE(t.waitFor(surroundBlack, "black around the picture after the resize")) << t.screenWithColours();
    t.keys("Escape");
    expectRestored(t);
}

// After the program, the pane's own input: anything the terminal answered and nobody read would be here.
constexpr char leftOver[] = "; stty -icanon -echo min 0 time 5; echo LEFT[\\$(head -c 100 | od -An -tx1 | tr -d ' ')]";

// tmux answers no OSC 4 colour query, but names itself and its version: from 3.3 on it keeps a
// palette per pane, and auto takes palette mode whatever COLORTERM says; and every answer of the
// terminal is read.
TEST(Terminal, AutoChoosesPaletteModeInTmuxAndLeavesNoAnswerUnread)
{
    const TempDir dir;
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(runIn(dir.path, "tmux -V").out.c_str(), "tmux %d.%d", &major, &minor), 2);
    ASSERT_TRUE(major > 3 || (major == 3 && minor >= 3)) << "a tmux before 3.3 keeps no palette per pane";
    for (const char* environment : {"LANG=C.UTF-8 COLORTERM=truecolor", "LANG=C.UTF-8 COLORTERM="}) {
        TmuxSession t(binary() + " --color auto" + leftOver, 170, 55, environment);
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.screenWithColours().find("\xE2\x96") != std::string::npos; },
                              "blocks in the picture"))
            << t.screen();
        EXPECT_EQ(modeOf(t.screenWithColours()), "palette") << environment;
        t.keys("Escape");
        ASSERT_TRUE(t.waitForText("LEFT[")) << t.screen();
        EXPECT_NE(t.screen().find("LEFT[]"), std::string::npos) << t.screen();
    }
}

}  // namespace

namespace {

// What an attached client of the session is sent for its screen: tmux draws the pane's palette colours
// for a 24-bit client as their RGB values.  The client stays until what it was sent is `complete`
// (tmux draws in its own time), or has ended.
std::string clientView(const TmuxSession& t, const std::function<bool(const std::string&)>& complete)
{
    t.tmux("set -g terminal-features 'xterm*:RGB'");
    const std::filesystem::path log = t.dir.path / "client.log";
    std::filesystem::remove(log);
    Background client(t.dir.path, "TERM=xterm-256color exec script -q -c 'stty cols 170 rows 55; tmux -L " + t.socket +
                                      " attach' /dev/null",
                      log.filename().string());
    pollUntil([&] { return complete(readFile(log)) || client.ended(); }, "the client's view", std::chrono::seconds(60));
    client.stop();
    return readFile(log);
}

// The 24-bit colours a client view uses.
std::set<uint32_t> rgbColours(const std::string& view)
{
    std::set<uint32_t> colours;
    for (size_t at = 0; (at = view.find("8;2;", at)) != std::string::npos; at += 4) {
        int r = 0, g = 0, b = 0;
        char end = 0;  // only whole sequences: a view can stop in the middle of one
        if (std::sscanf(view.c_str() + at + 4, "%d;%d;%d%c", &r, &g, &b, &end) == 4 && (end == 'm' || end == ';')) {
            colours.insert(static_cast<uint32_t>(r << 16 | g << 8 | b));
        }
    }
    return colours;
}

class PaletteReset : public testing::TestWithParam<const char*> {};

// tmux keeps the pane's palette: while the picture runs in palette mode a client is shown the DAC's
// colours; once the program has ended, by Escape or by a crash, colour 1 is the terminal's red again.
TEST_P(PaletteReset, TheTerminalsOwnColoursComeBack)
{
    TmuxSession t(binary() + " --color palette; printf '\\033[31mRED\\033[0m\\n'");
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.screen().find("\xE2\x96") != std::string::npos; },
                          "blocks in the picture"));
    const std::set<uint32_t> shown = rgbColours(clientView(t, [](const std::string& view) { return rgbColours(view).size() >= 2; }));
    EXPECT_GE(shown.size(), 2u);
    for (const uint32_t c : shown) {
        for (const int shift : {16, 8, 0}) {
            const auto level = static_cast<uint8_t>(c >> shift & 255);
            bool dac = false;
            for (uint8_t v = 0; v < 64; ++v) {
                dac = dac || dacTo8Bit(v) == level;
            }
            EXPECT_TRUE(dac) << std::hex << c << " is not a colour of the DAC";
        }
    }
    if (std::string(GetParam()) == "Escape") {
        t.keys("Escape");
    } else {
        runIn(t.dir.path, std::string("pkill -") + GetParam() + " -x -P " + t.query("#{pane_pid}") + " kradulf6");
    }
    ASSERT_TRUE(t.waitForText("RED")) << t.screen();
    const std::string view = clientView(t, [](const std::string& sent) { return sent.find("RED") != std::string::npos; });
    const size_t red = view.find("RED");
    ASSERT_NE(red, std::string::npos);
    const size_t sgr = view.rfind("\x1b[", red);
    ASSERT_NE(sgr, std::string::npos);
    EXPECT_EQ(view.substr(sgr, view.find('m', sgr) + 1 - sgr), "\x1b[31m")
        << "colour 1 is drawn as the terminal's own, not as an RGB value";
}

INSTANTIATE_TEST_SUITE_P(Ways, PaletteReset, testing::Values("Escape", "SEGV"));

// Started at a moment, the terminal shows the show from there: at order 10 the light spheres in their
// green shades (green above blue in every shade), at order 2 the second title in the titles' shades
// (blue never below green).  Silent, on the same clock.
TEST(Terminal, FromStartsTheShowAtTheMoment)
{
    struct Case {
        const char* from;
        bool green;
    };
    for (const Case c : {Case{"10:0", true}, Case{"2:0", false}}) {
        TmuxSession t(binary() + " --color truecolor --from " + c.from, 170, 55,
                      "LANG=C.UTF-8 COLORTERM=truecolor ULTRASND=none");
        // Green over blue, summed over the picture, once a frame with something in it has come.
        int64_t greenOverBlue = 0;
        ASSERT_TRUE(t.waitFor([&] {
            const TerminalEmulator e = paneCells(t, 170, 55);
            std::set<uint32_t> colours;
            greenOverBlue = 0;
            for (int r = 2; r < 52; ++r) {
                for (int col = 5; col < 165; ++col) {
                    for (const uint32_t p : {e.shows(r, col).first, e.shows(r, col).second}) {
                        colours.insert(p);
                        greenOverBlue += static_cast<int64_t>(p >> 8 & 255) - static_cast<int64_t>(p & 255);
                    }
                }
            }
            return pictureShown(t) && colours.size() >= 3;
        }, "the picture from the moment, in three colours or more")) << c.from << "\n" << t.screenWithColours();
        EXPECT_EQ(greenOverBlue > 0, c.green) << "--from " << c.from << ": green over blue " << greenOverBlue;
        t.keys("Escape");
        expectRestored(t);
    }
}

}  // namespace
