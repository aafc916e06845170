// music_timing_test.cpp — the clock: the timer and the song position as the player makes them (an
// offline render, tick by tick) and as the timing rule gives them without a card, which must agree to
// the sample, including the return from order 23 to order 12.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "data/data.h"
#include "host/host.h"
#include "music/music.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

constexpr int64_t tickClocks = 20296;

// The order heard as the n-th order since order 0: 0..23, then 12..23 again and again.
uint32_t orderPlayed(uint64_t n)
{
    return n < 24 ? static_cast<uint32_t>(n) : static_cast<uint32_t>(12 + (n - 24) % 12);
}

struct Rendered {
    MusicPlayer player{};
};

Rendered& rendered()
{
    static Rendered* r = [] {
        auto* made = new Rendered;
        const std::span<const uint8_t> m = soundtrackModule();
        musicPlayerLoad(made->player, m.data(), static_cast<uint32_t>(m.size()));
        return made;
    }();
    return *r;
}

}  // namespace

TEST(MusicTiming, TimerStartsAndPassesTheTicksAsTheRuleSays)
{
    const SongShape shape;
    EXPECT_EQ(musicKitTimerAt(shape, 0), -(65536 + tickClocks));
    EXPECT_EQ(musicKitTimerAt(shape, 0) / 298, -288);
    EXPECT_LT(musicKitTimerAt(shape, leadingSilenceSamples - 1), -tickClocks);
    EXPECT_EQ(musicKitTimerAt(shape, leadingSilenceSamples), -tickClocks);  // the first tick
    EXPECT_EQ(musicKitTimerAt(shape, leadingSilenceSamples + 750), 0);     // the second
    // Order k, row r begins with tick 3 (64 k + r), at (3 (64 k + r) - 1) * 20296.
    for (const auto& [order, row] : {std::pair{0, 1}, {1, 0}, {7, 63}, {12, 0}, {23, 63}}) {
        const int64_t tick = 3 * (64 * order + row);
        EXPECT_EQ(musicKitTimerAt(shape, leadingSilenceSamples + 750 * tick), (tick - 1) * tickClocks);
    }
    EXPECT_EQ(musicKitTimerAt(shape, leadingSilenceSamples + 750 * 3 * 128) / 298, 26085);  // order 2
    // Within a tick the timer runs at 1,193,182 Hz, and it never goes back.
    int64_t previous = musicKitTimerAt(shape, 0);
    for (int64_t s = 1; s < leadingSilenceSamples + 750 * 8; ++s) {
        const int64_t t = musicKitTimerAt(shape, s);
        ASSERT_GE(t, previous) << "sample " << s;
        previous = t;
    }
    const int64_t tickStart = leadingSilenceSamples + 750 * 100;
    for (int64_t w : {1, 44, 375, 749}) {
        EXPECT_EQ(musicKitTimerAt(shape, tickStart + w) - musicKitTimerAt(shape, tickStart), w * 1193182 / 44100);
    }
    // Days on, the 64-bit timer has not wrapped.
    const int64_t day = 86400 * audioRate;
    EXPECT_GT(musicKitTimerAt(shape, day), int64_t{86399} * 1193182);
}

// A full offline render: 24 orders, the 12 of the loop twice more.  Every tick is 750 samples, starts
// where the rule says with the position the rule says, and the silent clock gives the same positions as
// the player's log at the same samples.
TEST(MusicTiming, OfflineRenderFollowsTheTimingRuleAcrossTheLoop)
{
    MusicPlayer& player = rendered().player;
    ASSERT_NE(player.context, nullptr);
    musicPlayerStart(player, 0);
    const uint64_t orders = 24 + 12 + 12;
    const uint64_t ticks = orders * 64 * 3;
    std::vector<int16_t> buffer(2 * 1000);
    uint64_t checkedTicks = 0;
    while (checkedTicks < ticks) {
        musicPlayerRender(player, buffer.data(), 1000);
        // Every tick started so far is logged; check the ones that are still in the log.
        for (; checkedTicks < player.ticksStarted; ++checkedTicks) {
            const TickRecord& t = player.log[checkedTicks % tickLogSize];
            const int64_t first = leadingSilenceSamples + 750 * static_cast<int64_t>(checkedTicks);
            ASSERT_EQ(t.firstSample, first) << "tick " << checkedTicks;
            const uint64_t row = checkedTicks / 3;
            const uint32_t expected = orderPlayed(row / 64) << 8 | static_cast<uint32_t>(row % 64);
            ASSERT_EQ(t.position, expected) << "tick " << checkedTicks;
            const SongShape& shape = player.shape;
            for (int64_t s : {first, first + 1, first + 749}) {
                ASSERT_EQ(songPositionAt(shape, 0, s), expected) << "sample " << s;
                ASSERT_EQ(musicPlayerPositionAt(player, s), expected) << "sample " << s;
            }
            if (checkedTicks > 0) {
                ASSERT_EQ(musicPlayerPositionAt(player, first - 1), songPositionAt(shape, 0, first - 1));
            }
        }
    }
    // Positions older than the log come from the rule.
    EXPECT_EQ(musicPlayerPositionAt(player, leadingSilenceSamples + 750 * 3), 0x0001u);
}

