// terminal_emulator.h — the tests' terminal: what a real terminal makes of the program's output.
//
// It knows what the program may send and nothing more, and reports anything else as a fault: cursor
// moves (CUP, CUU, CUD, CUF, CUB, CHA, VPA, CR, LF), erasing the screen with the background in force,
// SGR colours (the 16 indexed ones, the 256-colour palette and 24-bit), the four glyphs " ", "▀", "▄"
// and "█", OSC 4 (set palette entries) and OSC 104 (reset them), synchronized update, and the status
// request ESC[5n, whose answers it collects.  Like xterm it has a pending wrap after the last column.
// Its own colours are a light theme, black on white, so that anything left in them shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Plays the program's output into a grid of cells that a test can then inspect: feed walks the
// bytes, passes escape sequences to csi or osc and lets put write glyphs at the cursor in the
// colours sgr last set. Cells hold colour references rather than RGB values, so shows looks them
// up in the palette at the moment it is asked. The first fault stops feed and makes later calls do
// nothing, so the cells describe the whole output only while fault is empty. Nothing half read is
// kept between calls: an escape sequence or glyph has to arrive whole in one feed.
struct TerminalEmulator {
    // A colour as the terminal holds it: its default, a palette entry, or 24-bit.
    struct Colour {
        enum Kind : uint8_t { standard, indexed, direct } kind = standard;
        // The palette index for indexed, 0xRRGGBB for direct. It stays 0 for standard, because the
        // defaulted comparison looks at it whatever the kind.
        uint32_t value = 0;
        bool operator==(const Colour&) const = default;
    };
    struct Cell {
        Colour fg, bg;
        enum Glyph : uint8_t { space, upper, lower, full } glyph = space;
    };

    static constexpr uint32_t defaultForeground = 0x000000;
    static constexpr uint32_t defaultBackground = 0xFFFFFF;

    int columns, rows;
    std::vector<Cell> cells;
    std::array<uint32_t, 256> palette;
    int row = 0, column = 0;
    // Set once the last column has been written; column then still names that last cell, so it
    // never leaves the range 0 to columns - 1.
    bool wrapPending = false;
    Colour fg, bg;
    bool synchronized = false;
    int clears = 0;
    int paletteSets = 0;    // OSC 4 sequences
    int paletteResets = 0;  // OSC 104 sequences
    std::string answers;    // what the terminal would send back
    std::string fault;      // the first thing it did not understand, empty while all is well

    // The cells start as spaces in the terminal's default colours. Both sizes must be at least 1,
    // since the cursor is clamped to rows - 1 and columns - 1.
    TerminalEmulator(int columns_, int rows_) : columns(columns_), rows(rows_), cells(static_cast<size_t>(columns_ * rows_))
    {
        resetPalette();
    }

