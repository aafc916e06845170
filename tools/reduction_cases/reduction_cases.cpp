// reduction_cases OUTPUT.gz — for every binade of the x87's arguments from [1, 2) up to the largest,
// the argument nearest a multiple of pi/2, where the argument reduction of sin and cos cancels most:
// x = m 2^E with m < 2^64 and x 2/pi = m alpha (mod 1) for alpha = frac(2^E 2/pi), and the m below 2^64
// with m alpha nearest an integer is the last convergent denominator of alpha's continued fraction
// below 2^64 (a convergent is the best approximation among all smaller denominators).  Writes each as
// 10 bytes (the significand, normalized, little-endian, then the sign-and-exponent word) with zlib, and
// prints the hardest of all with how near they come (-log2 of |x 2/pi - nearest integer|).
#include <gmp.h>
#include <mpfr.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr long firstE = -63;      // x = m 2^-63 < 2: the binade of pi/2
constexpr long lastE = 16383 - 63;  // the largest finite exponent with a 64-bit significand
constexpr long fractionBits = 320;  // alpha to 320 bits: ample for denominators below 2^64

struct Case {
    uint64_t significand;
    int exponent;  // unbiased, of the normalized significand
    double nearness;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reduction_cases OUTPUT.gz\n");
        return 2;
    }
    // T = floor(2/pi 2^totalBits), from pi rounded up, so T is within one of the exact value.
    const long totalBits = lastE + fractionBits + 64;
    mpfr_t pi;
    mpfr_init2(pi, totalBits + 64);
    mpfr_const_pi(pi, MPFR_RNDU);
    mpfr_ui_div(pi, 2, pi, MPFR_RNDD);
    mpfr_mul_2si(pi, pi, totalBits, MPFR_RNDD);
    mpz_t twoOverPi, alpha, a, b, q, qPrevious, quotient, remainder, t, limit, modulus, r;
    mpz_inits(twoOverPi, alpha, a, b, q, qPrevious, quotient, remainder, t, limit, modulus, r, nullptr);
    mpfr_get_z(twoOverPi, pi, MPFR_RNDD);
    mpz_ui_pow_ui(limit, 2, 64);
    mpz_ui_pow_ui(modulus, 2, fractionBits);

    std::vector<Case> cases;
    for (long E = firstE; E <= lastE; ++E) {
        // alpha = frac(2^E 2/pi) as A / 2^fractionBits.
        mpz_fdiv_q_2exp(alpha, twoOverPi, static_cast<mp_bitcnt_t>(totalBits - E - fractionBits));
        mpz_fdiv_r_2exp(alpha, alpha, fractionBits);
        // The continued fraction of A / 2^fractionBits by Euclid's algorithm, denominators q_k.
        mpz_set(a, modulus);
        mpz_set(b, alpha);
        mpz_set_ui(qPrevious, 0);
        mpz_set_ui(q, 1);
        mpz_set_ui(r, 1);  // the best denominator so far
        while (mpz_sgn(b) != 0) {
            mpz_fdiv_qr(quotient, remainder, a, b);
            mpz_mul(t, quotient, q);
            mpz_add(t, t, qPrevious);
            if (mpz_cmp(t, limit) >= 0) {
                break;
            }
            mpz_set(qPrevious, q);
            mpz_set(q, t);
            mpz_set(r, q);
            mpz_set(a, b);
            mpz_set(b, remainder);
        }
        // |m alpha - nearest integer| in units of 2^-fractionBits.
        mpz_mul(t, r, alpha);
        mpz_fdiv_r_2exp(t, t, fractionBits);
        mpz_sub(a, modulus, t);
        if (mpz_cmp(a, t) < 0) {
            mpz_set(t, a);
        }
        const double nearness = fractionBits - static_cast<double>(mpz_sizeinbase(t, 2));
        uint64_t m = 0;
        mpz_export(&m, nullptr, -1, sizeof m, 0, 0, r);
        const int shift = __builtin_clzll(m);
        const int exponent = static_cast<int>(E) + 63 - shift;
        if (exponent < -1 || (exponent == -1 && (m << shift) < 0xC90FDAA22168C234u)) {
            continue;  // below pi/4: sin and cos take no reduction there
        }
        cases.push_back({m << shift, exponent, nearness});
    }

    gzFile out = gzopen(argv[1], "wb9");
    if (out == nullptr) {
        std::fprintf(stderr, "reduction_cases: cannot write %s\n", argv[1]);
        return 1;
    }
    std::sort(cases.begin(), cases.end(), [](const Case& p, const Case& c) {
        return p.exponent != c.exponent ? p.exponent < c.exponent : p.significand < c.significand;
    });
    cases.erase(std::unique(cases.begin(), cases.end(),
                            [](const Case& p, const Case& c) { return p.exponent == c.exponent && p.significand == c.significand; }),
                cases.end());
    bool written = true;
    for (const Case& c : cases) {
        unsigned char record[10];
        for (int i = 0; i < 8; ++i) {
            record[i] = static_cast<unsigned char>(c.significand >> (8 * i));
        }
        const auto biased = static_cast<uint16_t>(c.exponent + 16383);
        record[8] = static_cast<unsigned char>(biased);
        record[9] = static_cast<unsigned char>(biased >> 8);
        if (gzwrite(out, record, sizeof record) != static_cast<int>(sizeof record)) {
            written = false;
        }
    }
    // A full disk shows only here: gzip's buffer reaches the file at the close.
    if (gzclose(out) != Z_OK || !written) {
        std::fprintf(stderr, "reduction_cases: cannot write %s\n", argv[1]);
        return 1;
    }

    std::sort(cases.begin(), cases.end(), [](const Case& p, const Case& c) { return p.nearness > c.nearness; });
    std::printf("%zu arguments; the nearest to a multiple of pi/2 (|x 2/pi - n| = 2^-k):\n", cases.size());
    for (size_t i = 0; i < 24 && i < cases.size(); ++i) {
        std::printf("  {0x%016llX, %5d},  // k = %.1f\n", static_cast<unsigned long long>(cases[i].significand),
                    cases[i].exponent, cases[i].nearness);
    }
    double nearestSmall = 0;
    for (const Case& c : cases) {
        if (c.exponent < 20) {
            nearestSmall = std::max(nearestSmall, c.nearness);
        }
    }
    std::printf("below 2^20 at most k = %.1f\n", nearestSmall);
    mpz_clears(twoOverPi, alpha, a, b, q, qPrevious, quotient, remainder, t, limit, modulus, r, nullptr);
    mpfr_clear(pi);
    return 0;
}
