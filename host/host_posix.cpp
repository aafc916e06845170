// host_posix.cpp — the host's services on Linux and the other POSIX systems (and on Emscripten's).
#include "host/host.h"

#include <dirent.h>
#include <langinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

// Wraps the kernel calls for clock, pacing, descriptors, console and files behind plain functions,
// most of which answer with a bool, or a descriptor that is -1 on failure. Both time functions use
// CLOCK_MONOTONIC, so a deadline for the sleep must be computed from monotonicNowNs. The only
// state kept between calls is the cached console answer and the descriptor each OutputRedirect
// saves for its destructor.
const char* const hostNullDevice = "/dev/null";

int64_t monotonicNowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepUntilNs(int64_t deadlineNs)
{
    const timespec at{static_cast<time_t>(deadlineNs / 1000000000), static_cast<long>(deadlineNs % 1000000000)};
    // The deadline is absolute, so a sleep cut short by a signal resumes with the same argument
    // and gains no drift; one already past returns at once. 2,500,000,000 splits into 2 s and
    // 500,000,000 ns. The call returns its error instead of setting errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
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
            // A write of zero bytes sets no errno, so EIO is put there for the caller to report.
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

bool writeAt(int fd, const void* data, size_t size, int64_t offset)
{
    // pwrite leaves the descriptor's position alone; a short write counts as failure and is not
    // continued.
    return pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

void installSignalHandler(int signal, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void claimStandardDescriptors()
{
    // Must go upward from standard input. A number left closed would go to the next file opened,
    // which would then receive the console's output.
    for (int fd = standardInput; fd <= standardError; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is this one (the lower ones are open by now).
        const int opened = open(hostNullDevice, fd == standardInput ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) {
            close(opened);
        }
    }
}

bool consoleTakesUtf8()
{
    static const bool utf8 = [] {
        // Until setlocale runs, nl_langinfo describes the "C" locale, whatever the environment
        // says. ANSI_X3.4-1968, glibc's name for plain ASCII, is accepted too.
        std::setlocale(LC_CTYPE, "");
        const char* codeset = nl_langinfo(CODESET);
        return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
    }();
    return utf8;
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

int consoleColumnsOf(int fd)
{
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

OutputRedirect::OutputRedirect(int fd, int target) : fd_(fd)
{
    sendTo(target);
}

OutputRedirect::OutputRedirect(int fd, const char* path) : fd_(fd)
{
    const int target = open(path, O_WRONLY | O_CLOEXEC);
    if (target >= 0) {
        sendTo(target);
        close(target);
    }
}

OutputRedirect::~OutputRedirect()
{
    if (saved_ >= 0) {
        // Flushed before the descriptor returns, so text buffered during the redirect still goes
        // to the target.
        std::fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
    }
}

void OutputRedirect::sendTo(int target)
{
    std::fflush(nullptr);
    saved_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    // If dup2 fails, the copy is dropped and saved_ becomes -1, which tells the destructor there
    // is nothing to restore.
    if (saved_ >= 0 && dup2(target, fd_) < 0) {
        close(saved_);
        saved_ = -1;
    }
}

int createFile(const char* path, CreateMode how)
{
    const int flags = how == CreateMode::exclusive ? O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK : O_CREAT | O_TRUNC;
    return open(path, O_WRONLY | O_CLOEXEC | flags, 0666);
}

int openRegularFile(const char* path)
{
    // Non-blocking open so that a FIFO of that name cannot stall the program.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        // Set after close, which may change errno; every non-regular file gets this same code.
        errno = EISDIR;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool replaceableName(const char* path)
{
    struct stat existing {};
    // lstat examines a symbolic link itself, because rename replaces the link and not its target.
    return lstat(path, &existing) != 0 || S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode);
}

bool replaceFile(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool removeFile(const char* path)
{
    return unlink(path) == 0;
}

bool makeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0 || errno == EEXIST;
}

bool directoryNames(const char* path, std::vector<std::string>& names)
{
    DIR* d = opendir(path);
    if (d == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(d)) {
        // Copied at once, since the next readdir may overwrite the entry. Names are appended to
        // what the caller's vector already holds, in no particular order.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(d);
    return true;
}

bool syncFile(int fd)
{
    return fsync(fd) == 0;
}

int processId()
{
    return static_cast<int>(getpid());
}
