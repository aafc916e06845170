// golden.h — reference values that stand for whole pictures: hashes written in a test, or golden files
// checked in as text and reviewed as diffs.
//
// A golden file holds comment lines (starting with "#", kept as its header) and one line per reference.
// KRADULF6_UPDATE_GOLDEN=1, and only exactly that, rewrites a file whose lines differ from the current
// ones; the test still fails, so that a rewrite can never pass for a match.  Any other value compares.
//
// Every picture checked here is kept in the build's golden-pictures directory as <name>-<hash>.png, so
// the pictures of the expected hashes are there once a run has matched them.  On a mismatch the current
// picture is written beside the expected one, with a comparison (expected | current | the pixels that
// differ, in red), and the failure message names the files: a reviewer looks at the change, not at a
// new hash.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "picture_file.h"

// FNV-1a, 64 bits: the one hash of the tests.
inline uint64_t fnv1a(std::span<const uint8_t> bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

// The hash of a picture: FNV-1a over its pixels' bytes as they lie in memory (little-endian, top
// bytes included, so that a stray top byte changes it too).
inline uint64_t pictureHash(std::span<const uint32_t> pixels)
{
    std::vector<uint8_t> bytes(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        for (size_t b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<uint8_t>(pixels[i] >> (8 * b));
        }
    }
    return fnv1a(bytes);
}

// A picture under a name that says what it shows ("titles-2", "texture-07").  Indexed pictures hold
// shade indices 0..15, shown as a grey ramp (anything above 15 in magenta); the others 0x??RRGGBB.
struct GoldenPicture {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool indexed = false;
};

inline GoldenPicture goldenPicture(std::string name, int32_t width, int32_t height, const uint32_t* pixels,
                                   bool indexed = false)
{
    return {std::move(name), width, height,
            std::vector<uint32_t>(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height)), indexed};
}

