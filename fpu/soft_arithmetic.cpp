// soft_arithmetic.cpp — the x87's arithmetic on X87Bits: the special cases, division, square root and the
// conversions.  Every path ends in softPack, the one cut toward zero.
#include "fpu/soft_arithmetic.h"

#include <cmath>
#include <optional>

namespace {

constexpr X87Bits positiveZero{0, 0};

enum class Kind : uint8_t { zero, finite, infinity, nan, invalid };

// A value taken apart: for a finite one, significand * 2^(exponent - bias - 63) with the significand's
// top bit set (a denormal is normalized, so its exponent may be below 1).
struct Unpacked {
    Kind kind;
    bool negative;
    uint64_t significand;
    int32_t exponent;
};

Unpacked unpack(X87Bits v)
{
    const int32_t e = x87BiasedExponentOf(v);
    const uint64_t s = v.significand;
    const bool negative = x87SignOf(v);
    if (e == x87ExponentMask) {
        if ((s & x87IntegerBit) == 0) {
            return {Kind::invalid, negative, s, e};
        }
        return {(s << 1) == 0 ? Kind::infinity : Kind::nan, negative, s, e};
    }
    if (e == 0) {
        if (s == 0) {
            return {Kind::zero, negative, 0, 0};
        }
        // A denormal, or a pseudo-denormal (the integer bit set): both count with the exponent 1.
        const int32_t leadingZeros = std::countl_zero(s);
        return {Kind::finite, negative, s << leadingZeros, 1 - leadingZeros};
    }
    if ((s & x87IntegerBit) == 0) {
        return {Kind::invalid, negative, s, e};  // an unnormal
    }
    return {Kind::finite, negative, s, e};
}

bool isZero(X87Bits v)
{
    return v.significand == 0 && x87BiasedExponentOf(v) == 0;
}

bool isNaN(const Unpacked& u)
{
    return u.kind == Kind::nan;
}

// The NaN that an operation on a and b passes on (at least one of them is a NaN).
X87Bits propagatedNaN(X87Bits a, const Unpacked& ua, X87Bits b, const Unpacked& ub)
{
    if (!(isNaN(ua) && isNaN(ub))) {
        return x87Quieted(isNaN(ua) ? a : b);
    }
    const bool quietA = (a.significand & x87QuietBit) != 0;
    const bool quietB = (b.significand & x87QuietBit) != 0;
    if (quietA != quietB) {
        return quietA ? a : b;
    }
    if (a.significand != b.significand) {
        return x87Quieted(a.significand > b.significand ? a : b);
    }
    return x87Quieted(ua.negative ? b : a);
}

// What an arithmetic instruction gives when an operand is one the x87 no longer supports (the
// indefinite) or a NaN (the one propagatedNaN picks); nothing when both are numbers.
std::optional<X87Bits> invalidOrNaN(X87Bits a, const Unpacked& ua, X87Bits b, const Unpacked& ub)
{
    if (ua.kind == Kind::invalid || ub.kind == Kind::invalid) {
        return x87Indefinite;
    }
    if (isNaN(ua) || isNaN(ub)) {
        return propagatedNaN(a, ua, b, ub);
    }
    return std::nullopt;
}

X87Bits signedZero(bool negative)
{
    return {0, static_cast<uint16_t>(negative ? x87SignBit : 0)};
}

X87Bits signedInfinity(bool negative)
{
    return {x87IntegerBit, static_cast<uint16_t>((negative ? x87SignBit : 0) | x87ExponentMask)};
}

// An unpacked finite value as bits: normal, or denormal again when its exponent is below 1.
X87Bits packed(const Unpacked& u)
{
    return softPack(u.negative, static_cast<SoftWide>(u.significand) << 64, u.exponent);
}

// floor(sqrt(n)) for 2^126 <= n < 2^128.  The double square root only gives the first guess; one
// integer Newton step from it lands at or just above the answer whatever the guess (the integer
// iteration never falls below floor(sqrt(n))), and the last step counts down to it exactly, so the
// host's rounding mode cannot show.
uint64_t wholeSquareRoot(SoftWide n)
{
    const double guess = std::sqrt(static_cast<double>(static_cast<uint64_t>(n >> 64))) * 4294967296.0;
    uint64_t r = guess >= 18446744073709551615.0 ? ~uint64_t{0} : static_cast<uint64_t>(guess);
    if (r < (uint64_t{1} << 63)) {
        r = uint64_t{1} << 63;
    }
    const SoftWide next = (static_cast<SoftWide>(r) + n / r) >> 1;
    r = next > ~uint64_t{0} ? ~uint64_t{0} : static_cast<uint64_t>(next);
    while (static_cast<SoftWide>(r) * r > n) {
        --r;
    }
    return r;
}

}  // namespace

