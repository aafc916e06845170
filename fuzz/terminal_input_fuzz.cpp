// Any bytes from the terminal, cut into reads anywhere and paused anywhere: the keys and answers that
// the bytes hold, the same however the reads are cut, and the parser's buffer bounded.
//
// Input: a count c, then c cut bytes, then the bytes the terminal sends.  The reads take the cut bytes
// in turn: a read is (cut & 0x7F) + 1 bytes long, and after a cut byte with bit 7 set the next read
// finds nothing (terminalInputIdle: a pause in the terminal's sending).  Without cut bytes the stream is
// one read.
//
// The stream goes to two parsers with the same pauses: to one a byte at a time, to the other in the
// reads.  Byte by byte, every key and every answer shows at the byte where it was recognised, and is
// checked against the stream: a key is the scan code of that byte (or the Escape of an Escape byte
// just before it), an answer is there whole and ends at that byte, and no byte of an answer is also a
// key.  Each read must then give what its bytes gave one at a time, and leave its parser in the same
// state as the other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"
#include "platform/terminal_input.h"

namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t bell = 0x07;
// The parser keeps at most this much of a sequence and drops the rest (terminal_input.cpp).
constexpr size_t longestSequence = 256;

void fail()
{
    std::abort();
}

// What a parser recognised since it was last looked at.  The answers are taken out of it, so that each
// one shows, and the keyboard port is emptied.
struct Recognised {
    uint8_t key = 0;  // the last scan code latched; 0 for none
    int statusAnswers = 0;
    bool attributesAnswer = false;
    bool colourAnswer = false;

    bool operator==(const Recognised&) const = default;
    Recognised& operator+=(const Recognised& later)
    {
        key = later.key != 0 ? later.key : key;
        statusAnswers += later.statusAnswers;
        attributesAnswer = attributesAnswer || later.attributesAnswer;
        colourAnswer = colourAnswer || later.colourAnswer;
        return *this;
    }
};

Recognised take(TerminalInput& in)
{
    const Recognised r{keyboardReadPort(), in.statusAnswers, in.attributesAnswered, in.colourAnswered};
    keyboardLatch(0);
    in.statusAnswers = 0;
    in.attributesAnswered = false;
    in.colourAnswered = false;
    if (in.sequence.size() > longestSequence || in.sequence.capacity() > 2 * longestSequence) {
        fail();  // the parser's buffer grows with the input
    }
    return r;
}

bool finalByte(uint8_t b)
{
    return b >= 0x40 && b <= 0x7E;
}

using Stream = std::span<const uint8_t>;

// The bytes of an answer that the parser recognised at byte `end`, first..last; first is -1 when the
// stream holds no such answer there.
struct Answer {
    ptrdiff_t first = -1;
    size_t last = 0;
};

// ESC [ 0 n
Answer statusAnswer(Stream s, size_t end)
{
    if (end >= 3 && s[end - 3] == escape && s[end - 2] == '[' && s[end - 1] == '0' && s[end] == 'n') {
        return {static_cast<ptrdiff_t>(end - 3), end};
    }
    return {};
}

// ESC [ ? ... c, nothing in between that would end the sequence
Answer attributesAnswer(Stream s, size_t end)
{
    if (s[end] != 'c') {
        return {};
    }
    size_t open = end;  // the first parameter byte
    while (open > 0 && !finalByte(s[open - 1])) {
        --open;
    }
    if (open >= 2 && open < end && s[open - 1] == '[' && s[open - 2] == escape && s[open] == '?') {
        return {static_cast<ptrdiff_t>(open - 2), end};
    }
    return {};
}

// ESC ] 4 ; ... ended by BEL or ESC \, or by an ESC that starts another sequence (the byte at `end`
// is then that sequence's second byte, and the ESC is that sequence's, not the answer's)
Answer colourAnswer(Stream s, size_t end)
{
    // An ESC in the string always ends it, so a BEL after one is not the string's own end.
    size_t terminator = end;
    if (end > 0 && s[end - 1] == escape) {
        terminator = end - 1;
    } else if (s[end] != bell) {
        return {};
    }
    size_t open = terminator;  // the byte after the string's ESC
    while (open > 0 && s[open - 1] != escape && s[open - 1] != bell) {
        --open;
    }
    if (open >= 1 && s[open - 1] == escape && open + 3 <= terminator && s[open] == ']' && s[open + 1] == '4' &&
        s[open + 2] == ';') {
        return {static_cast<ptrdiff_t>(open - 1), terminator == end || s[end] == '\\' ? end : terminator - 1};
    }
    return {};
}

