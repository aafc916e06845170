// tmux.h — the real binary in a real terminal: a detached tmux session of a fixed size, driven with
// send-keys and read with capture-pane.
#pragma once

#include <unistd.h>

#include <string>

#include "process.h"

struct TmuxSession {
    TempDir dir;
    std::string socket = "kradulf6-test-" + std::to_string(getpid()) + "-" + std::to_string(counter()++);

    // Starts `command` in a columns x rows terminal; when it ends the pane prints "EXIT=<status>" and stays.
    TmuxSession(const std::string& command, int columns = 170, int rows = 55,
                const std::string& environment = "LANG=C.UTF-8 COLORTERM=truecolor")
    {
        tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " \"cd '" +
             dir.path.string() + "' && env " + environment + " " + command + "; echo EXIT=\\$?; sleep 600\"");
    }
    ~TmuxSession() { tmux("kill-server"); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    std::string tmux(const std::string& arguments) const
    {
        return runIn(dir.path, "tmux -L " + socket + " " + arguments).out;
    }
    std::string screen() const { return tmux("capture-pane -p"); }
    std::string screenWithColours() const { return tmux("capture-pane -p -e"); }
    std::string query(const std::string& format) const
    {
        std::string v = tmux("display-message -p '" + format + "'");
        while (!v.empty() && v.back() == '\n') {
            v.pop_back();
        }
        return v;
    }
    void keys(const std::string& keys) const { tmux("send-keys " + keys); }

    // The pane's screen, cursor and default background: "10#000000" while the picture is up (the
    // alternate screen, no cursor, black), "01default" for the shell (the normal screen, the cursor,
    // the terminal's own background).
    std::string modes() const { return query("#{alternate_on}#{cursor_flag}#{pane_bg}"); }

    // True once the command has ended and the pane shows its status.
    bool ended() const { return screen().find("EXIT=") != std::string::npos; }

    // Polls until the predicate holds (`what`: what it waits for); false when it does not and the
    // command has ended, or the limit has passed (a hang).
    template <class Predicate>
    bool waitFor(Predicate predicate, const std::string& what, std::chrono::seconds limit = waitLimit) const
    {
        pollUntil([&] { return predicate() || ended(); }, what, limit);
        return predicate();
    }
    bool waitForText(const std::string& text) const
    {
        return waitFor([&] { return screen().find(text) != std::string::npos; }, "\"" + text + "\" in the pane");
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};