std::optional<X87Bits> softInvalidOrNaN(X87Bits a, X87Bits b)
{
    return invalidOrNaN(a, unpack(a), b, unpack(b));
}

X87Bits softPack(bool negative, SoftWide m, int32_t e)
{
    const int32_t shift = countlZero(m);
    m <<= shift;
    e -= shift;
    const auto sign = static_cast<uint16_t>(negative ? x87SignBit : 0);
    if (e > x87LargestExponent) {
        return {x87LargestSignificand, static_cast<uint16_t>(sign | x87LargestExponent)};
    }
    const auto significand = static_cast<uint64_t>(m >> 64);
    if (e >= 1) {
        return {significand, static_cast<uint16_t>(sign | e)};
    }
    const int32_t denormalShift = 1 - e;
    return {denormalShift >= 64 ? 0 : significand >> denormalShift, sign};
}

X87Bits softAddAny(X87Bits a, X87Bits b)
{
    // The commonest of these cases first: a sum that starts from zero.
    if (isZero(b) && x87IsNormal(a)) {
        return a;
    }
    if (isZero(a) && x87IsNormal(b)) {
        return b;
    }
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (const std::optional<X87Bits> special = invalidOrNaN(a, ua, b, ub)) {
        return *special;
    }
    if (ua.kind == Kind::infinity) {
        return ub.kind == Kind::infinity && ua.negative != ub.negative ? x87Indefinite : a;
    }
    if (ub.kind == Kind::infinity) {
        return b;
    }
    if (ua.kind == Kind::zero) {
        return ub.kind == Kind::zero ? signedZero(ua.negative && ub.negative) : packed(ub);
    }
    if (ub.kind == Kind::zero) {
        return packed(ua);
    }
    // Two finite values, the larger magnitude first, at 63 extra places as in softAdd.
    const bool aFirst = ua.exponent != ub.exponent ? ua.exponent > ub.exponent : ua.significand >= ub.significand;
    const Unpacked& larger = aFirst ? ua : ub;
    const Unpacked& smaller = aFirst ? ub : ua;
    const auto d = static_cast<uint32_t>(larger.exponent - smaller.exponent);
    const SoftWide wideLarger = static_cast<SoftWide>(larger.significand) << 63;
    const SoftWide wideSmaller = static_cast<SoftWide>(smaller.significand) << 63;
    SoftWide shifted = 0;
    uint32_t lost = 1;
    if (d < 127) {
        shifted = wideSmaller >> d;
        lost = (shifted << d) != wideSmaller ? 1 : 0;
    }
    if (larger.negative == smaller.negative) {
        return softPack(larger.negative, wideLarger + shifted, larger.exponent + 1);
    }
    const SoftWide difference = wideLarger - shifted - lost;
    if (difference == 0) {
        return positiveZero;
    }
    return softPack(larger.negative, difference, larger.exponent + 1);
}

X87Bits softSubtractAny(X87Bits a, X87Bits b)
{
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (const std::optional<X87Bits> special = invalidOrNaN(a, ua, b, ub)) {
        return *special;
    }
    return softAddAny(a, softNegate(b));
}

X87Bits softMultiplyAny(X87Bits a, X87Bits b)
{
    if ((isZero(a) && x87IsNormal(b)) || (isZero(b) && x87IsNormal(a))) {
        return signedZero(x87SignOf(a) != x87SignOf(b));
    }
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (const std::optional<X87Bits> special = invalidOrNaN(a, ua, b, ub)) {
        return *special;
    }
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::infinity || ub.kind == Kind::infinity) {
        return ua.kind == Kind::zero || ub.kind == Kind::zero ? x87Indefinite : signedInfinity(negative);
    }
    if (ua.kind == Kind::zero || ub.kind == Kind::zero) {
        return signedZero(negative);
    }
    return softPack(negative, static_cast<SoftWide>(ua.significand) * ub.significand,
                    ua.exponent + ub.exponent - x87ExponentBias + 1);
}

