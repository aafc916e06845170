// The real binary, run as a user would: the command line, the console bytes, the recorder's log.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "process.h"
#include "unusable_sdl.h"

namespace {

constexpr char creditLine[] = "kradulf6:random bagger door verscheidene botte lieden\n\r";
constexpr char exitWord[] = "dork!\n\r";

TEST(CommandLine, UsageErrorsGoToStandardErrorWithStatusTwo)
{
    TempDir dir;
    for (const char* args : {"--bogus", "extra", "--fps 30", "--record", "--record x --fps 0",
                             "--record x --fps 1001", "--record x --seconds -1", "--record x --seconds abc",
                             "--record ''", "--record x --fps ' 5'", "--record x --seconds 0x10"}) {
        const RunResult r = runIn(dir.path, binary() + " " + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("usage: kradulf6"), std::string::npos) << args;
    }
}

TEST(CommandLine, AMissingDirectoryOrANumberInAnotherFormIsNamed)
{
    TempDir dir;
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case& c : {Case{"--record", "kradulf6: --record needs a directory\n"},
                          Case{"--record x --fps ' 5'", "kradulf6: --fps takes a whole number from 1 to 1000\n"},
                          Case{"--record x --seconds 0x10",
                               "kradulf6: --seconds takes a number of seconds above 0, at most 86400\n"}}) {
        const RunResult r = runIn(dir.path, binary() + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

// A backend that cannot be seen where the program runs is refused at once, in one line, with status 2.
TEST(CommandLine, AWindowWithoutADisplayIsRefusedInOneLine)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + binary() + " --window");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("needs a display"), std::string::npos) << r.err;
}

// A display that is named but does not answer must not leave the show running unseen on SDL's fallback
// driver: one line naming it, status 1, and nothing on the console.
TEST(CommandLine, AWindowOnADisplayThatDoesNotAnswerIsRefused)
{
    TempDir dir;
    // The X client libraries leave allocations behind that are not the program's (as in the window tests).
    const RunResult r = runIn(dir.path, "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000 ULTRASND=none "
                                        "ASAN_OPTIONS=detect_leaks=0 " +
                                            binary() + " --window </dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("kradulf6: cannot open a window: no display answers (DISPLAY=:65000)"), std::string::npos)
        << r.err;
}

// The window needs SDL2, which the program loads only then: without a usable one it is refused in one
// line that names the cause, with status 1, before any display is asked.
TEST(CommandLine, AWindowWithoutAUsableSdlIsRefusedInOneLine)
{
    TempDir dir;
    const UnusableSdl sdl;
    for (const UnusableSdl::Case& c : sdl.cases) {
        const RunResult r = runIn(dir.path, "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000 LD_LIBRARY_PATH='" +
                                                c.directory + "' " + binary() + " --window");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("kradulf6: cannot open a window: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
    }
}

// With descriptors 0, 1 and 2 closed the program's own files must not take their numbers: the credit
// line would land in the frame log.
TEST(CommandLine, ClosedStandardDescriptorsAreNotTakenByTheProgramsFiles)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, "(exec <&- >&- 2>&-; " + binary() + " --record out --seconds 0.1)");
    EXPECT_EQ(r.status, 0);
    const std::string log = readFile(dir.path / "out" / "frames.tsv");
    ASSERT_EQ(log.rfind("frame\t", 0), 0u) << log;
    EXPECT_EQ(log.find("kradulf6"), std::string::npos) << log;
    EXPECT_EQ(log.find("dork!"), std::string::npos) << log;
}

TEST(CommandLine, HelpAndVersionSucceed)
{
    TempDir dir;
    const RunResult help = runIn(dir.path, binary() + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--record DIR"), std::string::npos);
    const RunResult version = runIn(dir.path, binary() + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kradulf6 ", 0), 0u);
}

TEST(CommandLine, WithoutATerminalThePresentationRefusesInOneLine)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, binary());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("not a terminal"), std::string::npos);
}

// Console output: the credit line first, then only progress marks, then the exit word.
TEST(Recorder, ConsoleShowsTheCreditLineProgressMarksAndTheExitWord)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, binary() + " --record out --seconds 0.1");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.rfind(creditLine, 0), 0u) << r.out;
    ASSERT_GE(r.out.size(), sizeof creditLine - 1 + sizeof exitWord - 1);
    EXPECT_EQ(r.out.substr(r.out.size() - (sizeof exitWord - 1)), exitWord);
    std::string marks = r.out.substr(sizeof creditLine - 1, r.out.size() - (sizeof creditLine - 1) - (sizeof exitWord - 1));
    for (const std::string mark : {"\u2219", "\u25A0"}) {
        for (size_t at; (at = marks.find(mark)) != std::string::npos;) {
            marks.replace(at, mark.size(), 1, 'x');  // not "x": GCC 12 at -O3 takes that for an overlapping copy
        }
    }
    // The 80-column console wraps the marks into lines of 80, and the mode set before the picture
    // ends the last line, so that the exit word begins one of its own.
    ASSERT_GE(marks.size(), 2u);
    EXPECT_EQ(marks.substr(marks.size() - 2), "\n\r");
    std::string lineEnds;
    for (size_t at; (at = marks.find("\n\r")) != std::string::npos;) {
        EXPECT_EQ(marks.substr(0, at).find_first_not_of('x'), std::string::npos) << marks.substr(0, at);
        lineEnds += std::to_string(at) + " ";
        marks.erase(0, at + 2);
    }
    EXPECT_EQ(marks.find_first_not_of('x'), std::string::npos)
        << "only progress marks and line ends between the credit line and the exit word";
    EXPECT_EQ(marks, "");
    EXPECT_EQ(lineEnds, "80 80 37 ") << "197 marks in lines of 80";
}

