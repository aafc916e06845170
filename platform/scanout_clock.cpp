// scanout_clock.cpp — absolute refresh deadlines.
#include "platform/scanout_clock.h"

#include "host/host.h"

#include <time.h>

#include <cerrno>

void scanOutClockStart(ScanOutClock& clock, int64_t periodNs)
{
    clock.periodNs = periodNs;
    clock.firstSlotNs = monotonicNowNs();
    clock.lastSlot = -1;
}

void waitForScanOut(ScanOutClock& clock)
{
    const int64_t now = monotonicNowNs();
    if (clock.lastSlot < 0) {
        // The first picture goes out at once and the refresh slots run on from it: waiting for a slot
        // counted from the switch of video mode would only hold up the first frame.
        clock.firstSlotNs = now;
        clock.lastSlot = 0;
        return;
    }
    int64_t slot = (now - clock.firstSlotNs + clock.periodNs - 1) / clock.periodNs;
    if (slot <= clock.lastSlot) {
        slot = clock.lastSlot + 1;
    }
    clock.lastSlot = slot;
    const int64_t deadline = clock.firstSlotNs + slot * clock.periodNs;
    const timespec at{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
