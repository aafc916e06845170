// recorder.h — the recorder backend: the presentation offline, on a virtual clock, as a directory of
// PNG frames with the frame log and audio.wav (--record), or as one video file through ffmpeg
// (--capture, capture.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

// What a video capture shows: the VGA's 720 x 400 raster as the monitor showed it, or the program's
// 160 x 100 picture enlarged by whole numbers.
enum class Look { vgaScreen, pixels };

struct RecorderSettings {
    std::string directory;    // PNG frames, the frame log and audio.wav go here (--record)
    std::string captureFile;  // one video file instead (--capture)
    Look look = Look::vgaScreen;    // capture only
    int32_t width = 0;        // capture only: the video's size
    int32_t height = 0;
    FrameRate frameRate;
    uint64_t frameLimit = 0;  // frames to record before the Escape key is "pressed"
};
extern RecorderSettings recorderSettings;

// Its record, for app/'s table.  --record and --capture choose it.  The recorder keeps the music's
// clock itself and renders the sound offline; its progress line gives way to the console's lines.
extern const Backend recorderBackend;
