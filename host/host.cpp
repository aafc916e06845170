// host.cpp — the clock, whole writes, the lock on standard error and signal handlers.
#include "host/host.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

namespace {

// Thin wrappers over POSIX calls for time, output and signals, plus one process-wide mutex handed
// out by reference so that callers lock the same object.
struct Host {
    std::mutex standardError;  // standardErrorLock
};
Host host;

}  // namespace

int64_t monotonicNowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Widened before multiplying, so a 32-bit time_t cannot overflow: 3 s and 5 ns give
    // 3000000005.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::mutex& standardErrorLock()
{
    return host.standardError;
}

bool writeFully(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        // Interrupted before any byte went out: p and size still hold, so the same write is
        // repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A zero return sets no errno, so one is supplied for the caller.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        // After a short write, 4 of 10 bytes say, the next pass sends the remaining 6.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void installSignalHandler(int signal, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    // Without SA_RESTART here, a blocking call the signal interrupts can fail with EINTR.
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
