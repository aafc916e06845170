// The texture files as a careless user leaves them: a FIFO, a symlink, a directory of the name, a full
// disk.  The program must never hang, never write through a link, never leave a partial file under a
// texture's name, say in one line what it could not save, and show the presentation all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t textureFileBytes = 196626;

std::string textureName(int n)
{
    return "texmap" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".tga";
}

// The program with the marker file in `textures`, recording into `recording` for a tenth of a second;
// bounded, so that a hang fails the test instead of stalling it.
RunResult runWithTextures(const fs::path& textures, const fs::path& recording)
{
    std::ofstream(textures / "netscape.sux");
    return runIn(textures, "LC_ALL=C timeout 300 " + binary() + " --record '" + (recording / "out").string() +
                               "' --seconds 0.1");
}

// The texture file `n` as the program writes it where nothing is in the way.
const std::string& usualTexture(int n)
{
    static const std::vector<std::string> files = [] {
        TempDir textures;
        TempDir recording;
        std::vector<std::string> made;
        EXPECT_EQ(runWithTextures(textures.path, recording.path).status, 0);
        for (int k = 0; k <= 12; ++k) {
            made.push_back(readFile(textures.path / textureName(k)));
            EXPECT_EQ(made.back().size(), textureFileBytes) << k;
        }
        return made;
    }();
    return files[static_cast<size_t>(n)];
}

// The texture file's bytes are the usual ones (a whole file, not merely one of the right size).
bool isTheUsualTexture(const fs::path& file, int n)
{
    return readFile(file) == usualTexture(n);
}

// Nothing of the program's own is left beside the textures but what they are.
std::vector<std::string> leftovers(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".", 0) == 0 && name != ".stdout" && name != ".stderr") {
            names.push_back(name);
        }
    }
    return names;
}

size_t lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TextureFiles, WhatIsNotAFileIsNeitherReadNorWrittenNorWaitedFor)
{
    TempDir dir;
    TempDir recording;
    ASSERT_EQ(mkfifo((dir.path / textureName(5)).c_str(), 0666), 0);
    fs::create_directory(dir.path / textureName(7));
    const RunResult r = runWithTextures(dir.path, recording.path);
    ASSERT_EQ(r.status, 0) << "a FIFO must not stall the start-up\n" << r.err;
    EXPECT_EQ(r.err, "kradulf6: texmap05.tga: not a regular file (not saved)\n"
                     "kradulf6: texmap07.tga: not a regular file (not saved)\n");
    EXPECT_EQ(fs::status(dir.path / textureName(5)).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir.path / textureName(7)));
    for (const int n : {0, 4, 6, 8, 12}) {
        EXPECT_TRUE(isTheUsualTexture(dir.path / textureName(n), n)) << n;
    }
    EXPECT_EQ(leftovers(dir.path), std::vector<std::string>{});
}

TEST(TextureFiles, ASymlinkIsReplacedNotWrittenThrough)
{
    TempDir dir;
    TempDir recording;
    fs::create_symlink("nowhere.tga", dir.path / textureName(2));     // dangling
    std::ofstream(dir.path / "precious.txt") << "keep me";
    fs::create_symlink("precious.txt", dir.path / textureName(3));    // to a file, which is not a texture
    const RunResult r = runWithTextures(dir.path, recording.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // texmap03 pointed at a readable file, so it was imported, not written; texmap02 led nowhere.
    EXPECT_FALSE(fs::exists(dir.path / "nowhere.tga"));
    EXPECT_EQ(fs::symlink_status(dir.path / textureName(2)).type(), fs::file_type::regular);
    EXPECT_TRUE(isTheUsualTexture(dir.path / textureName(2), 2));
    EXPECT_EQ(readFile(dir.path / "precious.txt"), "keep me");
    EXPECT_EQ(leftovers(dir.path), std::vector<std::string>{});
}

// A tmpfs of 1 MiB holds five texture files and part of a sixth.
struct SmallDisk {
    TempDir dir;
    bool mounted = false;
    std::string why;
    SmallDisk()
    {
        const RunResult r = runIn(dir.path, "mount -t tmpfs -o size=1m kradulf6-test '" + dir.path.string() + "'");
        mounted = r.status == 0;
        why = r.err;
    }
    ~SmallDisk()
    {
        if (mounted) {
            runIn("/", "umount '" + dir.path.string() + "'");
        }
    }
};

TEST(TextureFiles, AFullDiskLeavesNoPartialFileAndIsReportedPerFile)
{
    SmallDisk disk;
    if (!disk.mounted) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why;
    }
    TempDir recording;
    const RunResult first = runWithTextures(disk.dir.path, recording.path);
    ASSERT_EQ(first.status, 0) << first.err;
    int saved = 0;
    for (int n = 0; n <= 12; ++n) {
        const fs::path file = disk.dir.path / textureName(n);
        if (fs::exists(file)) {
            EXPECT_TRUE(isTheUsualTexture(file, n)) << n;
            ++saved;
        } else {
            EXPECT_NE(first.err.find("kradulf6: " + textureName(n) + ": No space left on device (not saved)\n"),
                      std::string::npos)
                << first.err;
        }
    }
    EXPECT_GE(saved, 1);
    EXPECT_LE(saved, 5);
    EXPECT_EQ(lines(first.err), static_cast<size_t>(13 - saved)) << first.err;
    EXPECT_EQ(leftovers(disk.dir.path), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(recording.path / "out" / "frame-00000.png")) << "the show went on";

    // The next run imports only whole files; the rest is made again, and again not saved.
    fs::remove_all(recording.path / "out");
    const RunResult second = runWithTextures(disk.dir.path, recording.path);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(lines(second.err), static_cast<size_t>(13 - saved)) << second.err;
    EXPECT_EQ(leftovers(disk.dir.path), std::vector<std::string>{});
}

}  // namespace
