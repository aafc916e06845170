// natural.cpp — schoolbook arithmetic on limbs: the exact path is rare and its numbers have a few
// hundred bits (some thousands for a huge argument's reduction), where nothing faster pays.
#include "fpu/natural.h"

#include <algorithm>
#include <bit>

namespace {

// Restores the rule that the top limb is nonzero, with zero held as an empty vector. bitLength,
// compare and the long division read the size or the top limb directly, so a result with a stray
// zero limb would give them wrong answers.
void trim(Natural& a)
{
    while (!a.empty() && a.back() == 0) {
        a.pop_back();
    }
}

}  // namespace

Natural naturalOf(u128 v)
{
    Natural a{low64(v), high64(v)};
    trim(a);
    return a;
}

Natural powerOfTwo(int64_t bits)
{
    // One limb more than the whole limbs in bits, so the top limb is nonzero and needs no trim: 64
    // gives {0, 1}. bits must not be negative.
    Natural a(static_cast<size_t>(bits / 64 + 1), 0);
    a.back() = uint64_t{1} << (bits % 64);
    return a;
}

int64_t bitLength(const Natural& a)
{
    // Zero is tested first because it has no top limb to read. For {0, 1}: 128 - 63 = 65 bits.
    return a.empty() ? 0 : 64 * static_cast<int64_t>(a.size()) - std::countl_zero(a.back());
}

int compare(const Natural& a, const Natural& b)
{
    // More limbs means a larger number only because neither operand has a zero limb on top.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

Natural add(const Natural& a, const Natural& b)
{
    const Natural& longer = a.size() >= b.size() ? a : b;
    const Natural& shorter = a.size() >= b.size() ? b : a;
    Natural sum(longer.size() + 1, 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < longer.size(); ++i) {
        // Two limbs and a carry stay below 2^65, so the carry out is 0 or 1.
        const u128 s = static_cast<u128>(longer[i]) + (i < shorter.size() ? shorter[i] : 0) + carry;
        sum[i] = low64(s);
        carry = high64(s);
    }
    sum.back() = carry;
    trim(sum);
    return sum;
}

Natural subtract(const Natural& a, const Natural& b)
{
    Natural difference(a.size(), 0);
    uint64_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint64_t subtrahend = i < b.size() ? b[i] : 0;
        const uint64_t d = a[i] - subtrahend - borrow;
        // A borrow arises in either of two steps: taking the subtrahend, or then taking the old
        // borrow from a zero difference. With 5 - 5 and a borrow of 1, d wraps to 2^64 - 1 and the
        // borrow goes on. Since a >= b, none is left after the top limb.
        borrow = a[i] < subtrahend || a[i] - subtrahend < borrow ? 1 : 0;
        difference[i] = d;
    }
    trim(difference);
    return difference;
}

Natural multiply(const Natural& a, const Natural& b)
{
    if (a.empty() || b.empty()) {
        return {};
    }
    Natural product(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const u128 p = static_cast<u128>(a[i]) * b[j] + product[i + j] + carry;  // below 2^128
            product[i + j] = low64(p);
            carry = high64(p);
        }
        // No earlier row has reached this limb, so it is still zero and the carry can be assigned
        // rather than added.
        product[i + b.size()] = carry;
    }
    trim(product);
    return product;
}

Natural multiply(const Natural& a, uint64_t b)
{
    Natural product(a.size() + 1, 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const u128 p = static_cast<u128>(a[i]) * b + carry;
        product[i] = low64(p);
        carry = high64(p);
    }
    product.back() = carry;
    trim(product);
    return product;
}

Natural divide(const Natural& a, uint64_t b)
{
    Natural quotient(a.size(), 0);
    uint64_t remainder = 0;
    for (size_t i = a.size(); i-- > 0;) {
        // The remainder stays below b, so n < b * 2^64 and the quotient digit fits one limb. This
        // holds only when going from the top limb down.
        const u128 n = makeU128(remainder, a[i]);
        quotient[i] = static_cast<uint64_t>(n / b);
        remainder = static_cast<uint64_t>(n % b);
    }
    trim(quotient);
    return quotient;
}

