// The recorder's files when things go wrong: a full disk, a signal, a kill, an earlier recording in the
// same directory.  Whatever happens, the frame log matches the PNGs and audio.wav's header says what
// the file holds.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstring>

#include "process.h"

namespace {

struct Recording {
    int pngs = 0;       // frame-NNNNN.png files
    int logLines = 0;   // lines of frames.tsv after its header
    bool logMatches = true;  // line n names frame n, and each has its PNG
    uint32_t headerBytes = 0;  // the WAV header's data size
    uint64_t soundBytes = 0;   // bytes after the 44-byte header
    bool riffMatches = false;  // the RIFF size is the data size + 36
};

Recording inspect(const std::filesystem::path& dir)
{
    Recording r;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        r.pngs += entry.path().extension() == ".png" ? 1 : 0;
    }
    std::istringstream log(readFile(dir / "frames.tsv"));
    std::string line;
    std::getline(log, line);
    for (; std::getline(log, line); ++r.logLines) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", r.logLines);
        r.logMatches = r.logMatches && line.rfind(std::to_string(r.logLines) + "\t", 0) == 0 &&
                       std::filesystem::exists(dir / name);
    }
    const std::string wav = readFile(dir / "audio.wav");
    if (wav.size() >= 44) {
        const auto dword = [&wav](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, wav.data() + at, 4);
            return v;
        };
        r.headerBytes = dword(40);
        r.soundBytes = wav.size() - 44;
        r.riffMatches = dword(4) == r.headerBytes + 36;
    }
    return r;
}

// Runs the recorder in the background; returns once it has written `frames` frames.
bool startAndWaitForFrames(const std::filesystem::path& dir, const std::string& args, int frames)
{
    runIn(dir, "(" + binary() + " " + args + " >out 2>err & echo $! >pid; wait $!; echo $? >status) &");
    char name[32];
    std::snprintf(name, sizeof name, "rec/frame-%05d.png", frames);
    return pollUntil([&] { return std::filesystem::exists(dir / name); }, "a recorded file");
}

std::string waitForStatus(const std::filesystem::path& dir)
{
    pollUntil([&] { return !readFile(dir / "status").empty(); }, "the recording's status");
    return readFile(dir / "status");
}

// SIGINT, SIGTERM and SIGHUP end a recording through the exit path: the last frame whole, the log
// matching the PNGs, the sound exactly the frames' share, the header true: every file the one a
// recording of that length makes.
TEST(RecorderFiles, ASignalEndsTheRecordingWithEveryFileWhole)
{
    for (const char* signal : {"INT", "TERM", "HUP"}) {
        TempDir dir;
        ASSERT_TRUE(startAndWaitForFrames(dir.path, "--record rec --seconds 120 --fps 50", 200)) << signal;
        runIn(dir.path, std::string("kill -") + signal + " $(cat pid)");
        EXPECT_EQ(waitForStatus(dir.path), "0\n") << signal << ": " << readFile(dir.path / "err");
        const std::string out = readFile(dir.path / "out");
        EXPECT_EQ(out.substr(out.size() - 7), "dork!\n\r") << signal;
        const Recording r = inspect(dir.path / "rec");
        EXPECT_GT(r.pngs, 200) << signal;
        EXPECT_LT(r.pngs, 6000) << signal;
        EXPECT_EQ(r.logLines, r.pngs) << signal;
        EXPECT_TRUE(r.logMatches) << signal;
        EXPECT_EQ(r.soundBytes, static_cast<uint64_t>(r.pngs) * 44100 / 50 * 4) << signal;
        EXPECT_EQ(r.headerBytes, r.soundBytes) << signal;
        EXPECT_TRUE(r.riffMatches) << signal;
        char length[32];
        std::snprintf(length, sizeof length, "%d.%02d", r.pngs / 50, r.pngs % 50 * 2);
        ASSERT_EQ(runIn(dir.path, binary() + " --record whole --fps 50 --seconds " + length + " >/dev/null").status, 0);
        const RunResult same = runIn(dir.path, "diff -r whole rec");
        EXPECT_EQ(same.status, 0) << signal << ": not the files of a recording of " << length << " s\n" << same.out;
    }
}

// Even SIGKILL leaves a WAV whose header is true for all but the last second of sound.
TEST(RecorderFiles, AKilledRecordingLeavesAPlayableWav)
{
    TempDir dir;
    ASSERT_TRUE(startAndWaitForFrames(dir.path, "--record rec --seconds 120 --fps 25", 200));
    runIn(dir.path, "kill -KILL $(cat pid)");
    waitForStatus(dir.path);
    const Recording r = inspect(dir.path / "rec");
    EXPECT_GT(r.headerBytes, 0u);
    EXPECT_LE(r.headerBytes, r.soundBytes);
    EXPECT_LE(r.soundBytes - r.headerBytes, 2u * 44100 * 4) << "the header follows the sound about every second";
    EXPECT_TRUE(r.riffMatches);
    EXPECT_EQ(r.headerBytes % 4, 0u);
    const RunResult probe = runIn(dir.path, "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 rec/audio.wav");
    EXPECT_EQ(probe.out, "pcm_s16le\n") << probe.err;
}

// A full disk ends the recording: one line naming the file and the reason, status 1, and what is
// left still agrees with itself.
TEST(RecorderFiles, AFullDiskEndsTheRecordingWithStatusOne)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path / "small");
    if (mount("tmpfs", (dir.path / "small").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    const RunResult r = runIn(dir.path, binary() + " --record small/rec --seconds 60");
    const Recording left = inspect(dir.path / "small" / "rec");
    umount((dir.path / "small").c_str());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("small/rec/"), std::string::npos) << r.err;
    EXPECT_GT(left.pngs, 0);
    EXPECT_EQ(left.logLines, left.pngs);
    EXPECT_TRUE(left.logMatches);
    EXPECT_EQ(left.headerBytes, left.soundBytes);
    EXPECT_LE(left.soundBytes, static_cast<uint64_t>(left.pngs) * 44100 / 60 * 4);
}

// Recording again into the same directory replaces the earlier recording; other files stay.
TEST(RecorderFiles, ANewRecordingReplacesTheEarlierOneInItsDirectory)
{
    TempDir dir;
    ASSERT_EQ(runIn(dir.path, binary() + " --record rec --seconds 2 --fps 30").status, 0);
    std::ofstream(dir.path / "rec" / "notes.txt") << "mine";
    std::ofstream(dir.path / "rec" / "frame-99999.png") << "an old frame";
    ASSERT_EQ(runIn(dir.path, binary() + " --record rec --seconds 1 --fps 10").status, 0);
    const Recording r = inspect(dir.path / "rec");
    EXPECT_EQ(r.pngs, 10);
    EXPECT_EQ(r.logLines, 10);
    EXPECT_TRUE(r.logMatches);
    EXPECT_EQ(r.soundBytes, 44100u * 4);
    EXPECT_EQ(readFile(dir.path / "rec" / "notes.txt"), "mine");
}

}  // namespace
