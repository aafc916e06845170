// platform.cpp — choosing and starting the backend.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "sound/audio.h"
#include "platform/pc.h"
#include "platform/platform.h"

namespace {

// The tests' machine: nothing is shown and nothing sounds.
constexpr BackendHooks headlessBackend{};
constexpr BackendHooks terminalBackend{terminalStart,   terminalDisplayChanged,   terminalFrameDone,
                                       terminalShutdown, nullptr,                  true,
                                       terminalRestoreForSignal, terminalRetakeAfterStop};
constexpr BackendHooks windowBackend{windowStart, windowDisplayChanged, windowFrameDone, windowShutdown, nullptr,
                                     true,        nullptr,              nullptr};
// The recorder shows no mode changes: every frame it writes is the picture as it stands.
constexpr BackendHooks recorderBackend{recorderStart, nullptr, recorderFrameDone, recorderShutdown,
                                       recorderElapsedSamples, false, nullptr, nullptr};

constexpr const BackendHooks& hooksOf(Backend backend)
{
    switch (backend) {
    case Backend::terminal: return terminalBackend;
    case Backend::window: return windowBackend;
    case Backend::recorder: return recorderBackend;
    case Backend::headless: break;
    }
    return headlessBackend;
}

struct Platform {
    PlatformConfig config;
    const BackendHooks* backend = &headlessBackend;  // chosen once, by platformStart
    bool failed;  // the backend could not do its work: the exit status is 1
    std::mutex standardError;  // standardErrorLock
};
Platform platform;

}  // namespace

const PlatformConfig& platformConfig()
{
    return platform.config;
}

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
    return *platform.backend;
}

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

bool platformStart(const PlatformConfig& wanted)
{
    platform.config = wanted;
    platform.backend = &hooksOf(wanted.backend);
    if (wanted.backend != Backend::headless) {  // the tests' machine leaves the test runner's signals alone
        installSignalHandlers(platform.backend->restoreForSignal, platform.backend->retakeAfterStop);
    }
    return platform.backend->start == nullptr || platform.backend->start();
}

void platformOpenSoundAhead()
{
    // After the backend's start, because the window's SDL set-up on this thread must be over before
    // SDL is entered on another; and only if the music kit is going to find a card (ULTRASND=none
    // opens nothing).
    if (platform.backend->playsSound && musicKitFindCard(musicKitEnvironment(dosPspSelector())) != 0) {
        audioOpenAhead();
    }
}

std::mutex& standardErrorLock()
{
    return platform.standardError;
}

int64_t monotonicNowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool writeFully(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
