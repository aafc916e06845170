// web_hooks.h — what the build picks for the web page's record (web_backend.cpp): web.cpp in the web
// build, web_unavailable.cpp in the native one, which has no page to show.
#pragma once

#include <string>

#include "platform/pc.h"

const BackendHooks* webHooks();
std::string webCannotRun();
