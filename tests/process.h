// process.h — running the real binary from a test, as a user would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct RunResult {
    int status;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// A fresh empty directory under the system's temporary directory, removed by the destructor.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kradulf6-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program the end-to-end tests start: this build's, or the command in KRADULF6_PROGRAM_UNDER_TEST,
// with which the test command runs the window's tests on the Windows program under Wine.
inline const std::string& binary()
{
    static const std::string program = [] {
        const char* other = std::getenv("KRADULF6_PROGRAM_UNDER_TEST");
        return std::string(other != nullptr && *other != '\0' ? other : KRADULF6_BINARY);
    }();
    return program;
}

// How long an end-to-end test may wait, well under ctest's time-out (600 s), so that a program or a
// terminal that hangs fails its test at the wait, saying what it waited for, instead of holding the
// test command for ten minutes.  Nothing here guesses how fast a program starts or runs (a sanitizer
// build on a loaded two-core machine is many times slower than a developer's): a limit only turns a
// hang into a failure, and callers make `done` also hold when what they wait for can no longer happen
// (the program ended), so a failure is reported at once.  A wait for what must come at once (the
// terminal given back at a stop) has a limit of seconds of its own.
inline constexpr std::chrono::seconds waitLimit{120};  // one wait
inline constexpr std::chrono::seconds testWaitLimit{300};  // all of a test's waits, from its start

// The waits of the test that runs: each thing waited for, how often and how long at the longest.  The
// test runner (main.cpp) sets the deadline at each test's start and says the waits at its end, so a
// test that passes says what it waited for.
struct TestWaits {
    struct Wait {
        std::string what;
        int times;
        double longest;  // seconds
    };
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::vector<Wait> waits;

    void note(const std::string& what, double seconds)
    {
        for (Wait& w : waits) {
            if (w.what == what) {
                ++w.times;
                w.longest = std::max(w.longest, seconds);
                return;
            }
        }
        waits.push_back({what, 1, seconds});
    }
    // "waited for: the picture 3 times, at most 1.2 s; ..." ("" when nothing was waited for).
    std::string said() const
    {
        std::string text;
        for (const Wait& w : waits) {
            char line[64];
            std::snprintf(line, sizeof line, " %d time%s, at most %.2f s", w.times, w.times == 1 ? "" : "s", w.longest);
            text += (text.empty() ? "waited for: " : "; ") + w.what + line;
        }
        return text;
    }
};

inline TestWaits& testWaits()
{
    static TestWaits waits;
    return waits;
}

// Polls until `done` holds (true) or `limit` has passed, or the test's deadline (false).  `what` names
// what is waited for: the test's output says how long it took, or that it never came.
template <class Done>
bool pollUntil(Done done, const std::string& what, std::chrono::seconds limit = waitLimit)
{
    const auto start = std::chrono::steady_clock::now();
    const auto end = std::min(start + limit, testWaits().deadline);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "gave up waiting for %s after %.1f s\n", what.c_str(), waited);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    testWaits().note(what, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return true;
}

// Runs a shell command line in directory `dir`, capturing standard output and error.  The braces give
// the whole line the redirections, so a job it leaves in the background never holds the test's own
// output open (ctest would wait for that to close); such a job is better a Background.  In a test the
// line is ended at the test's deadline (timeout(1), which ends its process group): a program that
// hangs fails the test, status -1 and the line named on standard error.
inline RunResult runIn(const std::filesystem::path& dir, const std::string& command)
{
    const std::string line = "cd '" + dir.string() + "' && {\n" + command + "\n} >.stdout 2>.stderr </dev/null";
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = testWaits().deadline;
    std::string run = line;
    if (deadline != std::chrono::steady_clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - start).count();
        // Appended piece by piece: GCC 12 at -O3 takes `"x" + std::string` for an overlapping copy.
        run = "timeout -k 5 ";
        run += std::to_string(std::max<long long>(left, 1));
        run += " sh -c '";
        for (const char c : line) {
            if (c == '\'') {
                run += "'\\''";
            } else {
                run += c;
            }
        }
        run += '\'';
    }
    const int raw = std::system(run.c_str());
    RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / ".stdout"), readFile(dir / ".stderr")};
    if (std::chrono::steady_clock::now() >= deadline && result.status == 124) {
        std::fprintf(stderr, "gave up waiting for a command at the test's deadline: %s\n", command.c_str());
        result.status = -1;
    }
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return result;
}

// A command (a `sh -c` line) running in the background while a test goes on: an X server, a terminal,
// the program in a window.  It runs in directory `dir` in a process group of its own, with standard
// input from /dev/null and its output in `dir`/`log`, so it never holds the test's own output open
// (ctest waits for that to close).  The destructor ends the whole group on every way out of the test,
// a failed assertion included, and the group is sent SIGTERM if the test process itself dies.
// Start the command with `exec` to make the program itself the group's leader (its status is then
// the program's own, and signal() reaches it alone).
class Background {
public:
    Background(const std::filesystem::path& dir, const std::string& command, const std::string& log = ".background")
    {
        const std::string directory = dir.string();
        const std::string output = (dir / log).string();
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) {
                _exit(127);
            }
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || chdir(directory.c_str()) != 0) {
                _exit(127);
            }
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ > 0) {
            setpgid(pid_, pid_);  // also here, so that the group exists before the first signal
        }
    }
    ~Background() { stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // True once the leader has ended.  It is not reaped until stop(), so its process and group ids
    // stay reserved (nothing else can be signalled by them) while anything it started may still run.
    bool ended()
    {
        if (pid_ <= 0) {
            return true;
        }
        if (!ended_) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
                ended_ = true;
                status_ = info.si_code == CLD_EXITED ? info.si_status : -1;
            }
        }
        return ended_;
    }
    // The leader's exit status once it has ended (-1 when a signal ended it, or while it runs).
    int status()
    {
        ended();
        return status_;
    }
    bool waitUntilEnded(std::chrono::seconds limit = waitLimit)
    {
        return pollUntil([&] { return ended(); }, "a background command to end", limit);
    }
    void signal(int number) const
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, number);
        }
    }
    // Ends the group: SIGTERM, a bounded wait for the leader, then SIGKILL to whatever is left.
    void stop()
    {
        if (pid_ <= 0 || reaped_) {
            return;
        }
        if (!ended()) {
            kill(-pid_, SIGTERM);
            waitUntilEnded(std::chrono::seconds(30));
        }
        kill(-pid_, SIGKILL);
        int raw = 0;
        waitpid(pid_, &raw, 0);
        if (!ended_) {
            ended_ = true;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        reaped_ = true;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    bool reaped_ = false;
    int status_ = -1;
};
