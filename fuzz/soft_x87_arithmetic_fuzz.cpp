// The software x87 against the x87 itself, bit for bit, under the intro's control word: + - * / in
// each form the compiler emits for the x87 build (both registers, and a float or a double operand in
// memory, either way round), the comparisons, sqrt, frndint, fscale, fchs, the stores to float,
// double, int32_t and int64_t (fstp, fisttp) and the loads from float, double and 16-, 32- and 64-bit
// integers (fld, fild).  Every difference in bits is a fault: signs of zeros, NaN payloads and the
// indefinite included.
//
// Input: records of two operands, each a class byte, 8 significand bytes and a sign-and-exponent word
// (little-endian, zeros past the end).  The class steers the bits into every kind of value the x87 meets
// often: normals near 1 and anywhere, denormals, zeros, infinities, quiet and signalling NaNs, the
// unsupported encodings, values at the edges of the formats, values near the other operand (so that
// sums align, cancel and carry) and the results of the record before (what the x87 produces).
//
// One exception, by design: with a NaN in a register, the memory forms treat a signalling NaN in
// memory as signalling, while the software type loads it first as fld does, quieting it, so the two
// pick different NaNs.  Those pairs are not compared: the program's floats and doubles in memory are
// never signalling NaNs (the x87 only ever stores quiet ones), and the loads and the operations on
// their own are compared here without exception.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fpu/soft_arithmetic.h"
#include "fuzz/fuzz_input.h"
#include "tests/x87_hex.h"
#include "tests/x87_instructions.h"