TEST(MusicTiming, LeadingSilenceIsSilentAndTheSongStartsAtTheGivenOrder)
{
    MusicPlayer& player = rendered().player;
    musicPlayerStart(player, 12);
    std::vector<int16_t> buffer(2 * static_cast<size_t>(leadingSilenceSamples) + 2 * 750 * 3);
    musicPlayerRender(player, buffer.data(), buffer.size() / 2);
    for (int64_t i = 0; i < 2 * leadingSilenceSamples; ++i) {
        ASSERT_EQ(buffer[static_cast<size_t>(i)], 0) << "sample " << i / 2;
    }
    EXPECT_EQ(musicPlayerPositionAt(player, leadingSilenceSamples), 12u << 8);
    EXPECT_EQ(songPositionAt(player.shape, 12, leadingSilenceSamples + 750 * 3 * 64 * 12), 12u << 8);
    EXPECT_EQ(songPositionAt(player.shape, 12, leadingSilenceSamples + 750 * 3 * 64 * 12 - 1), 23u << 8 | 63);
}

TEST(MusicTiming, MasterVolumeScalesTheStream)
{
    MusicPlayer& player = rendered().player;
    const size_t frames = static_cast<size_t>(leadingSilenceSamples) + 44100;
    std::vector<int16_t> full(2 * frames);
    std::vector<int16_t> quieter(2 * frames);
    musicPlayerStart(player, 8);
    player.volume = 64;
    musicPlayerRender(player, full.data(), frames);
    musicPlayerStart(player, 8);
    player.volume = 63;
    musicPlayerRender(player, quieter.data(), frames);
    player.volume = 64;
    int32_t peak = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        ASSERT_EQ(quieter[i], static_cast<int16_t>(full[i] * 63 / 64)) << "sample " << i;
        peak = std::max(peak, std::abs(static_cast<int32_t>(quieter[i])));
    }
    EXPECT_GT(peak, 4000);   // the drop is playing
    EXPECT_LT(peak, 32767);  // and does not clip
}

// The program's interface over the silent clock of the tests' machine: playback starts at -288 and
// order 0, row 0; after stopMusic the kit is back at rest.  PSP selector 0 leads to no environment, so
// to no card.
TEST(MusicTiming, StartAndStopOverTheSilentClock)
{
    const std::span<const uint8_t> m = soundtrackModule();
    loadMusic(m.data(), static_cast<uint32_t>(m.size()), 0);
    EXPECT_EQ(music.moduleLength, m.size());
    EXPECT_TRUE(std::equal(m.begin(), m.end(), music.MusicModuleBuffer.begin()));
    const int64_t before = monotonicNowNs();
    startMusic(0);
    const int32_t t = demoTime();
    const int64_t elapsed = monotonicNowNs() - before;
    EXPECT_GE(t, -288);
    // No further on than the time the two calls took (4004 units a second, however slow the machine),
    // and the two buffers a sound device may have taken ahead of it.
    EXPECT_LE(t, -288 + elapsed * 4004 / 1000000000 + 2 * 512 * 4004 / 44100 + 1) << elapsed << " ns";
    pollMusicPosition();
    EXPECT_EQ(music.musicOrder, 0u);
    EXPECT_EQ(music.musicRow, 0u);
    stopMusic();
    EXPECT_FALSE(music.playing);
    EXPECT_EQ(demoTime(), -288);
}

TEST(MusicTiming, AnImageTooLargeForTheBufferIsNotCopied)
{
    std::vector<uint8_t> big(musicModuleCapacity + 1, 0x55);
    loadMusic(big.data(), static_cast<uint32_t>(big.size()), 0);
    EXPECT_EQ(music.moduleLength, 0u);
    // The clock runs all the same, in the intro's shape.
    EXPECT_EQ(songPositionAt(musicKitSongShape(), 0, leadingSilenceSamples + 750 * 3 * 64 * 2), 2u << 8);
    const std::span<const uint8_t> m = soundtrackModule();
    loadMusic(m.data(), static_cast<uint32_t>(m.size()), 0);
}
