// The command line as the parser sees it: what each argument list turns into, and the one line that
// refuses a bad one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "host/host.h"
#include "recorder/recorder.h"
#include "sound/sound.h"
#include "terminal/terminal.h"
#include "window/window.h"

namespace {

// Turns command lines into argument vectors, runs the parser on them, and compares the outcome
// with tables of expected results. A parse answers in two places: the returned CommandLine carries
// the action, backend, message and start moment, while rates, sizes, file names and colours land
// in the shared recorderSettings and terminalSettings. Each check on those settings therefore has
// to come before the next parse, which overwrites them. A start moment needs a second step,
// resolveStartMoment, which knows the song's shape. The helper below splits at white space, so
// arguments that contain blanks or line breaks are put into argv by hand instead.
CommandLine parse(const std::string& line)
{
    std::vector<std::string> words{"kradulf6"};
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        // Splitting at white space can never yield an empty word, so a pair of single quotes
        // stands for an empty argument, as it would in a shell.
        words.push_back(w == "''" ? std::string() : w);
    }
    // The pointers are taken only once words is complete: a later push_back could reallocate the
    // vector and leave the earlier c_str() pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    // Ends the array as main's argv ends. The count passed on is words.size(), which leaves this
    // terminator out.
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLineParse, AcceptedLinesGiveTheirConfiguration)
{
    // The frame limit is the rate times the seconds, with 80 seconds when none are given: 60 * 80
    // = 4800, 7 * 80 = 560, 5 * 160 = 800. It is rounded to the nearest frame, so 0.999999999 s at
    // 1000 fps, 999.999999 frames, gives 1000.
    struct Case {
        const char* line;
        const Backend* backend;
        uint32_t fps;
        uint64_t frameLimit;
    };
    for (const Case& c : std::vector<Case>{
             // Windows' console answers none of the terminal's requests: there the window is the default.
             {"", hostWindows ? &windowBackend : &terminalBackend, 60, 4800},
             {"--window", &windowBackend, 60, 4800},
             {"--record out", &recorderBackend, 60, 4800},
             {"--record=out --fps 5 --seconds 160", &recorderBackend, 5, 800},
             {"--fps 1000 --record out --seconds 86400", &recorderBackend, 1000, 86400000},
             {"--record out --fps 007", &recorderBackend, 7, 560},
             {"--record out --seconds 0.1", &recorderBackend, 60, 6},
             {"--record out --seconds 0.000000001 --fps 1", &recorderBackend, 1, 1},  // at least one frame
             {"--record out --seconds 2.5 --fps 3", &recorderBackend, 3, 8},         // 7.5 rounds up
             {"--record out --seconds 0.999999999 --fps 1000", &recorderBackend, 1000, 1000},
         }) {
        const CommandLine r = parse(c.line);
        // ASSERT and not EXPECT: after a refusal the settings say nothing about this row, so the
        // test stops here with the parser's own message.
        ASSERT_EQ(r.action, CommandLine::Action::run) << c.line << ": " << r.message;
        EXPECT_EQ(r.backend, c.backend) << c.line;
        EXPECT_EQ(recorderSettings.frameRate.numerator, c.fps) << c.line;
        EXPECT_EQ(recorderSettings.frameRate.denominator, 1u) << c.line;
        // The directory and frame limit are compared for the recorder alone; the 4800 in the
        // terminal and window rows is only a filler. The rate is compared for every row, so
        // without --fps it has to be back at 60/1 whichever backend is chosen.
        if (c.backend == &recorderBackend) {
            EXPECT_EQ(recorderSettings.directory, "out") << c.line;
            EXPECT_EQ(recorderSettings.frameLimit, c.frameLimit) << c.line;
        }
    }
}

