// The software x87's transcendental functions (softSin, softCos, softAtan2, softYl2x, soft2xm1) against
// their definition, bit for bit: for zeros, denormals, normals and infinities the exact value cut
// toward zero, from MPFR (tests/soft_oracle.cpp, the tests' oracle); for a NaN or an unsupported
// encoding among the operands the x87's own instruction under the intro's control word, whose rules
// for those (the NaN passed on, quieted; the indefinite) the functions copy.  The x87's results for
// other operands are not the definition (they miss the exact cut by an ulp or more) and are never
// compared.
//
// Input: a byte choosing the function (sin and cos share theirs, as MPFR computes both at once), then
// for each argument a class byte, 8 significand bytes and a sign-and-exponent word (little-endian,
// zeros past the end).  The classes steer the arguments to where each function changes its method or
// its answer is hard to cut: sin and cos up to 2^20 often and far beyond sometimes, near multiples of
// pi/2 and pi/4; atan2 in every quadrant, on the axes, at infinity, with tiny and huge ratios and near
// the angle table's points; y log2 x near 1, sqrt 2, the table's points and the powers of two, with
// products that overflow and underflow; 2^x - 1 near the whole numbers, the table's points and the
// ends where its answers become constants.  Each input is one call: with MPFR's and the exact path's,
// a call costs some microseconds (a millisecond for the largest arguments), a hundred times an
// operation of the arithmetic, whose target (soft_x87_arithmetic_fuzz.cpp) packs some hundreds of
// comparisons with the x87 into each input instead.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "fpu/soft_arithmetic.h"
#include "fpu/soft_functions.h"
#include "fuzz/fuzz_input.h"
#include "tests/soft_oracle.h"
#include "tests/x87_instructions.h"

