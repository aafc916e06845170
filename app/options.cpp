// options.cpp — the command line.  Without arguments the presentation runs in the terminal, as the
// original ran from the DOS prompt (in the web build: in its page); the options only choose another way
// of showing it.
//
// Each option is one row of `optionTable`: its name, whether it takes a value, what the value must be
// when it is missing, and a function that applies it to the parse.  Checks between options come after
// the loop, in finishParse.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "host/host.h"
#include "recorder/capture.h"

namespace {

constexpr char usage[] =
    "usage: kradulf6 [--color MODE]  show the presentation in this terminal (Escape or ] ends it)\n"
    "                                MODE: auto (the default), palette (the terminal's 16 colours\n"
    "                                set as the VGA's DAC), truecolor or 256\n"
    "       kradulf6 --window          show it in a window, as a VGA monitor did (F11: full screen)\n"
    "       kradulf6 --record DIR [--fps N | --native] [--seconds S]\n"
    "                                record it offline: DIR/frame-NNNNN.png, DIR/frames.tsv,\n"
    "                                DIR/audio.wav (44100 Hz, 16-bit stereo, in step with the frames);\n"
    "                                an earlier recording in DIR is replaced\n"
    "       kradulf6 --capture FILE [--fps N | --native] [--seconds S] [--look vga|pixels] [--size WxH]\n"
    "                                record it offline as one video with the soundtrack, through ffmpeg:\n"
    "                                FILE.mkv lossless (FFV1, FLAC), .mp4 H.264 and AAC, .webm VP9 and Opus\n"
    "                                --fps N      N frames per second of music time (default 60)\n"
    "                                --native     the VGA's 70.087 frames per second\n"
    "                                --seconds S  S seconds (default 80: the soundtrack once and a little more)\n"
    "                                --look vga   the VGA screen with its 9-dot cells (the default),\n"
    "                                             stretched to 4:3 at 1440x1080 unless --size says\n"
    "                                --look pixels  the 160 x 100 picture enlarged by whole numbers\n"
    "                                             (default 640x400; the size a multiple of 160x100)\n"
    "       any of these --from WHEN  start the show at WHEN: seconds (62.5) or the music's order:row (12:0),\n"
    "                                exactly as a run from the start shows it from there\n"
    "       kradulf6 --phases          the nine phases and where each begins (seconds, order:row)\n"
    "       kradulf6 --help | --version\n";

constexpr uint64_t nanosecondsPerSecond = 1000000000;

// getopt's code of row k is firstOptionCode + k: above every character, so that no short option (all
// unknown) can be taken for a row.
constexpr int firstOptionCode = 256;

struct ParseState {
    CommandLine result;
    const char* backendOption = nullptr;  // the option that chose a backend other than the terminal
    bool haveFps = false;
    bool haveSeconds = false;
    bool haveColour = false;
    bool haveNative = false;
    bool haveLook = false;
    bool haveSize = false;
    uint64_t recordNanoseconds = 80 * nanosecondsPerSecond;
};

// Applies one option; returns the refusal, or an empty string when the option is taken.
using ApplyOption = std::string (*)(ParseState& state, const char* value);

struct OptionRow {
    const char* name;
    const char* valueNeeded;  // nullptr: a switch without a value; else what the value is ("a directory")
    ApplyOption apply;
};

// The presentation is shown one way: a second option choosing another way is refused, --record and
// --capture too, although both are the recorder's.
std::string chooseBackend(ParseState& state, Backend backend, const char* option)
{
    if (state.backendOption != nullptr && std::strcmp(state.backendOption, option) != 0) {
        return std::string(state.backendOption) + " and " + option + " exclude each other";
    }
    state.backendOption = option;
    state.result.config.backend = backend;
    return {};
}

std::string shown(const char* argument);

const std::array optionTable = {
    OptionRow{"help", nullptr,
              [](ParseState& s, const char*) {
                  s.result.action = CommandLine::Action::help;
                  return std::string();
              }},
    OptionRow{"version", nullptr,
              [](ParseState& s, const char*) {
                  s.result.action = CommandLine::Action::version;
                  return std::string();
              }},
    OptionRow{"phases", nullptr,
              [](ParseState& s, const char*) {
                  s.result.action = CommandLine::Action::phases;
                  return std::string();
              }},
    OptionRow{"window", nullptr, [](ParseState& s, const char*) { return chooseBackend(s, Backend::window, "--window"); }},
    OptionRow{"record", "a directory",
              [](ParseState& s, const char* value) {
                  if (*value == '\0') {
                      return std::string("--record needs a directory");
                  }
                  s.result.config.recordDirectory = value;
                  return chooseBackend(s, Backend::recorder, "--record");
              }},
    OptionRow{"color", "auto, palette, truecolor or 256",
              [](ParseState& s, const char* value) {
                  struct Mode {
                      const char* name;
                      TerminalColours colours;
                  };
                  for (const Mode m : {Mode{"auto", TerminalColours::automatic}, Mode{"palette", TerminalColours::palette},
                                       Mode{"truecolor", TerminalColours::trueColour},
                                       Mode{"256", TerminalColours::indexed256}}) {
                      if (std::strcmp(value, m.name) == 0) {
                          s.result.config.terminalColours = m.colours;
                          s.haveColour = true;
                          return std::string();
                      }
                  }
                  return std::string("--color takes auto, palette, truecolor or 256");
              }},
    OptionRow{"fps", "a whole number from 1 to 1000",
              [](ParseState& s, const char* value) {
                  uint64_t fps = 0;
                  if (!parseDecimalInteger(value, 1, 1000, fps)) {
                      return std::string("--fps takes a whole number from 1 to 1000");
                  }
                  s.result.config.frameRate = {static_cast<uint32_t>(fps), 1};
                  s.haveFps = true;
                  return std::string();
              }},
    OptionRow{"native", nullptr,
              [](ParseState& s, const char*) {
                  s.result.config.frameRate = vgaRefreshRate;
                  s.haveNative = true;
                  return std::string();
              }},
    OptionRow{"capture", "a file",
              [](ParseState& s, const char* value) {
                  if (!captureFormatKnown(value)) {
                      return std::string("--capture needs a file name ending in .mkv, .mp4 or .webm");
                  }
                  s.result.config.captureFile = value;
                  return chooseBackend(s, Backend::recorder, "--capture");
              }},
    OptionRow{"look", "vga or pixels",
              [](ParseState& s, const char* value) {
                  if (std::strcmp(value, "vga") != 0 && std::strcmp(value, "pixels") != 0) {
                      return std::string("--look takes vga or pixels");
                  }
                  s.result.config.look = *value == 'v' ? Look::vga : Look::pixels;
                  s.haveLook = true;
                  return std::string();
              }},
    OptionRow{"size", "WxH",
              [](ParseState& s, const char* value) {
                  // Even sizes: the H.264 and VP9 pictures are sampled in 2 x 2 blocks of colour.
                  const char* x = std::strchr(value, 'x');
                  const std::string width = x != nullptr ? std::string(value, x) : std::string();
                  uint64_t w = 0, h = 0;
                  if (x == nullptr || !parseDecimalInteger(width.c_str(), 2, 7680, w) ||
                      !parseDecimalInteger(x + 1, 2, 4320, h) || w % 2 != 0 || h % 2 != 0) {
                      return std::string("--size takes WxH, even numbers up to 7680x4320");
                  }
                  s.result.config.width = static_cast<int32_t>(w);
                  s.result.config.height = static_cast<int32_t>(h);
                  s.haveSize = true;
                  return std::string();
              }},
    OptionRow{"from", "seconds or order:row",
              [](ParseState& s, const char* value) {
                  CommandLine::StartMoment& from = s.result.from;
                  from = {};
                  from.given = true;
                  const char* colon = std::strchr(value, ':');
                  if (colon == nullptr) {
                      if (!parseDecimalNanoseconds(value, 86400, from.nanoseconds)) {
                          return "--from takes seconds (at most 86400) or order:row, not " + shown(value);
                      }
                      return std::string();
                  }
                  const std::string order(value, colon);
                  uint64_t o = 0, r = 0;
                  if (!parseDecimalInteger(order.c_str(), 0, 255, o) || !parseDecimalInteger(colon + 1, 0, 255, r)) {
                      return "--from takes seconds (at most 86400) or order:row, not " + shown(value);
                  }
                  from.position = true;
                  from.order = static_cast<uint32_t>(o);
                  from.row = static_cast<uint32_t>(r);
                  return std::string();
              }},
    OptionRow{"seconds", "a number of seconds",
              [](ParseState& s, const char* value) {
                  uint64_t ns = 0;
                  if (!parseDecimalNanoseconds(value, 86400, ns) || ns == 0) {
                      return std::string("--seconds takes a number of seconds above 0, at most 86400");
                  }
                  s.recordNanoseconds = ns;
                  s.haveSeconds = true;
                  return std::string();
              }},
};

// Checks between options, once all are read.
std::string finishParse(ParseState& state)
{
    PlatformConfig& config = state.result.config;
    if ((state.haveFps || state.haveSeconds || state.haveNative) && config.backend != Backend::recorder) {
        return "--fps, --native and --seconds belong to --record and --capture";
    }
    if (state.haveFps && state.haveNative) {
        return "--fps and --native exclude each other";
    }
    if ((state.haveLook || state.haveSize) && config.captureFile.empty()) {
        return "--look and --size belong to --capture";
    }
    if (!state.haveSize) {
        config.width = config.look == Look::vga ? 1440 : 4 * pictureWidth;
        config.height = config.look == Look::vga ? 1080 : 4 * pictureHeight;
    }
    if (config.look == Look::pixels && (config.width % pictureWidth != 0 || config.height % pictureHeight != 0)) {
        return "--look pixels needs a size that is a whole multiple of 160x100";
    }
    if (state.haveColour && config.backend != Backend::terminal) {
        return "--color belongs to the terminal";
    }
    // Rounded to the nearest frame, at least one.  Seconds times the rate's numerator in whole seconds
    // and in nanoseconds apart, so that nothing leaves 64 bits (86400 s at 283220 / 4041 Hz).
    const FrameRate rate = config.frameRate;
    const uint64_t whole = state.recordNanoseconds / nanosecondsPerSecond * rate.numerator;
    const uint64_t part = state.recordNanoseconds % nanosecondsPerSecond * rate.numerator;
    const uint64_t unit = rate.denominator * nanosecondsPerSecond;
    config.frameLimit = std::max<uint64_t>(
        1, whole / rate.denominator + (whole % rate.denominator * nanosecondsPerSecond + part + unit / 2) / unit);
    return {};
}

// An argument as a message shows it: control characters (a line break, an escape sequence that
// would reach the terminal) become "?", so the message stays one plain line.
std::string shown(const char* argument)
{
    std::string out(argument);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return out;
}

CommandLine refuse(std::string message)
{
    CommandLine result;
    result.action = CommandLine::Action::refuse;
    result.message = std::move(message);
    return result;
}

}  // namespace

