// The real binary writing video files through ffmpeg, checked with ffprobe and with frames and sound
// decoded again: each container's streams, the lossless capture against the recorder's own frames and
// audio.wav, the VGA look's 9-dot cells, and every way the capture can fail.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>

#include "picture_file.h"
#include "process.h"
#include "tmux.h"

namespace {

// ffprobe's key=value lines for a stream ("v:0", "a:0") of a file.
std::map<std::string, std::string> probe(const std::filesystem::path& dir, const std::string& file,
                                         const std::string& stream)
{
    const RunResult r = runIn(dir, "ffprobe -v error -count_frames -select_streams " + stream +
                                       " -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames,"
                                       "sample_rate,channels,duration:format=duration -of default=nw=1 " + file);
    std::map<std::string, std::string> values;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && values.count(line.substr(0, eq)) == 0) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

// Files of a directory whose names start with `prefix`.
int countFiles(const std::filesystem::path& dir, const std::string& prefix)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        n += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

// The sound of a capture as 16-bit stereo at 44100 Hz, decoded by ffmpeg.
std::string decodedSound(const std::filesystem::path& dir, const std::string& file)
{
    runIn(dir, "ffmpeg -y -v error -i " + file + " -map 0:a -f s16le -ar 44100 -ac 2 sound.raw");
    return readFile(dir / "sound.raw");
}

struct FormatCase {
    const char* file;
    const char* options;
    const char* videoCodec;
    const char* audioCodec;
    int width, height;
    const char* rate;
    int frames;
};

// Every container with its codecs: the frame count and rate, the size, and the sound as long as the
// pictures.
TEST(Capture, EachFormatHoldsItsFramesAtItsRateAndSizeWithTheSoundAsLong)
{
    const FormatCase cases[] = {
        {"lossless.mkv", "--seconds 2 --fps 30", "ffv1", "flac", 1440, 1080, "30/1", 60},
        {"pixels.mkv", "--seconds 2 --fps 25 --look pixels", "ffv1", "flac", 640, 400, "25/1", 50},
        {"youtube.mp4", "--seconds 2", "h264", "aac", 1440, 1080, "60/1", 120},
        {"native.mp4", "--seconds 2 --native --size 960x720", "h264", "aac", 960, 720, "283220/4041", 140},
        {"web.webm", "--seconds 1 --fps 20 --size 640x480", "vp9", "opus", 640, 480, "20/1", 20},
    };
    TempDir dir;
    for (const FormatCase& c : cases) {
        const RunResult r = runIn(dir.path, binary() + " --capture " + c.file + " " + c.options);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        EXPECT_EQ(r.out.substr(r.out.size() - 7), "dork!\n\r") << c.file;
        const auto video = probe(dir.path, c.file, "v:0");
        EXPECT_EQ(video.at("codec_name"), c.videoCodec) << c.file;
        EXPECT_EQ(video.at("width"), std::to_string(c.width)) << c.file;
        EXPECT_EQ(video.at("height"), std::to_string(c.height)) << c.file;
        EXPECT_EQ(video.at("r_frame_rate"), c.rate) << c.file;
        EXPECT_EQ(video.at("nb_read_frames"), std::to_string(c.frames)) << c.file;
        const auto audio = probe(dir.path, c.file, "a:0");
        EXPECT_EQ(audio.at("codec_name"), c.audioCodec) << c.file;
        EXPECT_EQ(audio.at("channels"), "2") << c.file;
        // The sound, decoded, lasts as long as the frames (within a codec frame of padding).
        const double seconds = static_cast<double>(decodedSound(dir.path, c.file).size()) / (44100.0 * 4);
        const double expected = c.frames / (c.rate == std::string("283220/4041") ? 283220.0 / 4041 : std::stod(c.rate));
        EXPECT_NEAR(seconds, expected, 0.03) << c.file;
        // Nothing but the file: no temporary left beside it.
        EXPECT_EQ(countFiles(dir.path, "."), 0) << c.file;
    }
}

// The lossless capture is the recording: each frame the recorder's PNG enlarged by whole numbers, the
// sound audio.wav's samples.  The VGA look is the screen's raster: each cell 4 dots of its left pixel
// and 5 of its right, 4 scanlines high, stretched to the video's size by nearest dots.
TEST(Capture, LosslessFramesAndSoundAreTheRecordingsOwn)
{
    TempDir dir;
    const std::string length = " --seconds 1.5 --fps 20";
    ASSERT_EQ(runIn(dir.path, binary() + " --record rec" + length).status, 0);
    ASSERT_EQ(runIn(dir.path, binary() + " --capture pixels.mkv --look pixels --size 480x300" + length).status, 0);
    ASSERT_EQ(runIn(dir.path, binary() + " --capture vga.mkv --look vga --size 1000x750" + length).status, 0);
    runIn(dir.path, "ffmpeg -y -v error -i pixels.mkv -map 0:v -f rawvideo -pix_fmt rgb24 pixels.raw");
    runIn(dir.path, "ffmpeg -y -v error -i vga.mkv -map 0:v -f rawvideo -pix_fmt rgb24 vga.raw");
    const std::string pixels = readFile(dir.path / "pixels.raw");
    const std::string vga = readFile(dir.path / "vga.raw");
    const int frames = 30;
    ASSERT_EQ(pixels.size(), size_t{480} * 300 * 3 * frames);
    ASSERT_EQ(vga.size(), size_t{1000} * 750 * 3 * frames);
    const auto rgb = [](const std::string& raw, size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(raw[at])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 1])) << 8 | static_cast<uint8_t>(raw[at + 2]);
    };
    int lit = 0;
    for (int n = 0; n < frames; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "rec/frame-%05d.png", n);
        int32_t w = 0, h = 0;
        std::vector<uint32_t> picture;
        ASSERT_TRUE(readPicturePng((dir.path / name).string(), w, h, picture)) << name;
        lit += std::count_if(picture.begin(), picture.end(), [](uint32_t p) { return p != 0; }) > 0 ? 1 : 0;
        const size_t pixelsFrame = size_t{480} * 300 * 3 * static_cast<size_t>(n);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 480; ++x) {
                ASSERT_EQ(rgb(pixels, pixelsFrame + (static_cast<size_t>(y) * 480 + static_cast<size_t>(x)) * 3),
                          picture[static_cast<size_t>(y / 3 * 160 + x / 3)])
                    << "pixels look, frame " << n << " at " << x << "," << y;
            }
        }
        const size_t vgaFrame = size_t{1000} * 750 * 3 * static_cast<size_t>(n);
        for (int y = 0; y < 750; ++y) {
            const int scanline = y * 400 / 750;
            for (int x = 0; x < 1000; ++x) {
                const int dot = x * 720 / 1000;
                const uint32_t cellPixel = picture[static_cast<size_t>(scanline / 4 * 160 + dot / 9 * 2 + (dot % 9 < 4 ? 0 : 1))];
                ASSERT_EQ(rgb(vga, vgaFrame + (static_cast<size_t>(y) * 1000 + static_cast<size_t>(x)) * 3), cellPixel)
                    << "vga look, frame " << n << " at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(lit, 5) << "the frames compared show something";
    const std::string wav = readFile(dir.path / "rec" / "audio.wav");
    ASSERT_GT(wav.size(), 44u);
    const std::string sound = decodedSound(dir.path, "pixels.mkv");
    EXPECT_EQ(sound.size(), wav.size() - 44);
    EXPECT_TRUE(sound == wav.substr(44)) << "the capture's sound is audio.wav sample for sample";
}

// A stand-in for ffmpeg on PATH: a shell script.
void fakeEncoder(const std::filesystem::path& dir, const std::string& body)
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(dir / "ffmpeg", std::filesystem::perms::owner_all);
}

