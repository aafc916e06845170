// The Arena: first fit, one header word, the split and pass-over rules, whole-arena coalescing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "base/base.h"
#include "host/host.h"

namespace {

uint32_t headerAt(const uint8_t* p)
{
    uint32_t h;
    std::memcpy(&h, p, 4);
    return h;
}

// Each test works on a small arena of its own, so that block layouts are easy to read off.
class ArenaTest : public testing::Test {
protected:
    void SetUp() override { arenaInit(area.data(), static_cast<uint32_t>(area.size())); }
    void TearDown() override { arenaInit(arenaArea(), arenaAreaSize); }

    uint32_t offsetOf(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - area.data()); }
    uint32_t header(uint32_t offset) const { return headerAt(area.data() + offset); }

    // The blocks as (payload size, used) from the first to the last.
    std::vector<std::pair<uint32_t, bool>> blocks() const
    {
        std::vector<std::pair<uint32_t, bool>> out;
        for (uint32_t a = 0; a < area.size();) {
            const uint32_t h = header(a);
            out.emplace_back(h & ~1u, (h & 1) != 0);
            a += 4 + (h & ~1u);
        }
        return out;
    }

    alignas(16) std::array<uint8_t, 256> area{};
};

TEST_F(ArenaTest, StartsAsOneFreeBlockOfTheWholeArea)
{
    EXPECT_EQ(header(0), 252u);
}

TEST_F(ArenaTest, RequestsRoundUpToEvenSizes)
{
    struct Case {
        uint32_t request;
        uint32_t payload;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{12, 12}, Case{13, 14}}) {
        SetUp();
        void* p = arenaAlloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(offsetOf(p), 4u);
        EXPECT_EQ(header(0), c.payload | 1) << "request " << c.request;
        EXPECT_EQ(header(4 + c.payload), 252 - c.payload - 4) << "remainder after " << c.request;
    }
}

TEST_F(ArenaTest, ZeroSizedRequestSkipsAFreeBlockTwoBytesTooLarge)
{
    // A free block of payload 2 cannot give up a bare header and leave a valid remainder.
    void* a = arenaAlloc(2);
    void* b = arenaAlloc(8);
    arenaFree(a);
    void* z = arenaAlloc(0);
    EXPECT_EQ(offsetOf(z), offsetOf(b) + 8 + 4);
    EXPECT_EQ(header(0), 2u);  // still free
}

TEST_F(ArenaTest, FreeBlockBetweenUsedOnesServesExactFitAndSplitButNotAnExcessOfTwo)
{
    void* first = arenaAlloc(4);
    void* hole = arenaAlloc(12);
    void* last = arenaAlloc(4);
    ASSERT_NE(last, nullptr);
    arenaFree(hole);
    const uint32_t holeOffset = offsetOf(hole);

    void* ten = arenaAlloc(10);  // 12 - 10 = 2: passed over, the request goes to a later block
    EXPECT_GT(offsetOf(ten), offsetOf(last));
    arenaFree(ten);

    void* eight = arenaAlloc(8);  // split: 8 used, then a free block of payload 0
    EXPECT_EQ(offsetOf(eight), holeOffset);
    EXPECT_EQ(header(holeOffset + 8), 0u);
    arenaFree(eight);

    void* twelve = arenaAlloc(12);  // exact fit
    EXPECT_EQ(offsetOf(twelve), holeOffset);
    EXPECT_EQ(header(holeOffset - 4), 12u | 1);
    ASSERT_NE(first, nullptr);
}

TEST_F(ArenaTest, FreeingNeighboursInEitherOrderLeavesOneBlockOfBothPlusAHeader)
{
    for (const bool forward : {true, false}) {
        SetUp();
        void* a = arenaAlloc(20);
        void* b = arenaAlloc(30);
        void* c = arenaAlloc(8);
        arenaFree(forward ? a : b);
        arenaFree(forward ? b : a);
        EXPECT_EQ(header(0), 20u + 30u + 4u) << forward;
        EXPECT_EQ(header(0 + 4 + 54), 8u | 1) << forward;
        ASSERT_NE(c, nullptr);
    }
}

