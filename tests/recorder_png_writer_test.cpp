// The PNG files the recorder writes: a reader decodes them to exactly the pixels given, in the smallest
// palette form that holds them, and a file that cannot be written is reported, not left half done.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "picture_file.h"
#include "process.h"
#include "recorder/png_writer.h"

namespace {

struct PngCase {
    const char* name;
    int32_t width, height;
    uint32_t colours;  // distinct colours in the picture
    int depth;         // bit depth in the header
    int colourType;    // 3 palette, 2 RGB
};

TEST(PngWriter, DecodesToThePixelsGivenInTheSmallestFormThatHoldsThem)
{
    const PngCase cases[] = {
        {"one colour", 7, 3, 1, 4, 3},
        {"16 shades, a frame's size", 160, 100, 16, 4, 3},
        {"odd width: the last half byte of a row", 161, 5, 16, 4, 3},
        {"17 colours", 64, 64, 17, 8, 3},
        {"256 colours", 64, 64, 256, 8, 3},
        {"257 colours", 64, 64, 257, 8, 2},
        {"a full-colour texture", 256, 256, 65536, 8, 2},
        {"one pixel", 1, 1, 1, 4, 3},
    };
    TempDir dir;
    PngWriter writer{};
    std::mt19937 random(7);
    for (const PngCase& c : cases) {
        // Colours with their top byte set too: it is not part of the picture.
        std::vector<uint32_t> colours(c.colours);
        for (uint32_t k = 0; k < c.colours; ++k) {
            colours[k] = (k * 0x9E3779B1u & 0xFFFFFF) | (random() & 0xFF000000u);
        }
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width * c.height));
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Every colour at least once, then at random, in runs and alone.
            pixels[i] = colours[i < colours.size() ? i : random() % c.colours];
        }
        const std::string path = (dir.path / "p.png").string();
        ASSERT_TRUE(pngEncode(writer, c.width, c.height, pixels.data())) << c.name;
        ASSERT_TRUE(writeFile(writer.file, path)) << c.name;
        // IHDR: bit depth at byte 24, colour type at 25.
        EXPECT_EQ(writer.file.at(24), c.depth) << c.name;
        EXPECT_EQ(writer.file.at(25), c.colourType) << c.name;
        int32_t w = 0, h = 0;
        std::vector<uint32_t> read;
        ASSERT_TRUE(readPicturePng(path, w, h, read)) << c.name;
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(read[i], pixels[i] & 0xFFFFFF) << c.name << " pixel " << i;
        }
    }
    pngWriterFree(writer);
}

TEST(PngWriter, AFileThatCannotBeWrittenIsReportedAndNotLeftHalfDone)
{
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    PngWriter writer{};
    const uint32_t pixel = 0x123456;
    ASSERT_TRUE(pngEncode(writer, 1, 1, &pixel));
    errno = 0;
    EXPECT_FALSE(writeFile(writer.file, (dir.path / "file" / "p.png").string()));
    EXPECT_EQ(errno, ENOTDIR);
    pngWriterFree(writer);
}

}  // namespace