inline std::string hashText(uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

namespace golden_detail {

inline std::filesystem::path pictureDirectory()
{
    const std::filesystem::path dir = KRADULF6_GOLDEN_PICTURES;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

inline std::filesystem::path picturePath(const std::string& name, uint64_t hash)
{
    return pictureDirectory() / (name + "-" + hashText(hash) + ".png");
}

// Small pictures are enlarged, each pixel a square block, so that single pixels can be told apart.
inline int32_t zoomOf(int32_t width)
{
    return std::max(1, 640 / std::max(1, width));
}

inline uint32_t shownColour(uint32_t p, bool indexed)
{
    if (!indexed) {
        return p & 0xFFFFFF;
    }
    return p < 16 ? p * 0x111111u : 0xFF00FFu;
}

// Written under a name of its own and renamed, so that tests running side by side never see half a file.
inline bool writeAtomically(const std::filesystem::path& path, int32_t width, int32_t height,
                            const std::vector<uint32_t>& pixels)
{
    const std::filesystem::path partial = path.string() + ".part-" + std::to_string(getpid());
    if (!writePicturePng(partial.string(), width, height, pixels.data())) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
}

inline std::vector<uint32_t> enlarged(const GoldenPicture& picture)
{
    const int32_t zoom = zoomOf(picture.width);
    const size_t w = static_cast<size_t>(picture.width * zoom);
    std::vector<uint32_t> out(w * static_cast<size_t>(picture.height * zoom));
    for (size_t y = 0; y < static_cast<size_t>(picture.height * zoom); ++y) {
        for (size_t x = 0; x < w; ++x) {
            const size_t from = y / static_cast<size_t>(zoom) * static_cast<size_t>(picture.width) +
                                x / static_cast<size_t>(zoom);
            out[y * w + x] = shownColour(picture.pixels[from], picture.indexed);
        }
    }
    return out;
}

// Keeps the picture of `hash` in the directory (once) and returns its path.
inline std::filesystem::path keep(const GoldenPicture& picture, uint64_t hash)
{
    const std::filesystem::path path = picturePath(picture.name, hash);
    if (!std::filesystem::exists(path)) {
        const int32_t zoom = zoomOf(picture.width);
        EXPECT_TRUE(writeAtomically(path, picture.width * zoom, picture.height * zoom, enlarged(picture))) << path;
    }
    return path;
}

// The message for a picture that no longer has its expected hash; writes the current picture and,
// when the expected one is on disk, the comparison of the two.
inline std::string explainChange(const GoldenPicture& picture, uint64_t current, uint64_t expected)
{
    const std::filesystem::path now = keep(picture, current);
    const std::filesystem::path was = picturePath(picture.name, expected);
    std::string text = "picture " + picture.name + " is now " + now.string();
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint32_t> before;
    const int32_t zoom = zoomOf(picture.width);
    if (!readPicturePng(was.string(), w, h, before) || w != picture.width * zoom || h != picture.height * zoom) {
        return text + "; the expected " + was.filename().string() +
               " is not kept here: no run of this build has matched it";
    }
    const std::vector<uint32_t> after = enlarged(picture);
    const size_t width = static_cast<size_t>(w);
    std::vector<uint32_t> side(width * 3 * static_cast<size_t>(h));
    for (size_t y = 0; y < static_cast<size_t>(h); ++y) {
        for (size_t x = 0; x < width; ++x) {
            const uint32_t a = before[y * width + x];
            const uint32_t b = after[y * width + x];
            uint32_t* row = side.data() + y * width * 3;
            row[x] = a;
            row[width + x] = b;
            row[2 * width + x] = a == b ? (b >> 2 & 0x3F3F3F) : 0xFF0000;
        }
    }
    const std::filesystem::path comparison =
        pictureDirectory() / (picture.name + "-" + hashText(expected) + "-vs-" + hashText(current) + ".png");
    EXPECT_TRUE(writeAtomically(comparison, w * 3, h, side)) << comparison;
    return text + ", expected " + was.string() + ", side by side with the differences in red: " +
           comparison.string();
}

inline std::string lastWord(const std::string& line)
{
    const size_t space = line.find_last_of(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

}  // namespace golden_detail

// True only when KRADULF6_UPDATE_GOLDEN is exactly "1".
inline bool updatingGolden()
{
    const char* value = std::getenv("KRADULF6_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// Checks a picture against a hash written in the test.
inline void expectPictureHash(const GoldenPicture& picture, uint64_t expected)
{
    const uint64_t current = pictureHash(picture.pixels);
    if (current == expected) {
        golden_detail::keep(picture, current);
        return;
    }
    ADD_FAILURE() << picture.name << ": hash " << hashText(current) << ", expected " << hashText(expected) << "\n"
                  << golden_detail::explainChange(picture, current, expected);
}

// One line of a golden file: its text, then " hash <hex>" of its picture.
struct GoldenLine {
    std::string text;
    GoldenPicture picture;
};

// Compares the lines with tests/<file> (or, with KRADULF6_UPDATE_GOLDEN=1, rewrites it and fails).
inline void expectGoldenFile(const std::string& file, const std::vector<GoldenLine>& lines)
{
    const std::filesystem::path path = std::filesystem::path(KRADULF6_SOURCE_DIR) / "tests" / file;
    std::vector<std::string> expected;
    std::string header;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') {
                header += line + "\n";
            } else {
                expected.push_back(line);
            }
        }
    }
    std::vector<std::string> current;
    bool same = expected.size() == lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint64_t hash = pictureHash(lines[i].picture.pixels);
        current.push_back(lines[i].text + " hash " + hashText(hash));
        if (i < expected.size() && current[i] == expected[i]) {
            golden_detail::keep(lines[i].picture, hash);
            continue;
        }
        same = false;
        const std::string was = i < expected.size() ? expected[i] : std::string("(no line)");
        const uint64_t expectedHash = std::strtoull(golden_detail::lastWord(was).c_str(), nullptr, 16);
        const std::string picture =
            expectedHash == hash ? "the picture is the same: " + golden_detail::keep(lines[i].picture, hash).string()
                                 : golden_detail::explainChange(lines[i].picture, hash, expectedHash);
        ADD_FAILURE() << path.string() << " line " << i + 1 << "\n  expected: " << was << "\n  current:  " << current[i]
                      << "\n" << picture;
    }
    if (same) {
        return;
    }
    if (!updatingGolden()) {
        ADD_FAILURE() << path.string() << " differs (" << expected.size() << " lines expected, " << current.size()
                      << " now); KRADULF6_UPDATE_GOLDEN=1 rewrites it, for a change that moves these pictures on purpose";
        return;
    }
    {
        std::ofstream out(path);
        out << header;
        for (const std::string& line : current) {
            out << line << "\n";
        }
    }
    ADD_FAILURE() << "rewrote " << path.string() << ": review its diff and the pictures named above, then run again";
}
