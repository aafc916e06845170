// texgen_ops_test.cpp — the twenty operations on small, telling pictures.
#include <algorithm>
#include <cstring>
#include <set>

#include "texgen_fixture.h"

namespace {

using TexgenOps = TexgenTest;

// Writes the whole 32-bit value, top byte included, so tests that check bits 24 to 31 can choose
// them here. The pointer must have room for texturePixels pixels.
void fillUniform(PixelRGB* texture, PixelRGB value)
{
    std::fill(texture, texture + texturePixels, value);
}

// Takes a snapshot by value. The operations overwrite their layer in place, so the input has to be
// copied before the run to be compared with afterwards. Comparing two snapshots also compares the
// top bytes.
std::vector<PixelRGB> copyOf(const PixelRGB* texture)
{
    return {texture, texture + texturePixels};
}

// ----- generators -----------------------------------------------------------------------------------

TEST_F(TexgenOps, PlasmaWithoutRoughnessIsFlat)
{
    struct Case {
        uint8_t seed;
        uint32_t value;
    };
    // The second case runs on the layer the first one left at 168, so reading 0 there shows that
    // the channel is overwritten and not added to. The whole pixel is compared: 168 << 16 is red
    // alone, with green, blue and the top byte 0.
    for (const Case& c : {Case{1, 168}, Case{0, 0}}) {
        runOperation({1, 0, 0, c.seed, 0, 0, 0, 0, 0});
        for (uint32_t i = 0; i < texturePixels; ++i) {
            ASSERT_EQ(layer(0)[i], c.value << 16) << "seed " << int(c.seed) << " pixel " << i;
        }
    }
}

TEST_F(TexgenOps, PlasmaOvershootGivesBlackCells)
{
    runOperation({1, 0, 180, 10, 0, 0, 0, 0, 0});
    // The limits are deliberately wide, out of 65536 cells: enough zeros to show that overshooting
    // values turn black, but not so many that black dominates the map.
    const auto zeros = std::count(textureGenerator.plasmaMap.begin(), textureGenerator.plasmaMap.end(), 0);
    EXPECT_GT(zeros, 2000);
    EXPECT_LT(zeros, 40000);
    // Not a flat or clamped map: values all over the range.
    const std::set<uint8_t> values(textureGenerator.plasmaMap.begin(), textureGenerator.plasmaMap.end());
    EXPECT_GT(values.size(), 200u);
}

// The run on layer 1 uses another seed and roughness in between. If the generator carried its
// random state over from one run to the next, the third run could not reproduce the first.
TEST_F(TexgenOps, PlasmaIsReseededEveryTime)
{
    runOperation({1, 0, 16, 148, 0, 0, 0, 0, 1});
    const auto first = textureGenerator.plasmaMap;
    runOperation({1, 1, 10, 74, 0, 0, 0, 0, 0});
    runOperation({1, 2, 16, 148, 0, 0, 0, 0, 1});
    EXPECT_EQ(textureGenerator.plasmaMap, first);
    EXPECT_EQ(copyOf(layer(0)), copyOf(layer(2)));
}

TEST_F(TexgenOps, PlasmaWritesOnlyItsChannel)
{
    fillTestPicture(layer(0), 1);
    const auto before = copyOf(layer(0));
    runOperation({1, 0, 16, 180, 0, 0, 0, 0, 2});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        // Channel 2 is the low byte, blue. The mask 0x00FFFF00 keeps red and green and also drops
        // the old top byte, so the operation is expected to clear bits 24 to 31.
        ASSERT_EQ(layer(0)[i], (before[i] & 0x00FFFF00u) | textureGenerator.plasmaMap[i]) << i;
    }
}

TEST_F(TexgenOps, SinePatternRange)
{
    fillTestPicture(layer(0), 2);
    runOperation({2, 0, 64, 32, 0, 0, 0, 0, 1});
    // The sine is 0 at the origin, which gives the middle value 127. The limits 1 and 253 below
    // are 126 on either side of it, so neither 0 nor 255 is reached.
    EXPECT_EQ(channel(at(layer(0), 0, 0), 1), 127u);
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const uint32_t v = channel(layer(0)[i], 1);
        ASSERT_GE(v, 1u);
        ASSERT_LE(v, 253u);
        ASSERT_EQ(layer(0)[i] >> 24, 0u);
    }
    // A period of 2 A = 128 columns and 2 B = 64 rows.
    EXPECT_EQ(channel(at(layer(0), 10, 20), 1), channel(at(layer(0), 138, 84), 1));
}