X87Bits softDivide(X87Bits a, X87Bits b)
{
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (const std::optional<X87Bits> special = invalidOrNaN(a, ua, b, ub)) {
        return *special;
    }
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::infinity) {
        return ub.kind == Kind::infinity ? x87Indefinite : signedInfinity(negative);
    }
    if (ub.kind == Kind::infinity) {
        return signedZero(negative);
    }
    if (ub.kind == Kind::zero) {
        return ua.kind == Kind::zero ? x87Indefinite : signedInfinity(negative);  // masked division by zero
    }
    if (ua.kind == Kind::zero) {
        return signedZero(negative);
    }
    // The quotient of the significands with 63 or 64 more places, so that it has exactly 64 bits; the
    // division cuts it toward zero, and softPack only cuts further.
    const uint32_t places = ua.significand >= ub.significand ? 63 : 64;
    const auto quotient = static_cast<uint64_t>((static_cast<SoftWide>(ua.significand) << places) / ub.significand);
    return softPack(negative, static_cast<SoftWide>(quotient) << 64,
                    ua.exponent - ub.exponent - static_cast<int32_t>(places) + x87ExponentBias + 63);
}

X87Bits softSqrt(X87Bits a)
{
    const Unpacked ua = unpack(a);
    switch (ua.kind) {
    case Kind::invalid: return x87Indefinite;
    case Kind::nan: return x87Quieted(a);
    case Kind::zero: return a;  // sqrt(-0) is -0
    case Kind::infinity: return ua.negative ? x87Indefinite : a;
    case Kind::finite: break;
    }
    if (ua.negative) {
        return x87Indefinite;
    }
    // value = s 2^(e - 63) with e the unbiased exponent; with e even, sqrt = sqrt(s 2^63) 2^(e/2 - 63),
    // with e odd sqrt(s 2^64) 2^((e - 1)/2 - 63).  Either root has 64 bits.
    const int32_t e = ua.exponent - x87ExponentBias;
    const uint32_t odd = static_cast<uint32_t>(e) & 1;
    const uint64_t root = wholeSquareRoot(static_cast<SoftWide>(ua.significand) << (63 + odd));
    return {root, static_cast<uint16_t>((e >> 1) + x87ExponentBias)};
}

X87Bits softRoundTowardZero(X87Bits a)
{
    const Unpacked ua = unpack(a);
    switch (ua.kind) {
    case Kind::invalid: return x87Indefinite;
    case Kind::nan: return x87Quieted(a);
    case Kind::zero:
    case Kind::infinity: return a;
    case Kind::finite: break;
    }
    const int32_t e = ua.exponent - x87ExponentBias;
    if (e < 0) {
        return signedZero(ua.negative);
    }
    if (e >= 63) {
        return packed(ua);
    }
    const uint64_t whole = ua.significand & ~((uint64_t{1} << (63 - e)) - 1);
    return {whole, static_cast<uint16_t>((ua.negative ? x87SignBit : 0) | ua.exponent)};
}

X87Bits softScale(X87Bits a, X87Bits b)
{
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (const std::optional<X87Bits> special = invalidOrNaN(a, ua, b, ub)) {
        return *special;
    }
    if (ub.kind == Kind::infinity) {
        // a * 2^+inf is an infinity, a * 2^-inf a zero; 0 * 2^+inf and inf * 2^-inf are invalid.
        if (ub.negative) {
            return ua.kind == Kind::infinity ? x87Indefinite : signedZero(ua.negative);
        }
        return ua.kind == Kind::zero ? x87Indefinite : signedInfinity(ua.negative);
    }
    if (ua.kind != Kind::finite) {
        return a;  // a zero or an infinity stays
    }
    // trunc(b); far beyond the exponent's range the scale only has to keep its direction.
    int32_t n = 0;
    if (ub.kind == Kind::finite && ub.exponent >= x87ExponentBias) {
        const int32_t e = ub.exponent - x87ExponentBias;
        n = e > 16 ? 0x10000 : static_cast<int32_t>(ub.significand >> (63 - e));
        n = ub.negative ? -n : n;
    }
    return softPack(ua.negative, static_cast<SoftWide>(ua.significand) << 64, ua.exponent + n);
}

