// recorder.cpp — the offline backend: every presented frame as a PNG plus a line of the frame log, on a
// virtual clock that moves by exactly 1/fps s of music time at each present.  Nothing waits, so a
// recording is exact and repeatable whatever the machine's speed.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/platform.h"

namespace {

struct Recorder {
    std::FILE* log;   // frames.tsv
    uint64_t frames;  // frames written; frame n shows music time n / fps
};
Recorder recorder;

std::array<uint32_t, pictureWidth * pictureHeight> picture;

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
                const uint32_t p = picture[static_cast<size_t>(y * pictureWidth + x)];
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
    return true;
}

int64_t recorderElapsedClocks()
{
    return static_cast<int64_t>(recorder.frames * static_cast<uint64_t>(timerHz) / platformConfig().fps);
}

void recorderFrameDone()
{
    const PlatformConfig& config = platformConfig();
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05llu.png", static_cast<unsigned long long>(recorder.frames));
    vgaRenderPicture(picture);
    if (!writePng(config.recordDirectory + name)) {
        fail("cannot write " + config.recordDirectory + name);
        keyboardLatch(scanEscape);
    }
    // demoTime is the timer in units of 298 clocks, as the program reads it.
    const uint32_t position = musicKitPosition();
    std::fprintf(recorder.log, "%llu\t%lld\t%u\t%u\n", static_cast<unsigned long long>(recorder.frames),
                 static_cast<long long>(musicKitTimer() / 298), position >> 8, position & 255);
    ++recorder.frames;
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
}
