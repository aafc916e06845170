// platform.cpp — the hooks of the backend that shows the machine.
#include "platform/pc.h"

namespace {

struct Platform {
    BackendHooks backend{};  // the running backend's, given once by platformStart
    bool failed;             // the backend could not do its work: the exit status is 1
};
Platform platform;

}  // namespace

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

bool platformStart(const BackendHooks& backend)
{
    platform.backend = backend;
    return platform.backend.start == nullptr || platform.backend.start();
}
