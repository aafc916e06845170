// terminal.cpp — the terminal backend: the emulated screen shown in the terminal the program runs in.
//
// While the program is in its 80 x 100 picture mode the terminal is on its alternate screen with the
// cursor hidden and its own background black, and input is unbuffered without echo; when the program
// returns to text mode 3 (its exit), all of that is undone before "dork!" is printed.  restoreTerminal
// is the one way back to the user's terminal: the exit, and every signal (app/signals.cpp) through
// terminalRestoreForSignal; after a stop terminalRetakeAfterStop takes the terminal again and the next
// frame repaints it whole.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "platform/scanout_clock.h"
#include "terminal/terminal.h"
#include "terminal/terminal_encoder.h"
#include "terminal/terminal_hooks.h"
#include "terminal/terminal_input.h"

// The encoder takes the VGA's picture as it is.
static_assert(screenFrameWidth == pictureWidth && screenFrameHeight == pictureHeight);

namespace {

constexpr int64_t scanOutPeriodNs = 1000000000 / 60;  // at most 60 pictures a second
constexpr int answerWaitMs = 500;                      // for the start-up answers and the last answers
constexpr int quietMs = 100;                           // no more input for this long: nothing is on its way
// A frame waits for the answer to the request after the last one; a terminal that never answered is
// not waited for after this long, one that did is given longer before it is written to again
// regardless.
constexpr int64_t silentTerminalNs = 2000000000;
constexpr int64_t busyTerminalNs = 5000000000;
// Quiet for this long while frames wait for their answers: a probe asks whether they were lost.
constexpr int64_t probeAfterNs = 300000000;
constexpr int framesInFlight = 2;  // written and not yet answered
constexpr char enterPicture[] = "\x1b[?1049h\x1b[?25l";
constexpr char paletteReset[] = "\x1b]104\x1b\\";
constexpr char leavePicture[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// While the picture is up the terminal's own background (its padding, the part of the window no cell
// covers) is black, as the monitor's border was.
constexpr char blackBackground[] = "\x1b]11;rgb:0000/0000/0000\x1b\\";
constexpr char backgroundReset[] = "\x1b]111\x1b\\";
// At the start: colour 1 (auto only: palette mode wants a terminal that answers it), the background,
// the terminal's name and version (XTVERSION) and type (the secondary device attributes), then the
// device attributes, which every terminal answers after the others.
constexpr char colourQuery[] = "\x1b]4;1;?\x1b\\";
constexpr char startQueries[] = "\x1b]11;?\x1b\\\x1b[>0q\x1b[>c";

// What each request sends.  A frame ends with a status or a cursor request, in turn: each is answered
// once everything before it is processed.
constexpr std::string_view requestText(TerminalRequest kind)
{
    switch (kind) {
    case TerminalRequest::status: return "\x1b[5n";
    case TerminalRequest::cursor: return "\x1b[6n";
    case TerminalRequest::attributes: break;
    }
    return "\x1b[c";
}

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
    // The start-up queries went out when the terminal was taken and their answers are read when the
    // picture comes up, so that their way back overlaps the start-up's work instead of holding it up.
    bool startAnswersPending;
    // What gives the terminal its own background back: its colour as it answered the query, else the
    // reset to its default (read by signal handlers, so made before the picture comes up).
    std::array<char, 80> backgroundRestore;
    size_t backgroundRestoreLength;
    TerminalColours colourWanted;
    ColourMode colourMode;
    CellGlyphs glyphs;
    TerminalInput input;
    TerminalEncoder encoder;
    ScreenFrame frame;
    std::string output;
    ScanOutClock scanOut;
    // Pacing by the terminal: a frame is written only while at most one before it is unanswered, so
    // about one frame waits in the terminal's queue and the picture stays with the music, while the
    // answer's way back (through tmux, ssh) overlaps the next frame.
    bool unanswered;          // the first request found no answer in time: the terminal is not waited for
    bool cursorNext;          // the next frame ends with a cursor request, not a status request
    int64_t requestSentNs;    // when the last one went out
    int64_t heardNs;          // when the last answer came
    int64_t probeSentNs;      // when the last probe went out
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

// Async-signal-safe, like the two below: the alternate screen with the cursor hidden, on black.
void enterPictureScreen()
{
    writeFully(STDOUT_FILENO, enterPicture, sizeof enterPicture - 1);
    writeFully(STDOUT_FILENO, blackBackground, sizeof blackBackground - 1);
    terminal.pictureShown = 1;
}

// The terminal's own colours come back before its screen does.
void leavePictureScreen()
{
    if (terminal.paletteSet) {
        writeFully(STDOUT_FILENO, paletteReset, sizeof paletteReset - 1);
        terminal.paletteSet = 0;
    }
    writeFully(STDOUT_FILENO, terminal.backgroundRestore.data(), terminal.backgroundRestoreLength);
    writeFully(STDOUT_FILENO, leavePicture, sizeof leavePicture - 1);
    terminal.pictureShown = 0;
}

// Async-signal-safe: while answers are still on their way, reads and drops everything until the
// terminal has been quiet for a moment, so that no answer reaches the shell.
void dropLateAnswers()
{
    if (!terminal.inputIsTerminal || (terminal.input.waiting == 0 && terminal.answersUncounted == 0)) {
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
    terminalEncoderReset(terminal.encoder, terminalLayoutFor(size.ws_col, size.ws_row), terminal.colourMode,
                         terminal.glyphs);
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
            const int waiting = terminal.input.waiting;
            terminalInputFeed(terminal.input, bytes, static_cast<size_t>(n));
            if (terminal.input.waiting != waiting) {
                terminal.heardNs = monotonicNowNs();
            }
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

void ask(TerminalRequest kind)
{
    terminalInputAsked(terminal.input, kind);
    const std::string_view text = requestText(kind);
    writeFully(STDOUT_FILENO, text.data(), text.size());
}

// The mode for a terminal that does not answer the colour query: its COLORTERM says whether it takes
// 24-bit colours.
ColourMode modeWithoutAnswer()
{
    const char* colourTerm = std::getenv("COLORTERM");
    const bool trueColour =
        colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
    return trueColour ? ColourMode::trueColour : ColourMode::indexed256;
}

// The terminal's background as it answered, if that is a colour it can be given back as: letters,
// digits and the separators of "rgb:ffff/ffff/ffff" or "#ffffff", nothing that could end the sequence.
bool restorableColour(const std::string& colour)
{
    return !colour.empty() && colour.size() < terminal.backgroundRestore.size() - 10 &&
           std::all_of(colour.begin(), colour.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
                      c == '/' || c == '#' || c == '.';
           });
}

void setBackgroundRestore(const std::string& colour)
{
    std::string restore = backgroundReset;
    if (restorableColour(colour)) {
        restore = "\x1b]11;" + colour + "\x1b\\";
    }
    restore.copy(terminal.backgroundRestore.data(), terminal.backgroundRestore.size());
    terminal.backgroundRestoreLength = restore.size();
}

// The queries go out when the terminal is taken; the answers are awaited when the picture comes up,
// and every way out before that reads them too.
void sendStartQueries()
{
    if (!terminal.inputIsTerminal) {
        return;
    }
    terminal.startAnswersPending = true;
    if (terminal.colourWanted == TerminalColours::automatic) {
        writeFully(STDOUT_FILENO, colourQuery, sizeof colourQuery - 1);
    }
    writeFully(STDOUT_FILENO, startQueries, sizeof startQueries - 1);
    ask(TerminalRequest::attributes);
}

// The mode as far as it is known when the terminal is taken; for auto, takeStartAnswers decides.
ColourMode startColourChoice(TerminalColours wanted)
{
    switch (wanted) {
    case TerminalColours::palette: return ColourMode::palette;
    case TerminalColours::trueColour: return ColourMode::trueColour;
    case TerminalColours::indexed256: return ColourMode::indexed256;
    case TerminalColours::automatic: break;
    }
    return modeWithoutAnswer();
}

// Palette mode needs a terminal that answers an OSC 4 query (and so, by the terminals that do, sets
// its colours with OSC 4 too), or a tmux that keeps a palette per pane.
void takeStartAnswers()
{
    readInput(answerWaitMs, [] { return terminal.input.attributesAnswered; });
    terminal.startAnswersPending = false;
    const TerminalInput& in = terminal.input;
    if (terminal.colourWanted == TerminalColours::automatic && (in.colourAnswered || keepsPalettePerPane(in))) {
        terminal.colourMode = ColourMode::palette;
    }
    terminal.glyphs = drawsBlocksFromFont(in) ? CellGlyphs::spaceAndLowerHalf : CellGlyphs::any;
    setBackgroundRestore(in.background);
}

// True while the last frames are still on their way through a terminal that answers.
bool terminalBusy()
{
    TerminalInput& in = terminal.input;
    if (terminal.unanswered || terminalFramesWaiting(in) < framesInFlight) {
        return false;
    }
    const int64_t now = monotonicNowNs();
    const int64_t waited = now - terminal.requestSentNs;
    if (in.frameAnswers == 0) {
        terminal.unanswered = waited >= silentTerminalNs;
        return !terminal.unanswered;
    }
    // Quiet for a while: were the answers lost?  The probe's answer comes after theirs, so whatever is
    // still in flight when it comes, was; a terminal that is only slow answers them first.
    if (now - std::max({terminal.heardNs, terminal.probeSentNs, terminal.requestSentNs}) >= probeAfterNs) {
        ask(TerminalRequest::attributes);
        terminal.probeSentNs = now;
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
    setBackgroundRestore("");
    terminal.colourWanted = terminalSettings.colours;
    terminal.colourMode = startColourChoice(terminal.colourWanted);
    sendStartQueries();
    installSignalHandler(SIGWINCH, onResize, SA_RESTART);
    return true;
}

void terminalPictureModeChanged()
{
    terminal.pictureWanted = vgaPictureMode() ? 1 : 0;
    if (vgaPictureMode() && !terminal.pictureShown) {
        if (terminal.startAnswersPending) {
            takeStartAnswers();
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
        terminalInputForget(terminal.input);  // the stop dropped what was on its way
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
    // One write a frame, the request at its end.
    terminal.output.assign(bytes);
    if (!terminal.unanswered) {
        const TerminalRequest kind = terminal.cursorNext ? TerminalRequest::cursor : TerminalRequest::status;
        terminal.cursorNext = !terminal.cursorNext;
        terminal.output += requestText(kind);
        terminalInputAsked(terminal.input, kind);
        terminal.requestSentNs = monotonicNowNs();
    }
    writeFrame(terminal.output);
}

void terminalShutdown()
{
    // The answers to the last frames are read before the shell gets the terminal back; the probe's
    // answer comes after all of them, so it ends the wait at once when one was lost.
    if (terminal.input.waiting > 0 && !terminal.unanswered) {
        ask(TerminalRequest::attributes);
    }
    readInput(answerWaitMs, [] { return terminal.input.waiting == 0; });
    restoreTerminal();
}

const BackendHooks hooks{
    .start = terminalStart,
    .pictureModeChanged = terminalPictureModeChanged,
    .frameDone = terminalFrameDone,
    .shutdown = terminalShutdown,
    .musicClock = nullptr,
    .frameRate = nullptr,
    .playsSound = true,
    .restoreForSignal = terminalRestoreForSignal,
    .retakeAfterStop = terminalRetakeAfterStop,
    .clearForConsole = nullptr,
    .consoleWritten = nullptr,
};

}  // namespace

const BackendHooks* terminalHooks()
{
    return &hooks;
}

std::string terminalCannotRun()
{
    if (isatty(STDOUT_FILENO) == 0) {
        return "standard output is not a terminal (to capture the presentation, use --capture FILE or --record DIR)";
    }
    // The picture is drawn by moving the cursor; a terminal that cannot would show a stream of codes.
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        return "TERM=dumb: this terminal cannot move the cursor (try --window, or --record DIR)";
    }
    return {};
}
