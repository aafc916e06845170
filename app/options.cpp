// options.cpp — the command line.  Without arguments the presentation runs in the terminal, as the
// original ran from the DOS prompt (in the web build: in its page; on Windows: in a window); the options
// only choose another way of showing it, and that way's settings.
//
// The options are the backends' (each option one row of its backend's record, backendTable) and the
// program's own: --help, --version and --phases, which answer, and --from, which every backend takes.
// A row says its name, whether it takes a value, what the value must be when it is missing, and how it
// is taken; the checks between a backend's options come after the loop, in its record's finish.
#include <getopt.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// getopt's code of option k is firstOptionCode + k: above every character, so that no short option (all
// unknown) can be taken for an option of ours.
constexpr int firstOptionCode = 256;

// One long option for getopt: a backend's row, or (backend nullptr) the program's own.
struct Option {
    const Backend* backend;
    const BackendOption* row;
    CommandLine::Action action;  // the program's own: what it answers (run: a setting, --from)
};

// --from as the line gives it, until resolveStartMoment turns it into a sample.
CommandLine::StartMoment givenFrom;

std::string shown(const char* argument);

// The program's own, as rows for the manual page: --help, --version and --phases apply nothing (they
// answer); --from applies its moment to givenFrom.
constexpr BackendOption helpRow{"help", nullptr, false, nullptr, nullptr, R"roff(.B \-\-help
Print a summary of the options and exit.
)roff"};
constexpr BackendOption versionRow{"version", nullptr, false, nullptr, nullptr, R"roff(.B \-\-version
Print the version and exit.
)roff"};
constexpr BackendOption phasesRow{"phases", nullptr, false, nullptr, nullptr, R"roff(.B \-\-phases
Print the nine phases of the show, one line each after a header, separated by tabs: the phase's
number, the moment it begins in seconds (which
.B \-\-from
takes back to the same sample) and as \fIorder\fB:\fIrow\fR, and its name; then exit.
)roff"};
constexpr BackendOption fromRow{"from", "seconds or order:row", false,
                                [](const char* value) {
                                    CommandLine::StartMoment& from = givenFrom;
                                    from = {};
                                    from.given = true;
                                    const char* colon = std::strchr(value, ':');
                                    const std::string refusal =
                                        "--from takes seconds (at most 86400) or order:row, not " + shown(value);
                                    if (colon == nullptr) {
                                        return parseDecimalNanoseconds(value, 86400, from.nanoseconds) ? std::string()
                                                                                                       : refusal;
                                    }
                                    const std::string order(value, colon);
                                    uint64_t o = 0;
                                    uint64_t r = 0;
                                    if (!parseDecimalInteger(order.c_str(), 0, 255, o) ||
                                        !parseDecimalInteger(colon + 1, 0, 255, r)) {
                                        return refusal;
                                    }
                                    from.position = true;
                                    from.order = static_cast<uint32_t>(o);
                                    from.row = static_cast<uint32_t>(r);
                                    return std::string();
                                },
                                "-W '0:0 2:0 4:0 6:0 8:0 10:0 12:0 14:0 16:0'", R"roff(.BI \-\-from " when"
Start the show at \fIwhen\fR, in the terminal, the window or a recording:
seconds of show (\fB62.5\fR, at most 86400) or a position of the music,
\fIorder\fB:\fIrow\fR (\fB12:0\fR, the first time the music gets there).
The start\-up runs as always first; then the show is exactly what a run from the start shows
from that moment on, picture and sound: the frames before it are worked out without being drawn
and the music is rendered up to it without being played, which takes a fraction of a second
for any moment in the first ten minutes.
A recording keeps the numbers of a recording from the start: its first frame is the first whose
moment is at or after \fIwhen\fR, and
.B \-\-seconds
counts from there; its sound starts at that frame's moment.
A moment the music cannot reach (an order or row the soundtrack does not have) or a malformed one
is refused with one line and status 2.
)roff"};

const std::vector<Option>& allOptions()
{
    static const std::vector<Option> options = [] {
        std::vector<Option> all;
        for (const Backend* backend : backendTable()) {
            for (const BackendOption& row : backend->options) {
                all.push_back({backend, &row, CommandLine::Action::run});
            }
        }
        all.push_back({nullptr, &fromRow, CommandLine::Action::run});
        all.push_back({nullptr, &phasesRow, CommandLine::Action::phases});
        all.push_back({nullptr, &helpRow, CommandLine::Action::help});
        all.push_back({nullptr, &versionRow, CommandLine::Action::version});
        return all;
    }();
    return options;
}

// The program's lines of the usage text around the backends'.
const std::string& usage()
{
    static const std::string text = [] {
        std::string t;
        for (const Backend* backend : backendTable()) {
            if (*backend->usage != '\0') {
                t += (t.empty() ? "usage: " : "       ") + std::string(backend->usage);
            }
        }
        return t +
               "       any of these --from WHEN  start the show at WHEN: seconds (62.5) or the music's order:row (12:0),\n"
               "                                exactly as a run from the start shows it from there\n"
               "       kradulf6 --phases          the nine phases and where each begins (seconds, order:row)\n"
               "       kradulf6 --help | --version\n";
    }();
    return text;
}

