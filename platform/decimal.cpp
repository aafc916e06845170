// decimal.cpp — the strict decimal numbers of the backends' options: what strtol or strtod would also
// take (signs, spaces, hex, exponents, a number that wraps) is refused, not half read.
#include "platform/pc.h"

bool parseDecimalInteger(const char* text, uint64_t min, uint64_t max, uint64_t& value)
{
    uint64_t v = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<uint64_t>(*p - '0');
        if (v > (max - digit) / 10) {  // v * 10 + digit > max, asked without wrapping
            return false;
        }
        v = v * 10 + digit;
    }
    if (p == text || *p != '\0' || v < min) {
        return false;
    }
    value = v;
    return true;
}

bool parseDecimalNanoseconds(const char* text, uint64_t maxSeconds, uint64_t& nanoseconds)
{
    uint64_t whole = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + static_cast<uint64_t>(*p - '0');
        if (whole > maxSeconds) {  // checked every digit, so whole * 10 stays small
            return false;
        }
    }
    const bool haveWhole = p != text;
    uint64_t fraction = 0;
    uint64_t scale = nanosecondsPerSecond;
    bool haveFraction = false;
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (scale == 1) {
                return false;  // finer than a nanosecond
            }
            scale /= 10;
            fraction += static_cast<uint64_t>(*p - '0') * scale;
            haveFraction = true;
        }
        if (!haveFraction) {
            return false;  // "5." is not a number
        }
    }
    if (!haveWhole || *p != '\0') {
        return false;  // ".5", signs, spaces, hex, exponents
    }
    const uint64_t ns = whole * nanosecondsPerSecond + fraction;
    if (ns > maxSeconds * nanosecondsPerSecond) {
        return false;
    }
    nanoseconds = ns;
    return true;
}