    // xterm's default 256 colours: 16 system colours, the 6 x 6 x 6 cube, the grey ramp.
    static uint32_t standardPaletteEntry(int i)
    {
        static constexpr std::array<uint32_t, 16> system = {
            0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
            0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        if (i < 16) {
            return system[static_cast<size_t>(i)];
        }
        if (i < 232) {
            // The cube's six levels are 0, 95, 135, 175, 215 and 255. Entry 110 gives c = 94,
            // whose digits in base 6 are 2, 3, 4, so the colour is 135, 175, 215 or 0x87AFD7.
            const auto level = [](int v) { return static_cast<uint32_t>(v == 0 ? 0 : 55 + 40 * v); };
            const int c = i - 16;
            return level(c / 36) << 16 | level(c / 6 % 6) << 8 | level(c % 6);
        }
        // The ramp runs from 8 at entry 232 to 238 at entry 255, so it contains neither pure black
        // nor pure white.
        const auto grey = static_cast<uint32_t>(8 + 10 * (i - 232));
        return grey << 16 | grey << 8 | grey;
    }

    void resetPalette()
    {
        for (int i = 0; i < 256; ++i) {
            palette[static_cast<size_t>(i)] = standardPaletteEntry(i);
        }
    }

    // Palette entries are resolved here and not when a cell is written, so an OSC 4 also recolours
    // what is already on the screen. The foreground flag matters only for the standard kind, where
    // the same Colour{} means black as foreground and white as background.
    uint32_t rgb(const Colour& c, bool foreground) const
    {
        switch (c.kind) {
        case Colour::indexed: return palette[c.value & 255];
        case Colour::direct: return c.value;
        case Colour::standard: break;
        }
        return foreground ? defaultForeground : defaultBackground;
    }

    const Cell& at(int r, int c) const { return cells[static_cast<size_t>(r * columns + c)]; }

    // The colours a cell shows now, upper and lower half.
    std::pair<uint32_t, uint32_t> shows(int r, int c) const
    {
        const Cell& cell = at(r, c);
        const uint32_t f = rgb(cell.fg, true);
        const uint32_t b = rgb(cell.bg, false);
        switch (cell.glyph) {
        case Cell::upper: return {f, b};
        case Cell::lower: return {b, f};
        case Cell::full: return {f, f};
        case Cell::space: break;
        }
        return {b, b};
    }

    void feed(std::string_view bytes)
    {
        // Each branch must either advance i or set fault, otherwise the loop would not end.
        for (size_t i = 0; i < bytes.size() && fault.empty();) {
            const char b = bytes[i];
            if (b == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                i = csi(bytes, i + 2);
            } else if (b == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
                i = osc(bytes, i + 2);
            } else if (b == '\r') {
                column = 0;
                wrapPending = false;
                ++i;
            } else if (b == '\n') {
                // A line feed keeps the column, and in the last row it stays there: this screen
                // does not scroll.
                row = std::min(row + 1, rows - 1);
                wrapPending = false;
                ++i;
            } else if (b == ' ') {
                put(Cell::space);
                ++i;
            } else if (bytes.substr(i, 3) == "\xE2\x96\x80") {
                put(Cell::upper);
                i += 3;
            } else if (bytes.substr(i, 3) == "\xE2\x96\x84") {
                put(Cell::lower);
                i += 3;
            } else if (bytes.substr(i, 3) == "\xE2\x96\x88") {
                put(Cell::full);
                i += 3;
            } else if (static_cast<unsigned char>(b) >= 0x20 && static_cast<unsigned char>(b) < 0x7F) {
                put(Cell::space);  // text (the too-small message): counts as background
                ++i;
            } else {
                fault = "unexpected byte " + std::to_string(static_cast<unsigned char>(b));
            }
        }
    }

private:
    void put(Cell::Glyph glyph)
    {
        // With 80 columns, the character written in column 79 leaves the cursor there and sets the
        // flag; one more without a cursor move in between is a fault and changes no cell.
        if (wrapPending) {
            fault = "a character after the last column would wrap";
            return;
        }
        cells[static_cast<size_t>(row * columns + column)] = Cell{fg, bg, glyph};
        if (column + 1 < columns) {
            ++column;
        } else {
            wrapPending = true;
        }
    }

    // Splits the parameters at semicolons. The result has at least one element, so callers may
    // read n[0] unchecked: "" gives {-1} and "5;" gives {5, -1}. Keeping -1 apart from 0 lets each
    // caller choose its own default.
    static std::vector<int> numbers(std::string_view s)
    {
        std::vector<int> out;
        int n = -1;  // -1: left out
        for (const char c : s) {
            if (c == ';') {
                out.push_back(n);
                n = -1;
            } else if (c >= '0' && c <= '9') {
                n = (n < 0 ? 0 : n * 10) + (c - '0');
            }
        }
        out.push_back(n);
        return out;
    }

    // i is the first byte after ESC[; the result is the index just past the final byte, where feed
    // goes on.
    size_t csi(std::string_view bytes, size_t i)
    {
        size_t end = i;
        // The first byte from '@' to '~' ends the sequence; digits, ';' and '?' lie below that
        // range and so count as parameters.
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            ++end;
        }
        if (end == bytes.size()) {
            fault = "unfinished CSI";
            return end;
        }
        const std::string_view params = bytes.substr(i, end - i);
        const char final = bytes[end];
        if (params == "?2026" && (final == 'h' || final == 'l')) {
            // Begin and end must alternate: an 'h' while an update is open, or an 'l' while none
            // is, sets the fault.
            if (synchronized == (final == 'h')) {
                fault = "synchronized update not bracketed";
            }
            synchronized = final == 'h';
            return end + 1;
        }
        const std::vector<int> n = numbers(params);
        // A missing count or position means 1, as in ESC[A for one row up. ED and DSR test n[0]
        // itself, so leaving out their parameter is a fault.
        const int first = n[0] < 0 ? 1 : n[0];
        const auto clampRow = [this](int r) { return std::clamp(r, 0, rows - 1); };
        const auto clampColumn = [this](int c) { return std::clamp(c, 0, columns - 1); };
        switch (final) {
        case 'H':
            // Positions are sent counting from 1 and stored counting from 0: ESC[12;40H gives row
            // 11, column 39. A missing or zero column means the first.
            row = clampRow(first - 1);
            column = clampColumn((n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1);
            break;
        case 'A': row = clampRow(row - first); break;
        case 'B': row = clampRow(row + first); break;
        case 'C': column = clampColumn(column + first); break;
        case 'D': column = clampColumn(column - first); break;
        case 'G': column = clampColumn(first - 1); break;
        case 'd': row = clampRow(first - 1); break;
        case 'J':
            if (n[0] != 2) {
                fault = "only ED 2 expected";
            }
            for (Cell& c : cells) {
                c = Cell{fg, bg, Cell::space};  // erased with the background in force
            }
            ++clears;
            break;
        case 'n':
            if (n[0] != 5) {
                fault = "only DSR 5 expected";
            }
            // Answers accumulate, one per request, so their number can be compared with the
            // requests sent.
            answers += "\x1b[0n";
            break;
        case 'm': sgr(n); break;
        default: fault = "unexpected CSI " + std::string(params) + final; break;
        }
        // Placing the cursor cancels a pending wrap, so the program can fill the last column and
        // then continue elsewhere.
        wrapPending = false;
        return end + 1;
    }

    // Applies the parameters from left to right, so that one sequence can reset and then set
    // colours. Only fg and bg change; cells already written keep theirs.
    void sgr(const std::vector<int>& n)
    {
        for (size_t k = 0; k < n.size() && fault.empty(); ++k) {
            // A missing parameter counts as 0, which makes a bare ESC[m a full reset.
            const int p = n[k] < 0 ? 0 : n[k];
            if (p == 0) {
                fg = bg = Colour{};
            } else if (p == 39) {
                fg = Colour{};
            } else if (p == 49) {
                bg = Colour{};
            } else if (p >= 30 && p <= 37) {
                fg = {Colour::indexed, static_cast<uint32_t>(p - 30)};
            } else if (p >= 90 && p <= 97) {
                // The bright colours are palette entries 8 to 15: 90 becomes 8 and 97 becomes 15.
                fg = {Colour::indexed, static_cast<uint32_t>(p - 90 + 8)};
            } else if (p >= 40 && p <= 47) {
                bg = {Colour::indexed, static_cast<uint32_t>(p - 40)};
            } else if (p >= 100 && p <= 107) {
                bg = {Colour::indexed, static_cast<uint32_t>(p - 100 + 8)};
            } else if ((p == 38 || p == 48) && k + 2 < n.size() && n[k + 1] == 5) {
                Colour c;
                c.kind = Colour::indexed;
                c.value = static_cast<uint32_t>(n[k + 2]);
                (p == 38 ? fg : bg) = c;
                k += 2;
            } else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) {
                Colour c;
                c.kind = Colour::direct;
                // 38;2;255;128;0 gives 0xFF8000. Skipping the four arguments keeps the loop from
                // reading them as codes of their own; the 0 would reset both colours.
                c.value = static_cast<uint32_t>(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]);
                (p == 38 ? fg : bg) = c;
                k += 4;
            } else {
                fault = "unexpected SGR " + std::to_string(p);
            }
        }
    }

    // The value of a hexadecimal digit of either case, or -1 for any other character.
    static int hex(char c)
    {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }

    // i is the first byte after ESC]. The string ends with BEL or with ESC and a backslash, and
    // the result lies past that one-byte or two-byte terminator.
    size_t osc(std::string_view bytes, size_t i)
    {
        size_t end = i;
        while (end < bytes.size() && bytes[end] != '\x07' && bytes[end] != '\x1b') {
            ++end;
        }
        if (end == bytes.size() || (bytes[end] == '\x1b' && (end + 1 == bytes.size() || bytes[end + 1] != '\\'))) {
            fault = "unfinished OSC";
            return bytes.size();
        }
        const std::string_view body = bytes.substr(i, end - i);
        const size_t next = end + (bytes[end] == '\x07' ? 1 : 2);
        // Only the bare form without arguments is accepted, so a reset restores the whole palette.
        if (body == "104") {
            resetPalette();
            ++paletteResets;
            return next;
        }
        if (body.substr(0, 2) != "4;") {
            fault = "unexpected OSC " + std::string(body);
            return next;
        }
        // 4;index;rgb:rr/gg/bb, repeated
        std::string_view rest = body.substr(2);
        while (!rest.empty() && fault.empty()) {
            const size_t semicolon = rest.find(';');
            // Finds the end of this pair: in "1;rgb:ff/80/00;2;rgb:00/00/00" the second semicolon.
            // npos means that the pair is the last one.
            const size_t specEnd = semicolon == std::string_view::npos ? rest.size() : rest.find(';', semicolon + 1);
            const std::string_view index = rest.substr(0, semicolon);
            // Without a semicolon, npos + 1 wraps to 0, so this substr stays in range and the test
            // below can report the fault.
            const std::string_view spec = rest.substr(semicolon + 1, specEnd == std::string_view::npos ? std::string_view::npos : specEnd - semicolon - 1);
            if (semicolon == std::string_view::npos || spec.size() != 12 || spec.substr(0, 4) != "rgb:" || spec[6] != '/' ||
                spec[9] != '/') {
                fault = "unexpected OSC 4 " + std::string(rest);
                break;
            }
            uint32_t value = 0;
            // The offsets of the three digit pairs in "rgb:rr/gg/bb"; ff/80/00 is shifted together
            // into 0xFF8000.
            for (const size_t at : {4u, 7u, 10u}) {
                const int h = hex(spec[at]), l = hex(spec[at + 1]);
                if (h < 0 || l < 0) {
                    fault = "bad OSC 4 colour";
                }
                value = value << 8 | static_cast<uint32_t>(h * 16 + l);
            }
            palette[static_cast<size_t>(std::stoi(std::string(index)) & 255)] = value;
            rest = specEnd == std::string_view::npos ? std::string_view{} : rest.substr(specEnd + 1);
        }
        // Counts sequences and not entries: one OSC 4 that sets many colours adds 1.
        ++paletteSets;
        return next;
    }
};
