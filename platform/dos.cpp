// dos.cpp — the DOS services: the console and the end of the process (the files: dos_files.cpp).
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

// Code page 437, characters 128..255, as Unicode.
constexpr std::array<char16_t, 128> cp437Upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void appendUtf8(std::string& out, char16_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The console is the DOS console of an 80-column text screen: its cursor wraps to the next line after
// the 80th character, whatever the width of the terminal that shows it.
constexpr int consoleColumns = 80;
constexpr char consoleLineEnd[] = "\n\r";

struct Console {
    volatile std::sig_atomic_t column;  // the DOS cursor's column (read by signal handlers)
};
Console console;

// The console's bytes (code page 437) as they are written to standard output, wrapped at column 80.
std::string cp437ToConsole(const char* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (consoleTakesUtf8()) {
            appendUtf8(out, cp437Upper[byte - 0x80]);
        } else {
            out += byte == 0xF9 ? '.' : byte == 0xFE ? '#' : '?';
        }
        if (byte == '\r') {
            console.column = 0;
        } else if (byte != '\n') {
            console.column = console.column + 1;
            if (console.column == consoleColumns) {
                out += consoleLineEnd;
                console.column = 0;
            }
        }
    }
    return out;
}

}  // namespace

void dosPrintString(const char* text)
{
    const char* end = std::strchr(text, '$');
    const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
    const std::string out = cp437ToConsole(text, length);
    if (const auto hook = platformBackend().clearForConsole) {
        hook();
    }
    writeFully(STDOUT_FILENO, out.data(), out.size());
    if (const auto hook = platformBackend().consoleWritten) {
        hook();
    }
}

void consoleNewScreen()
{
    if (console.column != 0) {
        writeFully(STDOUT_FILENO, consoleLineEnd, sizeof consoleLineEnd - 1);
        console.column = 0;
    }
}

void dosTerminate(uint8_t status)
{
    // An exit before the music was loaded (the arena exhausted while the textures were generated)
    // finds the sound device still opening: the backend's shutdown calls SDL only after that is done.
    audioClose();
    if (const auto hook = platformBackend().shutdown) {
        hook();
    }
    // A backend that could not do its work (a recording not written whole) fails the process, whatever
    // the program asked for.
    std::exit(platformFailed() ? 1 : status);
}

uint32_t dosPspSelector()
{
    // Any non-zero selector: the environment behind it is the process's own (musicKitEnvironment).
    return 0x0008;
}
