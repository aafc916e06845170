// The shade sampler and the tables of the shade effects: LerpTable, LayerWeightTable, LayerOffsets,
// ShadeTexture, SphereHitTable with normalizeVector, SinTable and CosTable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "fpu/fpu.h"
#include "scenes_shade_fixture.h"

namespace {

using ShadeTables = ShadeEffectsTest;

TEST_F(ShadeTables, LerpAndWeightTables)
{
    build();
    struct Case {
        uint32_t f, k, entry;
    };
    // Each expected entry is f * k / 64 with the fraction dropped: 63 x 31 = 1953 gives 30, and 1
    // x 63 falls short of a whole unit and gives 0.
    for (const Case c : {Case{0, 63, 0}, Case{63, 63, 62}, Case{32, 10, 5}, Case{1, 63, 0}, Case{63, 1, 0},
                         Case{49, 16, 12}, Case{63, 31, 30}}) {
        EXPECT_EQ(shadeEffects.lerpTable[c.f * 64 + c.k], c.entry) << c.f << " x " << c.k;
    }
    struct Weight {
        uint32_t zoom, weight;
    };
    // The listed weights lie on a triangle, 2 * zoom up to 127 and 2 * (255 - zoom) from 128 on.
    // Zoom values 127 and 128 therefore share the peak of 254, and a layer has no weight at either
    // end, 0 or 255.
    for (const Weight w : {Weight{0, 0}, Weight{1, 2}, Weight{127, 254}, Weight{128, 254}, Weight{129, 252},
                           Weight{192, 126}, Weight{255, 0}}) {
        EXPECT_EQ(shadeEffects.layerWeightTable[w.zoom], w.weight) << w.zoom;
    }
}

TEST_F(ShadeTables, LayerOffsetsAreDrawsThreeHundredSevenToThreeHundredFourteen)
{
    build();
    // These numbers hold only for a generator that build() has put 306 draws on, so one more draw
    // ahead of initShadeEffects would shift all eight. Entries 2k and 2k + 1 are the u and v
    // offsets of zoom layer k.
    const std::array<int32_t, 8> expected = {12245, 1562, 19975, 16844, 26504, 20622, 531, 10075};
    EXPECT_EQ(shadeEffects.layerOffsets, expected);
    EXPECT_EQ(randomGenerator.state, generatorStateAfter(314));
}

TEST_F(ShadeTables, SetUpOrderDecidesTheOffsets)
{
    // Run straight after the start-up, before the glow torus, the offsets would be draws 257 to 264.
    arenaInit(arenaArea(), arenaAreaSize);
    textures.introTextures[8] = source.data();
    // The set-up is written out here because build() would force the generator to 306 draws.
    randomGenerator.state = generatorStateAfter(256);
    initShadeEffects();
    // initShadeEffects has moved the generator on, so it is wound back to replay the same draws.
    // The loop then also fixes their order: entry i must be the i-th draw after the starting
    // state.
    randomGenerator.state = generatorStateAfter(256);
    for (const int32_t offset : shadeEffects.layerOffsets) {
        EXPECT_EQ(offset, static_cast<int32_t>(nextRandom()));
    }
    EXPECT_NE(shadeEffects.layerOffsets[0], 12245);
}

TEST_F(ShadeTables, ShadeTextureIsBlueOverFiveAtMostThirtyOne)
{
    struct Case {
        PixelRGB texel;
        uint32_t level;
    };
    // The level is min(blue / 5, 31). The cases sit on both sides of each edge: 4 and 5 around the
    // first step, 154 and 155 around the last one, where 154 / 5 is cut to 30. Above that the cap
    // holds, as 255 / 5 would be 51. The other bytes, the top one included, must not count.
    const Case cases[] = {
        {0x00000000, 0},  {0x00000004, 0},  {0x00000005, 1},  {0x00000099, 30}, {0x0000009A, 30},
        {0x0000009B, 31}, {0x000000FF, 31}, {0x00FFFF00, 0},  {0xFF000000, 0},  {0x00FFFF9A, 30},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A stride of 977 is three rows and 209 columns, so the cases land in different rows and
        // columns and a transposed or shifted copy would miss them. They must be written before
        // build(), which derives ShadeTexture from the source.
        source[i * 977] = cases[i].texel;
    }
    build();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shadeEffects.shadeTexture[i * 977], cases[i].level) << std::hex << cases[i].texel;
    }
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_LE(shadeEffects.shadeTexture[i], 31u) << i;
    }
}