// Knuth's algorithm D with 64-bit digits: the divisor is shifted so that its top digit has its top
// bit set; each quotient digit is estimated from the top two digits of the remainder and the top
// digit of the divisor, corrected with the divisor's second digit (then at most one too large), and
// fixed by adding the divisor back when the subtraction goes below zero.
Natural divide(const Natural& a, const Natural& b)
{
    // The general path reads the divisor's second digit, v[n - 2], so a one-limb divisor has to
    // leave here.
    if (b.size() == 1) {
        return divide(a, b[0]);
    }
    // Past this test a has at least as many limbs as b, so m below cannot wrap.
    if (compare(a, b) < 0) {
        return {};
    }
    const size_t n = b.size();
    const size_t m = a.size() - n;
    const int shift = std::countl_zero(b.back());
    const Natural v = shiftLeft(b, shift);
    Natural u = shiftLeft(a, shift);
    // shiftLeft trims its result, but the first round reads u[m + n]; this puts that limb back as
    // a zero when the shift did not fill it. Shifting both operands alike leaves the quotient
    // unchanged.
    u.resize(a.size() + 1, 0);
    Natural quotient(m + 1, 0);
    for (size_t j = m + 1; j-- > 0;) {
        const u128 top = makeU128(u[j + n], u[j + n - 1]);
        u128 estimate = top / v[n - 1];
        u128 rest = top - estimate * v[n - 1];
        // The first test also guards the second: the product with v[n - 2] fits 128 bits only once
        // the estimate is a single limb.
        while (high64(estimate) != 0 || estimate * v[n - 2] > makeU128(low64(rest), u[j + n - 2])) {
            --estimate;
            rest += v[n - 1];
            // With rest at 2^64 or more, the right-hand side of the test would exceed any such
            // product, and low64(rest) would lose the top bit, so the correction ends here.
            if (high64(rest) != 0) {
                break;
            }
        }
        // u[j .. j + n] -= estimate * v
        uint64_t carry = 0;
        uint64_t borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            const u128 p = estimate * v[i] + carry;
            carry = high64(p);
            const uint64_t x = u[i + j];
            const uint64_t d = x - low64(p) - borrow;
            borrow = x < low64(p) || x - low64(p) < borrow ? 1 : 0;
            u[i + j] = d;
        }
        const uint64_t x = u[j + n];
        const bool below = x < carry || x - carry < borrow;
        u[j + n] = x - carry - borrow;
        if (below) {
            --estimate;
            uint64_t c = 0;
            for (size_t i = 0; i < n; ++i) {
                const u128 s = static_cast<u128>(u[i + j]) + v[i] + c;
                u[i + j] = low64(s);
                c = high64(s);
            }
            // The negative difference left this limb at 2^64 - 1; the carry out of the addition
            // wraps it to zero.
            u[j + n] += c;
        }
        quotient[j] = low64(estimate);
    }
    trim(quotient);
    return quotient;
}

Natural shiftLeft(const Natural& a, int64_t bits)
{
    if (a.empty()) {
        return {};
    }
    const auto limbs = static_cast<size_t>(bits / 64);
    const int shift = static_cast<int>(bits % 64);
    Natural shifted(a.size() + limbs + 1, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        // The lower bits of this limb may already hold what the previous limb shifted out, hence
        // the OR.
        shifted[i + limbs] |= a[i] << shift;
        // With a shift of 0 nothing spills over, and shifting right by 64 would be undefined.
        if (shift != 0) {
            shifted[i + limbs + 1] = a[i] >> (64 - shift);
        }
    }
    trim(shifted);
    return shifted;
}

Natural shiftRight(const Natural& a, int64_t bits)
{
    const auto limbs = static_cast<size_t>(bits / 64);
    // All bits are shifted out; without this return the size below would wrap.
    if (limbs >= a.size()) {
        return {};
    }
    const int shift = static_cast<int>(bits % 64);
    Natural shifted(a.size() - limbs, 0);
    for (size_t i = 0; i < shifted.size(); ++i) {
        shifted[i] = a[i + limbs] >> shift;
        if (shift != 0 && i + limbs + 1 < a.size()) {
            shifted[i] |= a[i + limbs + 1] << (64 - shift);
        }
    }
    trim(shifted);
    return shifted;
}

Natural lowBits(const Natural& a, int64_t bits)
{
    const auto limbs = static_cast<size_t>(bits / 64);
    // Here a has at most `limbs` limbs and is already below 2^bits.
    if (limbs >= a.size()) {
        return a;
    }
    Natural low(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(limbs) + 1);
    // For 70 bits two limbs are kept and the upper one is masked with 63. For a multiple of 64 the
    // mask is 0, and trim removes the extra limb.
    low.back() &= (uint64_t{1} << (bits % 64)) - 1;
    trim(low);
    return low;
}

bool bitAt(const Natural& a, int64_t bit)
{
    const auto limb = static_cast<size_t>(bit / 64);
    // Bits above the top limb read as zero.
    return limb < a.size() && ((a[limb] >> (bit % 64)) & 1) != 0;
}

Natural multiplyFixed(const Natural& a, const Natural& b, int64_t bits)
{
    // The full product has 2 * bits fraction bits, so half are dropped. With 4 bits, 1.5 * 1.5 is
    // 24 * 24 = 576, and 576 / 16 = 36 stands for 2.25.
    return shiftRight(multiply(a, b), bits);
}
