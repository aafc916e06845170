// Behind a terminal that reads slowly: the program writes a frame only while at most one before it is
// unanswered (the terminal answers the status request at a frame's end when it gets there), so only
// about a frame waits in the queue and the picture stays with the music instead of falling behind it.
// Behind one whose answers take long to come back (through ssh): the start does not wait for them.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "process.h"

namespace {

constexpr char frameStart[] = "\x1b[?2026h";
constexpr char statusRequest[] = "\x1b[5n";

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

TEST(SlowTerminal, OnlyTheFramesInFlightFollowEscape)
{
    TempDir dir;
    int master = -1;
    const pid_t child = startOnTerminal(dir, "--color", "palette", master);
    ASSERT_GE(child, 0);
    // A terminal that reads whatever comes at once but gets through it at only about 50 KB/s (1 KB
    // every 20 ms), as a terminal does that parses and draws more slowly than the program writes.  It
    // answers a status request when it gets to it.
    std::string received;
    size_t processed = 0;
    size_t answered = 0;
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
        for (size_t requests = countOf(received.substr(0, processed), statusRequest); answered < requests; ++answered) {
            ASSERT_EQ(write(master, "\x1b[0n", 4), 4);
        }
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
    EXPECT_GT(answered, 0u);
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
    const std::string colourQuery = "\x1b]4;1;?\x1b\\\x1b[c";
    const std::string creditLine = "kradulf6:random bagger";
    const std::string enterPicture = "\x1b[?1049h";
    std::string received;
    bool answered = false;
    bool queryBeforeAnswer = false;
    bool creditLineBeforeAnswer = false;
    size_t requestsAnswered = 0;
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
            const std::string answers = "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?62;22c";
            ASSERT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
            answered = true;
        }
        for (size_t requests = countOf(received, statusRequest); requestsAnswered < requests; ++requestsAnswered) {
            ASSERT_EQ(write(master, "\x1b[0n", 4), 4);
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
