// build_layers_test.cpp — the folders of the program stay in layers.  The build lists them from the
// bottom up (KRADULF6_LAYERS in CMakeLists.txt) and links each folder's library to the one below; here
// every #include of every folder is read, and one that names a folder above its own fails.  An order
// with no upward include has no cycle.  The core (base and above) sees the machine only through
// platform/platform.h, never a backend's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = KRADULF6_SOURCE_DIR;

// The executable's entry: the command line, above every folder although it sits in platform/.
const fs::path executableEntry = fs::path("platform") / "main.cpp";

std::vector<std::string> layerOrder()
{
    std::istringstream in(KRADULF6_LAYERS);
    std::vector<std::string> layers;
    for (std::string layer; in >> layer;) {
        layers.push_back(layer);
    }
    return layers;
}

struct Include {
    std::string file;    // relative to the source directory
    int line;
    std::string header;  // as written between the quotes
};

std::string folderOf(const std::string& header)
{
    const size_t slash = header.find('/');
    return slash == std::string::npos ? std::string() : header.substr(0, slash);
}

// The header of a line `#include "header"` (spaces allowed around the "#"), or "" for any other line.
std::string quotedInclude(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') {
        return "";
    }
    const size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

std::vector<Include> includesOfFolder(const std::string& folder)
{
    std::vector<Include> includes;
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceDir / folder)) {
        const fs::path path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) {
            continue;
        }
        const fs::path relative = fs::relative(path, sourceDir);
        if (relative == executableEntry) {
            continue;
        }
        std::ifstream in(path);
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            if (const std::string header = quotedInclude(text); !header.empty()) {
                includes.push_back({relative.string(), line, header});
            }
        }
    }
    return includes;
}

// Why an include breaks the layers, or "" when it keeps them.  `layers` is the order from the bottom.
std::string layerFault(const std::vector<std::string>& layers, const std::string& fromFolder, const std::string& header)
{
    const std::string to = folderOf(header);
    const auto position = [&](const std::string& folder) { return std::find(layers.begin(), layers.end(), folder); };
    if (to.empty()) {
        return "names no folder (write \"folder/header\")";
    }
    if (position(to) == layers.end()) {
        return "names " + to + ", which is not a folder of the program";
    }
    if (position(to) > position(fromFolder)) {
        return "reaches up from " + fromFolder + " to " + to;
    }
    const bool core = position(fromFolder) > position("platform");
    if (core && to == "platform" && header != "platform/platform.h") {
        return "is a platform header the core must not see (only platform/platform.h)";
    }
    return "";
}

TEST(BuildLayers, TheRuleTellsEachKindOfInclude)
{
    const std::vector<std::string> layers = {"fpu", "platform", "base", "display", "scenes"};
    struct Case {
        const char* from;
        const char* header;
        bool keeps;
    };
    const Case cases[] = {
        {"scenes", "display/display.h", true},     // down
        {"display", "display/display.h", true},    // its own
        {"display", "scenes/scenes.h", false},     // up
        {"base", "platform/platform.h", true},     // the core's view of the machine
        {"base", "platform/pc.h", false},          // a backend's header
        {"platform", "platform/pc.h", true},       // the platform's own
        {"platform", "base/base.h", false},        // the machine knows nothing of the program
        {"display", "screen_setup.h", false},      // no folder
        {"display", "tests/golden.h", false},      // not a folder of the program
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layerFault(layers, c.from, c.header).empty(), c.keeps) << c.from << " including " << c.header;
    }
}

TEST(BuildLayers, NoFolderIncludesOneAboveItOrABackendHeader)
{
    const std::vector<std::string> layers = layerOrder();
    ASSERT_GE(layers.size(), 2u);
    for (const std::string& folder : layers) {
        const std::vector<Include> includes = includesOfFolder(folder);
        EXPECT_FALSE(includes.empty()) << folder << "/ has no includes to check: is the source directory right?";
        for (const Include& include : includes) {
            const std::string fault = layerFault(layers, folder, include.header);
            EXPECT_TRUE(fault.empty()) << include.file << ":" << include.line << ": #include \"" << include.header << "\" "
                                 << fault;
        }
    }
}

// A new folder of sources has to take its place in the order, or nothing would check it.
TEST(BuildLayers, EveryFolderOfSourcesHasItsPlaceInTheOrder)
{
    const std::vector<std::string> layers = layerOrder();
    const std::set<std::string> outside = {"tests", "bench", "tools", "fuzz"};  // not part of the program
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceDir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.starts_with('.') || name.starts_with("build") || outside.contains(name)) {
            continue;
        }
        const bool hasSources = std::any_of(fs::directory_iterator(entry.path()), fs::directory_iterator(),
                                            [](const fs::directory_entry& e) {
                                                return e.path().extension() == ".cpp" || e.path().extension() == ".h";
                                            });
        if (hasSources) {
            EXPECT_NE(std::find(layers.begin(), layers.end(), name), layers.end())
                << name << "/ holds sources but is not in KRADULF6_LAYERS";
        }
    }
}

}  // namespace