// A half-period of 0 must not end in a division by zero; it stands for a wave that never advances.
// With byte 2 at 0 each row has one value, and with both bytes at 0 the whole layer stays at the
// middle value 127.
TEST_F(TexgenOps, SinePatternWithZeroHalfPeriodIsFlatThatWay)
{
    runOperation({2, 0, 0, 32, 5, 0, 0, 0, 0});
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 1; x < 256; ++x) {
            ASSERT_EQ(at(layer(0), x, y), at(layer(0), 0, y)) << x << "," << y;
        }
    }
    runOperation({2, 1, 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(1)[i], 127u << 16);
    }
}

TEST_F(TexgenOps, RadialGradient)
{
    struct Case {
        uint32_t x, y, value;
    };
    // The values fit 255 - 2 * distance from (128, 128), held at 0. Pixel (129, 128) gives 255 - 2
    // = 253, (255, 128) gives 255 - 254 = 1, and (0, 128) would give -1 and stays 0.
    runOperation({4, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const Case& c : {Case{128, 128, 255}, Case{129, 128, 253}, Case{255, 128, 1}, Case{0, 128, 0},
                          Case{0, 0, 0}, Case{128, 1, 1}}) {
        EXPECT_EQ(at(layer(0), c.x, c.y), c.value * 0x010101u) << c.x << "," << c.y;
    }
}

TEST_F(TexgenOps, PictureBitOrder)
{
    // The picture bits follow the nine instruction bytes, so this goes through a whole script.
    // Bytes 2 to 4 are the colour of clear bits and bytes 5 to 7 that of set bits. Bit 0 of the
    // first byte is the leftmost pixel, (0, 0).
    std::vector<uint8_t> script = makeScript({{40, 0, 1, 2, 3, 250, 251, 252, 0}}, {0x01});
    // Layer 3 serves as the destination buffer because the script does not use it; the checks read
    // layer 0 directly.
    runTextureScript(script, layer(3));
    EXPECT_EQ(at(layer(0), 0, 0), 0xFAFBFCu);
    for (uint32_t i = 1; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i], 0x010203u) << i;
    }
    std::vector<uint8_t> picture(pictureBytes, 0);
    // A row takes 256 / 8 = 32 bytes, so index 33 is the second byte of row 1. It covers x = 8 to
    // 15, and bit 7 is the last of these.
    picture[32 + 1] = 0x80;  // row 1, byte 1, bit 7: pixel (15, 1)
    runTextureScript(makeScript({{40, 0, 0, 0, 0, 255, 255, 255, 0}}, picture), layer(3));
    EXPECT_EQ(at(layer(0), 15, 1), 0xFFFFFFu);
    EXPECT_EQ(std::count(layer(0), layer(0) + texturePixels, 0xFFFFFFu), 1);
}

// ----- warps and filters ----------------------------------------------------------------------------

