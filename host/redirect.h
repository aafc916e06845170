// redirect.h — one of the process's standard descriptors sent elsewhere for a while: the sound
// libraries' complaints to /dev/null while the device opens, the console into a file a test reads,
// the progress characters away from a benchmark's report.  Private to platform/ (and its tests).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// While it lives, writes to `fd` go where `target` (a descriptor, or a file opened for writing) goes;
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
