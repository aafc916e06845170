// Any command line (the input split at zero bytes into arguments): a configuration, help, version or
// a refusal with a one-line message, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "recorder/recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"kradulf6"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    argv.push_back(nullptr);
    const CommandLine line = parseCommandLine(static_cast<int>(words.size()), argv.data());
    const bool refused = line.action == CommandLine::Action::refuse;
    if (refused == line.message.empty() || line.message.find('\n') != std::string::npos) {
        std::abort();  // a refusal, and only a refusal, says why, in one line
    }
    if (line.action == CommandLine::Action::run && line.backend == nullptr) {
        std::abort();  // a line that runs shows the presentation somewhere
    }
    const RecorderSettings& c = recorderSettings;
    if (line.action == CommandLine::Action::run && line.backend == &recorderBackend &&
        ((c.directory.empty() && c.captureFile.empty()) || c.frameRate.numerator < 1 ||
         c.frameRate.denominator < 1 || c.frameLimit < 1)) {
        std::abort();  // a recording has somewhere to go, a rate and at least one frame
    }
    return 0;
}