TEST(CommandLineParse, CaptureLinesGiveTheLookSizeAndRate)
{
    struct Case {
        const char* line;
        Look look;
        int32_t width, height;
        FrameRate rate;
        uint64_t frameLimit;
    };
    // Without --size the look decides the size: 1440x1080 for the VGA screen, 640x400 for pixels.
    // A given size wins, whichever side of --look it stands on. The native rate stays an exact
    // fraction, since a rounded rate would drift over a day's frames; only the frame limit is
    // rounded, as in 2 * 283220 / 4041 = 140.17, which gives 140.
    for (const Case& c : std::vector<Case>{
             {"--capture x.mkv", Look::vgaScreen, 1440, 1080, {60, 1}, 4800},
             {"--capture x.mp4 --look pixels", Look::pixels, 640, 400, {60, 1}, 4800},
             {"--capture x.webm --look pixels --size 160x100 --fps 30 --seconds 2", Look::pixels, 160, 100, {30, 1}, 60},
             {"--capture x.mkv --size 720x400 --look vga", Look::vgaScreen, 720, 400, {60, 1}, 4800},
             // The VGA's refresh, 283220 / 4041 Hz: 5606.93 frames in 80 s, 6055483.30 in a day.
             {"--capture x.mkv --native", Look::vgaScreen, 1440, 1080, {283220, 4041}, 5607},
             {"--capture x.mkv --native --seconds 86400", Look::vgaScreen, 1440, 1080, {283220, 4041}, 6055483},
             {"--capture x.mkv --native --seconds 2", Look::vgaScreen, 1440, 1080, {283220, 4041}, 140},
         }) {
        const CommandLine r = parse(c.line);
        ASSERT_EQ(r.action, CommandLine::Action::run) << c.line << ": " << r.message;
        EXPECT_EQ(r.backend, &recorderBackend) << c.line;
        // The rows differ in their file endings, so only the common start of the name is compared.
        EXPECT_EQ(recorderSettings.captureFile.substr(0, 2), "x.") << c.line;
        EXPECT_EQ(recorderSettings.look, c.look) << c.line;
        EXPECT_EQ(recorderSettings.width, c.width) << c.line;
        EXPECT_EQ(recorderSettings.height, c.height) << c.line;
        EXPECT_EQ(recorderSettings.frameRate.numerator, c.rate.numerator) << c.line;
        EXPECT_EQ(recorderSettings.frameRate.denominator, c.rate.denominator) << c.line;
        EXPECT_EQ(recorderSettings.frameLimit, c.frameLimit) << c.line;
    }
    // --native is also taken with --record, not just with --capture.
    parse("--record out --native");
    EXPECT_EQ(recorderSettings.frameRate.numerator, 283220u);
    // One rule broken at a time: a missing half, an odd width or height, zero, a sign, a width two
    // past the limit, a third number, a capital X, a leading blank. The blank is why argv is built
    // by hand here: parse() would swallow it.
    for (const char* size : {"640", "641x480", "640x481", "0x0", "640x", "x480", "-640x480", "7682x4320", "640x400x2",
                             "640X400", " 640x400"}) {
        const char* argv[] = {"kradulf6", "--capture", "x.mkv", "--size", size, nullptr};
        const CommandLine r = parseCommandLine(5, argv);
        EXPECT_EQ(r.action, CommandLine::Action::refuse) << '"' << size << '"';
        EXPECT_EQ(r.message, "--size takes WxH, even numbers up to 7680x4320") << '"' << size << '"';
    }
}

TEST(CommandLineParse, TheColourModeIsTheTerminals)
{
    if (hostWindows) {
        GTEST_SKIP() << "Windows has the terminal's record but not the terminal: --color alone chooses no backend there";
    }
    struct Case {
        const char* line;
        TerminalColours colours;
    };
    // No option and auto mean the same, the = form works like the separate word, and of two
    // --color options the last one counts.
    for (const Case& c : std::vector<Case>{{"", TerminalColours::automatic},
                                           {"--color auto", TerminalColours::automatic},
                                           {"--color palette", TerminalColours::palette},
                                           {"--color=truecolor", TerminalColours::trueColour},
                                           {"--color 256", TerminalColours::indexed256},
                                           {"--color 256 --color palette", TerminalColours::palette}}) {
        const CommandLine r = parse(c.line);
        ASSERT_EQ(r.action, CommandLine::Action::run) << c.line << ": " << r.message;
        EXPECT_EQ(r.backend, &terminalBackend) << c.line;
        EXPECT_EQ(terminalSettings.colours, c.colours) << c.line;
    }
}

