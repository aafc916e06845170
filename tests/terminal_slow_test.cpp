// Behind a terminal that reads slowly: the program writes a frame only while at most one before it is
// unanswered (the terminal answers the request at a frame's end when it gets there), so only about a
// frame waits in the queue and the picture stays with the music instead of falling behind it.
// Behind one that loses an answer now and then: the show goes on at its pace.  Behind one whose
// answers take long to come back (through ssh): the start does not wait for them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "answering_terminal.h"

namespace {

using namespace answering;

size_t countOf(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t n = 0;
    for (size_t at = from; (at = text.find(what, at)) != std::string::npos; at += what.size()) {
        ++n;
    }
    return n;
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
        const bool gone = !readWritten(master, received);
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

// A terminal that loses one answer in twenty, otherwise answering at once, against one that loses
// none, side by side on the same machine.  Before the lost answers were noticed, the frames in flight
// never came back down: 4 frames a second, then one every 5 s.  The rate is measured in the scenes,
// where every frame changes the picture: at least 50 frames a second, or where the machine cannot show
// that many (a sanitizer build on a loaded machine), nearly what the other terminal gets.  The
// benchmark Pacing/lostAnswers reports both rates.
TEST(SlowTerminal, ALostAnswerDoesNotHoldTheShowBack)
{
    Show lossy(20);
    Show whole(0);
    ASSERT_GE(lossy.child, 0);
    ASSERT_GE(whole.child, 0);
    constexpr double from = 34;  // seconds after the first frame: the scenes
    constexpr double to = 44;
    ASSERT_TRUE(runSideBySide(lossy, whole, to)) << "a program ended early";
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