TEST_F(ShadeTables, SampleShade)
{
    build();
    struct Texel {
        uint32_t x, y, level;
    };
    struct Case {
        const char* what;
        std::array<Texel, 4> texels;  // set on a zero texture
        uint16_t u, v;
        uint8_t result;
    };
    // Coordinates carry a 6-bit fraction below an 8-bit texel number, and the result is four times
    // the blended level. The "along u first" case depends on the order: u blends 0 to 16 at 49
    // into 12, then v blends 0 to 12 at 38 into 7, giving 28. With v first the steps would be 9
    // and then 6, giving 24.
    const Case cases[] = {
        {"u = v = 0 is four times T(0, 0)", {{{0, 0, 17}, {1, 0, 3}, {0, 1, 5}, {1, 1, 9}}}, 0, 0, 68},
        {"column 255 blends halfway with column 0", {{{255, 7, 10}, {0, 7, 20}}}, 255 * 64 + 32, 7 * 64, 60},
        {"row 255 blends with row 0", {{{9, 255, 30}, {9, 0, 0}}}, 9 * 64, 255 * 64 + 32, 60},
        {"both wrap: the corner texels of the tile", {{{255, 255, 31}, {0, 255, 31}, {255, 0, 31}, {0, 0, 31}}},
         0xFFFF, 0xFFFF, 124},
        {"rising: 10 to 20 at 32 gives 15", {{{4, 4, 10}, {5, 4, 20}}}, 4 * 64 + 32, 4 * 64, 60},
        {"falling: 20 to 10 at 32 gives 15", {{{4, 4, 20}, {5, 4, 10}}}, 4 * 64 + 32, 4 * 64, 60},
        {"falling cuts towards p: 31 to 0 at 63 gives 1", {{{4, 4, 31}, {5, 4, 0}}}, 4 * 64 + 63, 4 * 64, 4},
        {"rising cuts towards p: 0 to 31 at 63 gives 30", {{{4, 4, 0}, {5, 4, 31}}}, 4 * 64 + 63, 4 * 64, 120},
        {"along u first, then v", {{{4, 4, 0}, {5, 4, 0}, {4, 5, 0}, {5, 5, 16}}}, 4 * 64 + 49, 4 * 64 + 38, 28},
        {"the bits above 13 choose nothing", {{{3, 2, 11}}}, 0xC000 | 3 * 64, 0x4000 | 2 * 64, 44},
    };
    for (const Case& c : cases) {
        std::fill_n(shadeEffects.shadeTexture, texturePixels, 0u);
        for (const Texel& t : c.texels) {
            // Entries a case leaves out are zero-filled and so name texel (0, 0) with level 0.
            // Skipping them keeps them from wiping a level that a case has set there.
            if (t.level != 0) {
                setLevel(t.x, t.y, t.level);
            }
        }
        EXPECT_EQ(sampleShade(shadeEffects.shadeTexture, c.u, c.v), c.result) << c.what;
    }
}

TEST_F(ShadeTables, SampleShadeReadsOnlyTheLowByte)
{
    build();
    // The upper 24 bits are set in every texel, so any of them leaking into the blend would show
    // in the result.
    std::fill_n(shadeEffects.shadeTexture, texturePixels, 0xFFFFFF00u);
    setLevel(1, 0, 0xABCDEF00u | 8);
    EXPECT_EQ(sampleShade(shadeEffects.shadeTexture, 32, 0), 16);  // 0 to 8 at 32 gives 4
}

// The blend as the 8-bit rule states it, with LerpTable and a branch on the sign.
uint32_t lerpByTheRule(uint32_t p, uint32_t q, uint32_t f)
{
    const uint8_t* row = shadeEffects.lerpTable.data() + f * 64;
    // The differences are unsigned, so the branch picks the order that cannot wrap below zero. The
    // step is cut down before it is added or subtracted, which leaves the result on p's side: 31
    // to 0 at 63 gives 31 - 30 = 1. Equal levels take the second arm with a step of 0.
    return q > p ? static_cast<uint8_t>(p + row[q - p]) : static_cast<uint8_t>(p - row[p - q]);
}

