// web_backend.cpp — the web page's record.  It has no options: the page's own controls are the page's.
#include <string>

#include "web/web.h"
#include "web/web_hooks.h"

const Backend webBackend{
    .name = "web",
    .options = {},
    .usage = "",
    .reset = [] {},
    .finish = [](bool) { return std::string(); },
    .hooks = webHooks,
    .cannotRun = webCannotRun,
};
