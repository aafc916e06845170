// exact_constants.h — pi, ln 2, 2/pi and log2 e to any precision, for the exact path.
//
// Each returns a Natural C with |C - c * 2^bits| <= 2, computed by series in integer arithmetic the
// first time a thread needs that many bits and kept for the thread (the texture generator's workers
// call the functions at once; they share nothing).  A huge argument's reduction needs 2/pi to some
// 17,000 bits, which takes a few milliseconds once.
#pragma once

#include <cstdint>

#include "fpu/natural.h"

Natural piScaled(int64_t bits);
Natural ln2Scaled(int64_t bits);
Natural twoOverPiScaled(int64_t bits);
Natural log2eScaled(int64_t bits);
