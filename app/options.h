// options.h — the command line: argv into the machine's configuration, or the one line that says why
// not.  For main.cpp, the tests and the fuzz target.
#pragma once

#include <string>
#include <vector>

#include "platform/pc.h"

struct CommandLine {
    enum class Action {
        run,      // start the presentation with `config`
        help,     // print commandLineUsage() on stdout, status 0
        version,  // print the version on stdout, status 0
        phases,   // print showPhasesTable() on stdout, status 0
        refuse,   // print `message` and the usage on stderr, status 2
    };
    Action action = Action::run;
    PlatformConfig config;
    std::string message;  // refuse: one line, without the program's name or a line break
    // --from WHEN as given: seconds of show, or the music position order:row, which
    // resolveStartMoment turns into config.startSample once the soundtrack's shape is known.
    struct StartMoment {
        bool given = false;
        bool position = false;  // order:row rather than seconds
        uint64_t nanoseconds = 0;
        uint32_t order = 0;
        uint32_t row = 0;
    };
    StartMoment from;
};

// Parses argv[1..argc-1].  Pure: no output, no exit, nothing read from the environment, so it can be
// called any number of times.  Numbers are plain decimal digits (no sign, spaces, hex or exponent).
CommandLine parseCommandLine(int argc, const char* const* argv);

// The usage text of --help and of a refused command line.
const char* commandLineUsage();

// Every long option the parser takes, in table order: the usage text, the manual page and the bash
// completion must name exactly these.
struct OptionName {
    std::string name;  // with its leading "--"
    bool takesValue;
};
std::vector<OptionName> commandLineOptions();

// The built-in soundtrack's shape, decoded from the module.
SongShape soundtrackShape();
// The stream sample where the music first reaches order:row from the start, by the soundtrack's shape;
// -1 if the song has no such order or row.
int64_t songSampleOfPosition(const SongShape& shape, uint32_t order, uint32_t row);
// config.startSample from line.from: empty, or one line saying why the moment cannot be reached.
std::string resolveStartMoment(CommandLine& line, const SongShape& shape);
// The nine phases, one line each after a header, tab-separated: the phase's number, the moment its
// first order begins (seconds, to the nanosecond, that --from takes back to the same sample, and
// order:row), its name.
std::string showPhasesTable(const SongShape& shape);

// Whether the chosen backend can run where the process runs (standard output, TERM, the display):
// empty, or one line saying why not (the program then ends with status 2).
std::string backendUnavailableReason(const PlatformConfig& config);

// Strict decimal numbers for the options: digits only, at least one, value in [min, max].
bool parseDecimalInteger(const char* text, uint64_t min, uint64_t max, uint64_t& value);
// Digits, optionally a point and up to nine more digits, as whole nanoseconds; at most `maxSeconds`.
bool parseDecimalNanoseconds(const char* text, uint64_t maxSeconds, uint64_t& nanoseconds);
