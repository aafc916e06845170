// main.cpp — the command line.  Without arguments the presentation runs in the terminal, as the
// original ran from the DOS prompt; the options only choose another way of showing it.
#include <getopt.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc.h"
#include "startup/startup.h"

namespace {

// Turns the command line into one PlatformConfig, starts the machine with it and hands control to
// the program. The option loop checks each value as it is read, while rules that span several
// options wait until the loop is over, so options may come in either order. Usage errors leave
// through badUsage with status 2, and a backend that cannot start gives status 1.
constexpr char usage[] =
    "usage: kradulf6                 show the presentation in this terminal (Escape or ] ends it)\n"
    "       kradulf6 --color MODE      MODE: auto (the default), palette, truecolor or 256\n"
    "                                (palette: the terminal's 16 colours set as the VGA's DAC)\n"
    "       kradulf6 --window          show it in a window, as a VGA monitor did (F11: full screen)\n"
    "       kradulf6 --record DIR [--fps N] [--seconds S]\n"
    "                                record it offline: DIR/frame-NNNNN.png, DIR/frames.tsv,\n"
    "                                DIR/audio.wav (44100 Hz, 16-bit stereo, in step with the frames)\n"
    "                                (N frames per second of music time, default 60;\n"
    "                                 S seconds, default 80: the soundtrack once and a little more)\n"
    "       kradulf6 --help | --version\n";

// Never returns, so the checks below need no else branch: code after a failed check can rely on
// the value being valid.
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
    // The defaults alone cannot show whether an option was given, so these flags record it for the
    // checks after the loop.
    bool haveSeconds = false;
    bool haveColour = false;
    double seconds = 80.0;
    const option options[] = {
        {"help", no_argument, nullptr, 'h'},      {"version", no_argument, nullptr, 'v'},
        {"record", required_argument, nullptr, 'r'}, {"fps", required_argument, nullptr, 'f'},
        {"window", no_argument, nullptr, 'w'},    {"color", required_argument, nullptr, 'c'},
        {"seconds", required_argument, nullptr, 's'}, {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages, so that errors appear only in badUsage's form.
    opterr = 0;
    // The "+" stops at the first word that is not an option, and no short options are listed, so
    // -h lands in the default case.
    for (int c; (c = getopt_long(argc, argv, "+", options, nullptr)) != -1;) {
        switch (c) {
        case 'h': std::fputs(usage, stdout); return 0;
        case 'v': std::puts("kradulf6 " KRADULF6_VERSION); return 0;
        case 'w':
            // Tested in both cases, since either option may come second; repeating the same one is
            // accepted.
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
            config.backend = Backend::recorder;
            config.recordDirectory = optarg;
            break;
        case 'c': {
            const std::string mode = optarg;
            if (mode == "auto") {
                config.terminalColours = TerminalColours::automatic;
            } else if (mode == "palette") {
                config.terminalColours = TerminalColours::palette;
            } else if (mode == "truecolor") {
                config.terminalColours = TerminalColours::trueColour;
            } else if (mode == "256") {
                config.terminalColours = TerminalColours::indexed256;
            } else {
                badUsage("--color takes auto, palette, truecolor or 256");
            }
            haveColour = true;
            break;
        }
        case 'f': {
            char* end = nullptr;
            const long fps = std::strtol(optarg, &end, 10);
            // The test on end refuses trailing text such as "30x"; a number too large for long
            // comes back clamped and fails the range.
            if (*optarg == '\0' || *end != '\0' || fps < 1 || fps > 1000) {
                badUsage("--fps takes a whole number from 1 to 1000");
            }
            config.fps = static_cast<uint32_t>(fps);
            haveFps = true;
            break;
        }
        case 's': {
            char* end = nullptr;
            seconds = std::strtod(optarg, &end);
            // Written as a negated range so that "nan", which strtod accepts, fails too. Fractions
            // and forms such as "1e3" pass.
            if (*optarg == '\0' || *end != '\0' || !(seconds > 0.0 && seconds <= 86400.0)) {
                badUsage("--seconds takes a number of seconds above 0, at most 86400");
            }
            haveSeconds = true;
            break;
        }
        // The temporary string lives until the call ends, which is long enough because badUsage
        // prints before it exits.
        default: badUsage(("unknown option " + std::string(argv[optind - 1])).c_str());
        }
    }
    if (optind < argc) {
        badUsage(("unexpected argument " + std::string(argv[optind])).c_str());
    }
    if ((haveFps || haveSeconds) && config.backend != Backend::recorder) {
        badUsage("--fps and --seconds belong to --record");
    }
    if (haveColour && config.backend != Backend::terminal) {
        badUsage("--color belongs to the terminal");
    }
    // Comes after the loop, so --help and --version still work through a pipe.
    if (config.backend == Backend::terminal && isatty(STDOUT_FILENO) == 0) {
        std::fputs("kradulf6: standard output is not a terminal (to capture the presentation, use --record DIR)\n",
                   stderr);
        return 2;
    }
    // At 60 frames per second, 80 seconds give 4800 frames; 0.001 seconds would round to 0 and is
    // raised to 1.
    config.frameLimit = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(seconds * config.fps)));
    if (!platformStart(config)) {
        return 1;
    }
    programEntry();
}
