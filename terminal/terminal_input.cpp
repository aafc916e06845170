// terminal_input.cpp — keys and answers from the terminal.
#include "terminal/terminal_input.h"

#include <algorithm>

#include "platform/pc.h"

namespace {

constexpr char escape = 0x1B;
constexpr char bell = 0x07;
// A longer "sequence" is noise: it is dropped at its end.  The parser keeps one byte past this, which
// marks it too long.
constexpr size_t longestSequence = 256;
constexpr int xtermType = 41;            // xterm's number in the secondary device attributes

void key(char c)
{
    if (const uint8_t code = scanCodeOfCharacter(c); code != 0) {
        keyboardLatch(code);
    }
}

bool isFrameRequest(TerminalRequest request)
{
    return request != TerminalRequest::attributes;
}

void dropOldest(TerminalInput& in)
{
    in.oldest = (in.oldest + 1) % static_cast<int>(in.inFlight.size());
    --in.waiting;
}

// The oldest request of the answer's kind is answered; those before it were lost.  An answer with no
// request of its kind in flight (one from before a stop, or a key that looks like one) is left alone.
void answered(TerminalInput& in, TerminalRequest kind)
{
    int skipped = 0;
    const auto ring = static_cast<int>(in.inFlight.size());
    while (skipped < in.waiting && in.inFlight[static_cast<size_t>((in.oldest + skipped) % ring)] != kind) {
        ++skipped;
    }
    if (skipped == in.waiting) {
        return;
    }
    for (int k = 0; k <= skipped; ++k) {
        dropOldest(in);
    }
    in.frameAnswers += isFrameRequest(kind) ? 1 : 0;
}

// The number at s[from] ("41;379;0c" from 0 gives 41), -1 without one; `end` is where it stops.
int leadingNumber(const std::string& s, size_t from, size_t* end = nullptr)
{
    int n = -1;
    size_t i = from;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = std::min((n < 0 ? 0 : n * 10) + (s[i] - '0'), 100000);
    }
    if (end != nullptr) {
        *end = i;
    }
    return n;
}

bool tooLong(const TerminalInput& in)
{
    return in.sequence.size() > longestSequence;
}

void keep(TerminalInput& in, char b)
{
    if (!tooLong(in)) {
        in.sequence += b;
    }
}

void csiDone(TerminalInput& in, char final)
{
    if (tooLong(in)) {
        return;
    }
    const std::string& s = in.sequence;
    if (final == 'n' && s == "0") {
        answered(in, TerminalRequest::status);
    } else if (final == 'R' && !s.empty() && s.find_first_not_of("0123456789;") == std::string::npos) {
        answered(in, TerminalRequest::cursor);
    } else if (final == 'c' && !s.empty() && s[0] == '?') {
        in.attributesAnswered = true;
        answered(in, TerminalRequest::attributes);
    } else if (final == 'c' && !s.empty() && s[0] == '>') {
        in.terminalType = leadingNumber(s, 1);
    }
}

void oscDone(TerminalInput& in)
{
    if (tooLong(in)) {
        return;
    }
    if (in.sequence.rfind("4;", 0) == 0) {
        in.colourAnswered = true;
    } else if (in.sequence.rfind("11;", 0) == 0) {
        in.background = in.sequence.substr(3);
    }
}

void dcsDone(TerminalInput& in)
{
    if (tooLong(in)) {
        return;
    }
    if (in.sequence.rfind(">|", 0) == 0) {
        in.version = in.sequence.substr(2);
    }
}

}  // namespace

// tmux names itself in XTVERSION, "tmux 3.3a", or "tmux next-3.4" between releases.  Its answer, not
// TMUX in the environment, says whether tmux is what reads our output: a terminal started from a tmux
// pane inherits TMUX, and over ssh from a pane the variable is not passed on but tmux still answers.
bool keepsPalettePerPane(const TerminalInput& in)
{
    const std::string& v = in.version;
    if (v.rfind("tmux ", 0) != 0) {
        return false;
    }
    size_t at = v.compare(5, 5, "next-") == 0 ? 10 : 5;
    const int major = leadingNumber(v, at, &at);
    const int minor = at < v.size() && v[at] == '.' ? leadingNumber(v, at + 1) : -1;
    return major > 3 || (major == 3 && minor >= 3);
}

// xterm names itself in XTVERSION, "XTerm(379)"; before that answer existed (patch 354), by its type.
bool drawsBlocksFromFont(const TerminalInput& in)
{
    return in.version.empty() ? in.terminalType == xtermType : in.version.rfind("XTerm(", 0) == 0;
}

void terminalInputFeed(TerminalInput& in, const char* bytes, size_t count)
{
    using State = TerminalInput::State;
    for (size_t i = 0; i < count; ++i) {
        const char b = bytes[i];
        switch (in.state) {
        case State::ground:
            if (b == escape) {
                in.state = State::escape;
            } else {
                key(b);
            }
            break;
        case State::escape:
            in.sequence.clear();
            if (b == '[') {
                in.state = State::csi;
            } else if (b == 'O') {
                in.state = State::ss3;
            } else if (b == ']') {
                in.state = State::osc;
            } else if (b == 'P' && !in.attributesAnswered) {
                in.state = State::dcs;
            } else {
                key(escape);  // Escape, then a key of its own (Alt held, or two keys at once)
                in.state = State::ground;
                --i;
            }
            break;
        case State::csi:
        case State::ss3:
            if (b >= 0x40 && b <= 0x7E) {
                if (in.state == State::csi) {
                    csiDone(in, b);
                }
                in.state = State::ground;
            } else {
                keep(in, b);
            }
            break;
        case State::osc:
        case State::dcs:
            if (b == bell) {
                in.state == State::osc ? oscDone(in) : dcsDone(in);
                in.state = State::ground;
            } else if (b == escape) {
                in.state = in.state == State::osc ? State::oscEscape : State::dcsEscape;
            } else {
                keep(in, b);
            }
            break;
        case State::oscEscape:  // ESC \ ends the string; any other ESC ends it and starts a sequence
        case State::dcsEscape:
            in.state == State::oscEscape ? oscDone(in) : dcsDone(in);
            in.state = b == '\\' ? State::ground : State::escape;
            if (b != '\\') {
                --i;
            }
            break;
        }
    }
}

void terminalInputIdle(TerminalInput& in)
{
    if (in.state == TerminalInput::State::escape) {
        key(escape);
        in.state = TerminalInput::State::ground;
    }
}

void terminalInputAsked(TerminalInput& in, TerminalRequest request)
{
    const auto ring = static_cast<int>(in.inFlight.size());
    if (in.waiting == ring) {
        dropOldest(in);
    }
    in.inFlight[static_cast<size_t>((in.oldest + in.waiting) % ring)] = request;
    ++in.waiting;
}

int terminalFramesWaiting(const TerminalInput& in)
{
    const auto ring = static_cast<int>(in.inFlight.size());
    int frames = 0;
    for (int i = 0; i < in.waiting; ++i) {
        frames += isFrameRequest(in.inFlight[static_cast<size_t>((in.oldest + i) % ring)]) ? 1 : 0;
    }
    return frames;
}

void terminalInputForget(TerminalInput& in)
{
    in.waiting = 0;
}
