// progress.cpp — the line that shows how far an offline recording has come, on standard error when it
// is a terminal: one line, redrawn in place a few times a second, taken away before anything else is
// printed.  Where standard error is a file or a pipe nothing is written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/host.h"
#include "recorder/progress.h"

namespace {

constexpr int64_t redrawNs = 200000000;  // five times a second: readable, and no cost worth measuring

struct ProgressLine {
    bool decided;   // whether standard error is a terminal has been looked at
    bool terminal;
    bool shown;     // a line is on the screen now
    int64_t startNs;
    int64_t lastDrawNs;
};
ProgressLine progress;

// Standard output on the same terminal: the console's own line (the progress marks) is left open, so
// the bar goes on a line of its own below it.
bool stdoutOnSameTerminal()
{
    struct stat out {}, err {};
    return isatty(STDOUT_FILENO) != 0 && fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
           out.st_rdev == err.st_rdev;
}

std::string clock(int64_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

void progressUpdate(uint64_t done, uint64_t total, double musicSeconds)
{
    if (!progress.decided) {
        progress.decided = true;
        // WebAssembly's C library calls every standard stream a terminal, under node too: the web
        // build's recorder (kradulf6-record.js) shows no line.
        progress.terminal = !hostWebAssembly && isatty(STDERR_FILENO) != 0;
        progress.startNs = monotonicNowNs();
        progress.lastDrawNs = progress.startNs - redrawNs;
    }
    const int64_t now = monotonicNowNs();
    if (!progress.terminal || (now - progress.lastDrawNs < redrawNs && done < total) || total == 0) {
        return;
    }
    progress.lastDrawNs = now;
    const double elapsed = static_cast<double>(now - progress.startNs) / 1e9;
    const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const double speed = elapsed > 0 ? musicSeconds / elapsed : 0.0;
    const double left = fraction > 0 ? elapsed * (1 - fraction) / fraction : 0.0;

    const int shownColumns = consoleColumnsOf(STDERR_FILENO);
    const int columns = shownColumns > 0 ? shownColumns : 80;
    char figures[160];
    std::snprintf(figures, sizeof figures, " %3d%%  %llu/%llu frames  %s of music  %.1fx real time  %s left",
                  static_cast<int>(fraction * 100), static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), clock(static_cast<int64_t>(musicSeconds)).c_str(), speed,
                  clock(static_cast<int64_t>(left + 0.5)).c_str());
    const std::string text = figures;
    const int barWidth = std::clamp(columns - 3 - static_cast<int>(text.size()), 0, 40);
    std::string line = "\r";
    if (!progress.shown && stdoutOnSameTerminal()) {
        line = "\n\r";
    }
    if (barWidth >= 10) {
        const auto filled = static_cast<size_t>(fraction * barWidth);
        line.push_back('[');
        line.append(filled, '#');
        line.append(static_cast<size_t>(barWidth) - filled, '-');
        line.push_back(']');
    }
    line += text.substr(0, static_cast<size_t>(std::max(0, columns - 1 - (barWidth >= 10 ? barWidth + 2 : 0))));
    line += "\033[K";
    writeFully(STDERR_FILENO, line.data(), line.size());
    progress.shown = true;
}

void progressClear()
{
    if (progress.shown) {
        static constexpr char erase[] = "\r\033[K";
        writeFully(STDERR_FILENO, erase, sizeof erase - 1);
        progress.shown = false;
    }
}
