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

// The pacing's sleep ends at its deadline, never before it, and well inside a 70 Hz refresh (14.3 ms)
// after it: a sleep that returns at once would let the show run flat out, and one that waits for the
// next tick of a coarse system timer (Windows' default, 15.6 ms) would miss every other refresh.  The
// lateness is averaged over the sleeps so that one preempted wake on a loaded machine does not count.
TEST(ScanOutClock, SleepsEndAtTheirDeadline)
{
    for (const int64_t waitNs : {int64_t{0}, int64_t{-1000000}, int64_t{500000}, int64_t{2000000}, int64_t{7000000}}) {
        constexpr int sleeps = 8;
        int64_t lateNs = 0;
        for (int i = 0; i < sleeps; ++i) {
            const int64_t deadline = monotonicNowNs() + waitNs;
            sleepUntilNs(deadline);
            const int64_t woke = monotonicNowNs();
            ASSERT_GE(woke, deadline) << "a sleep of " << waitNs << " ns";
            lateNs += woke - deadline;
        }
        EXPECT_LT(lateNs / sleeps, 4000000) << "a sleep of " << waitNs << " ns wakes this late on average";
    }
}

}  // namespace
