// platform.cpp — choosing and starting the backend.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc.h"

namespace {
PlatformConfig config;
}

const PlatformConfig& platformConfig()
{
    return config;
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
    config = wanted;
    switch (config.backend) {
    case Backend::terminal: terminalStart(); return true;
    case Backend::recorder: return recorderStart();
    case Backend::window: return windowStart();
    case Backend::headless: return true;
    }
    return false;
}

int64_t monotonicNowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void writeFully(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}
