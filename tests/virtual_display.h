// virtual_display.h — a virtual X server (Xvfb) of its own for a test, on a display it picks itself.
#pragma once

#include <filesystem>
#include <string>

#include "process.h"

struct VirtualDisplay {
    TempDir dir;
    std::string display;
    // -displayfd makes the server pick a free display (the first whose sockets it can bind, so two
    // tests starting at once get two) and write its number when it is ready.  -noreset: by default the
    // server resets when its last client leaves, and a client that connects during the reset is
    // refused ("Can't open display"); the readiness check below is such a last client.
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24")
        : server(dir.path, "exec Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 " + screen + " 3>display", "xvfb.log")
    {
        pollUntil([&] { return readFile(dir.path / "display").find('\n') != std::string::npos || server.ended(); },
                  "the X server's display number");
        // Appended, not ":" + number: GCC 12 at -O3 takes that for an overlapping copy.
        display = ":";
        display += readFile(dir.path / "display");
        display.erase(display.find_last_not_of("\n") + 1);
        // Ready for clients: one of them gets the screen's size.
        if (display != ":") {
            pollUntil([&] { return runIn(dir.path, "DISPLAY=" + display + " xdotool getdisplaygeometry").status == 0 || server.ended(); },
                      "the X server to answer");
        }
        if (server.ended()) {
            display = ":";  // what the tests check for: no server
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    std::string run(const std::string& command) const
    {
        return runIn(dir.path, "DISPLAY=" + display + " " + command).out;
    }
    // What the server said, for a failure's message.
    std::string log() const { return readFile(dir.path / "xvfb.log"); }

private:
    Background server;  // declared after `dir`, so it ends before its directory goes
};
