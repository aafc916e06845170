// golden.h — reference values checked in as text files, reviewed as diffs.
//
// A golden file holds comment lines (starting with "#", kept as its header) and one line per reference.
// With KRADULF6_UPDATE_GOLDEN set the test rewrites the file from the current values instead of
// comparing them; review the diff, and look at what changed, before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// FNV-1a over the red, green and blue bytes of 0x00RRGGBB pixels.
inline uint64_t pictureHash(const std::vector<uint32_t>& pixels)
{
    uint64_t h = 14695981039346656037ull;
    for (const uint32_t p : pixels) {
        for (const int shift : {16, 8, 0}) {
            h = (h ^ (p >> shift & 255)) * 1099511628211ull;
        }
    }
    return h;
}

// Compares the current lines with tests/<name>, or rewrites it.
inline void expectGoldenLines(const std::string& name, const std::vector<std::string>& current)
{
    const std::filesystem::path path = std::filesystem::path(KRADULF6_SOURCE_DIR) / "tests" / name;
    std::vector<std::string> expected;
    std::string header;
    {
        std::ifstream golden(path);
        for (std::string line; std::getline(golden, line);) {
            if (line.empty() || line[0] == '#') {
                header += line + "\n";
            } else {
                expected.push_back(line);
            }
        }
    }
    if (std::getenv("KRADULF6_UPDATE_GOLDEN") != nullptr) {
        std::ofstream golden(path);
        golden << header;
        for (const std::string& line : current) {
            golden << line << "\n";
        }
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    ASSERT_EQ(expected.size(), current.size()) << "see " << path;
    for (size_t i = 0; i < current.size(); ++i) {
        EXPECT_EQ(current[i], expected[i]) << "current value above; KRADULF6_UPDATE_GOLDEN=1 rewrites " << path;
    }
}
