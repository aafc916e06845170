// virtual_display.h — a virtual X server (Xvfb) of its own for a test, on a display it picks itself.
#pragma once

#include <filesystem>
#include <string>

#include "process.h"

struct VirtualDisplay {
    TempDir dir;
    std::string display;
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24")
    {
        // -displayfd makes the server pick a free display and write its number when ready.
        runIn(dir.path, "(Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>display >/dev/null 2>&1 &"
                        " echo $! >pid; wait $!; echo >ended) &");
        pollUntil([&] {
            return readFile(dir.path / "display").find('\n') != std::string::npos || std::filesystem::exists(dir.path / "ended");
        });
        // Appended, not ":" + number: GCC 12 at -O3 takes that for an overlapping copy.
        display = ":";
        display += readFile(dir.path / "display");
        display.erase(display.find_last_not_of("\n") + 1);
        // A client started as soon as the number is written can still be refused on a busy machine
        // ("Can't open display"): the server is ready when a client gets the screen's size.
        if (display != ":") {
            pollUntil([&] {
                return runIn(dir.path, "DISPLAY=" + display + " xdotool getdisplaygeometry").status == 0 ||
                       std::filesystem::exists(dir.path / "ended");
            });
        }
    }
    ~VirtualDisplay()
    {
        runIn(dir.path, "kill $(cat pid)");
        pollUntil([&] { return std::filesystem::exists(dir.path / "ended"); });  // before the directory goes
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    std::string run(const std::string& command) const
    {
        return runIn(dir.path, "DISPLAY=" + display + " " + command).out;
    }
};