namespace {

// An argument's raw material: the class byte and the bits.
struct Material {
    uint8_t kind;
    uint64_t s;
    uint16_t w;
    uint16_t sign() const { return static_cast<uint16_t>(w & x87SignBit); }
};

Material material(FuzzInput& in)
{
    const uint8_t kind = in.byte();
    const uint64_t s = in.field(8);
    return {kind, s, static_cast<uint16_t>(in.field(2))};
}

// A value with the unbiased exponent e and the significand's fraction from s: normal, or a denormal
// below 2^-16382; the largest finite value beyond the range.
X87Bits scaled(uint64_t s, uint16_t sign, int32_t e)
{
    const int32_t biased = e + x87ExponentBias;
    if (biased > 0x7FFE) {
        return {~uint64_t{0}, static_cast<uint16_t>(sign | 0x7FFE)};
    }
    if (biased <= 0) {
        return {(s | x87IntegerBit) >> (biased < -62 ? 63 : 1 - biased), sign};
    }
    return {s | x87IntegerBit, static_cast<uint16_t>(sign | biased)};
}

// A finite value moved `units` steps along the grid (its magnitude; the sign stays): the biased
// exponent and the fraction together count the grid's points, denormals included.
X87Bits nudged(X87Bits x, int64_t units)
{
    const uint16_t sign = x.signExponent & x87SignBit;
    const uint16_t biased = x87BiasedExponentOf(x);
    if (biased == x87ExponentMask) {
        return x;
    }
    const SoftWide key = static_cast<SoftWide>(biased) << 63 | (x.significand & ~x87IntegerBit);
    const SoftWide largest = static_cast<SoftWide>(0x7FFE) << 63 | ~x87IntegerBit;
    SoftWide moved = key;
    if (units < 0) {
        const auto down = static_cast<SoftWide>(-(units + 1)) + 1;
        moved = down > key ? 0 : key - down;
    } else {
        moved = key + static_cast<SoftWide>(units) > largest ? largest : key + static_cast<SoftWide>(units);
    }
    const auto e = static_cast<uint16_t>(moved >> 63);
    const uint64_t fraction = static_cast<uint64_t>(moved) & ~x87IntegerBit;
    return {e == 0 ? fraction : fraction | x87IntegerBit, static_cast<uint16_t>(sign | e)};
}

X87Bits signedAs(X87Bits x, bool negative)
{
    return {x.significand, static_cast<uint16_t>((x.signExponent & x87ExponentMask) | (negative ? x87SignBit : 0))};
}

// A nudge of a few to some millions of units, either way.
int64_t nudgeOf(uint64_t bits)
{
    const auto n = static_cast<int32_t>(bits);
    return static_cast<int64_t>(n >> (bits >> 32 & 31));
}

// The special operands: zeros, infinities, NaNs (quiet, signalling, the indefinite), the unsupported
// encodings and the pseudo-denormal, 1 and the extremes.
X87Bits special(const Material& m)
{
    const uint16_t sign = m.sign();
    const uint64_t payload = m.s & ~(x87IntegerBit | x87QuietBit);
    switch (m.w % 12) {
    case 0: return {0, sign};
    case 1: return {x87IntegerBit, static_cast<uint16_t>(sign | x87ExponentMask)};
    case 2: return {m.s | x87IntegerBit | x87QuietBit, static_cast<uint16_t>(sign | x87ExponentMask)};
    case 3: return {x87IntegerBit | (payload != 0 ? payload : 1), static_cast<uint16_t>(sign | x87ExponentMask)};
    case 4: return x87Indefinite;
    case 5: return {m.s & ~x87IntegerBit, static_cast<uint16_t>(sign | (1 + m.w % 0x7FFE))};  // unnormal
    case 6: return {0, static_cast<uint16_t>(sign | x87ExponentMask)};                          // pseudo-infinity
    case 7: return {(m.s & ~x87IntegerBit) | 1, static_cast<uint16_t>(sign | x87ExponentMask)}; // pseudo-NaN
    case 8: return {m.s | x87IntegerBit, sign};                                                 // pseudo-denormal
    case 9: return {x87IntegerBit, static_cast<uint16_t>(sign | x87ExponentBias)};               // 1
    case 10: return {~uint64_t{0}, static_cast<uint16_t>(sign | 0x7FFE)};
    default: return {1 + (m.s & 0xFF), sign};
    }
}

// (2j + 1) pi/4 cut toward zero: half of (2j + 1) pi/2 cut, as halving is exact.
X87Bits quarterPiMultiple(uint32_t k)
{
    const X87Bits h = oracleHalfPiMultiple(k);
    return {h.significand, static_cast<uint16_t>(h.signExponent - 1)};
}

X87Bits sinCosArgument(const Material& m)
{
    const uint16_t sign = m.sign();
    const auto low = static_cast<uint32_t>(m.s);
    switch (m.kind % 10) {
    case 0: return {m.s, m.w};
    case 1: return scaled(m.s, sign, -40 + m.w % 60);  // |x| < 2^20, often
    case 2: return scaled(m.s, sign, -8 + m.w % 19);   // the program's range
    case 3: return signedAs(nudged(oracleHalfPiMultiple(1 + (low & 0xFFFFF)), nudgeOf(m.s >> 20)), sign != 0);
    case 4: return signedAs(nudged(oracleHalfPiMultiple(low == 0 ? 1 : low), nudgeOf(m.s >> 24)), sign != 0);
    case 5: return signedAs(nudged(quarterPiMultiple(2 * (low & 0xFFFFF) + 1), nudgeOf(m.s >> 20)), sign != 0);
    case 6: return scaled(m.s, sign, 20 + m.w % 16364);  // beyond, to the largest
    case 7: return scaled(m.s, sign, -16446 + m.w % 16414);  // tiny, denormals too
    case 8: return special(m);
    default: return signedAs(nudged(oracleHalfPiMultiple(1 + (low & 7)), static_cast<int16_t>(m.s >> 32)), sign != 0);
    }
}

// y, x: the quadrant from two bits of w, the rest by class.
std::array<X87Bits, 2> atan2Arguments(const Material& my, const Material& mx)
{
    const bool yNegative = (my.w & 1) != 0;
    const bool xNegative = (my.w & 2) != 0;
    const int32_t ey = -12 + static_cast<int32_t>(my.w >> 2 & 31) % 25;
    const int32_t ex = -12 + static_cast<int32_t>(mx.w >> 2 & 31) % 25;
    X87Bits y = scaled(my.s, 0, ey);
    X87Bits x = scaled(mx.s, 0, ex);
    switch (my.kind % 9) {
    case 0: return {X87Bits{my.s, my.w}, X87Bits{mx.s, mx.w}};
    case 1: break;
    case 2:  // anywhere: tiny and huge ratios, denormals
        y = scaled(my.s, 0, -16446 + my.w % 32830);
        x = scaled(mx.s, 0, -16446 + mx.w % 32830);
        break;
    case 3: {  // min / max near j/128, where the angle table's points and their middles lie
        const X87Bits ratio = softDivide(softFromInt32(static_cast<int32_t>(my.s % 129)), softFromInt32(128));
        y = nudged(softMultiply(x, ratio), nudgeOf(my.s >> 8));
        if ((my.w & 4) != 0) {
            std::swap(y, x);
        }
        break;
    }
    case 4: {  // a ratio below 2^-60, far below, or far above
        y = scaled(my.s, 0, ex - 60 - static_cast<int32_t>(my.w % 16400));
        if ((my.w & 4) != 0) {
            std::swap(y, x);
        }
        break;
    }
    case 5:  // on an axis
        ((my.w & 4) != 0 ? y : x) = X87Bits{0, 0};
        if ((my.w & 8) != 0) {
            y = x = X87Bits{0, 0};
        }
        break;
    case 6:  // at infinity
        ((my.w & 4) != 0 ? y : x) = X87Bits{x87IntegerBit, x87ExponentMask};
        if ((my.w & 8) != 0) {
            y = x = X87Bits{x87IntegerBit, x87ExponentMask};
        }
        break;
    case 7:
        return {special(my), (mx.kind & 1) != 0 ? special(mx) : signedAs(x, xNegative)};
    default:  // a ratio near 1
        y = nudged(x, nudgeOf(my.s));
        break;
    }
    return {signedAs(y, yNegative), signedAs(x, xNegative)};
}

// x, y.
std::array<X87Bits, 2> yl2xArguments(const Material& mx, const Material& my)
{
    const X87Bits y = scaled(my.s, my.sign(), -10 + my.w % 21);
    switch (mx.kind % 9) {
    case 0: return {X87Bits{mx.s, mx.w}, X87Bits{my.s, my.w}};
    case 1: return {scaled(mx.s, 0, -20 + mx.w % 41), y};
    case 2: {  // 1 + d or 1 - d, |d| about 2^-k, or a few units from 1
        const int k = 1 + mx.w % 70;
        const X87Bits one{x87IntegerBit, x87ExponentBias};
        if (k > 63) {
            return {nudged(one, nudgeOf(mx.s)), y};
        }
        const uint64_t d = (mx.s | x87IntegerBit) >> k;
        return {(mx.w & 0x8000) != 0 ? X87Bits{x87IntegerBit + (d >> 1), x87ExponentBias}
                                     : X87Bits{~uint64_t{0} - d, x87ExponentBias - 1},
                y};
    }
    case 3: {  // j/128 times a power of two for j in [90, 182], where the table's points and its turn at
               // sqrt 2 lie, nudged
        const X87Bits point = softDivide(softFromInt32(90 + static_cast<int32_t>(mx.s % 93)), softFromInt32(128));
        const X87Bits x = nudged(point, nudgeOf(mx.s >> 8));
        return {X87Bits{x.significand, static_cast<uint16_t>(x.signExponent - 20 + mx.w % 41)}, y};
    }
    case 4:  // anywhere, with a y anywhere: products that overflow and underflow
        return {scaled(mx.s, 0, -16446 + mx.w % 32830), scaled(my.s, my.sign(), -16446 + my.w % 32830)};
    case 5:  // a power of two, or near one
        return {nudged(scaled(0, 0, -16445 + mx.w % 32829), (mx.s & 1) != 0 ? nudgeOf(mx.s >> 1) : 0), y};
    case 6:
        return {special(mx), (my.kind & 1) != 0 ? special(my) : y};
    case 7:
        return {scaled(mx.s, 0, -20 + mx.w % 41), special(my)};
    default:  // both in (0, 1], as the program's powers of cosines take them
        return {scaled(mx.s, 0, -1 - mx.w % 24), scaled(my.s, 0, -1 - my.w % 24)};
    }
}

X87Bits exp2m1Argument(const Material& m)
{
    const uint16_t sign = m.sign();
    switch (m.kind % 8) {
    case 0: return {m.s, m.w};
    case 1: return scaled(m.s, sign, -64 + m.w % 64);  // (-1, 1), the x87's domain
    case 2: return scaled(m.s, sign, -16446 + m.w % 16406);
    case 3: return scaled(m.s, sign, m.w % 14);
    case 4: {  // a whole number up to 16384, nudged
        const X87Bits n = softFromInt32(1 + static_cast<int32_t>(m.s % 16384));
        return signedAs(nudged(n, nudgeOf(m.s >> 16)), sign != 0);
    }
    case 5: {  // near j/128 and some whole part
        const X87Bits point =
            softDivide(softFromInt32(static_cast<int32_t>(m.s % (128 * 70))), softFromInt32(128));
        return signedAs(nudged(point, nudgeOf(m.s >> 16)), sign != 0);
    }
    case 6: return scaled(m.s, sign, 14 + m.w % 16370);  // where the answers are constants
    default: return special(m);
    }
}

// NaNs and the encodings no x87 computes with: their results are the x87's rules.
bool decidedByTheX87(X87Bits v)
{
    const uint16_t e = x87BiasedExponentOf(v);
    const bool integerBit = (v.significand & x87IntegerBit) != 0;
    if (e == x87ExponentMask) {
        return !(integerBit && (v.significand << 1) == 0);  // all but the infinities
    }
    return e != 0 && !integerBit;  // an unnormal
}

void check(const char* function, X87Bits a, X87Bits b, X87Bits soft, X87Bits expected, const char* by)
{
    if (!(soft == expected)) {
        std::fprintf(stderr, "%s(%s, %s) = %s, %s gives %s\n", function, hexOf(a).c_str(), hexOf(b).c_str(),
                     hexOf(soft).c_str(), by, hexOf(expected).c_str());
        std::abort();
    }
}

constexpr const char* exactCut = "the exact value cut (MPFR)";
constexpr const char* theX87 = "the x87";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in{data, size};
    const uint8_t function = in.byte();
    const Material first = material(in);
    const Material second = material(in);
    // The x87's rules under the intro's control word; the software's integer arithmetic ignores it.
    switch (function % 4) {
    case 0: {
        const X87Bits x = sinCosArgument(first);
        if (decidedByTheX87(x)) {
            const IntroControlWord mode;
            check("sin", x, x, softSin(x), hardSin(x), theX87);
            check("cos", x, x, softCos(x), hardCos(x), theX87);
        } else {
            const SineAndCosine exact = oracleSinCos(x);
            check("sin", x, x, softSin(x), exact.sine, exactCut);
            check("cos", x, x, softCos(x), exact.cosine, exactCut);
        }
        break;
    }
    case 1: {
        const auto [y, x] = atan2Arguments(first, second);
        if (decidedByTheX87(y) || decidedByTheX87(x)) {
            const IntroControlWord mode;
            check("atan2", y, x, softAtan2(y, x), hardAtan2(y, x), theX87);
        } else {
            check("atan2", y, x, softAtan2(y, x), oracleAtan2(y, x), exactCut);
        }
        break;
    }
    case 2: {
        const auto [x, y] = yl2xArguments(first, second);
        if (decidedByTheX87(x) || decidedByTheX87(y)) {
            const IntroControlWord mode;
            check("yl2x", x, y, softYl2x(x, y), hardYl2x(x, y), theX87);
        } else {
            check("yl2x", x, y, softYl2x(x, y), oracleYl2x(x, y), exactCut);
        }
        break;
    }
    default: {
        const X87Bits x = exp2m1Argument(first);
        if (decidedByTheX87(x)) {
            const IntroControlWord mode;
            check("2xm1", x, x, soft2xm1(x), hard2xm1(x), theX87);
        } else {
            check("2xm1", x, x, soft2xm1(x), oracle2xm1(x), exactCut);
        }
        break;
    }
    }
    return 0;
}