TEST(CommandLineParse, TheStartMomentBecomesTheSampleTheShowStartsAt)
{
    // A song of three orders of 64, 32 and 64 rows, 3 ticks a row of 750 samples, after the leading
    // silence of 2422 samples.
    SongShape shape;
    // Only order 1 is shortened; the other orders keep the default of 64 rows, which makes 64 + 32
    // + 64 = 160 rows in all.
    shape.length = 3;
    shape.restart = 1;
    shape.rows[1] = 32;
    struct Case {
        const char* line;
        int64_t sample;         // startSample, when taken
        const char* refusal;    // else resolveStartMoment's line
    };
    // Seconds count from sample 0 at 44100 a second, silence included, and round up: 1.000000001 s
    // is just past sample 44100 and gives 44101. Positions count from the end of the silence, 3 *
    // 750 = 2250 samples a row: 1:31 is row 64 + 31 = 95 of the song, 2:63 is row 64 + 32 + 63 =
    // 159. So --from 0 and --from 0:0 differ by the 2422 samples of silence.
    for (const Case& c : std::vector<Case>{
             {"", 0, ""},
             {"--from 0", 0, ""},
             {"--from 62.5", 2756250, ""},
             {"--from 0.000000001", 1, ""},          // a moment after sample 0 starts at sample 1
             {"--from 1.000000001 --window", 44101, ""},
             {"--from 86400 --record out", 3810240000, ""},
             {"--from 0:0", 2422, ""},
             {"--from 0:1", 2422 + 2250, ""},
             {"--from 1:31", 2422 + 95 * 2250, ""},
             {"--from 2:63 --capture x.mkv", 2422 + 159 * 2250, ""},
             {"--from 1:32", -1, "--from 1:32: order 1 has rows 0 to 31"},
             {"--from 3:0", -1, "--from 3:0: the soundtrack has no order 3 (its orders are 0 to 2)"},
             {"--from 2:0 --from 9", 396900, ""},  // the last one counts
         }) {
        CommandLine line = parse(c.line);
        // Even 1:32 and 3:0 must pass the parser, which does not know the song's shape; it is
        // resolveStartMoment that refuses them.
        ASSERT_EQ(line.action, CommandLine::Action::run) << c.line << ": " << line.message;
        EXPECT_EQ(resolveStartMoment(line, shape), c.refusal) << c.line;
        // A sample of -1 marks a row that is refused, where startSample has no expected value.
        if (c.sample >= 0) {
            EXPECT_EQ(line.startSample, c.sample) << c.line;
        }
    }
}

TEST(CommandLineParse, ThePhasesTableGivesMomentsThatFromTakesBack)
{
    const SongShape shape;  // the intro's own: 24 orders of 64 rows
    const std::string table = showPhasesTable(shape);
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "phase\tseconds\tposition\tname");
    int phases = 0;
    for (; std::getline(in, line); ++phases) {
        std::istringstream fields(line);
        std::string number, seconds, position, name;
        std::getline(fields, number, '\t');
        std::getline(fields, seconds, '\t');
        std::getline(fields, position, '\t');
        // Read without a tab as delimiter, so the name is whatever remains of the line.
        std::getline(fields, name);
        EXPECT_EQ(number, std::to_string(phases + 1)) << line;
        EXPECT_FALSE(name.empty()) << line;
        CommandLine bySeconds = parse("--from " + seconds);
        CommandLine byPosition = parse("--from " + position);
        ASSERT_EQ(resolveStartMoment(bySeconds, shape), "") << line;
        ASSERT_EQ(resolveStartMoment(byPosition, shape), "") << line;
        // The printed seconds must lead to the very sample of the position. As seconds round up to
        // a sample, a figure printed even slightly too high would start one sample late: 2422 /
        // 44100 is 0.0549206349..., and 0.054920635 would already give 2423.
        EXPECT_EQ(bySeconds.startSample, byPosition.startSample) << line;
        // Each phase lasts two orders, so the nine begin at 0:0, 2:0 and so on up to 16:0.
        EXPECT_EQ(position, std::to_string(2 * phases) + ":0") << line;
    }
    // The loop checks only the lines it finds; this count catches a table that is cut short or
    // empty.
    EXPECT_EQ(phases, 9);
    EXPECT_EQ(parse("--phases").action, CommandLine::Action::phases);
}

