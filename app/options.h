// options.h — the command line: argv into the chosen backend and its settings, or the one line that
// says why not.  For main.cpp, the tests, the fuzz target and the tool that writes the manual page and
// the completion.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/pc.h"

// Every backend of the program, in the order of the usage text (backends.cpp).  Without an option
// choosing one, the first that no option has to choose and that this build has is shown (or, where the
// build has none such, the first it has: the window on Windows).
std::span<const Backend* const> backendTable();

struct CommandLine {
    enum class Action {
        run,      // start the presentation on `backend`
        help,     // print commandLineUsage() on stdout, status 0
        version,  // print the version on stdout, status 0
        phases,   // print showPhasesTable() on stdout, status 0
        refuse,   // print `message` and the usage on stderr, status 2
    };
    Action action = Action::run;
    const Backend* backend = nullptr;  // run: the chosen one, its settings given by the line
    std::string message;               // refuse: one line, without the program's name or a line break
    // --from WHEN as given: seconds of show, or the music position order:row, which
    // resolveStartMoment turns into startSample once the soundtrack's shape is known.
    struct StartMoment {
        bool given = false;
        bool position = false;  // order:row rather than seconds
        uint64_t nanoseconds = 0;
        uint32_t order = 0;
        uint32_t row = 0;
    };
    StartMoment from;
    // The stream sample the show starts at (every backend); 0: the show from its start.
    int64_t startSample = 0;
};

// Parses argv[1..argc-1] into the backends' settings (each reset first, so a line can be parsed again).
// No output, no exit, nothing read from the environment.  Numbers are plain decimal digits (no sign,
// spaces, hex or exponent).
CommandLine parseCommandLine(int argc, const char* const* argv);

// The usage text of --help and of a refused command line.
const char* commandLineUsage();

// Every long option the parser takes, in table order (the backends', then --from, --phases, --help and
// --version), with what the manual page and the bash completion say of it (tools/option_texts writes
// both from these).
struct OptionName {
    std::string name;  // with its leading "--"
    bool takesValue;
    const char* completion;  // compgen's arguments for its value, nullptr for none
    const char* manual;      // its entry under the manual page's OPTIONS, in roff, after .TP
};
std::vector<OptionName> commandLineOptions();

// The built-in soundtrack's shape, decoded from the module.
SongShape soundtrackShape();
// The stream sample where the music first reaches order:row from the start, by the soundtrack's shape;
// -1 if the song has no such order or row.
int64_t songSampleOfPosition(const SongShape& shape, uint32_t order, uint32_t row);
// The stream sample where the song's first time through ends (where it goes back to its restart order).
int64_t songFirstPassSamples(const SongShape& shape);
// line.startSample from line.from: empty, or one line saying why the moment cannot be reached.
std::string resolveStartMoment(CommandLine& line, const SongShape& shape);
// The nine phases, one line each after a header, tab-separated: the phase's number, the moment its
// first order begins (seconds, to the nanosecond, that --from takes back to the same sample, and
// order:row), its name.
std::string showPhasesTable(const SongShape& shape);

// Whether the chosen backend can run where the process runs (standard output, TERM, the display): empty,
// or one line saying why not (the program then ends with status 2).
std::string backendUnavailableReason(const Backend& backend);
