// The presentation in a real terminal (tmux): the credit line, the picture on the alternate screen, and
// every way out restoring the terminal before "dork!".
#include <gtest/gtest.h>

#include "tmux.h"

namespace {

constexpr char credit[] = "kradulf6:random bagger door verscheidene botte lieden";

// The query joins two flags into one string: "10" is the alternate screen on with the cursor
// hidden, and "01" is the normal screen with its cursor back.
bool pictureShown(const TmuxSession& t)
{
    return t.query("#{alternate_on}#{cursor_flag}") == "10";
}

// After the exit: the normal screen is back with its cursor, and it reads the credit line, the progress
// marks, "dork!" and then nothing of the program's.
void expectRestored(const TmuxSession& t)
{
    // The wait comes first because the shell prints this mark only after the program has ended, so
    // the checks below read a finished screen.
    ASSERT_TRUE(t.waitForText("EXIT=0")) << t.screen();
    EXPECT_EQ(t.query("#{alternate_on}#{cursor_flag}"), "01");
    const std::string s = t.screen();
    const size_t creditAt = s.find(credit);
    const size_t dorkAt = s.find("dork!");
    ASSERT_NE(creditAt, std::string::npos) << s;
    ASSERT_NE(dorkAt, std::string::npos) << s;
    EXPECT_LT(creditAt, dorkAt);
    EXPECT_EQ(s.find_first_not_of(" \n", 0), creditAt) << "nothing before the credit line";
    // The 12 characters are 5 for the word, 1 line break and 6 for the mark, so anything left
    // between the two fails here.
    EXPECT_EQ(s.substr(dorkAt, 12), "dork!\nEXIT=0");
}

class ExitWay : public testing::TestWithParam<const char*> {};

TEST_P(ExitWay, EndsWithTheTerminalRestoredAndTheExitWord)
{
    TmuxSession t(binary());
    // Typing starts only once the picture is up, so the exit has an alternate screen and a hidden
    // cursor to undo.
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); })) << t.screen();
    t.keys(GetParam());
    expectRestored(t);
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitWay, testing::Values("Escape", "']'", "C-c"));

TEST(Terminal, OtherKeysAndCursorKeysDoNotEndIt)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
    t.keys("a Up Left F1 Space x");
    // The pause gives the keys time to arrive and act; without it the picture could still be up
    // merely because they had not been read yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(pictureShown(t));
    t.keys("Escape");
    expectRestored(t);
}

class TerminationSignal : public testing::TestWithParam<const char*> {};

TEST_P(TerminationSignal, EndsItThroughTheSameExit)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
    // Only this session's program: the pane's shell is its parent.
    runIn(t.dir.path, std::string("pkill -") + GetParam() + " -x -P " + t.query("#{pane_pid}") + " kradulf6");
    // Passing needs EXIT=0, so the signal has to lead to an orderly exit: a program killed by TERM
    // would leave the shell with 128 + 15 = 143.
    expectRestored(t);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, testing::Values("TERM", "HUP", "INT"));

TEST(Terminal, ACrashRestoresTheTerminalBeforeTheProgramDies)
{
    TmuxSession t(binary());
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
    runIn(t.dir.path, "pkill -SEGV -x -P " + t.query("#{pane_pid}") + " kradulf6");
    // 139 is 128 + 11, the shell's status for a death by SIGSEGV, so the program must restore the
    // terminal and still die of the signal. expectRestored does not fit here, as it waits for
    // EXIT=0.
    ASSERT_TRUE(t.waitForText("EXIT=139")) << t.screen();
    EXPECT_EQ(t.query("#{alternate_on}#{cursor_flag}"), "01");
    const std::string s = t.screen();
    ASSERT_NE(s.find("dork!\n"), std::string::npos) << s;
    EXPECT_LT(s.find("dork!\n"), s.find("EXIT=139")) << "the exit word, then the shell's report of the crash";
}

TEST(Terminal, ATerminalThatCannotMoveTheCursorIsRefusedInOneLine)
{
    // 170 x 55 has ample room for the picture, so TERM is the only reason to refuse; the credit
    // line must not have been printed by then.
    TmuxSession t(binary(), 170, 55, "LANG=C.UTF-8 TERM=dumb");
    ASSERT_TRUE(t.waitForText("EXIT=2")) << t.screen();
    const std::string s = t.screen();
    EXPECT_NE(s.find("kradulf6: TERM=dumb"), std::string::npos) << s;
    EXPECT_EQ(s.find(credit), std::string::npos) << s;
    EXPECT_EQ(t.query("#{alternate_on}#{cursor_flag}"), "01");
}

TEST(Terminal, ATooSmallTerminalGetsAMessageNotGarbage)
{
    // 30 x 8 is below the smallest layout, 32 x 10, in both directions. The program stays running
    // with its message, so Escape must still end it.
    TmuxSession t(binary(), 30, 8);
    ASSERT_TRUE(t.waitForText("too small")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitForText("EXIT=0"));
    EXPECT_EQ(t.query("#{alternate_on}#{cursor_flag}"), "01");
}

TEST(Terminal, TheScreenIsRelaidWhenTheTerminalChangesSize)
{
    TmuxSession t(binary(), 30, 8);
    // Seeing the message first proves that the small layout was in use before the resize, so its
    // disappearance shows a new layout.
    ASSERT_TRUE(t.waitForText("too small"));
    t.tmux("resize-window -x 170 -y 55");
    EXPECT_TRUE(t.waitFor([&] { return t.screen().find("too small") == std::string::npos; })) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitForText("EXIT=0"));  // the credit line wrapped in the narrow terminal
    EXPECT_EQ(t.query("#{alternate_on}#{cursor_flag}"), "01");
}

}  // namespace