// The first time through, which the page's keys 0 to 9 divide in tenths, ends where the timing rule goes
// from the last order's last row back to the restart order: for the intro's own shape and for one whose
// orders differ in length.
TEST(CommandLineParse, TheFirstPassEndsWhereTheSongGoesBackToItsRestartOrder)
{
    // Orders of 64, 32, 64, 64 and 17 rows. A pass length worked out as orders times 64 would be
    // right for the default shape and wrong here.
    SongShape uneven;
    uneven.length = 5;
    uneven.restart = 2;
    uneven.rows[1] = 32;
    uneven.rows[4] = 17;
    for (const SongShape& shape : {SongShape{}, uneven, soundtrackShape()}) {
        const int64_t end = songFirstPassSamples(shape);
        const uint32_t last = shape.length - 1;
        // A position holds the order above the low eight bits and the row in them. For the uneven
        // shape the last sample must be at 4 << 8 | 16 = 1040 and the next at 2 << 8 = 512, so an
        // end that is off by a single sample fails one of the two checks.
        EXPECT_EQ(songPositionAt(shape, 0, end - 1), last << 8 | (shape.rows[last] - 1u)) << shape.length;
        EXPECT_EQ(songPositionAt(shape, 0, end), shape.restart << 8) << shape.length;
    }
}

TEST(CommandLineParse, HelpAndVersionAnswerWhateverFollows)
{
    // Parsing stops at --help or --version, so what follows is not even looked at: neither the
    // unknown option nor the stray argument below is refused.
    EXPECT_EQ(parse("--help").action, CommandLine::Action::help);
    EXPECT_EQ(parse("--version --bogus").action, CommandLine::Action::version);
    EXPECT_EQ(parse("--record out --help extra").action, CommandLine::Action::help);
    EXPECT_EQ(parse("--bogus --help").action, CommandLine::Action::refuse);  // left to right
}

