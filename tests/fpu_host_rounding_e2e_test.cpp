// The soft build shows the same show whatever the host's rounding mode: the real program records
// 100 s at 20 frames a second and exports its textures under each of the four modes (set before it
// starts, through a preloaded library), and every recording is byte for byte the first, its textures
// are the x87 build's (texgen_golden.txt), and so are its reference frames of the scenes
// (scenes_frames.golden, made from a recording at the same rate).
// The x87 build loads its own mode at the start, so this is the soft build's test.
#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fpu/fpu.h"
#include "golden.h"
#include "picture_file.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

// hash by frame number, from the lines "... frame N ... hash H" of a golden file.
std::map<size_t, uint64_t> goldenFrames(const char* file)
{
    std::map<size_t, uint64_t> frames;
    std::istringstream in(readFile(fs::path(KRADULF6_SOURCE_DIR) / "tests" / file));
    for (std::string line; std::getline(in, line);) {
        const size_t frame = line.find(" frame ");
        const size_t hash = line.find(" hash ");
        if (line.starts_with("#") || frame == std::string::npos || hash == std::string::npos) {
            continue;
        }
        frames[std::stoul(line.substr(frame + 7))] = std::stoull(line.substr(hash + 6), nullptr, 16);
    }
    return frames;
}

// hash by script number, from texgen_golden.txt.
std::map<uint32_t, uint64_t> goldenTextures()
{
    std::map<uint32_t, uint64_t> textures;
    std::istringstream in(readFile(fs::path(KRADULF6_SOURCE_DIR) / "tests" / "texgen_golden.txt"));
    for (std::string line; std::getline(in, line);) {
        uint32_t script = 0;
        uint64_t hash = 0;
        if (std::sscanf(line.c_str(), "script %" SCNu32 " hash %" SCNx64, &script, &hash) == 2) {
            textures[script] = hash;
        }
    }
    return textures;
}

// An exported texture (24-bit TGA, bottom row first) as the pixels it was made from; only script 3,
// which ends with an inversion, has top bytes, all 255.
uint64_t textureHash(const std::string& file, uint32_t script)
{
    constexpr size_t header = 18;
    constexpr size_t texturePixels = 256 * 256;
    if (file.size() != header + 3 * texturePixels) {
        return 0;
    }
    std::vector<uint32_t> pixels(texturePixels);
    const uint32_t top = script == 3 ? 0xFF000000u : 0;
    for (size_t y = 0; y < 256; ++y) {
        for (size_t x = 0; x < 256; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + header + 3 * ((255 - y) * 256 + x);
            pixels[y * 256 + x] = top | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
    }
    return pictureHash(pixels);
}

TEST(HostRounding, TheSoftBuildShowsTheSameShowInEveryRoundingMode)
{
    if constexpr (!softArithmetic) {
        GTEST_SKIP() << "the x87 build sets its own mode";
    }
    const std::map<uint32_t, uint64_t> textures = goldenTextures();
    const std::map<size_t, uint64_t> frames = goldenFrames("scenes_frames.golden");
    ASSERT_EQ(textures.size(), 13u);
    ASSERT_GT(frames.size(), 20u);
    std::map<std::string, std::string> first;  // file name -> contents, of the first recording
    for (const char* mode : {"nearest", "upward", "downward", "towardzero"}) {
        TempDir dir;
        std::ofstream(dir.path / "netscape.sux").close();  // the developer switch: the textures as files
        const RunResult r = runIn(dir.path, std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") +
                                                KRADULF6_ROUNDING_PRELOAD + " KRADULF6_ROUNDING=" + mode + " " +
                                                binary() + " --record out --fps 20 --seconds 100");
        ASSERT_EQ(r.status, 0) << mode << ": " << r.err;
        for (uint32_t script = 1; script <= 13; ++script) {
            char name[16];
            std::snprintf(name, sizeof name, "texmap%02" PRIu32 ".tga", script % 13);  // the font comes first
            EXPECT_EQ(hashText(textureHash(readFile(dir.path / name), script)), hashText(textures.at(script)))
                << mode << ": script " << script;
        }
        for (const auto& [n, hash] : frames) {
            char name[32];
            std::snprintf(name, sizeof name, "out/frame-%05zu.png", n);
            int32_t w = 0, h = 0;
            std::vector<uint32_t> pixels;
            ASSERT_TRUE(readPicturePng((dir.path / name).string(), w, h, pixels)) << mode << ": " << name;
            EXPECT_EQ(hashText(pictureHash(pixels)), hashText(hash)) << mode << ": frame " << n;
        }
        size_t files = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path / "out")) {
            const std::string name = e.path().filename().string();
            const std::string contents = readFile(e.path());
            ++files;
            if (std::string_view(mode) == "nearest") {
                first[name] = contents;
            } else {
                EXPECT_TRUE(first.contains(name) && contents == first[name])
                    << mode << ": " << name << " differs from the nearest mode's";
            }
        }
        EXPECT_EQ(files, first.size()) << mode;
    }
}

}  // namespace
