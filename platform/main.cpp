// main.cpp — the command line.  Without arguments the presentation runs in the terminal, as the
// original ran from the DOS prompt; the options only choose another way of showing it.
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "startup/startup.h"

namespace {

constexpr char usage[] =
    "usage: kradulf6                 show the presentation in this terminal (Escape or ] ends it)\n"
    "       kradulf6 --window          show it in a window, as a VGA monitor did (F11: full screen)\n"
    "       kradulf6 --record DIR [--fps N | --native] [--seconds S]\n"
    "                                record it offline: DIR/frame-NNNNN.png, DIR/frames.tsv,\n"
    "                                DIR/audio.wav (44100 Hz, 16-bit stereo, in step with the frames);\n"
    "                                an earlier recording in DIR is replaced\n"
    "       kradulf6 --capture FILE [--fps N | --native] [--seconds S] [--look vga|pixels] [--size WxH]\n"
    "                                record it offline as one video with the soundtrack, through ffmpeg:\n"
    "                                FILE.mkv lossless (FFV1, FLAC), .mp4 H.264 and AAC, .webm VP9 and Opus\n"
    "                                --fps N     N frames per second of music time (default 60)\n"
    "                                --native    the VGA's 70.087 frames per second\n"
    "                                --seconds S S seconds (default 80: the soundtrack once and a little more)\n"
    "                                --look vga  the VGA screen, 9-dot cells, at 4:3 (default; 1440x1080)\n"
    "                                --look pixels  the 160 x 100 picture enlarged (default 640x400;\n"
    "                                            the size a whole multiple of 160 x 100)\n"
    "       kradulf6 --help | --version\n";

[[noreturn]] void badUsage(const char* message)
{
    std::fprintf(stderr, "kradulf6: %s\n%s", message, usage);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    PlatformConfig config;
    config.backend = Backend::terminal;
    bool haveFps = false;
    bool haveSeconds = false;
    bool haveNative = false;
    bool haveLook = false;
    bool haveSize = false;
    double seconds = 80.0;
    const option options[] = {
        {"help", no_argument, nullptr, 'h'},      {"version", no_argument, nullptr, 'v'},
        {"record", required_argument, nullptr, 'r'}, {"fps", required_argument, nullptr, 'f'},
        {"window", no_argument, nullptr, 'w'},
        {"seconds", required_argument, nullptr, 's'}, {"capture", required_argument, nullptr, 'c'},
        {"native", no_argument, nullptr, 'n'},    {"look", required_argument, nullptr, 'l'},
        {"size", required_argument, nullptr, 'z'}, {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "+", options, nullptr)) != -1;) {
        switch (c) {
        case 'h': std::fputs(usage, stdout); return 0;
        case 'v': std::puts("kradulf6 " KRADULF6_VERSION); return 0;
        case 'w':
            if (config.backend == Backend::recorder) {
                badUsage("--window and --record exclude each other");
            }
            config.backend = Backend::window;
            break;
        case 'r':
            if (*optarg == '\0') {
                badUsage("--record needs a directory");
            }
            if (config.backend == Backend::window) {
                badUsage("--window and --record exclude each other");
            }
            if (!config.captureFile.empty()) {
                badUsage("--record and --capture exclude each other");
            }
            config.backend = Backend::recorder;
            config.recordDirectory = optarg;
            break;
        case 'c':
            if (config.backend == Backend::window) {
                badUsage("--window and --capture exclude each other");
            }
            if (!config.recordDirectory.empty()) {
                badUsage("--record and --capture exclude each other");
            }
            if (!captureFormatKnown(optarg)) {
                badUsage("--capture needs a file name ending in .mkv, .mp4 or .webm");
            }
            config.backend = Backend::recorder;
            config.captureFile = optarg;
            break;
        case 'n': haveNative = true; break;
        case 'l':
            if (std::strcmp(optarg, "vga") == 0) {
                config.look = Look::vga;
            } else if (std::strcmp(optarg, "pixels") == 0) {
                config.look = Look::pixels;
            } else {
                badUsage("--look is vga or pixels");
            }
            haveLook = true;
            break;
        case 'z': {
            char* end = nullptr;
            const long w = std::strtol(optarg, &end, 10);
            const long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
            if (!std::isdigit(static_cast<unsigned char>(*optarg)) || *end != '\0' || w < 2 || h < 2 ||
                w > 7680 || h > 4320 || w % 2 != 0 || h % 2 != 0) {
                badUsage("--size takes WxH, even numbers up to 7680x4320");
            }
            config.width = static_cast<int32_t>(w);
            config.height = static_cast<int32_t>(h);
            haveSize = true;
            break;
        }
        case 'f': {
            char* end = nullptr;
            const long fps = std::strtol(optarg, &end, 10);
            if (*optarg == '\0' || *end != '\0' || fps < 1 || fps > 1000) {
                badUsage("--fps takes a whole number from 1 to 1000");
            }
            config.frameRate = {static_cast<uint32_t>(fps), 1};
            haveFps = true;
            break;
        }
        case 's': {
            char* end = nullptr;
            seconds = std::strtod(optarg, &end);
            if (*optarg == '\0' || *end != '\0' || !(seconds > 0.0 && seconds <= 86400.0)) {
                badUsage("--seconds takes a number of seconds above 0, at most 86400");
            }
            haveSeconds = true;
            break;
        }
        default: badUsage(("unknown option " + std::string(argv[optind - 1])).c_str());
        }
    }
    if (optind < argc) {
        badUsage(("unexpected argument " + std::string(argv[optind])).c_str());
    }
    if ((haveFps || haveSeconds || haveNative) && config.backend != Backend::recorder) {
        badUsage("--fps, --native and --seconds belong to --record and --capture");
    }
    if ((haveLook || haveSize) && config.captureFile.empty()) {
        badUsage("--look and --size belong to --capture");
    }
    if (haveFps && haveNative) {
        badUsage("--fps and --native exclude each other");
    }
    if (haveNative) {
        config.frameRate = vgaRefreshRate;
    }
    if (!haveSize) {
        config.width = config.look == Look::vga ? 1440 : 640;
        config.height = config.look == Look::vga ? 1080 : 400;
    }
    if (config.look == Look::pixels && (config.width % pictureWidth != 0 || config.height % pictureHeight != 0)) {
        badUsage("--look pixels needs a size that is a whole multiple of 160x100");
    }
    if (config.backend == Backend::terminal && isatty(STDOUT_FILENO) == 0) {
        std::fputs("kradulf6: standard output is not a terminal (to capture the presentation, use --record DIR or --capture FILE)\n",
                   stderr);
        return 2;
    }
    config.frameLimit = std::max<uint64_t>(
        1, static_cast<uint64_t>(std::llround(seconds * config.frameRate.numerator / config.frameRate.denominator)));
    if (!platformStart(config)) {
        return 1;
    }
    programEntry();
}
