// host_files_test.cpp — the host's files by name, the same on Linux and on Windows (under Wine): bytes
// go out and come back unchanged, names are UTF-8 whatever the system's code page, a rename replaces
// the file it lands on, and only a regular file opens for reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// A directory of its own under the system's temporary one, removed with everything in it.
struct ScratchDirectory {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kradulf6-host-" + std::to_string(processId()) + "-" +
                                  testing::UnitTest::GetInstance()->current_test_info()->name());
    ScratchDirectory() { std::filesystem::create_directories(path); }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    // Joined as bytes: std::filesystem::path would take a narrow name in the system's code page on
    // Windows, not in UTF-8.
    std::string operator/(const std::string& name) const { return path.string() + "/" + name; }
};

std::string writeFile(const std::string& path, const std::string& bytes, CreateMode how)
{
    const int fd = createFile(path.c_str(), how);
    if (fd < 0) {
        return "cannot create";
    }
    const bool written = writeFully(fd, bytes.data(), bytes.size());
    return close(fd) == 0 && written ? "" : "cannot write";
}

std::string readFile(const std::string& path)
{
    const int fd = openRegularFile(path.c_str());
    if (fd < 0) {
        return "(cannot open)";
    }
    std::string bytes;
    char buffer[256];
    for (int n; (n = static_cast<int>(read(fd, buffer, sizeof buffer))) > 0;) {
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

// A PNG's signature and a WAV's sizes hold 0x0A, 0x0D and 0x1A, which a text-mode file would change
// (every 0x0A written as 0x0D 0x0A, reading stopped at 0x1A).
TEST(HostFiles, BytesComeBackAsTheyWereWritten)
{
    const ScratchDirectory dir;
    const std::string bytes("\x89PNG\r\n\x1a\n\0\n\r\n\x1a\xff", 15);
    for (const CreateMode how : {CreateMode::replacing, CreateMode::exclusive}) {
        const std::string name = dir / (how == CreateMode::replacing ? "replacing" : "exclusive");
        ASSERT_EQ(writeFile(name, bytes, how), "");
        EXPECT_EQ(readFile(name), bytes);
    }
}

TEST(HostFiles, NamesAreUtf8)
{
    const ScratchDirectory dir;
    for (const std::string name : {"plain.tga", "zürich-€.wav", "запись", "録画 1.png"}) {
        ASSERT_EQ(writeFile(dir / name, name, CreateMode::replacing), "") << name;
        EXPECT_EQ(readFile(dir / name), name) << name;
        ASSERT_TRUE(makeDirectory((dir / (name + ".d")).c_str())) << name;
    }
    std::vector<std::string> names;
    ASSERT_TRUE(directoryNames(dir.path.string().c_str(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain.tga", "plain.tga.d", "zürich-€.wav", "zürich-€.wav.d", "запись",
                                               "запись.d", "録画 1.png", "録画 1.png.d"}));
}

TEST(HostFiles, ARenameReplacesTheFileItLandsOn)
{
    const ScratchDirectory dir;
    ASSERT_EQ(writeFile(dir / "texmap00.tga", "old", CreateMode::replacing), "");
    ASSERT_EQ(writeFile(dir / ".texmap00.tga.1", "new", CreateMode::exclusive), "");
    EXPECT_TRUE(replaceFile((dir / ".texmap00.tga.1").c_str(), (dir / "texmap00.tga").c_str()));
    EXPECT_EQ(readFile(dir / "texmap00.tga"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / ".texmap00.tga.1"));
}

TEST(HostFiles, OnlyWhatIsThereOrAFileIsReplacedOrOpened)
{
    const ScratchDirectory dir;
    ASSERT_EQ(writeFile(dir / "file", "x", CreateMode::replacing), "");
    ASSERT_TRUE(makeDirectory((dir / "directory").c_str()));
    EXPECT_TRUE(makeDirectory((dir / "directory").c_str())) << "one that is there counts as made";
    EXPECT_TRUE(replaceableName((dir / "nothing").c_str()));
    EXPECT_TRUE(replaceableName((dir / "file").c_str()));
    EXPECT_FALSE(replaceableName((dir / "directory").c_str()));
    EXPECT_LT(openRegularFile((dir / "directory").c_str()), 0);
    EXPECT_LT(openRegularFile((dir / "nothing").c_str()), 0);
    EXPECT_LT(createFile((dir / "file").c_str(), CreateMode::exclusive), 0) << "exclusive: the name is taken";
    EXPECT_TRUE(removeFile((dir / "file").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir / "file"));
}

// A positioned write leaves the place of the next write where it was: the WAV header is rewritten
// while the samples go on after it.
TEST(HostFiles, APositionedWriteLeavesThePositionAlone)
{
    const ScratchDirectory dir;
    const int fd = createFile((dir / "audio.wav").c_str(), CreateMode::replacing);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeFully(fd, "....samples", 11));
    ASSERT_TRUE(writeAt(fd, "RIFF", 4, 0));
    ASSERT_TRUE(writeFully(fd, "+more", 5));
    close(fd);
    EXPECT_EQ(readFile(dir / "audio.wav"), "RIFFsamples+more");
}

}  // namespace
