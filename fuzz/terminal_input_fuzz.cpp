// Any bytes from the terminal, cut into reads anywhere, paused anywhere, between any requests of the
// program's: the keys and answers that the bytes hold, the same however the reads are cut, the queue of
// requests in flight kept as terminal_input.h says, and the parser's buffers bounded.
//
// Input: a count n, then n entries of two bytes, then the bytes the terminal sends.  The reads take the
// entries in turn, from the first again after the last.  An entry's first byte is its read: (byte & 0x7F)
// + 1 bytes long, and with bit 7 set the next read finds nothing (terminalInputIdle: a pause in the
// terminal's sending).  Its second byte is what the program sent before that read: up to three requests,
// in bits 0-1, 2-3 and 4-5 (1 status, 2 cursor, 3 attributes, 0 none), and with bits 6 and 7 both set a
// stop before them (terminalInputForget; one entry in four, so that the queue still fills up).  Without
// entries the stream is one read and nothing is asked.
//
// The stream goes to two parsers with the same requests and pauses: to one a byte at a time, to the
// other in the reads.  Byte by byte, everything recognised shows at the byte where it was, and is
// checked against the stream:
// - a key is the scan code of that byte, or the Escape of an Escape byte just before it (a byte can give
//   both, and the port shows the later); P after an Escape byte is a key only once the start-up answers
//   are in (before, it begins XTVERSION's answer);
// - an answer is there whole and ends at that byte: at its BEL, at the \ of its ESC \, or, for a string
//   cut short by an Escape byte, at the byte after that Escape, which begins what follows (a sequence,
//   or the Escape key as anywhere else) and is not the answer's;
// - what an answer stores (the background, the version, the terminal's type) is what its bytes say, and
//   no more than the parser keeps of a sequence;
// - the requests in flight: never fewer than none nor more than the ring holds, terminalFramesWaiting
//   the status and cursor requests among them; a request asked joins the end, and pushes the oldest out of a full
//   ring; an answer takes off the oldest request of its kind and every older one (none of its kind), and
//   counts in frameAnswers when it answers a frame; an answer nothing of its kind asked for, and
//   everything else, leaves the queue alone.
// No byte of an answer is also a key.  Each read must then give what its bytes gave one at a time, and
// leave its parser in the same state as the other.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"
#include "terminal/terminal_input.h"

namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t bell = 0x07;
// The parser takes a sequence of at most this much, and keeps one byte more of a longer one, which it
// drops (terminal_input.cpp).
constexpr size_t longestSequence = 256;
// It counts a number up to this and no further.
constexpr int largestNumber = 100000;
constexpr size_t ring = std::tuple_size_v<decltype(TerminalInput::inFlight)>;
// What the parser holds after each look, so that every answer shows: a string no answer stores (an
// Escape byte always ends the string), a type no answer gives.
const std::string nothingStored = "\x1b";
constexpr int noType = -2;

void fail()
{
    std::abort();
}

bool isFrameRequest(TerminalRequest request)
{
    return request != TerminalRequest::attributes;
}

// The requests in flight, oldest first.
struct Queue {
    std::array<TerminalRequest, ring> requests{};
    size_t count = 0;

    std::span<const TerminalRequest> live() const { return {requests.data(), count}; }
    bool operator==(const Queue& other) const { return std::ranges::equal(live(), other.live()); }
};

Queue queueOf(const TerminalInput& in)
{
    if (in.waiting < 0 || in.waiting > static_cast<int>(ring) || in.oldest < 0 || in.oldest >= static_cast<int>(ring)) {
        fail();  // fewer requests than none, more than the ring holds, or a start outside it
    }
    Queue q;
    q.count = static_cast<size_t>(in.waiting);
    for (size_t k = 0; k < q.count; ++k) {
        q.requests[k] = in.inFlight[(static_cast<size_t>(in.oldest) + k) % ring];
    }
    if (terminalFramesWaiting(in) != std::ranges::count_if(q.live(), isFrameRequest)) {
        fail();
    }
    return q;
}

void ask(TerminalInput& in, TerminalRequest request)
{
    Queue expected = queueOf(in);
    if (expected.count == ring) {
        std::shift_left(expected.requests.begin(), expected.requests.end(), 1);
        --expected.count;
    }
    expected.requests[expected.count++] = request;
    const int answers = in.frameAnswers;
    terminalInputAsked(in, request);
    if (queueOf(in) != expected || in.frameAnswers != answers) {
        fail();
    }
}

