// capture.h — the recorder's video file (--capture), through ffmpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's name ends in .mkv, .mp4 or .webm, the containers the capture writes (the command line
// refuses any other).
bool captureFormatKnown(const std::string& file);

// captureStart checks the target and starts the encoder; captureFrame sends the picture now on screen
// and the sound that goes with it; captureFinish ends the file: kept under its name when `keep` and the
// encoder succeeded, else removed.  Each prints one line on standard error and returns false on failure.
bool captureStart();
bool captureFrame(const std::vector<int16_t>& sound);
bool captureFinish(bool keep);
