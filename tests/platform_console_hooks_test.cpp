// The DOS console and the backend around it: what the backend drew over the console is taken away before
// a line is written (clearForConsole, the recorder's progress line), and the backend hears of the line
// once it is out (consoleWritten: the web page draws the console then, while the program starts up).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "process.h"

namespace {

struct HookCall {
    char hook;         // 'c' clearForConsole, 'w' consoleWritten
    off_t consoleSize;  // bytes of standard output at the call
};
std::vector<HookCall> hookCalls;

off_t consoleSize()
{
    struct stat s {};
    return fstat(STDOUT_FILENO, &s) == 0 ? s.st_size : -1;
}

TEST(ConsoleHooks, TheDisplayClearsBeforeALineAndHearsOfItAfter)
{
    TempDir dir;
    const std::string console = (dir.path / "console.txt").string();
    hookCalls.clear();
    {
        const int file = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ASSERT_GE(file, 0);
        const OutputRedirect out(STDOUT_FILENO, file);
        close(file);
        BackendHooks hooks{};
        hooks.clearForConsole = [] { hookCalls.push_back({'c', consoleSize()}); };
        hooks.consoleWritten = [] { hookCalls.push_back({'w', consoleSize()}); };
        ASSERT_TRUE(platformStart(hooks));
        dosPrintString("one\r\n$");
        dosPrintString("two\r\n$");
        platformStart();  // the tests' machine again
    }
    EXPECT_EQ(readFile(console), "one\r\ntwo\r\n");
    ASSERT_EQ(hookCalls.size(), 4u);
    const std::vector<std::pair<char, off_t>> expected = {{'c', 0}, {'w', 5}, {'c', 5}, {'w', 10}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(hookCalls[i].hook, expected[i].first) << "call " << i;
        EXPECT_EQ(hookCalls[i].consoleSize, expected[i].second) << "call " << i;
    }
}

}  // namespace
