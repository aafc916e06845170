// scanout_clock.h — refresh slots for the backends that pace the program as a monitor's retrace would.
#pragma once

#include <cstdint>

struct ScanOutClock {
    int64_t periodNs;     // one refresh
    int64_t firstSlotNs;  // slots are firstSlotNs + k * periodNs, for ever: no drift
    int64_t lastSlot;     // the slot of the last scan-out
};

// Starts the slots now.
void scanOutClockStart(ScanOutClock& clock, int64_t periodNs);

// Blocks until the next free slot; a late frame takes the next slot instead of catching up.  The first
// scan-out after the start is not held: the slots are counted from it.
void waitForScanOut(ScanOutClock& clock);
