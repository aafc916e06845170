// A shared library for LD_PRELOAD that sets the host's rounding mode before the program starts, from
// KRADULF6_ROUNDING (nearest, upward, downward or towardzero): the soft build must show the same
// pixels whatever it is.
#include <cfenv>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor)) void setRounding()
{
    const char* mode = std::getenv("KRADULF6_ROUNDING");
    if (mode == nullptr) {
        return;
    }
    const int rounding = std::strcmp(mode, "upward") == 0       ? FE_UPWARD
                         : std::strcmp(mode, "downward") == 0   ? FE_DOWNWARD
                         : std::strcmp(mode, "towardzero") == 0 ? FE_TOWARDZERO
                                                                : FE_TONEAREST;
    std::fesetround(rounding);
}

}  // namespace
