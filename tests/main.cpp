// main.cpp — the test runner: the tests run in the program's own floating-point mode, on the headless
// machine (nothing shown), whatever a test started ends with it, and its waits end by its deadline
// (test_processes.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "fpu/fpu.h"
#include "platform/pc.h"
#include "startup/startup.h"
#include "test_processes.h"

namespace {

bool testsFinished = false;

// The program's one exit path ends the process with status 0, and so would a test that takes it by
// mistake: its run would end early, unnoticed, as a pass.  A process that ends before its tests have
// finished fails instead.  (Death tests' children end that way on purpose; they are not watched.)
void failAnEarlyEnd()
{
    if (!testsFinished) {
        constexpr char message[] = "kradulf6_tests: the process ended in the middle of a test\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        _exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
        std::atexit(failAnEarlyEnd);
        watchEachTest();
    }
    platformStart();
    exitPath.shutdown = shutdownSystems;  // the one way out shuts down as the program's does
    fpuInit();
    const int result = RUN_ALL_TESTS();
    testsFinished = true;
    return result;
}
