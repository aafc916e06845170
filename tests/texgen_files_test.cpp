// texgen_files_test.cpp — the texture files: the marker, export and import, their layout and
// numbering, and the program itself writing and then loading all thirteen.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/data.h"
#include "texgen_fixture.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector and no error, so the size checks of the
// callers also catch a missing file.
std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file or replaces its contents; an empty vector makes an empty file, which is how the
// marker is written. The stream is a temporary, so the file is closed before the function returns.
void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Each test works in a directory of its own, the current directory of the texture files.
class TexgenFiles : public TexgenTest {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/kradulf6-texgen-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        fs::current_path(directory);
        TexgenTest::SetUp();
    }
    void TearDown() override
    {
        // The process leaves the directory before it is deleted, so the next test starts from a
        // current directory that still exists.
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    // Creates the marker and lets the generator find it. The marker's name is relative, so this
    // depends on SetUp having changed the directory.
    void enableFiles()
    {
        writeFile("netscape.sux", {});
        testTextureFileMarker();
        ASSERT_TRUE(textureGenerator.textureFilesEnabled);
    }
    fs::path previous;
    fs::path directory;
};

TEST_F(TexgenFiles, MarkerAbsentOrNotAFile)
{
    testTextureFileMarker();
    EXPECT_FALSE(textureGenerator.textureFilesEnabled);
    // A directory with the marker's name must not switch the files on.
    fs::create_directory("netscape.sux");
    testTextureFileMarker();
    EXPECT_FALSE(textureGenerator.textureFilesEnabled);
    // Without the switch nothing is read or written.
    std::vector<PixelRGB> texture(texturePixels);
    const std::string console = captureConsole([&] { runTextureScript(makeScript({{31, 0}}), texture.data()); });
    EXPECT_EQ(console, progressDot);
    EXPECT_FALSE(fs::exists("texmap00.tga"));
}

// Pins the TGA format byte by byte: uncompressed true colour (type 2), 256 x 256 with each size
// stored low byte first as 0, 1, and 24 bits per pixel.
TEST_F(TexgenFiles, ExportLayout)
{
    fillTestPicture(layer(0), 1);
    exportTexture(layer(0));
    const std::vector<uint8_t> file = readFile("texmap00.tga");
    ASSERT_EQ(file.size(), textureFileBytes);
    const std::vector<uint8_t> header(file.begin(), file.begin() + 18);
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0}));
    struct Case {
        uint32_t x, y;
        size_t offset;
    };
    // Rows are stored from the bottom up, 768 bytes each, so pixel (x, y) begins at 18 + (255 - y)
    // * 768 + 3 * x. For (7, 100) that is 18 + 155 * 768 + 21 = 119079.
    for (const Case& c : {Case{0, 0, 18 + 255 * 768}, Case{0, 255, 18}, Case{255, 255, 18 + 255 * 3},
                          Case{7, 100, 18 + 155 * 768 + 21}}) {
        const PixelRGB p = at(layer(0), c.x, c.y);
        // The lowest byte of the pixel comes first, which is TGA's order of blue, green, red.
        EXPECT_EQ(file[c.offset], p & 0xFF);
        EXPECT_EQ(file[c.offset + 1], p >> 8 & 0xFF);
        EXPECT_EQ(file[c.offset + 2], p >> 16 & 0xFF);
    }
    EXPECT_EQ(std::string(textureGenerator.textureFileName.data()), "texmap01.tga");
}

TEST_F(TexgenFiles, RoundTripDropsOnlyTheTopByte)
{
    fillTestPicture(layer(0), 2);
    exportTexture(layer(0));
    // The export moved the name on to texmap01, so it is set back to read the same file.
    textureGenerator.textureFileName = {"texmap00.tga"};
    // The fill has a non-zero top byte, so the comparison also shows that the import writes all
    // four bytes of every pixel.
    std::vector<PixelRGB> texture(texturePixels, 0xDEADBEEF);
    std::string console;
    console = captureConsole([&] { EXPECT_TRUE(importTexture(texture.data())); });
    EXPECT_EQ(console, importSquare);
    for (uint32_t i = 0; i < texturePixels; ++i) {
        ASSERT_EQ(texture[i], layer(0)[i] & 0xFFFFFF) << i;
    }
    EXPECT_EQ(std::string(textureGenerator.textureFileName.data()), "texmap01.tga");
    // An absent file: false, no mark, the number stays.
    console = captureConsole([&] { EXPECT_FALSE(importTexture(texture.data())); });
    EXPECT_EQ(console, "");
    EXPECT_EQ(std::string(textureGenerator.textureFileName.data()), "texmap01.tga");
}

