// The shared random generator and the screen defaults.
#include <gtest/gtest.h>

#include "display/display.h"
#include "startup/startup.h"

namespace {

TEST(Random, FirstOutputsFromStateZero)
{
    randomGenerator.state = 0;
    EXPECT_EQ(nextRandom(), 0u);
    EXPECT_EQ(nextRandom(), 29587u);
    // The increment is 12435, not 12345: from state 0 the first state is 12435 itself.
    randomGenerator.state = 0;
    nextRandom();
    EXPECT_EQ(randomGenerator.state, 12435u);
}

TEST(Random, StartUpLeavesTheGeneratorTwoHundredFiftySixDrawsOn)
{
    randomGenerator.state = 0;
    for (int i = 0; i < 256; ++i) {
        nextRandom();
    }
    const uint32_t afterDraws = randomGenerator.state;

    randomGenerator.state = 0;
    screenGeometry.width = 160;
    screenGeometry.height = 100;
    initScreenDefaults();
    EXPECT_EQ(screenGeometry.pixelCount, 16000);
    EXPECT_EQ(randomGenerator.state, afterDraws);
}

}  // namespace
