// recorder.h — the recorder display: the presentation offline, on a virtual clock, as a directory of
// PNG frames with the frame log and audio.wav, or as one video file through ffmpeg (--capture,
// capture.h).
#pragma once

#include "platform/pc.h"

// Its hooks, for main() to hand to platformStart.  The recorder keeps the music's clock itself and
// renders the sound offline; its progress line gives way to the console's lines.
extern const BackendHooks recorderBackend;