TEST_F(TexgenOps, ShiftIsALinearScroll)
{
    fillTestPicture(layer(0), 3);
    const auto in = copyOf(layer(0));
    runOperation({11, 0, 1, 0, 0, 0, 0, 0, 0});
    // The layer scrolls as one run of 65536 pixels, so what leaves a row on the right enters the
    // next row on the left: (0, 7) comes from (255, 6), not from (255, 7). Pixel (0, 0) takes the
    // very last pixel.
    EXPECT_EQ(at(layer(0), 0, 0), in[255 * 256 + 255]);
    EXPECT_EQ(at(layer(0), 0, 7), in[6 * 256 + 255]);
    EXPECT_EQ(at(layer(0), 9, 7), in[7 * 256 + 8]);

    fillTestPicture(layer(1), 4);
    const auto in1 = copyOf(layer(1));
    runOperation({11, 1, 0, 128, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        // 128 rows are 32768 pixels, half the layer. Moving by half is the same in both
        // directions, so flipping bit 15 of the index gives the source.
        ASSERT_EQ(layer(1)[i], in1[i ^ 0x8000]);
    }
}

TEST_F(TexgenOps, WaveWarpWithoutAmplitudeKeepsTheLayer)
{
    fillTestPicture(layer(0), 5);
    const auto in = copyOf(layer(0));
    // Bytes 4 and 5, the two amplitudes, are 0. The nonzero bytes 6 and 7 must then have no
    // effect.
    runOperation({10, 0, 64, 128, 0, 0, 50, 90, 0});
    EXPECT_EQ(copyOf(layer(0)), in);
}

TEST_F(TexgenOps, WaveWarpMovesRowsAndColumns)
{
    fillTestPicture(layer(0), 6);
    const auto in = copyOf(layer(0));
    // Only the horizontal displacement: row y moves by trunc(x + 16 sin(y pi / 64)) - x.
    runOperation({10, 0, 64, 128, 16, 0, 0, 0, 0});
    EXPECT_EQ(at(layer(0), 10, 0), in[10]);       // sin 0 = 0
    // fsin of the double pi / 2 is just below 1, so 10 + 16 sin is just below 26.
    EXPECT_EQ(at(layer(0), 10, 32), in[32 * 256 + 25]);
    // A zero half-period is an endless wave: the vertical one turns into a plain scroll by V rows.
    fillTestPicture(layer(1), 6);
    // Layer 1 was filled with the same number 6 as layer 0, so the snapshot in describes its input
    // too. The source row wraps: row 254 reads row 1.
    runOperation({10, 1, 0, 0, 0, 3, 0, 0, 0});
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            ASSERT_EQ(at(layer(1), x, y), in[((y + 3) & 255) << 8 | x]);
        }
    }
}

TEST_F(TexgenOps, SwirlWithoutTwistMovesAtMostOnePixel)
{
    // Pixel value = its own coordinates, so the source of every output pixel can be read off.
    for (uint32_t i = 0; i < texturePixels; ++i) {
        layer(0)[i] = i;
    }
    // A twist byte of 128 is the neutral setting; 160 in the next test does turn the picture.
    runOperation({12, 0, 128, 0, 0, 0, 0, 0, 0});
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const PixelRGB source = at(layer(0), x, y);
            // Adding 256 before the remainder makes the difference wrap round the edge: at x = 255
            // a source column of 0 gives 0 - 255 + 256 = 1 and passes. A source one pixel to the
            // left gives 255 and fails, so only a step of 0 or 1 to the right or down is accepted.
            const int32_t dx = static_cast<int32_t>((source & 255) - x + 256) % 256;
            const int32_t dy = static_cast<int32_t>((source >> 8) - y + 256) % 256;
            ASSERT_LE(dx, 1) << x << "," << y;
            ASSERT_LE(dy, 1) << x << "," << y;
        }
    }
}

TEST_F(TexgenOps, SwirlTwistsTheInsideOnly)
{
    for (uint32_t i = 0; i < texturePixels; ++i) {
        layer(0)[i] = i;
    }
    runOperation({12, 0, 160, 0, 0, 0, 0, 0, 0});
    // Outside the circle of radius 128 around (127, 127) nothing turns: a corner stays within a pixel.
    const PixelRGB corner = at(layer(0), 3, 3);
    // The subtraction is unsigned, so a source coordinate below 3 wraps to a huge number and
    // fails. Only 3 and 4 pass.
    EXPECT_LE((corner & 255) - 3, 1u);
    EXPECT_LE((corner >> 8) - 3, 1u);
    // Half-way in, a pixel comes from far away.
    const PixelRGB inside = at(layer(0), 127 + 60, 127);
    const int32_t dx = static_cast<int32_t>(inside & 255) - (127 + 60);
    const int32_t dy = static_cast<int32_t>(inside >> 8) - 127;
    // The squared distance must exceed 100, which means the source lies more than 10 pixels away.
    // The test point is 60 from the centre, well inside the radius of 128.
    EXPECT_GT(dx * dx + dy * dy, 100);
}