TEST(CommandLineParse, BadLinesAreRefusedWithOneLineThatSaysWhy)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // The whole message is compared, so wording counts. Exclusions name the options in the order
    // they were given. An empty --from value leaves the message ending in a blank, with nothing to
    // quote. 256:0 is refused by the parser itself, unlike an order that is merely past the song's
    // end. For the pixels look both sides must divide: 1440 is 9 * 160, but 1080 is 10.8 * 100.
    for (const Case& c : std::vector<Case>{
             {"--bogus", "unknown option --bogus"},
             {"-x", "unknown option -x"},
             {"extra", "unexpected argument extra"},
             {"--record out extra", "unexpected argument extra"},
             {"--record", "--record needs a directory"},
             {"--record ''", "--record needs a directory"},
             {"--record=", "--record needs a directory"},
             {"--record out --fps", "--fps needs a whole number from 1 to 1000"},
             {"--help=yes", "--help takes no value"},
             {"--window=1", "--window takes no value"},
             {"--window --record out", "--window and --record exclude each other"},
             {"--record out --window", "--record and --window exclude each other"},
             {"--fps 30", "--fps, --native and --seconds belong to --record and --capture"},
             {"--window --seconds 3", "--fps, --native and --seconds belong to --record and --capture"},
             {"--native", "--fps, --native and --seconds belong to --record and --capture"},
             {"--capture x.mkv --fps 30 --native", "--fps and --native exclude each other"},
             {"--capture x.avi", "--capture needs a file name ending in .mkv, .mp4 or .webm"},
             {"--capture .mkv/", "--capture needs a file name ending in .mkv, .mp4 or .webm"},
             {"--capture x.mkv --record out", "--capture and --record exclude each other"},
             {"--window --capture x.mkv", "--window and --capture exclude each other"},
             {"--record out --look vga", "--look and --size belong to --capture"},
             {"--record out --size 640x400", "--look and --size belong to --capture"},
             {"--capture x.mkv --look sepia", "--look takes vga or pixels"},
             {"--capture x.mkv --look pixels --size 600x400",
              "--look pixels needs a size that is a whole multiple of 160x100"},
             {"--capture x.mkv --look pixels --size 1440x1080",
              "--look pixels needs a size that is a whole multiple of 160x100"},
             {"--color", "--color needs auto, palette, truecolor or 256"},
             {"--color Palette", "--color takes auto, palette, truecolor or 256"},
             {"--color 16", "--color takes auto, palette, truecolor or 256"},
             {"--color palette --window", "--color belongs to the terminal"},
             {"--record out --color 256", "--color belongs to the terminal"},
             {"--from", "--from needs seconds or order:row"},
             {"--from ''", "--from takes seconds (at most 86400) or order:row, not "},
             {"--from -1", "--from takes seconds (at most 86400) or order:row, not -1"},
             {"--from 86400.5", "--from takes seconds (at most 86400) or order:row, not 86400.5"},
             {"--from 1e3", "--from takes seconds (at most 86400) or order:row, not 1e3"},
             {"--from 12:", "--from takes seconds (at most 86400) or order:row, not 12:"},
             {"--from :4", "--from takes seconds (at most 86400) or order:row, not :4"},
             {"--from 12:4:0", "--from takes seconds (at most 86400) or order:row, not 12:4:0"},
             {"--from 256:0", "--from takes seconds (at most 86400) or order:row, not 256:0"},
             {"--from 1.5:0", "--from takes seconds (at most 86400) or order:row, not 1.5:0"},
         }) {
        // A build without a capture takes any file name and says at the start what to do instead.
        if (hostWindows && std::string(c.message).starts_with("--capture needs a file name")) {
            continue;
        }
        const CommandLine r = parse(c.line);
        EXPECT_EQ(r.action, CommandLine::Action::refuse) << c.line;
        EXPECT_EQ(r.message, c.message) << c.line;
    }
}

