// option_texts manual|completion TEMPLATE — the manual page or the bash completion with the options
// the parser takes, written from their rows (commandLineOptions), so that whoever adds an option to a
// backend's record writes what the page and the completion say of it in the same place.
//
// The manual page's template holds the comment line `manualPlace` where the entries go, one .TP each.  The
// completion's holds @OPTIONS@ where the list of options goes, and a line `@VALUES@` where the cases go
// that complete each option's value.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/options.h"

namespace {

const std::string manualPlace = ".\\\" The options, from the rows of the parser (tools/option_texts).\n";

bool replaceOnce(std::string& text, const std::string& marker, const std::string& with)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, marker.size(), with);
    return true;
}

std::string manualEntries()
{
    std::string out;
    for (const OptionName& o : commandLineOptions()) {
        out += ".TP\n" + std::string(o.manual);
    }
    return out;
}

std::string optionList()
{
    std::string out;
    for (const OptionName& o : commandLineOptions()) {
        out += (out.empty() ? "" : " ") + o.name;
    }
    return out;
}

// A case for every value that can be completed; the values that are numbers, together, offer nothing.
std::string valueCases()
{
    std::string out;
    std::string numbers;
    for (const OptionName& o : commandLineOptions()) {
        if (!o.takesValue) {
            continue;
        }
        if (o.completion == nullptr) {
            numbers += (numbers.empty() ? "" : " | ") + o.name;
            continue;
        }
        const std::string how = o.completion;
        out += "        " + o.name + ")\n";
        if (how == "-d" || how == "-f") {
            out += "            compopt -o filenames\n";
        }
        out += "            mapfile -t COMPREPLY < <(compgen " + how + " -- \"$cur\")\n"
               "            return\n"
               "            ;;\n";
    }
    if (!numbers.empty()) {
        out += "        " + numbers + ")\n"
               "            return  # a number: nothing to offer\n"
               "            ;;\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "manual" && kind != "completion") {
        std::fputs("usage: option_texts manual|completion TEMPLATE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "option_texts: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const bool filled = kind == "manual" ? replaceOnce(text, manualPlace, manualEntries())
                                         : replaceOnce(text, "@OPTIONS@", optionList()) &&
                                               replaceOnce(text, "@VALUES@\n", valueCases());
    if (!filled) {
        std::fprintf(stderr, "option_texts: %s has no place for the options\n", argv[2]);
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return std::ferror(stdout) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