TEST_F(TexgenOps, EmbossCases)
{
    // A uniform grey has nothing brighter anywhere; a uniform colour keeps red minus each channel.
    fillUniform(layer(0), 0x00909090);
    runOperation({14, 0, 16, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i] & 0xFFFFFF, 0u);
    }
    fillUniform(layer(0), 0x00805020);
    runOperation({14, 0, 16, 0, 0, 0, 0, 0, 0});
    // Each channel is the red of the pixel looked at minus the channel's own value: 0x80 - 0x80 =
    // 0, 0x80 - 0x50 = 0x30 and 0x80 - 0x20 = 0x60.
    EXPECT_EQ(layer(0)[999] & 0xFFFFFF, 0x003060u);
    // Offset 0 compares each pixel's red with its own channels.
    fillTestPicture(layer(1), 7);
    const auto in = copyOf(layer(1));
    runOperation({14, 1, 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        // The channels are made signed so that a difference below zero goes negative and max can
        // hold it at 0. Red minus red is 0, which is why the expected value has no red part.
        const int32_t r = static_cast<int32_t>(channel(in[i], 0));
        const int32_t g = static_cast<int32_t>(channel(in[i], 1));
        const int32_t b = static_cast<int32_t>(channel(in[i], 2));
        const auto expected = static_cast<PixelRGB>(std::max(0, r - g) << 8 | std::max(0, r - b));
        ASSERT_EQ(layer(1)[i] & 0xFFFFFF, expected) << i;
    }
}

