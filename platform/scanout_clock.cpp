// scanout_clock.cpp — absolute refresh deadlines.
#include "platform/scanout_clock.h"

#include "host/host.h"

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
    sleepUntilNs(clock.firstSlotNs + slot * clock.periodNs);
}
