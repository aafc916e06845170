// soft_tables OUTPUT — writes the header of constants and tables that the software x87's fast paths
// read (fpu/soft_tables.h), each entry floor(value * 2^scale) for its stated scale.  MPFR computes
// every value with a lower and an upper bound and raises the precision until both have the same floor,
// so each entry is exact however close the value lies to an integer.
#include <gmp.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// value(result, rounding) computes the value at result's precision in that direction.
using Value = std::function<void(mpfr_t, mpfr_rnd_t)>;

// floor(value * 2^scale) as limbs of 64 bits, least significant first, `limbs` of them (the value's
// bits above are dropped, for the table of 2/pi's bits).
std::vector<uint64_t> floorScaled(const Value& value, long scale, int limbs)
{
    for (mpfr_prec_t precision = 256 + scale;; precision *= 2) {
        mpfr_t lower, upper;
        mpfr_inits2(precision, lower, upper, static_cast<mpfr_ptr>(nullptr));
        value(lower, MPFR_RNDD);
        value(upper, MPFR_RNDU);
        mpfr_mul_2si(lower, lower, scale, MPFR_RNDD);
        mpfr_mul_2si(upper, upper, scale, MPFR_RNDU);
        mpz_t a, b;
        mpz_inits(a, b, nullptr);
        mpfr_get_z(a, lower, MPFR_RNDD);
        mpfr_get_z(b, upper, MPFR_RNDD);
        const bool same = mpz_cmp(a, b) == 0;
        std::vector<uint64_t> out;
        if (same) {
            for (int i = 0; i < limbs; ++i) {
                mpz_t limb;
                mpz_init(limb);
                mpz_fdiv_r_2exp(limb, a, 64);
                out.push_back(static_cast<uint64_t>(mpz_get_ui(limb)));  // unsigned long is 64 bits here
                mpz_fdiv_q_2exp(a, a, 64);
                mpz_clear(limb);
            }
        }
        mpz_clears(a, b, nullptr);
        mpfr_clears(lower, upper, static_cast<mpfr_ptr>(nullptr));
        if (same) {
            return out;
        }
    }
}

Value pi(long numerator, long denominator)
{
    return [=](mpfr_t r, mpfr_rnd_t rounding) {
        // pi * numerator / denominator: pi rounded the same way, then exact scalings by powers of two
        // or a product and quotient rounded outward again.
        mpfr_const_pi(r, rounding);
        mpfr_mul_si(r, r, numerator, rounding);
        mpfr_div_si(r, r, denominator, rounding);
    };
}

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
    return text;
}

std::string u128Of(const std::vector<uint64_t>& limbs)
{
    return "makeU128(" + hex(limbs[1]) + ", " + hex(limbs[0]) + ")";
}

