// web_unavailable.cpp — the web page of the native build: there is no browser to run in, so no build
// but the web build (scripts/web.sh) has this backend.
#include "web/web_hooks.h"

const BackendHooks* webHooks()
{
    return nullptr;
}

std::string webCannotRun()
{
    return "the web page is the web build's (scripts/web.sh)";
}
