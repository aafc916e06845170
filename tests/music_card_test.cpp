// music_card_test.cpp — the UltraSound search over the environment block, and the environment the
// emulated machine hands the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// An environment block of exactly its own size (strings, each with its zero, then the empty string),
// so that the sanitizers see any read beyond it.
struct Block {
    // Owns the heap copy; the pointer a test takes from it is good only while the Block lives.
    std::unique_ptr<char[]> bytes;
    explicit Block(const std::vector<std::string>& strings)
    {
        // Starts at 1 for the empty string that ends the block, so an empty list gives a block of
        // a single zero byte.
        size_t size = 1;
        for (const std::string& s : strings) {
            size += s.size() + 1;
        }
        bytes = std::make_unique<char[]>(size);
        char* p = bytes.get();
        for (const std::string& s : strings) {
            // The extra byte copies the string's own zero, and p then stands where the next string
            // or the final zero goes.
            std::memcpy(p, s.c_str(), s.size() + 1);
            p += s.size() + 1;
        }
        *p = '\0';
    }
};

struct CardCase {
    const char* what;
    std::vector<std::string> environment;
    // The expected base port; 0 means that no string in the block was accepted.
    uint32_t port;
};

}  // namespace

TEST(MusicCard, SearchFindsThePortOfTheFirstValidUltrasndString)
{
    // The port's middle digit counts by the low four bits of its character: 'A' is 0x41, which
    // gives 1, hence 0x210 for 2A0. In the unterminated case the bytes after "24" are a zero and
    // then "0,3,3,5,5", so a search that ran over the zero would wrongly find a card.
    const std::vector<CardCase> cases = {
        {"the emulators' default", {"ULTRASND=240,3,3,5,5"}, 0x240},
        {"port 220", {"PATH=C:\\DOS", "ULTRASND=220,1,1,7,7", "BLASTER=A220"}, 0x220},
        {"port 260", {"ULTRASND=260,5,5,11,11"}, 0x260},
        {"low four bits of the middle digit", {"ULTRASND=2A0,1,1,7,7"}, 0x210},
        {"nothing after the comma", {"ULTRASND=240,"}, 0x240},
        {"a later string when the first fails", {"ULTRASND=none", "ULTRASND=250,1,1,7,7"}, 0x250},
        {"=3", {"ULTRASND=340,3,3,5,5"}, 0},
        {"@ after the comma", {"ULTRASND=240,@3,3,5,5"}, 0},
        {"none", {"ULTRASND=none"}, 0},
        {"missing", {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"}, 0},
        {"empty block", {}, 0},
        {"too short", {"ULTRASND=24"}, 0},
        {"only the name", {"ULTRASND"}, 0},
        {"not terminated by the comma", {"ULTRASND=240"}, 0},
        {"unterminated, then a string that would complete it", {"ULTRASND=24", "0,3,3,5,5"}, 0},
        {"no equals sign", {"ULTRASNDX240,3,3,5,5"}, 0},
        {"lower case", {"ultrasnd=240,3,3,5,5"}, 0},
        {"longer name", {"ULTRASNDX=240,3,3,5,5"}, 0},
        {"second digit not 0", {"ULTRASND=245,3,3,5,5"}, 0},
    };
    for (const CardCase& c : cases) {
        const Block block(c.environment);
        EXPECT_EQ(musicKitFindCard(block.bytes.get()), c.port) << c.what;
    }
    // A null block is what musicKitEnvironment(0) returns, so the search has to take it as no
    // card.
    EXPECT_EQ(musicKitFindCard(nullptr), 0u);
}

TEST(MusicCard, EnvironmentIsTheProcessesWithTheEmulatorsDefaultCard)
{
    const char* saved = std::getenv("ULTRASND");
    // Copied because the pointer from getenv may no longer be good once setenv or unsetenv has
    // changed the variable.
    const std::string keep = saved ? saved : "";
    const auto strings = [](const char* block) {
        std::vector<std::string> out;
        // Steps over each string and its zero; the empty string at the end of the block stops the
        // walk.
        for (const char* s = block; *s != '\0'; s += std::strlen(s) + 1) {
            out.emplace_back(s);
        }
        return out;
    };
    const auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };

    unsetenv("ULTRASND");
    setenv("KRADULF6_TEST_MARK", "1", 1);
    std::vector<std::string> env = strings(musicKitEnvironment(8));
    EXPECT_TRUE(has(env, "ULTRASND=240,3,3,5,5"));
    EXPECT_TRUE(has(env, "KRADULF6_TEST_MARK=1"));
    EXPECT_EQ(musicKitFindCard(musicKitEnvironment(8)), 0x240u);

    // A value set in the process must replace the default, not stand beside it: a default left in
    // the block would be found after "none" fails.
    setenv("ULTRASND", "none", 1);
    env = strings(musicKitEnvironment(8));
    EXPECT_TRUE(has(env, "ULTRASND=none"));
    EXPECT_FALSE(has(env, "ULTRASND=240,3,3,5,5"));
    EXPECT_EQ(musicKitFindCard(musicKitEnvironment(8)), 0u);

    EXPECT_EQ(musicKitEnvironment(0), nullptr);

    unsetenv("KRADULF6_TEST_MARK");
    // Here saved only tells set from unset, a difference the empty keep cannot show; the text put
    // back comes from the copy.
    if (saved) {
        setenv("ULTRASND", keep.c_str(), 1);
    } else {
        unsetenv("ULTRASND");
    }
}
