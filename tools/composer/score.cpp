// score.cpp — reads the score: a line-based text file.
//
//   title "TEXT"            tracker "TEXT"          speed N      tempo N      restart N
//   orders P P P ...        channels NAME NAME ...  (one name per channel, in channel order)
//   instrument N RECIPE [volume V] [pan P]
//   hits NAME INSTRUMENT NOTE [LOUDEST] [pan P]   then 64 characters over the following lines, one a row:
//        X  volume LOUDEST (64 if not given)   x  11/16 of it   o  7/16   ,  7/32   .  nothing
//        ('|' and blanks only guide the eye)
//   notes NAME INSTRUMENT STEP [pan P]   then 64 / STEP tokens over the following lines, one per STEP rows:
//        C-4 C#4 ...  a note; A-4m the note in the instrument's second bank (secondBank semitones up)
//        :V after it  volume V (A-2:40), or alone the volume only     ---  nothing     ===  key off
//        /EXY after any of these  an effect as the tracker writes it (C-5/037 arpeggio, :40/A04, ---/EC2)
//   echo NAME SOURCE ROWS PERCENT [pan P]   the track SOURCE, ROWS rows later (what would pass row 63 is
//        dropped), at PERCENT of its volume, without its effects
//   pattern N CHANNEL=TRACK[+TRACK...] ...  channels not named stay empty; a later track's cells replace
//        an earlier one's where they hold something
// "pan P" sets the panning of every note of the track (effect 8) that has no other effect.
// A '#' at the start of a line or after a blank begins a comment.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "composer.h"

namespace {

struct Reader {
    std::string path;
    std::vector<std::string> lines;
    size_t next = 0;  // index of the next line to read
    std::map<std::string, size_t> trackIndex;

