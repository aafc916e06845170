// virtual_display.h — a virtual X server (Xvfb) of its own for a test, on a display it picks itself.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "process.h"

struct VirtualDisplay {
    TempDir dir;
    std::string display;
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24")
    {
        // -displayfd makes the server pick a free display and write its number when ready.
        runIn(dir.path, "(Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>display >/dev/null 2>&1 & echo $! >pid)");
        for (int i = 0; i < 200 && readFile(dir.path / "display").find('\n') == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        display = ":" + readFile(dir.path / "display");
        display.erase(display.find_last_not_of("\n") + 1);
    }
    ~VirtualDisplay() { runIn(dir.path, "kill $(cat pid)"); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    std::string run(const std::string& command) const
    {
        return runIn(dir.path, "DISPLAY=" + display + " " + command).out;
    }
};
