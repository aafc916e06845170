// terminal_input.h — what the terminal sends the program: typed keys, and the answers to its queries.
//
// Keys become scan codes on the keyboard port.  The terminal's answers (to the queries at start-up,
// and to the requests that pace the frames) are escape sequences on the same input: they are taken
// whole and never read as keys, even when a read splits them.  An Escape byte at the end of a read
// waits for the next read: followed by "[", "O" or "]" it starts a sequence (and by "P" too while the
// start-up answers are still coming: after them it is Alt with P), otherwise it was the Escape key.
//
// The requests are answered in the order they were sent, each kind with an answer of its own kind, so
// an answer takes its request off the queue of requests in flight and with it every older one, whose
// answers were lost on the way.  The frames alternate between two kinds, so one lost answer shows at
// the next one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

enum class TerminalRequest : uint8_t {
    status,      // ESC [ 5 n, answered ESC [ 0 n
    cursor,      // ESC [ 6 n, answered ESC [ row ; column R
    attributes,  // ESC [ c, answered ESC [ ? ... c: the end of the start-up queries, and the probe
};

struct TerminalInput {
    enum class State { ground, escape, csi, ss3, osc, oscEscape, dcs, dcsEscape } state = State::ground;
    std::string sequence;  // the parameters of the CSI or the body of the string being read
    // Requests in flight, a ring from `oldest`; a full ring forgets its oldest.
    std::array<TerminalRequest, 16> inFlight{};
    int oldest = 0;
    int waiting = 0;          // requests in flight
    int frameAnswers = 0;     // answers to status and cursor requests since the start
    bool attributesAnswered = false;  // ESC [ ? ... c: the start-up queries are all answered
    bool colourAnswered = false;      // ESC ] 4 ; ...: the answer to an OSC 4 colour query
    std::string background;  // ESC ] 11 ; colour: the terminal's background, as it says it
    std::string version;     // ESC P > | text ESC \: the terminal's name and version (XTVERSION)
    int terminalType = -1;   // ESC [ > type ; ... c: the first number of the secondary attributes
};

// Of the requests in flight, the status and cursor requests: the frames not yet answered.
int terminalFramesWaiting(const TerminalInput& input);

// What the answers say about the terminal.
// tmux 3.3 or later: it keeps a palette per pane (OSC 4 and 104) and draws it for every client, but
// answers no colour query.
bool keepsPalettePerPane(const TerminalInput& input);
// xterm: it draws the block elements from its font, whose glyphs may stop short of the cell's edges.
bool drawsBlocksFromFont(const TerminalInput& input);

// Takes bytes read from the terminal; keys go to the keyboard port (keyboardLatch).
void terminalInputFeed(TerminalInput& input, const char* bytes, size_t count);

// A read found nothing more: an Escape byte still waiting was the Escape key.
void terminalInputIdle(TerminalInput& input);

// A request has gone out.
void terminalInputAsked(TerminalInput& input, TerminalRequest request);

// No answer in flight is expected any more (the terminal was given away meanwhile).
void terminalInputForget(TerminalInput& input);
