// The README's pictures: every one it links is in the repository, and scripts/pictures.sh, the command
// the README names for remaking them, still runs and still makes them pixel for pixel; the web page's
// picture too, from the web build's site (scripts/web-screenshot.py, which pictures.sh --site runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::filesystem::path source = KRADULF6_SOURCE_DIR;

// Made from the web build (pictures.sh --site): not by the quick run, which has no site.
const std::string webPagePicture = "docs/web-page.png";
// A few frames of it in the quick run.
const std::string previewPicture = "docs/preview.webp";

// The repository paths of the pictures the README shows: Markdown images ![...](docs/...) and HTML
// src="docs/...".  A plain link [...](docs/...) is to a page, not a picture.
std::set<std::string> readmePictures()
{
    const std::string readme = readFile(source / "README.md");
    std::set<std::string> pictures;
    for (const std::string opener : {"](docs/", "src=\"docs/"}) {
        for (size_t at = readme.find(opener); at != std::string::npos; at = readme.find(opener, at + 1)) {
            const size_t text = readme.rfind('[', at);
            if (opener[0] == ']' && (text == std::string::npos || text == 0 || readme[text - 1] != '!')) {
                continue;
            }
            const size_t start = at + opener.size() - 5;
            const size_t end = readme.find_first_of(")\" ", start);
            pictures.insert(readme.substr(start, end - start));
        }
    }
    return pictures;
}

// "WIDTHxHEIGHT" of a picture (of an animation's first frame), as ImageMagick reads it.
std::string sizeOf(const std::filesystem::path& picture)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, "identify -format '%wx%h\\n' '" + picture.string() + "[0]'");
    EXPECT_EQ(r.err, "") << picture;
    EXPECT_EQ(r.status, 0) << picture;
    return r.out;
}

// How many pixels of two pictures differ, as ImageMagick's compare counts them ("0": none; a message
// when they cannot be compared, as pictures of two sizes cannot).
std::string differingPixels(const std::filesystem::path& a, const std::filesystem::path& b)
{
    TempDir dir;
    // compare says the count on standard error.
    std::string command = "compare -metric AE '";
    command += a.string();
    command += "' '";
    command += b.string();
    command += "' null: 2>&1";
    return runIn(dir.path, command).out;
}

// The signatures of an animation's frames as whole pictures, as ImageMagick computes them from the pixels.
std::vector<std::string> frameSignatures(const std::filesystem::path& animation)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, "convert '" + animation.string() + "' -coalesce -format '%#\\n' info:");
    EXPECT_EQ(r.status, 0) << animation << ": " << r.err;
    std::vector<std::string> signatures;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        signatures.push_back(line);
    }
    return signatures;
}

TEST(DocsPictures, EveryPictureTheReadmeShowsIsInTheRepository)
{
    const std::set<std::string> pictures = readmePictures();
    ASSERT_FALSE(pictures.empty());
    for (const std::string& picture : pictures) {
        EXPECT_TRUE(std::filesystem::is_regular_file(source / picture)) << picture;
        EXPECT_GT(std::filesystem::file_size(source / picture), 0u) << picture;
    }
}

// A quick run (a preview of a few frames, everything else as in a full one) makes every picture the
// README shows and the icons, pixel for pixel the ones in the repository (the recording is on the
// recorder's virtual clock, so every run makes the same pictures); the preview has a few of the full
// preview's frames, in its order.
TEST(DocsPictures, PicturesCommandRemakesThemFromAShortRecording)
{
    TempDir out;
    const std::filesystem::path build = std::filesystem::path(binary()).parent_path();
    // Appended piece by piece: GCC 12 at -O3 takes `"x" + std::string` for an overlapping copy.
    std::string command = "'";
    command += (source / "scripts/pictures.sh").string();
    command += "' --quick --build '";
    command += build.string();
    command += "' --out '";
    command += out.path.string();
    command += "'";
    const RunResult r = runIn(out.path, command);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string remake = " (scripts/pictures.sh remakes it)";
    for (const std::string& picture : readmePictures()) {
        if (picture == webPagePicture || picture == previewPicture) {
            continue;
        }
        const std::string name = std::filesystem::path(picture).filename().string();
        ASSERT_TRUE(std::filesystem::is_regular_file(out.path / name)) << name << " was not made";
        EXPECT_EQ(differingPixels(out.path / name, source / picture), "0") << "pixels differ from " << picture << remake;
    }
    for (const int size : {48, 96, 192}) {
        const std::string icon = "kradulf6-" + std::to_string(size) + ".png";
        EXPECT_EQ(sizeOf(out.path / icon), std::to_string(size) + "x" + std::to_string(size) + "\n") << icon;
        EXPECT_EQ(differingPixels(out.path / icon, source / "packaging/icons" / icon), "0")
            << "pixels differ from packaging/icons/" << icon << remake;
    }
    // The previews' frames as whole pictures (an animated WebP stores each frame's change only, and
    // img2webp merges a frame into the one before when they are the same), by their pixels' signatures.
    const std::string name = std::filesystem::path(previewPicture).filename().string();
    ASSERT_TRUE(std::filesystem::is_regular_file(out.path / name)) << name << " was not made";
    const std::vector<std::string> quick = frameSignatures(out.path / name);
    const std::vector<std::string> full = frameSignatures(source / previewPicture);
    ASSERT_FALSE(quick.empty());
    auto at = full.begin();
    for (size_t n = 0; n < quick.size(); ++n) {
        at = std::find(at, full.end(), quick[n]);
        ASSERT_NE(at, full.end()) << "the quick preview's frame " << n << " is not a later frame of " << previewPicture
                                  << remake;
    }
}

// The web page in headless Chromium, held on the frame of the three backends' picture
// (docs/three-displays.png): the README's picture pixel for pixel, with no tolerance (the frame is held,
// the page drawn at one device pixel a CSS pixel and the picture stretched by nearest dots, so every run
// makes the same pixels).  Skipped without a web build (scripts/web.sh); the test command makes one.
TEST(DocsPictures, WebPagePictureComesFromTheSite)
{
    const std::filesystem::path site = KRADULF6_WEB_SITE;
    if (!std::filesystem::is_regular_file(site / "kradulf6.wasm")) {
        GTEST_SKIP() << "no web build in " << site << " (scripts/web.sh makes it)";
    }
    TempDir out;
    const std::filesystem::path picture = out.path / "web-page.png";
    // Piece by piece, as above.
    std::string command = "'";
    command += (source / "scripts/web-screenshot.py").string();
    command += "' '";
    command += site.string();
    command += "' '";
    command += picture.string();
    command += "'";
    const RunResult r = runIn(out.path, command);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(differingPixels(picture, source / webPagePicture), "0")
        << "pixels differ from " << webPagePicture << " (scripts/pictures.sh --site remakes it)";
}

}  // namespace
