// terminal.cpp — the terminal backend: the emulated screen shown in the terminal the program runs in.
//
// While the program is in its 80 x 100 picture mode the terminal is on its alternate screen with the
// cursor hidden and input unbuffered without echo; when the program returns to text mode 3 (its exit),
// all of that is undone before "dork!" is printed.  restoreTerminal is the one way back to the user's
// terminal: the exit, and every signal (signals.cpp) through terminalRestoreForSignal; after a stop
// terminalRetakeAfterStop takes the terminal again and the next frame repaints it whole.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/platform.h"
#include "platform/scanout_clock.h"
#include "platform/terminal_encoder.h"

namespace {

constexpr int64_t scanOutPeriodNs = 1000000000 / 60;  // at most 60 pictures a second
constexpr char enterPicture[] = "\x1b[?1049h\x1b[?25l";
constexpr char leavePicture[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

struct TerminalState {
    bool inputIsTerminal;
    termios savedInput;
    volatile std::sig_atomic_t pictureWanted;  // the program is in its picture mode
    volatile std::sig_atomic_t pictureShown;   // the alternate screen is up (read by signal handlers)
    volatile std::sig_atomic_t resized;
    volatile std::sig_atomic_t resumed;        // back from a stop: the frame being written is dropped
    ColourMode colourMode;
    TerminalEncoder encoder;
    Picture picture;
    ScanOutClock scanOut;
};
TerminalState terminal;

void setRawInput()
{
    if (!terminal.inputIsTerminal) {
        return;
    }
    termios raw = terminal.savedInput;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // signals (Ctrl-C) stay on
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Async-signal-safe: leaves the picture and gives the terminal its settings back.
void restoreTerminal()
{
    if (terminal.pictureShown) {
        writeFully(STDOUT_FILENO, leavePicture, sizeof leavePicture - 1);
        terminal.pictureShown = 0;
    }
    if (terminal.inputIsTerminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedInput);
    }
}

void onResize(int)
{
    terminal.resized = 1;
}

void installHandler(int signal, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void relayout()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        size.ws_col = pictureWidth;
        size.ws_row = pictureHeight / 2;
    }
    terminalEncoderReset(terminal.encoder, terminalLayoutFor(size.ws_col, size.ws_row), terminal.colourMode);
}

// Keys typed since the last frame, as scan codes: a lone Escape byte is Escape, an escape sequence
// (cursor keys and the like) is skipped whole, a printable character is its key's make code.
void readKeys()
{
    if (!terminal.inputIsTerminal) {
        return;
    }
    char bytes[256];
    // Only what is there: should the input be canonical again (a shell that took the terminal while
    // the program was stopped), a read would wait for a whole line.
    for (pollfd ready{STDIN_FILENO, POLLIN, 0}; poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;) {
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == 0x1B && i + 1 < n && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
                i += 2;
                while (i < n && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) {
                    ++i;
                }
                continue;
            }
            if (const uint8_t code = scanCodeOfCharacter(bytes[i]); code != 0) {
                keyboardLatch(code);
            }
        }
    }
}

// A frame cut by a stop is dropped: the terminal was given back and taken again since its first bytes,
// and the next frame repaints it whole.
void writeFrame(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size() && terminal.resumed == 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void terminalRestoreForSignal()
{
    restoreTerminal();
}

void terminalRetakeAfterStop()
{
    setRawInput();
    if (terminal.pictureWanted) {
        writeFully(STDOUT_FILENO, enterPicture, sizeof enterPicture - 1);
        terminal.pictureShown = 1;
    }
    terminal.resumed = 1;
}

bool terminalStart()
{
    terminal.inputIsTerminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal.savedInput) == 0;
    const char* colourTerm = std::getenv("COLORTERM");
    const bool trueColour =
        colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
    terminal.colourMode = trueColour ? ColourMode::trueColour : ColourMode::palette256;
    // No echo from the start: keys pressed during start-up must not scribble on the console.
    setRawInput();
    installHandler(SIGWINCH, onResize, SA_RESTART);
    return true;
}

void terminalDisplayChanged()
{
    terminal.pictureWanted = vgaPictureMode() ? 1 : 0;
    if (vgaPictureMode() && !terminal.pictureShown) {
        writeFully(STDOUT_FILENO, enterPicture, sizeof enterPicture - 1);
        terminal.pictureShown = 1;
        relayout();
        scanOutClockStart(terminal.scanOut, scanOutPeriodNs);
    } else if (!vgaPictureMode() && terminal.pictureShown) {
        writeFully(STDOUT_FILENO, leavePicture, sizeof leavePicture - 1);
        terminal.pictureShown = 0;
    }
}

void terminalFrameDone()
{
    readKeys();
    if (!terminal.pictureShown) {
        return;
    }
    if (terminal.resized || terminal.resumed) {
        terminal.resized = 0;
        terminal.resumed = 0;
        relayout();
    }
    vgaRenderPicture(terminal.picture);
    const std::string& bytes = terminalEncodeFrame(terminal.encoder, terminal.picture);
    waitForScanOut(terminal.scanOut);  // as a wait for vertical retrace
    writeFrame(bytes);
}

void terminalShutdown()
{
    restoreTerminal();
}
