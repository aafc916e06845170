// recorder_backend.cpp — the recorder's record: --record and --capture, which choose it, the options of
// both, and the settings they give.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "recorder/capture.h"
#include "recorder/recorder.h"
#include "recorder/recorder_hooks.h"

// Turns the recorder's command-line options into the settings that the recording code reads. The
// order of calls matters: reset sets the defaults and would wipe anything parsed before it, the
// apply functions then check one value each and store it, and finish judges the options together
// and works out the frame limit. Whatever depends on two options waits for finish, so the options
// may come in any order. Throughout, an empty string means success and any other is the message
// for the user. recorder.cpp reads the result from recorderSettings once recording starts.
RecorderSettings recorderSettings;

namespace {

// Which options were given, kept apart from the settings because a default and the same value
// typed by the user look alike there: finish must refuse a stray --seconds 80 but not the default
// 80.
struct OptionsGiven {
    bool fps;
    bool seconds;
    bool native;
    bool look;
    bool size;
    uint64_t nanoseconds;  // --seconds
};
OptionsGiven given;

// An empty name is refused here because file paths are built as the directory, a slash and the
// name, which would then point at the root directory.
std::string applyRecord(const char* value)
{
    if (*value == '\0') {
        return "--record needs a directory";
    }
    recorderSettings.directory = value;
    return {};
}

// A non-empty captureFile is what makes recorderStart take the video path, and what finish takes
// as the sign that --capture was given.
std::string applyCapture(const char* value)
{
    if (!captureFormatKnown(value)) {
        return "--capture needs a file name ending in .mkv, .mp4 or .webm";
    }
    recorderSettings.captureFile = value;
    return {};
}

std::string applyLook(const char* value)
{
    if (std::strcmp(value, "vga") != 0 && std::strcmp(value, "pixels") != 0) {
        return "--look takes vga or pixels";
    }
    // The value is one of the two whole words by now, so its first letter tells them apart.
    recorderSettings.look = *value == 'v' ? Look::vgaScreen : Look::pixels;
    given.look = true;
    return {};
}

// Splits at the first x: 1440x1080 gives 1440 and 1080. Nothing is stored until both halves have
// passed, so a refused value leaves the settings as they were.
std::string applySize(const char* value)
{
    // Even sizes: the H.264 and VP9 pictures are sampled in 2 x 2 blocks of colour.
    const char* x = std::strchr(value, 'x');
    const std::string width = x != nullptr ? std::string(value, x) : std::string();
    uint64_t w = 0, h = 0;
    // The order of the tests matters: a missing x is caught before x + 1 is used, and the parity
    // of w and h is looked at only after both have been parsed.
    if (x == nullptr || !parseDecimalInteger(width.c_str(), 2, 7680, w) || !parseDecimalInteger(x + 1, 2, 4320, h) ||
        w % 2 != 0 || h % 2 != 0) {
        return "--size takes WxH, even numbers up to 7680x4320";
    }
    recorderSettings.width = static_cast<int32_t>(w);
    recorderSettings.height = static_cast<int32_t>(h);
    given.size = true;
    return {};
}

// Takes no value. It writes the same field as applyFps, so the later of the two would silently
// win; finish refuses the pair.
std::string applyNative(const char*)
{
    recorderSettings.frameRate = vgaRefreshRate;
    given.native = true;
    return {};
}

std::string applyFps(const char* value)
{
    uint64_t fps = 0;
    if (!parseDecimalInteger(value, 1, 1000, fps)) {
        return "--fps takes a whole number from 1 to 1000";
    }
    // A rate is a fraction, frames over seconds, so that --native can be exact as well; a whole
    // number goes over 1.
    recorderSettings.frameRate = {static_cast<uint32_t>(fps), 1};
    given.fps = true;
    return {};
}

// Keeps the length in nanoseconds rather than frames, since the rate may still be changed by a
// later option. Zero gets its own test because the parser is given only an upper limit.
std::string applySeconds(const char* value)
{
    uint64_t ns = 0;
    if (!parseDecimalNanoseconds(value, 86400, ns) || ns == 0) {
        return "--seconds takes a number of seconds above 0, at most 86400";
    }
    given.nanoseconds = ns;
    given.seconds = true;
    return {};
}

// The manual text is in raw strings so that roff's backslashes stand as they are. The limits and
// defaults it quotes are repeated from the apply functions, reset and finish, and in the usage
// text below: change them together.
const std::array options = {
    BackendOption{"record", "a directory", true, applyRecord, "-d",
                  R"roff(.BI \-\-record " dir"
Record the presentation offline instead of showing it.
The program runs on a virtual clock that moves on by exactly 1/\fIn\fR second of music time
at every frame, so a recording does not depend on the speed of the machine and is the same every time.
It writes every frame as
.IR dir /frame\- NNNNN .png
(160\(mu100 pixels, the colours on screen),
a log
.IR dir /frames.tsv
(frame number, demo time, music order and row of each frame's moment) and the soundtrack as
.IR dir /audio.wav
(44100 Hz, 16\-bit stereo), rendered in step with the frames:
frame \fIk\fR belongs with the sound at \fIk\fR/\fIn\fR seconds.
The directory is created if needed; the files of an earlier recording in it
(frame\- NNNNN .png, frames.tsv, audio.wav) are removed first, so it never holds two recordings mixed.
The console output goes to standard output, as in a normal run.
While standard error is a terminal, a progress line shows how far the recording has come.
A write that fails (a full disk) ends the recording with one line on standard error and status 1;
a signal (Ctrl\-C, SIGTERM, SIGHUP) ends it with the last frame written whole and every file
in step; the header of
.I audio.wav
is kept true about once a second, so even a killed recording plays.
)roff"},
    BackendOption{"capture", "a file", true, applyCapture, "-f",
                  R"roff(.BI \-\-capture " file"
Record the presentation offline, like
.BR \-\-record ,
straight into one video file with the soundtrack, through
.BR ffmpeg (1),
which must be installed.
Frame \fIk\fR shows music time \fIk\fR/\fIn\fR seconds and carries exactly its share of the sound,
so picture and sound never drift.
The name's extension chooses the format:
.B .mkv
lossless (FFV1 in RGB, FLAC),
.B .mp4
H.264 and AAC (for video sites and players),
.B .webm
VP9 and Opus.
ffmpeg writes a hidden file beside
.IR file ,
which takes its name only when it is complete; a capture that fails (no ffmpeg, ffmpeg refusing
or dying, a full disk, an unwritable path) leaves no file, says why in one line and ends with status 1.
Ctrl\-C ends it early with a valid, shorter file.
)roff"},
    BackendOption{"look", "vga or pixels", false, applyLook, "-W 'vga pixels'",
                  R"roff(.BI \-\-look " look"
With
.BR \-\-capture :
.B vga
(the default) shows the screen as a VGA monitor did, the window's picture:
720\(mu400 dots of 9\-dot character cells, stretched to the size by nearest dots
(default 1440\(mu1080, 4:3).
.B pixels
shows the 160\(mu100 picture enlarged by whole numbers, each pixel a sharp block
(default 640\(mu400).
)roff"},
    BackendOption{"size", "WxH", false, applySize, "-W '1440x1080 1920x1440 960x720 640x400 1280x800'",
                  R"roff(.BI \-\-size " w" x h
With
.BR \-\-capture :
the video's size in pixels, even numbers up to 7680\(mu4320;
with
.B \-\-look pixels
a whole multiple of 160\(mu100.
)roff"},
    BackendOption{"native", nullptr, false, applyNative, nullptr,
                  R"roff(.B \-\-native
With
.B \-\-record
or
.BR \-\-capture :
the VGA's own refresh rate, 70.087 frames per second (28.322 MHz over 900\(mu449 dots),
instead of
.BR \-\-fps .
)roff"},
    BackendOption{"fps", "a whole number from 1 to 1000", false, applyFps, nullptr,
                  R"roff(.BI \-\-fps " n"
With
.B \-\-record
or
.BR \-\-capture :
\fIn\fR frames per second of music time, a whole number from 1 to 1000 (default 60).
)roff"},
    BackendOption{"seconds", "a number of seconds", false, applySeconds, nullptr,
                  R"roff(.BI \-\-seconds " s"
With
.B \-\-record
or
.BR \-\-capture :
stop after \fIs\fR seconds of music time, above 0 and at most 86400 (default 80,
the soundtrack once and a little more).
)roff"},
};

void reset()
{
    recorderSettings = {};
    given = {};
    // Only the length is set, not given.seconds, so the default does not count as an option the
    // user typed.
    given.nanoseconds = 80 * nanosecondsPerSecond;
}

std::string finish(bool chosen)
{
    RecorderSettings& config = recorderSettings;
    if ((given.fps || given.seconds || given.native) && !chosen) {
        return "--fps, --native and --seconds belong to --record and --capture";
    }
    if (given.fps && given.native) {
        return "--fps and --native exclude each other";
    }
    // Being chosen is not enough here, since --record chooses the recorder too; only the capture
    // file tells the two apart.
    if ((given.look || given.size) && config.captureFile.empty()) {
        return "--look and --size belong to --capture";
    }
    // The default size depends on the look, so it waits until here: 1440x1080 for vga, 4 x 160 by
    // 4 x 100 = 640x400 for pixels.
    if (!given.size) {
        config.width = config.look == Look::vgaScreen ? 1440 : 4 * pictureWidth;
        config.height = config.look == Look::vgaScreen ? 1080 : 4 * pictureHeight;
    }
    // 1280x800 passes as 8 times 160x100; 960x720 fails, because 720 leaves 20 over 100.
    if (config.look == Look::pixels && (config.width % pictureWidth != 0 || config.height % pictureHeight != 0)) {
        return "--look pixels needs a size that is a whole multiple of 160x100";
    }
    // Rounded to the nearest frame, at least one.  Seconds times the rate's numerator in whole seconds
    // and in nanoseconds apart, so that nothing leaves 64 bits (86400 s at 283220 / 4041 Hz).
    const FrameRate rate = config.frameRate;
    const uint64_t whole = given.nanoseconds / nanosecondsPerSecond * rate.numerator;
    const uint64_t part = given.nanoseconds % nanosecondsPerSecond * rate.numerator;
    const uint64_t unit = rate.denominator * nanosecondsPerSecond;
    // For 80 s at 283220 / 4041, whole is 22657600: 5606 frames and a remainder of 3754. Scaled to
    // nanoseconds, that remainder plus half a unit makes one more frame, 5607. Only the remainder
    // is scaled, as 86400 s times this numerator in nanoseconds would pass 64 bits. The lower
    // bound of 1 matters for very short lengths: 0.001 s at 60 rounds to 0.
    config.frameLimit = std::max<uint64_t>(
        1, whole / rate.denominator + (whole % rate.denominator * nanosecondsPerSecond + part + unit / 2) / unit);
    return {};
}

}  // namespace

// The extern declaration in recorder.h gives this const object external linkage; without it the
// object would be local to this file.
const Backend recorderBackend{
    .name = "recorder",
    .options = options,
    .usage = "kradulf6 --record DIR [--fps N | --native] [--seconds S]\n"
             "                                record it offline: DIR/frame-NNNNN.png, DIR/frames.tsv,\n"
             "                                DIR/audio.wav (44100 Hz, 16-bit stereo, in step with the frames);\n"
             "                                an earlier recording in DIR is replaced\n"
             "       kradulf6 --capture FILE [--fps N | --native] [--seconds S] [--look vga|pixels] [--size WxH]\n"
             "                                record it offline as one video with the soundtrack, through ffmpeg:\n"
             "                                FILE.mkv lossless (FFV1, FLAC), .mp4 H.264 and AAC, .webm VP9 and Opus\n"
             "                                --fps N      N frames per second of music time (default 60)\n"
             "                                --native     the VGA's 70.087 frames per second\n"
             "                                --seconds S  S seconds (default 80: the soundtrack once and a little more)\n"
             "                                --look vga   the VGA screen with its 9-dot cells (the default),\n"
             "                                             stretched to 4:3 at 1440x1080 unless --size says\n"
             "                                --look pixels  the 160 x 100 picture enlarged by whole numbers\n"
             "                                             (default 640x400; the size a multiple of 160x100)\n",
    .reset = reset,
    .finish = finish,
    .hooks = recorderHooks,
    .cannotRun = [] { return std::string(); },  // files and a clock of its own: it runs anywhere
};