// What the program sent before a read (an entry's second byte).
void programSends(TerminalInput& in, uint8_t sent)
{
    if ((sent & 0xC0) == 0xC0) {
        terminalInputForget(in);
        if (queueOf(in).count != 0) {
            fail();
        }
    }
    for (int slot = 0; slot < 3; ++slot) {
        if (const int kind = sent >> (2 * slot) & 3; kind != 0) {
            ask(in, static_cast<TerminalRequest>(kind - 1));
        }
    }
}

// What a parser recognised since it was last looked at, but for its queue.  The answers are taken out
// of it, so that each one shows, and the keyboard port is emptied.
struct Recognised {
    uint8_t key = 0;  // the last scan code latched; 0 for none
    bool colour = false;
    std::optional<std::string> background;
    std::optional<std::string> version;
    std::optional<int> type;

    bool operator==(const Recognised&) const = default;
    Recognised& operator+=(const Recognised& later)
    {
        key = later.key != 0 ? later.key : key;
        colour = colour || later.colour;
        background = later.background ? later.background : background;
        version = later.version ? later.version : version;
        type = later.type ? later.type : type;
        return *this;
    }
};

Recognised take(TerminalInput& in)
{
    // The program asks these of whatever the answers stored.
    static_cast<void>(keepsPalettePerPane(in));
    static_cast<void>(drawsBlocksFromFont(in));
    Recognised r;
    r.key = keyboardReadPort();
    keyboardLatch(0);
    r.colour = in.colourAnswered;
    in.colourAnswered = false;
    if (in.background != nothingStored) {
        r.background = in.background;
        in.background = nothingStored;
    }
    if (in.version != nothingStored) {
        r.version = in.version;
        in.version = nothingStored;
    }
    if (in.terminalType != noType) {
        r.type = in.terminalType;
        in.terminalType = noType;
    }
    if (in.sequence.size() > longestSequence + 1 || in.sequence.capacity() > 2 * longestSequence) {
        fail();  // the parser's buffer grows with the input
    }
    return r;
}

bool finalByte(uint8_t b)
{
    return b >= 0x40 && b <= 0x7E;
}

using Stream = std::span<const uint8_t>;

// The bytes of an answer, first..last.
struct Answer {
    size_t first = 0;
    size_t last = 0;
};

// ESC [ parameters F with its final byte F at `end`: the parameters, or none when the stream holds no
// such sequence there.
std::optional<std::string_view> csiParameters(Stream s, size_t end)
{
    size_t open = end;  // the first parameter byte
    while (open > 0 && !finalByte(s[open - 1])) {
        --open;
    }
    if (open < 2 || s[open - 1] != '[' || s[open - 2] != escape) {
        return std::nullopt;
    }
    return std::string_view(reinterpret_cast<const char*>(&s[open]), end - open);
}

// ESC [ parameters F, F at `end`, its parameters as `holds` wants them.
template <class Holds>
std::optional<Answer> csiAnswer(Stream s, size_t end, uint8_t final, Holds holds)
{
    const auto parameters = csiParameters(s, end);
    if (s[end] != final || !parameters || parameters->size() > longestSequence || !holds(*parameters)) {
        return std::nullopt;
    }
    return Answer{end - parameters->size() - 2, end};
}

std::optional<Answer> statusAnswer(Stream s, size_t end)
{
    return csiAnswer(s, end, 'n', [](std::string_view p) { return p == "0"; });
}

std::optional<Answer> cursorAnswer(Stream s, size_t end)
{
    return csiAnswer(s, end, 'R', [](std::string_view p) {
        return !p.empty() && p.find_first_not_of("0123456789;") == std::string_view::npos;
    });
}

std::optional<Answer> attributesAnswer(Stream s, size_t end)
{
    return csiAnswer(s, end, 'c', [](std::string_view p) { return p.starts_with('?'); });
}

// ESC [ > type ; ... c: the type, -1 without a number after the >.
std::optional<Answer> secondaryAttributesAnswer(Stream s, size_t end, int type)
{
    return csiAnswer(s, end, 'c', [type](std::string_view p) {
        if (!p.starts_with('>')) {
            return false;
        }
        int number = -1;
        for (size_t i = 1; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) {
            number = std::min((number < 0 ? 0 : number * 10) + (p[i] - '0'), largestNumber);
        }
        return number == type;
    });
}

