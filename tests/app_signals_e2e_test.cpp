// Signals as a user of a job-control shell sends them: an interactive bash in tmux runs the program, and
// each trial sends one signal (or Ctrl-Z) at a random moment of the start-up or of the show.  Whatever
// happens, the trial must end with the normal screen, a visible cursor and the terminal's modes as the
// shell had them; where the exit is the normal one, with "dork!" and status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "tmux.h"

namespace {

enum class Moment { startUp, show };

// What the program does in its signal handlers (the terminal given back at a stop) is there within
// seconds even on a loaded machine.
constexpr std::chrono::seconds atOnce{10};

// What the trial does to the program and how the program must end.
enum class Trial {
    interrupt,  // SIGINT
    terminate,  // SIGTERM
    hangUp,     // SIGHUP
    quit,       // SIGQUIT: dies by it
    segfault,   // SIGSEGV: dies by it
    ctrlZ,      // Ctrl-Z, then fg, then Escape
    stopCont,   // kill -STOP, kill -CONT (in the background, so it stops at the terminal), fg, Escape
};

struct TrialCase {
    Trial trial;
    Moment moment;
};

std::string nameOf(const testing::TestParamInfo<TrialCase>& info)
{
    static constexpr const char* trials[] = {"Int", "Term", "Hup", "Quit", "Segv", "CtrlZ", "StopCont"};
    return std::string(trials[static_cast<int>(info.param.trial)]) +
           (info.param.moment == Moment::startUp ? "DuringStartUp" : "DuringShow");
}

// /proc/PID/stat, or "" once the process is gone (read(2): a stream throws when it goes mid-read).
std::string procStat(const std::string& pid)
{
    const int fd = open(("/proc/" + pid + "/stat").c_str(), O_RDONLY);
    if (fd < 0) {
        return {};
    }
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The process state letter from /proc (R, S, T, Z...), or 0 when the process is gone.
char processState(pid_t pid)
{
    const std::string all = procStat(std::to_string(pid));
    const size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
}

// Running (not stopped, not gone) and in the terminal's foreground process group.
bool runningInForeground(pid_t pid)
{
    const std::string all = procStat(std::to_string(pid));
    const size_t close = all.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream rest(all.substr(close + 2));
    char state = 0;
    long ppid = 0, group = 0, session = 0, tty = 0, foreground = 0;
    rest >> state >> ppid >> group >> session >> tty >> foreground;
    return state != 'T' && state != 't' && state != 'Z' && group == foreground;
}

// The kradulf6 whose parent is `parent` (the pane's shell), or 0.
pid_t childProgram(pid_t parent)
{
    DIR* proc = opendir("/proc");
    pid_t found = 0;
    while (dirent* e = proc != nullptr ? readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) {
            continue;
        }
        const std::string all = procStat(e->d_name);
        const size_t open = all.find('(');
        const size_t close = all.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(all.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && all.substr(open + 1, close - open - 1) == "kradulf6" && state != 'Z') {
            found = pid;
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

class Shell {
public:
    TmuxSession t{"bash --norc --noprofile -i", 170, 55, "LANG=C.UTF-8 COLORTERM=truecolor HISTFILE=/dev/null"};
    pid_t shell = 0;
    std::string baseline;  // stty -g as the shell runs commands

    Shell()
    {
        type("PS1=\"$ \"; stty -g > baseline.txt; echo $$ > shell.txt; echo RE\"\"ADY");
        EXPECT_TRUE(t.waitForText("READY")) << t.screen();
        baseline = readFile(t.dir.path / "baseline.txt");
        shell = static_cast<pid_t>(std::atoi(readFile(t.dir.path / "shell.txt").c_str()));
    }

    // Types a line (no single quotes in it) and Enter.  What a test waits for in the output must not be
    // in the line itself, which the terminal shows too: "RE""ADY" prints READY.
    void type(const std::string& line) const
    {
        t.keys("-l '" + line + "'");
        t.keys("Enter");
    }

    bool pictureShown() const { return t.modes() == "10#000000"; }
    bool normalScreen() const { return t.modes() == "01default"; }
};

class SignalTrial : public testing::TestWithParam<TrialCase> {};

TEST_P(SignalTrial, EndsWithTheTerminalAsTheShellHadIt)
{
    const TrialCase c = GetParam();
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Shell s;
    constexpr int trials = 3;
    int hitStartUp = 0;
    for (int k = 0; k < trials; ++k) {
        SCOPED_TRACE("trial " + std::to_string(k));
        const std::string end = "END" + std::to_string(k) + "=";
        s.type("clear; rm -f after.txt; " + binary());
        pid_t pid = 0;
        ASSERT_TRUE(s.t.waitFor([&] { return (pid = childProgram(s.shell)) != 0; }, "the program to start"))
            << s.t.screen();
        // A trial that fails must not leave a stopped program behind the closed terminal.
        const struct Reaper {
            pid_t pid;
            ~Reaper()
            {
                if (processState(pid) != 0) {
                    kill(pid, SIGKILL);
                }
            }
        } reaper{pid};
        if (c.moment == Moment::startUp) {
            // The start-up lasts a fraction of a second: somewhere in its first 150 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        } else {
            ASSERT_TRUE(s.t.waitFor([&] { return s.pictureShown(); }, "the picture")) << s.t.screen();
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1500));
        }
        hitStartUp += s.t.query("#{alternate_on}") == "0";

        bool normalExit = true;
        int status = 0;
        const auto send = [&](int signal) { ASSERT_EQ(kill(pid, signal), 0); };
        switch (c.trial) {
        case Trial::interrupt: send(SIGINT); break;
        case Trial::terminate: send(SIGTERM); break;
        case Trial::hangUp: send(SIGHUP); break;
        case Trial::quit:
            send(SIGQUIT);
            normalExit = false;
            status = 128 + SIGQUIT;
            break;
        case Trial::segfault:
            send(SIGSEGV);
            normalExit = false;
            status = 128 + SIGSEGV;
            break;
        case Trial::ctrlZ:
        case Trial::stopCont:
            if (c.trial == Trial::ctrlZ) {
                s.t.keys("C-z");
            } else {
                send(SIGSTOP);
            }
            ASSERT_TRUE(s.t.waitFor([&] { return processState(pid) == 'T'; }, "the program to stop")) << s.t.screen();
            ASSERT_TRUE(s.t.waitForText("Stopped")) << s.t.screen();
            if (c.trial == Trial::ctrlZ) {
                // Stopped by the user: the terminal is the shell's again at once.  Left in the picture,
                // the trial ends here: fg and Escape would only wait on a terminal that is not the shell's.
                ASSERT_TRUE(s.t.waitFor([&] { return s.normalScreen(); }, "the shell's screen after the stop", atOnce))
                    << s.t.screen();
            } else {
                // Continued in the background it must not take the terminal: it stops again there.
                send(SIGCONT);
            }
            // fg until it runs in the foreground: a job the shell saw continue in the background and
            // stop again at the terminal may need a second one, as it would for a user.  A stop that
            // cannot be caught leaves the answer to the last frame's status request to the shell's
            // line editor: the line is cleared first.
            bool inFront = false;
            for (int attempt = 0; attempt < 5 && !inFront; ++attempt) {
                s.t.keys("C-u");
                s.type("fg");
                inFront = pollUntil([&] { return runningInForeground(pid); }, "the program in the foreground after fg",
                                    std::chrono::seconds(10));
            }
            ASSERT_TRUE(inFront) << s.t.screen();
            ASSERT_TRUE(s.t.waitFor([&] { return s.pictureShown(); }, "the picture again")) << s.t.screen();
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 500));
            s.t.keys("Escape");
            break;
        }
        ASSERT_TRUE(s.t.waitFor([&] { return processState(pid) == 0; }, "the program to end")) << s.t.screen();
        s.type("status=$?; stty -g > after.txt; echo E\"ND" + std::to_string(k) + "=$status\"");
        ASSERT_TRUE(s.t.waitForText(end)) << s.t.screen();
        const std::string screen = s.t.screen();
        // A signal that comes before the program has even printed its credit line (before it has set
        // its handlers, or touched the terminal) has its default action: that is all right too.
        if (screen.find("kradulf6:random") == std::string::npos &&
            (c.trial == Trial::interrupt || c.trial == Trial::terminate || c.trial == Trial::hangUp)) {
            normalExit = false;
            status = 128 + (c.trial == Trial::interrupt ? SIGINT : c.trial == Trial::terminate ? SIGTERM : SIGHUP);
        }
        EXPECT_TRUE(s.normalScreen()) << "alternate screen, cursor, background: " << s.t.modes() << "\n" << screen;
        EXPECT_NE(screen.find(end + std::to_string(status)), std::string::npos) << screen;
        ASSERT_TRUE(s.t.waitFor([&] { return !readFile(s.t.dir.path / "after.txt").empty(); }, "the modes after"));
        EXPECT_EQ(readFile(s.t.dir.path / "after.txt"), s.baseline) << "canonical mode and echo are back";
        if (normalExit) {
            const size_t dork = screen.find("dork!\n");
            EXPECT_NE(dork, std::string::npos) << screen;
            EXPECT_LT(dork, screen.find(end)) << screen;
        }
    }
    RecordProperty("trials", trials);
    RecordProperty("duringStartUp", hitStartUp);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTrial,
    testing::ValuesIn([] {
        std::vector<TrialCase> cases;
        for (const Trial trial : {Trial::interrupt, Trial::terminate, Trial::hangUp, Trial::quit, Trial::segfault,
                                  Trial::ctrlZ, Trial::stopCont}) {
            for (const Moment moment : {Moment::startUp, Moment::show}) {
                cases.push_back({trial, moment});
            }
        }
        return cases;
    }()),
    nameOf);

}  // namespace
