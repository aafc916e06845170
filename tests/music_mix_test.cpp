// music_mix_test.cpp — the soundtrack as a listener judges it, on the real program's recording of the
// first 150 s: tools/composer/check_soundtrack.py measures the stereo width, the brightness, the bass,
// the loudness, crest factor and onsets, whether the loop goes somewhere (the spread of its loudness,
// its longest section, its changes of texture), the hits on the flash rows and nowhere else, peak,
// clipping and clicks, the loop seam and the module's samples, and renders the module with openmpt123
// too (the same timing and the same goals).  It exits 1 and says what was missed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string run(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    std::array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), n);
    }
    status = pclose(pipe);
    return out;
}

}  // namespace

TEST(MusicMix, RecordingReachesTheMixGoals)
{
    const std::string dir = testing::TempDir() + "/kradulf6-mix-" + std::to_string(getpid());
    int status = 0;
    const std::string record = std::string("env -u ULTRASND ") + KRADULF6_BINARY + " --record " + dir +
                               " --fps 1 --seconds 150";
    const std::string recorded = run(record + " > /dev/null", status);
    ASSERT_EQ(status, 0) << record << "\n" << recorded;
    // The system interpreter: numpy comes from the Debian package, and ffmpeg and aubioonset are
    // Debian's too (scripts/setup.sh --tests).
    const std::string check = std::string("/usr/bin/python3 ") + KRADULF6_SOURCE_DIR +
                              "/tools/composer/check_soundtrack.py " + dir + "/audio.wav --module " +
                              KRADULF6_SOURCE_DIR + "/data/soundtrack.xm --second-player";
    const std::string report = run(check, status);
    std::system(("rm -rf " + dir).c_str());
    EXPECT_EQ(status, 0) << check << "\n" << report;
}