TEST(CommandLineParse, ArgumentsAreQuotedWithoutTheirControlCharacters)
{
    // A line break or an escape sequence in an argument must not reach the terminal through the message.
    struct Case {
        // Kept as ready arguments, since parse() would split the first one at its line break.
        std::vector<const char*> args;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--bo\ngus"}, "unknown option --bo?gus"},
             {{"\x1b[2J"}, "unexpected argument ?[2J"},
             {{"-\x7f"}, "unknown option -?"},
         }) {
        std::vector<const char*> argv{"kradulf6"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        // The size less one, because argv already includes the closing null pointer.
        const CommandLine r = parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(CommandLineParse, NumbersArePlainDecimal)
{
    // Everything strtol or strtod would also have taken (or half taken) is refused.
    for (const char* fps : {"0", "1001", "", " 5", "5 ", "+5", "-5", "0x10", "5.0", "1e2", "99999999999999999999999"}) {
        // Built by hand so that the blanks and the empty string reach the parser as they are. An
        // empty value is answered with "takes", a missing one with "needs".
        const char* argv[] = {"kradulf6", "--record", "out", "--fps", fps, nullptr};
        const CommandLine r = parseCommandLine(5, argv);
        EXPECT_EQ(r.action, CommandLine::Action::refuse) << '"' << fps << '"';
        EXPECT_EQ(r.message, "--fps takes a whole number from 1 to 1000") << '"' << fps << '"';
    }
    // The edges of the format: digits are required on both sides of the point, at most nine may
    // follow it, and 86400.000000001 is a single nanosecond past the limit.
    for (const char* seconds : {"0", "0.0", "", " 5", "5 ", "+5", "-1", "0x10", "1e3", "inf", "nan", ".5", "5.",
                                "86400.000000001", "86401", "1.0000000001", "abc", "1,5"}) {
        const char* argv[] = {"kradulf6", "--record", "out", "--seconds", seconds, nullptr};
        const CommandLine r = parseCommandLine(5, argv);
        EXPECT_EQ(r.action, CommandLine::Action::refuse) << '"' << seconds << '"';
        EXPECT_EQ(r.message, "--seconds takes a number of seconds above 0, at most 86400") << '"' << seconds << '"';
    }
}

TEST(CommandLineParse, DecimalParsersTakeTheirWholeRange)
{
    uint64_t v = 0;
    // The largest 64-bit value must be reached exactly, so the overflow check may not be a digit
    // too strict.
    EXPECT_TRUE(parseDecimalInteger("18446744073709551615", 0, UINT64_MAX, v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_FALSE(parseDecimalInteger("18446744073709551616", 0, UINT64_MAX, v));  // one past: no wrap
    // The limit is in whole seconds while the result is in nanoseconds, and the limit itself is
    // still allowed.
    EXPECT_TRUE(parseDecimalNanoseconds("86400", 86400, v));
    EXPECT_EQ(v, 86400 * 1000000000ull);
    EXPECT_TRUE(parseDecimalNanoseconds("1.5", 86400, v));
    EXPECT_EQ(v, 1500000000u);
    EXPECT_TRUE(parseDecimalNanoseconds("0.000000001", 86400, v));
    EXPECT_EQ(v, 1u);
}

TEST(CommandLineParse, CanBeParsedAgain)
{
    // getopt keeps its place between calls; every parse must start afresh.
    for (int i = 0; i < 3; ++i) {
        parse("--record out --fps 5");
        EXPECT_EQ(recorderSettings.frameRate.numerator, 5u);
        EXPECT_EQ(parse("--bogus").action, CommandLine::Action::refuse);
    }
    // The settings a line gives are the backends' own: the next line starts from their defaults.
    parse("--color 256");
    // A line without options must undo the 256 colours of the line before it.
    parse("");
    EXPECT_EQ(terminalSettings.colours, TerminalColours::automatic);
    // Sets look, size and rate away from their defaults, so that the plain capture after it shows
    // whether any of the three was carried over.
    parse("--capture x.mp4 --look pixels --size 320x200 --native");
    parse("--capture x.mkv");
    EXPECT_EQ(recorderSettings.look, Look::vgaScreen);
    EXPECT_EQ(recorderSettings.width, 1440);
    EXPECT_EQ(recorderSettings.frameRate.numerator, 60u);
    parse("--capture x.mkv");
    parse("--record out");
    // A name left over from the capture would leave the recorder with both a directory and a
    // capture file.
    EXPECT_EQ(recorderSettings.captureFile, "");
}

// Every backend of the table can be started here or says in one line why not, and a line without
// options shows the program's default: the terminal (the page in the web build).
TEST(CommandLineParse, EveryBackendRunsHereOrSaysWhyNot)
{
    for (const Backend* backend : backendTable()) {
        if (backend->hooks() == nullptr) {
            // A backend without hooks cannot be started, so it owes a reason. One that has hooks
            // may give a reason or none; the check after this only demands that it fits on one
            // line.
            EXPECT_NE(backendUnavailableReason(*backend), "") << backend->name;
        }
        EXPECT_EQ(backendUnavailableReason(*backend).find('\n'), std::string::npos) << backend->name;
    }
    // The terminal where the build has it; Windows, which has not, shows the window.
    EXPECT_EQ(parse("").backend, hostWindows ? &windowBackend : &terminalBackend);
}

}  // namespace