namespace {

constexpr size_t operandBytes = 11;
constexpr size_t recordBytes = 2 * operandBytes;

[[noreturn]] void differs(const char* operation, X87Bits a, X87Bits b, unsigned long long soft, unsigned long long hard)
{
    std::fprintf(stderr, "soft x87 differs from the x87: %s with a = %s, b = %s: soft 0x%llX, x87 0x%llX\n", operation,
                 hexOf(a).c_str(), hexOf(b).c_str(), soft, hard);
    std::abort();
}

[[noreturn]] void differs(const char* operation, X87Bits a, X87Bits b, X87Bits soft, X87Bits hard)
{
    std::fprintf(stderr, "soft x87 differs from the x87: %s with a = %s, b = %s: soft %s, x87 %s\n", operation,
                 hexOf(a).c_str(), hexOf(b).c_str(), hexOf(soft).c_str(), hexOf(hard).c_str());
    std::abort();
}

void check(const char* operation, X87Bits a, X87Bits b, X87Bits soft, X87Bits hard)
{
    if (!(soft == hard)) {
        differs(operation, a, b, soft, hard);
    }
}

void check(const char* operation, X87Bits a, X87Bits b, uint64_t soft, uint64_t hard)
{
    if (soft != hard) {
        differs(operation, a, b, soft, hard);
    }
}

struct BinaryCase {
    const char* name;
    X87Bits (*soft)(X87Bits, X87Bits);
    X87Bits (*hard)(X87Bits, X87Bits);
};

X87Bits softReverseSubtract(X87Bits a, X87Bits b)
{
    return softSubtract(b, a);
}
X87Bits softReverseDivide(X87Bits a, X87Bits b)
{
    return softDivide(b, a);
}

constexpr std::array<BinaryCase, 7> binaryCases = {{
    {"add", softAdd, hardAdd},
    {"subtract", softSubtract, hardSubtract},
    {"reverse subtract", softReverseSubtract, hardReverseSubtract},
    {"multiply", softMultiply, hardMultiply},
    {"divide", softDivide, hardDivide},
    {"reverse divide", softReverseDivide, hardReverseDivide},
    {"fscale", softScale, hardScale},
}};

// a op m32 and a op m64, and the reversed forms (m - a, m / a), as the compiler folds a stored float or
// double into the arithmetic: the first six binary cases, in their order (fscale has no memory form).
enum class MemoryOperation : uint8_t { add, subtract, reverseSubtract, multiply, divide, reverseDivide };
constexpr size_t memoryOperations = 6;

X87Bits hardWithFloat(MemoryOperation o, X87Bits a, float m)
{
    X87Bits r{};
    switch (o) {
    case MemoryOperation::add: asm volatile("fldt %1\n\tfadds %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::subtract: asm volatile("fldt %1\n\tfsubs %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::reverseSubtract:
        asm volatile("fldt %1\n\tfsubrs %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st");
        break;
    case MemoryOperation::multiply: asm volatile("fldt %1\n\tfmuls %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::divide: asm volatile("fldt %1\n\tfdivs %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::reverseDivide:
        asm volatile("fldt %1\n\tfdivrs %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st");
        break;
    }
    return r;
}

X87Bits hardWithDouble(MemoryOperation o, X87Bits a, double m)
{
    X87Bits r{};
    switch (o) {
    case MemoryOperation::add: asm volatile("fldt %1\n\tfaddl %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::subtract: asm volatile("fldt %1\n\tfsubl %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::reverseSubtract:
        asm volatile("fldt %1\n\tfsubrl %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st");
        break;
    case MemoryOperation::multiply: asm volatile("fldt %1\n\tfmull %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::divide: asm volatile("fldt %1\n\tfdivl %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st"); break;
    case MemoryOperation::reverseDivide:
        asm volatile("fldt %1\n\tfdivrl %2\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(m) : "st");
        break;
    }
    return r;
}

bool isNaN(X87Bits v)
{
    return x87BiasedExponentOf(v) == x87ExponentMask && (v.significand & x87IntegerBit) != 0 && (v.significand << 1) != 0;
}

template <typename Bits>
bool isSignallingBinaryNaN(Bits bits, int fractionBits)
{
    const Bits exponent = static_cast<Bits>(~Bits{0} << fractionBits & ~(Bits{1} << (sizeof(Bits) * 8 - 1)));
    const Bits quiet = static_cast<Bits>(Bits{1} << (fractionBits - 1));
    const Bits fraction = static_cast<Bits>((Bits{1} << fractionBits) - 1);
    return (bits & exponent) == exponent && (bits & fraction) != 0 && (bits & quiet) == 0;
}

// A normal significand of a chosen shape: random, short (low bits clear, as a float or a double
// holds), nearly all ones or nearly a power of two (where carries and cancellations happen), one bit.
uint64_t shaped(uint32_t shape, uint64_t s)
{
    switch (shape % 8) {
    case 3: return x87IntegerBit | (s & ~uint64_t{0xFFFFFFFFFF});
    case 4: return x87IntegerBit | (s & ~uint64_t{0x7FF});
    case 5: return ~uint64_t{0} ^ (s & 0xFF);
    case 6: return x87IntegerBit | (s & 0xFF);
    case 7: return x87IntegerBit | (s & 0x100 ? uint64_t{1} << (s & 63) : 0);
    default: return x87IntegerBit | s;
    }
}

// The biased exponents where the cases meet: the format's ends, 1, float's and double's ranges and
// denormals, the 16-, 32- and 64-bit integers' ranges (fisttp, and frndint at 2^63).
constexpr std::array<int32_t, 12> edges = {1,           0x7FFE,      0x3FFF,       0x3FFF - 126, 0x3FFF - 149,
                                           0x3FFF + 127, 0x3FFF - 1022, 0x3FFF - 1074, 0x3FFF + 1023, 0x3FFF + 31,
                                           0x3FFF + 63, 0x3FFF + 15};

// What the x87 made of a record (its results, its operands, a float and a double it stored and loaded
// again), for the operands of the next.
using Produced = std::array<X87Bits, 15>;

X87Bits withExponent(uint64_t significand, uint16_t sign, int32_t e)
{
    if (e <= 0) {
        return {(significand & ~x87IntegerBit) >> (e < -62 ? 63 : -e), sign};  // a denormal
    }
    return {significand, static_cast<uint16_t>(sign | (e > 0x7FFE ? 0x7FFE : e))};
}

X87Bits operand(FuzzInput& in, X87Bits other, const Produced& produced)
{
    const uint8_t kind = in.byte();
    const uint64_t s = in.field(8);
    const auto w = static_cast<uint16_t>(in.field(2));
    const auto sign = static_cast<uint16_t>(w & x87SignBit);
    const uint64_t normal = shaped(kind >> 4, s);
    switch (kind & 15) {
    case 0: return {s, w};  // any bits at all
    case 1: return {normal, static_cast<uint16_t>(sign | (0x3FFF - 64 + (w & 127)))};
    case 2: return {normal, static_cast<uint16_t>(sign | (1 + (w & 0x7FFF) % 0x7FFE))};
    case 3: return {(s >> 1) >> (w & 63), sign};  // a denormal (or zero)
    case 4: return {0, sign};
    case 5: return {x87IntegerBit, static_cast<uint16_t>(sign | x87ExponentMask)};
    case 6: return {s | x87IntegerBit | x87QuietBit, static_cast<uint16_t>(sign | x87ExponentMask)};
    case 7: {
        const uint64_t payload = s & ~(x87IntegerBit | x87QuietBit);
        return {x87IntegerBit | (payload != 0 ? payload : 1), static_cast<uint16_t>(sign | x87ExponentMask)};
    }
    case 8:  // the unsupported encodings and the pseudo-denormal
        switch (w & 3) {
        case 0: return {s & ~x87IntegerBit, static_cast<uint16_t>(sign | (1 + (w >> 2 & 0x1FFF) % 0x7FFE))};
        case 1: return {0, static_cast<uint16_t>(sign | x87ExponentMask)};
        case 2: return {(s & ~x87IntegerBit) | 1, static_cast<uint16_t>(sign | x87ExponentMask)};
        default: return {s | x87IntegerBit, sign};
        }
    case 9: {  // near the other operand: a few places apart, or the same value nudged
        const int32_t e = x87BiasedExponentOf(other) + static_cast<int8_t>(w & 0xFF) % 70;
        switch (w >> 8 & 3) {
        case 0: return withExponent(normal, sign, e);
        case 1: return withExponent(other.significand + (s & 0xF) - 8, sign, x87BiasedExponentOf(other));
        case 2: return withExponent(other.significand ^ uint64_t{1} << (s & 63), sign, x87BiasedExponentOf(other));
        default: return withExponent(other.significand, sign, e);
        }
    }
    case 10: return withExponent(normal, sign, edges[(w >> 6 & 15) % edges.size()] + static_cast<int32_t>(w & 63) - 32);
    case 11: return produced[w % produced.size()];  // a value the x87 made from the record before
    case 12: {  // a whole number, as fild makes them
        const X87Bits n = softFromInt64(static_cast<int64_t>(s >> (w & 63)));
        return {n.significand, static_cast<uint16_t>(n.signExponent | sign)};
    }
    default: return {normal, static_cast<uint16_t>(sign | (0x3FFF - 24 + (w & 63) % 48))};  // the program's range
    }
}


// The stores of a value and the loads of what they stored.
void checkStores(X87Bits v, X87Bits b)
{
    const uint32_t f = hardToFloat(v);
    check("fstp m32", v, b, bitCast<uint32_t>(softToFloat(v)), f);
    const uint64_t d = hardToDouble(v);
    check("fstp m64", v, b, bitCast<uint64_t>(softToDouble(v)), d);
    const int32_t i = hardTruncToInt32(v);
    check("fisttp m32", v, b, static_cast<uint32_t>(softTruncToInt32(v)), static_cast<uint32_t>(i));
    const int64_t l = hardTruncToInt64(v);
    check("fisttp m64", v, b, static_cast<uint64_t>(softTruncToInt64(v)), static_cast<uint64_t>(l));
    check("fld m32 of the stored float", v, b, softFromFloat(bitCast<float>(f)), hardFromFloat(f));
    check("fld m64 of the stored double", v, b, softFromDouble(bitCast<double>(d)), hardFromDouble(d));
    check("fild m32 of the truncation", v, b, softFromInt32(i), hardFromInt32(i));
    check("fild m64 of the truncation", v, b, softFromInt64(l), hardFromInt64(l));
}

// The loads of raw bits: the significand as a float, a double and integers of each width.
void checkLoads(X87Bits v, X87Bits b)
{
    const auto f = static_cast<uint32_t>(v.significand >> (v.signExponent & 32));  // its low or high half
    check("fld m32", v, b, softFromFloat(bitCast<float>(f)), hardFromFloat(f));
    check("fld m64", v, b, softFromDouble(bitCast<double>(v.significand)), hardFromDouble(v.significand));
    const auto h = static_cast<int16_t>(v.signExponent);
    check("fild m16", v, b, softFromInt32(h), hardFromInt16(h));
    const auto i = static_cast<int32_t>(f);
    check("fild m32", v, b, softFromInt32(i), hardFromInt32(i));
    const auto l = static_cast<int64_t>(v.significand);
    check("fild m64", v, b, softFromInt64(l), hardFromInt64(l));
}

// a op m with m a float or a double: the loaded value to the software's operation.
void checkMemoryForms(X87Bits a, X87Bits b)
{
    const uint32_t f = hardToFloat(b);
    const uint64_t d = hardToDouble(b);
    // The raw bits too, so that a signalling NaN reaches memory (b's store is always quiet).
    const uint32_t rawFloat = static_cast<uint32_t>(b.significand >> 32);
    for (size_t o = 0; o < memoryOperations; ++o) {
        const auto operation = static_cast<MemoryOperation>(o);
        const BinaryCase& c = binaryCases[o];
        for (const uint32_t m : {f, rawFloat}) {
            if (!(isNaN(a) && isSignallingBinaryNaN(m, 23))) {
                const X87Bits loaded = softFromFloat(bitCast<float>(m));
                check(c.name, a, loaded, c.soft(a, loaded), hardWithFloat(operation, a, bitCast<float>(m)));
            }
        }
        for (const uint64_t m : {d, b.significand}) {
            if (!(isNaN(a) && isSignallingBinaryNaN(m, 52))) {
                const X87Bits loaded = softFromDouble(bitCast<double>(m));
                check(c.name, a, loaded, c.soft(a, loaded), hardWithDouble(operation, a, bitCast<double>(m)));
            }
        }
    }
}

void checkRecord(X87Bits a, X87Bits b, Produced& produced)
{
    size_t made = 0;
    for (const BinaryCase& c : binaryCases) {
        const X87Bits hard = c.hard(a, b);
        check(c.name, a, b, c.soft(a, b), hard);
        produced[made++] = hard;
    }
    for (const X87Bits v : {a, b}) {
        const X87Bits root = hardSqrt(v);
        check("fsqrt", v, b, softSqrt(v), root);
        const X87Bits whole = hardRound(v);
        check("frndint", v, b, softRoundTowardZero(v), whole);
        check("fchs", v, b, softNegate(v), hardNegate(v));
        produced[made++] = root;
        produced[made++] = whole;
    }
    produced[made++] = a;
    produced[made++] = b;
    produced[made++] = hardFromFloat(hardToFloat(a));
    produced[made] = hardFromDouble(hardToDouble(b));
    check("fucomi", a, b, static_cast<uint64_t>(softCompare(a, b)), static_cast<uint64_t>(hardCompare<false>(a, b)));
    check("fcomi", a, b, static_cast<uint64_t>(softCompare(a, b)), static_cast<uint64_t>(hardCompare<true>(a, b)));
    for (const X87Bits& v : produced) {
        checkStores(v, b);
    }
    checkLoads(a, b);
    checkLoads(b, a);
    checkMemoryForms(a, b);
    checkMemoryForms(b, a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The software's arithmetic is integer arithmetic and does not see the control word.
    const IntroControlWord mode;
    FuzzInput in{data, size};
    Produced produced{};
    do {
        const X87Bits a = operand(in, produced[0], produced);
        const X87Bits b = operand(in, a, produced);
        checkRecord(a, b, produced);
    } while (in.at + recordBytes <= size);
    return 0;
}
