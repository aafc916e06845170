// music_accents_test.cpp — the soundtrack lands on the picture's beats: wherever the screen starts to
// flash (white on rows 0 and 32 of orders 8-11 and on rows 63 and 0 at every order boundary from order 12
// on; the full-screen pictures on rows 0, 1, 8, 9, ... of orders 8-9 and on rows 0, 1, 16, 17, 32, 33,
// 48, 49 of orders 12-13 and 16 on), a hit starts on the flash's first row: the stream's high-frequency
// energy (its first difference) in the 10 ms after the row's first sample is over ten times that of the
// 10 ms before.  A flash's first row is one whose row before, as played, does not flash: from the second
// order of the main part on, the white flash at an order boundary starts on row 63.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "data/data.h"
#include "fpu/fpu.h"
#include "sound/sound.h"

namespace {

std::set<int> flashRows(uint32_t order)
{
    std::set<int> rows;
    for (int r = 0; r < 64; ++r) {
        const bool white = (order >= 8 && order <= 11 && (r & 31) == 0) || (order >= 12 && r % 63 == 0);
        const bool picture = ((order == 8 || order == 9) && (r & 7) <= 1) ||
                             ((order == 12 || order == 13 || order >= 16) && (r & 15) <= 1);
        if (white || picture) {
            rows.insert(r);
        }
    }
    return rows;
}

MusicPlayer accentPlayer{};

}  // namespace

TEST(MusicAccents, EveryFlashStartsOnAHit)
{
    const std::span<const uint8_t> m = soundtrackModule();
    ASSERT_TRUE(musicPlayerLoad(accentPlayer, m.data(), static_cast<uint32_t>(m.size())));
    musicPlayerStart(accentPlayer, 0);
    accentPlayer.volume = 63;
    const int64_t rowSamples = 3 * 750;
    const int orders = 24 + 12;  // once through, and the loop again
    std::vector<int16_t> stream(2 * static_cast<size_t>(leadingSilenceSamples + orders * 64 * rowSamples));
    fpuDefaultMode();
    musicPlayerRender(accentPlayer, stream.data(), stream.size() / 2);
    fpuInit();
    musicPlayerRelease(accentPlayer);
    const auto mono = [&stream](int64_t i) {
        return (static_cast<double>(stream[static_cast<size_t>(2 * i)]) + stream[static_cast<size_t>(2 * i + 1)]) / 2.0;
    };
    const auto edgeEnergy = [&mono](int64_t from, int64_t count) {
        double sum = 0.0;
        for (int64_t i = from; i < from + count; ++i) {
            const double d = mono(i) - mono(i - 1);
            sum += d * d;
        }
        return sum / static_cast<double>(count);
    };
    int accents = 0;
    bool flashing = false;  // the row before, as played
    for (int played = 8; played < orders; ++played) {
        const uint32_t order = played < 24 ? static_cast<uint32_t>(played) : static_cast<uint32_t>(played - 12);
        const std::set<int> rows = flashRows(order);
        for (int r = 0; r < 64; ++r) {
            const bool flash = rows.count(r) != 0;
            const bool starts = flash && !flashing;
            flashing = flash;
            if (!starts) {
                continue;
            }
            const int64_t at = leadingSilenceSamples + (played * 64 + r) * rowSamples;
            const double ratio = edgeEnergy(at, 441) / (edgeEnergy(at - 441, 441) + 1.0);
            EXPECT_GT(ratio, 10.0) << "order " << order << " row " << r << " (order " << played << " played)";
            ++accents;
        }
    }
    // Orders 8 and 9: 8 each; 10 and 11: 2 each.  Orders 12-23 and the loop again: row 63, and 16, 32 and
    // 48 where the pictures flash (all but orders 14 and 15); row 0 only the first time of order 12.
    EXPECT_EQ(accents, 2 * 8 + 2 * 2 + 1 + 2 * (10 * 4 + 2 * 1));
}
