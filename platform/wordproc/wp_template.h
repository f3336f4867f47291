// The stand-in word processor's template files: a text format of our own. Lines starting with
// "=" are directives, every other line belongs to the story the last directive opened:
//
//   =main                         the main text (also where text before any directive goes)
//   =header / =footer             the current page's header and footer
//   =first-header / =first-footer the first page's header and footer
//   =macro NAME                   a macro the template holds; "=macro NAME fails TEXT" fails
//                                 with TEXT when run
//
// A story's lines are joined with "\n". A template without a story cannot show it: switching
// the view there fails, as the word processor's does for a document without headers.
#pragma once

#include <map>
#include <string>

// The stories by the view codes that show them.
enum WpStory : int {
    kWpMainStory = 0,
    kWpFirstHeader = 2,
    kWpFirstFooter = 5,
    kWpHeader = 9,
    kWpFooter = 10,
};

struct WpMacro {
    bool fails = false;
    std::string reason; // the error text of a failing macro
};

struct WpTemplate {
    std::map<int, std::string> stories;
    std::map<std::string, WpMacro> macros;
};

// Reads a template file; false with the reason when it cannot be read.
bool wp_template_read(const std::string &path, WpTemplate &out, std::string &error);
WpTemplate wp_template_parse(const std::string &text);
// The text form of a template (what wp_template_parse reads back).
std::string wp_template_text(const WpTemplate &templ);
// The directive name of a story ("main", "header", ...), "" for an unknown code.
const char *wp_story_name(int story);
