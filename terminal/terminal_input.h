// terminal_input.h — what the terminal sends the program: typed keys, and the answers to its queries.
//
// Keys become scan codes on the keyboard port.  The terminal's answers (to the colour query at start-up,
// to the device-attributes query and to the status requests that pace the frames) are escape sequences
// on the same input: they are taken whole and never read as keys, even when a read splits them.  An
// Escape byte at the end of a read waits for the next read: followed by "[", "O" or "]" it starts a
// sequence, otherwise it was the Escape key.
#pragma once

#include <cstddef>
#include <string>

struct TerminalInput {
    enum class State { ground, escape, csi, ss3, osc, oscEscape } state = State::ground;
    std::string sequence;            // the parameters of the CSI or the body of the OSC being read
    int statusAnswers = 0;           // ESC [ 0 n: everything written before the request is processed
    bool attributesAnswered = false;  // ESC [ ? ... c: the answer to the device-attributes query
    bool colourAnswered = false;      // ESC ] 4 ; ...: the answer to an OSC 4 colour query
};

// Takes bytes read from the terminal; keys go to the keyboard port (keyboardLatch).
void terminalInputFeed(TerminalInput& input, const char* bytes, size_t count);

// A read found nothing more: an Escape byte still waiting was the Escape key.
void terminalInputIdle(TerminalInput& input);
