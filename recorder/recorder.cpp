// recorder.cpp — the offline backend: the presentation on a virtual clock that moves by exactly one
// frame of music time at each present, and the soundtrack rendered in step with it: the samples from
// n / fps s to (n + 1) / fps s belong to frame n.  Nothing waits, so a recording is exact and
// repeatable whatever the machine's speed.
//
// It writes either a directory (every frame a PNG, a line of the frame log each, the sound as
// audio.wav, 44100 Hz 16-bit stereo) or, with --capture, one video file through ffmpeg (capture.cpp).
// Any failed write ends the recording: one line on standard error, and the program's status is 1.
// SIGINT, SIGTERM and SIGHUP end it through the program's exit path once the frame being made is
// written whole; audio.wav's header is kept true as the sound grows, so even a killed recording plays.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "recorder/capture.h"
#include "recorder/png_writer.h"
#include "recorder/progress.h"
#include "recorder/recorder.h"
#include "recorder/recorder_hooks.h"
#include "sound/sound.h"

namespace {

// A RIFF file's sizes are 32-bit: past this many bytes of samples (6.7 hours) the sound stops.
constexpr uint64_t wavDataLimit = (0xFFFFFFFFull - 36) / 4 * 4;
constexpr uint64_t wavHeaderBytes = 44;
// About a second of sound between rewrites of the header's sizes.
constexpr uint64_t wavHeaderInterval = static_cast<uint64_t>(audioRate) * 4;

// One frame of a directory recording: the picture's colour numbers and colours, its log line, its sound.
struct FrameFiles {
    uint64_t number;
    std::array<uint8_t, pictureWidth * pictureHeight> numbers;
    std::array<uint32_t, 16> colours;
    std::string logLine;
    std::vector<int16_t> sound;
};

// A directory's files are written by a thread of their own, frame after frame in order, while the
// program renders the next frames: encoding and the file system cost about a third of rendering.  A few
// frames may wait for it; the program waits when more would.  A build without threads (the web build)
// writes each frame's files in line, at the frame.
constexpr size_t framesWaitingAtMost = 8;
struct FrameWriter {
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FrameFiles> waiting;
    bool closing = false;
    std::atomic<bool> failed{false};  // set by the thread, its reason printed; the program then ends
};

struct Recorder {
    bool video;                  // --capture: one video file instead of a directory
    int log = -1;                // frames.tsv
    int wav = -1;                // audio.wav
    uint64_t frames;             // frames shown, and passed before firstFrame; frame n shows music time n / fps
    uint64_t firstFrame;         // the first frame written: the first at or after --from's moment
    uint64_t wavBytes;           // bytes of samples written
    uint64_t wavBytesInHeader;   // what the header says now
    bool failed;                 // a write failed: the recording is ending
    std::vector<int16_t> sound;  // the stream for the frame just shown (video)
    PngWriter png;               // the writer's
    FrameWriter writer;
};
Recorder recorder;

void fail(const std::string& what)
{
    std::fprintf(stderr, "kradulf6: %s: %s\n", what.c_str(), std::strerror(errno));
    recorder.failed = true;
    platformFail();
    keyboardLatch(scanEscape);
}

// The writer's failures: the reason now, the end of the recording at the program's next frame.
void writerFail(const std::string& what)
{
    std::fprintf(stderr, "kradulf6: %s: %s\n", what.c_str(), std::strerror(errno));
    recorder.writer.failed = true;
}

std::string inDirectory(const char* name)
{
    return recorderSettings.directory + "/" + name;
}

void put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v)
{
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

// The 44-byte header of a PCM WAV file holding `dataBytes` bytes of 44100 Hz 16-bit stereo, written at
// the start of the file.
bool writeWavHeader(int fd, uint32_t dataBytes)
{
    std::array<uint8_t, wavHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    put32(&h[4], 36 + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], 1);  // PCM
    put16(&h[22], 2);  // channels
    put32(&h[24], static_cast<uint32_t>(audioRate));
    put32(&h[28], static_cast<uint32_t>(audioRate) * 4);  // bytes a second
    put16(&h[32], 4);   // bytes a frame
    put16(&h[34], 16);  // bits a sample
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], dataBytes);
    return writeAt(fd, h.data(), h.size(), 0);
}

// Every file an earlier recording left: frame-NNNNN.png, frames.tsv and audio.wav.  They are removed
// before a new recording starts, so the directory never holds frames of two recordings.
bool isRecordingFile(const char* name)
{
    if (std::strcmp(name, "frames.tsv") == 0 || std::strcmp(name, "audio.wav") == 0) {
        return true;
    }
    const size_t length = std::strlen(name);
    if (length < 15 || std::strncmp(name, "frame-", 6) != 0 || std::strcmp(name + length - 4, ".png") != 0) {
        return false;
    }
    return std::all_of(name + 6, name + length - 4, [](char c) { return c >= '0' && c <= '9'; });
}