namespace {

// A binary interchange format (float or double) as the x87 stores into it: the significand cut toward
// zero to its fraction bits, overflow to the largest finite value, underflow to a denormal or zero, a
// NaN's payload from the top and quieted, an invalid encoding as the negative default NaN.
struct StoredFormat {
    uint32_t fractionBits;
    uint32_t exponentBits;
    int32_t exponentBias;
};

uint64_t stored(X87Bits v, StoredFormat f)
{
    const Unpacked u = unpack(v);
    const uint64_t signBit = uint64_t{1} << (f.fractionBits + f.exponentBits);
    const uint64_t sign = u.negative ? signBit : 0;
    const uint64_t quiet = uint64_t{1} << (f.fractionBits - 1);
    const uint64_t fractionMask = (uint64_t{1} << f.fractionBits) - 1;
    const uint64_t exponentAll = (uint64_t{1} << f.exponentBits) - 1;  // infinities and NaNs
    const uint64_t infinity = exponentAll << f.fractionBits;
    switch (u.kind) {
    case Kind::invalid: return signBit | infinity | quiet;
    case Kind::zero: return sign;
    case Kind::infinity: return sign | infinity;
    case Kind::nan: return sign | infinity | quiet | ((u.significand << 1) >> (64 - f.fractionBits));
    case Kind::finite: break;
    }
    const int32_t e = u.exponent - x87ExponentBias + f.exponentBias;  // the stored biased exponent
    if (e >= static_cast<int32_t>(exponentAll)) {
        return sign | (infinity - 1);  // the largest finite value
    }
    if (e >= 1) {
        return sign | static_cast<uint64_t>(e) << f.fractionBits | ((u.significand << 1) >> (64 - f.fractionBits));
    }
    // A denormal: the significand's integer bit lands 1 - e places below the lowest normal one.
    const int32_t shift = 63 - static_cast<int32_t>(f.fractionBits) + 1 - e;
    return sign | (shift >= 64 ? 0 : (u.significand >> shift) & fractionMask);
}

}  // namespace

float softToFloatAny(X87Bits v)
{
    return bitCast<float>(static_cast<uint32_t>(stored(v, {23, 8, 127})));
}

double softToDoubleAny(X87Bits v)
{
    return bitCast<double>(stored(v, {52, 11, 1023}));
}

namespace {

// fisttp for a result of `bits` bits: trunc(v), or the lowest value when that does not fit.
int64_t truncated(X87Bits v, int32_t bits)
{
    const int64_t indefinite = bits == 64 ? INT64_MIN : INT32_MIN;
    const Unpacked u = unpack(v);
    if (u.kind == Kind::zero) {
        return 0;
    }
    if (u.kind != Kind::finite) {
        return indefinite;
    }
    const int32_t e = u.exponent - x87ExponentBias;
    if (e < 0) {
        return 0;
    }
    // The only value of magnitude 2^(bits - 1) that fits is the lowest, which is the indefinite anyway.
    if (e >= bits - 1) {
        return indefinite;
    }
    const auto magnitude = static_cast<int64_t>(u.significand >> (63 - e));
    return u.negative ? -magnitude : magnitude;
}

}  // namespace

int32_t softTruncToInt32(X87Bits v)
{
    return static_cast<int32_t>(truncated(v, 32));
}

int64_t softTruncToInt64(X87Bits v)
{
    return truncated(v, 64);
}

SoftOrder softCompareAny(X87Bits a, X87Bits b)
{
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (ua.kind == Kind::invalid || ub.kind == Kind::invalid || isNaN(ua) || isNaN(ub)) {
        return SoftOrder::unordered;
    }
    // Order by sign, then kind (zero < finite < infinity), exponent and significand.
    const auto rank = [](const Unpacked& u) { return u.kind == Kind::zero ? 0 : u.kind == Kind::finite ? 1 : 2; };
    if (rank(ua) == 0 && rank(ub) == 0) {
        return SoftOrder::equal;  // +0 == -0
    }
    const auto signOf = [](const Unpacked& u) { return u.kind == Kind::zero ? 0 : u.negative ? -1 : 1; };
    if (signOf(ua) != signOf(ub)) {
        return signOf(ua) < signOf(ub) ? SoftOrder::less : SoftOrder::greater;
    }
    const bool negative = signOf(ua) < 0;
    int32_t c = rank(ua) - rank(ub);
    if (c == 0 && rank(ua) == 1) {
        c = ua.exponent != ub.exponent ? (ua.exponent < ub.exponent ? -1 : 1)
                                       : ua.significand == ub.significand ? 0 : ua.significand < ub.significand ? -1 : 1;
    }
    if (c == 0) {
        return SoftOrder::equal;
    }
    return (c < 0) != negative ? SoftOrder::less : SoftOrder::greater;
}
