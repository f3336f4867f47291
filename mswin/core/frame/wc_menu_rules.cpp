// The layer's menu rules: real positions among the Window items, the built-in entries' texts
// from the ini file, ordinary entry texts and the greying of the Edit entries.
#include "mswin/core/frame/wc_menu_rules.h"

#include <vector>

#include "mswin/core/paint/wc_draw.h"
#include "mswin/core/driver/wc_ini.h"

namespace {

struct BuiltinEntry {
    std::uint32_t id;
    const char *section;
    const char *label_key;
    const char *label_default;
    const char *accel_key;
    const char *accel_default; // in a pull-down
};

constexpr const char *kEditSection = "Vantorell EditMenu";
constexpr const char *kWindowsSection = "Vantorell WindowsMenu";

constexpr BuiltinEntry kBuiltins[] = {
    {WC_MENU_CUT, kEditSection, "CutLabelAndMnemonic", "Cu&t", "CutAccelerator", "Ctrl+X"},
    {WC_MENU_DELETE, kEditSection, "DeleteLabelAndMnemonic", "Delete", "DeleteAccelerator", "Del"},
    {WC_MENU_PASTE, kEditSection, "PasteLabelAndMnemonic", "&Paste", "PasteAccelerator", "Ctrl+V"},
    {WC_MENU_SELECT_ALL, kEditSection, "SelectAllLabelAndMnemonic", "&Select All",
     "SelectAllAccelerator", "Ctrl+A"},
    {WC_MENU_COPY, kEditSection, "CopyLabelAndMnemonic", "&Copy", "CopyAccelerator", "Ctrl+C"},
    {WC_MENU_CLEAR, kEditSection, "ClearLabelAndMnemonic", "Clear", "ClearAccelerator", ""},
    // Ini files in the field carry the key as it was first spelled.
    {WC_MENU_PASTE_SPECIAL, kEditSection, "PasteSpecialLabelAndMnemonic", "Paste &Special",
     "PasetSpecialAccelerator", ""},
    {WC_MENU_ARRANGE_ICONS, kWindowsSection, "ArrangeIconsLabelAndMnemonic", "Arrange &Icons",
     "ArrangeIconsAccelerator", ""},
    {WC_MENU_TILE, kWindowsSection, "TileLabelAndMnemonic", "&Tile", "TileAccelerator", ""},
    {WC_MENU_CASCADE, kWindowsSection, "CascadeLabelAndMnemonic", "&Cascade", "CascadeAccelerator",
     ""},
};

} // namespace

int wc_menu_real_pos(const std::uint32_t *ids, int count, int n)
{
    if (n <= 0)
        return 0;
    int counted = 0;
    for (int i = 0; i < count; i++) {
        if (!wc_menu_is_window_item(ids[i]) && ++counted == n)
            return i + 1;
    }
    return count;
}

int wc_menu_delete_index(const std::uint32_t *ids, int count, int n, bool mdi_sysmenu)
{
    // The system menu entry is not one of the layer's: positions are counted after it.
    const std::uint32_t *own = ids;
    int own_count = count;
    if (mdi_sysmenu && count > 0) {
        own++;
        own_count--;
    }
    int index = wc_menu_real_pos(own, own_count, n);
    if (index > n)
        index--;
    // Past Window items at the place: the entry at position n is the next ordinary one, unless
    // the Window items themselves are what position n names.
    return index + (mdi_sysmenu ? 1 : 0);
}

std::string wc_builtin_item_text(std::uint32_t id, bool top_menu)
{
    for (const BuiltinEntry &entry : kBuiltins) {
        if (entry.id != id)
            continue;
        std::string text = wc_ini_get_string(entry.section, entry.label_key, entry.label_default);
        const bool edit = entry.section == kEditSection;
        const char *fallback = (edit && top_menu) ? "" : entry.accel_default;
        std::string accel = wc_ini_get_string(entry.section, entry.accel_key, fallback);
        if (id == WC_MENU_PASTE_SPECIAL && accel.empty())
            accel = wc_ini_get_string(entry.section, "PasteSpecialAccelerator", fallback);
        if (!accel.empty())
            text += "\t" + accel;
        return text.substr(0, WC_MENU_TEXT_MAX);
    }
    return std::string();
}

std::string wc_menu_item_text(const char *label, int mnemonic, const char *accel)
{
    const std::string source = label ? label : "";
    std::vector<char> escaped(source.size() * 2 + 2, '\0');
    wc_menu_escape_label(source.c_str(), escaped.data(), mnemonic);
    std::string text(escaped.data());
    if (text.size() > WC_MENU_TEXT_MAX)
        text.resize(WC_MENU_TEXT_MAX);
    if (accel && *accel && text.size() + 1 < WC_MENU_TEXT_MAX) {
        text += '\t';
        text += accel;
        if (text.size() > WC_MENU_TEXT_MAX)
            text.resize(WC_MENU_TEXT_MAX);
    }
    return text;
}

bool wc_edit_item_greyed(std::uint32_t id, const WcEditFacts &f)
{
    if (id < WC_MENU_CUT || id > WC_MENU_PASTE_SPECIAL)
        return false;
    if (!f.current_field)
        return true;
    switch (id) {
    case WC_MENU_PASTE:
    case WC_MENU_PASTE_SPECIAL:
        return f.protected_entry || !f.clipboard_text;
    case WC_MENU_COPY:
        return !f.selection;
    case WC_MENU_CUT:
    case WC_MENU_DELETE:
        return f.protected_entry || !f.selection;
    case WC_MENU_CLEAR:
        return f.protected_clear;
    case WC_MENU_SELECT_ALL:
        return !f.has_data;
    default:
        return false;
    }
}
