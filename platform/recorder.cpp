// recorder.cpp — the offline backend: every presented frame as a PNG plus a line of the frame log, on a
// virtual clock that moves by exactly 1/fps s of music time at each present, and the soundtrack as
// audio.wav (44100 Hz, 16-bit stereo), rendered in step with that clock: its sample n * 44100 / fps is
// the one heard while frame n is shown.  Nothing waits, so a recording is exact and repeatable whatever
// the machine's speed.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"

namespace {

// A RIFF file's sizes are 32-bit: past this many bytes of samples (6.7 hours) the sound stops.
constexpr uint64_t wavDataLimit = (0xFFFFFFFFull - 36) / 4 * 4;

struct Recorder {
    std::FILE* log;              // frames.tsv
    uint64_t frames;             // frames written; frame n shows music time n / fps
    std::FILE* wav;              // audio.wav
    uint64_t wavBytes;           // bytes of samples written
    std::vector<int16_t> sound;  // the stream for the frame just shown
    std::array<uint32_t, pictureWidth * pictureHeight> picture;  // the frame being written
};
Recorder recorder;

bool writePng(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, pictureWidth, pictureHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        std::array<png_byte, pictureWidth * 3> row{};
        for (int y = 0; y < pictureHeight; ++y) {
            for (int x = 0; x < pictureWidth; ++x) {
                const uint32_t p = recorder.picture[static_cast<size_t>(y * pictureWidth + x)];
                row[static_cast<size_t>(x * 3)] = static_cast<png_byte>(p >> 16);
                row[static_cast<size_t>(x * 3 + 1)] = static_cast<png_byte>(p >> 8);
                row[static_cast<size_t>(x * 3 + 2)] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "kradulf6: %s: %s\n", what.c_str(), std::strerror(errno));
}

void put16(std::FILE* f, uint32_t v)
{
    std::fputc(static_cast<int>(v & 255), f);
    std::fputc(static_cast<int>(v >> 8 & 255), f);
}

void put32(std::FILE* f, uint32_t v)
{
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

// The 44-byte header of a PCM WAV file holding `dataBytes` bytes of 44100 Hz 16-bit stereo.
void writeWavHeader(std::FILE* f, uint32_t dataBytes)
{
    std::fputs("RIFF", f);
    put32(f, 36 + dataBytes);
    std::fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 2);  // channels
    put32(f, static_cast<uint32_t>(audioRate));
    put32(f, static_cast<uint32_t>(audioRate) * 4);  // bytes a second
    put16(f, 4);   // bytes a frame
    put16(f, 16);  // bits a sample
    std::fputs("data", f);
    put32(f, dataBytes);
}

// The stream up to the recorder's clock, appended to audio.wav (little-endian samples).
void writeSound()
{
    recorder.sound.clear();
    musicKitRenderOffline(recorderElapsedSamples(), recorder.sound);
    std::vector<uint8_t> bytes;
    bytes.reserve(recorder.sound.size() * 2);
    for (int16_t v : recorder.sound) {
        const auto u = static_cast<uint16_t>(v);
        bytes.push_back(static_cast<uint8_t>(u & 255));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), wavDataLimit - recorder.wavBytes));
    if (n > 0 && std::fwrite(bytes.data(), 1, n, recorder.wav) != n) {
        fail("cannot write " + platformConfig().recordDirectory + "/audio.wav");
        keyboardLatch(scanEscape);
    }
    recorder.wavBytes += n;
}

}  // namespace

bool recorderStart()
{
    const std::string& dir = platformConfig().recordDirectory;
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        fail("cannot create " + dir);
        return false;
    }
    recorder.log = std::fopen((dir + "/frames.tsv").c_str(), "w");
    if (recorder.log == nullptr) {
        fail("cannot write " + dir + "/frames.tsv");
        return false;
    }
    std::fputs("frame\tdemoTime\tmusicOrder\tmusicRow\n", recorder.log);
    recorder.wav = std::fopen((dir + "/audio.wav").c_str(), "wb");
    if (recorder.wav == nullptr) {
        fail("cannot write " + dir + "/audio.wav");
        return false;
    }
    writeWavHeader(recorder.wav, 0);  // the sizes are filled in at the end
    return true;
}

int64_t recorderElapsedSamples()
{
    return static_cast<int64_t>(recorder.frames * static_cast<uint64_t>(audioRate) / platformConfig().fps);
}

void recorderFrameDone()
{
    const PlatformConfig& config = platformConfig();
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05llu.png", static_cast<unsigned long long>(recorder.frames));
    vgaRenderPicture(recorder.picture);
    if (!writePng(config.recordDirectory + name)) {
        fail("cannot write " + config.recordDirectory + name);
        keyboardLatch(scanEscape);
    }
    // demoTime is the timer in the program's units.
    const uint32_t position = musicKitPosition();
    std::fprintf(recorder.log, "%llu\t%lld\t%u\t%u\n", static_cast<unsigned long long>(recorder.frames),
                 static_cast<long long>(musicKitTimer() / clocksPerDemoTimeUnit), position >> 8, position & 255);
    ++recorder.frames;
    writeSound();
    if (recorder.frames >= config.frameLimit) {
        keyboardLatch(scanEscape);  // the recording is complete: the program ends through its exit path
    }
}

void recorderShutdown()
{
    if (recorder.log != nullptr) {
        std::fclose(recorder.log);
        recorder.log = nullptr;
    }
    if (recorder.wav != nullptr) {
        std::rewind(recorder.wav);
        writeWavHeader(recorder.wav, static_cast<uint32_t>(recorder.wavBytes));
        if (std::fclose(recorder.wav) != 0) {
            fail("cannot write " + platformConfig().recordDirectory + "/audio.wav");
        }
        recorder.wav = nullptr;
    }
}
