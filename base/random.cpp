// random.cpp — the shared random generator.  Its draws are part of the picture: the glow colours and the
// zoom-layer offsets are the 257th to 314th outputs, so nothing may draw out of order.
#include "base/base.h"

RandomGenerator randomGenerator;

uint32_t nextRandom()
{
    // 12435, not the textbook 12345.
    randomGenerator.state = randomGenerator.state * 1103515245u + 12435u;
    return (randomGenerator.state >> 16) & 0x7FFF;
}