// The one-byte-at-a-time parser's findings: every answer's bytes, and the byte of every key.
struct Findings {
    std::vector<bool> inAnswer;
    std::vector<size_t> keyBytes;
};

void answerAt(Findings& f, Answer a)
{
    if (a.first < 0) {
        fail();  // an answer that the bytes do not hold
    }
    for (auto i = static_cast<size_t>(a.first); i <= a.last; ++i) {
        f.inAnswer[i] = true;
    }
}

// Checks what the byte at `at` (or the pause after it) made the parser recognise.
void check(Findings& f, Stream s, size_t at, bool pause, const Recognised& r)
{
    if (r.key != 0) {
        if (pause) {
            if (r.key != scanEscape || s[at] != escape) {
                fail();  // a pause only ends a waiting Escape
            }
            f.keyBytes.push_back(at);
        } else if (r.key == scanEscape && at > 0 && s[at - 1] == escape) {
            f.keyBytes.push_back(at - 1);  // the Escape waiting before this byte
        } else if (r.key == scanCodeOfCharacter(static_cast<char>(s[at]))) {
            f.keyBytes.push_back(at);
        } else {
            fail();  // a key that is not this byte's
        }
    }
    if (pause && (r.statusAnswers != 0 || r.attributesAnswer || r.colourAnswer)) {
        fail();  // a pause ends no answer
    }
    if (r.statusAnswers > 1) {
        fail();
    }
    if (r.statusAnswers == 1) {
        answerAt(f, statusAnswer(s, at));
    }
    if (r.attributesAnswer) {
        answerAt(f, attributesAnswer(s, at));
    }
    if (r.colourAnswer) {
        answerAt(f, colourAnswer(s, at));
    }
}

bool sameState(const TerminalInput& a, const TerminalInput& b)
{
    return a.state == b.state && a.sequence == b.sequence;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t cutCount = data[0] < size - 1 ? data[0] : size - 1;
    const std::span<const uint8_t> cuts(data + 1, cutCount);
    const std::vector<uint8_t> bytes(data + 1 + cutCount, data + size);  // exactly the stream, for ASan
    const Stream stream(bytes);

    TerminalInput byByte;
    TerminalInput inReads;
    Findings findings{std::vector<bool>(stream.size()), {}};
    take(byByte);
    size_t position = 0;
    for (size_t k = 0; position < stream.size(); ++k) {
        const uint8_t cut = cuts.empty() ? 0 : cuts[k % cuts.size()];
        const size_t length = cuts.empty() ? stream.size() : std::min<size_t>((cut & 0x7F) + 1u, stream.size() - position);
        const bool pause = (cut & 0x80) != 0;
        Recognised expected;
        for (size_t i = position; i < position + length; ++i) {
            terminalInputFeed(byByte, reinterpret_cast<const char*>(&bytes[i]), 1);
            const Recognised r = take(byByte);
            check(findings, stream, i, false, r);
            expected += r;
        }
        if (pause) {
            terminalInputIdle(byByte);
            const Recognised r = take(byByte);
            check(findings, stream, position + length - 1, true, r);
            expected += r;
        }
        terminalInputFeed(inReads, reinterpret_cast<const char*>(&bytes[position]), length);
        if (pause) {
            terminalInputIdle(inReads);
        }
        if (!(take(inReads) == expected) || !sameState(inReads, byByte)) {
            fail();  // the cut of the reads changed what was recognised
        }
        position += length;
    }
    for (const size_t key : findings.keyBytes) {
        if (findings.inAnswer[key]) {
            fail();  // a byte of an answer was also a key
        }
    }
    return 0;
}
