// platform.cpp — the hooks of the backend that shows the machine.
#include "platform/pc.h"

#include "sound/sound.h"

namespace {

struct Platform {
    BackendHooks backend{};  // the running backend's, given once by platformStart
    bool failed;             // the backend could not do its work: the exit status is 1
    int64_t startSample;     // the moment the show starts at (--from)
};
Platform platform;

}  // namespace

void platformFail()
{
    platform.failed = true;
}

bool platformFailed()
{
    return platform.failed;
}

const BackendHooks& platformBackend()
{
    return platform.backend;
}

int64_t frameMoment(uint64_t n, FrameRate rate)
{
    return static_cast<int64_t>(n * static_cast<uint64_t>(audioRate) * rate.denominator / rate.numerator);
}

uint64_t firstFrameFrom(int64_t sample, FrameRate rate)
{
    const uint64_t perFrame = static_cast<uint64_t>(audioRate) * rate.denominator;
    return (static_cast<uint64_t>(sample) * rate.numerator + perFrame - 1) / perFrame;
}

int64_t platformStartSample()
{
    return platform.startSample;
}

bool platformStart(const BackendHooks& backend, int64_t startSample)
{
    platform.backend = backend;
    platform.startSample = startSample;
    return platform.backend.start == nullptr || platform.backend.start();
}
