// Records, pictures, sizes and mnemonics of the tree's owner-drawn command menus. The records
// live as long as their TreeMenuRecords: menus hold plain pointers to them as item data.
#include "controls/tree/tree_menu_model.h"

#include <algorithm>

namespace {

// Number of menu_prepare calls now nested, shared by all TreeMenuRecords; 1 means the outermost
// menu is being worked on.
int prepare_depth = 0;

// Windows-1252 lower case: ASCII and the accented capitals.
char lower(char c)
{
    // Where plain char is signed, accented letters are negative and would miss the range tests,
    // hence the unsigned value. 0xC4 becomes 0xE4; 0xD7, the multiplication sign, has no lower
    // case and stays.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    return c;
}

// Reads a little-endian word, low byte first: bytes 10 00 give 16. The caller must have checked
// that both bytes exist.
std::uint16_t word_at(const std::uint8_t *data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// Counting in a destructor brings the depth back down even when an exception leaves menu_prepare.
struct DepthGuard {
    DepthGuard() { prepare_depth++; }
    ~DepthGuard() { prepare_depth--; }
};

} // namespace

TreeMenuModel *MemoryMenu::submenu(int position)
{
    // A negative position turns into a huge unsigned number and so gets null, like one past the
    // end or an entry without a submenu.
    const auto at = static_cast<size_t>(position);
    return at < submenus.size() ? submenus[at].get() : nullptr;
}

void MemoryMenu::make_owner_drawn(int position, const TreeMenuItem *record)
{
    // A position out of range throws std::out_of_range. The record is only pointed to, so its
    // owner must outlive this use.
    TreeMenuEntry &entry = entries.at(static_cast<size_t>(position));
    entry.owner_drawn = true;
    entry.record = record;
}

void MemoryMenu::append(std::uintptr_t id, const std::string &text, bool separator)
{
    TreeMenuEntry entry;
    entry.kind = separator ? TreeMenuEntry::Separator : TreeMenuEntry::Command;
    entry.id = separator ? 0 : id;
    entry.text = separator ? "" : text;
    entries.push_back(entry);
    // The null keeps submenus in step with entries, so that one position serves both lists.
    submenus.push_back(nullptr);
}

MemoryMenu &MemoryMenu::append_submenu(const std::string &text)
{
    TreeMenuEntry entry;
    entry.kind = TreeMenuEntry::Submenu;
    entry.id = static_cast<std::uintptr_t>(-1);
    entry.text = text;
    entries.push_back(entry);
    submenus.push_back(std::make_unique<MemoryMenu>());
    // The reference stays valid when more entries are appended: growing the list moves the owning
    // pointers, not the menus.
    return *submenus.back();
}

bool TreeMenuRecords::menu_load_command_map(const std::uint8_t *resource, std::size_t size)
{
    // The header is four words: version, picture width, picture height and count; the ids follow
    // from byte 8. All checks come before the first assignment, so a refused resource leaves the
    // earlier map and sizes as they were.
    if (!resource || size < 8 || word_at(resource, 0) != 1)
        return false;
    const std::size_t count = word_at(resource, 6);
    if (size < 8 + 2 * count)
        return false;
    picture_width = word_at(resource, 2);
    picture_height = word_at(resource, 4);
    command_map_.clear();
    // An id of 0 takes no picture, so only other ids advance the number: ids 5, 0, 7 map picture 0
    // to 5 and picture 1 to 7.
    int picture = 0;
    for (std::size_t i = 0; i < count; i++)
        if (const std::uint16_t id = word_at(resource, 8 + 2 * i))
            command_map_.emplace_back(picture++, id);
    return true;
}

int TreeMenuRecords::picture_of(std::uintptr_t id) const
{
    // The lookup key is the high word of the entry's id: with that map, 0x00070012 asks for 7 and
    // gets picture 1. A zero high word, or one not in the map, gives -1.
    const auto picture_id = static_cast<std::uint16_t>((id >> 16) & 0xFFFF);
    if (picture_id == 0)
        return -1;
    for (const auto &[picture, command] : command_map_)
        if (command == picture_id)
            return picture;
    return -1;
}

const TreeMenuItem *TreeMenuRecords::add_record(int picture, int id, const std::string &text)
{
    auto record = std::make_unique<TreeMenuItem>();
    record->picture = picture;
    record->id = id;
    record->text = text.substr(0, kTreeMenuTextMost);
    records_.push_back(std::move(record));
    // Each record has its own allocation, so pointers already handed to menus survive the growth
    // of records_.
    return records_.back().get();
}

// Can run again on the same menu: entries already owner-drawn are passed over, so they get no
// second record.
void TreeMenuRecords::menu_prepare(TreeMenuModel &menu, int popup_mode)
{
    DepthGuard depth;
    for (int position = menu.entry_count() - 1; position >= 0; position--) {
        const TreeMenuEntry entry = menu.entry(position);
        switch (entry.kind) {
        case TreeMenuEntry::Submenu:
            // Descends even if the entry itself is already owner-drawn, which lets entries added
            // to the submenu since then be prepared.
            if (TreeMenuModel *sub = menu.submenu(position))
                menu_prepare(*sub, popup_mode);
            if (!entry.text.empty() && !entry.owner_drawn) {
                // Only submenu entries of the outermost menu, and only with popup_mode 0, become
                // titles; deeper ones are ordinary submenu entries.
                const int id = popup_mode == 0 && prepare_depth == 1 ? kTreeMenuTitle : kTreeMenuSubmenuEntry;
                menu.make_owner_drawn(position, add_record(-1, id, entry.text));
            }
            break;
        case TreeMenuEntry::Command:
            if (!entry.owner_drawn && !entry.bitmap)
                menu.make_owner_drawn(position, add_record(picture_of(entry.id), static_cast<int>(entry.id), entry.text));
            break;
        case TreeMenuEntry::Separator:
            if (!entry.owner_drawn && !entry.bitmap)
                menu.make_owner_drawn(position, add_record(-1, kTreeMenuSeparator, "--"));
            break;
        }
    }
}

int tree_menu_prepare_depth()
{
    return prepare_depth;
}

TreeMenuSize tree_menu_measure(const TreeMenuItem *record, int picture_width, int picture_height,
                               const TreeMenuTextSize &text_size)
{
    if (!record)
        return {};
    if (record->id == kTreeMenuSeparator)
        return {10, 6};
    if (record->text.empty())
        return {100, picture_height + 5};
    if (record->id == kTreeMenuTitle) {
        const TreeMenuSize text = text_size(record->text, true);
        return {text.width, std::max(picture_height + 5, text.height)};
    }
    // The width leaves room for a picture column at least as wide as the row is high. Text 50 by
    // 13 with a 16 by 15 picture gives height 20 and width 50 + 17 + 20 = 87.
    const TreeMenuSize text = text_size(record->text, false);
    const int height = std::max(picture_height + 5, text.height);
    return {text.width + 17 + std::max(picture_width, height), height};
}

std::optional<std::int64_t> tree_menu_find_mnemonic(char typed, const TreeMenuModel &menu)
{
    const char wanted = lower(typed);
    // The search runs from the bottom, so of two entries with the same mnemonic the lower one
    // wins.
    for (int position = menu.entry_count() - 1; position >= 0; position--) {
        const TreeMenuEntry entry = menu.entry(position);
        if (entry.kind == TreeMenuEntry::Separator || !entry.owner_drawn || !entry.record)
            continue;
        const std::string &text = entry.record->text;
        const size_t amp = text.find('&');
        // An "&" that ends the text marks no character.
        if (amp == std::string::npos || amp + 1 >= text.size())
            continue;
        // Case is ignored on both sides. The result has the form of a WM_MENUCHAR reply: position
        // in the low word, 2 (MNC_EXECUTE) in the high word, so position 3 gives 0x20003.
        if (lower(text[amp + 1]) == wanted)
            return static_cast<std::int64_t>(position) | 0x20000;
    }
    return std::nullopt;
}
