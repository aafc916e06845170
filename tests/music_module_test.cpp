// music_module_test.cpp — the soundtrack module: made by the composer from its score, shaped as the
// schedule needs it (orders, restart, channels, patterns, speed, tempo, no effect that changes the
// timing), and decoded by libxmp the same way.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xmp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/data.h"
#include "sound/sound.h"

namespace {

// The pattern played at each of the 24 orders. The second half, from order 12, is the part that
// loops. The file walk and the libxmp test both check against this table, so a new song order has
// to be entered here too.
constexpr std::array<uint8_t, 24> orderTable = {3, 4, 3, 5, 6, 7, 6, 8, 0, 2, 0, 1,
                                                9, 10, 9, 11, 14, 15, 14, 16, 12, 13, 12, 13};
constexpr int patternCount = 17;
constexpr int instrumentCount = 8;

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, as XM stores its numbers. at() throws past the end, so a truncated module fails
// the test instead of reading beyond the vector.
uint32_t word(const std::vector<uint8_t>& b, size_t at)
{
    return b.at(at) | b.at(at + 1) << 8;
}

uint32_t dword(const std::vector<uint8_t>& b, size_t at)
{
    // word() returns an unsigned value, so a top byte of 0x80 or more shifts into bit 31 without
    // signed overflow.
    return word(b, at) | word(b, at + 2) << 16;
}

// The effects that would move a row or an order away from the timing rule: position jump (B), pattern
// break (D), speed or tempo (F), pattern loop (E6x) and pattern delay (EEx).  libxmp keeps these
// numbers for an XM's effects.
bool changesTiming(uint8_t effect, uint8_t parameter)
{
    // For effect 0x0E the high nibble of the parameter picks the sub-effect: 0x63 gives 6 and
    // counts as a change, 0x93 gives 9 and does not. The other three count whatever their
    // parameter is.
    return effect == 0x0B || effect == 0x0D || effect == 0x0F ||
           (effect == 0x0E && ((parameter >> 4) == 0x6 || (parameter >> 4) == 0xE));
}

std::vector<uint8_t> embedded()
{
    const std::span<const uint8_t> m = soundtrackModule();
    return {m.begin(), m.end()};
}

}  // namespace

TEST(MusicModule, ComposerRemakesTheCommittedModuleByteForByte)
{
    // The process id keeps runs side by side from writing over each other's output.
    const std::string out = testing::TempDir() + "/soundtrack-" + std::to_string(getpid()) + ".xm";
    const std::string command = std::string(KRADULF6_COMPOSER) + " " + KRADULF6_SOURCE_DIR +
                                "/data/soundtrack.score " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> made = readFile(out);
    std::remove(out.c_str());
    const std::vector<uint8_t> committed = readFile(std::string(KRADULF6_SOURCE_DIR) + "/data/soundtrack.xm");
    // readFile returns an empty vector for a file it cannot open, and two empty vectors would
    // compare equal below.
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(made == committed) << "run: composer data/soundtrack.score data/soundtrack.xm";
    EXPECT_TRUE(embedded() == committed) << "the executable carries another module than data/soundtrack.xm";
}

// Walks the file as FastTracker 2 lays it out: header, 17 patterns of 64 rows whose cells hold notes,
// instruments, volumes and effects that keep the timing, then 8 instruments with 8-bit samples.
TEST(MusicModule, FileHasTheSongsShapeAndKeepsTheTiming)
{
    const std::vector<uint8_t> m = embedded();
    // 336 is 80 + 256, the end of the order table, so the unchecked m[80 + k] below stays inside
    // the file.
    ASSERT_GT(m.size(), 336u);
    EXPECT_EQ(std::string(m.begin(), m.begin() + 17), "Extended Module: ");
    EXPECT_EQ(word(m, 58), 0x0104u);
    // The header's size is counted from the size field itself at offset 60: a size of 276 puts the
    // first pattern at 336.
    const size_t headerEnd = 60 + dword(m, 60);
    EXPECT_EQ(word(m, 64), 24u);   // orders
    EXPECT_EQ(word(m, 66), 12u);   // restart
    EXPECT_EQ(word(m, 68), 8u);    // channels
    EXPECT_EQ(word(m, 70), uint32_t{patternCount});
    EXPECT_EQ(word(m, 72), uint32_t{instrumentCount});
    EXPECT_EQ(word(m, 76), 3u);    // speed
    EXPECT_EQ(word(m, 78), 147u);  // tempo
    for (size_t k = 0; k < orderTable.size(); ++k) {
        EXPECT_EQ(m[80 + k], orderTable[k]) << "order " << k;
    }
    size_t at = headerEnd;
    for (int p = 0; p < patternCount; ++p) {
        // A pattern's header length counts from the pattern's start, so a length of 9 puts the
        // cells at at + 9. The word at at + 7 is the packed size of the cells alone.
        const size_t cells = at + dword(m, at);
        EXPECT_EQ(m.at(at + 4), 0) << "pattern " << p << " packing";
        EXPECT_EQ(word(m, at + 5), 64u) << "pattern " << p << " rows";
        const size_t end = cells + word(m, at + 7);
        size_t count = 0;
        // Each pass reads one cell, whose first byte says which of five fields follow: 0x83 is
        // followed by a note and an instrument, three bytes in all, while 0x80 alone is an empty
        // cell.
        for (size_t c = cells; c < end; ++count) {
            const uint8_t first = m.at(c++);
            ASSERT_TRUE(first & 0x80) << "pattern " << p << ": unpacked cell";
            if (first & 1) {
                const uint8_t note = m.at(c++);
                // 1 to 96 are notes and 97 is key off; an absent note has its bit clear instead of
                // a stored 0.
                EXPECT_TRUE(note >= 1 && note <= 97) << "pattern " << p;
            }
            if (first & 2) {
                const uint8_t instrument = m.at(c++);
                EXPECT_TRUE(instrument >= 1 && instrument <= instrumentCount) << "pattern " << p;
            }
            if (first & 4) {
                const uint8_t volume = m.at(c++);
                EXPECT_GE(volume, 0x10) << "pattern " << p << ": an empty volume column written";
            }
            // A field left out counts as 0, and effect 0 with parameter 0 does nothing.
            const uint8_t effect = first & 8 ? m.at(c++) : 0;
            const uint8_t parameter = first & 16 ? m.at(c++) : 0;
            EXPECT_FALSE(changesTiming(effect, parameter))
                << "pattern " << p << " cell " << count << ": effect " << int{effect} << " " << int{parameter};
        }
        // 64 rows of 8 channels make 512 cells; a packed size that disagrees with its cells shows
        // up here.
        EXPECT_EQ(count, 64u * 8u) << "pattern " << p << " cells";
        at = end;
    }
    for (int i = 0; i < instrumentCount; ++i) {
        // The instrument's size covers its own header only. The 40-byte sample headers follow it,
        // then the data of all its samples together, which is why the lengths are summed before
        // the cursor moves on.
        const size_t size = dword(m, at);
        const uint32_t samples = word(m, at + 27);
        EXPECT_GE(samples, 1u) << "instrument " << i + 1;
        size_t sample = at + size;
        size_t data = 0;
        for (uint32_t s = 0; s < samples; ++s, sample += 40) {
            // Bit 4 of a sample's type byte marks 16-bit data.
            EXPECT_EQ(m.at(sample + 14) & 0x10, 0) << "instrument " << i + 1 << ": a 16-bit sample";
            EXPECT_EQ(m.at(sample + 17), 0) << "instrument " << i + 1 << ": reserved byte";
            data += dword(m, sample);
        }
        at = sample + data;
    }
    // Ending exactly on the last byte shows that the sizes add up and that nothing trails the last
    // sample.
    EXPECT_EQ(at, m.size());
    EXPECT_LT(m.size(), 65536u);  // tens of kilobytes
}