TEST_F(ArenaTest, CoalescingCoversTheWholeArenaNotOnlyTheFreedBlocksNeighbours)
{
    void* a = arenaAlloc(8);
    void* b = arenaAlloc(8);
    void* c = arenaAlloc(8);
    void* d = arenaAlloc(8);
    // Free blocks c and d by hand, without coalescing, as a corrupted neighbour pair elsewhere.
    for (void* p : {c, d}) {
        uint8_t* h = static_cast<uint8_t*>(p) - 4;
        const uint32_t value = headerAt(h) & ~1u;
        std::memcpy(h, &value, 4);
    }
    arenaFree(a);
    const auto layout = blocks();
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[0], std::make_pair(8u, false));
    EXPECT_EQ(layout[1], std::make_pair(8u, true));
    EXPECT_EQ(layout[2].second, false);  // c, d and the rest of the arena are one block
    ASSERT_NE(b, nullptr);
}

TEST_F(ArenaTest, FirstFitTakesTheLowestQualifyingBlockNotTheBestFit)
{
    void* big = arenaAlloc(40);
    void* keep1 = arenaAlloc(4);
    void* small = arenaAlloc(8);
    void* keep2 = arenaAlloc(4);
    arenaFree(big);
    arenaFree(small);
    EXPECT_EQ(arenaAlloc(8), big);
    ASSERT_NE(keep1, nullptr);
    ASSERT_NE(keep2, nullptr);
}

TEST_F(ArenaTest, AFailedSearchLeavesTheArenaUnchanged)
{
    arenaAlloc(100);
    const std::array<uint8_t, 256> before = area;
    EXPECT_EQ(arenaAlloc(200), nullptr);
    EXPECT_EQ(arenaAlloc(0xFFFFFFFFu), nullptr);  // would wrap to a request of 0 if rounded blindly
    EXPECT_EQ(std::memcmp(before.data(), area.data(), area.size()), 0);
}

TEST(Arena, TheProgramsArenaHandsOutItsFirstBlockAtBasePlusFour)
{
    arenaInit(arenaArea(), arenaAreaSize);
    uint8_t* p = static_cast<uint8_t*>(arenaAlloc(64000));
    EXPECT_EQ(p, arena.base + 4);
    EXPECT_EQ(headerAt(arena.base + 64004), 0x1D00000u - 4 - 64000 - 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.base) % 16, 0u);
    arenaInit(arenaArea(), arenaAreaSize);
}

// The exit word goes to the console, standard output; the death test reads standard error, so the
// dying process sends the one to the other.  Nothing but the word is printed.
TEST(ArenaDeathTest, ExhaustionEndsTheProgramWithTheExitWord)
{
    arenaInit(arenaArea(), arenaAreaSize);
    EXPECT_EXIT(
        {
            const OutputRedirect console(STDOUT_FILENO, STDERR_FILENO);
            allocOrDie(arenaAreaSize);
        },
        testing::ExitedWithCode(0), "^dork!\n\r$");
}

// A count of records whose bytes pass 32 bits must not wrap to a small block that the caller then
// overruns: 0x15555556 Vec3s are 4 GiB + 8 bytes, which would wrap to 8.
TEST(ArenaDeathTest, AnArrayTooLargeFor32BitsEndsTheProgramInsteadOfWrapping)
{
    struct Vec3Sized {
        float x, y, z;
    };
    arenaInit(arenaArea(), arenaAreaSize);
    EXPECT_EXIT(
        {
            const OutputRedirect console(STDOUT_FILENO, STDERR_FILENO);
            allocArrayOrDie<Vec3Sized>(0x15555556u);
        },
        testing::ExitedWithCode(0), "^dork!\n\r$");
}

}  // namespace
