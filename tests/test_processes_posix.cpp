// test_processes_posix.cpp — whatever a test started ends with it, and its waits end by its deadline
// (test_processes.h).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "test_processes.h"

namespace {

// The processes whose parent is this one, with their command lines.
std::vector<std::pair<pid_t, std::string>> children()
{
    std::vector<std::pair<pid_t, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        // pid (comm) state ppid ...: the name can hold anything but the last ')'.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() && state != 'Z') {
            std::ifstream commandFile(entry.path() / "cmdline");
            std::string command((std::istreambuf_iterator<char>(commandFile)), std::istreambuf_iterator<char>());
            std::replace(command.begin(), command.end(), '\0', ' ');
            found.emplace_back(static_cast<pid_t>(std::stol(name)), command);
        }
    }
    return found;
}

void reapEndedChildren()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// The runner is the subreaper of everything the tests start: a background job whose shell has gone,
// a daemon such as the tmux server, is adopted by it rather than by init.  After each test whatever is
// still running a moment later is ended (SIGTERM, after five more seconds SIGKILL; what it started
// comes back to the runner and is ended in turn), so no test leaves an X server, a terminal or the
// show running, holding ctest's output open or loading the machine under the tests that follow.
class EndLeftoverProcesses : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override
    {
        using std::chrono::steady_clock;
        const auto start = steady_clock::now();
        bool reported = false;
        for (;;) {
            reapEndedChildren();
            const auto left = children();
            if (left.empty()) {
                return;
            }
            const auto waited = steady_clock::now() - start;
            if (waited > std::chrono::seconds(2)) {  // time for a killed server to finish ending by itself
                for (const auto& [pid, command] : left) {
                    if (!reported) {
                        std::fprintf(stderr, "%s.%s left running: %d %s\n", test.test_suite_name(), test.name(), pid,
                                     command.c_str());
                    }
                    kill(pid, waited > std::chrono::seconds(7) ? SIGKILL : SIGTERM);
                }
                reported = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

// Each test's waits end by its deadline (process.h), and what it waited for is said when it ends.
class SayTheWaits : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        testWaits() = TestWaits{};
        testWaits().deadline = std::chrono::steady_clock::now() + testWaitLimit;
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (const std::string said = testWaits().said(); !said.empty()) {
            std::printf("%s\n", said.c_str());
        }
    }
};

}  // namespace

void watchEachTest()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    testing::UnitTest::GetInstance()->listeners().Append(new EndLeftoverProcesses);
    testing::UnitTest::GetInstance()->listeners().Append(new SayTheWaits);
}
