// What the terminal sends back: the answers to the start-up queries, as xterm, kitty and tmux give
// them, taken whole however the reads split them and never read as keys; and the answers to the
// requests that pace the frames, each taking its request off the queue with the lost ones before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"
#include "terminal/terminal_input.h"

namespace {

struct StartAnswers {
    const char* terminal;
    std::string answers;  // to ESC]4;1;? ESC]11;? CSI>0q CSI>c CSI c, as the terminal sent them
    const char* background;
    const char* version;
    int type;
    bool colour, palettePerPane, fontBlocks;
};

const StartAnswers startAnswers[] = {
    {"xterm 379",
     "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c"
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     "rgb:ffff/ffff/ffff", "XTerm(379)", 41, true, false, true},
    {"xterm before XTVERSION", "\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]11;rgb:0000/0000/0000\x07\x1b[>41;353;0c\x1b[?64;1;2c",
     "rgb:0000/0000/0000", "", 41, true, false, true},
    {"kitty 0.26",
     "\x1b]4;1;rgb:cccc/0404/0303\x1b\\\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c"
     "\x1b[?62;c",
     "rgb:ffff/ffff/ffff", "kitty(0.26.5)", 1, true, false, false},
    {"tmux 3.3a", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", "", "tmux 3.3a", 84, false, true, false},
    {"tmux 3.2a", "\x1bP>|tmux 3.2a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", "", "tmux 3.2a", 84, false, false, false},
    {"tmux between releases", "\x1bP>|tmux next-3.5\x1b\\\x1b[?1;2c", "", "tmux next-3.5", -1, false, true, false},
    {"tmux 3.10", "\x1bP>|tmux 3.10\x1b\\\x1b[?1;2c", "", "tmux 3.10", -1, false, true, false},
    {"tmux 4.0", "\x1bP>|tmux 4.0\x1b\\\x1b[?1;2c", "", "tmux 4.0", -1, false, true, false},
    {"a VT100", "\x1b[?1;2c", "", "", -1, false, false, false},
};

TEST(TerminalInput, StartUpAnswersAreTakenWholeHoweverTheReadsSplitThem)
{
    for (const StartAnswers& c : startAnswers) {
        for (size_t split = 0; split <= c.answers.size(); ++split) {
            SCOPED_TRACE(std::string(c.terminal) + ", read split at " + std::to_string(split));
            TerminalInput in;
            terminalInputAsked(in, TerminalRequest::attributes);
            keyboardLatch(0);
            terminalInputFeed(in, c.answers.data(), split);
            terminalInputFeed(in, c.answers.data() + split, c.answers.size() - split);
            terminalInputIdle(in);
            EXPECT_EQ(keyboardReadPort(), 0) << "an answer was read as a key";
            EXPECT_TRUE(in.attributesAnswered);
            EXPECT_EQ(in.waiting, 0);
            EXPECT_EQ(in.background, c.background);
            EXPECT_EQ(in.version, c.version);
            EXPECT_EQ(in.terminalType, c.type);
            EXPECT_EQ(in.colourAnswered, c.colour);
            EXPECT_EQ(keepsPalettePerPane(in), c.palettePerPane);
            EXPECT_EQ(drawsBlocksFromFont(in), c.fontBlocks);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Alt+Shift+P sends ESC P, which begins a string only while the start-up answers are expected: after
// them it is Escape and P, and a following Escape still counts.
TEST(TerminalInput, AfterTheStartUpAnswersEscapePIsAKeyNotAString)
{
    TerminalInput in;
    const std::string answer = "\x1b[?62c";
    terminalInputFeed(in, answer.data(), answer.size());
    keyboardLatch(0);
    terminalInputFeed(in, "\x1bP", 2);
    EXPECT_EQ(keyboardReadPort(), scanCodeOfCharacter('P'));
    terminalInputFeed(in, "\x1b", 1);
    terminalInputIdle(in);
    EXPECT_EQ(keyboardReadPort(), scanEscape);
}

// A string ends at BEL or ESC \; an Escape byte that is followed by anything else ends it too, and
// begins what follows: a sequence, or the Escape key as anywhere else (no terminal ends its answers so,
// but keys typed after Alt+] come this way).  The Escape byte of ESC \ waits across a pause, so an
// answer cut there is not read as the Escape key.
TEST(TerminalInput, AStringCutShortByAnEscapeIsTakenAndTheEscapeBeginsWhatFollows)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;  // a pause after each
        const char* background;
        int waiting;  // of one status request
        uint8_t key;
    };
    const Case cases[] = {
        {"ended by ESC \\ after a pause", {"\x1b]11;rgb:1/2/3\x1b", "\\"}, "rgb:1/2/3", 1, 0},
        {"cut short by a status answer", {"\x1b]11;rgb:1/2/3\x1b[0n"}, "rgb:1/2/3", 0, 0},
        {"cut short by Escape, then a key", {"\x1b]11;rgb:1/2/3\x1bq"}, "rgb:1/2/3", 1, scanCodeOfCharacter('q')},
        {"cut short by Escape, Escape", {"\x1b]11;rgb:1/2/3\x1b", "\x1b"}, "rgb:1/2/3", 1, scanEscape},
    };
    for (const Case& c : cases) {
        TerminalInput in;
        terminalInputAsked(in, TerminalRequest::status);
        keyboardLatch(0);
        for (const std::string& read : c.reads) {
            terminalInputFeed(in, read.data(), read.size());
            terminalInputIdle(in);
        }
        EXPECT_EQ(in.background, c.background) << c.what;
        EXPECT_EQ(in.waiting, c.waiting) << c.what;
        EXPECT_EQ(keyboardReadPort(), c.key) << c.what;
        EXPECT_EQ(in.state, TerminalInput::State::ground) << c.what;
    }
}

// A sequence longer than the parser keeps is noise, not the answer its first bytes look like; the
// answers after it are read as ever.
TEST(TerminalInput, ASequenceTooLongIsDroppedWhole)
{
    const std::string longest(256 - 3, '0');  // a background of the longest body the parser takes
    const struct {
        const char* what;
        std::string bytes;
        std::string background;
    } cases[] = {
        {"OSC 11 of the longest body", "\x1b]11;" + longest + "\x1b\\\x1b[0n", longest},
        {"OSC 11 a byte longer", "\x1b]11;" + longest + "0\x07\x1b[0n", ""},
        {"OSC 4 too long", "\x1b]4;1;" + std::string(300, 'f') + "\x1b\\\x1b[0n", ""},
        {"XTVERSION too long", "\x1bP>|" + std::string(300, 'x') + "\x1b\\\x1b[0n", ""},
        {"a cursor answer with noise past the longest", "\x1b[" + std::string(256, '1') + " R\x1b[0n", ""},
        {"the primary attributes too long", "\x1b[?" + std::string(300, '1') + "c\x1b[0n", ""},
    };
    for (const auto& c : cases) {
        TerminalInput in;
        terminalInputAsked(in, TerminalRequest::status);
        terminalInputAsked(in, TerminalRequest::cursor);
        terminalInputFeed(in, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(in.background, c.background) << c.what;
        EXPECT_EQ(in.version, "") << c.what;
        EXPECT_FALSE(in.colourAnswered) << c.what;
        EXPECT_FALSE(in.attributesAnswered) << c.what;
        EXPECT_EQ(in.waiting, 1) << c.what << ": the status answer after it takes its request, the cursor's stays";
        EXPECT_EQ(in.frameAnswers, 1) << c.what;
    }
}

// The frames end with status and cursor requests in turn, and a probe follows when the terminal has
// been quiet; each answer settles the oldest request of its kind and every older one.
TEST(TerminalInput, AnAnswerTakesItsRequestAndTheLostOnesBeforeIt)
{
    using R = TerminalRequest;
    struct Case {
        const char* what;
        std::vector<R> asked;
        std::string answers;
        int waiting, framesWaiting, frameAnswers;
    };
    const Case cases[] = {
        {"all answered", {R::status, R::cursor, R::status}, "\x1b[0n\x1b[5;9R\x1b[0n", 0, 0, 3},
        {"one on its way", {R::status, R::cursor}, "\x1b[0n", 1, 1, 1},
        {"the status answer lost", {R::status, R::cursor, R::status}, "\x1b[24;80R", 1, 1, 1},
        {"the cursor answer lost", {R::status, R::cursor, R::status, R::cursor}, "\x1b[0n\x1b[0n", 1, 1, 2},
        {"two lost, then a probe", {R::status, R::cursor, R::attributes}, "\x1b[?62;22c", 0, 0, 0},
        {"a probe with the answers before it", {R::status, R::cursor, R::attributes}, "\x1b[0n\x1b[1;1R\x1b[?1;2c", 0, 0, 2},
        {"an answer nothing asked for", {R::status}, "\x1b[1;1R", 1, 1, 0},
        {"nothing asked", {}, "\x1b[0n\x1b[3;4R", 0, 0, 0},
        {"more than the queue holds", std::vector<R>(20, R::status), "", 16, 16, 0},
        {"a key between the answers", {R::status, R::cursor}, "\x1b[0nq\x1b[2;2R", 0, 0, 2},
    };
    for (const Case& c : cases) {
        TerminalInput in;
        for (const R r : c.asked) {
            terminalInputAsked(in, r);
        }
        terminalInputFeed(in, c.answers.data(), c.answers.size());
        EXPECT_EQ(in.waiting, c.waiting) << c.what;
        EXPECT_EQ(terminalFramesWaiting(in), c.framesWaiting) << c.what;
        EXPECT_EQ(in.frameAnswers, c.frameAnswers) << c.what;
    }
    // The ring goes round: a long run of answered frames leaves nothing in flight.
    TerminalInput in;
    for (int frame = 0; frame < 100; ++frame) {
        terminalInputAsked(in, frame % 2 == 0 ? R::status : R::cursor);
        const std::string answer = frame % 2 == 0 ? "\x1b[0n" : "\x1b[1;1R";
        if (frame % 20 != 19) {
            terminalInputFeed(in, answer.data(), answer.size());
        }
    }
    EXPECT_EQ(in.waiting, 1) << "the last answer is lost and nothing came after it";
    EXPECT_EQ(in.frameAnswers, 95);
}

}  // namespace
