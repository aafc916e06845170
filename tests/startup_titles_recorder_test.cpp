// startup_titles_recorder_test.cpp — the title sequence as the program itself shows it: the binary is run with
// the recorder, and its frames are checked against the schedule and a list of reference hashes.
//
// The reference hashes live in tests/startup_titles_frames.golden.  They depend on the generated font; a
// mismatch prints the current line and names the changed frame's picture (see golden.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "golden.h"
#include "picture_file.h"
#include "platform/pc.h"
#include "scenes/scenes.h"

namespace {

constexpr uint32_t recordFps = 30;
constexpr const char* recordSeconds = "27";  // orders 0 to 7 and the start of order 8

struct LoggedFrame {
    int32_t demoTime;
    uint32_t musicOrder;
    uint32_t musicRow;
};

// One recording per test process, shared by the tests below.
struct Recording {
    std::filesystem::path directory;
    std::vector<LoggedFrame> frames;
    bool ok = false;
};
Recording recording;

std::string framePath(size_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", n);
    return (recording.directory / name).string();
}

// The 16 colours of P1 as the recorder's frames show them.
std::array<uint32_t, 16> p1Colours()
{
    fillShadePalette(paletteP1);
    std::array<uint32_t, 16> c{};
    for (size_t k = 0; k < 16; ++k) {
        const ShadeColour& s = paletteState.shadePalette[k];
        c[k] = static_cast<uint32_t>(dacTo8Bit(s.red) << 16 | dacTo8Bit(s.green) << 8 | dacTo8Bit(s.blue));
    }
    return c;
}

class TitlesRecording : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char dir[] = "/tmp/kradulf6-titles-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        recording.directory = dir;
        recording.frames.clear();
        const std::string command = std::string("'") + KRADULF6_BINARY + "' --record '" + dir + "' --fps " +
                                    std::to_string(recordFps) + " --seconds " + recordSeconds + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream log(recording.directory / "frames.tsv");
        std::string line;
        std::getline(log, line);  // the header
        while (std::getline(log, line)) {
            std::istringstream fields(line);
            size_t n = 0;
            LoggedFrame f{};
            fields >> n >> f.demoTime >> f.musicOrder >> f.musicRow;
            ASSERT_EQ(n, recording.frames.size());
            recording.frames.push_back(f);
        }
        recording.ok = recording.frames.size() > 700;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(recording.directory); }

    void SetUp() override { ASSERT_TRUE(recording.ok) << "no recording in " << recording.directory; }

    static std::vector<uint32_t> frame(size_t n)
    {
        int32_t w = 0;
        int32_t h = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(readPicturePng(framePath(n), w, h, pixels)) << framePath(n);
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 100);
        return pixels;
    }
};

}  // namespace

// Each frame logs the clock and position it was drawn at, so its zoom value is known.
TEST_F(TitlesRecording, FramesWhoseZoomIsBelowEightAreBlack)
{
    size_t black = 0;
    for (size_t n = 0; n < recording.frames.size(); ++n) {
        if (recording.frames[n].musicOrder < 8 && titleZoomValue(recording.frames[n].demoTime) < 8) {
            for (uint32_t p : frame(n)) {
                ASSERT_EQ(p, 0u) << "frame " << n;
            }
            ++black;
        }
    }
    // About half of every 26389-unit period, over eight orders of 13077 units.
    EXPECT_GT(black, recording.frames.size() / 3);
}

// P2 is filled when the second title begins, but nothing uploads it until order 8.
TEST_F(TitlesRecording, TitlesShowOnlyP1sColoursThroughOrder7)
{
    const std::array<uint32_t, 16> p1 = p1Colours();
    for (size_t n = 0; n < recording.frames.size(); ++n) {
        if (recording.frames[n].musicOrder > 7) {
            break;
        }
        for (uint32_t p : frame(n)) {
            ASSERT_NE(std::find(p1.begin(), p1.end(), p), p1.end()) << "frame " << n << " colour " << std::hex << p;
        }
    }
}

// In each title phase, the first frame at or after the sine's peak: 6597 + 26389 (k - 1).
TEST_F(TitlesRecording, AFrameOfEachTitleMatchesItsReference)
{
    std::vector<GoldenLine> current;
    for (int32_t title = 1; title <= 4; ++title) {
        const int32_t peak = 6597 + 26389 * (title - 1);
        size_t n = 0;
        while (n < recording.frames.size() && recording.frames[n].demoTime < peak) {
            ++n;
        }
        ASSERT_LT(n, recording.frames.size());
        const LoggedFrame& f = recording.frames[n];
        ASSERT_EQ(f.musicOrder / 2 + 1, static_cast<uint32_t>(title)) << "frame " << n << " is in another phase";
        char line[128];
        std::snprintf(line, sizeof line, "title %d frame %zu demoTime %d order %u row %u", title, n, f.demoTime,
                      f.musicOrder, f.musicRow);
        current.push_back({line, goldenPicture("titles-" + std::to_string(title), 160, 100, frame(n).data())});
    }
    expectGoldenFile("startup_titles_frames.golden", current);
}
