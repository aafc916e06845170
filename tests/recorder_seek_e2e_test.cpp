// A show started at a moment is the show a run from the start shows from that moment on: the recorder's
// `--from T --seconds S --fps F` writes, file for file, the frames of the full recording at F whose
// moments are at or after T (the same PNGs, the same lines of frames.tsv) and the full recording's
// samples from its first frame's moment on.  Nothing here knows the soundtrack's samples: the two runs
// are held against each other.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

constexpr uint64_t audioRate = 44100;

struct Rate {
    const char* option;  // as the command line takes it
    uint64_t numerator;
    uint64_t denominator;
};
constexpr Rate fps60{"--fps 60", 60, 1};
constexpr Rate fps5{"--fps 5", 5, 1};
constexpr Rate native{"--native", 283220, 4041};

// A recording from the start, made once for every case at its rate.
struct FullRecording {
    TempDir dir;
    std::vector<std::string> logLines;  // frames.tsv without its header; line n is frame n
    std::string sound;                  // audio.wav's samples
    std::string error;
};

std::unique_ptr<FullRecording> record(const Rate& rate, int seconds)
{
    auto full = std::make_unique<FullRecording>();
    const RunResult r = runIn(full->dir.path, binary() + " --record out " + rate.option + " --seconds " +
                                                  std::to_string(seconds));
    if (r.status != 0) {
        full->error = "the full recording failed: " + r.err;
        return full;
    }
    std::istringstream log(readFile(full->dir.path / "out/frames.tsv"));
    std::string line;
    std::getline(log, line);
    while (std::getline(log, line)) {
        full->logLines.push_back(line);
    }
    full->sound = readFile(full->dir.path / "out/audio.wav").substr(44);
    return full;
}

class StartedAtAMoment : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        at60 = record(fps60, 100);
        at5 = record(fps5, 400);
        atNative = record(native, 60);
    }
    static void TearDownTestSuite()
    {
        at60.reset();
        at5.reset();
        atNative.reset();
    }
    static inline std::unique_ptr<FullRecording> at60;  // the nine phases, the wrap and the second time round
    static inline std::unique_ptr<FullRecording> at5;   // on to the tenth time round the loop
    static inline std::unique_ptr<FullRecording> atNative;
};

struct Case {
    const char* what;
    const char* from;  // --from's value: seconds with at most three decimals, or order:row
    const Rate* rate;
};

// The first frame the recording from the moment must hold.  For seconds T: the first frame n whose
// moment, n / F s truncated to a sample, is at or after T rounded up to a sample.  For order:row (all
// the cases are in the music's first pass, where positions only grow): the first frame of the full
// recording whose logged position is that row or a later one.
uint64_t firstFrameOf(const Case& c, const FullRecording& full)
{
    unsigned order = 0;
    unsigned row = 0;
    if (std::sscanf(c.from, "%u:%u", &order, &row) == 2) {
        for (uint64_t n = 0; n < full.logLines.size(); ++n) {
            unsigned frame = 0, loggedOrder = 0, loggedRow = 0;
            long long demoTime = 0;
            std::sscanf(full.logLines[n].c_str(), "%u\t%lld\t%u\t%u", &frame, &demoTime, &loggedOrder, &loggedRow);
            if ((loggedOrder << 8 | loggedRow) >= (order << 8 | row)) {
                return n;
            }
        }
        return full.logLines.size();
    }
    const uint64_t milliseconds = static_cast<uint64_t>(std::stod(c.from) * 1000 + 0.5);
    const uint64_t sample = (milliseconds * audioRate + 999) / 1000;
    const uint64_t perFrame = audioRate * c.rate->denominator;
    return (sample * c.rate->numerator + perFrame - 1) / perFrame;
}

// Checks the recording in `dir` (--seconds 2) against the full one.
void expectTheFullRecordingsTail(const Case& c, const FullRecording& full, const std::filesystem::path& dir)
{
    const uint64_t firstFrame = firstFrameOf(c, full);
    std::istringstream log(readFile(dir / "frames.tsv"));
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "frame\tdemoTime\tmusicOrder\tmusicRow") << c.what;
    uint64_t n = firstFrame;
    for (; std::getline(log, line); ++n) {
        ASSERT_LT(n, full.logLines.size()) << c.what << ": the full recording is too short";
        ASSERT_EQ(line, full.logLines[n]) << c.what << ": frame " << n << " in frames.tsv";
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(n));
        const std::string picture = readFile(dir / name);
        ASSERT_FALSE(picture.empty()) << c.what << ": " << name << " missing";
        ASSERT_TRUE(picture == readFile(full.dir.path / "out" / name)) << c.what << ": " << name << " differs";
    }
    // --seconds 2 at the rate, rounded to the nearest frame.
    const uint64_t frames = (2 * c.rate->numerator + c.rate->denominator / 2) / c.rate->denominator;
    EXPECT_EQ(n - firstFrame, frames) << c.what;
    const uint64_t firstSample = firstFrame * audioRate * c.rate->denominator / c.rate->numerator;
    const std::string sound = readFile(dir / "audio.wav").substr(44);
    const uint64_t endSample = n * audioRate * c.rate->denominator / c.rate->numerator;
    EXPECT_EQ(sound.size(), 4 * (endSample - firstSample)) << c.what;
    ASSERT_LE(4 * firstSample + sound.size(), full.sound.size()) << c.what;
    // memcmp, not EXPECT_EQ: a difference in 700 kB of samples is better told than printed.
    EXPECT_EQ(std::memcmp(sound.data(), full.sound.data() + 4 * firstSample, sound.size()), 0)
        << c.what << ": audio.wav differs from the full recording's from sample " << firstSample;
}

TEST_F(StartedAtAMoment, GivesTheFramesAndSamplesOfARunFromTheStart)
{
    ASSERT_TRUE(at60->error.empty()) << at60->error;
    ASSERT_TRUE(at5->error.empty()) << at5->error;
    ASSERT_TRUE(atNative->error.empty()) << atNative->error;
    const Case cases[] = {
        {"the start itself", "0", &fps60},
        {"inside the first title", "3.3", &fps60},
        {"phase 2's first frame", "2:0", &fps60},
        {"phase 4's first frame", "6:0", &fps60},
        {"phase 5's first frame, its first flash", "8:0", &fps60},
        {"inside phase 5's first flash", "26.2", &fps60},
        {"a picture flash of phase 5", "8:8", &fps60},
        {"the sphere between two picture flashes", "8:10", &fps60},
        {"phase 6's first frame", "10:0", &fps60},
        {"inside a flash of phase 6", "10:32", &fps60},
        {"phase 7's first frame", "12:0", &fps60},
        {"a picture flash of phase 7", "12:16", &fps60},
        {"phase 8's first frame, P5", "14:0", &fps60},
        {"phase 8 in order 15, P5r", "15:1", &fps60},
        {"phase 9's first frame", "16:0", &fps60},
        {"phase 9 between two frames", "62.51", &fps60},
        {"the last rows before the wrap from order 23 to 12", "78.4", &fps60},
        {"the second time round the loop", "80", &fps60},
        {"a moment at the VGA's rate", "30", &native},
        {"the second time round at 5 frames/s", "100", &fps5},
        {"the tenth time round the loop", "395", &fps5},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const RunResult r = runIn(dir.path, binary() + " --record out " + c.rate->option + " --seconds 2 --from " + c.from);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const FullRecording& full = c.rate == &fps60 ? *at60 : c.rate == &fps5 ? *at5 : *atNative;
        expectTheFullRecordingsTail(c, full, dir.path / "out");
    }
}

}  // namespace