// A table of floor(value(j) * 2^scale) for j = first..last, as 128-bit entries.
std::string tableOf(const std::string& comment, const std::string& name, long first, long last, long scale,
                    const std::function<Value(long)>& valueOf)
{
    std::string out = "// " + comment + ".\ninline constexpr std::array<u128, " + std::to_string(last - first + 1) +
                      "> " + name + " = {\n";
    for (long j = first; j <= last; ++j) {
        out += "    " + u128Of(floorScaled(valueOf(j), scale, 2)) + ",\n";
    }
    return out + "};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soft_tables OUTPUT\n");
        return 2;
    }
    std::string out;
    out += "// soft_tables.h — the constants and tables of the software x87's fast paths, each entry\n"
           "// floor(value * 2^scale).  Generated with MPFR by tools/soft_tables; remake it with\n"
           "//   build/tools/soft_tables/soft_tables fpu/soft_tables.h\n"
           "#pragma once\n\n#include <array>\n#include <cstdint>\n\n#include \"fpu/fixed128.h\"\n\n";

    // 2/pi in 64-bit words: word k holds the bits of weights 2^-(64k - 127) down to 2^-(64k - 64), so
    // words 0 and 1 (the weights 2^127 to 2^0, where 2/pi has none) are zero and word 2 is 2/pi's first
    // 64 bits.  Enough words for the argument reduction of the largest finite argument.
    constexpr int twoOverPiWords = 262;
    const auto twoOverPi = floorScaled(
        [](mpfr_t r, mpfr_rnd_t rounding) {
            mpfr_const_pi(r, rounding == MPFR_RNDD ? MPFR_RNDU : MPFR_RNDD);
            mpfr_ui_div(r, 2, r, rounding);
        },
        64L * (twoOverPiWords - 2), twoOverPiWords);
    out += "// 2/pi's bits: word k has the weights 2^-(64k - 127) to 2^-(64k - 64).\n";
    out += "inline constexpr std::array<uint64_t, " + std::to_string(twoOverPiWords) + "> twoOverPiWords = {\n";
    for (int k = 0; k < twoOverPiWords; ++k) {
        out += (k % 4 == 0 ? "    " : " ") + hex(twoOverPi[twoOverPiWords - 1 - k]) + ",";
        out += k % 4 == 3 || k == twoOverPiWords - 1 ? "\n" : "";
    }
    out += "};\n\n";

    struct Constant {
        const char* comment;
        const char* name;
        Value value;
        long scale;
    };
    const Constant constants[] = {
        {"pi/2, scaled by 2^127", "halfPiQ127", pi(1, 2), 127},
        {"pi, scaled by 2^126", "piQ126", pi(1, 1), 126},
        {"pi/2, scaled by 2^126", "halfPiQ126", pi(1, 2), 126},
        {"pi/4, scaled by 2^126", "quarterPiQ126", pi(1, 4), 126},
        {"ln 2, scaled by 2^128", "ln2Q128",
         [](mpfr_t r, mpfr_rnd_t rounding) { mpfr_const_log2(r, rounding); }, 128},
        {"log2 e = 1/ln 2, scaled by 2^127", "log2eQ127",
         [](mpfr_t r, mpfr_rnd_t rounding) {
             mpfr_const_log2(r, rounding == MPFR_RNDD ? MPFR_RNDU : MPFR_RNDD);
             mpfr_ui_div(r, 1, r, rounding);
         },
         127},
    };
    for (const Constant& c : constants) {
        out += "// " + std::string(c.comment) + ".\n";
        out += "inline constexpr u128 " + std::string(c.name) + " = " + u128Of(floorScaled(c.value, c.scale, 2)) + ";\n";
    }
    out += "\n";

    out += tableOf("atan(j/64) for j = 0..64, scaled by 2^128", "atanTable", 0, 64, 128, [](long j) {
        return [j](mpfr_t r, mpfr_rnd_t rounding) {
            mpfr_set_si(r, j, rounding);
            mpfr_div_2si(r, r, 6, rounding);
            mpfr_atan(r, r, rounding);
        };
    });
    out += "\ninline constexpr int logTableFirst = 45;\n";
    out += tableOf("|ln(j/64)| for j = 45..91 (entry j - 45), scaled by 2^128; negative below j = 64", "logTable", 45,
                   91, 128, [](long j) {
                       return [j](mpfr_t r, mpfr_rnd_t rounding) {
                           // |ln(j/64)|: for j < 64 it is ln(64/j), so the quotient is rounded the same way.
                           mpfr_set_si(r, j < 64 ? 64 : j, rounding);
                           mpfr_div_si(r, r, j < 64 ? j : 64, rounding);
                           mpfr_log(r, r, rounding);
                       };
                   });
    out += "\n";
    out += tableOf("2^(j/64) for j = -32..32 (entry j + 32), scaled by 2^127", "exp2Table", -32, 32, 127, [](long j) {
        return [j](mpfr_t r, mpfr_rnd_t rounding) {
            mpfr_set_si(r, j, rounding);
            mpfr_div_2si(r, r, 6, rounding);
            mpfr_exp2(r, r, rounding);
        };
    });

    FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr || std::fputs(out.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "soft_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