bool removeEarlierRecording(const std::string& dir)
{
    std::vector<std::string> names;
    if (!directoryNames(dir.c_str(), names)) {
        return false;
    }
    for (const std::string& name : names) {
        if (isRecordingFile(name.c_str()) && !removeFile((dir + "/" + name).c_str()) && errno != ENOENT) {
            return false;
        }
    }
    return true;
}

bool startDirectory()
{
    const std::string& dir = recorderSettings.directory;
    if (!makeDirectory(dir.c_str())) {
        std::fprintf(stderr, "kradulf6: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    if (!removeEarlierRecording(dir)) {
        std::fprintf(stderr, "kradulf6: cannot clear the earlier recording in %s: %s\n", dir.c_str(),
                     std::strerror(errno));
        return false;
    }
    const auto create = [](const char* name) {
        return createFile(inDirectory(name).c_str(), CreateMode::replacing);
    };
    static constexpr char logHeader[] = "frame\tdemoTime\tmusicOrder\tmusicRow\n";
    recorder.log = create("frames.tsv");
    if (recorder.log < 0 || !writeFully(recorder.log, logHeader, sizeof logHeader - 1)) {
        std::fprintf(stderr, "kradulf6: cannot write %s: %s\n", inDirectory("frames.tsv").c_str(), std::strerror(errno));
        return false;
    }
    recorder.wav = create("audio.wav");
    if (recorder.wav < 0 || !writeWavHeader(recorder.wav, 0) || lseek(recorder.wav, wavHeaderBytes, SEEK_SET) < 0) {
        std::fprintf(stderr, "kradulf6: cannot write %s: %s\n", inDirectory("audio.wav").c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The stream for the frame just shown, as little-endian samples; appended to audio.wav, whose header
// follows about once a second.
void writeSound(const std::vector<int16_t>& s)
{
    const size_t n = static_cast<size_t>(std::min<uint64_t>(s.size() * 2, wavDataLimit - recorder.wavBytes));
    if (n == 0) {
        return;
    }
    // The machine is little-endian (x86), like the file.
    if (!writeFully(recorder.wav, s.data(), n)) {
        // The header keeps saying what was written whole; the torn end goes.
        const int reason = errno;
        static_cast<void>(ftruncate(recorder.wav, static_cast<off_t>(wavHeaderBytes + recorder.wavBytes)));
        errno = reason;
        writerFail("cannot write " + inDirectory("audio.wav"));
        return;
    }
    recorder.wavBytes += n;
    if (recorder.wavBytes - recorder.wavBytesInHeader >= wavHeaderInterval) {
        if (!writeWavHeader(recorder.wav, static_cast<uint32_t>(recorder.wavBytes))) {
            writerFail("cannot write " + inDirectory("audio.wav"));
            return;
        }
        recorder.wavBytesInHeader = recorder.wavBytes;
    }
}

// The writer's work: a frame's PNG, its log line, its sound.
void writeFrameFiles(FrameFiles& frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(frame.number));
    if (!pngEncodeIndexed(recorder.png, pictureWidth, pictureHeight, frame.numbers.data(), frame.colours.data(), 16)) {
        errno = ENOMEM;
        writerFail("cannot write " + inDirectory(name));
        return;
    }
    if (!writeFile(recorder.png.file, inDirectory(name))) {
        writerFail("cannot write " + inDirectory(name));
        return;
    }
    if (!writeFully(recorder.log, frame.logLine.data(), frame.logLine.size())) {
        removeFile(inDirectory(name).c_str());  // the log and the frames stay in step
        writerFail("cannot write " + inDirectory("frames.tsv"));
        return;
    }
    writeSound(frame.sound);
}

// The writer's thread, where the build has threads.
[[maybe_unused]] void writerLoop()
{
    FrameWriter& w = recorder.writer;
    for (;;) {
        std::unique_lock<std::mutex> hold(w.lock);
        w.changed.wait(hold, [] { return !recorder.writer.waiting.empty() || recorder.writer.closing; });
        if (w.waiting.empty()) {
            return;
        }
        FrameFiles frame = std::move(w.waiting.front());
        w.waiting.pop_front();
        hold.unlock();
        w.changed.notify_all();
        if (!w.failed) {  // after a failure the rest is dropped: the files end where they agree
            writeFrameFiles(frame);
        }
    }
}

// frames * 44100 / fps: the music time shown so far, the music kit's clock while recording.
int64_t recorderElapsedSamples()
{
    return frameMoment(recorder.frames, recorderSettings.frameRate);
}

FrameRate recorderFrameRate()
{
    return recorderSettings.frameRate;
}

void queueDirectoryFrame()
{
    FrameFiles frame;
    frame.number = recorder.frames;
    vgaRenderColourNumbers(frame.numbers);
    frame.colours = vgaAttributeColours();
    // demoTime is the timer in the program's units.
    const uint32_t position = musicKitPosition();
    char line[96];
    std::snprintf(line, sizeof line, "%llu\t%lld\t%u\t%u\n", static_cast<unsigned long long>(recorder.frames),
                  static_cast<long long>(musicKitTimer() / clocksPerDemoTimeUnit), position >> 8, position & 255);
    frame.logLine = line;
    ++recorder.frames;
    musicKitRenderOffline(recorderElapsedSamples(), frame.sound);
    FrameWriter& w = recorder.writer;
    if constexpr (hostThreads) {
        {
            std::unique_lock<std::mutex> hold(w.lock);
            w.changed.wait(hold, [] { return recorder.writer.waiting.size() < framesWaitingAtMost; });
            w.waiting.push_back(std::move(frame));
        }
        w.changed.notify_all();
    } else {
        writeFrameFiles(frame);
    }
    if (w.failed) {
        recorder.failed = true;
        platformFail();
        keyboardLatch(scanEscape);
    }
}

void writeVideoFrame()
{
    ++recorder.frames;
    recorder.sound.clear();
    musicKitRenderOffline(recorderElapsedSamples(), recorder.sound);
    if (!captureFrame(recorder.sound)) {
        recorder.failed = true;
        platformFail();
        keyboardLatch(scanEscape);
    }
}

bool recorderStart()
{
    // SIGINT, SIGTERM and SIGHUP read as Escape (app/signals.cpp): the frame being made is finished, then
    // the program leaves through its exit path.  A dead ffmpeg is an error on its pipe (SIGPIPE is
    // ignored there too), not the end of the program.
    recorder.video = !recorderSettings.captureFile.empty();
    // Files and the frame log are numbered as in a recording from the start: frame n is the same frame.
    recorder.firstFrame = firstFrameFrom(platformStartSample(), recorderSettings.frameRate);
    recorder.frames = recorder.firstFrame;
    if (recorder.video) {
        return captureStart();
    }
    if (!startDirectory()) {
        return false;
    }
    if constexpr (hostThreads) {
        recorder.writer.thread = std::thread(writerLoop);
    }
    return true;
}

void recorderFrameDone()
{
    if (recorder.failed) {
        return;
    }
    if (recorder.video) {
        writeVideoFrame();
    } else {
        queueDirectoryFrame();
    }
    const RecorderSettings& config = recorderSettings;
    progressUpdate(recorder.frames - recorder.firstFrame, config.frameLimit,
                   static_cast<double>(recorderElapsedSamples()) / static_cast<double>(audioRate));
    if (recorder.frames - recorder.firstFrame >= config.frameLimit) {
        keyboardLatch(scanEscape);  // the recording is complete: the program ends through its exit path
    }
}

void recorderShutdown()
{
    progressClear();
    if (recorder.video) {
        if (!captureFinish(!recorder.failed)) {
            platformFail();
        }
        return;
    }
    // The frames still waiting are written before the files are closed.
    FrameWriter& w = recorder.writer;
    if (w.thread.joinable()) {
        {
            const std::lock_guard<std::mutex> hold(w.lock);
            w.closing = true;
        }
        w.changed.notify_all();
        w.thread.join();
    }
    if (w.failed) {
        recorder.failed = true;
        platformFail();
    }
    if (recorder.log >= 0) {
        if (close(recorder.log) != 0 && !recorder.failed) {
            fail("cannot write " + inDirectory("frames.tsv"));
        }
        recorder.log = -1;
    }
    if (recorder.wav >= 0) {
        if (recorder.wavBytes != recorder.wavBytesInHeader &&
            !writeWavHeader(recorder.wav, static_cast<uint32_t>(recorder.wavBytes)) && !recorder.failed) {
            fail("cannot write " + inDirectory("audio.wav"));
        }
        if (close(recorder.wav) != 0 && !recorder.failed) {
            fail("cannot write " + inDirectory("audio.wav"));
        }
        recorder.wav = -1;
    }
    pngWriterFree(recorder.png);
}

// The recorder shows no mode changes: every frame it writes is the picture as it stands.
const BackendHooks hooks{
    .start = recorderStart,
    .pictureModeChanged = nullptr,
    .frameDone = recorderFrameDone,
    .shutdown = recorderShutdown,
    .musicClock = recorderElapsedSamples,
    .frameRate = recorderFrameRate,
    .playsSound = false,
    .restoreForSignal = nullptr,
    .retakeAfterStop = nullptr,
    .clearForConsole = progressClear,
    .consoleWritten = nullptr,
};

}  // namespace

const BackendHooks* recorderHooks()
{
    return &hooks;
}
