// platform_scanout_clock_test.cpp — the refresh slots that pace the terminal and the window.
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/scanout_clock.h"

namespace {

// The first picture after the mode switch is not held back to a slot counted from the switch: the
// slots start with it, and the next picture waits for the next of them.
TEST(ScanOutClock, SlotsRunFromTheFirstPicture)
{
    constexpr int64_t period = 5000000;  // 5 ms
    ScanOutClock clock{};
    scanOutClockStart(clock, period);
    const int64_t switched = clock.firstSlotNs;
    waitForScanOut(clock);
    const int64_t first = clock.firstSlotNs;
    EXPECT_GE(first, switched);
    EXPECT_EQ(clock.lastSlot, 0);
    waitForScanOut(clock);
    EXPECT_EQ(clock.lastSlot, 1);
    EXPECT_GE(monotonicNowNs(), first + period);
}

}  // namespace
