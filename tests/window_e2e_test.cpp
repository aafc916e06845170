// The window backend under a virtual X server: the window appears at 4:3 when the picture mode is set,
// and the exit keys end the program through its exit path.
#include <gtest/gtest.h>

#include <filesystem>

#include "process.h"
#include "virtual_display.h"

namespace {

class WindowExit : public testing::TestWithParam<const char*> {};

TEST_P(WindowExit, TheWindowShowsTheScreenAtFourToThreeAndTheExitKeysEndIt)
{
    VirtualDisplay x;
    ASSERT_NE(x.display, ":") << "no virtual X server";
    // The X and GL client libraries leave allocations behind at exit that are not the program's; leak
    // checking of the program's own code is done by the rest of the suite.  SDL_VIDEODRIVER: should the
    // display refuse it, SDL would quietly fall back to an off-screen window nobody can see.
    Background program(x.dir.path, "DISPLAY=" + x.display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 exec " +
                                       binary() + " --window >out 2>err");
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