TEST(MusicModule, LibxmpDecodesTheSameShape)
{
    const std::vector<uint8_t> m = embedded();
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, m.data(), static_cast<long>(m.size())), 0);
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    // The module belongs to the context, so this reference is good only until the release below.
    const xmp_module& mod = *info.mod;
    EXPECT_EQ(mod.len, 24);
    EXPECT_EQ(mod.rst, 12);
    EXPECT_EQ(mod.chn, 8);
    EXPECT_GE(mod.pat, patternCount);  // libxmp may add a blank pattern of its own
    EXPECT_EQ(mod.ins, instrumentCount);
    EXPECT_EQ(mod.spd, 3);
    EXPECT_EQ(mod.bpm, 147);
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(mod.xxo[k], orderTable[static_cast<size_t>(k)]);
    }
    for (int p = 0; p < patternCount; ++p) {
        ASSERT_EQ(mod.xxp[p]->rows, 64);
        for (int ch = 0; ch < mod.chn; ++ch) {
            // A pattern holds track numbers, one per channel, and the events are in the tracks.
            const xmp_track& track = *mod.xxt[mod.xxp[p]->index[ch]];
            for (int r = 0; r < track.rows; ++r) {
                const xmp_event& e = track.event[r];
                // A libxmp event has two effect slots, and a timing effect in either would move
                // the rows.
                EXPECT_FALSE(changesTiming(e.fxt, e.fxp) || changesTiming(e.f2t, e.f2p))
                    << "pattern " << p << " channel " << ch << " row " << r;
            }
        }
    }
    for (int s = 0; s < mod.smp; ++s) {
        EXPECT_EQ(mod.xxs[s].flg & XMP_SAMPLE_16BIT, 0) << "sample " << s;
    }
    xmp_release_module(context);
    xmp_free_context(context);

    // The same image through the program's own loader, whose shape the song positions are worked
    // out from.
    MusicPlayer player{};
    ASSERT_TRUE(musicPlayerLoad(player, m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(player.shape.length, 24u);
    EXPECT_EQ(player.shape.restart, 12u);
    EXPECT_EQ(player.shape.speed, 3u);
    EXPECT_EQ(player.shape.tempo, 147u);
    EXPECT_EQ(player.shape.clocksPerTick, 20296);
    // A tick lasts 2.5 / tempo seconds: 44100 * 2.5 / 147 is exactly 750 samples, so a row of 3
    // ticks is 2250 with no rounding to build up.
    EXPECT_EQ(player.shape.samplesPerTick, 750);
    for (uint32_t k = 0; k < 24; ++k) {
        EXPECT_EQ(player.shape.rows[k], 64);
    }
    musicPlayerRelease(player);
}

TEST(MusicModule, AnImageLibxmpCannotDecodeLeavesTheIntrosShape)
{
    // The remaining 61 bytes are zero.
    const std::array<uint8_t, 64> junk{'M', 'X', 'M'};
    MusicPlayer player{};
    EXPECT_FALSE(musicPlayerLoad(player, junk.data(), junk.size()));
    // A failed load leaves no context behind, so the test ends without a release.
    EXPECT_EQ(player.context, nullptr);
    // The shape has to stay usable after the failure, since song positions are computed from it
    // and not from the decoded module.
    EXPECT_EQ(player.shape.length, 24u);
    EXPECT_EQ(player.shape.samplesPerTick, 750);
}
