// The owner-drawn command menus' portable side: the record each converted entry gets, the map
// from a toolbar resource's buttons to pictures, turning a menu's entries into owner-drawn ones
// once, the sizes of entries and the search for an entry's mnemonic. A menu is seen through
// TreeMenuModel: the Windows drawer (win32/) gives it over an HMENU, MemoryMenu keeps one in
// memory for tests and the fuzz target. Menu texts come from kvn_menu rows: outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Record ids of entries that are not commands.
constexpr int kTreeMenuSubmenuEntry = -2;
constexpr int kTreeMenuSeparator = -3;
constexpr int kTreeMenuTitle = -4;
// Texts are cut to this many characters.
constexpr std::size_t kTreeMenuTextMost = 127;

struct TreeMenuItem {
    int picture = -1; // index in the picture list, -1 for none
    int id = 0;       // the entry's command id, or one of the record ids above
    std::string text;
};

struct TreeMenuEntry {
    enum Kind { Command, Separator, Submenu };
    Kind kind = Command;
    std::uintptr_t id = 0; // UINT_PTR, as menus keep it; 0 for separators
    std::string text;
    bool owner_drawn = false;
    bool bitmap = false;
    const TreeMenuItem *record = nullptr; // the owner-drawn entry's data
};

class TreeMenuModel {
public:
    virtual ~TreeMenuModel() = default;
    virtual int entry_count() const = 0;
    virtual TreeMenuEntry entry(int position) const = 0;
    // The submenu of a submenu entry, null for others; it lives as long as its menu.
    virtual TreeMenuModel *submenu(int position) = 0;
    // The entry becomes owner-drawn with the record as its data; its id, check and gray states
    // stay.
    virtual void make_owner_drawn(int position, const TreeMenuItem *record) = 0;
};

class MemoryMenu : public TreeMenuModel {
public:
    int entry_count() const override { return static_cast<int>(entries.size()); }
    TreeMenuEntry entry(int position) const override { return entries.at(static_cast<size_t>(position)); }
    TreeMenuModel *submenu(int position) override;
    void make_owner_drawn(int position, const TreeMenuItem *record) override;

    void append(std::uintptr_t id, const std::string &text, bool separator);
    MemoryMenu &append_submenu(const std::string &text);

    std::vector<TreeMenuEntry> entries;
    std::vector<std::unique_ptr<MemoryMenu>> submenus; // by position; null for other entries
};

// How big an entry is drawn.
struct TreeMenuSize {
    int width = 0;
    int height = 0;
    bool operator==(const TreeMenuSize &) const = default;
};

// The text's size in the menu font: `one_line` for a title, else with tabs expanded.
using TreeMenuTextSize = std::function<TreeMenuSize(const std::string &text, bool one_line)>;

class TreeMenuRecords {
public:
    // The toolbar resource's button size and picture map; false (nothing changed) when the
    // resource is missing or malformed.
    bool menu_load_command_map(const std::uint8_t *resource, std::size_t size);
    // The picture of an entry: the one mapped to the high 16 bits of its 32-bit id, or -1.
    int picture_of(std::uintptr_t id) const;
    // Converts the entries not yet owner-drawn, the last first, submenus before their entry.
    // `popup_mode` 0 for the menu-initialisation message, 1 for the popup one.
    void menu_prepare(TreeMenuModel &menu, int popup_mode);

    int picture_width = 20;
    int picture_height = 20;
    const std::vector<std::unique_ptr<TreeMenuItem>> &records() const { return records_; }
    const std::vector<std::pair<int, std::uint16_t>> &command_map() const { return command_map_; }

private:
    const TreeMenuItem *add_record(int picture, int id, const std::string &text);

    std::vector<std::pair<int, std::uint16_t>> command_map_;
    std::vector<std::unique_ptr<TreeMenuItem>> records_;
};

// The nesting depth of menu_prepare, shared by the whole module: a title entry is one of the
// outermost menu's.
int tree_menu_prepare_depth();

TreeMenuSize tree_menu_measure(const TreeMenuItem *record, int picture_width, int picture_height,
                               const TreeMenuTextSize &text_size);

// The menu-character answer for a typed character: the position of the lowest owner-drawn
// entry whose text's first "&" precedes it, with "execute" (2) in the high word; none when no
// entry matches.
std::optional<std::int64_t> tree_menu_find_mnemonic(char typed, const TreeMenuModel &menu);