bool parseDecimalInteger(const char* text, uint64_t min, uint64_t max, uint64_t& value)
{
    uint64_t v = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<uint64_t>(*p - '0');
        if (v > (max - digit) / 10) {  // v * 10 + digit > max, asked without wrapping
            return false;
        }
        v = v * 10 + digit;
    }
    if (p == text || *p != '\0' || v < min) {
        return false;
    }
    value = v;
    return true;
}

bool parseDecimalNanoseconds(const char* text, uint64_t maxSeconds, uint64_t& nanoseconds)
{
    uint64_t whole = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + static_cast<uint64_t>(*p - '0');
        if (whole > maxSeconds) {  // checked every digit, so whole * 10 stays small
            return false;
        }
    }
    const bool haveWhole = p != text;
    uint64_t fraction = 0;
    uint64_t scale = nanosecondsPerSecond;
    bool haveFraction = false;
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (scale == 1) {
                return false;  // finer than a nanosecond
            }
            scale /= 10;
            fraction += static_cast<uint64_t>(*p - '0') * scale;
            haveFraction = true;
        }
        if (!haveFraction) {
            return false;  // "5." is not a number
        }
    }
    if (!haveWhole || *p != '\0') {
        return false;  // ".5", signs, spaces, hex, exponents
    }
    const uint64_t ns = whole * nanosecondsPerSecond + fraction;
    if (ns > maxSeconds * nanosecondsPerSecond) {
        return false;
    }
    nanoseconds = ns;
    return true;
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    std::vector<option> longOptions;
    for (const OptionRow& row : optionTable) {
        longOptions.push_back({row.name, row.valueNeeded != nullptr ? required_argument : no_argument, nullptr,
                               firstOptionCode + static_cast<int>(&row - optionTable.data())});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    ParseState state;
    state.result.config.backend = hostWebAssembly ? Backend::web : Backend::terminal;
    // getopt keeps its place in globals: optind 0 starts it afresh.  "+" stops at the first operand
    // instead of permuting argv (so argv is only read), ":" reports a missing value apart.
    optind = 0;
    opterr = 0;
    auto* args = const_cast<char* const*>(argv);
    for (int c; (c = getopt_long(argc, args, "+:", longOptions.data(), nullptr)) != -1;) {
        const auto rowOf = [](int code) {
            const int k = code - firstOptionCode;
            return k >= 0 && k < static_cast<int>(optionTable.size()) ? &optionTable[k] : nullptr;
        };
        const OptionRow* row = rowOf(c);
        const OptionRow* named = rowOf(optopt);  // the option a ':' or '?' is about, if it is one of ours
        if (c == ':' && named != nullptr) {
            return refuse(std::string("--") + named->name + " needs " + named->valueNeeded);
        }
        if (row == nullptr) {
            if (named != nullptr) {
                return refuse(std::string("--") + named->name + " takes no value");
            }
            if (optopt > 0 && optopt < firstOptionCode) {
                const char option[] = {'-', static_cast<char>(optopt), '\0'};
                return refuse("unknown option " + shown(option));
            }
            return refuse("unknown option " + shown(optind >= 1 && optind <= argc ? argv[optind - 1] : ""));
        }
        if (std::string refusal = row->apply(state, optarg); !refusal.empty()) {
            return refuse(std::move(refusal));
        }
        if (state.result.action != CommandLine::Action::run) {
            return state.result;  // --help and --version answer at once, whatever follows
        }
    }
    if (optind < argc) {
        return refuse("unexpected argument " + shown(argv[optind]));
    }
    if (std::string refusal = finishParse(state); !refusal.empty()) {
        return refuse(std::move(refusal));
    }
    return state.result;
}

