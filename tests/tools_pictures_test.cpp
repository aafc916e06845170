// tools_pictures_test.cpp — the three committed 1-bit pictures (data/*.pbm): their format, the glyph sheet's
// cell rules, the portraits' boxes, and that tools/pictures draws exactly these bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the picture files in data/ as bytes on disk and as pixels. load() checks the length and
// returns a Picture, whose black() finds a pixel behind the header; cell() builds on that to count
// the white pixels of one 32 x 32 glyph cell. The font tests work on those counts, the portrait
// test on single pixels. The last test runs the drawing tool into a temporary directory and
// compares its files with the ones in data/.
constexpr int size = 256;
// These 11 bytes must match exactly, because black() skips just this length; a header with a PBM
// comment line would shift every pixel.
const std::string header = "P4\n256 256\n";
const std::array<const char*, 3> pictureFiles = {"font.pbm", "portrait-large.pbm", "portrait-small.pbm"};

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened yields an empty vector, which the length checks then report.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::filesystem::path committed(const std::string& name)
{
    return std::filesystem::path(KRADULF6_SOURCE_DIR) / "data" / name;
}

// A committed picture: black(x, y) in the PBM convention (the most significant bit is the leftmost pixel).
struct Picture {
    std::vector<uint8_t> bytes;
    bool black(int x, int y) const
    {
        // Pixel (9, 1) has index 265: byte 11 + 33 = 44, bit 7 - 1 = 6.
        return ((bytes[header.size() + static_cast<size_t>(y * size + x) / 8] >> (7 - x % 8)) & 1) != 0;
    }
};

Picture load(const std::string& name)
{
    Picture picture{readFile(committed(name))};
    if (picture.bytes.size() != header.size() + size * size / 8) {
        ADD_FAILURE() << name << " has " << picture.bytes.size() << " bytes";
        picture.bytes.assign(header.size() + size * size / 8, 0xFF);
    }
    return picture;
}

// The glyph sheet's cell k: white pixels per row and column.
struct Cell {
    std::array<int, 32> whiteInRow{}, whiteInColumn{};
    int white = 0;
};

Cell cell(const Picture& font, int k)
{
    Cell c;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Cells run eight to a row: cell 36 starts at x = 32 * 4 = 128, y = 32 * 4 = 128.
            if (!font.black(32 * (k % 8) + x, 32 * (k / 8) + y)) {
                ++c.whiteInRow[static_cast<size_t>(y)];
                ++c.whiteInColumn[static_cast<size_t>(x)];
                ++c.white;
            }
        }
    }
    return c;
}

TEST(Pictures, AreRawPbmOf256By256)
{
    for (const char* name : pictureFiles) {
        const std::vector<uint8_t> bytes = readFile(committed(name));
        // Must stop here on a wrong length, since the next line reads 11 bytes from the start.
        ASSERT_EQ(bytes.size(), header.size() + 8192) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(header.size())), header) << name;
    }
}

TEST(Pictures, FontCellsKeepTheirFrameAndTheSpareCellsAreEmpty)
{
    const Picture font = load("font.pbm");
    for (int k = 0; k < 64; ++k) {
        const Cell c = cell(font, k);
        // The frame is uneven: one row above and below, two columns on the left, one on the right.
        // Counts cannot be negative, so a sum of 0 means that each is 0.
        EXPECT_EQ(c.whiteInRow[0] + c.whiteInRow[31], 0) << "cell " << k;
        EXPECT_EQ(c.whiteInColumn[0] + c.whiteInColumn[1] + c.whiteInColumn[31], 0) << "cell " << k;
        if (k >= 37) {
            EXPECT_EQ(c.white, 0) << "cell " << k;
        }
    }
}

TEST(Pictures, LettersAndDigitsAreCapHighAndDistinct)
{
    const Picture font = load("font.pbm");
    std::vector<Cell> cells;
    // Stops before cell 36, the bar, which does not reach the cap line.
    for (int k = 0; k < 36; ++k) {
        cells.push_back(cell(font, k));
        const Cell& c = cells.back();
        // Rows 1 and 30 are the cap line and the baseline: every letter and digit reaches both.
        EXPECT_GT(c.whiteInRow[1], 0) << "cell " << k;
        EXPECT_GT(c.whiteInRow[30], 0) << "cell " << k;
        // Strokes about 4 wide over a 30-row glyph: far from empty, far from filled.
        EXPECT_GT(c.white, 100) << "cell " << k;
        EXPECT_LT(c.white, 450) << "cell " << k;
    }
    for (int a = 0; a < 36; ++a) {
        for (int b = a + 1; b < 36; ++b) {
            bool same = true;
            // Compares the inside of the frame and leaves both loops at the first differing pixel;
            // one such pixel is enough to tell two glyphs apart.
            for (int y = 1; y <= 30 && same; ++y) {
                for (int x = 2; x <= 30 && same; ++x) {
                    same = font.black(32 * (a % 8) + x, 32 * (a / 8) + y) == font.black(32 * (b % 8) + x, 32 * (b / 8) + y);
                }
            }
            EXPECT_FALSE(same) << "cells " << a << " and " << b << " are the same glyph";
        }
    }
}

TEST(Pictures, TheBarLiesOnRows28To30)
{
    const Cell bar = cell(load("font.pbm"), 36);
    for (int y = 0; y < 32; ++y) {
        if (y >= 28 && y <= 30) {
            // At least 21 of the 29 columns inside the frame must be white in each of the three
            // rows.
            EXPECT_GT(bar.whiteInRow[static_cast<size_t>(y)], 20) << "row " << y;
        } else {
            EXPECT_EQ(bar.whiteInRow[static_cast<size_t>(y)], 0) << "row " << y;
        }
    }
}

TEST(Pictures, PortraitsStayInTheirBoxes)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
    };
    // Corners are inclusive and given as x0, y0, x1, y1.
    for (const Case& c : {Case{"portrait-large.pbm", 8, 5, 113, 162}, Case{"portrait-small.pbm", 8, 6, 61, 100}}) {
        const Picture picture = load(c.name);
        int inkInBox = 0, inkOutside = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (picture.black(x, y)) {
                    const bool inBox = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                    ++(inBox ? inkInBox : inkOutside);
                }
            }
        }
        EXPECT_EQ(inkOutside, 0) << c.name;
        // A drawing on white paper: a good share of ink, much of the box left white.
        const int area = (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
        // For the large portrait the area is 106 * 158 = 16748, so the ink must lie between 3350
        // and 11722 pixels.
        EXPECT_GT(inkInBox, area / 5) << c.name;
        EXPECT_LT(inkInBox, area * 7 / 10) << c.name;
    }
}

TEST(Pictures, TheToolDrawsExactlyTheCommittedFiles)
{
    // The process id keeps test runs at the same time out of each other's directory.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("kradulf6-pictures-" + std::to_string(getpid()));
    std::filesystem::create_directories(out);
    const std::string command = std::string(KRADULF6_PICTURES_TOOL) + " '" + out.string() + "'";
    // Without a successful run there is nothing to compare, so the test ends here and the
    // directory stays behind.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : pictureFiles) {
        // Comparing inside EXPECT_TRUE keeps the bytes out of the failure message, which then just
        // names the file.
        EXPECT_TRUE(readFile(out / name) == readFile(committed(name))) << name << " differs from a fresh drawing";
    }
    std::filesystem::remove_all(out);
}

}  // namespace
