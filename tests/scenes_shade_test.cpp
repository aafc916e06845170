// The two shade-index scenes: the sphere interior with its matrices, and the zoom layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "music/music.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "golden.h"
#include "scenes_shade_fixture.h"

namespace {

using SphereInterior = ShadeEffectsTest;
using ZoomLayers = ShadeEffectsTest;

uint8_t attributeOfCell(int row, int column)
{
    // Each cell takes two bytes, and the odd one is the attribute. Row 1, column 2 is cell 82, so
    // its attribute is byte 165.
    return vgaTextMemory()[(row * 80 + column) * 2 + 1];
}

// ---------------------------------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------------------------------

TEST_F(SphereInterior, RotationsSetFourEntriesOfTheIdentity)
{
    build();
    // The expected entries come from the same tables, so the matrices can be compared exactly,
    // with no tolerance. They can be read only after build().
    const double s = shadeEffects.sinTable[100];
    const double c = shadeEffects.cosTable[100];
    struct Case {
        void (*set)(Matrix4&, int32_t);
        Matrix4 expected;
    };
    const Case cases[] = {
        {setRotationX, {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 0, 0, 1}}}},
        {setRotationY, {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}}}},
        {setRotationZ, {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
    };
    for (const Case& k : cases) {
        Matrix4 m;
        // Sevens in all sixteen entries show whether the setter writes the whole matrix: an entry
        // it left alone would still be 7 and fail the comparison.
        m.fill({7, 7, 7, 7});
        k.set(m, 100);
        EXPECT_EQ(m, k.expected);
        // Angles are taken mod 1024, negative ones too.
        Matrix4 wrapped;
        k.set(wrapped, 100 + 1024);
        EXPECT_EQ(wrapped, m);
        // 100 - 3072 is -2972, which is 100 mod 1024. The % operator would give -924 instead, an
        // index before the start of the tables.
        k.set(wrapped, 100 - 3 * 1024);
        EXPECT_EQ(wrapped, m);
    }
}

// A quarter turn is 256 of the 1024 steps. The tolerances differ because a small angle error e
// moves the cosine by about e here but the sine by only e * e / 2: an error of 2e-6 costs the sine
// just 2e-12.
TEST_F(SphereInterior, QuarterTurnAboutZ)
{
    build();
    Matrix4 m;
    setRotationZ(m, 256);
    EXPECT_NEAR(m[0][1], -1.0, 1e-11);
    EXPECT_NEAR(m[1][0], 1.0, 1e-11);
    EXPECT_NEAR(m[0][0], 0.0, 2e-6);
    EXPECT_NEAR(m[1][1], 0.0, 2e-6);
    // As integers the quarter turn falls just short: sin is below 1 and cos above 0.
    const RotationR r = sphereRotation(0, 0, 256 * 26);
    // 256 * 26 / 26 gives step 256 for the third angle alone, and that angle turns about Z, so
    // r[2][2] keeps the full 1024. The other entries are scaled by 1024 and cut toward zero:
    // -1023.99... becomes -1023, where rounding or flooring would give -1024.
    EXPECT_EQ(r[0][0], 0);
    EXPECT_EQ(r[0][1], -1023);
    EXPECT_EQ(r[1][0], 1023);
    EXPECT_EQ(r[1][1], 0);
    EXPECT_EQ(r[2][2], 1024);
}

