// capture_unavailable.cpp — the capture of the web build, where WebAssembly starts no other program, and
// of the Windows build, whose ffmpeg through CreateProcess and pipes is not built yet: there is no
// ffmpeg to send the video to.  The command line takes any file name, and the capture's start says
// in one line what to do instead.
#include <cstdio>

#include "host/host.h"
#include "recorder/capture.h"

bool captureFormatKnown(const std::string&)
{
    return true;
}

bool captureStart()
{
    std::fputs(hostWindows ? "kradulf6: --capture is not built on Windows yet: record the frames with --record DIR\n"
                           : "kradulf6: --capture runs ffmpeg, which WebAssembly cannot start: record the frames with "
                             "--record DIR\n",
               stderr);
    return false;
}

// No capture ever starts, so nothing is sent and nothing is finished.
bool captureFrame(const std::vector<int16_t>&)
{
    return false;
}

bool captureFinish(bool)
{
    return false;
}