TEST_F(TexgenOps, EmbossOffsetLooksDownRight)
{
    layer(0)[(10 + 3) * 256 + 20 + 3] = 0x00C80000;  // red 200 at (23, 13)
    // With offset 3, pixel (20, 10) looks at (23, 13) and gets 200 - 0 in each channel. Pixel (23,
    // 13) itself looks at black, so its own red of 200 would give -200 and is held at 0. This
    // counts on the rest of the layer being black.
    runOperation({14, 0, 3, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(at(layer(0), 20, 10) & 0xFFFFFF, 0xC8C8C8u);
    EXPECT_EQ(at(layer(0), 23, 13) & 0xFFFFFF, 0u);
}

TEST_F(TexgenOps, BlurOfASinglePixel)
{
    layer(0)[100 * 256 + 50] = 0x00FFFFFF;
    runOperation({15, 0, 0, 0, 0, 0, 0, 0, 0});
    // The numbers fit a weight of one half for the pixel itself and one eighth for each of its
    // four direct neighbours: 255 / 2 = 127 and 255 / 8 = 31, rounded down. Diagonal neighbours
    // have no share.
    EXPECT_EQ(at(layer(0), 50, 100), 0x7F7F7Fu);
    for (const auto& [x, y] : {std::pair{49, 100}, {51, 100}, {50, 99}, {50, 101}}) {
        EXPECT_EQ(at(layer(0), static_cast<uint32_t>(x), static_cast<uint32_t>(y)), 0x1F1F1Fu);
    }
    EXPECT_EQ(at(layer(0), 51, 101), 0u);
    // Neighbours wrap around the edges.
    layer(1)[0] = 0x00FF0000;
    runOperation({15, 1, 0, 0, 0, 0, 0, 0, 0});
    // The wrap stays within the row and the column, unlike the scroll of the shift operation. In a
    // linear layout the right neighbour of (255, 0) would be (0, 1), and this pixel would stay
    // black.
    EXPECT_EQ(at(layer(1), 255, 0), 0x1F0000u);
    EXPECT_EQ(at(layer(1), 0, 255), 0x1F0000u);
}

TEST_F(TexgenOps, BlurKeepsAUniformLayerAndTakesStagingTopBytes)
{
    fillUniform(layer(0), 0xAB3C5A7Eu);
    fillUniform(textureGenerator.stagingBuffer, 0x5D000000u);
    // Byte 2 = 6 gives seven passes, so a rounding loss in each would add up. Rounding the five
    // shares down one by one would already turn 0x5A, which is 90, into 45 + 4 * 11 = 89; the
    // colours must survive exactly.
    runOperation({15, 0, 6, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i], 0x5D3C5A7Eu);
        // The staging buffer ends with the same pixels and still has its top bytes, so a later
        // filter picks up the same ones.
        ASSERT_EQ(textureGenerator.stagingBuffer[i], 0x5D3C5A7Eu);
    }
}

TEST_F(TexgenOps, BlurPassesCount)
{
    // byte 2 = 1 is two passes: the same as two single passes.
    fillTestPicture(layer(0), 8);
    std::memcpy(layer(1), layer(0), textureBytes);
    runOperation({15, 0, 1, 0, 0, 0, 0, 0, 0});
    runOperation({15, 1, 0, 0, 0, 0, 0, 0, 0});
    runOperation({15, 1, 0, 0, 0, 0, 0, 0, 0});
    // The top bytes are compared as well. They agree because a blur takes them from the staging
    // buffer and leaves them there for the next one.
    EXPECT_EQ(copyOf(layer(0)), copyOf(layer(1)));
}

TEST_F(TexgenOps, RemapWithCoordinateLayersKeepsTheLayer)
{
    for (uint32_t i = 0; i < texturePixels; ++i) {
        layer(1)[i] = (i & 255) << 8;   // x in green
        layer(2)[i] = i >> 8;           // y in blue
    }
    fillTestPicture(layer(0), 9);
    const auto in = copyOf(layer(0));
    // Bytes 2 and 3 name the layer and channel that hold the source x, bytes 4 and 5 those for the
    // source y. Here that is green of layer 1 and blue of layer 2, so each pixel fetches itself.
    runOperation({16, 0, 1, 1, 2, 2, 0, 0, 0});
    EXPECT_EQ(copyOf(layer(0)), in);
    // The coordinates swapped: a transposition.
    runOperation({16, 0, 2, 2, 1, 1, 0, 0, 0});
    // Now x comes from the layer holding y and the other way round, so pixel (3, 200) fetches
    // (200, 3). The snapshot still describes the input because the first remap changed nothing.
    EXPECT_EQ(at(layer(0), 3, 200), in[3 * 256 + 200]);
}

// ----- colour operations ----------------------------------------------------------------------------

TEST_F(TexgenOps, SwapChannels)
{
    fillTestPicture(layer(0), 10);
    fillTestPicture(layer(1), 11);
    const auto a = copyOf(layer(0));
    const auto b = copyOf(layer(1));
    // Red of layer 0 with blue of layer 1.
    runOperation({20, 0, 0, 1, 2, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        // Both masks also leave out bits 24 to 31, so a swap clears the top byte in both layers.
        ASSERT_EQ(layer(0)[i], (a[i] & 0x00FFFF) | channel(b[i], 2) << 16);
        ASSERT_EQ(layer(1)[i], (b[i] & 0xFFFF00) | channel(a[i], 0));
    }
    // Within one layer: red and blue exchanged.
    fillTestPicture(layer(2), 12);
    const auto c = copyOf(layer(2));
    // With one layer on both sides, both values have to be read before either is written.
    // Otherwise red 10 and blue 30 would end as the same number twice instead of 30 and 10.
    runOperation({20, 2, 0, 2, 2, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(2)[i], channel(c[i], 2) << 16 | (c[i] & 0xFF00) | channel(c[i], 0));
    }
    // Within one channel: only the top byte is cleared.
    runOperation({20, 2, 1, 2, 1, 0, 0, 0, 0});
    EXPECT_EQ(layer(2)[77], channel(c[77], 2) << 16 | (c[77] & 0xFF00) | channel(c[77], 0));
}

TEST_F(TexgenOps, ChannelToGreyAndCopyChannel)
{
    fillTestPicture(layer(0), 13);
    fillTestPicture(layer(3), 14);
    const auto a = copyOf(layer(0));
    const auto d = copyOf(layer(3));
    runOperation({23, 0, 1, 3, 0, 0, 0, 0, 0});  // green of layer 0 := red of layer 3
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i], (a[i] & 0xFF00FF) | channel(d[i], 0) << 8);
    }
    // The source layer must come through the copy unchanged, top bytes included. The grey check
    // below relies on it, since it still uses d as the input of layer 3.
    EXPECT_EQ(copyOf(layer(3)), d);
    runOperation({21, 3, 2, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(3)[i], channel(d[i], 2) * 0x010101u);
    }
}

