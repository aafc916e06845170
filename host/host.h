// host.h — what the machine under the emulation gives every part of it: the monotonic clock and a
// sleep until a moment of it, whole writes, the lock on standard error, a signal's handler, a standard
// descriptor sent elsewhere for a while, and files by name.  No emulated device and no display: the
// bottom of the machine's folders, so that the sound, the emulated PC and the displays can all use it
// without calling one another.  The build picks the operating system's file (host_posix.cpp or
// host_windows.cpp); this header hands no system header to the files that include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The program runs on threads of its own (the start-up's workers, the recorder's writer) where the build
// has them (KRADULF6_THREADS): a browser gives a page none unless it is cross-origin isolated, and the
// web build runs on one.
inline constexpr bool hostThreads = KRADULF6_HOST_THREADS != 0;

// The web build: WebAssembly, in a browser's page or under node.  It has no child processes (--capture
// runs ffmpeg), no signals between threads (app/signals.cpp), no terminal and no SDL2: what needs them
// is not built there, and the command line refuses it.
inline constexpr bool hostWebAssembly = KRADULF6_HOST_WEBASSEMBLY != 0;

// The Windows build (MinGW-w64).  Its console answers none of the terminal's requests, so the terminal
// is not built there, and the window is what a program started without a console shows.
inline constexpr bool hostWindows = KRADULF6_HOST_WINDOWS != 0;

// The standard descriptors, by number as every C library numbers them.
inline constexpr int standardInput = 0;
inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

// The device that takes every write and gives no input: "/dev/null", or Windows' "NUL".
extern const char* const hostNullDevice;

// A monotonic clock in nanoseconds: the clock of pacing, of the silent music clock and of the audio
// estimate.
int64_t monotonicNowNs();

// Sleeps until monotonicNowNs() reaches `deadlineNs` (at once if it has), to well under a millisecond
// on either system: the scan-out's 70 Hz pacing waits so.
void sleepUntilNs(int64_t deadlineNs);

// Held while the program writes a line to standard error, and while the sound device opens, when
// standard error is sent to the null device (sound/audio.cpp, on a thread of its own): the line waits
// for that instead of being lost.
class StandardErrorLock {
public:
    StandardErrorLock();
    ~StandardErrorLock();
    StandardErrorLock(const StandardErrorLock&) = delete;
    StandardErrorLock& operator=(const StandardErrorLock&) = delete;
};

// write(2) until everything is out or the descriptor fails (false, errno set); async-signal-safe, so
// the signal handlers use it too.
bool writeFully(int fd, const void* data, size_t size);

// pwrite(2): `size` bytes at `offset` of the file, leaving the position where later writes go as it was.
bool writeAt(int fd, const void* data, size_t size, int64_t offset);

// sigaction with an empty mask: the program's signals (app/signals.cpp) and a display's own (the
// terminal's SIGWINCH).
void installSignalHandler(int signal, void (*handler)(int), int flags);

// Opens the null device on any of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later takes one of their numbers (and the console's lines land in it).  On Windows, a console
// made for this process alone (started from Explorer) is closed and all three get the null device,
// and the three are binary (text mode would write every "\n" as "\r\n").
void claimStandardDescriptors();

// Whether the console takes UTF-8: one that is not (another character set explicitly chosen) gets
// ASCII stand-ins for the two progress marks and "?" for the rest; no locale at all is taken as a
// modern UTF-8 console.  On Windows the console is switched to UTF-8.
bool consoleTakesUtf8();

// The program's arguments in UTF-8: argv itself, or on Windows the wide command line turned into UTF-8
// (MinGW's argv has been through the ANSI code page, which loses what it cannot hold).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The columns of the terminal or console on `fd`, or 0 when it is none or does not say.
int consoleColumnsOf(int fd);

// One of the process's standard descriptors sent elsewhere for a while: the sound libraries' complaints
// to the null device while the device opens, the console into a file a test reads, the progress
// characters away from a benchmark's report.  While it lives, writes to `fd` go where `target` (a
// descriptor, or a file opened for writing) goes; the destructor puts `fd` back.  C stdio is flushed on
// both edges so that nothing buffered before lands after, or the other way round.  If a descriptor
// cannot be had, `fd` is left as it was.
class OutputRedirect {
public:
    OutputRedirect(int fd, int target);
    OutputRedirect(int fd, const char* path);
    ~OutputRedirect();
    OutputRedirect(const OutputRedirect&) = delete;
    OutputRedirect& operator=(const OutputRedirect&) = delete;

private:
    void sendTo(int target);

    int fd_;
    int saved_ = -1;
};

// Files by their UTF-8 names (Windows' wide names underneath), as the C library's descriptors: always
// binary, never inherited by a program this one starts.  Failures return -1 or false with errno set.
enum class CreateMode {
    replacing,  // truncates a file of that name
    exclusive,  // fails if anything has the name (a symlink is not followed); never blocks
};
int createFile(const char* path, CreateMode how);
// Read-only, and only a regular file: a FIFO or a device of that name fails at once instead of waiting.
int openRegularFile(const char* path);
// True if nothing has the name or it is a regular file or a symlink (something that may be replaced).
bool replaceableName(const char* path);
// Renames `from` over `to`, replacing what `to` names.
bool replaceFile(const char* from, const char* to);
bool removeFile(const char* path);
// Creates the directory; one that is there already counts as made.
bool makeDirectory(const char* path);
// The names in the directory (without "." and ".."); false if it cannot be read.
bool directoryNames(const char* path, std::vector<std::string>& names);
// Every byte written to `fd` on the disk (a late-allocating file system reports a full disk only here).
bool syncFile(int fd);
int processId();
