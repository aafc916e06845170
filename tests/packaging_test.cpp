// What gets installed beside the program: its manual page, bash completion and desktop entry must
// describe the program that is actually built.  The page's and the completion's options are written from
// the parser's rows at the build (tools/option_texts), the usage text by hand beside them in each
// backend's record; these tests say which one is behind, and that what was written works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/options.h"
#include "process.h"

namespace {

const std::filesystem::path packaging = std::filesystem::path(KRADULF6_SOURCE_DIR) / "packaging";

// Every "--name" in a text that does not continue a longer word (so "a--b" and "---" are no options).
std::set<std::string> longOptionsIn(const std::string& text)
{
    const auto isNameChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    std::set<std::string> found;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 1)) {
        const bool startsWord = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-');
        if (!startsWord || at + 2 >= text.size() || !(text[at + 2] >= 'a' && text[at + 2] <= 'z')) {
            continue;
        }
        size_t end = at + 2;
        while (end < text.size() && isNameChar(text[end])) {
            ++end;
        }
        found.insert(text.substr(at, end - at));
        at = end - 1;
    }
    return found;
}

// The page's source writes a minus as "\-".
std::string withPlainMinus(std::string line)
{
    for (size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
        line.erase(at, 1);
    }
    return line;
}

std::string helpText()
{
    TempDir dir;
    const RunResult r = runIn(dir.path, binary() + " --help");
    EXPECT_EQ(r.status, 0);
    return r.out;
}

// The options the manual page documents: the tags of the .TP entries under OPTIONS.  An option whose
// tag is set with .BI (bold name, italic value) takes a value.
struct ManOption {
    std::string name;
    bool takesArgument;
};

std::vector<ManOption> manPageOptions()
{
    std::istringstream page(readFile(KRADULF6_MANPAGE));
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
            for (const std::string& name : longOptionsIn(withPlainMinus(line))) {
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
    const std::string script = "source '" + std::string(KRADULF6_COMPLETION) +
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

std::set<std::string> parserOptions()
{
    std::set<std::string> names;
    for (const OptionName& o : commandLineOptions()) {
        names.insert(o.name);
    }
    return names;
}

TEST(Packaging, HelpManualPageAndCompletionNameTheOptionsTheParserTakes)
{
    const std::set<std::string> parser = parserOptions();
    ASSERT_FALSE(parser.empty());
    EXPECT_EQ(longOptionsIn(helpText()), parser) << "--help and the parser differ";
    EXPECT_EQ(longOptionsIn(commandLineUsage()), parser) << "the usage shown on a refusal and the parser differ";
    EXPECT_EQ(namesOf(manPageOptions()), parser) << "the manual page's OPTIONS and the parser differ";
    EXPECT_EQ(completions("--"), parser) << "the bash completion and the parser differ";
}

// The manual page sets the value of an option that takes one, and after such an option the completion
// offers no options: it is the value's turn.
TEST(Packaging, ManualPageAndCompletionKnowWhichOptionsTakeAValue)
{
    const std::set<std::string> parser = parserOptions();
    const std::vector<ManOption> documented = manPageOptions();
    for (const OptionName& o : commandLineOptions()) {
        const auto page = std::find_if(documented.begin(), documented.end(),
                                       [&](const ManOption& m) { return m.name == o.name; });
        if (page != documented.end()) {
            EXPECT_EQ(page->takesArgument, o.takesValue) << "the manual page's tag of " << o.name;
        }
        const std::set<std::string> offered = completions(o.name + " --");
        if (o.takesValue) {
            for (const std::string& s : offered) {
                EXPECT_EQ(parser.count(s), 0u) << "after " << o.name << " the completion offers " << s;
            }
        } else {
            EXPECT_EQ(offered, parser) << "after " << o.name;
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
