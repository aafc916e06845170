// answering_terminal.h — the program on a pseudo-terminal whose other side the test or benchmark plays:
// it reads what the program writes and answers its requests, at once or when it gets to them, and may
// lose some of the answers.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace answering {

using Clock = std::chrono::steady_clock;

constexpr char frameStart[] = "\x1b[?2026h";
constexpr char enterPicture[] = "\x1b[?1049h";

// The program on a pseudo-terminal of 80 x 24 cells, in `dir`, silent, with one option; the terminal
// side is `master`.  The child's pid, or -1.
inline pid_t startOnTerminal(const TempDir& dir, const char* option, const char* value, int& master)
{
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(dir.path.c_str()) == 0) {
            setenv("LANG", "C.UTF-8", 1);
            setenv("ULTRASND", "none", 1);
            setenv("TERM", "xterm-256color", 1);
            unsetenv("COLORTERM");
            execl(binary().c_str(), "kradulf6", option, value, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return child;
}

// The requests a terminal answers when it gets to them, in their order: the status and cursor requests
// that end the frames, and the device attributes.  Every `dropEvery`-th answer is lost (0: none is).
struct Answerer {
    int dropEvery = 0;
    size_t scanned = 0;
    int answers = 0;
    int dropped = 0;
    int droppedFrameAnswers = 0;  // of those, answers to the frames' requests

    // The answers to the requests in text[scanned, upTo); a request cut at upTo waits for the rest.
    std::string answer(const std::string& text, size_t upTo)
    {
        struct Request {
            std::string asked, answer;
        };
        static const Request requests[] = {
            {"\x1b[5n", "\x1b[0n"}, {"\x1b[6n", "\x1b[12;34R"}, {"\x1b[c", "\x1b[?62;22c"}};
        std::string out;
        for (size_t at = text.find('\x1b', scanned); at != std::string::npos && at < upTo; at = text.find('\x1b', at + 1)) {
            for (const Request& r : requests) {
                const size_t have = std::min(r.asked.size(), upTo - at);
                if (text.compare(at, have, r.asked, 0, have) != 0) {
                    continue;
                }
                if (have < r.asked.size()) {
                    scanned = at;
                    return out;
                }
                ++answers;
                if (dropEvery > 0 && answers % dropEvery == 0) {
                    ++dropped;
                    droppedFrameAnswers += r.asked != "\x1b[c" ? 1 : 0;
                } else {
                    out += r.answer;
                }
            }
        }
        scanned = upTo;
        return out;
    }
};

inline bool writeAll(int fd, const std::string& bytes)
{
    return bytes.empty() || write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Appends to `received` what the program has written so far, without waiting; false once it has ended
// (the terminal side reads EIO).
inline bool readWritten(int master, std::string& received)
{
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char bytes[65536];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) {
            return false;
        }
        received.append(bytes, static_cast<size_t>(n));
    }
    return true;
}

// The program behind a terminal that answers at once, as it runs: when each frame came.
struct Show {
    TempDir dir;
    int master = -1;
    pid_t child = -1;
    Answerer terminal;
    std::string received;
    std::vector<Clock::time_point> frames;  // after the picture came up
    size_t counted = 0;

    explicit Show(int dropEvery)
    {
        terminal.dropEvery = dropEvery;
        child = startOnTerminal(dir, "--color", "palette", master);
    }
    ~Show()
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        close(master);
    }
    // Reads and answers what has come; false once the program has ended.
    bool pump(const Clock::time_point now)
    {
        if (!readWritten(master, received) || !writeAll(master, terminal.answer(received, received.size()))) {
            return false;
        }
        const size_t pictureAt = received.find(enterPicture);
        if (pictureAt != std::string::npos) {
            noteFrames(pictureAt, now);
        }
        return true;
    }
    // Notes that the frames begun since the last call, after the picture came up at `pictureAt`, came
    // `now`.
    void noteFrames(size_t pictureAt, Clock::time_point now)
    {
        for (size_t at = received.find(frameStart, std::max(counted, pictureAt)); at != std::string::npos;
             at = received.find(frameStart, at + 1)) {
            frames.push_back(now);
            counted = at + 1;
        }
    }
    // Frames a second between `from` and `to` seconds after the first frame.
    double rate(double from, double to) const
    {
        if (frames.empty()) {
            return 0;
        }
        size_t n = 0;
        for (const Clock::time_point t : frames) {
            const double s = std::chrono::duration<double>(t - frames.front()).count();
            n += s >= from && s < to ? 1 : 0;
        }
        return static_cast<double>(n) / (to - from);
    }
};

// Two shows side by side until both are `seconds` past their first frame; false if one ended first or it
// took too long.
inline bool runSideBySide(Show& a, Show& b, double seconds)
{
    for (const auto end = Clock::now() + waitLimit; Clock::now() < end;) {
        const Clock::time_point now = Clock::now();
        if (!a.pump(now) || !b.pump(now)) {
            return false;
        }
        const auto past = [&](const Show& s) {
            return !s.frames.empty() && now - s.frames.front() > std::chrono::duration<double>(seconds);
        };
        if (past(a) && past(b)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace answering