const char* commandLineUsage()
{
    return usage;
}

std::vector<OptionName> commandLineOptions()
{
    std::vector<OptionName> names;
    for (const OptionRow& row : optionTable) {
        names.push_back({std::string("--") + row.name, row.valueNeeded != nullptr});
    }
    return names;
}

std::string backendUnavailableReason(const PlatformConfig& config)
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    switch (config.backend) {
    case Backend::terminal: {
        if (isatty(STDOUT_FILENO) == 0) {
            return "standard output is not a terminal (to capture the presentation, use --capture FILE or --record DIR)";
        }
        // The picture is drawn by moving the cursor; a terminal that cannot would show a stream of codes.
        const char* term = std::getenv("TERM");
        if (term != nullptr && std::strcmp(term, "dumb") == 0) {
            return "TERM=dumb: this terminal cannot move the cursor (try --window, or --record DIR)";
        }
        return {};
    }
    case Backend::window:
        if (hostWebAssembly) {
            return "--window is the native program's; the web build shows the presentation in its page (index.html)";
        }
        // Without a display SDL falls back to drawing off screen, where nobody sees the window.  A video
        // driver the user chose is the user's business.
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
            return "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
        }
        return {};
    case Backend::recorder:
    case Backend::web:  // its page is looked for when it starts
    case Backend::headless: return {};
    }
    return {};
}
