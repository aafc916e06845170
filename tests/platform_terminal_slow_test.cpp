// Behind a terminal that reads slowly: the program writes a frame only while at most one before it is
// unanswered (the terminal answers the request at a frame's end when it gets there), so only about a
// frame waits in the queue and the picture stays with the music instead of falling behind it.
// Behind one that loses an answer now and then: the show goes on at its pace.  Behind one whose
// answers take long to come back (through ssh): the start does not wait for them.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char frameStart[] = "\x1b[?2026h";
constexpr char enterPicture[] = "\x1b[?1049h";

size_t countOf(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t n = 0;
    for (size_t at = from; (at = text.find(what, at)) != std::string::npos; at += what.size()) {
        ++n;
    }
    return n;
}

// The program on a pseudo-terminal of 80 x 24 cells, in `dir`, silent, with one option; the terminal
// side is `master`.  The child's pid, or -1.
pid_t startOnTerminal(const TempDir& dir, const char* option, const char* value, int& master)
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
                {
                    ++answers;
                    if (dropEvery > 0 && answers % dropEvery == 0) {
                        ++dropped;
                    } else {
                        out += r.answer;
                    }
                }
            }
        }
        scanned = upTo;
        return out;
    }
};

bool writeAll(int fd, const std::string& bytes)
{
    return bytes.empty() || write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

TEST(SlowTerminal, OnlyTheFramesInFlightFollowEscape)
{
    TempDir dir;
    int master = -1;
    const pid_t child = startOnTerminal(dir, "--color", "palette", master);
    ASSERT_GE(child, 0);
    // A terminal that reads whatever comes at once but gets through it at only about 50 KB/s (1 KB
    // every 20 ms), as a terminal does that parses and draws more slowly than the program writes.  It
    // answers a request when it gets to it.
    std::string received;
    size_t processed = 0;
    Answerer terminal;
    size_t escapeAt = std::string::npos;  // how far it had got when Escape was typed
    while (received.find("dork!", processed > 8 ? processed - 8 : 0) == std::string::npos || processed < received.size()) {
        pollfd p{master, POLLIN, 0};
        bool gone = false;
        while (poll(&p, 1, 0) > 0) {
            char bytes[65536];
            const ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) {
                gone = true;  // the program has ended (EIO)
                break;
            }
            received.append(bytes, static_cast<size_t>(n));
        }
        processed = std::min(received.size(), processed + 1024);
        ASSERT_TRUE(writeAll(master, terminal.answer(received, processed)));
        if (escapeAt == std::string::npos && countOf(received.substr(0, processed), frameStart) >= 80) {
            escapeAt = processed;
            ASSERT_EQ(write(master, "\x1b", 1), 1);
        }
        if (gone && processed == received.size()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_NE(escapeAt, std::string::npos) << "the picture never came";
    ASSERT_NE(received.find("dork!"), std::string::npos);
    // What came after Escape was on its way already (two frames at most), or is the frame that read the
    // key; without the pacing, two dozen.
    EXPECT_LE(countOf(received, frameStart, escapeAt), 3u) << "frames still queued when Escape was typed";
    EXPECT_GT(terminal.answers, 0);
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
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            char bytes[65536];
            const ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) {
                return false;
            }
            received.append(bytes, static_cast<size_t>(n));
        }
        if (!writeAll(master, terminal.answer(received, received.size()))) {
            return false;
        }
        const size_t pictureAt = received.find(enterPicture);
        if (pictureAt != std::string::npos) {
            for (size_t at = received.find(frameStart, std::max(counted, pictureAt)); at != std::string::npos;
                 at = received.find(frameStart, at + 1)) {
                frames.push_back(now);
                counted = at + 1;
            }
        }
        return true;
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

// A terminal that loses one answer in twenty, otherwise answering at once, against one that loses
// none, side by side on the same machine.  Before the lost answers were noticed, the frames in flight
// never came back down: 4 frames a second, then one every 5 s.  The rate is measured in the scenes,
// where every frame changes the picture; the machine's own pace is the other terminal's.
TEST(SlowTerminal, ALostAnswerDoesNotHoldTheShowBack)
{
    Show lossy(20);
    Show whole(0);
    ASSERT_GE(lossy.child, 0);
    ASSERT_GE(whole.child, 0);
    constexpr double from = 34;  // seconds after the first frame: the scenes
    constexpr double to = 44;
    bool running = true;
    for (const auto end = Clock::now() + std::chrono::seconds(300); running && Clock::now() < end;) {
        const Clock::time_point now = Clock::now();
        running = lossy.pump(now) && whole.pump(now);
        const auto past = [&](const Show& s) {
            return !s.frames.empty() && now - s.frames.front() > std::chrono::duration<double>(to);
        };
        if (past(lossy) && past(whole)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(running) << "a program ended early";
    const double lossyRate = lossy.rate(from, to);
    const double wholeRate = whole.rate(from, to);
    std::printf("frames a second in the scenes: %.1f losing one answer in twenty, %.1f losing none\n", lossyRate,
                wholeRate);
    EXPECT_GT(lossy.terminal.dropped, 10) << "answers were lost";
    EXPECT_GE(lossyRate, std::min(50.0, 0.85 * wholeRate));
}

// A terminal far away: its answers to the colour query come back only after the program has printed
// its credit line and begun its textures.  They are still taken (the picture is in palette mode, which
// only an answer to the colour query gives), so the start went on without them and read them later.
TEST(SlowTerminal, TheStartDoesNotWaitForTheColourAnswers)
{
    TempDir dir;
    int master = -1;
    const pid_t child = startOnTerminal(dir, "--color", "auto", master);
    ASSERT_GE(child, 0);
    const std::string colourQuery = "\x1b]4;1;?\x1b\\";
    const std::string creditLine = "kradulf6:random bagger";
    std::string received;
    bool answered = false;
    bool queryBeforeAnswer = false;
    bool creditLineBeforeAnswer = false;
    Answerer terminal;
    bool escaped = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) {
            break;  // a hung program: the assertions below say what was missing
        }
        char bytes[65536];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) {
            break;  // the program has ended (EIO)
        }
        received.append(bytes, static_cast<size_t>(n));
        if (!answered && received.find(creditLine) != std::string::npos) {
            queryBeforeAnswer = received.find(colourQuery) != std::string::npos;
            creditLineBeforeAnswer = true;
            // The device attributes' answer is the one the answerer gives below.
            ASSERT_TRUE(writeAll(master, "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"));
            answered = true;
        }
        if (answered) {
            ASSERT_TRUE(writeAll(master, terminal.answer(received, received.size())));
        }
        const size_t pictureAt = received.find(enterPicture);
        if (!escaped && pictureAt != std::string::npos && countOf(received, frameStart, pictureAt) >= 2) {
            ASSERT_EQ(write(master, "\x1b", 1), 1);
            escaped = true;
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(creditLineBeforeAnswer) << "no credit line came";
    EXPECT_TRUE(queryBeforeAnswer) << "the colour query came after the credit line, or not at all";
    const size_t pictureAt = received.find(enterPicture);
    ASSERT_NE(pictureAt, std::string::npos) << "the picture never came";
    // Palette mode sets the terminal's colours with OSC 4; the other modes never send one.
    EXPECT_NE(received.find("\x1b]4;", pictureAt), std::string::npos) << "the late answer was not taken";
    EXPECT_NE(received.find("dork!"), std::string::npos);
}

}  // namespace
