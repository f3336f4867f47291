// Decisions of the layer's menus that need no window system: the identifiers of the built-in
// entries, the real index of a position in a menu holding the Window items, the labels and
// accelerator texts of the built-in Edit and Window entries from the ini file, the text of an
// ordinary entry, and which Edit entries are greyed for the current field.
#pragma once

#include <cstdint>
#include <string>

// Identifiers of the built-in entries; ordinary items show under 1000 + their index, and
// identifiers from 0xf000 are the system's.
enum : std::uint32_t {
    WC_MENU_CUT = 21,
    WC_MENU_DELETE = 22,
    WC_MENU_PASTE = 23,
    WC_MENU_SELECT_ALL = 24,
    WC_MENU_COPY = 25,
    WC_MENU_CLEAR = 26,
    WC_MENU_PASTE_SPECIAL = 27,
    WC_MENU_ARRANGE_ICONS = 100,
    WC_MENU_TILE = 101,
    WC_MENU_CASCADE = 102,
    WC_MENU_FIRST_ITEM = 1000,
    WC_MENU_FIRST_SYSTEM = 0xf000,
};

// Item types of the menu manager.
enum : int {
    WC_MI_SEPARATOR = 1,
    WC_MI_SUBMENU = 2,
    WC_MI_ACTION = 3,
    WC_MI_TOGGLE = 4,
    WC_MT_WINDOWS_OPT = 11,
    WC_MT_WINDOWS_LIST = 12,
    WC_MT_EDIT_FIRST = 21,
    WC_MT_EDIT_LAST = 27,
};

// Submenus filled inside each other beyond this depth stay empty.
constexpr int WC_MENU_MAX_DEPTH = 12;
// Longest entry text (label and accelerator) without its NUL.
constexpr std::size_t WC_MENU_TEXT_MAX = 253;

inline bool wc_menu_is_window_item(std::uint32_t id)
{
    return id == WC_MENU_ARRANGE_ICONS || id == WC_MENU_TILE || id == WC_MENU_CASCADE;
}

// The entry index of position n as the presentation layer counts (the Window items count as
// none): right after the n-th entry that is not a Window item; 0 for position 0. ids holds the
// identifiers of the menu's entries in order. A position beyond the entries gives count.
int wc_menu_real_pos(const std::uint32_t *ids, int count, int n);

// The index of the entry deleted for position n: the real index less one when that lies beyond
// n, so that it names the entry at position n; one more for a bar that starts with a maximised
// child's system menu.
int wc_menu_delete_index(const std::uint32_t *ids, int count, int n, bool mdi_sysmenu);

// The text of a built-in Edit (21-27) or Window (100-102) entry: the ini label, a tab and the
// accelerator text when there is one. In a top menu the Edit accelerators default to empty.
// Paste Special's accelerator key is read under its historical spelling
// "PasetSpecialAccelerator" first, then "PasteSpecialAccelerator". Empty for other identifiers.
std::string wc_builtin_item_text(std::uint32_t id, bool top_menu);

// The text of an ordinary entry: the escaped label (every '&' doubled, '&' before the mnemonic)
// and, when accel is not null, a tab and the accelerator's key label; at most
// WC_MENU_TEXT_MAX characters.
std::string wc_menu_item_text(const char *label, int mnemonic, const char *accel);

// What the Edit entries depend on.
struct WcEditFacts {
    bool current_field;    // a current screen with a current field
    bool clipboard_text;   // CF_TEXT on the clipboard
    bool selection;        // the field's control holds a selection
    bool protected_entry;  // protection bit 0x1 of the occurrence
    bool protected_clear;  // protection bit 0x4
    bool has_data;
};
// Whether the Edit entry of that identifier is greyed; false for other identifiers.
bool wc_edit_item_greyed(std::uint32_t id, const WcEditFacts &facts);
