// host.cpp — what the host gives alike on every system: the lock on standard error.
#include "host/host.h"

#include <mutex>

namespace {

struct Host {
    std::mutex standardError;  // StandardErrorLock
};
Host host;

}  // namespace

StandardErrorLock::StandardErrorLock()
{
    host.standardError.lock();
}

StandardErrorLock::~StandardErrorLock()
{
    host.standardError.unlock();
}
