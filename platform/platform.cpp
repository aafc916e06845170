// platform.cpp — the machine's configuration and the hooks of the backend that shows it.
#include "platform/pc.h"

namespace {

struct Platform {
    PlatformConfig config;
    BackendHooks backend{};  // the running backend's, given once by platformStart
    bool failed;             // the backend could not do its work: the exit status is 1
};
Platform platform;

}  // namespace

const PlatformConfig& platformConfig()
{
    return platform.config;
}

void platformFail()
{
    platform.failed = true;
}

bool platformFailed()
{
    return platform.failed;
}

const BackendHooks& platformBackend()
{
    return platform.backend;
}

bool platformStart(const PlatformConfig& config, const BackendHooks& backend)
{
    platform.config = config;
    platform.backend = backend;
    return platform.backend.start == nullptr || platform.backend.start();
}