struct LogLine {
    long frame, demoTime, order, row;
};

std::vector<LogLine> readLog(const std::filesystem::path& path)
{
    std::istringstream in(readFile(path));
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "frame\tdemoTime\tmusicOrder\tmusicRow");
    std::vector<LogLine> lines;
    for (LogLine l{}; in >> l.frame >> l.demoTime >> l.order >> l.row;) {
        lines.push_back(l);
    }
    return lines;
}

// Music time is what is heard: frame n of a recording at N frames a second shows the moment n / N s,
// that is n * 44100 / N samples of the player's stream.  The stream opens with 2422 samples of silence
// (65536 timer clocks), then every tick is 750 samples.  The timer reads -(65536 + 20296) at the start,
// (j - 1) * 20296 when tick j begins, and runs at 1,193,182 Hz within a tick; a row is three ticks, so
// order k, row r begins at timer (3 * (64k + r) - 1) * 20296.  After order 23 comes order 12.
struct Moment {
    int64_t timer;
    long order, row;
};

Moment momentOfFrame(int64_t n, int64_t fps)
{
    const int64_t heard = n * 44100 / fps;
    const int64_t lead = 2422;
    Moment m{};
    if (heard < lead) {
        m.timer = -(65536 + 20296) + heard * 1193182 / 44100;
        return m;
    }
    const int64_t tick = (heard - lead) / 750;
    m.timer = (tick - 1) * 20296 + std::min<int64_t>((heard - lead) % 750 * 1193182 / 44100, 20295);
    const int64_t rows = tick / 3;
    m.order = static_cast<long>(rows / 64);
    if (m.order >= 24) {
        m.order = 12 + (m.order - 12) % 12;
    }
    m.row = static_cast<long>(rows % 64);
    return m;
}

TEST(Recorder, FrameLogFollowsTheTimerFromItsVirtualClock)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, binary() + " --record out --seconds 7 --fps 50");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<LogLine> log = readLog(dir.path / "out" / "frames.tsv");
    ASSERT_EQ(log.size(), 350u);
    long firstOfOrder2 = -1;
    for (size_t n = 0; n < log.size(); ++n) {
        const Moment m = momentOfFrame(static_cast<int64_t>(n), 50);
        ASSERT_EQ(log[n].frame, static_cast<long>(n));
        ASSERT_EQ(log[n].demoTime, m.timer / 298) << n;
        ASSERT_EQ(log[n].order, m.order) << n;
        ASSERT_EQ(log[n].row, m.row) << n;
        // The tick-locked timer stays within a tick of the wall-clock reading of the same moment.
        ASSERT_LT(std::abs(m.timer - (static_cast<int64_t>(n) * 1193182 / 50 - (65536 + 20296))), 20296) << n;
        if (m.order == 2 && firstOfOrder2 < 0) {
            firstOfOrder2 = static_cast<long>(n);
        }
    }
    EXPECT_EQ(log.front().demoTime, -288);
    // Order 2 begins at demoTime 26085: the first frame of order 2 is the first at or past it.
    ASSERT_GT(firstOfOrder2, 0);
    EXPECT_GE(log[static_cast<size_t>(firstOfOrder2)].demoTime, 26085);
    EXPECT_LT(log[static_cast<size_t>(firstOfOrder2) - 1].demoTime, 26085);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "frame-00349.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out" / "frame-00350.png"));
}

// The recorder shows nothing and plays nothing: it records, sound included, where SDL2 is broken or
// absent (a program that linked it would not even start there), the same files as anywhere.
TEST(Recorder, RecordsWithoutAUsableSdl)
{
    TempDir dir;
    ASSERT_EQ(runIn(dir.path, binary() + " --record usual --seconds 0.1 >/dev/null").status, 0);
    const UnusableSdl sdl;
    for (const UnusableSdl::Case& c : sdl.cases) {
        const RunResult r = runIn(dir.path, "LD_LIBRARY_PATH='" + c.directory + "' " + binary() +
                                                " --record out --seconds 0.1 >/dev/null");
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        const RunResult same = runIn(dir.path, "diff -r usual out");
        EXPECT_EQ(same.status, 0) << c.what << ": not the files of a recording with SDL2 at hand\n" << same.out;
        EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "frame-00005.png")) << c.what;
        std::filesystem::remove_all(dir.path / "out");
    }
}

TEST(Recorder, AnUnwritableDirectoryIsReportedInOneLine)
{
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    const RunResult r = runIn(dir.path, binary() + " --record file/sub --seconds 0.1");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
