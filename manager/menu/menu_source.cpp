// Menu sources: a menu script as text, compiled into a menu file by tools/mnuc and read back by
// the tests. One menu or item per line; items belong to the menu line above them.
//
//   # a comment
//   menu sm_main_menu title="Main" flags=0x1900
//     item submenu name=sm_file label="File" mnemonic=0 submenu=sm_file_menu
//     item separator
//     item action name=sm_quit label="Quit" control="^sm_quit" accel=259 active=0
//
// Values are bare words or double-quoted texts (\" and \\ inside). Numbers may be decimal or
// 0x-hexadecimal. An item takes its menu's flags as new items of a running menu do, unless it
// gives flags= itself; active=, show_accel= and toolbar= then set single bits.
#include "manager/menu/menu_file.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Turns menu text into the linked menus and items of a script. mn_source_build cuts the text into
// lines, split_line cuts a line into the words declared here, and menu_line or item_line applies
// the settings to a record through tables that pair a key with a field or a flag bit. Those two
// answer an empty message for success; the first problem ends the build and is reported with its
// line number. Submenu names are resolved only after the whole text has been read.
struct Word {
    std::string key;   // empty for a bare word
    std::string value;
};

// Appends the words in their order on the line. Only an unclosed quote fails, and the words found
// before it then stay in the vector. A quote opens a text only directly after the equals sign;
// elsewhere it is an ordinary character.
bool split_line(const std::string &line, std::vector<Word> *words, std::string *error)
{
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            at++;
        if (at >= line.size())
            break;
        Word word;
        std::size_t start = at;
        while (at < line.size() && line[at] != '=' && line[at] != ' ' && line[at] != '\t')
            at++;
        std::string first = line.substr(start, at - start);
        if (at < line.size() && line[at] == '=') {
            word.key = first;
            at++;
            if (at < line.size() && line[at] == '"') {
                at++;
                bool closed = false;
                while (at < line.size()) {
                    char c = line[at++];
                    // A backslash takes the next character literally, so an escaped quote does not
                    // close the text and \n gives the letter n, not a line break. A backslash that
                    // ends the line is kept as itself, and the quote then counts as unclosed.
                    if (c == '\\' && at < line.size()) {
                        word.value += line[at++];
                    } else if (c == '"') {
                        closed = true;
                        break;
                    } else {
                        word.value += c;
                    }
                }
                if (!closed) {
                    *error = "unclosed quote";
                    return false;
                }
            } else {
                std::size_t value_start = at;
                while (at < line.size() && line[at] != ' ' && line[at] != '\t')
                    at++;
                word.value = line.substr(value_start, at - value_start);
            }
        } else {
            word.value = first;
        }
        words->push_back(std::move(word));
    }
    return true;
}

bool number_of(const std::string &text, int *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    // Base 0 lets the prefix choose the base: 0x1900 gives 6400, while a leading zero means octal,
    // so 010 gives 8. Values too large for a long come back as its limits, which the range test
    // refuses. That range admits signed and unsigned 16-bit numbers alike.
    long value = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || value < -32768 || value > 65535)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// The field must be null or hold malloc memory, because its old text is freed here. That happens
// only after the copy has succeeded, so a failure leaves the field as it was, and a key given
// twice on a line keeps its last value without a leak.
bool set_text(char **field, const std::string &value)
{
    auto *copy = static_cast<char *>(std::malloc(value.size() + 1));
    if (!copy)
        return false;
    std::memcpy(copy, value.c_str(), value.size() + 1);
    std::free(*field);
    *field = copy;
    return true;
}

const std::pair<const char *, int> kItemTypes[] = {
    {"separator", 1},    {"submenu", 2},      {"action", 3},       {"toggle", 4},
    {"windows_opt", 11}, {"windows_list", 12}, {"edit_cut", 21},   {"edit_delete", 22},
    {"edit_paste", 23},  {"edit_select", 24}, {"edit_copy", 25},   {"edit_clear", 26},
    {"edit_special", 27},
};

