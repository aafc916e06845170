// recorded_show.h — the frames of a recorded show, as the terminal encoder takes them.
//
// The real binary records the show (PNG frames of the 160 x 100 picture); each frame becomes colour
// numbers and 16 colours again.  The recording does not keep the VGA's attribute numbers, so every
// frame numbers its colours by brightness: a flash that brightens the palette keeps the numbers, as
// the program's own shade ramps do.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "picture_file.h"
#include "terminal/terminal_encoder.h"
#include "process.h"

inline bool screenFrameOf(const std::vector<uint32_t>& rgb, ScreenFrame& frame)
{
    std::vector<uint32_t> distinct(rgb);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() > 16) {
        return false;
    }
    const auto brightness = [](uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255); };
    std::stable_sort(distinct.begin(), distinct.end(),
                     [&](uint32_t a, uint32_t b) { return brightness(a) < brightness(b); });
    frame.colours.fill(distinct.empty() ? 0 : distinct.back());
    std::copy(distinct.begin(), distinct.end(), frame.colours.begin());
    for (size_t i = 0; i < rgb.size(); ++i) {
        frame.colourNumbers[i] = static_cast<uint8_t>(
            std::lower_bound(distinct.begin(), distinct.end(), rgb[i],
                             [&](uint32_t a, uint32_t b) { return brightness(a) < brightness(b) || (brightness(a) == brightness(b) && a < b); }) -
            distinct.begin());
    }
    return true;
}

// Records `seconds` of the show at `fps` in a temporary directory and reads its frames back; empty
// (with `error` set) when that fails.
inline std::vector<ScreenFrame> recordShow(int fps, int seconds, std::string& error)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, binary() + " --record out --fps " + std::to_string(fps) + " --seconds " +
                                            std::to_string(seconds));
    std::vector<ScreenFrame> frames;
    if (r.status != 0) {
        error = "recording failed: " + r.err;
        return frames;
    }
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "out/frame-%05d.png", n);
        int32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        if (!readPicturePng((dir.path / name).string(), width, height, pixels)) {
            break;
        }
        ScreenFrame frame{};
        if (width != screenFrameWidth || height != screenFrameHeight || !screenFrameOf(pixels, frame)) {
            error = std::string(name) + " is not a 160 x 100 picture in 16 colours";
            frames.clear();
            break;
        }
        frames.push_back(frame);
    }
    if (frames.empty() && error.empty()) {
        error = "no frames recorded";
    }
    return frames;
}
