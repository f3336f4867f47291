// Template files of the stand-in word processor.
#include "platform/wordproc/wp_template.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Converts template files to a WpTemplate and back. The parser goes line by line: a line starting
// with "=" selects a story or defines a macro, other lines collect under the current story, and
// each story is joined at the end. This name table serves both directions, so a new story needs an
// entry here to be read or written.
const struct {
    int story;
    const char *name;
} kStoryNames[] = {
    {kWpMainStory, "main"}, {kWpHeader, "header"}, {kWpFooter, "footer"},
    {kWpFirstHeader, "first-header"}, {kWpFirstFooter, "first-footer"},
};

} // namespace

const char *wp_story_name(int story)
{
    for (const auto &s : kStoryNames)
        if (s.story == story)
            return s.name;
    return "";
}

WpTemplate wp_template_parse(const std::string &text)
{
    WpTemplate out;
    std::map<int, std::vector<std::string>> lines;
    int story = kWpMainStory;
    // Creates the main story even if no line ever reaches it.
    lines[story];
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Files are opened in binary mode, so CRLF line ends keep their carriage return until
        // here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] != '=') {
            lines[story].push_back(line);
            continue;
        }
        std::istringstream words(line.substr(1));
        std::string word;
        words >> word;
        if (word == "macro") {
            std::string name, fails;
            words >> name >> fails;
            std::string reason;
            // The rest of the line is the reason, inner spaces included: "=macro Save fails Disk
            // full" gives the name "Save" and the reason "Disk full".
            std::getline(words, reason);
            if (!reason.empty() && reason[0] == ' ')
                reason.erase(0, 1);
            if (name.empty())
                continue;
            WpMacro &macro = out.macros[name];
            macro.fails = fails == "fails";
            macro.reason = macro.fails && reason.empty() ? "The macro failed." : reason;
            continue;
        }
        // An unknown directive is skipped and the current story goes on; naming a story twice
        // appends to it.
        for (const auto &s : kStoryNames)
            if (word == s.name) {
                story = s.story;
                lines[story];
            }
    }
    for (auto &[code, story_lines] : lines) {
        std::string joined;
        for (size_t i = 0; i < story_lines.size(); i++)
            joined += (i ? "\n" : "") + story_lines[i];
        out.stories[code] = joined;
    }
    return out;
}

std::string wp_template_text(const WpTemplate &templ)
{
    std::string out;
    for (const auto &[code, text] : templ.stories)
        out += std::string("=") + wp_story_name(code) + "\n" + text + "\n";
    for (const auto &[name, macro] : templ.macros)
        out += "=macro " + name + (macro.fails ? " fails " + macro.reason : "") + "\n";
    return out;
}

bool wp_template_read(const std::string &path, WpTemplate &out, std::string &error)
{
    std::string file = path;
#ifndef _WIN32
    // Paths come from Windows applications: "\\" separates as "/" does.
    std::replace(file.begin(), file.end(), '\\', '/');
#endif
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // The message shows the path as given, not the one with changed separators.
        error = "The template could not be opened: " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = wp_template_parse(text.str());
    return true;
}
