// main.cpp — the test runner: the tests run in the program's own floating-point mode, on the headless
// machine (nothing shown).
#include <gtest/gtest.h>

#include "fpu/fpu.h"
#include "platform/pc.h"
#include "startup/startup.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platformStart(PlatformConfig{});
    exitPath.shutdown = shutdownSystems;  // the one way out shuts down as the program's does
    fpuInit();
    return RUN_ALL_TESTS();
}