    bool fail(const std::string& message) const
    {
        std::fprintf(stderr, "%s:%zu: %s\n", path.c_str(), next, message.c_str());
        return false;
    }
};

std::string stripComment(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

bool parseInt(const std::string& s, int low, int high, int& value)
{
    if (s.empty() || s.size() > 9) {
        return false;
    }
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    value = v;
    return v >= low && v <= high;
}

// "C-4", "C#4" .. "B-7": XM note 1..96.
bool parseNote(const std::string& s, uint8_t& note)
{
    static const std::string names = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (s.size() != 3 || s[2] < '0' || s[2] > '7') {
        return false;
    }
    const size_t at = names.find(s.substr(0, 2));
    if (at == std::string::npos || at % 2 != 0) {
        return false;
    }
    note = static_cast<uint8_t>((s[2] - '0') * 12 + static_cast<int>(at / 2) + 1);
    return true;
}

// "EXY" as the tracker writes it: the effect 0-9 or A-Z, then two hex digits (for E, a command and its
// value).  Refuses the effects that change the song's timing.
bool parseEffect(const std::string& s, Cell& cell)
{
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (s.size() != 3 || hex(s[1]) < 0 || hex(s[2]) < 0) {
        return false;
    }
    const char e = s[0];
    const int effect = e >= '0' && e <= '9' ? e - '0' : e >= 'A' && e <= 'Z' ? e - 'A' + 10 : -1;
    const auto parameter = static_cast<uint8_t>(hex(s[1]) * 16 + hex(s[2]));
    if (effect < 0 || !effectKeepsTiming(effect, parameter)) {
        return false;
    }
    cell.effect = effect;
    cell.parameter = parameter;
    return true;
}

// "pan P" at w[at]: the panning of the track's notes; -1 when absent.
bool parsePan(const std::vector<std::string>& w, size_t at, int& pan)
{
    pan = -1;
    if (w.size() == at) {
        return true;
    }
    return w.size() == at + 2 && w[at] == "pan" && parseInt(w[at + 1], 0, 255, pan);
}

void panNotes(Track& track, int pan)
{
    for (Cell& c : track.cells) {
        if (pan >= 0 && c.note != 0 && c.note != keyOffNote && c.effect < 0) {
            c.effect = 8;
            c.parameter = static_cast<uint8_t>(pan);
        }
    }
}

bool addTrack(Reader& r, Song& song, Track& track, int pan)
{
    panNotes(track, pan);
    r.trackIndex[track.name] = song.tracks.size();
    song.tracks.push_back(track);
    return true;
}

// A quoted text: everything between the first and the last double quote of the line.
bool quoted(const std::string& line, std::string& text)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    if (first == std::string::npos || last == first) {
        return false;
    }
    text = line.substr(first + 1, last - first - 1);
    return true;
}

bool readHits(Reader& r, Song& song, const std::vector<std::string>& w)
{
    int instrument = 0;
    uint8_t note = 0;
    int loudest = 64;
    int pan = -1;
    const bool hasLoudest = w.size() == 5 || w.size() == 7;
    if (w.size() < 4 || !parseInt(w[2], 1, 128, instrument) || !parseNote(w[3], note) ||
        (hasLoudest && !parseInt(w[4], 0, 64, loudest)) || !parsePan(w, hasLoudest ? 5 : 4, pan)) {
        return r.fail("expected: hits NAME INSTRUMENT NOTE [LOUDEST] [pan P]");
    }
    Track track;
    track.name = w[1];
    int row = 0;
    while (row < rowsPerPattern) {
        if (r.next >= r.lines.size()) {
            return r.fail("hits " + w[1] + ": fewer than 64 rows");
        }
        for (char c : stripComment(r.lines[r.next++])) {
            int volume = -1;
            switch (c) {
            case 'X': volume = loudest; break;
            case 'x': volume = (loudest * 22 + 16) / 32; break;
            case 'o': volume = (loudest * 14 + 16) / 32; break;
            case ',': volume = (loudest * 7 + 16) / 32; break;
            case '.': break;
            case '|': case ' ': case '\t': continue;
            default: return r.fail(std::string("hits: unknown character '") + c + "'");
            }
            if (row >= rowsPerPattern) {
                return r.fail("hits " + w[1] + ": more than 64 rows");
            }
            if (volume >= 0) {
                track.cells[static_cast<size_t>(row)] = Cell{note, static_cast<uint8_t>(instrument), volume};
            }
            ++row;
        }
    }
    return addTrack(r, song, track, pan);
}

bool readNotes(Reader& r, Song& song, const std::vector<std::string>& w)
{
    int instrument = 0;
    int step = 0;
    int pan = -1;
    if (w.size() < 4 || !parseInt(w[2], 1, 128, instrument) || !parseInt(w[3], 1, 64, step) ||
        rowsPerPattern % step != 0 || !parsePan(w, 4, pan)) {
        return r.fail("expected: notes NAME INSTRUMENT STEP [pan P] (STEP divides 64)");
    }
    Track track;
    track.name = w[1];
    int row = 0;
    while (row < rowsPerPattern) {
        if (r.next >= r.lines.size()) {
            return r.fail("notes " + w[1] + ": too few steps");
        }
        for (const std::string& token : words(stripComment(r.lines[r.next++]))) {
            if (row >= rowsPerPattern) {
                return r.fail("notes " + w[1] + ": too many steps");
            }
            Cell& cell = track.cells[static_cast<size_t>(row)];
            row += step;
            std::string t = token;
            const size_t slash = t.find('/');
            if (slash != std::string::npos) {
                if (!parseEffect(t.substr(slash + 1), cell)) {
                    return r.fail("bad effect in '" + token + "' (or one that changes the timing)");
                }
                t = t.substr(0, slash);
            }
            if (t == "---" || t.empty()) {
                continue;
            }
            if (t == "===") {
                cell.note = keyOffNote;
                continue;
            }
            const size_t colon = t.find(':');
            if (colon != std::string::npos && !parseInt(t.substr(colon + 1), 0, 64, cell.volume)) {
                return r.fail("bad volume in '" + token + "'");
            }
            if (colon != 0) {
                std::string name = t.substr(0, colon);
                const bool second = name.size() == 4 && name[3] == 'm';
                if (second) {
                    name.pop_back();
                }
                if (!parseNote(name, cell.note) || (second && cell.note + secondBank > 96)) {
                    return r.fail("bad note '" + token + "'");
                }
                if (second) {
                    cell.note = static_cast<uint8_t>(cell.note + secondBank);
                }
                cell.instrument = static_cast<uint8_t>(instrument);
            }
        }
    }
    return addTrack(r, song, track, pan);
}

bool readEcho(Reader& r, Song& song, const std::vector<std::string>& w)
{
    int rows = 0;
    int percent = 0;
    int pan = -1;
    if (w.size() < 5 || !parseInt(w[3], 1, 63, rows) || !parseInt(w[4], 0, 100, percent) || !parsePan(w, 5, pan)) {
        return r.fail("expected: echo NAME SOURCE ROWS PERCENT [pan P]");
    }
    const auto source = r.trackIndex.find(w[2]);
    if (source == r.trackIndex.end()) {
        return r.fail("unknown track '" + w[2] + "'");
    }
    Track track;
    track.name = w[1];
    const Track& from = song.tracks[source->second];
    for (int row = 0; row + rows < rowsPerPattern; ++row) {
        Cell c = from.cells[static_cast<size_t>(row)];
        if (c.note != 0 && c.note != keyOffNote) {
            const int own = c.instrument >= 1 && c.instrument <= song.instruments.size()
                                ? song.instruments[c.instrument - 1].volume
                                : 64;
            c.volume = ((c.volume >= 0 ? c.volume : own) * percent + 50) / 100;
        }
        c.effect = -1;
        c.parameter = 0;
        track.cells[static_cast<size_t>(row + rows)] = c;
    }
    return addTrack(r, song, track, pan);
}

bool readPattern(Reader& r, Song& song, const std::vector<std::string>& w)
{
    int number = 0;
    if (w.size() < 2 || !parseInt(w[1], 0, 255, number)) {
        return r.fail("expected: pattern N CHANNEL=TRACK ...");
    }
    if (song.channelNames.empty()) {
        return r.fail("pattern before channels");
    }
    if (song.patterns.size() <= static_cast<size_t>(number)) {
        song.patterns.resize(static_cast<size_t>(number) + 1);
    }
    Pattern& pattern = song.patterns[static_cast<size_t>(number)];
    pattern.channels.assign(song.channelNames.size(), {});
    for (size_t i = 2; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        size_t channel = 0;
        while (channel < song.channelNames.size() && song.channelNames[channel] != w[i].substr(0, eq)) {
            ++channel;
        }
        if (eq == std::string::npos || channel == song.channelNames.size()) {
            return r.fail("unknown channel in '" + w[i] + "'");
        }
        std::string names = w[i].substr(eq + 1);
        for (size_t from = 0; from <= names.size();) {
            const size_t plus = std::min(names.find('+', from), names.size());
            const auto track = r.trackIndex.find(names.substr(from, plus - from));
            if (track == r.trackIndex.end()) {
                return r.fail("unknown track in '" + w[i] + "'");
            }
            for (int row = 0; row < rowsPerPattern; ++row) {
                const Cell& c = song.tracks[track->second].cells[static_cast<size_t>(row)];
                if (c.note != 0 || c.volume >= 0 || c.effect >= 0) {
                    pattern.channels[channel][static_cast<size_t>(row)] = c;
                }
            }
            from = plus + 1;
        }
    }
    return true;
}

bool readInstrument(Reader& r, Song& song, const std::vector<std::string>& w)
{
    int number = 0;
    if (w.size() < 3 || w.size() % 2 == 0 || !parseInt(w[1], 1, 128, number)) {
        return r.fail("expected: instrument N RECIPE [volume V] [pan P]");
    }
    if (song.instruments.size() < static_cast<size_t>(number)) {
        song.instruments.resize(static_cast<size_t>(number));
    }
    Instrument& ins = song.instruments[static_cast<size_t>(number) - 1];
    ins.name = w[2];
    ins.synth = w[2];
    for (size_t i = 3; i + 1 < w.size(); i += 2) {
        int v = 0;
        if (w[i] == "volume" && parseInt(w[i + 1], 0, 64, v)) {
            ins.volume = static_cast<uint8_t>(v);
        } else if (w[i] == "pan" && parseInt(w[i + 1], 0, 255, v)) {
            ins.panning = static_cast<uint8_t>(v);
        } else {
            return r.fail("bad setting '" + w[i] + " " + w[i + 1] + "'");
        }
    }
    return true;
}

}  // namespace