// ESC introducer prefix value, recognised at `end`: ended there by BEL, by ESC \ (`end` is the \), or
// cut short by an Escape byte (`end` is the byte after it, and the Escape begins what follows); with
// the value given, only that value.  An Escape byte always ends the string, so a BEL just after one is
// not the string's own end.
std::optional<Answer> stringAnswer(Stream s, size_t end, uint8_t introducer, std::string_view prefix,
                                   std::optional<std::string_view> value = std::nullopt)
{
    size_t terminator = end;  // the BEL, or the Escape byte before `end`
    if (end > 0 && s[end - 1] == escape) {
        terminator = end - 1;
    } else if (s[end] != bell) {
        return std::nullopt;
    }
    size_t open = terminator;  // the introducer
    while (open > 0 && s[open - 1] != escape && s[open - 1] != bell) {
        --open;
    }
    if (open == 0 || s[open - 1] != escape || open == terminator || s[open] != introducer) {
        return std::nullopt;
    }
    const std::string_view body(reinterpret_cast<const char*>(&s[open + 1]), terminator - open - 1);
    if (body.size() > longestSequence || !body.starts_with(prefix) || (value && body.substr(prefix.size()) != *value)) {
        return std::nullopt;
    }
    return Answer{open - 1, terminator == end || s[end] == '\\' ? end : terminator - 1};
}

// The one-byte-at-a-time parser's findings: every answer's bytes, the byte of every key; and as each
// byte came, whether the start-up answers were in, and whether a pause came after it.
struct Findings {
    std::vector<bool> inAnswer;
    std::vector<size_t> keyBytes;
    std::vector<bool> startUpAnswered;
    std::vector<bool> pauseAfter;

    // An Escape byte just before `at`, with no pause between to end it.
    bool escapeJustBefore(Stream s, size_t at) const { return at > 0 && s[at - 1] == escape && !pauseAfter[at - 1]; }
};

void answerAt(Findings& f, std::optional<Answer> a)
{
    if (!a) {
        fail();  // an answer that the bytes do not hold
    }
    for (size_t i = a->first; i <= a->last; ++i) {
        f.inAnswer[i] = true;
    }
}

void checkKey(Findings& f, Stream s, size_t at, bool pause, uint8_t key)
{
    if (key == 0) {
        return;
    }
    if (pause) {
        if (key != scanEscape || s[at] != escape) {
            fail();  // a pause only ends a waiting Escape
        }
        f.keyBytes.push_back(at);
    } else if (key == scanEscape && at > 0 && s[at - 1] == escape) {
        // The Escape waiting before this byte; a pause between ends it but for one that ended a string,
        // which waits on for the \ of ESC \.
        f.keyBytes.push_back(at - 1);
    } else if (key == scanCodeOfCharacter(static_cast<char>(s[at]))) {
        if (s[at] == 'P' && f.escapeJustBefore(s, at) && !f.startUpAnswered[at]) {
            fail();  // ESC P before the start-up answers are in begins XTVERSION's answer
        }
        f.keyBytes.push_back(at);
    } else {
        fail();  // a key that is not this byte's
    }
}

// What the byte at `at` made the parser recognise, but for the queue.
void checkAnswers(Findings& f, Stream s, size_t at, const Recognised& r)
{
    if (r.colour) {
        answerAt(f, stringAnswer(s, at, ']', "4;"));
    }
    if (r.background) {
        answerAt(f, stringAnswer(s, at, ']', "11;", *r.background));
    }
    if (r.version) {
        const std::optional<Answer> a = stringAnswer(s, at, 'P', ">|", *r.version);
        answerAt(f, a);
        if (f.startUpAnswered[a->first + 1]) {
            fail();  // ESC P after the start-up answers is Escape and P
        }
    }
    if (r.type) {
        answerAt(f, secondaryAttributesAnswer(s, at, *r.type));
    }
}

