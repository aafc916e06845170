// xm_writer.cpp — the FastTracker 2 extended module (version 0x0104), little-endian throughout.
//
// Header (60 bytes + 276), then each pattern (9-byte header, packed cells), then each instrument
// (263-byte header, 40-byte sample headers, delta-coded 8-bit sample data).  Cells hold notes,
// instruments, the volume column's set-volume values and effects that the score reader let through:
// none that changes the speed, the tempo or the order of rows.
#include <cmath>

#include "composer.h"

namespace {

struct Out {
    std::vector<uint8_t> bytes;
    void u8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(int v) { u8(v & 255); u8(v >> 8 & 255); }
    void u32(uint32_t v) { u16(static_cast<int>(v & 0xFFFF)); u16(static_cast<int>(v >> 16)); }
    void text(const std::string& s, size_t width)  // zero-padded, cut to width
    {
        for (size_t i = 0; i < width; ++i) {
            u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
};

// Packed cell: 0x80 | which fields follow (1 note, 2 instrument, 4 volume column, 8 effect, 16 its
// parameter); an empty cell is 0x80.
void writeCell(Out& out, const Cell& c)
{
    const int flags = (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume >= 0 ? 4 : 0) | (c.effect >= 0 ? 24 : 0);
    out.u8(0x80 | flags);
    if (c.note) {
        out.u8(c.note);
    }
    if (c.instrument) {
        out.u8(c.instrument);
    }
    if (c.volume >= 0) {
        out.u8(0x10 + c.volume);  // 0x10..0x50: set volume 0..64
    }
    if (c.effect >= 0) {
        out.u8(c.effect);
        out.u8(c.parameter);
    }
}

void writePattern(Out& out, const Pattern& p, size_t channels)
{
    Out cells;
    for (int row = 0; row < rowsPerPattern; ++row) {
        for (size_t ch = 0; ch < channels; ++ch) {
            writeCell(cells, p.channels[ch][static_cast<size_t>(row)]);
        }
    }
    out.u32(9);
    out.u8(0);  // packing type
    out.u16(rowsPerPattern);
    out.u16(static_cast<int>(cells.bytes.size()));
    out.bytes.insert(out.bytes.end(), cells.bytes.begin(), cells.bytes.end());
}

// Relative note and finetune (1/128 semitone) that make a sample played at its base note play at its
// rate: an XM note n plays at 8363 * 2^((n - 49 + relative + finetune / 128) / 12) Hz.
void tuning(const Sample& s, int& relative, int& finetune)
{
    const long steps = std::lround((12.0 * std::log2(s.rate / 8363.0) - (s.baseNote - 49)) * 128.0);
    relative = static_cast<int>(std::floor(static_cast<double>(steps) / 128.0 + 0.5));
    finetune = static_cast<int>(steps - relative * 128L);
}

void writeInstrument(Out& out, const Instrument& ins)
{
    out.u32(263);
    out.text(ins.name, 22);
    out.u8(0);
    out.u16(static_cast<int>(ins.samples.size()));
    out.u32(40);
    for (uint8_t k : ins.keymap) {
        out.u8(k);
    }
    for (size_t i = 0; i < 12; ++i) {  // volume envelope
        out.u16(i < ins.envelope.size() ? ins.envelope[i].tick : 0);
        out.u16(i < ins.envelope.size() ? ins.envelope[i].level : 0);
    }
    for (size_t i = 0; i < 24; ++i) {  // panning envelope: unused
        out.u16(0);
    }
    out.u8(static_cast<int>(ins.envelope.size()));
    out.u8(0);
    out.u8(ins.sustainPoint < 0 ? 0 : ins.sustainPoint);
    out.u8(0);  // volume loop start and end: no loop
    out.u8(0);
    out.u8(0);  // panning sustain, loop start, loop end
    out.u8(0);
    out.u8(0);
    out.u8((ins.envelope.empty() ? 0 : 1) | (ins.sustainPoint >= 0 ? 2 : 0));
    out.u8(0);
    out.u8(ins.vibratoType);
    out.u8(ins.vibratoSweep);
    out.u8(ins.vibratoDepth);
    out.u8(ins.vibratoRate);
    out.u16(ins.fadeout);
    out.text("", 22);
    for (const Sample& s : ins.samples) {
        int relative = 0;
        int finetune = 0;
        tuning(s, relative, finetune);
        out.u32(static_cast<uint32_t>(s.data.size()));
        out.u32(s.loopStart);
        out.u32(s.loopLength);
        out.u8(s.volume);
        out.u8(finetune & 255);
        out.u8(s.loopLength > 0 ? 1 : 0);  // forward loop, 8-bit
        out.u8(s.panning);
        out.u8(relative & 255);
        out.u8(0);
        out.text(s.name, 22);
    }
    for (const Sample& s : ins.samples) {
        int8_t previous = 0;
        for (int8_t v : s.data) {
            out.u8(static_cast<uint8_t>(v - previous));  // delta coding, wrapping
            previous = v;
        }
    }
}

}  // namespace

std::vector<uint8_t> writeXm(const Song& song)
{
    Out out;
    out.text("Extended Module: ", 17);
    out.text(song.title, 20);
    out.u8(0x1A);
    out.text(song.tracker, 20);
    out.u16(0x0104);
    out.u32(276);
    out.u16(static_cast<int>(song.orders.size()));
    out.u16(song.restart);
    out.u16(static_cast<int>(song.channelNames.size()));
    out.u16(static_cast<int>(song.patterns.size()));
    out.u16(static_cast<int>(song.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(song.speed);
    out.u16(song.tempo);
    for (size_t i = 0; i < 256; ++i) {
        out.u8(i < song.orders.size() ? song.orders[i] : 0);
    }
    for (const Pattern& p : song.patterns) {
        writePattern(out, p, song.channelNames.size());
    }
    for (const Instrument& ins : song.instruments) {
        writeInstrument(out, ins);
    }
    return out.bytes;
}