TEST(MultiplyMatrix, SumsInExtendedPrecisionIntoATemporary)
{
    Matrix4 a;
    setIdentity(a);
    // Row 0 times column 0 is 1 + 2^-60 - 2^-60: exactly 1 with a 64-bit significand, but
    // 1 - 2^-53 if the partial sums were cut to doubles.
    a[0] = {0x1p-60, 1.0, -0x1p-60, 0.0};
    Matrix4 b;
    // With ones down column 0 and zeros elsewhere, column 0 of the product holds the row sums of
    // a, so a[0][0] becomes the sum of the three delicate terms in order.
    b.fill({1, 0, 0, 0});
    multiplyMatrix(a, b);
    EXPECT_EQ(a[0][0], 1.0);

    // a := a * a must read the old a throughout.
    Matrix4 shear;
    setIdentity(shear);
    shear[0][1] = 1;
    shear[1][2] = 1;
    // Both arguments are the same matrix. Written in place, [0][1] would already be 2 when [0][2]
    // is summed, and [0][2] would come out as 2 * 1 = 2 instead of 1.
    multiplyMatrix(shear, shear);
    const Matrix4 squared = {{{1, 2, 1, 0}, {0, 1, 2, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    EXPECT_EQ(shear, squared);

    // Row vectors on the left: (a * b)[i][j] = sum over k of a[i][k] * b[k][j].
    Matrix4 p = {{{1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Matrix4 q;
    setIdentity(q);
    q[3][0] = 10;
    multiplyMatrix(p, q);
    // 1 * 1 + 4 * 10 = 41. With the factors swapped, row 0 of the product would be row 0 of the
    // old p, and this entry would be 1.
    EXPECT_EQ(p[0][0], 41.0);
    EXPECT_EQ(p[0][3], 4.0);
}

TEST_F(SphereInterior, RotationAtDemoTimeZeroIsTheIdentityAndAnglesWrap)
{
    build();
    RotationR identity{};
    for (int i = 0; i < 4; ++i) {
        // 1024 stands for 1.0 in the integer matrix, the last diagonal entry included.
        identity[i][i] = 1024;
    }
    EXPECT_EQ(sphereRotation(0, 0, 0), identity);
    // Each angle is t / 19, t / 12 and t / 26, truncated: a little less than one step is still 0.
    EXPECT_EQ(sphereRotation(18, 11, 25), identity);
    // Division must truncate toward zero for this to hold; flooring would turn -18 / 19 into step
    // -1 and give a slightly turned matrix.
    EXPECT_EQ(sphereRotation(-18, -11, -25), identity);
    // One step is already visible in the integers: its sine times 1024 is about 6.28, which is
    // kept as 6.
    EXPECT_NE(sphereRotation(19, 0, 0), identity);
    // These are whole turns of 1024, 2048 and 1024 steps. The next check adds one turn to each
    // angle away from zero: 1000 and 2024, 7 and 1031, 300 and 1324.
    EXPECT_EQ(sphereRotation(19 * 1024, 12 * 2048, 26 * 1024), identity);
    EXPECT_EQ(sphereRotation(19 * 1000, 12 * 7, 26 * 300), sphereRotation(19 * 2024, 12 * 1031, 26 * 1324));
    // Every entry stays within 1024, which keeps the per-pixel products within 32 bits.
    for (int32_t t = -300; t < 200000; t += 997) {
        for (const auto& row : sphereRotation(t, t, t)) {
            for (const int32_t entry : row) {
                ASSERT_LE(entry, 1024) << t;
                ASSERT_GE(entry, -1024) << t;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Sphere interior
// ---------------------------------------------------------------------------------------------------

TEST_F(SphereInterior, AtDemoTimeZeroTheCentrePixelsSeeTexels253And2)
{
    build();
    // With the whole texture at level 0, a lit pixel can only have read one of the texels set
    // below.
    std::fill_n(shadeEffects.shadeTexture, texturePixels, 0u);
    // u = px >> 3 = -153 and 153: texels 253 and 2, each with its right and lower neighbour.
    for (const uint32_t corner : {253u, 2u}) {
        for (const uint32_t x : {corner, corner + 1}) {
            for (const uint32_t y : {corner, corner + 1}) {
                setLevel(x, y, 31);
            }
        }
    }
    renderSphereInterior(sphereRotation(0, 0, 0), frame.data());
    EXPECT_EQ(pixel(79, 49), 15u);
    EXPECT_EQ(pixel(80, 50), 15u);
    // This pixel has u positive and v negative, so it reads around texel (2, 253). Only the blocks
    // at (253, 253) and (2, 2) are lit, so a flip of one axis would light it.
    EXPECT_EQ(pixel(80, 49), 0u);
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(159, 99), 0u);
}

// p * R on the row vectors of SphereHitTable, in 64 bits and floor division, against the renderer.
void expectSphereFrame(const RotationR& r, const std::array<PixelRGB, 16000>& frame)
{
    // The hit table has one entry per pixel in row order, so the same index serves the table and
    // the frame.
    for (int32_t i = 0; i < frameWidth * frameHeight; ++i) {
        const SphereHit& p = shadeEffects.sphereHitTable[i];
        int64_t u = 0;
        int64_t v = 0;
        const std::array<int64_t, 3> point = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            // Only columns 0 and 1 of the matrix are needed: u and v choose the texel, and the
            // turned z is never used.
            u += point[k] * r[k][0];
            v += point[k] * r[k][1];
        }
        // Plain division truncates toward zero, while the expected result rounds down: -1 gives
        // -1, -8192 gives -1 and -8193 gives -2. The divisor 8192 is 1024, the scale of the
        // matrix, times the 8 of px >> 3.
        const auto floorDiv = [](int64_t n) { return n >= 0 ? n / 8192 : -((-n + 8191) / 8192); };
        const uint8_t level = sampleShade(shadeEffects.shadeTexture, static_cast<uint16_t>(floorDiv(u)),
                                          static_cast<uint16_t>(floorDiv(v)));
        // The narrowing to 16 bits above wraps u and v, negative values included. The sampled
        // level, at most 124 for texels of level 31, then drops to an index of 0..15.
        ASSERT_EQ(frame[static_cast<size_t>(i)], level >> 3u) << "pixel " << i;
    }
}

TEST_F(SphereInterior, PixelsAreTheTurnedExitPointsSampled)
{
    build();
    const std::array<int32_t, 3> times[] = {
        {0, 0, 0}, {-288, -288, -288}, {123456, 123460, 123470}, {0, 0, 256 * 26}, {19 * 77, 0, 0},
    };
    // The cases cover the identity, a negative time, three unequal clock reads, a quarter turn by
    // the third angle alone and 77 steps of the first alone, so a mix-up of axes or arguments
    // shows.
    for (const std::array<int32_t, 3>& t : times) {
        const RotationR r = sphereRotation(t[0], t[1], t[2]);
        renderSphereInterior(r, frame.data());
        expectSphereFrame(r, frame);
    }
}

TEST_F(SphereInterior, WritesOnlyIndicesZeroToFifteen)
{
    // The source must be chosen before build(), which derives the shade texture from it; a change
    // made afterwards would not reach the renderer.
    useFlatSource(255);
    build();
    renderSphereInterior(sphereRotation(5000, 5000, 5000), frame.data());
    for (const PixelRGB p : frame) {
        ASSERT_EQ(p, 15u);  // level 31 everywhere: 124 >> 3
    }
    for (const uint32_t seed : {1u, 2u, 3u}) {
        useRandomSource(seed);
        build();
        for (int32_t t = -288; t < 400000; t += 39119) {
            // The three times differ slightly, as they do when the clock moves on between its
            // three reads.
            renderSphereInterior(sphereRotation(t, t + 3, t + 7), frame.data());
            for (const PixelRGB p : frame) {
                ASSERT_LE(p, 15u) << seed << " " << t;
            }
        }
    }
}

TEST_F(SphereInterior, DrawRendersAtDemoTimeIntoItsTargetAndPresentsNothing)
{
    build();
    stopMusic();  // the clock stands at its start value: demoTime -288
    keyboardLatch(0);
    // The frame buffer is somewhere else: the draw writes only the target it is given.
    std::vector<PixelRGB> elsewhere(16000, 0x12345678u);
    // TearDown puts the saved pointer back, so the address of this local vector does not carry
    // over into the next test.
    displayState.frameBuffer = elsewhere.data();
    // With the clock standing still, the draw reads the same demoTime as this line, so the
    // expected frame can be rendered from t afterwards.
    const int32_t t = demoTime();
    const uint64_t presented = platformFramesPresented();
    drawSphereInterior(frame.data());
    EXPECT_EQ(platformFramesPresented(), presented);
    EXPECT_TRUE(std::all_of(elsewhere.begin(), elsewhere.end(), [](PixelRGB p) { return p == 0x12345678u; }));
    std::array<PixelRGB, 16000> expected{};
    renderSphereInterior(sphereRotation(t, t, t), expected.data());
    // SetUp filled the frame with 0xDEADBEEF, so a pixel the draw skipped would differ here.
    EXPECT_EQ(frame, expected);
    // presentIndexed shows the indices as they are, two to a cell.
    presentIndexed(frame.data());
    EXPECT_EQ(platformFramesPresented(), presented + 1);
    for (int row = 0; row < frameHeight; row += 33) {
        for (int column = 0; column < 80; column += 13) {
            // The left pixel of a pair is the low four bits and the right one the high four:
            // indices 3 and 10 make 10 * 16 + 3 = 163. Rows in steps of 33 include both the first
            // and the last, 99.
            EXPECT_EQ(attributeOfCell(row, column), pixel(2 * column + 1, row) * 16 + pixel(2 * column, row));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Zoom layers
// ---------------------------------------------------------------------------------------------------

TEST_F(ZoomLayers, ZoomValuesAndWeights)
{
    build();
    struct Case {
        int32_t t;
        std::array<uint32_t, 4> zoom;
        std::array<uint32_t, 4> weight;
    };
    // Layer k has zoom (64 * k - t / 19) mod 256, and the weight is 2 * p below 128 and 2 * (255 -
    // p) from there on. At t = 95 five steps have passed: layer 0 is at 251 with weight 8, layer 1
    // at 59 with weight 118.
    const Case cases[] = {
        {0, {0, 64, 128, 192}, {0, 128, 254, 126}},
        {18, {0, 64, 128, 192}, {0, 128, 254, 126}},
        {19, {255, 63, 127, 191}, {0, 126, 254, 128}},
        {95, {251, 59, 123, 187}, {8, 118, 246, 136}},
        {-18, {0, 64, 128, 192}, {0, 128, 254, 126}},  // -(t / 19) truncates toward zero
        {-288, {15, 79, 143, 207}, {30, 158, 224, 96}},
        {19 * 256, {0, 64, 128, 192}, {0, 128, 254, 126}},
    };
    for (const Case& c : cases) {
        const std::array<uint32_t, 4> zoom = zoomValues(c.t);
        EXPECT_EQ(zoom, c.zoom) << c.t;
        for (int k = 0; k < 4; ++k) {
            // Zooms 0 and 255 both weigh 0, so a layer is invisible at the moment it wraps from
            // one end to the other.
            EXPECT_EQ(shadeEffects.layerWeightTable[zoom[k]], c.weight[k]) << c.t << " layer " << k;
        }
    }
    for (int32_t t = -19 * 300; t < 19 * 300; t += 7) {
        uint32_t sum = 0;
        for (const uint32_t p : zoomValues(t)) {
            sum += shadeEffects.layerWeightTable[p];
        }
        // Layers 128 apart always weigh 2 * p + 2 * (127 - p) = 254 together, and there are two
        // such pairs. The constant total keeps the brightness steady while single layers fade.
        ASSERT_EQ(sum, 508u) << t;
    }
}

// One pixel by the algorithm, for the cases below.
uint32_t zoomPixel(int32_t t, int32_t x, int32_t y)
{
    uint32_t sum = 0;
    const std::array<uint32_t, 4> p = zoomValues(t);
    for (int k = 0; k < 4; ++k) {
        // Pixel (80, 50) is the fixed point of the zoom. The offsets lie in x, y pairs, and the
        // sum is kept in 64 bits and cut to 16 only when sampled.
        const int64_t u = static_cast<int64_t>(x - 80) * p[k] + shadeEffects.layerOffsets[2 * k];
        const int64_t v = static_cast<int64_t>(y - 50) * p[k] + shadeEffects.layerOffsets[2 * k + 1];
        const uint8_t c = sampleShade(shadeEffects.shadeTexture, static_cast<uint16_t>(u & 0xFFFF),
                                      static_cast<uint16_t>(v & 0xFFFF));
        // Each term is shifted before it is added, and that order is part of the result. With
        // every sample at 124 and t = 0 the terms are 0, 62, 123 and 61, which add up to 246, and
        // 246 >> 4 is 15.
        sum += (shadeEffects.layerWeightTable[p[k]] * c) >> 8;
    }
    return sum >> 4;
}

TEST_F(ZoomLayers, CentrePixelSamplesEveryLayerAtItsOffset)
{
    build();
    // At the centre the distance is zero, so the zoom affects only the weights. The last time is
    // 64 whole steps with 5 units left over, where each layer has taken the zoom its predecessor
    // had at time 0.
    for (const int32_t t : {0, 95, -288, 12345, 19 * 64 + 5}) {
        renderZoomLayers(t, frame.data());
        uint32_t sum = 0;
        for (const uint32_t k : {0u, 1u, 2u, 3u}) {
            const uint32_t p = zoomValues(t)[k];
            const auto ox = static_cast<uint16_t>(shadeEffects.layerOffsets[2 * k]);
            const auto oy = static_cast<uint16_t>(shadeEffects.layerOffsets[2 * k + 1]);
            sum += (shadeEffects.layerWeightTable[p] * sampleShade(shadeEffects.shadeTexture, ox, oy)) >> 8;
        }
        EXPECT_EQ(pixel(80, 50), sum >> 4) << t;
    }
}

TEST_F(ZoomLayers, EveryPixelBlendsTheFourLayers)
{
    build();
    for (const int32_t t : {0, 95, -288, 19 * 200, 77777}) {
        renderZoomLayers(t, frame.data());
        for (int32_t y = 0; y < frameHeight; ++y) {
            for (int32_t x = 0; x < frameWidth; ++x) {
                ASSERT_EQ(pixel(x, y), zoomPixel(t, x, y)) << t << ": " << x << "," << y;
            }
        }
    }
}

TEST_F(ZoomLayers, WritesOnlyIndicesZeroToFifteen)
{
    useFlatSource(200);
    build();
    // After 64 steps the four zooms are the same set in another order, so these 64 frames go
    // through every combination of weights.
    for (int32_t t = 0; t < 19 * 64; t += 19) {
        renderZoomLayers(t, frame.data());
        for (const PixelRGB p : frame) {
            ASSERT_EQ(p, 15u) << t;  // all levels 31: the four terms add up to 243..246
        }
    }
    for (const uint32_t seed : {4u, 5u}) {
        useRandomSource(seed);
        build();
        // The step of 252 units is not a multiple of 19, and the range runs past a full cycle of
        // 256 zoom steps.
        for (int32_t t = -288; t < 19 * 256; t += 19 * 13 + 5) {
            renderZoomLayers(t, frame.data());
            for (const PixelRGB p : frame) {
                ASSERT_LE(p, 15u) << seed << " " << t;
            }
        }
    }
}

TEST_F(ZoomLayers, DrawRendersAtDemoTimeIntoItsTargetAndPresentsNothing)
{
    build();
    stopMusic();
    keyboardLatch(0);
    // The frame buffer is somewhere else: the draw writes only the target it is given.
    std::vector<PixelRGB> elsewhere(16000, 0x12345678u);
    displayState.frameBuffer = elsewhere.data();
    const int32_t t = demoTime();
    const uint64_t presented = platformFramesPresented();
    drawZoomLayers(frame.data());
    EXPECT_EQ(platformFramesPresented(), presented);
    EXPECT_TRUE(std::all_of(elsewhere.begin(), elsewhere.end(), [](PixelRGB p) { return p == 0x12345678u; }));
    // A separate buffer keeps the reference independent of the target, which SetUp had filled with
    // a value no index can have.
    std::array<PixelRGB, 16000> expected{};
    renderZoomLayers(t, expected.data());
    EXPECT_EQ(frame, expected);
    // presentIndexed shows the indices as they are, two to a cell.
    presentIndexed(frame.data());
    EXPECT_EQ(platformFramesPresented(), presented + 1);
    for (int row = 0; row < frameHeight; row += 33) {
        for (int column = 0; column < 80; column += 13) {
            EXPECT_EQ(attributeOfCell(row, column), pixel(2 * column + 1, row) * 16 + pixel(2 * column, row));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Whole frames, as hashes
// ---------------------------------------------------------------------------------------------------

using ShadeFrames = ShadeEffectsTest;

TEST_F(ShadeFrames, KnownFramesKeepTheirHashes)
{
    struct Case {
        const char* scene;
        uint32_t seed;  // 0: the smooth picture, otherwise noise from this seed
        int32_t t;
        uint64_t hash;
    };
    const Case cases[] = {
        {"sphere", 0, 0, 0x7e11a61fd7614813},       {"sphere", 0, -288, 0x6d0cf72eb328fd3c},
        {"sphere", 0, 40000, 0xbcee3f8f5155c0dd},   {"sphere", 9, 40000, 0x875c4f857b65d127},
        {"sphere", 0, 1234567, 0xc5b1ce8f781bda43}, {"zoom", 0, 0, 0x36474b5b98146a25},
        {"zoom", 0, 95, 0x29ae3de116112456},        {"zoom", 0, -288, 0x777d28713d7ca79c},
        {"zoom", 9, 60000, 0x5d3f8dc8fa65fde6},     {"zoom", 0, 1234567, 0x8e79d84aa3815d96},
    };
    for (const Case& c : cases) {
        if (c.seed == 0) {
            useSmoothSource();
        } else {
            useRandomSource(c.seed);
        }
        // build() also starts a fresh Arena and sets the random generator again, so a case's hash
        // does not depend on the cases before it.
        build();
        if (std::string_view(c.scene) == "sphere") {
            // The offsets of 1 and 2 between the clock reads are part of what the hashes record;
            // changing them can change the sphere frames.
            renderSphereInterior(sphereRotation(c.t, c.t + 1, c.t + 2), frame.data());
        } else {
            renderZoomLayers(c.t, frame.data());
        }
        // Scene, seed and time together make the name, as in shade-sphere-9-40000, so a new case
        // needs a combination not yet in the table.
        const std::string name = std::string("shade-") + c.scene + "-" + std::to_string(c.seed) + "-" + std::to_string(c.t);
        expectPictureHash(goldenPicture(name, 160, 100, frame.data(), true), c.hash);
    }
}
