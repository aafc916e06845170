// main.cpp — the process around the program: the standard descriptors, the command line, the backend.
// The same in every build: the native program, and in the web build the page's program and the
// recorder that node runs, where what WebAssembly cannot do (the terminal, the window, signals) is not
// built and is refused.
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/signals.h"
#include "base/base.h"
#include "host/host.h"
#include "sound/sound.h"
#include "startup/startup.h"

int main(int argc, char** argv)
{
    claimStandardDescriptors();
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<const char*> words;
    for (const std::string& a : arguments) {
        words.push_back(a.c_str());
    }
    words.push_back(nullptr);
    CommandLine line = parseCommandLine(static_cast<int>(arguments.size()), words.data());
    switch (line.action) {
    case CommandLine::Action::help: std::fputs(commandLineUsage(), stdout); return 0;
    case CommandLine::Action::version: std::puts("kradulf6 " KRADULF6_VERSION); return 0;
    case CommandLine::Action::phases: std::fputs(showPhasesTable(soundtrackShape()).c_str(), stdout); return 0;
    case CommandLine::Action::refuse:
        std::fprintf(stderr, "kradulf6: %s\n%s", line.message.c_str(), commandLineUsage());
        return 2;
    case CommandLine::Action::run: break;
    }
    // Only a music position needs the module decoded.
    if (const std::string reason = resolveStartMoment(line, line.from.position ? soundtrackShape() : SongShape{});
        !reason.empty()) {
        std::fprintf(stderr, "kradulf6: %s\n", reason.c_str());
        return 2;
    }
    if (const std::string reason = backendUnavailableReason(*line.backend); !reason.empty()) {
        std::fprintf(stderr, "kradulf6: %s\n", reason.c_str());
        return 2;
    }
    const BackendHooks& backend = *line.backend->hooks();
    if constexpr (!hostWebAssembly) {
        installSignalHandlers(backend.restoreForSignal, backend.retakeAfterStop);
    }
    if (!platformStart(backend, line.startSample)) {
        return 1;
    }
    // The texture generator's threads first: one made while the sound's libraries load on their own
    // thread would wait for the loader, for milliseconds.
    startRowWorkers();
    musicKitOpenAhead();
    programEntry();
}