struct ParseState {
    CommandLine result;
    const Option* choosing = nullptr;  // the option that chose the backend
};

// The presentation is shown one way: a second option choosing another way is refused, --record and
// --capture too, although both are the recorder's.
std::string chooseBackend(ParseState& state, const Option& option)
{
    if (state.choosing != nullptr && state.choosing != &option) {
        return std::string("--") + state.choosing->row->name + " and --" + option.row->name + " exclude each other";
    }
    state.choosing = &option;
    state.result.backend = option.backend;
    return {};
}

// Without an option choosing one: the first backend that no option has to choose and this build has, or
// in a build that has none such (Windows, without the terminal) the first it has (the window).
const Backend* defaultBackend()
{
    const Backend* firstBuilt = nullptr;
    for (const Backend* backend : backendTable()) {
        if (backend->hooks() == nullptr) {
            continue;
        }
        bool chosenByOption = false;
        for (const BackendOption& row : backend->options) {
            chosenByOption = chosenByOption || row.chooses;
        }
        if (!chosenByOption) {
            return backend;
        }
        if (firstBuilt == nullptr) {
            firstBuilt = backend;
        }
    }
    return firstBuilt;
}

// Checks between options, once all are read: the chosen backend's own first, then whether the others'
// options were given without their backend.
std::string finishParse(ParseState& state)
{
    const Backend* chosen = state.result.backend;
    if (chosen != nullptr) {
        if (std::string refusal = chosen->finish(true); !refusal.empty()) {
            return refusal;
        }
    }
    for (const Backend* backend : backendTable()) {
        if (backend != chosen) {
            if (std::string refusal = backend->finish(false); !refusal.empty()) {
                return refusal;
            }
        }
    }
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

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    const std::vector<Option>& options = allOptions();
    std::vector<option> longOptions;
    for (const Option& o : options) {
        longOptions.push_back({o.row->name, o.row->valueNeeded != nullptr ? required_argument : no_argument, nullptr,
                               firstOptionCode + static_cast<int>(&o - options.data())});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    for (const Backend* backend : backendTable()) {
        backend->reset();
    }
    givenFrom = {};
    ParseState state;
    // getopt keeps its place in globals: optind 0 starts it afresh.  "+" stops at the first operand
    // instead of permuting argv (so argv is only read), ":" reports a missing value apart.
    optind = 0;
    opterr = 0;
    auto* args = const_cast<char* const*>(argv);
    for (int c; (c = getopt_long(argc, args, "+:", longOptions.data(), nullptr)) != -1;) {
        const auto optionOf = [&](int code) {
            const int k = code - firstOptionCode;
            return k >= 0 && k < static_cast<int>(options.size()) ? &options[k] : nullptr;
        };
        const Option* given = optionOf(c);
        const Option* named = optionOf(optopt);  // the option a ':' or '?' is about, if it is one of ours
        // A value given to an option that takes none is '?' in glibc and ':' in MinGW's getopt: the
        // option's own row tells the two refusals apart.
        if (given == nullptr && named != nullptr) {
            const BackendOption& row = *named->row;
            if (row.valueNeeded != nullptr) {
                return refuse(std::string("--") + row.name + " needs " + row.valueNeeded);
            }
            return refuse(std::string("--") + row.name + " takes no value");
        }
        if (given == nullptr) {
            if (optopt > 0 && optopt < firstOptionCode) {
                const char option[] = {'-', static_cast<char>(optopt), '\0'};
                return refuse("unknown option " + shown(option));
            }
            return refuse("unknown option " + shown(optind >= 1 && optind <= argc ? argv[optind - 1] : ""));
        }
        if (given->action != CommandLine::Action::run) {
            state.result.action = given->action;
            return state.result;  // --help, --version and --phases answer at once, whatever follows
        }
        std::string refusal = given->row->apply(optarg != nullptr ? optarg : "");
        if (refusal.empty() && given->row->chooses) {
            refusal = chooseBackend(state, *given);
        }
        if (!refusal.empty()) {
            return refuse(std::move(refusal));
        }
    }
    if (optind < argc) {
        return refuse("unexpected argument " + shown(argv[optind]));
    }
    if (state.result.backend == nullptr) {
        state.result.backend = defaultBackend();
    }
    if (std::string refusal = finishParse(state); !refusal.empty()) {
        return refuse(std::move(refusal));
    }
    state.result.from = givenFrom;
    return state.result;
}

const char* commandLineUsage()
{
    return usage().c_str();
}

std::vector<OptionName> commandLineOptions()
{
    std::vector<OptionName> names;
    for (const Option& o : allOptions()) {
        const BackendOption& row = *o.row;
        names.push_back({std::string("--") + row.name, row.valueNeeded != nullptr, row.completion, row.manual});
    }
    return names;
}

std::string backendUnavailableReason(const Backend& backend)
{
    std::string reason = backend.cannotRun();
    if (reason.empty() && backend.hooks() == nullptr) {
        reason = std::string("the ") + backend.name + " backend is not in this build";
    }
    return reason;
}
