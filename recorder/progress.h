// progress.h — the recorder's progress line on standard error, when that is a terminal (progress.cpp).
#pragma once

#include <cstdint>

// `done` of `total` frames, `musicSeconds` of music recorded: redrawn five times a second and at
// the last frame.
void progressUpdate(uint64_t done, uint64_t total, double musicSeconds);
// Takes the line away, if one is shown.
void progressClear();
