// process.h — running the real binary from a test, as a user would.
#pragma once

#include <sys/wait.h>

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

// Runs a shell command line in directory `dir`, capturing standard output and error.
inline RunResult runIn(const std::filesystem::path& dir, const std::string& command)
{
    const std::string line = "cd '" + dir.string() + "' && " + command + " >.stdout 2>.stderr </dev/null";
    const int raw = std::system(line.c_str());
    RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / ".stdout"), readFile(dir / ".stderr")};
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return result;
}

inline std::string binary()
{
    return KRADULF6_BINARY;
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
