// main.cpp — the process around the program: the standard descriptors, the command line, the backend.
// The same in every build: the native program, and in the web build the page's program and the
// recorder that node runs, where what WebAssembly cannot do (the terminal, the window, signals) is not
// built and is refused.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/options.h"
#include "app/signals.h"
#include "base/base.h"
#include "host/host.h"
#include "sound/sound.h"
#include "startup/startup.h"

namespace {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file the program opens
// later takes one of their numbers (and the console's lines land in it).
void claimStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is this one (the lower ones are open by now).
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) {
            close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    claimStandardDescriptors();
    CommandLine line = parseCommandLine(argc, argv);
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
