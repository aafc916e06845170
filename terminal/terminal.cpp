// terminal.cpp — the terminal backend: the emulated screen shown in the terminal the program runs in.
//
// While the program is in its 80 x 100 picture mode the terminal is on its alternate screen with the
// cursor hidden and input unbuffered without echo; when the program returns to text mode 3 (its exit),
// all of that is undone before "dork!" is printed.  restoreTerminal is the one way back to the user's
// terminal: the exit, and every signal (app/signals.cpp) through terminalRestoreForSignal; after a stop
// terminalRetakeAfterStop takes the terminal again and the next frame repaints it whole.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "platform/scanout_clock.h"
#include "terminal/terminal.h"
#include "terminal/terminal_encoder.h"
#include "terminal/terminal_input.h"

namespace {

constexpr int64_t scanOutPeriodNs = 1000000000 / 60;  // at most 60 pictures a second
constexpr int answerWaitMs = 500;                      // for the start-up queries and the last answers
constexpr int quietMs = 100;                           // no more input for this long: nothing is on its way
// A frame waits for the answer to the status request after the last one; a terminal that never
// answered is not waited for after this long, one that did is given longer before it is written to
// again regardless.
constexpr int64_t silentTerminalNs = 2000000000;
constexpr int64_t busyTerminalNs = 5000000000;
constexpr int framesInFlight = 2;  // written and not yet answered
constexpr char enterPicture[] = "\x1b[?1049h\x1b[?25l";
constexpr char paletteReset[] = "\x1b]104\x1b\\";
constexpr char leavePicture[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char colourQuery[] = "\x1b]4;1;?\x1b\\\x1b[c";  // colour 1, then the device attributes
constexpr char statusRequest[] = "\x1b[5n";             // answered with ESC [ 0 n once all before it is shown

struct TerminalState {
    bool inputIsTerminal;
    termios savedInput;
    volatile std::sig_atomic_t pictureWanted; // the program is in its picture mode
    volatile std::sig_atomic_t pictureShown;  // the alternate screen is up (read by signal handlers)
    volatile std::sig_atomic_t paletteSet;    // the terminal's 16 colours are the DAC's, not its own
    volatile std::sig_atomic_t resized;
    volatile std::sig_atomic_t resumed;       // back from a stop: the frame being written is dropped
    // Since a stop the count of answers is not to be trusted: an answer to a request from before it
    // may still come (or may have gone to the shell), so the way out drops input until it is quiet.
    volatile std::sig_atomic_t answersUncounted;
    // The colour query went out at the start and its answers are read when the picture comes up, so
    // their way back overlaps the start-up's work instead of holding it up.
    volatile std::sig_atomic_t colourQueryPending;
    ColourMode colourMode;
    TerminalInput input;
    TerminalEncoder encoder;
    ScreenFrame frame;
    std::string output;
    ScanOutClock scanOut;
    // Pacing by the terminal: a frame is written only while at most one before it is unanswered, so
    // about one frame waits in the terminal's queue and the picture stays with the music, while the
    // answer's way back (through tmux, ssh) overlaps the next frame.
    bool unanswered;          // the first request found no answer in time: the terminal is not waited for
    int statusRequests;       // requests sent; answers are counted by the input
    int64_t requestSentNs;    // when the last one went out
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

// Async-signal-safe, like the two below: the alternate screen with the cursor hidden.
void enterPictureScreen()
{
    writeFully(STDOUT_FILENO, enterPicture, sizeof enterPicture - 1);
    terminal.pictureShown = 1;
}

// The terminal's own colours come back before its screen does.
void leavePictureScreen()
{
    if (terminal.paletteSet) {
        writeFully(STDOUT_FILENO, paletteReset, sizeof paletteReset - 1);
        terminal.paletteSet = 0;
    }
    writeFully(STDOUT_FILENO, leavePicture, sizeof leavePicture - 1);
    terminal.pictureShown = 0;
}

// Async-signal-safe: while answers to status requests are still on their way, reads and drops
// everything until the terminal has been quiet for a moment, so that no answer reaches the shell.
void dropLateAnswers()
{
    if (!terminal.inputIsTerminal ||
        (terminal.input.statusAnswers >= terminal.statusRequests && terminal.answersUncounted == 0 &&
         (terminal.colourQueryPending == 0 || terminal.input.attributesAnswered))) {
        return;
    }
    char bytes[256];
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (poll(&in, 1, quietMs) > 0 && read(STDIN_FILENO, bytes, sizeof bytes) > 0) {
    }
}

// Leaves the picture and gives the terminal its settings back: every way out goes through here.
void restoreTerminal()
{
    if (terminal.pictureShown) {
        leavePictureScreen();
    }
    if (terminal.inputIsTerminal) {
        dropLateAnswers();
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedInput);
    }
}

void onResize(int)
{
    terminal.resized = 1;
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

// Everything the terminal has sent so far; with a wait, until `done` holds or the time is up.
template <class Done>
void readInput(int waitMs, Done done)
{
    if (!terminal.inputIsTerminal) {
        return;
    }
    const int64_t deadline = monotonicNowNs() + int64_t{waitMs} * 1000000;
    char bytes[256];
    for (;;) {
        // Only what is there: should the input be canonical again (a shell that took the terminal while
        // the program was stopped), a read would wait for a whole line.
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const bool readable = poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
        const ssize_t n = readable ? read(STDIN_FILENO, bytes, sizeof bytes) : 0;
        if (n > 0) {
            terminalInputFeed(terminal.input, bytes, static_cast<size_t>(n));
            continue;
        }
        const int64_t left = deadline - monotonicNowNs();
        if ((n < 0 && errno != EINTR && errno != EAGAIN) || done() || left <= 0) {
            return;
        }
        pollfd in{STDIN_FILENO, POLLIN, 0};
        poll(&in, 1, static_cast<int>(left / 1000000) + 1);
    }
}

// Keys typed since the last frame, and the terminal's answers.
void readKeys()
{
    readInput(0, [] { return true; });
    terminalInputIdle(terminal.input);
}

// Palette mode needs a terminal that answers an OSC 4 query (and so, by the terminals that do, sets
// its colours with OSC 4 too).  Every terminal answers the device-attributes query that follows, after
// the colour if it knows the query, so the wait ends as soon as the answers are in, and none is left
// behind for the keyboard.  The query goes out when the terminal is taken; the answers are awaited
// when the picture comes up, and every way out before that reads them too.
// The mode for a terminal that does not answer the colour query: its COLORTERM says whether it takes
// 24-bit colours.
ColourMode modeWithoutAnswer()
{
    const char* colourTerm = std::getenv("COLORTERM");
    const bool trueColour =
        colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
    return trueColour ? ColourMode::trueColour : ColourMode::indexed256;
}

// The mode as far as it is known when the terminal is taken; for auto on a terminal the query goes out
// and modeFromAnswers decides.
ColourMode startColourChoice(TerminalColours wanted)
{
    switch (wanted) {
    case TerminalColours::palette: return ColourMode::palette;
    case TerminalColours::trueColour: return ColourMode::trueColour;
    case TerminalColours::indexed256: return ColourMode::indexed256;
    case TerminalColours::automatic: break;
    }
    if (terminal.inputIsTerminal) {
        terminal.colourQueryPending = 1;
        writeFully(STDOUT_FILENO, colourQuery, sizeof colourQuery - 1);
    }
    return modeWithoutAnswer();
}

ColourMode modeFromAnswers()
{
    readInput(answerWaitMs, [] { return terminal.input.attributesAnswered; });
    terminal.colourQueryPending = 0;
    return terminal.input.colourAnswered ? ColourMode::palette : modeWithoutAnswer();
}

// True while the last frame is still on its way through a terminal that answers.
bool terminalBusy()
{
    if (terminal.unanswered || terminal.statusRequests - terminal.input.statusAnswers < framesInFlight) {
        return false;
    }
    const int64_t waited = monotonicNowNs() - terminal.requestSentNs;
    if (terminal.input.statusAnswers == 0 && waited >= silentTerminalNs) {
        terminal.unanswered = true;
        return false;
    }
    return waited < busyTerminalNs;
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

void terminalRestoreForSignal()
{
    restoreTerminal();
}

void terminalRetakeAfterStop()
{
    setRawInput();
    if (terminal.pictureWanted) {
        enterPictureScreen();
    }
    terminal.resumed = 1;  // the next frame sets the palette and repaints everything
    terminal.answersUncounted = 1;
}

bool terminalStart()
{
    terminal.inputIsTerminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal.savedInput) == 0;
    // No echo from the start: keys pressed during start-up must not scribble on the console.
    setRawInput();
    terminal.colourMode = startColourChoice(platformConfig().terminalColours);
    installSignalHandler(SIGWINCH, onResize, SA_RESTART);
    return true;
}

void terminalDisplayChanged()
{
    terminal.pictureWanted = vgaPictureMode() ? 1 : 0;
    if (vgaPictureMode() && !terminal.pictureShown) {
        if (terminal.colourQueryPending) {
            terminal.colourMode = modeFromAnswers();
        }
        enterPictureScreen();
        relayout();
        scanOutClockStart(terminal.scanOut, scanOutPeriodNs);
    } else if (!vgaPictureMode() && terminal.pictureShown) {
        leavePictureScreen();
    }
}

void terminalFrameDone()
{
    readKeys();
    if (!terminal.pictureShown) {
        return;
    }
    if (terminal.resumed) {
        terminal.statusRequests = terminal.input.statusAnswers;  // the stop dropped what was on its way
    }
    if (terminal.resized || terminal.resumed) {
        terminal.resized = 0;
        terminal.resumed = 0;
        relayout();
    }
    if (terminalBusy()) {
        // This frame is dropped; the next one sends what changed since the last one shown.
        waitForScanOut(terminal.scanOut);
        return;
    }
    vgaRenderColourNumbers(terminal.frame.colourNumbers);
    terminal.frame.colours = vgaAttributeColours();
    const std::string& bytes = terminalEncodeFrame(terminal.encoder, terminal.frame);
    waitForScanOut(terminal.scanOut);  // as a wait for vertical retrace
    if (bytes.empty()) {
        return;
    }
    if (terminal.colourMode == ColourMode::palette) {
        terminal.paletteSet = 1;
    }
    // One write a frame, the status request at its end.
    terminal.output.assign(bytes);
    if (!terminal.unanswered) {
        terminal.output += statusRequest;
        terminal.requestSentNs = monotonicNowNs();
        ++terminal.statusRequests;
    }
    writeFrame(terminal.output);
}

void terminalShutdown()
{
    // The answers to the last frames are read before the shell gets the terminal back.
    readInput(answerWaitMs, [] {
        return terminal.input.statusAnswers >= terminal.statusRequests &&
               (terminal.colourQueryPending == 0 || terminal.input.attributesAnswered);
    });
    restoreTerminal();
}

}  // namespace

const BackendHooks terminalBackend{
    .start = terminalStart,
    .displayChanged = terminalDisplayChanged,
    .frameDone = terminalFrameDone,
    .shutdown = terminalShutdown,
    .musicClock = nullptr,
    .playsSound = true,
    .restoreForSignal = terminalRestoreForSignal,
    .retakeAfterStop = terminalRetakeAfterStop,
    .clearForConsole = nullptr,
    .consoleWritten = nullptr,
};
