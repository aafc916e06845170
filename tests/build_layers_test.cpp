// build_layers_test.cpp — the folders of the program stay in layers.  The build lists them from the
// bottom up (KRADULF6_LAYERS in CMakeLists.txt) and links each folder's library to the one below; here
// every #include of every folder is read, and one that names a folder above its own fails.  An order
// with no upward include has no cycle.  Beside the order: a backend (KRADULF6_BACKENDS) includes no other
// backend, the machine below the backends (the emulated PC, the sound, the host) includes none, and the
// core (base up to startup) sees the machine only through platform/platform.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = KRADULF6_SOURCE_DIR;

// The core's lowest and highest folders, and the one header of the machine it includes.
const std::string coreBottom = "base";
const std::string coreTop = "startup";
const std::string coreViewOfTheMachine = "platform/platform.h";

std::vector<std::string> wordsOf(const char* list)
{
    std::istringstream in(list);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The folders from the bottom up, and which of them are backends.
struct Layers {
    std::vector<std::string> order;
    std::set<std::string> backends;
};

Layers programLayers()
{
    const std::vector<std::string> backends = wordsOf(KRADULF6_BACKENDS);
    return {wordsOf(KRADULF6_LAYERS), {backends.begin(), backends.end()}};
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

// Why an include breaks the layers, or "" when it keeps them.
std::string layerFault(const Layers& layers, const std::string& fromFolder, const std::string& header)
{
    const std::string to = folderOf(header);
    const auto position = [&](const std::string& folder) {
        return std::find(layers.order.begin(), layers.order.end(), folder) - layers.order.begin();
    };
    const auto known = [&](const std::string& folder) {
        return position(folder) < static_cast<std::ptrdiff_t>(layers.order.size());
    };
    if (to.empty()) {
        return "names no folder (write \"folder/header\")";
    }
    if (!known(to)) {
        return "names " + to + ", which is not a folder of the program";
    }
    if (position(to) > position(fromFolder)) {
        return "reaches up from " + fromFolder + " to " + to;
    }
    const bool fromBackend = layers.backends.contains(fromFolder);
    const bool toBackend = layers.backends.contains(to);
    if (fromBackend && toBackend && to != fromFolder) {
        return "is the backend " + to + "'s, and a backend stands alone: it never includes another";
    }
    const bool fromCore = known(coreBottom) && known(coreTop) && position(fromFolder) >= position(coreBottom) &&
                          position(fromFolder) <= position(coreTop);
    const bool toMachine = position(to) < position(coreBottom) && to != "fpu";
    if (fromCore && toMachine && header != coreViewOfTheMachine) {
        return "is the machine's, and the core sees the machine only through " + coreViewOfTheMachine;
    }
    if (!fromBackend && toBackend && position(fromFolder) < position(coreBottom)) {
        return "is the backend " + to + "'s, and the machine below the backends reaches one only through its hooks";
    }
    return "";
}

TEST(BuildLayers, TheRuleTellsEachKindOfInclude)
{
    // A terminal below the PC in this order, so that the rule about the PC and the backends is seen
    // apart from the order's.
    const Layers layers = {{"fpu", "host", "terminal", "platform", "window", "base", "display", "scenes", "startup", "app"},
                           {"terminal", "window"}};
    struct Case {
        const char* from;
        const char* header;
        const char* fault;  // a word of the reason it gives, or "" when the include keeps the layers
    };
    const Case cases[] = {
        {"scenes", "display/display.h", ""},                // down
        {"display", "display/display.h", ""},               // its own
        {"display", "scenes/scenes.h", "reaches up"},       // up
        {"platform", "base/base.h", "reaches up"},          // the machine knows nothing of the program
        {"display", "screen_setup.h", "no folder"},
        {"display", "tests/golden.h", "not a folder"},
        {"base", "platform/platform.h", ""},                // the core's view of the machine
        {"startup", "platform/platform.h", ""},
        {"scenes", "fpu/fpu.h", ""},                        // the arithmetic is not the machine
        {"base", "platform/pc.h", "the core sees"},         // a backend's header
        {"scenes", "host/host.h", "the core sees"},
        {"startup", "window/window.h", "the core sees"},    // a backend, below the core in the order
        {"window", "platform/pc.h", ""},                    // a backend shows the PC
        {"window", "host/host.h", ""},
        {"window", "window/window.h", ""},                  // its own
        {"window", "terminal/terminal.h", "stands alone"},  // another backend, below it in the order
        {"platform", "terminal/terminal.h", "its hooks"},   // the PC reaches a backend through its hooks
        {"platform", "platform/pc.h", ""},                  // the PC's own
        {"app", "terminal/terminal.h", ""},                 // the entry lists the backends
        {"app", "startup/startup.h", ""},
        {"app", "platform/pc.h", ""},
    };
    for (const Case& c : cases) {
        const std::string fault = layerFault(layers, c.from, c.header);
        if (*c.fault == '\0') {
            EXPECT_EQ(fault, "") << c.from << " including " << c.header;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos)
                << c.from << " including " << c.header << ": \"" << fault << "\" should say \"" << c.fault << "\"";
        }
    }
}

TEST(BuildLayers, NoFolderIncludesOneAboveItOrABackendHeader)
{
    const Layers layers = programLayers();
    ASSERT_GE(layers.order.size(), 2u);
    for (const std::string& folder : layers.order) {
        const std::vector<Include> includes = includesOfFolder(folder);
        EXPECT_FALSE(includes.empty()) << folder << "/ has no includes to check: is the source directory right?";
        for (const Include& include : includes) {
            const std::string fault = layerFault(layers, folder, include.header);
            EXPECT_TRUE(fault.empty()) << include.file << ":" << include.line << ": #include \"" << include.header << "\" "
                                 << fault;
        }
    }
}

// A new folder of sources has to take its place in the order, or nothing would check it; and so does
// every backend, the core's ends and the PC, or the rules about them would check nothing.
TEST(BuildLayers, EveryFolderOfSourcesHasItsPlaceInTheOrder)
{
    const Layers program = programLayers();
    const std::vector<std::string>& layers = program.order;
    for (const std::string& folder : program.backends) {
        EXPECT_NE(std::find(layers.begin(), layers.end(), folder), layers.end()) << "the backend " << folder << " is no layer";
    }
    for (const std::string& folder : {coreBottom, coreTop, folderOf(coreViewOfTheMachine)}) {
        EXPECT_NE(std::find(layers.begin(), layers.end(), folder), layers.end()) << folder << " is no layer";
    }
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