TEST_F(TexgenFiles, ShortFilesReadAsBlackWhereTheyEnd)
{
    // First fill transferBuffer with a texture, so that stale bytes would show.
    fillTestPicture(layer(0), 3);
    exportTexture(layer(0));
    std::vector<uint8_t> file = readFile("texmap00.tga");
    file.resize(18 + 768 * 2 + 5);  // the bottom two rows and a pixel and two thirds
    // The export above left the name at texmap01, so the two imports below read these two files in
    // turn without a reset.
    writeFile("texmap01.tga", file);
    writeFile("texmap02.tga", {0, 0, 2});  // not even a header
    std::vector<PixelRGB> texture(texturePixels, 0xDEADBEEF);
    ASSERT_TRUE(importTexture(texture.data()));
    EXPECT_EQ(at(texture.data(), 255, 254), at(layer(0), 255, 254) & 0xFFFFFF);
    EXPECT_EQ(at(texture.data(), 0, 253), at(layer(0), 0, 253) & 0xFFFFFF);
    // The last two of the five extra bytes are the blue and green of pixel 1 in row 253. Its red
    // is missing and reads as 0, hence the mask 0x00FFFF.
    EXPECT_EQ(at(texture.data(), 1, 253), at(layer(0), 1, 253) & 0x00FFFF);
    EXPECT_EQ(at(texture.data(), 2, 253), 0u);
    EXPECT_EQ(at(texture.data(), 100, 0), 0u);
    // Even a file shorter than the header counts as present: the import succeeds and the whole
    // texture is black.
    ASSERT_TRUE(importTexture(texture.data()));
    EXPECT_TRUE(std::all_of(texture.begin(), texture.end(), [](PixelRGB p) { return p == 0; }));
}

TEST_F(TexgenFiles, ImportTakesPrecedenceAndRejectedScriptsKeepTheirNumber)
{
    enableFiles();
    std::vector<PixelRGB> texture(texturePixels);
    const auto script = makeScript({{4, 0}});
    std::string console = captureConsole([&] {
        runTextureScript(script, texture.data());                       // texmap00: generated
        runTextureScript(std::vector<uint8_t>{'A', 'T', 'X', 0}, texture.data());  // rejected: no file
        runTextureScript(makeScript({{31, 0}}), texture.data());         // texmap01
    });
    // One dot for each of the two accepted scripts, which have one instruction each; the rejected
    // script prints nothing.
    EXPECT_EQ(console, progressDot + progressDot);
    EXPECT_TRUE(fs::exists("texmap00.tga"));
    EXPECT_TRUE(fs::exists("texmap01.tga"));
    EXPECT_FALSE(fs::exists("texmap02.tga"));
    // Again from the start: both are loaded, the scripts do not run, nothing is written.
    textureGenerator.textureFileName = {"texmap00.tga"};
    fillTestPicture(layer(0), 4);
    const PixelRGB layerPixel = layer(0)[0];
    // Dated an hour back, so that a rewrite shows whatever the file system's clock granularity.
    const auto modified = fs::last_write_time("texmap00.tga") - std::chrono::hours(1);
    fs::last_write_time("texmap00.tga", modified);
    console = captureConsole([&] {
        // The scripts run in the opposite order on purpose: the file number alone decides what is
        // loaded, so the second call receives texmap01 although its script made texmap00.
        runTextureScript(makeScript({{31, 0}}), texture.data());
        runTextureScript(script, texture.data());
    });
    EXPECT_EQ(console, importSquare + importSquare);
    EXPECT_EQ(texture[0], 0xFFFFFFu);  // texmap01: the inversion of black, without its top byte
    EXPECT_EQ(layer(0)[0], layerPixel) << "an import does not touch the layers";
    EXPECT_EQ(fs::last_write_time("texmap00.tga"), modified);
}

TEST_F(TexgenFiles, NumbersCarryIntoTheTensDigitOnly)
{
    enableFiles();
    // 09 to 10 shows the carry; 99 to 00 shows that it stops at two digits and leaves the letters
    // before them alone.
    textureGenerator.textureFileName = {"texmap09.tga"};
    exportTexture(layer(0));
    EXPECT_EQ(std::string(textureGenerator.textureFileName.data()), "texmap10.tga");
    textureGenerator.textureFileName = {"texmap99.tga"};
    exportTexture(layer(0));
    EXPECT_EQ(std::string(textureGenerator.textureFileName.data()), "texmap00.tga");
    // A name that cannot be created still uses up its number.
    fs::create_directory("texmap00.tga");
    exportTexture(layer(0));
    EXPECT_EQ(std::string(textureGenerator.textureFileName.data()), "texmap01.tga");
    EXPECT_TRUE(fs::is_directory("texmap00.tga"));
}

