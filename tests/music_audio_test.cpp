// music_audio_test.cpp — the live path: the SDL audio device fed from its callback, on SDL's "disk"
// driver (which writes the stream to a file), against the offline render; and the recording's
// audio.wav, made by the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/data.h"
#include "fpu/fpu.h"
#include "platform/pc.h"
#include "sound/sound.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t dword(const std::vector<uint8_t>& b, size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

std::vector<std::string> lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::string scratch(const std::string& name)
{
    return testing::TempDir() + "/kradulf6-" + std::to_string(getpid()) + "-" + name;
}

MusicPlayer devicePlayer{};
MusicPlayer referencePlayer{};

}  // namespace

// The device gets the same stream as the offline render, byte for byte, and the sample it reports as
// heard moves on, never back, and never past what it was handed: opened ahead on its own thread and
// handed the player at the load, as the program does, or opened at the load itself.  The disk driver
// writes whatever the device plays, so its file may open with buffers of silence played while the
// device was still paused (how many depends on when SDL's thread first ran): the stream is the file's
// last `handed` frames.
TEST(MusicAudio, DeviceStreamIsTheOfflineRenderAndItsClockMovesOn)
{
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "opened ahead" : "opened at the load");
        const std::string file = scratch("disk.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        if (ahead) {
            audioOpenAhead();  // before the player is even loaded, as at start-up
        }
        const std::span<const uint8_t> m = soundtrackModule();
        ASSERT_TRUE(musicPlayerLoad(devicePlayer, m.data(), static_cast<uint32_t>(m.size())));
        musicPlayerStart(devicePlayer, 0);
        devicePlayer.volume = 63;
        if (!audioOpen(devicePlayer)) {
            audioClose();
            unsetenv("SDL_AUDIODRIVER");
            unsetenv("SDL_DISKAUDIOFILE");
            GTEST_SKIP() << "SDL has no disk audio driver here";
        }
        audioStart();
        int64_t previous = 0;
        while (previous < leadingSilenceSamples + 44100 / 2) {
            usleep(5000);
            const int64_t heard = audioHeardSamples();
            ASSERT_GE(heard, previous);
            previous = heard;
        }
        audioClose();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        const int64_t handed = audioHandedSamples();
        ASSERT_LE(previous, handed);
        EXPECT_EQ(audioPositionAt(previous), songPositionAt(devicePlayer.shape, 0, previous));

        const std::vector<uint8_t> written = readFile(file);
        std::remove(file.c_str());
        const size_t streamBytes = static_cast<size_t>(handed) * 4;
        ASSERT_GE(written.size(), streamBytes);
        const size_t paused = written.size() - streamBytes;
        EXPECT_TRUE(std::all_of(written.begin(), written.begin() + static_cast<ptrdiff_t>(paused),
                                [](uint8_t b) { return b == 0; }));
        ASSERT_TRUE(musicPlayerLoad(referencePlayer, m.data(), static_cast<uint32_t>(m.size())));
        musicPlayerStart(referencePlayer, 0);
        referencePlayer.volume = 63;
        std::vector<int16_t> reference(static_cast<size_t>(handed) * 2);
        fpuDefaultMode();  // as on the device's thread
        musicPlayerRender(referencePlayer, reference.data(), static_cast<size_t>(handed));
        fpuInit();
        EXPECT_EQ(std::memcmp(written.data() + paused, reference.data(), streamBytes), 0);
        musicPlayerRelease(devicePlayer);
        musicPlayerRelease(referencePlayer);
    }
}

struct RecordingCase {
    const char* what;
    const char* ultrasnd;  // nullptr: unset
    int fps;
    double seconds;
    bool sound;
};

// The real program records; audio.wav holds exactly frames * 44100 / fps samples, opens with the
// leading silence, and its sound agrees with the positions in frames.tsv.
TEST(MusicAudio, RecordingWritesAudioInStepWithTheFrames)
{
    const RecordingCase cases[] = {
        {"default card, 30 fps", nullptr, 30, 3.0, true},
        {"7 fps", nullptr, 7, 1.0, true},
        {"no card", "none", 25, 2.0, false},
    };
    for (const RecordingCase& c : cases) {
        const std::string dir = scratch(std::string("rec-") + std::to_string(c.fps));
        std::string command = std::string(c.ultrasnd ? "ULTRASND=" + std::string(c.ultrasnd) + " " : "env -u ULTRASND ") +
                              KRADULF6_BINARY + " --record " + dir + " --fps " + std::to_string(c.fps) +
                              " --seconds " + std::to_string(c.seconds) + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> wav = readFile(dir + "/audio.wav");
        const uint64_t frames = static_cast<uint64_t>(c.fps * c.seconds + 0.5);
        const uint64_t samples = frames * 44100 / static_cast<uint64_t>(c.fps);
        ASSERT_EQ(wav.size(), 44 + samples * 4) << c.what;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(dword(wav, 4), 36 + samples * 4);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(dword(wav, 24), 44100u);
        EXPECT_EQ(dword(wav, 40), samples * 4);
        bool silentStart = true;
        bool anySound = false;
        for (size_t i = 44; i < wav.size(); ++i) {
            const bool inSilence = (i - 44) / 4 < static_cast<size_t>(leadingSilenceSamples);
            silentStart = silentStart && (!inSilence || wav[i] == 0);
            anySound = anySound || wav[i] != 0;
        }
        EXPECT_TRUE(silentStart) << c.what;
        EXPECT_EQ(anySound, c.sound) << c.what;
        // frames.tsv: frame n at music time n / fps, its position the rule's at that sample.
        const std::vector<std::string> log = lines(dir + "/frames.tsv");
        ASSERT_EQ(log.size(), frames + 1) << c.what;
        const SongShape shape;
        for (uint64_t n = 0; n < frames; n += 5) {
            const int64_t s = static_cast<int64_t>(n * 44100 / static_cast<uint64_t>(c.fps));
            const uint32_t p = songPositionAt(shape, 0, s);
            const std::string expected = std::to_string(n) + "\t" + std::to_string(musicKitTimerAt(shape, s) / 298) +
                                         "\t" + std::to_string(p >> 8) + "\t" + std::to_string(p & 255);
            EXPECT_EQ(log[n + 1], expected) << c.what;
        }
        std::system(("rm -rf " + dir).c_str());
    }
}
