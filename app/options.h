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
        refuse,   // print `message` and the usage on stderr, status 2
    };
    Action action = Action::run;
    PlatformConfig config;
    std::string message;  // refuse: one line, without the program's name or a line break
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

// Whether the chosen backend can run where the process runs (standard output, TERM, the display):
// empty, or one line saying why not (the program then ends with status 2).
std::string backendUnavailableReason(const PlatformConfig& config);

// Strict decimal numbers for the options: digits only, at least one, value in [min, max].
bool parseDecimalInteger(const char* text, uint64_t min, uint64_t max, uint64_t& value);
// Digits, optionally a point and up to nine more digits, as whole nanoseconds; at most `maxSeconds`.
bool parseDecimalNanoseconds(const char* text, uint64_t maxSeconds, uint64_t& nanoseconds);
