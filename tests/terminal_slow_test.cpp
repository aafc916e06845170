// Behind a terminal that reads slowly: the program writes a frame only while at most one before it is
// unanswered (the terminal answers the request at a frame's end when it gets there), so only about a
// frame waits in the queue and the picture stays with the music instead of falling behind it.
// Behind one that loses an answer now and then: the show goes on at its pace.  Behind one whose
// answers take long to come back (through ssh): the start does not wait for them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "answering_terminal.h"

namespace {

using namespace answering;

constexpr char probe[] = "\x1b[c";
constexpr char leavePicture[] = "\x1b[?1049l";
// The program writes a frame only while fewer than this many before it are unanswered.
constexpr size_t framesInFlight = 2;
// A probe asks whether answers were lost once the terminal has said nothing for this long while
// frames wait (nor has the program asked anything).
constexpr double probeAfterSeconds = 0.3;

size_t countOf(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t n = 0;
    for (size_t at = from; (at = text.find(what, at)) != std::string::npos; at += what.size()) {
        ++n;
    }
    return n;
}

size_t frameRequests(const std::string& text, size_t from)
{
    return countOf(text, "\x1b[5n", from) + countOf(text, "\x1b[6n", from);
}

// When a terminal sent answers back while the picture was up, and how many frames' answers it owed
// just before each time: what explains the program's probes.  The program probes only once it has heard
// no answer for probeAfterSeconds while at least framesInFlight frames' answers are owed, and again only
// after as long again.  It hears an answer a little after it was sent, never before: 20 ms are allowed
// for its own reading.
struct AnswerPauses {
    struct Sent {
        Clock::time_point at;
        size_t owed;
    };
    std::vector<Sent> sent;