TEST_F(ShadeTables, SignedStepsBlendExactlyAsLerpTableForLevelsBelowSixtyFour)
{
    build();
    for (uint32_t f = 0; f < 64; ++f) {
        // Each fraction has a row of 128 signed steps, enough for the differences -63 to 63 that
        // levels below 64 can have. ShadeTexture itself stays at 31 or less, so the loops go well
        // past what the scenes use.
        const int8_t* steps = shadeEffects.lerpSteps.data() + f * 128;
        for (uint32_t p = 0; p < 64; ++p) {
            for (uint32_t q = 0; q < 64; ++q) {
                ASSERT_EQ(lerpShade(p, q, steps), lerpByTheRule(p, q, f)) << p << " " << q << " at " << f;
            }
        }
    }
}

TEST_F(ShadeTables, SphereHitTableEntries)
{
    build();
    struct Case {
        int32_t column, row;
        SphereHit hit;
    };
    // The screen centre falls between columns 79 and 80 and rows 49 and 50, so no ray runs along
    // the axis. The nearest one, (-4, -4, 256), leaves the sphere at a distance of about 19.14,
    // and x = -4 / 256.06 * 19.14 * 4096 is cut to -1224.
    for (const Case c : {Case{79, 49, {-1224, -1224, 57900}}, Case{80, 50, {1224, 1224, 57900}},
                         Case{0, 0, {-49169, -30615, -688}}, Case{159, 99, {49169, 30615, -688}},
                         Case{159, 0, {49169, -30615, -688}}, Case{0, 99, {-49169, 30615, -688}}}) {
        const SphereHit& h = shadeEffects.sphereHitTable[c.row * frameWidth + c.column];
        EXPECT_EQ(h.x, c.hit.x) << c.column << "," << c.row;
        EXPECT_EQ(h.y, c.hit.y) << c.column << "," << c.row;
        EXPECT_EQ(h.z, c.hit.z) << c.column << "," << c.row;
    }
}

TEST_F(ShadeTables, EverySphereHitLiesOnTheSphereAndMirrorsExactly)
{
    build();
    const Extended radius = Extended{4096.0} * x87Sqrt(Extended{200.0});
    for (int32_t i = 0; i < frameHeight; ++i) {
        for (int32_t j = 0; j < frameWidth; ++j) {
            const SphereHit& h = shadeEffects.sphereHitTable[i * frameWidth + j];
            // The factors are widened before they are multiplied, because 49169 squared is already
            // more than an int32_t holds.
            const Extended length = x87Sqrt(static_cast<Extended>(h.x) * h.x +
                                               static_cast<Extended>(h.y) * h.y +
                                               static_cast<Extended>(h.z) * h.z);
            // Truncation takes off less than one unit a coordinate.
            ASSERT_LE(length, radius) << j << "," << i;
            // Three errors of less than one unit each shorten the vector by less than sqrt 3,
            // about 1.73, so a margin of 2 is enough.
            ASSERT_GT(length, radius - 2) << j << "," << i;
            // The rays are symmetric about the centre, and cutting toward zero is symmetric in sign.
            const SphereHit& mirror = shadeEffects.sphereHitTable[(99 - i) * frameWidth + (159 - j)];
            ASSERT_EQ(h.x, -mirror.x) << j << "," << i;
            ASSERT_EQ(h.y, -mirror.y) << j << "," << i;
            ASSERT_EQ(h.z, mirror.z) << j << "," << i;
        }
    }
}