// What the byte at `at` did to the queue: nothing, or an answer took off requests.
void checkQueue(Findings& f, Stream s, size_t at, const Queue& before, int answersBefore, bool startUpAnsweredBefore,
                const TerminalInput& in)
{
    if (startUpAnsweredBefore && !in.attributesAnswered) {
        fail();  // the start-up answers came and went
    }
    if (!startUpAnsweredBefore && in.attributesAnswered) {
        answerAt(f, attributesAnswer(s, at));
    }
    const Queue after = queueOf(in);
    if (after.count > before.count) {
        fail();  // a request that nothing asked
    }
    const size_t taken = before.count - after.count;
    if (!std::ranges::equal(after.live(), before.live().subspan(taken))) {
        fail();  // a request taken off from anywhere but the front
    }
    if (taken == 0) {
        if (in.frameAnswers != answersBefore) {
            fail();  // a frame answered that was not in flight
        }
        return;
    }
    const TerminalRequest kind = before.requests[taken - 1];
    if (std::ranges::find(before.live().first(taken - 1), kind) != before.live().begin() + (taken - 1)) {
        fail();  // more than the oldest of its kind taken off
    }
    if (in.frameAnswers != answersBefore + (isFrameRequest(kind) ? 1 : 0)) {
        fail();
    }
    switch (kind) {
    case TerminalRequest::status: answerAt(f, statusAnswer(s, at)); break;
    case TerminalRequest::cursor: answerAt(f, cursorAnswer(s, at)); break;
    case TerminalRequest::attributes:
        if (!in.attributesAnswered) {
            fail();
        }
        answerAt(f, attributesAnswer(s, at));
        break;
    }
}

// Everything of a parser's that a read leaves behind, but for what take() takes out.
bool sameState(const TerminalInput& a, const TerminalInput& b)
{
    return a.state == b.state && a.sequence == b.sequence && queueOf(a) == queueOf(b) &&
           a.frameAnswers == b.frameAnswers && a.attributesAnswered == b.attributesAnswered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t entryCount = std::min<size_t>(data[0], (size - 1) / 2);
    const std::span<const uint8_t> entries(data + 1, 2 * entryCount);
    const std::vector<uint8_t> bytes(data + 1 + 2 * entryCount, data + size);  // exactly the stream, for ASan
    const Stream stream(bytes);

    TerminalInput byByte;
    TerminalInput inReads;
    take(byByte);
    take(inReads);
    Findings findings{std::vector<bool>(stream.size()), {}, std::vector<bool>(stream.size()),
                      std::vector<bool>(stream.size())};
    size_t position = 0;
    for (size_t k = 0; position < stream.size(); ++k) {
        size_t length = stream.size();
        bool pause = false;
        if (entryCount != 0) {
            const uint8_t read = entries[2 * (k % entryCount)];
            const uint8_t sent = entries[2 * (k % entryCount) + 1];
            length = std::min<size_t>((read & 0x7Fu) + 1u, stream.size() - position);
            pause = (read & 0x80) != 0;
            programSends(byByte, sent);
            programSends(inReads, sent);
        }
        Recognised expected;
        for (size_t i = position; i < position + length; ++i) {
            findings.startUpAnswered[i] = byByte.attributesAnswered;
            const Queue queue = queueOf(byByte);
            const int answers = byByte.frameAnswers;
            terminalInputFeed(byByte, reinterpret_cast<const char*>(&bytes[i]), 1);
            const Recognised r = take(byByte);
            checkKey(findings, stream, i, false, r.key);
            checkAnswers(findings, stream, i, r);
            checkQueue(findings, stream, i, queue, answers, findings.startUpAnswered[i], byByte);
            expected += r;
        }
        if (pause) {
            findings.pauseAfter[position + length - 1] = true;
            const Queue queue = queueOf(byByte);
            const int answers = byByte.frameAnswers;
            const bool startUpAnswered = byByte.attributesAnswered;
            terminalInputIdle(byByte);
            const Recognised r = take(byByte);
            checkKey(findings, stream, position + length - 1, true, r.key);
            if (r.colour || r.background || r.version || r.type || queueOf(byByte) != queue ||
                byByte.frameAnswers != answers || byByte.attributesAnswered != startUpAnswered) {
                fail();  // a pause ends no answer
            }
            expected += r;
        }
        terminalInputFeed(inReads, reinterpret_cast<const char*>(&bytes[position]), length);
        if (pause) {
            terminalInputIdle(inReads);
        }
        if (take(inReads) != expected || !sameState(inReads, byByte)) {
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
