// host.h — what the machine under the emulation gives every part of it: the monotonic clock, whole
// writes, the lock on standard error, a signal's handler, and a standard descriptor sent elsewhere for a
// while.  No emulated device and no display: the bottom of the machine's folders, so that the sound,
// the emulated PC and the displays can all use it without calling one another.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

// The program runs on threads of its own (the start-up's workers, the recorder's writer) where the build
// has them (KRADULF6_THREADS): a browser gives a page none unless it is cross-origin isolated, and the
// web build runs on one.
inline constexpr bool hostThreads = KRADULF6_HOST_THREADS != 0;

// The web build: WebAssembly, in a browser's page or under node.  It has no child processes (--capture
// runs ffmpeg), no signals between threads (app/signals.cpp), no terminal and no SDL2: what needs them
// is not built there, and the command line refuses it.
inline constexpr bool hostWebAssembly = KRADULF6_HOST_WEBASSEMBLY != 0;

// CLOCK_MONOTONIC in nanoseconds: the clock of pacing, of the silent music clock and of the audio
// estimate.
int64_t monotonicNowNs();

// Held while the program writes a line to standard error, and while the sound device opens, when
// standard error is sent to /dev/null (sound/audio.cpp, on a thread of its own): the line waits for that
// instead of being lost.
std::mutex& standardErrorLock();

// write(2) until everything is out or the descriptor fails (false, errno set); async-signal-safe, so
// the signal handlers use it too.
bool writeFully(int fd, const void* data, size_t size);

// sigaction with an empty mask: the program's signals (app/signals.cpp) and a display's own (the
// terminal's SIGWINCH).
void installSignalHandler(int signal, void (*handler)(int), int flags);

// One of the process's standard descriptors sent elsewhere for a while: the sound libraries' complaints
// to /dev/null while the device opens, the console into a file a test reads, the progress characters
// away from a benchmark's report.  While it lives, writes to `fd` go where `target` (a descriptor, or a file opened for writing) goes;
// the destructor puts `fd` back.  C stdio is flushed on both edges so that nothing buffered before
// lands after, or the other way round.  If a descriptor cannot be had, `fd` is left as it was.
class OutputRedirect {
public:
    OutputRedirect(int fd, int target) : fd_(fd) { sendTo(target); }
    OutputRedirect(int fd, const char* path) : fd_(fd)
    {
        const int target = open(path, O_WRONLY | O_CLOEXEC);
        if (target >= 0) {
            sendTo(target);
            close(target);
        }
    }
    ~OutputRedirect()
    {
        if (saved_ >= 0) {
            std::fflush(nullptr);
            dup2(saved_, fd_);
            close(saved_);
        }
    }
    OutputRedirect(const OutputRedirect&) = delete;
    OutputRedirect& operator=(const OutputRedirect&) = delete;

private:
    void sendTo(int target)
    {
        std::fflush(nullptr);
        saved_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (saved_ >= 0 && dup2(target, fd_) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }

    int fd_;
    int saved_ = -1;
};