bool effectKeepsTiming(int effect, uint8_t parameter)
{
    const int command = parameter >> 4;
    switch (effect) {
    case 11: case 13: case 15:  // B position jump, D pattern break, F speed and tempo
        return false;
    case 14:  // E: all but the pattern loop and the pattern delay
        return command != 6 && command != 14;
    default:
        return effect <= 35;
    }
}

bool readScore(const std::string& path, Song& song)
{
    Reader r;
    r.path = path;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        r.lines.push_back(line);
    }
    while (r.next < r.lines.size()) {
        const std::string& raw = r.lines[r.next++];
        const std::vector<std::string> w = words(stripComment(raw));
        if (w.empty()) {
            continue;
        }
        const std::string& key = w[0];
        int value = 0;
        bool ok = true;
        if (key == "title") {
            ok = quoted(raw, song.title);
        } else if (key == "tracker") {
            ok = quoted(raw, song.tracker);
        } else if (key == "speed") {
            ok = w.size() == 2 && parseInt(w[1], 1, 31, song.speed);
        } else if (key == "tempo") {
            ok = w.size() == 2 && parseInt(w[1], 32, 255, song.tempo);
        } else if (key == "restart") {
            ok = w.size() == 2 && parseInt(w[1], 0, 255, song.restart);
        } else if (key == "orders") {
            for (size_t i = 1; i < w.size() && ok; ++i) {
                ok = parseInt(w[i], 0, 255, value);
                song.orders.push_back(static_cast<uint8_t>(value));
            }
        } else if (key == "channels") {
            song.channelNames.assign(w.begin() + 1, w.end());
            ok = !song.channelNames.empty() && song.channelNames.size() <= maxChannels;
        } else if (key == "instrument") {
            if (!readInstrument(r, song, w)) {
                return false;
            }
        } else if (key == "hits") {
            if (!readHits(r, song, w)) {
                return false;
            }
        } else if (key == "notes") {
            if (!readNotes(r, song, w)) {
                return false;
            }
        } else if (key == "echo") {
            if (!readEcho(r, song, w)) {
                return false;
            }
        } else if (key == "pattern") {
            if (!readPattern(r, song, w)) {
                return false;
            }
        } else {
            return r.fail("unknown directive '" + key + "'");
        }
        if (!ok) {
            return r.fail("bad '" + key + "' line");
        }
    }
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        if (song.patterns[p].channels.empty()) {
            return r.fail("pattern " + std::to_string(p) + " is missing");
        }
    }
    for (uint8_t p : song.orders) {
        if (p >= song.patterns.size() || song.patterns[p].channels.empty()) {
            return r.fail("order list names pattern " + std::to_string(p) + ", which is not in the score");
        }
    }
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        if (song.instruments[i].synth.empty()) {
            return r.fail("instrument " + std::to_string(i + 1) + " is missing");
        }
    }
    if (song.orders.empty() || static_cast<size_t>(song.restart) >= song.orders.size()) {
        return r.fail("the restart order must be one of the orders");
    }
    return true;
}
