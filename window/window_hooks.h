// window_hooks.h — what the build picks for the window's record (window_backend.cpp): window.cpp where
// the program has SDL2, window_unavailable.cpp where it has none (the web build, a build without SDL2's
// headers).
#pragma once

#include <string>

#include "platform/pc.h"

const BackendHooks* windowHooks();
std::string windowCannotRun();
