// startup_bench.cpp — the whole start-up as a user meets it, from exec to the first presented frame,
// textures generated.
//   build/bench/kradulf6_bench --benchmark_filter=Startup --benchmark_repetitions=10
// Startup/recording: a one-frame recording, from the spawn until the process has ended (the frame is
// written when it is presented; the exit after it adds well under a millisecond).
// Startup/terminal: the default run on a pseudo-terminal of 80 x 50 cells that answers like xterm (the
// colour, background, version and device attributes queries, status and cursor requests), from the
// fork until the last byte of the first frame arrives; Escape then ends it, outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "process.h"

extern char** environ;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void recording(benchmark::State& state)
{
    const TempDir directory;
    const std::string program = binary();
    const std::string out = (directory.path / "out").string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--record"),
                               const_cast<char*>(out.c_str()),      const_cast<char*>("--seconds"),
                               const_cast<char*>("0.01"),           nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(secondsSince(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the recording failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Answers the queries in what the program wrote, the way xterm does.
void answerQueries(int master, const std::string& written, size_t& answeredUpTo)
{
    struct Query {
        std::string asked;
        std::string answer;
    };
    static const Query queries[] = {
        {"\x1b]4;1;?\x1b\\", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
        {"\x1b]11;?\x1b\\", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\"},
        {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
        {"\x1b[>c", "\x1b[>41;379;0c"},
        {"\x1b[c", "\x1b[?62;22c"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[6n", "\x1b[1;1R"},
    };
    size_t at = answeredUpTo;
    while (at < written.size()) {
        bool partial = false;
        size_t next = at + 1;
        for (const Query& q : queries) {
            const size_t have = std::min(q.asked.size(), written.size() - at);
            if (written.compare(at, have, q.asked, 0, have) != 0) {
                continue;
            }
            if (have < q.asked.size()) {
                partial = true;  // the rest comes with the next read
            } else if (write(master, q.answer.data(), q.answer.size()) >= 0) {
                next = at + q.asked.size();
            }
        }
        if (partial) {
            break;
        }
        at = next;
    }
    answeredUpTo = at;
}

// Reads what the program writes, answering its queries, until its first frame after the switch into
// the picture (the alternate screen) is complete: every frame is one synchronized update, so that is
// the first end of one.  False if the program ends first.
bool readUntilFirstFrame(int master)
{
    const std::string enterPicture = "\x1b[?1049h";
    const std::string endOfFrame = "\x1b[?2026l";
    std::string seen;
    size_t answered = 0;
    size_t pictureAt = std::string::npos;
    char buffer[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) {
            return false;
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        seen.append(buffer, static_cast<size_t>(n));
        answerQueries(master, seen, answered);
        if (pictureAt == std::string::npos) {
            pictureAt = seen.find(enterPicture);
        }
        if (pictureAt != std::string::npos && seen.find(endOfFrame, pictureAt) != std::string::npos) {
            return true;
        }
    }
}

void drain(int master)
{
    char buffer[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0 || read(master, buffer, sizeof buffer) <= 0) {
            return;
        }
    }
}

void terminal(benchmark::State& state)
{
    const std::string program = binary();
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 80;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, &size);
        if (child == 0) {
            setenv("TERM", "xterm-256color", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (child < 0) {
            state.SkipWithError("cannot open a pseudo-terminal");
            break;
        }
        const bool shown = readUntilFirstFrame(master);
        state.SetIterationTime(secondsSince(start));
        const char escape = 0x1b;
        if (write(master, &escape, 1) != 1) {
            kill(child, SIGKILL);
        }
        drain(master);
        close(master);
        int status = 0;
        waitpid(child, &status, 0);
        if (!shown) {
            state.SkipWithError("no frame came");
            break;
        }
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Startup/recording", recording)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Startup/terminal", terminal)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