struct FailureCase {
    const char* name;
    const char* encoder;  // the fake ffmpeg's script, or nullptr for none on PATH ("" for the real one)
    const char* target;
    const char* message;  // part of the one line on standard error
};

// Every failure: one line on standard error, status 1, and no file (nor a temporary) left behind.
TEST(Capture, FailuresAreOneLineStatusOneAndLeaveNoFile)
{
    const FailureCase cases[] = {
        {"no ffmpeg on PATH", nullptr, "x.mkv", "needs ffmpeg"},
        {"ffmpeg refuses the format", "echo \"Unknown encoder 'libx264'\" >&2; exit 1", "x.mp4", "Unknown encoder"},
        {"ffmpeg dies on the way", "head -c 3000000 >/dev/null; echo 'Killed on the way' >&2; kill -9 $$", "x.mkv",
         "could not write"},
        {"ffmpeg ends without finishing the file", "cat >/dev/null; exit 3", "x.mkv", "could not write"},
        {"an unwritable path", "", "file/x.mkv", "Not a directory"},
        {"a directory", "", "sub", "is a directory"},
    };
    for (const FailureCase& c : cases) {
        TempDir dir;
        std::ofstream(dir.path / "file") << "x";
        std::string path = "$PATH";
        if (c.encoder == nullptr) {
            path = (dir.path / "empty").string();
            std::filesystem::create_directories(path);
        } else if (*c.encoder != '\0') {
            fakeEncoder(dir.path / "bin", c.encoder);
            path = (dir.path / "bin").string() + ":$PATH";
        }
        std::string target = c.target;
        if (target == "sub") {
            std::filesystem::create_directories(dir.path / "sub.mkv");
            target = "sub.mkv";
        }
        const RunResult r = runIn(dir.path, "PATH=" + path + " " + binary() + " --capture " + target + " --seconds 3");
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "x.mkv")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "x.mp4")) << c.name;
        EXPECT_EQ(countFiles(dir.path, "."), 0) << c.name << ": a temporary was left";
    }
}