const std::pair<const char *, char *SmMenu::*> kMenuTexts[] = {
    {"title", &SmMenu::title},        {"help", &SmMenu::help_screen},
    {"entry", &SmMenu::entry_function}, {"exit", &SmMenu::exit_function},
    {"ext_help", &SmMenu::ext_help_tag},
};

const std::pair<const char *, char *SmMenuItem::*> kItemTexts[] = {
    {"name", &SmMenuItem::name},
    {"label", &SmMenuItem::label},
    {"control", &SmMenuItem::control},
    {"submenu", &SmMenuItem::submenu_name},
    {"status", &SmMenuItem::status_text},
    {"help", &SmMenuItem::help_screen},
    {"memo", &SmMenuItem::memo},
    {"tm_class", &SmMenuItem::tm_class},
    {"active_pixmap", &SmMenuItem::active_pixmap},
    {"inactive_pixmap", &SmMenuItem::inactive_pixmap},
    {"armed_pixmap", &SmMenuItem::armed_pixmap},
    {"hot_pixmap", &SmMenuItem::hot_pixmap},
    {"button_label", &SmMenuItem::button_label},
    {"tool_tip", &SmMenuItem::tool_tip},
    {"ext_help", &SmMenuItem::ext_help_tag},
    {"toolbar_name", &SmMenuItem::toolbar_name},
};

const std::pair<const char *, int> kItemBits[] = {
    {"active", MNF_ACTIVE},         {"indicator", MNF_INDICATOR}, {"is_help", MNF_IS_HELP},
    {"show_accel", MNF_SHOW_ACCEL}, {"accel_active", MNF_ACCEL_ACTIVE},
    {"hidden", MNF_NOT_IN_MENU},    {"toolbar", MNF_ON_TOOLBAR},
};

std::string menu_line(SmMenu *menu, const std::vector<Word> &words)
{
    for (std::size_t i = 2; i < words.size(); i++) {
        const Word &word = words[i];
        bool done = false;
        for (const auto &[key, field] : kMenuTexts)
            if (word.key == key) {
                if (!set_text(&(menu->*field), word.value))
                    return "out of memory";
                done = true;
            }
        if (done)
            continue;
        int number = 0;
        // The number is read before the key is known to exist, so an unknown key with a text value
        // is reported as a bad value, and only one with a valid number as an unknown setting.
        if (!number_of(word.value, &number))
            return "bad value of " + word.key;
        // Settings apply from left to right and this one replaces the whole word: flags=0x1900
        // external=1 gives 0x1940, but external=1 flags=0x1900 leaves 0x1900.
        if (word.key == "flags")
            menu->flags = number & 0xFFFF;
        else if (word.key == "external")
            menu->flags = number ? menu->flags | MNF_EXTERNAL : menu->flags & ~MNF_EXTERNAL;
        else
            return "unknown menu setting " + (word.key.empty() ? word.value : word.key);
    }
    return "";
}