TEST_F(TexgenOps, CrossFade)
{
    fillTestPicture(layer(0), 15);
    const auto a = copyOf(layer(0));
    // The layer is faded with itself. Both 254 and 255 must count as full weight, which fits a
    // weight of byte / 2 out of 127: either byte gives 127, leaving 0 for the other side.
    runOperation({24, 0, 0, 254, 0, 0, 0, 0, 0});
    EXPECT_EQ(copyOf(layer(0)), a);
    runOperation({24, 0, 0, 255, 0, 0, 0, 0, 0});
    EXPECT_EQ(copyOf(layer(0)), a);
    // Weight 0 takes the other layer's colours and keeps the target's top byte.
    fillTestPicture(layer(1), 16);
    runOperation({24, 0, 1, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i], (a[i] & 0xFF000000u) | (layer(1)[i] & 0xFFFFFF));
    }
    // Half and half of two equal values may come out one below them.
    fillUniform(layer(2), 0x00FF0101);
    runOperation({24, 2, 2, 128, 0, 0, 0, 0, 0});
    // Byte 128 gives the weights 64 and 63, and each product is rounded down by itself. For 255
    // that is 128 + 126 = 254, and for 1 it is 0 + 0 = 0.
    EXPECT_EQ(layer(2)[0], static_cast<PixelRGB>((64 * 255 / 127 + 63 * 255 / 127) << 16 | 0x0000));
}

// One point on a curve: in is the red value before the instruction, out the red value expected
// after it. The name only labels a failure.
struct ChannelCase {
    const char* name;
    Instruction instruction;  // on layer 0, channel red where there is one
    uint32_t in, out;
};

TEST_F(TexgenOps, ChannelCurves)
{
    // The range values fit low + in * (high - low) / 256, so the upper end is not quite reached:
    // 127 + 255 * 128 / 256 gives 254. The cosine angle fits in * f * pi / 128, which puts 64 with
    // f = 2 and 128 with f = 1 both at pi. Contrast 32 is the neutral setting, except that results
    // do not go below 1.
    const ChannelCase cases[] = {
        {"contrast 0", {30, 0, 0}, 0, 128},
        {"contrast 0", {30, 0, 0}, 255, 128},
        {"contrast 255 dark", {30, 0, 255}, 0, 1},
        {"contrast 255 bright", {30, 0, 255}, 255, 255},
        {"contrast 32 keeps", {30, 0, 32}, 77, 77},
        {"contrast 32 lifts 0", {30, 0, 32}, 0, 1},
        {"range 0..255", {35, 0, 0, 0, 255}, 255, 254},
        {"range 127..255 low", {35, 0, 0, 127, 255}, 0, 127},
        {"range 127..255 high", {35, 0, 0, 127, 255}, 255, 254},
        {"range 64..64", {35, 0, 0, 64, 64}, 200, 64},
        {"range inverted", {35, 0, 0, 222, 64}, 255, 64},
        {"range inverted low", {35, 0, 0, 222, 64}, 0, 222},
        {"cosine f 0", {34, 0, 0, 0}, 200, 0},
        {"cosine keeps 0", {34, 0, 0, 3}, 0, 0},
        {"cosine f 2 at pi", {34, 0, 0, 2}, 64, 253},  // fcos(pi) is just above -1
        {"cosine f 1 at pi", {34, 0, 0, 1}, 128, 253},
        {"cosine f 1 near pi", {34, 0, 0, 1}, 127, 253},
    };
    for (const ChannelCase& c : cases) {
        // The layer is refilled for every case, since the previous instruction has changed it.
        // Green, blue and the top byte are nonzero and differ from one another, so reading the
        // wrong byte would show up.
        fillUniform(layer(0), 0xEE000000u | c.in << 16 | 0x3344);
        runOperation(c.instruction);
        EXPECT_EQ(channel(layer(0)[0], 0), c.out) << c.name;
    }
}