// The table is worked out for one quarter of the screen and mirrored; every entry must still be the
// exit point of its own ray, evaluated the plain way: the eye at (0, 0, -5) inside the sphere of radius
// sqrt 200, ray (8 (column - 79.5), 8 (row - 49.5), 256) normalised, the larger root, times 4096.
TEST_F(ShadeTables, EverySphereHitIsItsOwnRaysExitPoint)
{
    build();
    constexpr Extended eyeZ = -Extended{5.0};
    uint32_t differences = 0;
    for (int32_t i = 0; i < frameHeight; ++i) {
        for (int32_t j = 0; j < frameWidth; ++j) {
            std::array<double, 3> d = {static_cast<double>((j - Extended{79.5}) * 8), static_cast<double>((i - Extended{49.5}) * 8),
                                       256.0};
            normalizeVector(d);
            // With d of unit length the quadratic has a leading coefficient of 1, and only z
            // counts in b because the eye's x and y are 0. The casts to double fix where values
            // are rounded; moving one may change the last bits and, after the truncation, an
            // entry.
            const Extended b = static_cast<double>(2 * (eyeZ * d[2]));
            const Extended c = eyeZ * eyeZ - Extended{200.0};
            const auto s = static_cast<double>(x87Sqrt(b * b - 4 * c));
            const auto t1 = static_cast<double>((s - b) * Extended{0.5});
            const auto t2 = static_cast<double>((-b - s) * Extended{0.5});
            // The eye is inside the sphere, so c = 25 - 200 is negative and the roots have
            // opposite signs. The larger one is the exit in front of the eye.
            const Extended t = std::max(t1, t2);
            const SphereHit expected = {truncToInt32(static_cast<double>(Extended{0.0} + t * d[0]) * Extended{4096.0}),
                                        truncToInt32(static_cast<double>(Extended{0.0} + t * d[1]) * Extended{4096.0}),
                                        truncToInt32(static_cast<double>(eyeZ + t * d[2]) * Extended{4096.0})};
            const SphereHit& h = shadeEffects.sphereHitTable[i * frameWidth + j];
            differences += h.x != expected.x || h.y != expected.y || h.z != expected.z;
        }
    }
    EXPECT_EQ(differences, 0u);
}

TEST(NormalizeVector, Cases)
{
    struct Case {
        const char* what;
        std::array<double, 3> in, out;
    };
    const Case cases[] = {
        {"zero stays zero", {0, 0, 0}, {0, 0, 0}},
        {"a length whose square is below single precision stays", {1e-30, 0, -1e-30}, {1e-30, 0, -1e-30}},
        {"axis", {0, 0, -2}, {0, 0, -1}},
        {"3-4-5", {3, 0, 4}, {0.6, 0, 0.8}},
        // sqrt(65568) = 256.06249... is cut to the single-precision 256.0624694824219 (8390655 / 2^15).
        {"the centre ray", {-4, -4, 256}, {-4 / 256.0624694824219, -4 / 256.0624694824219, 256 / 256.0624694824219}},
    };
    for (const Case& c : cases) {
        std::array<double, 3> v = c.in;
        normalizeVector(v);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v[i], c.out[i], 1e-15) << c.what << " [" << i << "]";
            EXPECT_FALSE(std::isnan(v[i])) << c.what;
        }
    }
    // The length is a single-precision value: 1 + 2^-30 is 1 in single precision, so the vector is
    // divided by exactly 1 and keeps its bits.
    std::array<double, 3> v = {1 + 0x1p-31, 0, 0};
    normalizeVector(v);
    // The comparison is exact on purpose: dividing by an unrounded length of 1 + 2^-31 would give
    // exactly 1 and lose the small part.
    EXPECT_EQ(v[0], 1 + 0x1p-31);
}

TEST_F(ShadeTables, SinCosTablesStepShortOfATurn)
{
    build();
    EXPECT_EQ(shadeEffects.sinTable[0], 0.0);
    EXPECT_EQ(shadeEffects.cosTable[0], 1.0);
    // 6.28318 is a little less than 2 pi: a quarter turn of 256 steps stops short of pi / 2.
    EXPECT_LT(shadeEffects.sinTable[256], 1.0);
    // The expected value is pi / 2 - 1.570795, the angle by which 256 steps fall short, since the
    // cosine near a quarter turn equals that remainder.
    EXPECT_NEAR(shadeEffects.cosTable[256], 1.3267949e-6, 1e-12);
    EXPECT_GT(shadeEffects.sinTable[512], 0.0);
    // Half a turn is short by about 2.65e-6, and the cosine is off by half the square of that,
    // about 3.5e-12.
    EXPECT_NEAR(shadeEffects.cosTable[512], -1.0, 1e-11);
    for (uint32_t i = 0; i < angleSteps; ++i) {
        // The step is 6.28318 / 1024. The product is formed in extended precision and rounded to
        // double once, so errors do not pile up along the table.
        const Extended angle = i * Extended{0.00613591796875};
        ASSERT_NEAR(shadeEffects.sinTable[i], std::sin(static_cast<double>(angle)), 1e-15) << i;
        ASSERT_NEAR(shadeEffects.cosTable[i], std::cos(static_cast<double>(angle)), 1e-15) << i;
    }
}

}  // namespace
