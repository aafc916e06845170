// capture.cpp — the recorder's video file: every frame and its share of the sound go straight to
// ffmpeg, which runs as a child process and reads raw pictures on its standard input and raw PCM on a
// second pipe.  Nothing touches the disk but ffmpeg's output, which goes to a hidden name beside the
// target and is renamed over it only when ffmpeg has finished the file: a failed or killed capture
// never leaves a half-written file under the name asked for.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "recorder/capture.h"
#include "recorder/recorder.h"
#include "sound/sound.h"

extern char** environ;

namespace {

// What waits for ffmpeg on one pipe: whole buffers, the first of them sent up to `sent`.
struct Outgoing {
    std::deque<std::vector<uint8_t>> queue;
    size_t sent;
};

struct Capture {
    std::string target;     // the file asked for
    std::string temporary;  // where ffmpeg writes it
    pid_t encoder = -1;
    int video = -1;         // ffmpeg's standard input: bgr0 pictures
    int audio = -1;         // ffmpeg's fd 3: s16le stereo at 44100 Hz
    int messages = -1;      // ffmpeg's standard error, kept in memory for the one line we report
    std::vector<int> columnOf;  // source column of every column of the video
    VgaRaster raster;
    std::array<uint32_t, pictureWidth * pictureHeight> picture;
    std::vector<uint32_t> frame;  // the picture at the video's size
    Outgoing pictures;
    Outgoing sound;
    size_t picturesAhead;  // pictures that may wait for ffmpeg before the program waits for it
    std::vector<std::vector<uint8_t>> spare;  // buffers ffmpeg has taken, for the next pictures
};
Capture capture;

// ffmpeg's arguments for the container the file's name asks for; empty for a name ffmpeg is not
// asked to guess.
std::vector<std::string> formatArguments(const std::string& name)
{
    const auto endsWith = [&name](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
    };
    // Pictures are RGB; the YUV codecs get BT.709 at video range, tagged so that players agree.
    const std::vector<std::string> yuv = {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                          "-colorspace", "bt709", "-color_primaries", "bt709",
                                          "-color_trc", "bt709", "-color_range", "tv"};
    std::vector<std::string> a;
    if (endsWith(".mkv")) {
        // Lossless: FFV1 keeps the RGB pixels exactly; every frame a key frame, sliced for threads.
        a = {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1", "-pix_fmt", "bgr0",
             "-c:a", "flac", "-f", "matroska"};
    } else if (endsWith(".mp4")) {
        // Flat shades and sharp cell edges: a low rate factor keeps them free of blocks and ringing.
        a = {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-tune", "animation"};
        a.insert(a.end(), yuv.begin(), yuv.end());
        a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"});
    } else if (endsWith(".webm")) {
        a = {"-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", "-row-mt", "1", "-deadline", "good", "-cpu-used", "4"};
        a.insert(a.end(), yuv.begin(), yuv.end());
        a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k", "-f", "webm"});
    }
    return a;
}

// The last line ffmpeg wrote on its standard error.
std::string encoderMessage()
{
    if (capture.messages < 0) {
        return {};
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = pread(capture.messages, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    const size_t start = text.find_last_of("\r\n");
    return start == std::string::npos ? text : text.substr(start + 1);
}

void closeDescriptor(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Waits for ffmpeg; true when it finished the file.  `patience` bounds the wait for one that is being
// given up (then it is killed); 0 waits as long as it takes to finish the file.
bool encoderSucceeded(int patienceMs = 0)
{
    if (capture.encoder < 0) {
        return false;
    }
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; done <= 0; waited += 10) {
        done = waitpid(capture.encoder, &status, patienceMs > 0 ? WNOHANG : 0);
        if (done < 0 && errno != EINTR) {
            break;
        }
        if (done == 0) {
            if (waited >= patienceMs) {
                kill(capture.encoder, SIGKILL);
                patienceMs = 0;  // and now wait for it to go
            } else {
                usleep(10000);
            }
        }
    }
    capture.encoder = -1;
    return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void reportEncoderFailure()
{
    const std::string why = encoderMessage();
    std::fprintf(stderr, "kradulf6: ffmpeg could not write %s%s%s\n", capture.target.c_str(), why.empty() ? "" : ": ",
                 why.c_str());
}

// ffmpeg stopped taking what it is sent: it is told to end, its reason is reported and its file goes.
void abandonEncoder()
{
    closeDescriptor(capture.video);
    closeDescriptor(capture.audio);
    encoderSucceeded(2000);  // with both inputs at their end it leaves at once; if not, it is killed
    reportEncoderFailure();
    unlink(capture.temporary.c_str());
    closeDescriptor(capture.messages);
}

// Moves a descriptor above the standard three and the one ffmpeg reads sound on, so that the child's
// dup2 onto 0 and 3 never finds its source already in place (and keeping close-on-exec).
int highDescriptor(int fd)
{
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

bool startEncoder(const std::vector<std::string>& format)
{
    const RecorderSettings& config = recorderSettings;
    int videoPipe[2], audioPipe[2];
    if (pipe2(videoPipe, O_CLOEXEC) != 0 || pipe2(audioPipe, O_CLOEXEC) != 0) {
        return false;
    }
    for (int* fd : {&videoPipe[0], &videoPipe[1], &audioPipe[0], &audioPipe[1]}) {
        *fd = highDescriptor(*fd);
    }
    // A megabyte of pipe lets ffmpeg take whole pictures at a time (the system may allow less).
    fcntl(videoPipe[1], F_SETPIPE_SZ, 1 << 20);
    capture.messages = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    if (capture.messages >= 0) {
        capture.messages = highDescriptor(capture.messages);
    }

    const std::string size = std::to_string(config.width) + "x" + std::to_string(config.height);
    const std::string rate = std::to_string(config.frameRate.numerator) + "/" + std::to_string(config.frameRate.denominator);
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pixel_format", "bgr0", "-video_size", size,
                                     "-framerate", rate, "-thread_queue_size", "64", "-probesize", "32",
                                     "-analyzeduration", "0", "-i", "pipe:0",
                                     "-f", "s16le", "-ar", std::to_string(audioRate), "-ac", "2",
                                     "-thread_queue_size", "64", "-probesize", "32", "-analyzeduration", "0",
                                     "-i", "/dev/fd/3", "-map", "0:v", "-map", "1:a"};
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(capture.temporary);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, videoPipe[0], 0);
    posix_spawn_file_actions_adddup2(&files, audioPipe[0], 3);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    if (capture.messages >= 0) {
        posix_spawn_file_actions_adddup2(&files, capture.messages, 2);
    }
    // A process group of its own: Ctrl-C reaches only the program, which then ends the file properly.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal);
    }
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int spawned = posix_spawnp(&capture.encoder, "ffmpeg", &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(videoPipe[0]);
    close(audioPipe[0]);
    capture.video = videoPipe[1];
    capture.audio = audioPipe[1];
    if (spawned != 0) {
        capture.encoder = -1;
        errno = spawned;
        return false;
    }
    fcntl(capture.video, F_SETFL, O_NONBLOCK);
    fcntl(capture.audio, F_SETFL, O_NONBLOCK);
    // Pictures enough to cover two packets of sound, and two more.
    const uint64_t samplesPerFrame =
        std::max<uint64_t>(1, audioRate * config.frameRate.denominator / config.frameRate.numerator);
    capture.picturesAhead = static_cast<size_t>(2048 / samplesPerFrame + 2);
    return true;
}

// ffmpeg only speaks on an error (-loglevel error).  After a failed write it may wait for the end of an
// input before it exits, while the program waits for it to read: so a pause in its reading with a
// message said is its failure.
constexpr int stallCheckMs = 250;

bool encoderComplained()
{
    struct stat messages {};
    return capture.messages >= 0 && fstat(capture.messages, &messages) == 0 && messages.st_size > 0;
}

// Sends what ffmpeg will take now, from both pipes.  ffmpeg reads the pictures alone while it looks at
// the first of them, then the first packet of sound alone (1024 samples): the pictures covering that
// much sound may wait in memory, so neither process can end up waiting for the other.  With more
// pictures waiting than that (ffmpeg encoding slower than the program renders) this waits for
// ffmpeg; with `all` it sends everything.  False when ffmpeg no longer reads.
bool sendToEncoder(bool all)
{
    for (;;) {
        const bool mustWait = all ? !capture.pictures.queue.empty() || !capture.sound.queue.empty()
                                  : capture.pictures.queue.size() > capture.picturesAhead;
        if (all && capture.pictures.queue.empty()) {
            closeDescriptor(capture.video);  // the end of the pictures
        }
        if (all && capture.sound.queue.empty()) {
            closeDescriptor(capture.audio);
        }
        pollfd wanted[2] = {{capture.pictures.queue.empty() ? -1 : capture.video, POLLOUT, 0},
                            {capture.sound.queue.empty() ? -1 : capture.audio, POLLOUT, 0}};
        const int ready = poll(wanted, 2, mustWait ? stallCheckMs : 0);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            if (!mustWait && ready == 0) {
                return true;
            }
            if (encoderComplained()) {
                return false;
            }
            continue;
        }
        for (const auto& [p, out] : {std::pair{wanted[0], &capture.pictures}, std::pair{wanted[1], &capture.sound}}) {
            if (p.fd < 0 || p.revents == 0) {
                continue;
            }
            std::vector<uint8_t>& front = out->queue.front();
            const ssize_t n = write(p.fd, front.data() + out->sent, front.size() - out->sent);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
            out->sent += static_cast<size_t>(std::max<ssize_t>(n, 0));
            if (out->sent == front.size()) {
                if (out == &capture.pictures) {
                    capture.spare.push_back(std::move(front));
                }
                out->queue.pop_front();
                out->sent = 0;
            }
        }
    }
}

// The picture now on screen at the video's size: the VGA raster or the 160 x 100 picture, each dot
// taken by nearest position (whole-number enlargements repeat every pixel exactly).
void renderFrame()
{
    const RecorderSettings& config = recorderSettings;
    const bool vgaLook = config.look == Look::vgaScreen;
    const uint32_t* source = capture.picture.data();
    int sourceWidth = pictureWidth, sourceHeight = pictureHeight;
    if (vgaLook) {
        vgaRenderRaster(capture.raster);
        source = capture.raster.data();
        sourceWidth = rasterWidth;
        sourceHeight = rasterHeight;
    } else {
        vgaRenderPicture(capture.picture);
    }
    const auto width = static_cast<size_t>(config.width);
    if (capture.columnOf.size() != width) {
        capture.columnOf.resize(width);
        for (size_t x = 0; x < width; ++x) {
            capture.columnOf[x] = static_cast<int>(static_cast<int64_t>(x) * sourceWidth / config.width);
        }
        capture.frame.resize(width * static_cast<size_t>(config.height));
    }
    int previousRow = -1;
    for (int y = 0; y < config.height; ++y) {
        uint32_t* out = &capture.frame[static_cast<size_t>(y) * width];
        const int row = static_cast<int>(static_cast<int64_t>(y) * sourceHeight / config.height);
        if (row == previousRow) {
            std::copy(out - width, out, out);
            continue;
        }
        const uint32_t* in = source + static_cast<size_t>(row) * static_cast<size_t>(sourceWidth);
        for (size_t x = 0; x < width; ++x) {
            out[x] = in[capture.columnOf[x]];
        }
        previousRow = row;
    }
}

}  // namespace

bool captureFormatKnown(const std::string& file)
{
    return !formatArguments(file).empty();
}

bool captureStart()
{
    capture.target = recorderSettings.captureFile;
    const std::vector<std::string> format = formatArguments(capture.target);
    struct stat existing {};
    if (stat(capture.target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        std::fprintf(stderr, "kradulf6: cannot write %s: it is a directory\n", capture.target.c_str());
        return false;
    }
    // The hidden name beside the target, so that the rename at the end stays within one file system.
    const size_t slash = capture.target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : capture.target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? capture.target : capture.target.substr(slash + 1);
    std::string pattern = directory + "." + name + ".XXXXXX";
    const int reserved = mkstemp(pattern.data());
    if (reserved < 0) {
        std::fprintf(stderr, "kradulf6: cannot write %s: %s\n", capture.target.c_str(), std::strerror(errno));
        return false;
    }
    // ffmpeg writes into the file as it is, so it gets the permissions a new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(reserved, 0666 & ~mask);
    close(reserved);
    capture.temporary = pattern;
    if (!startEncoder(format)) {
        const int reason = errno;
        unlink(capture.temporary.c_str());
        if (reason == ENOENT) {
            std::fputs("kradulf6: --capture needs ffmpeg, and there is none on PATH\n", stderr);
        } else {
            std::fprintf(stderr, "kradulf6: cannot start ffmpeg: %s\n", std::strerror(reason));
        }
        closeDescriptor(capture.video);
        closeDescriptor(capture.audio);
        closeDescriptor(capture.messages);
        return false;
    }
    return true;
}

bool captureFrame(const std::vector<int16_t>& sound)
{
    renderFrame();
    // bgr0 is the little-endian byte order of 0x00RRGGBB; so are the samples (x86).
    std::vector<uint8_t> picture;
    if (!capture.spare.empty()) {
        picture = std::move(capture.spare.back());
        capture.spare.pop_back();
    }
    const auto* dots = reinterpret_cast<const uint8_t*>(capture.frame.data());
    picture.assign(dots, dots + capture.frame.size() * 4);
    capture.pictures.queue.push_back(std::move(picture));
    const auto* samples = reinterpret_cast<const uint8_t*>(sound.data());
    capture.sound.queue.emplace_back(samples, samples + sound.size() * 2);
    if (!sendToEncoder(false)) {
        abandonEncoder();
        return false;
    }
    return true;
}

bool captureFinish(bool keep)
{
    if (capture.encoder < 0) {
        return false;  // already failed and reported
    }
    if (!sendToEncoder(true)) {
        abandonEncoder();
        return false;
    }
    const bool finished = encoderSucceeded();
    bool ok = keep && finished;
    if (keep && !finished) {
        reportEncoderFailure();
    }
    if (ok && rename(capture.temporary.c_str(), capture.target.c_str()) != 0) {
        std::fprintf(stderr, "kradulf6: cannot write %s: %s\n", capture.target.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        unlink(capture.temporary.c_str());
    }
    closeDescriptor(capture.messages);
    return ok;
}
