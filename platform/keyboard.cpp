// keyboard.cpp — the keyboard controller's data port: it holds the last scan code until the next event.
#include <array>
#include <csignal>

#include "platform/pc.h"
#include "platform/platform.h"

namespace {

struct KeyboardState {
    uint8_t dataPort;                       // the last scan code
    volatile std::sig_atomic_t interrupted;  // a signal asked the program to end
};
KeyboardState keyboard;

// Set-1 make codes of the printable characters of a US layout (0: none).
constexpr std::array<uint8_t, 128> makeCodes = [] {
    std::array<uint8_t, 128> t{};
    const auto row = [&t](const char* keys, uint8_t first) {
        for (uint8_t i = 0; keys[i] != 0; ++i) {
            t[static_cast<size_t>(keys[i])] = static_cast<uint8_t>(first + i);
        }
    };
    row("1234567890-=", 0x02);
    row("qwertyuiop[]", 0x10);
    row("asdfghjkl;'`", 0x1E);
    row("\\zxcvbnm,./", 0x2B);
    row("!@#$%^&*()_+", 0x02);
    row("QWERTYUIOP{}", 0x10);
    row("ASDFGHJKL:\"~", 0x1E);
    row("|ZXCVBNM<>?", 0x2B);
    t[' '] = 0x39;
    t['\t'] = 0x0F;
    t['\r'] = 0x1C;
    t['\n'] = 0x1C;
    t[0x7F] = 0x0E;  // backspace
    t[0x1B] = scanEscape;
    return t;
}();

}  // namespace

void keyboardLatch(uint8_t scanCode)
{
    keyboard.dataPort = scanCode;
}

// Async-signal-safe: a terminating signal reads as Escape at the next sample, so the program leaves
// through its one exit path (music stopped, screen restored, "dork!").
void keyboardInterrupt()
{
    keyboard.interrupted = 1;
}

bool keyboardInterrupted()
{
    return keyboard.interrupted != 0;
}

uint8_t scanCodeOfCharacter(char c)
{
    const auto index = static_cast<unsigned char>(c);
    return index < makeCodes.size() ? makeCodes[index] : 0;
}

uint8_t keyboardReadPort()
{
    return keyboard.interrupted ? scanEscape : keyboard.dataPort;
}
