// process.h — running the real binary from a test, as a user would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// Runs a shell command line in directory `dir`, capturing standard output and error.  The braces give
// the whole line the redirections, so a job it leaves in the background never holds the test's own
// output open (ctest would wait for that to close); such a job is better a Background.
inline RunResult runIn(const std::filesystem::path& dir, const std::string& command)
{
    const std::string line = "cd '" + dir.string() + "' && {\n" + command + "\n} >.stdout 2>.stderr </dev/null";
    const int raw = std::system(line.c_str());
    RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / ".stdout"), readFile(dir / ".stderr")};
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return result;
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

// Polls until `done` holds.  Nothing here guesses how fast a program starts or runs (a sanitizer build
// on a loaded two-core machine is many times slower than a developer's): the limit only turns a hung
// program into a failed test before the suite's own timeout, and callers make `done` also hold when
// what they wait for can no longer happen (the program ended), so a failure is reported at once.
template <class Done>
bool pollUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(300))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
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
    bool waitUntilEnded(std::chrono::seconds limit = std::chrono::seconds(300))
    {
        return pollUntil([&] { return ended(); }, limit);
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
