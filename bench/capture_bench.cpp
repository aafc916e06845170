// The recorder and the video capture.  One frame's PNG as the recorder wrote it before (libpng, RGB, a
// filter searched for every row, a fresh deflate state every file) and as it writes it now (4-bit
// palette, rows unfiltered, one deflate state kept); then the real program over 100 s of music time:
// recording, recording with the frames sent raw down a pipe to nowhere (the floor: rendering and the
// frames' bytes alone), capturing straight to a lossless file, and the two-step way (record, then ffmpeg
// over the PNGs) to the same file; and H.264 at 1440 x 1080 against real time.  The program's runs take
// seconds each; filter them out with --benchmark_filter=-program for the quick ones alone.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"
#include "recorder/png_writer.h"
#include "process.h"

namespace {

// A frame like the scenes' ones: smooth rings of the 16 shades, left and right pixels of a cell apart.
void drawRings()
{
    biosSetVideoMode(3);
    biosSetBlinking(false);
    uint8_t* text = vgaTextMemory();
    for (int y = 0; y < 100; ++y) {
        for (int c = 0; c < 80; ++c) {
            const auto shade = [y](int x) { return static_cast<uint8_t>(((x - 80) * (x - 80) + (y - 50) * (y - 50) * 4) / 300 % 16); };
            text[(y * 80 + c) * 2] = 0xDD;
            text[(y * 80 + c) * 2 + 1] = static_cast<uint8_t>(shade(2 * c) | shade(2 * c + 1) << 4);
        }
    }
}

bool writeWithLibpng(const std::string& path, const std::array<uint32_t, pictureWidth * pictureHeight>& picture)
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

void framePngBefore(benchmark::State& state)
{
    drawRings();
    TempDir dir;
    std::array<uint32_t, pictureWidth * pictureHeight> picture{};
    for (auto _ : state) {
        vgaRenderPicture(picture);
        benchmark::DoNotOptimize(writeWithLibpng((dir.path / "frame.png").string(), picture));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(framePngBefore)->Name("frame PNG/libpng RGB, filter per row (before)")->Unit(benchmark::kMicrosecond);

void framePngNow(benchmark::State& state)
{
    drawRings();
    TempDir dir;
    PngWriter writer{};
    std::array<uint8_t, pictureWidth * pictureHeight> numbers{};
    for (auto _ : state) {
        vgaRenderColourNumbers(numbers);
        const std::array<uint32_t, 16> colours = vgaAttributeColours();
        pngEncodeIndexed(writer, pictureWidth, pictureHeight, numbers.data(), colours.data(), 16);
        benchmark::DoNotOptimize(writeFile(writer.file, (dir.path / "frame.png").string()));
    }
    pngWriterFree(writer);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(framePngNow)->Name("frame PNG/4-bit palette, one deflate state (now)")->Unit(benchmark::kMicrosecond);

void frameRaster(benchmark::State& state)
{
    drawRings();
    static VgaRaster raster;
    for (auto _ : state) {
        vgaRenderRaster(raster);
        benchmark::DoNotOptimize(raster.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(frameRaster)->Name("frame raster/720 x 400 9-dot cells")->Unit(benchmark::kMicrosecond);

// The real program, once an iteration, in a fresh directory; `musicSeconds` gives the speed against
// real time.
void runProgram(benchmark::State& state, const std::string& command, double musicSeconds)
{
    for (auto _ : state) {
        TempDir dir;
        // A stand-in for ffmpeg that takes both streams and throws them away.
        std::filesystem::create_directories(dir.path / "sink");
        std::ofstream(dir.path / "sink" / "ffmpeg")
            << "#!/bin/sh\ncat /dev/fd/3 >/dev/null & cat >/dev/null; wait\nfor last; do :; done; : >\"$last\"\n";
        std::filesystem::permissions(dir.path / "sink" / "ffmpeg", std::filesystem::perms::owner_all);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = runIn(dir.path, command);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.status != 0) {
            state.SkipWithError(("failed: " + command + ": " + r.err).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["x real time"] = musicSeconds / seconds;
    }
}

const std::string program = std::string(KRADULF6_BINARY);
const std::string ffv1 = " -c:v ffv1 -level 3 -g 1 -slices 4 -slicecrc 1 -pix_fmt bgr0 -c:a flac ";

void recordPngs(benchmark::State& state)
{
    runProgram(state, program + " --record rec --seconds 100", 100);
}
void recordRaw(benchmark::State& state)
{
    runProgram(state, "PATH=sink:$PATH " + program + " --capture x.mkv --look pixels --size 160x100 --seconds 100", 100);
}
void captureLossless(benchmark::State& state)
{
    runProgram(state, program + " --capture x.mkv --look pixels --size 640x400 --seconds 100", 100);
}
void twoStepLossless(benchmark::State& state)
{
    runProgram(state,
               "(" + program + " --record rec --seconds 100 && ffmpeg -v error -framerate 60 -i rec/frame-%05d.png "
                               "-i rec/audio.wav -vf scale=640:400:flags=neighbor" + ffv1 + "x.mkv)",
               100);
}
void captureH264(benchmark::State& state)
{
    runProgram(state, program + " --capture x.mp4 --seconds 20", 20);
}

BENCHMARK(recordPngs)->Name("program/record 100 s, PNG frames")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(recordRaw)
    ->Name("program/record 100 s, raw frames down a pipe (the floor)")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(captureLossless)
    ->Name("program/capture 100 s, mkv pixels 640x400")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(twoStepLossless)
    ->Name("program/two-step 100 s: record, ffmpeg PNGs to mkv 640x400")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(captureH264)
    ->Name("program/capture 20 s, mp4 H.264 1440x1080")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
