// composer.h — the soundtrack as the composer tool sees it: a score (song settings, instruments,
// tracks, patterns) read from a text file, the instruments synthesised as 8-bit samples, and the
// FastTracker 2 module written from both.
//
// Everything is deterministic: the synthesis uses only +, -, * and / on doubles (its own sine and
// exponential, its own noise generator), so the same score gives the same module byte for byte on any
// x86-64 build.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int rowsPerPattern = 64;
inline constexpr int maxChannels = 32;
inline constexpr uint8_t keyOffNote = 97;  // XM note numbers: 1 = C-0, 49 = C-4, 96 = B-7
// A note written with 'm' (A-4m) is this many semitones up: an instrument's second bank of samples,
// the chords' minor sample.
inline constexpr int secondBank = 24;

// One cell of a pattern: a note (0 none, 1..96, or keyOffNote), its instrument (1-based, 0 none), a
// volume 0..64 (-1: the sample's own) and an effect with its parameter (effect -1: none; 0..35 for
// the tracker's 0-9 and A-Z).  Only effects that leave the song's timing alone are accepted.
struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    int volume = -1;
    int effect = -1;
    uint8_t parameter = 0;
};

// Whether an effect keeps every row three ticks at tempo 147 and every pattern 64 rows in order: not a
// position jump (B), pattern break (D), speed or tempo (F), pattern loop (E6x) or pattern delay (EEx).
bool effectKeepsTiming(int effect, uint8_t parameter);

// A volume envelope point: ticks from the note's start, level 0..64.
struct EnvelopePoint {
    uint16_t tick;
    uint16_t level;
};

// A synthesised sample: signed 8-bit data, its loop (loopLength 0: none) and how it is tuned: played at
// note `baseNote` it plays at `rate` samples per second.
struct Sample {
    std::string name;
    std::vector<int8_t> data;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    double rate = 8363.0;
    uint8_t baseNote = 49;
    uint8_t volume = 64;
    uint8_t panning = 128;
};

struct Instrument {
    std::string name;
    std::string synth;                      // which recipe of synth.cpp makes its samples
    uint8_t volume = 64;                    // default note volume of its samples, 0..64
    uint8_t panning = 128;                  // 0 left .. 255 right
    std::vector<Sample> samples;
    std::array<uint8_t, 96> keymap{};       // note - 1 -> sample index
    std::vector<EnvelopePoint> envelope;    // empty: no volume envelope
    int sustainPoint = -1;                  // index into envelope, -1: none
    uint16_t fadeout = 0;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

// A channel's part for one pattern: 64 cells.
struct Track {
    std::string name;
    std::array<Cell, rowsPerPattern> cells{};
};

struct Pattern {
    std::vector<std::array<Cell, rowsPerPattern>> channels;  // one column per channel
};

struct Song {
    std::string title;
    std::string tracker;
    int speed = 6;
    int tempo = 125;
    int restart = 0;
    std::vector<uint8_t> orders;
    std::vector<std::string> channelNames;
    std::vector<Instrument> instruments;  // instrument n is instruments[n - 1]
    std::vector<Track> tracks;
    std::vector<Pattern> patterns;
};

// Reads the score; on an error prints "FILE:LINE: message" and returns false.
bool readScore(const std::string& path, Song& song);

// Fills every instrument's samples, keymap and envelope from its recipe and the score's volume and
// panning.  Returns false (after a message) for an unknown recipe.
bool synthesiseInstruments(Song& song);

// The module file's bytes.
std::vector<uint8_t> writeXm(const Song& song);
