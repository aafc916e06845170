// platform.cpp — choosing and starting the backend.
#include "platform/pc.h"

namespace {
PlatformConfig config;
}

const PlatformConfig& platformConfig()
{
    return config;
}

bool platformStart(const PlatformConfig& wanted)
{
    config = wanted;
    switch (config.backend) {
    case Backend::terminal: terminalStart(); return true;
    case Backend::recorder: return recorderStart();
    case Backend::window: return windowStart();
    case Backend::headless: return true;
    }
    return false;
}