TEST_F(TexgenOps, TopBytesOfTheColourOperations)
{
    struct Case {
        Instruction instruction;
        bool keepsTop;
    };
    // Later operations can see the top byte, so whether it is kept or cleared is part of each
    // result. The layer is refilled each time because a clearing operation would otherwise leave 0
    // for the next case.
    for (const Case& c : {Case{{30, 0, 40}, true}, Case{{33, 0, 90}, true}, Case{{24, 0, 1, 100}, true},
                          Case{{34, 0, 1, 2}, false}, Case{{35, 0, 2, 10, 20}, false}, Case{{21, 0, 0}, false},
                          Case{{32, 0, 1, 0}, false}}) {
        fillUniform(layer(0), 0xC4102030u);
        runOperation(c.instruction);
        EXPECT_EQ(layer(0)[0] >> 24, c.keepsTop ? 0xC4u : 0u) << "opcode " << int(c.instruction[0]);
    }
}

TEST_F(TexgenOps, InvertTwiceRestores)
{
    fillTestPicture(layer(0), 17);
    const auto a = copyOf(layer(0));
    runOperation({31, 0});
    // All 32 bits are flipped, so the top byte is inverted along with the colours.
    EXPECT_EQ(layer(0)[5], ~a[5]);
    runOperation({31, 0});
    EXPECT_EQ(copyOf(layer(0)), a);
}

TEST_F(TexgenOps, LightLevel)
{
    fillTestPicture(layer(0), 18);
    const auto a = copyOf(layer(0));
    // 127 and 128 are both neutral levels and must return the layer bit for bit. Level 0 below
    // turns the colours black but leaves the top byte alone.
    runOperation({33, 0, 127});
    EXPECT_EQ(copyOf(layer(0)), a);
    runOperation({33, 0, 128});
    EXPECT_EQ(copyOf(layer(0)), a);
    runOperation({33, 0, 0});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i], a[i] & 0xFF000000u);
    }
    fillUniform(layer(1), 0x00000000);
    runOperation({33, 1, 255});  // FadeTable row 127: 254 everywhere but 255
    EXPECT_EQ(layer(1)[0], 0xFEFEFEu);
}

TEST_F(TexgenOps, LightByLayer)
{
    fillTestPicture(layer(0), 19);
    const auto a = copyOf(layer(0));
    for (uint32_t i = 0; i < texturePixels; ++i) {
        // Even pixels get level 128 and odd ones 127, so one run covers both neutral levels.
        // Unlike the single-level operation, this one clears the top byte.
        layer(2)[i] = (i & 1 ? 127u : 128u) << 8;  // neutral levels in green
    }
    runOperation({32, 0, 2, 1});
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(layer(0)[i], a[i] & 0xFFFFFF);
    }
    // The level comes from the source layer pixel by pixel: level 0 at one pixel darkens only that one.
    layer(2)[300] = 0;
    // Layer 0 already holds the result of the first run. The neutral levels leave it as it is
    // everywhere except at pixel 300, so its neighbour 301 can still be checked against a.
    runOperation({32, 0, 2, 1});
    EXPECT_EQ(layer(0)[300], 0u);
    EXPECT_EQ(layer(0)[301], a[301] & 0xFFFFFF);
}

TEST_F(TexgenOps, LightByLayerReadsItsOwnLayerBeforeWriting)
{
    fillUniform(layer(0), 0x00FF4000);  // red 255 is a level that fades towards white
    runOperation({32, 0, 0, 0});
    // The table is indexed by level * 256 + value, and all three channels must use row 255, the
    // red value before the run. Reading the level again after red has been written could pick
    // another row for green and blue.
    EXPECT_EQ(layer(0)[0], static_cast<PixelRGB>(colourTables.scaleTable[255 * 256 + 255] << 16 |
                                                 colourTables.scaleTable[255 * 256 + 0x40] << 8 |
                                                 colourTables.scaleTable[255 * 256 + 0]));
}

}  // namespace