std::string item_line(SmMenu *menu, SmMenuItem *item, const std::vector<Word> &words)
{
    if (words.size() < 2)
        return "item without a type";
    // No entry of the type table is 0, so a 0 left after the search means the name was not found.
    item->type = 0;
    for (const auto &[name, type] : kItemTypes)
        if (words[1].value == name && words[1].key.empty())
            item->type = type;
    if (item->type == 0)
        return "unknown item type " + words[1].value;
    item->mnemonic = -1;
    item->order = 100;
    // Inherited flags are set before the settings are read, so that those can override them. Under
    // a menu with the default 0x1900 an item starts at 0x1900, and active=0 then leaves 0x1800.
    // The external and tear bits of the menu are not passed on.
    item->flags = menu->flags & ~(MNF_EXTERNAL | MNF_TEAR | 0x20);
    // Only a toggle inherits the indicator bit; another type gets it only if its own line sets it
    // through flags= or indicator=.
    if (item->type != MI_TYPE_TOGGLE)
        item->flags &= ~MNF_INDICATOR;
    for (std::size_t i = 2; i < words.size(); i++) {
        const Word &word = words[i];
        bool done = false;
        for (const auto &[key, field] : kItemTexts)
            if (word.key == key) {
                if (!set_text(&(item->*field), word.value))
                    return "out of memory";
                done = true;
            }
        if (done)
            continue;
        int number = 0;
        if (!number_of(word.value, &number))
            return "bad value of " + (word.key.empty() ? word.value : word.key);
        // As on a menu line, flags= discards single bits set to its left. sep_style= replaces just
        // the low five bits and keeps the others.
        if (word.key == "flags")
            item->flags = number & 0xFFFF;
        else if (word.key == "mnemonic")
            item->mnemonic = number;
        else if (word.key == "accel")
            item->accelerator = number;
        else if (word.key == "order")
            item->order = number;
        else if (word.key == "sep_style")
            item->flags = (item->flags & ~MNF_SEP_STYLE) | (number & MNF_SEP_STYLE);
        else {
            bool bit_done = false;
            for (const auto &[key, bit] : kItemBits)
                if (word.key == key) {
                    item->flags = number ? item->flags | bit : item->flags & ~bit;
                    bit_done = true;
                }
            if (!bit_done)
                return "unknown item setting " + (word.key.empty() ? word.value : word.key);
        }
    }
    return "";
}

} // namespace

// Answers 0, or -1 at the first bad line, with the message stored if error is not null. After a
// failure the script still holds every menu and item built so far, including the one of the bad
// line, and its submenus are not linked; freeing it stays with the caller.
int mn_source_build(const std::string &text, SmMenuScript *script, std::string *error)
{
    // Starting from the last null link makes new menus follow those the script already has.
    SmMenu **menu_end = &script->menus;
    while (*menu_end)
        menu_end = &(*menu_end)->next;
    SmMenu *menu = nullptr;
    SmMenuItem **item_end = nullptr;
    std::size_t start = 0;
    int line_number = 0;
    // The test admits start equal to the size, so empty text, or the empty rest after a final line
    // break, still passes through once as a blank line, and find accepts that position.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line_number++;
        std::vector<Word> words;
        std::string problem;
        // The branch is empty on purpose: problem is already set, and the report after the chain
        // picks it up without the partial words being used.
        if (!split_line(line, &words, &problem)) {
        } else if (words.empty() || words[0].value[0] == '#') {
            if (end == text.size())
                break;
            continue;
        } else if (words[0].value == "menu" && words[0].key.empty()) {
            if (words.size() < 2 || !words[1].key.empty()) {
                problem = "menu without a name";
            } else {
                menu = new (std::nothrow) SmMenu{};
                if (!menu) {
                    problem = "out of memory";
                } else {
                    *menu_end = menu;
                    // The menu is linked before its settings are read, so a failing line leaves it
                    // reachable from the script instead of leaking it. Items are linked the same
                    // way.
                    menu_end = &menu->next;
                    script->menu_count++;
                    item_end = &menu->items;
                    menu->flags = MNF_ACTIVE | MNF_SHOW_ACCEL | MNF_ACCEL_ACTIVE;
                    if (!set_text(&menu->name, words[1].value))
                        problem = "out of memory";
                    else
                        problem = menu_line(menu, words);
                }
            }
        } else if (words[0].value == "item" && words[0].key.empty()) {
            if (!menu) {
                problem = "item before any menu";
            } else {
                auto *item = new (std::nothrow) SmMenuItem{};
                if (!item) {
                    problem = "out of memory";
                } else {
                    *item_end = item;
                    item_end = &item->next;
                    menu->item_count++;
                    problem = item_line(menu, item, words);
                }
            }
        } else {
            problem = "unknown line " + words[0].value;
        }
        if (!problem.empty()) {
            if (error)
                *error = "line " + std::to_string(line_number) + ": " + problem;
            return -1;
        }
        if (end == text.size())
            break;
    }
    // Linking waits for the last line because an item may name a submenu that is defined further
    // down.
    mn_link_submenus(script);
    return 0;
}
