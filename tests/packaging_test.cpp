// What gets installed beside the program: its manual page, bash completion and desktop entry must
// describe the program that is actually built.  Whoever adds, renames or drops an option has to
// update all three; these tests say which one is behind.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "process.h"

namespace {

const std::filesystem::path packaging = std::filesystem::path(KRADULF6_SOURCE_DIR) / "packaging";

std::set<std::string> longOptionsIn(const std::string& text)
{
    static const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z][a-z0-9-]*))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        found.insert((*it)[2]);
    }
    return found;
}

std::string helpText()
{
    TempDir dir;
    const RunResult r = runIn(dir.path, binary() + " --help");
    EXPECT_EQ(r.status, 0);
    return r.out;
}

// The options the manual page documents: the tags of the .TP entries under OPTIONS.  An option whose
// tag is set with .BI (bold name, italic argument) takes an argument.
struct ManOption {
    std::string name;
    bool takesArgument;
};

std::vector<ManOption> manPageOptions()
{
    std::istringstream page(readFile(packaging / "kradulf6.6.in"));
    std::vector<ManOption> options;
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions) {
            continue;
        }
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (tagNext) {
            tagNext = false;
            std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            for (const std::string& name : longOptionsIn(plain)) {
                options.push_back({name, line.rfind(".BI ", 0) == 0});
            }
        }
    }
    return options;
}

std::set<std::string> namesOf(const std::vector<ManOption>& options)
{
    std::set<std::string> names;
    for (const ManOption& o : options) {
        names.insert(o.name);
    }
    return names;
}

// What the bash completion offers for the command line typed so far (the last word being completed).
std::set<std::string> completions(const std::string& words)
{
    TempDir dir;
    const std::string script = "source '" + (packaging / "kradulf6.bash-completion").string() +
                               "'; COMP_WORDS=(kradulf6 " + words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kradulf6; printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::ofstream(dir.path / "script") << script;
    const RunResult done = runIn(dir.path, "bash script");
    EXPECT_EQ(done.status, 0) << done.err;
    std::set<std::string> offered;
    std::istringstream lines(done.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            offered.insert(line);
        }
    }
    return offered;
}

TEST(Packaging, HelpManualPageAndCompletionNameTheSameOptions)
{
    const std::set<std::string> help = longOptionsIn(helpText());
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(namesOf(manPageOptions()), help) << "the manual page's OPTIONS and --help differ";
    EXPECT_EQ(completions("--"), help) << "the bash completion and --help differ";
}

// The documented options are real: the program does not call any of them unknown.  Each is followed by
// an option that surely is unknown, so that the run ends in a usage error before anything is shown.
TEST(Packaging, EveryDocumentedOptionIsAccepted)
{
    TempDir dir;
    const std::string bogus = "--no-such-option-here";
    const std::string unknown = runIn(dir.path, binary() + " " + bogus).err;
    const std::string unknownFirst = unknown.substr(0, unknown.find('\n'));
    ASSERT_NE(unknownFirst.find(bogus), std::string::npos) << unknown;
    for (const ManOption& o : manPageOptions()) {
        const std::string probe = o.takesArgument ? o.name + "=1" : o.name;
        const RunResult r = runIn(dir.path, "env -u DISPLAY -u WAYLAND_DISPLAY ULTRASND=none " + binary() + " " +
                                                probe + " " + bogus);
        std::string expectedIfUnknown = unknownFirst;
        expectedIfUnknown.replace(expectedIfUnknown.find(bogus), bogus.size(), probe);
        EXPECT_EQ(r.err.find(expectedIfUnknown), std::string::npos) << o.name << " is documented but unknown";
    }
}

// After an option that takes an argument, the completion offers no options: it is the argument's turn.
TEST(Packaging, CompletionKnowsWhichOptionsTakeAnArgument)
{
    const std::set<std::string> help = longOptionsIn(helpText());
    for (const ManOption& o : manPageOptions()) {
        const std::set<std::string> offered = completions(o.name + " --");
        if (o.takesArgument) {
            for (const std::string& s : offered) {
                EXPECT_EQ(help.count(s), 0u) << "after " << o.name << " the completion offers " << s;
            }
        } else {
            EXPECT_EQ(offered, help) << "after " << o.name;
        }
    }
}

TEST(Packaging, ManualPageRendersWithoutWarnings)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, "groff -man -Tutf8 -ww -z '" KRADULF6_MANPAGE "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(KRADULF6_MANPAGE).find('@'), std::string::npos) << "a placeholder was left unfilled";
}

TEST(Packaging, DesktopEntryIsValid)
{
    TempDir dir;
    const RunResult r = runIn(dir.path, "desktop-file-validate '" + (packaging / "kradulf6.desktop").string() + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

}  // namespace
