// terminal_input.cpp — keys and answers from the terminal.
#include "terminal/terminal_input.h"

#include "platform/pc.h"

namespace {

constexpr char escape = 0x1B;
constexpr char bell = 0x07;
constexpr size_t longestSequence = 256;  // a longer "sequence" is noise: it is dropped

void key(char c)
{
    if (const uint8_t code = scanCodeOfCharacter(c); code != 0) {
        keyboardLatch(code);
    }
}

void csiDone(TerminalInput& in, char final)
{
    if (final == 'n' && in.sequence == "0") {
        ++in.statusAnswers;
    } else if (final == 'c' && !in.sequence.empty() && in.sequence[0] == '?') {
        in.attributesAnswered = true;
    }
}

void oscDone(TerminalInput& in)
{
    if (in.sequence.rfind("4;", 0) == 0) {
        in.colourAnswered = true;
    }
}

}  // namespace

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
            } else if (in.sequence.size() < longestSequence) {
                in.sequence += b;
            }
            break;
        case State::osc:
            if (b == bell) {
                oscDone(in);
                in.state = State::ground;
            } else if (b == escape) {
                in.state = State::oscEscape;
            } else if (in.sequence.size() < longestSequence) {
                in.sequence += b;
            }
            break;
        case State::oscEscape:  // ESC \ ends the string; any other ESC ends it and starts a sequence
            oscDone(in);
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
