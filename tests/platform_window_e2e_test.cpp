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
    });
    ASSERT_FALSE(id.empty()) << readFile(x.dir.path / "err") << x.log();
    const std::string geometry = x.run("xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: 960x720"), std::string::npos) << geometry;
    x.run("xdotool windowfocus --sync " + id + " key " + GetParam());
    pollUntil(ended);
    EXPECT_EQ(program.status(), 0) << readFile(x.dir.path / "err");
    const std::string out = readFile(x.dir.path / "out");
    EXPECT_EQ(out.substr(out.size() - 7), "dork!\n\r");
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowExit, testing::Values("Escape", "bracketright"));

}  // namespace