    void note(Clock::time_point at, size_t owed) { sent.push_back({at, owed}); }
    // The probes that the pauses from `from` (the picture came) to `to` (it went, with `owedAtEnd`
    // answers owed) explain.
    size_t probesExplained(Clock::time_point from, Clock::time_point to, size_t owedAtEnd) const
    {
        std::vector<Sent> events{{from, 0}};
        events.insert(events.end(), sent.begin(), sent.end());
        events.push_back({to, owedAtEnd});
        size_t n = 0;
        for (size_t k = 1; k < events.size(); ++k) {
            if (events[k].owed >= framesInFlight) {
                const double pause = std::chrono::duration<double>(events[k].at - events[k - 1].at).count() + 0.02;
                n += static_cast<size_t>(pause / probeAfterSeconds);
            }
        }
        return n;
    }
};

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
    size_t requestsQueuedAtEscape = 0;     // the frames' requests it had received and not yet got to
    AnswerPauses pauses;
    size_t pictureAt = std::string::npos, leftAt = std::string::npos;
    Clock::time_point pictureSeen, leftSeen;
    size_t owedAtLeave = 0;
    const Clock::time_point start = Clock::now();
    const auto showGoesOn = [&] {
        return received.find("dork!", processed > 8 ? processed - 8 : 0) == std::string::npos || processed < received.size();
    };
    while (showGoesOn() && Clock::now() < start + waitLimit) {
        const bool gone = !readWritten(master, received);
        const Clock::time_point now = Clock::now();
        const bool inPicture = pictureAt != std::string::npos && leftAt == std::string::npos;
        if (pictureAt == std::string::npos && (pictureAt = received.find(enterPicture)) != std::string::npos) {
            pictureSeen = now;
        } else if (inPicture && (leftAt = received.find(leavePicture, pictureAt)) != std::string::npos) {
            leftSeen = now;
            owedAtLeave = frameRequests(received, processed);
        }
        const size_t owed = frameRequests(received, processed);
        processed = std::min(received.size(), processed + 1024);
        const std::string answers = terminal.answer(received, processed);
        if (inPicture && !answers.empty()) {
            pauses.note(now, owed);
        }
        ASSERT_TRUE(writeAll(master, answers));
        if (escapeAt == std::string::npos && countOf(received.substr(0, processed), frameStart) >= 80) {
            escapeAt = processed;
            requestsQueuedAtEscape = frameRequests(received, processed);
            ASSERT_EQ(write(master, "\x1b", 1), 1);
        }
        if (gone && processed == received.size()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(master);
    if (Clock::now() >= start + waitLimit) {
        kill(child, SIGKILL);  // a program that hangs: the assertions below say what was missing
    }
    int status = 0;
    waitpid(child, &status, 0);
    testWaits().note("the show behind the slow terminal to end",
                     std::chrono::duration<double>(Clock::now() - start).count());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_NE(escapeAt, std::string::npos) << "the picture never came";
    ASSERT_NE(received.find("dork!"), std::string::npos);
    // What came after Escape was on its way already (two frames at most), or is the frame that read the
    // key; without the pacing, two dozen.
    EXPECT_LE(countOf(received, frameStart, escapeAt), 3u) << "frames still queued when Escape was typed";
    // Queued behind the terminal when Escape was typed: the frames in flight and no more (probes filling
    // the program's queue of requests would have pushed the frames' requests out of it, and the program
    // would have stopped waiting for them).
    EXPECT_LE(requestsQueuedAtEscape, framesInFlight) << "frames written and not answered when Escape was typed";
    EXPECT_GT(terminal.answers, 0);
    // A probe only where a large frame held the answers back for 300 ms (probing at every frame instead:
    // 74 probes where none is explained).
    ASSERT_NE(leftAt, std::string::npos) << "the picture was never left";
    const size_t probes = countOf(received.substr(0, leftAt), probe, pictureAt);
    const size_t explained = pauses.probesExplained(pictureSeen, leftSeen, owedAtLeave);
    std::printf("%zu probes (pauses explain %zu), %zu frames' requests queued at Escape\n", probes, explained,
                requestsQueuedAtEscape);
    EXPECT_LE(probes, explained) << "probes where the answers did not pause";
}

// A terminal that reads at once and answers `lateMs` after it read the request, losing every
// `dropEvery`-th answer (0: none).
struct PacingCase {
    const char* name;
    int lateMs;
    int dropEvery;
};

// A show whose answers come `how.lateMs` late.
struct PacedShow : Show {
    PacingCase how;
    struct Due {
        Clock::time_point at;
        std::string answers;
        size_t read;  // the read whose requests these answer
    };
    std::deque<Due> due;
    size_t reads = 0;
    std::deque<size_t> lost;  // of each frame's answer lost and not yet followed by a later one: its read
    AnswerPauses pauses;  // owing the answers due and the lost ones
    size_t pictureAt = std::string::npos;
    size_t leftAt = std::string::npos;
    Clock::time_point pictureSeen, leftSeen;
    size_t owedAtLeave = 0;
    size_t probesScanned = 0;
    size_t probes = 0;
    size_t requestsQueuedAtEscape = 0;
    bool escaped = false;
    bool ended = false;

    explicit PacedShow(const PacingCase& c) : Show(c.dropEvery), how(c) {}
    size_t framesOwed() const
    {
        size_t n = lost.size();
        for (const Due& d : due) {
            n += countOf(d.answers, "\x1b[0n") + countOf(d.answers, "\x1b[12;34R");
        }
        return n;
    }
    bool inPicture() const { return pictureAt != std::string::npos && leftAt == std::string::npos; }
    // Reads what has come, then sends the answers that are due (hiding Show::pump, which answers at once).
    void pump(const Clock::time_point now)
    {
        if (ended) {
            return;
        }
        ended = !readWritten(master, received);
        ++reads;
        if (pictureAt == std::string::npos && (pictureAt = received.find(enterPicture)) != std::string::npos) {
            pictureSeen = now;
            probesScanned = pictureAt;
        }
        if (inPicture()) {
            leftAt = received.find(leavePicture, pictureAt);
            const size_t end = leftAt == std::string::npos ? received.size() : leftAt;
            for (size_t at = received.find(probe, probesScanned); at != std::string::npos && at < end;
                 at = received.find(probe, at + 1)) {
                ++probes;
                probesScanned = at + 1;
            }
            probesScanned = std::max(probesScanned, end > 2 ? end - 2 : 0);
            noteFrames(pictureAt, now);
            if (leftAt != std::string::npos) {
                leftSeen = now;
                owedAtLeave = framesOwed();
            }
        }
        const int lostBefore = terminal.droppedFrameAnswers;
        std::string answers = terminal.answer(received, received.size());
        lost.insert(lost.end(), static_cast<size_t>(terminal.droppedFrameAnswers - lostBefore), reads);
        if (!answers.empty()) {
            due.push_back({now + std::chrono::milliseconds(how.lateMs), std::move(answers), reads});
        }
        while (!ended && !due.empty() && due.front().at <= now) {
            if (inPicture()) {
                pauses.note(now, framesOwed());
            }
            ended = !writeAll(master, due.front().answers);
            // An answer settles the lost ones before it (those of an earlier read, to be sure).
            while (!lost.empty() && lost.front() < due.front().read) {
                lost.pop_front();
            }
            due.pop_front();
        }
    }
    void escape()
    {
        requestsQueuedAtEscape = framesOwed();
        escaped = write(master, "\x1b", 1) == 1;
    }
    double secondsSinceTheFirstFrame(const Clock::time_point t) const
    {
        return frames.empty() ? 0 : std::chrono::duration<double>(t - frames.front()).count();
    }
};

// Three terminals side by side until 44 s after their first frame, then Escape: one that answers at
// once, one that answers at once but loses one answer in twenty, one whose answers come 250 ms late (a
// far ssh).
//
// The pace: before the lost answers were noticed, the frames in flight never came back down: 4 frames
// a second, then one every 5 s.  The rate is measured in the scenes, where every frame changes the
// picture: at least 50 frames a second, or where the machine cannot show that many (a sanitizer build
// on a loaded machine), nearly what the terminal that loses none gets.  The benchmark Pacing/lostAnswers
// reports both rates.
//
// The probes: answering at once, the terminal never pauses, so no probe is asked.  Losing answers, a
// pause comes only from a lost answer, so there are no more probes than answers lost.  250 ms late, the
// answers to the two frames in flight still come back less than 300 ms apart, so only a pause of the
// machine's or of the show's explains a probe, and the frames unanswered at Escape are the two in
// flight at most.  Probing at every frame instead: 216 probes in 7.5 s 250 ms late where the pauses
// explained 10, and 11 where they explained none when answers were lost.
TEST(SlowTerminal, LostOrLateAnswersKeepThePaceAndProbesComeOnlyAtPauses)
{
    const PacingCase cases[] = {
        {"answering at once", 0, 0},
        {"losing one answer in twenty", 0, 20},
        {"answering 250 ms late", 250, 0},
    };
    std::vector<std::unique_ptr<PacedShow>> shows;
    for (const PacingCase& c : cases) {
        shows.push_back(std::make_unique<PacedShow>(c));
        ASSERT_GE(shows.back()->child, 0) << c.name;
    }
    constexpr double from = 34;  // seconds after the first frame: the scenes
    constexpr double to = 44;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + waitLimit;
    const auto done = [&] {
        return std::all_of(shows.begin(), shows.end(), [](const auto& s) { return s->ended; });
    };
    while (!done() && Clock::now() < deadline) {
        const Clock::time_point now = Clock::now();
        for (const auto& s : shows) {
            s->pump(now);
            if (!s->escaped && s->secondsSinceTheFirstFrame(now) >= to) {
                s->escape();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    testWaits().note("the three shows to end", std::chrono::duration<double>(Clock::now() - start).count());
    for (const auto& s : shows) {
        SCOPED_TRACE(s->how.name);
        int status = 0;
        ASSERT_TRUE(s->ended) << "the program had not ended " << waitLimit.count() << " s after its start";
        waitpid(s->child, &status, 0);
        s->child = -1;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_TRUE(s->escaped) << "the show ended before " << to << " s";
        ASSERT_NE(s->leftAt, std::string::npos) << "the picture was never left";
        const size_t probes = s->probes;
        const size_t explained = s->pauses.probesExplained(s->pictureSeen, s->leftSeen, s->owedAtLeave);
        std::printf("%s: %.1f frames a second in the scenes, %zu probes (pauses explain %zu), %d answers lost, "
                    "%zu frames unanswered at Escape\n",
                    s->how.name, s->rate(from, to), probes, explained, s->terminal.dropped, s->requestsQueuedAtEscape);
        EXPECT_LE(probes, explained) << "probes where the answers did not pause";
        EXPECT_LE(s->requestsQueuedAtEscape, framesInFlight) << "frames written and not answered at Escape";
        if (s->how.lateMs == 0 && s->how.dropEvery == 0) {
            EXPECT_EQ(probes, 0u) << "probes to a terminal that answers at once";
        }
        if (s->how.dropEvery > 0) {
            EXPECT_GT(s->terminal.dropped, 10) << "answers were lost";
            EXPECT_LE(probes, static_cast<size_t>(s->terminal.dropped)) << "probes the lost answers do not explain";
        }
    }
    const double wholeRate = shows[0]->rate(from, to);
    const double lossyRate = shows[1]->rate(from, to);
    EXPECT_GE(lossyRate, std::min(50.0, 0.85 * wholeRate)) << "frames a second losing answers, against losing none";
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
    const Clock::time_point start = Clock::now();
    bool gone = false;
    while (Clock::now() < start + waitLimit) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) {
            break;  // a hung program: the assertions below say what was missing
        }
        char bytes[65536];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) {
            gone = true;  // the program has ended (EIO)
            break;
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
    if (!gone) {
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    testWaits().note("the show behind the far terminal to end",
                     std::chrono::duration<double>(Clock::now() - start).count());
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
