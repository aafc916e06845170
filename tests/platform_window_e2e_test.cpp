// The window backend under a virtual X server: the window appears at 4:3 when the picture mode is set,
// and the exit keys end the program through its exit path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "process.h"
#include "virtual_display.h"

namespace {

class WindowExit : public testing::TestWithParam<const char*> {};

TEST_P(WindowExit, TheWindowShowsTheScreenAtFourToThreeAndTheExitKeysEndIt)
{
    VirtualDisplay x;
    ASSERT_NE(x.display, ":") << "no virtual X server";
    // The X and GL client libraries leave allocations behind at exit that are not the program's; leak
    // checking of the program's own code is done by the rest of the suite.
    runIn(x.dir.path, "(DISPLAY=" + x.display + " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + binary() +
                          " --window >out 2>err; echo $? >status) &");
    std::string id;
    for (int i = 0; i < 400 && id.empty(); ++i) {
        id = x.run("xdotool search --onlyvisible --name '^kradulf6$'");
        id.erase(id.find_last_not_of("\n") + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_FALSE(id.empty()) << readFile(x.dir.path / "err");
    const std::string geometry = x.run("xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: 960x720"), std::string::npos) << geometry;
    x.run("xdotool windowfocus --sync " + id + " key " + GetParam());
    for (int i = 0; i < 400 && readFile(x.dir.path / "status").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(readFile(x.dir.path / "status"), "0\n") << readFile(x.dir.path / "err");
    const std::string out = readFile(x.dir.path / "out");
    EXPECT_EQ(out.substr(out.size() - 7), "dork!\n\r");
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowExit, testing::Values("Escape", "bracketright"));

}  // namespace