// A disk that fills up during the capture: ffmpeg's failure is the capture's.
TEST(Capture, AFullDiskEndsTheCaptureWithStatusOneAndNoFile)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path / "small");
    if (mount("tmpfs", (dir.path / "small").c_str(), "tmpfs", 0, "size=2m") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    const RunResult r = runIn(dir.path, binary() + " --capture small/x.mkv --seconds 20");
    umount((dir.path / "small").c_str());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("No space left"), std::string::npos) << r.err;
}

// Ctrl-C, SIGTERM or SIGHUP in the middle: the program ends through its exit path and the file is a
// valid, shorter video with the sound as long as the pictures.
TEST(Capture, ASignalEndsTheCaptureWithAValidShorterFile)
{
    for (const char* signal : {"INT", "TERM", "HUP"}) {
        TempDir dir;
        runIn(dir.path, "(" + binary() + " --capture x.mkv --look pixels --seconds 60 >out 2>err & echo $! >pid; wait $!; echo $? >status) &");
        // Wait until frames are on their way to the file (the temporary grows).
        ASSERT_TRUE(pollUntil([&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
                std::error_code gone;  // renamed or removed meanwhile
                if (entry.path().filename().string().rfind(".x.mkv", 0) == 0 &&
                    std::filesystem::file_size(entry.path(), gone) > 100000 && !gone) {
                    return true;
                }
            }
            return false;
        }, "the capture's file")) << signal;
        runIn(dir.path, std::string("kill -") + signal + " $(cat pid)");
        pollUntil([&] { return !readFile(dir.path / "status").empty(); }, "the capture's status");
        EXPECT_EQ(readFile(dir.path / "status"), "0\n") << signal << ": " << readFile(dir.path / "err");
        const std::string out = readFile(dir.path / "out");
        EXPECT_EQ(out.substr(out.size() - 7), "dork!\n\r") << signal;
        const auto video = probe(dir.path, "x.mkv", "v:0");
        const int frames = std::stoi(video.at("nb_read_frames"));
        EXPECT_GT(frames, 0) << signal;
        EXPECT_LT(frames, 3600) << signal;
        const double seconds = static_cast<double>(decodedSound(dir.path, "x.mkv").size()) / (44100.0 * 4);
        EXPECT_NEAR(seconds, frames / 60.0, 0.03) << signal;
        EXPECT_EQ(countFiles(dir.path, "."), 0) << signal;
    }
}

// The progress line: in a terminal it is there while the capture runs and gone at the end; into a
// pipe nothing of it is written.
TEST(Capture, TheProgressLineShowsInATerminalAndNotInAPipe)
{
    TmuxSession session(binary() + " --capture x.mkv --look pixels --seconds 40", 120, 20);
    EXPECT_TRUE(session.waitFor([&] {
        const std::string s = session.screen();
        return s.find("frames") != std::string::npos && s.find("real time") != std::string::npos &&
               s.find("left") != std::string::npos && s.find("%") != std::string::npos;
    }, "the capture's progress line")) << session.screen();
    ASSERT_TRUE(session.waitForText("EXIT=0")) << session.screen();
    const std::string screen = session.screen();
    EXPECT_EQ(screen.find("frames"), std::string::npos) << screen;
    EXPECT_NE(screen.find("dork!"), std::string::npos) << screen;

    TempDir dir;
    for (const char* args : {" --capture x.mkv --look pixels --seconds 1", " --record r --seconds 1"}) {
        const RunResult r = runIn(dir.path, binary() + args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.err, "") << args;
    }
}

}  // namespace
