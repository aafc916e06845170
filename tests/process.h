// process.h — running the real binary from a test, as a user would.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