// ----- the program ----------------------------------------------------------------------------------

struct ProgramRun {
    // The value std::system returns; 0 means that both the cd and the program succeeded.
    int status;
    std::string console;
};

// Runs the real binary through the shell inside the given directory, where it looks for the marker
// and the texture files and puts its recording. Both output streams go to files there, so the
// error output stays out of the console text that is compared. A second run in the same directory
// overwrites both.
ProgramRun runProgram(const fs::path& directory)
{
    const std::string command = "cd '" + directory.string() + "' && LC_ALL=C '" KRADULF6_BINARY
                                "' --record out --seconds 0.1 > console.txt 2> errors.txt";
    ProgramRun run;
    run.status = std::system(command.c_str());
    const std::vector<uint8_t> console = readFile(directory / "console.txt");
    run.console.assign(console.begin(), console.end());
    return run;
}

// Zero-padded to two digits, so 5 gives texmap05.tga; meant for 0 to 99.
std::string fileName(int n)
{
    return "texmap" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".tga";
}

std::string repeated(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += text;
    }
    return out;
}

// The line end is line feed first, then carriage return; the tests compare the console byte for
// byte, so the order matters.
const std::string creditLine = "kradulf6:random bagger door verscheidene botte lieden\n\r";

// Progress marks (three bytes of UTF-8 each) as the 80-column console shows them: lines of 80, and
// the last line ended by the mode set that follows.
std::string onConsole(const std::string& marks)
{
    constexpr size_t lineBytes = 80 * 3;
    std::string out;
    // 197 marks are 591 bytes and become lines of 80, 80 and 37 marks; substr shortens the last
    // one. Cutting at multiples of 240 bytes never splits a mark, because both kinds take three.
    for (size_t at = 0; at < marks.size(); at += lineBytes) {
        out += marks.substr(at, lineBytes) + "\n\r";
    }
    return out;
}

TEST_F(TexgenFiles, TheProgramWithoutTheMarker)
{
    const ProgramRun run = runProgram(directory);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.console, creditLine + onConsole(repeated(progressDot, 197)) + "dork!\n\r");
    EXPECT_FALSE(fs::exists(fileName(0)));
}

TEST_F(TexgenFiles, TheProgramWithTheMarker)
{
    writeFile("netscape.sux", {});
    ProgramRun first = runProgram(directory);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.console, creditLine + onConsole(repeated(progressDot, 197)) + "dork!\n\r");
    std::vector<std::vector<uint8_t>> files;
    // Thirteen files numbered from 0; the check after the loop shows that no fourteenth was
    // written.
    for (int n = 0; n <= 12; ++n) {
        files.push_back(readFile(fileName(n)));
        EXPECT_EQ(files.back().size(), textureFileBytes) << fileName(n);
    }
    EXPECT_FALSE(fs::exists(fileName(13)));
    const std::vector<uint8_t> firstFrame = readFile("out/frame-00000.png");

    // The old recording goes first, so that the frame compared below can only come from the second
    // run.
    fs::remove_all("out");
    ProgramRun second = runProgram(directory);
    ASSERT_EQ(second.status, 0);
    // One square per texture and no dots: all thirteen were loaded and no script ran.
    EXPECT_EQ(second.console, creditLine + onConsole(repeated(importSquare, 13)) + "dork!\n\r");
    // Loading the textures instead of generating them must not change the picture by a single
    // byte.
    EXPECT_EQ(readFile("out/frame-00000.png"), firstFrame);

    // Without texmap05 (IntroTextures[4], script 5 of 14 instructions) only that one is made again.
    fs::remove(fileName(5));
    fs::remove_all("out");
    ProgramRun third = runProgram(directory);
    ASSERT_EQ(third.status, 0);
    std::string mixed;
    for (int n = 0; n <= 12; ++n) {
        // The fourteen dots appear at the place of the sixth texture, between five squares and
        // seven more: 26 marks, which fit on one line.
        mixed += n == 5 ? repeated(progressDot, 14) : importSquare;
    }
    EXPECT_EQ(third.console, creditLine + onConsole(mixed) + "dork!\n\r");
    // The file made again equals the first one, although the textures before it were loaded this
    // time and not generated.
    EXPECT_EQ(readFile(fileName(5)), files[5]);
}

}  // namespace
