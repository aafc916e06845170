// tools_composer_test.cpp — the composer's score language where it can break the song: effects that
// would change the timing are refused, the others reach the module's cells; an echo track is its source
// shifted, softer and panned; merged tracks fill one channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Composed {
    bool ok = false;
    std::vector<uint8_t> module;
};

Composed compose(const std::string& body)
{
    const std::string base = testing::TempDir() + "/composer-" + std::to_string(getpid());
    std::ofstream(base + ".score") << "title \"t\"\ntracker \"FastTracker v2.00\"\nspeed 3\ntempo 147\nrestart 0\n"
                                      "orders 0\nchannels a b\ninstrument 1 lead\n"
                                   << body;
    const std::string command =
        std::string(KRADULF6_COMPOSER) + " " + base + ".score " + base + ".xm 2> /dev/null";
    Composed c;
    c.ok = std::system(command.c_str()) == 0;
    std::ifstream in(base + ".xm", std::ios::binary);
    c.module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove((base + ".score").c_str());
    std::remove((base + ".xm").c_str());
    return c;
}

// The packed cells of pattern 0, one vector of bytes per cell, row by row (two channels).
std::vector<std::vector<uint8_t>> cells(const std::vector<uint8_t>& m)
{
    std::vector<std::vector<uint8_t>> out;
    size_t at = 336 + 9;  // header, then the first pattern's 9-byte header
    const size_t end = at + (m.at(336 + 7) | m.at(336 + 8) << 8);
    while (at < end) {
        const uint8_t flags = m.at(at);
        std::vector<uint8_t> cell{flags};
        ++at;
        for (int bit = 0; bit < 5; ++bit) {
            if (flags & (1 << bit)) {
                cell.push_back(m.at(at++));
            }
        }
        out.push_back(cell);
    }
    return out;
}

}  // namespace

TEST(ToolsComposer, EffectsThatChangeTheTimingAreRefused)
{
    struct Case {
        const char* effect;
        bool accepted;
        uint8_t number;
        uint8_t parameter;
    };
    const Case cases[] = {
        {"037", true, 0x0, 0x37},  {"103", true, 0x1, 0x03},  {"8C0", true, 0x8, 0xC0},
        {"A04", true, 0xA, 0x04},  {"E91", true, 0xE, 0x91},  {"EC2", true, 0xE, 0xC2},
        {"ED1", true, 0xE, 0xD1},  {"P20", true, 25, 0x20},   {"B00", false, 0, 0},
        {"D00", false, 0, 0},      {"F06", false, 0, 0},      {"E62", false, 0, 0},
        {"EE1", false, 0, 0},      {"E9", false, 0, 0},       {"E9G", false, 0, 0},
    };
    for (const Case& c : cases) {
        const Composed made = compose(std::string("notes t 1 64\n  C-4:40/") + c.effect + "\npattern 0 a=t\n");
        ASSERT_EQ(made.ok, c.accepted) << c.effect;
        if (c.accepted) {
            const std::vector<uint8_t> first = cells(made.module).at(0);
            // note, instrument, volume, effect and parameter
            EXPECT_EQ(first, (std::vector<uint8_t>{0x9F, 49, 1, 0x10 + 40, c.number, c.parameter})) << c.effect;
        }
    }
}

TEST(ToolsComposer, AnEchoIsItsSourceLaterSofterAndPannedAndMergedTracksShareAChannel)
{
    const Composed made = compose("notes t 1 32\n  C-4:40/037 E-4\n"
                                  "hits tick 1 G-4 20\n  ....X" + std::string(59, '.') + "\n"
                                  "echo e t 3 50 pan 200\n"
                                  "pattern 0 a=t+tick b=e\n");
    ASSERT_TRUE(made.ok);
    const auto c = cells(made.module);
    ASSERT_EQ(c.size(), 128u);
    EXPECT_EQ(c[2 * 0], (std::vector<uint8_t>{0x9F, 49, 1, 0x10 + 40, 0x0, 0x37}));  // a, row 0
    EXPECT_EQ(c[2 * 4], (std::vector<uint8_t>{0x87, 56, 1, 0x10 + 20}));             // a, row 4: the merged hit
    EXPECT_EQ(c[2 * 3 + 1], (std::vector<uint8_t>{0x9F, 49, 1, 0x10 + 20, 0x8, 200}));  // b, row 3: half of 40
    // E-4 on row 32 has the instrument's own volume (64): its echo on row 35 has 32.
    EXPECT_EQ(c[2 * 35 + 1], (std::vector<uint8_t>{0x9F, 53, 1, 0x10 + 32, 0x8, 200}));
    EXPECT_EQ(c[2 * 3], (std::vector<uint8_t>{0x80}));  // a, row 3: empty
}
