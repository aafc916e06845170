// texgen_workers_affinity_test.cpp — the size of the start-up's worker pool against the process's CPU
// affinity, which the test sets with Linux's sched_setaffinity.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/base.h"

namespace {

// The pool has one worker fewer than the CPUs the process may run on, so that no worker spins on the
// caller's CPU; on one CPU the caller runs every band itself.  Each count in a child process whose
// affinity is cut down to that many of the CPUs it had.
TEST(TexgenWorkersDeathTest, OneWorkerFewerThanTheUsableCpus)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            cpus.push_back(c);
        }
    }
    for (const size_t usable : {size_t{1}, size_t{2}, size_t{3}, size_t{9}}) {
        if (usable > cpus.size()) {
            continue;
        }
        EXPECT_EXIT(
            {
                cpu_set_t some;
                CPU_ZERO(&some);
                for (size_t k = 0; k < usable; ++k) {
                    CPU_SET(cpus[k], &some);
                }
                sched_setaffinity(0, sizeof some, &some);
                stopRowWorkers();
                const std::thread::id caller = std::this_thread::get_id();
                std::atomic<uint32_t> rows{0};
                std::atomic<bool> callerOnly{true};
                forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
                    rows += endRow - firstRow;
                    callerOnly = callerOnly && std::this_thread::get_id() == caller;
                });
                const unsigned expected = static_cast<unsigned>(std::min<size_t>(usable - 1, 7));
                const bool ok = rows == 256 && rowWorkerCount() == expected && (usable > 1 || callerOnly);
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << usable << " CPUs";
    }
}

}  // namespace
