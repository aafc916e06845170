// main.cpp — the process around the program: the standard descriptors, the command line, the backend.
#include <cstdio>

#include "base/base.h"
#include "app/options.h"
#include "platform/pc.h"
#include "startup/startup.h"

int main(int argc, char** argv)
{
    claimStandardDescriptors();
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::help: std::fputs(commandLineUsage(), stdout); return 0;
    case CommandLine::Action::version: std::puts("kradulf6 " KRADULF6_VERSION); return 0;
    case CommandLine::Action::refuse:
        std::fprintf(stderr, "kradulf6: %s\n%s", line.message.c_str(), commandLineUsage());
        return 2;
    case CommandLine::Action::run: break;
    }
    if (const std::string reason = backendUnavailableReason(line.config); !reason.empty()) {
        std::fprintf(stderr, "kradulf6: %s\n", reason.c_str());
        return 2;
    }
    if (!platformStart(line.config)) {
        return 1;
    }
    // The texture generator's threads first: one made while the sound's libraries load on their own
    // thread would wait for the loader, for milliseconds.
    startRowWorkers();
    platformOpenSoundAhead();
    programEntry();
}
