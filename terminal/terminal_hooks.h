// terminal_hooks.h — what the build picks for the terminal's record (terminal_backend.cpp):
// terminal.cpp where the program has a terminal, terminal_unavailable.cpp where it has none (the web
// build).
#pragma once

#include <string>

#include "platform/pc.h"

const BackendHooks* terminalHooks();
std::string terminalCannotRun();
