// The character-mode menu driver (sm_charmenu_driver). Operations:
//   1 run the bar (the key reader on MNBR): the key that ended it;
//   2 (answered by sm_charmenu_image) the generated screen of a name while a menu is active;
//   3 rebuild the bar from the current installation (bar refresh);
//   4 set the menu level; 5 Alt mnemonic: the key to use; 6 nothing;
//   7 separator character of a style; 8 run the popup: the key that ended it, or 0;
//   9 and 10 put the bar aside and back while an installed function runs.
//
// Menu screens are generated as screen sources and compiled by the screen source compiler into
// the screen file format, so the window opener reads them as it reads any screen. Generated
// images are cached per level under the menu's name and dropped when the menu changes.
#include "manager/menu/charmenu.h"

#include "foundation/options/manager_flags.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/mouse/mouse_state.h"
#include "manager/mouse/mouse_support.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_model.h"
#include "manager/windows/window_setup.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/pr_compat.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kSubmenuIndicatorGap = 1;
constexpr int kSubmenuMarkCapability = 76, kToggleMarkCapability = 77;
constexpr int kMoreMessage = 32814; // SM_KSMORE
constexpr int kNoBorder = 0xFFFE;
constexpr int kOptionNoScreenEntry = 38;
constexpr int kHelpItemFlag = MNF_IS_HELP;
constexpr unsigned kCloseOnSelect = 0x4000; // QEL-5 compatibility word: PR_MENU_CLOSE_ON_SELECT
constexpr std::uint32_t kSiblingFlag = 0x10;
constexpr std::uint32_t kMenuModeFlag = 0x2;
constexpr int kMenuKeyLoopEnd = 32766;
constexpr const char *kViewportMenu = "sm_viewport_menu";

struct CachedScreen {
    std::string name;
    std::vector<unsigned char> image;
    SmMenu *menu = nullptr;
    int kind = 1;
    std::vector<SmMenu *> submenus; // by field, the menu each item opens (null none)
};

constexpr int kMenuOptions[] = {IN_VARROW, IN_HARROW, IN_MNUFOLD, IN_SUBMENU, kOptionNoScreenEntry};
constexpr int kMenuOptionValues[] = {4, 6, 6, 1, 0};
constexpr int kOptionCount = sizeof kMenuOptions / sizeof kMenuOptions[0];
constexpr int kFirstNamedKey = 256, kNamedKeys = 69;

// What a running menu changes of the field input loop's settings, restored when it ends: the
// items' control strings and the menu screens' functions may change any of them meanwhile.
struct SavedInput {
    int options[kOptionCount] = {};
    unsigned char key_options[kNamedKeys] = {};
    int key_filter = 1;
    int statline_redraw = 1;
    int preview_mode = 0;
    int suppress_flag = 0;
};

struct DriverState {
    int level_kind[2] = {1, 1};
    std::vector<CachedScreen> cache[2];
    CachedScreen bar;
    bool bar_ready = false;
    // The bar's window: on the stack while the bar runs; between runs, while the display is
    // up, held off the stack beneath the base form so that the bar stays in view.
    SmScreen *bar_window = nullptr;
    bool bar_window_due = false;   // the bar changed: its window is opened again at the next flush
    int own_moves = 0;             // the driver is moving its own windows on or off the stack
    SmScreen *popup_window = nullptr;
    MenuInstall *level_install[2] = {nullptr, nullptr};
    SavedInput saved;
    bool input_saved = false;
    bool rebuild_pending = false; // the bar changed while a menu ran
    // An Alt mnemonic pushed its character back: the bar opens without a pull-down, so that the
    // character reaches the bar and selects its item there.
    bool mnemonic_pushed = false;
    // The labels and mnemonics of the active items behind the bar's More item (copies: a script
    // may change the menu while the bar runs), and the More item's field on the bar (0: none).
    std::vector<std::pair<std::string, int>> more_items;
    int more_field = 0;
    // Per running installed function (op 9 nests): whether op 9 put the bar aside.
    std::vector<bool> suspended;
    int result = 0;
};

DriverState &driver_state()
{
    static DriverState state;
    return state;
}

// Records that belong to the driver: the placeholder menu, the More and system items and the
// window list. Their texts are static or owned by window_items.
struct DriverItems {
    SmMenu null_menu{};
    SmMenuItem null_item{};
    SmMenuItem more_item{};
    SmMenuItem system_item{};
    std::string more_label;
    std::vector<std::unique_ptr<SmMenuItem>> window_items;
    std::vector<std::string> window_texts;
};

DriverItems &driver_items()
{
    static DriverItems items;
    static bool ready = false;
    if (!ready) {
        ready = true;
        items.null_menu.name = const_cast<char *>("_null_menu");
        items.null_item.type = MI_TYPE_ACTION;
        items.null_item.name = const_cast<char *>("_null_item");
        items.null_item.label = const_cast<char *>("     ");
        items.null_item.mnemonic = -1;
        items.null_item.status_text = const_cast<char *>("Desired submenu is not available or empty");
        items.null_menu.items = &items.null_item;
        items.null_menu.item_count = 1;
        items.more_item.type = MI_TYPE_SUBMENU;
        items.more_item.name = const_cast<char *>("_more_item");
        items.more_item.status_text = const_cast<char *>("Additional items for the Menu Bar");
        items.more_item.flags = MNF_ACTIVE;
        items.more_item.mnemonic = -1;
        items.more_item.submenu_name = const_cast<char *>("More_Menu");
        items.more_item.state = MNS_STATE_DRIVER_ITEM;
        items.system_item.type = MI_TYPE_SUBMENU;
        items.system_item.name = const_cast<char *>("==");
        items.system_item.label = const_cast<char *>("==");
        items.system_item.mnemonic = 0;
        items.system_item.flags = MNF_ACTIVE;
        items.system_item.status_text = const_cast<char *>("System menu");
        items.system_item.submenu_name = const_cast<char *>("sm_viewport_menu");
    }
    return items;
}

int option(int index)
{
    int value = sm_option(index, SM_OPTION_QUERY);
    return value < 0 ? 0 : value;
}

int level() { return sm_menu_state(); }

int level_index() { return level() == 1 ? 1 : 0; }

const char *more_label()
{
    DriverItems &items = driver_items();
    const char *text = sm_msgfind(kMoreMessage);
    std::string label = text ? text : "More";
    std::size_t first = label.find_first_not_of(' ');
    items.more_label = first == std::string::npos ? std::string("More") : label.substr(first);
    return items.more_label.c_str();
}

bool submenu_useful(SmMenuItem *item, const MenuInstall *install)
{
    if (!(item->flags & MNF_ACTIVE) || (item->state & MNS_STATE_DRIVER_ITEM))
        return true;
    SmMenu *submenu = mn_item_submenu(item, install);
    if (!submenu || !submenu->items)
        return true;
    for (SmMenuItem *at = submenu->items; at; at = at->next)
        if (at->type == MI_TYPE_SUBMENU || at->type == MI_TYPE_ACTION || at->type == MI_TYPE_TOGGLE ||
            at->type == MT_TYPE_WINDOWS_LIST)
            return true;
    return false;
}

// The window list: the top window and each window below it while the one just listed is a
// sibling of the next.
void build_window_list()
{
    DriverItems &items = driver_items();
    // The level's cached menus that show a window list are generated again with the new one.
    for (CachedScreen &entry : driver_state().cache[level_index()])
        if (entry.menu && (entry.menu->state & MNS_STATE_WINDOW_LIST))
            entry.menu->state |= MNS_STATE_CHANGED;
    items.window_items.clear();
    items.window_texts.clear();
    int number = sm_wcount();
    std::vector<SmScreen *> windows;
    for (SmScreen *window = sm_top_window; window; window = window->below) {
        windows.push_back(window);
        if (!(window->flags & kSiblingFlag) || !window->below)
            break;
    }
    items.window_texts.reserve(windows.size() * 2);
    for (SmScreen *window : windows) {
        const char *title = edit_text_raw(obj_chain(window), 36);
        std::string label = title && *title ? title : window->name ? window->name : "";
        if (label.empty())
            label = " <?> ";
        items.window_texts.push_back(label);
        char control[32];
        std::snprintf(control, sizeof control, "^wselect %d", number--);
        items.window_texts.push_back(control);
    }
    for (std::size_t i = 0; i < windows.size(); i++) {
        auto item = std::make_unique<SmMenuItem>();
        item->type = MI_TYPE_ACTION;
        item->label = items.window_texts[2 * i].data();
        item->control = items.window_texts[2 * i + 1].data();
        item->flags = MNF_ACTIVE;
        const unsigned char *mnemonic = edit_find_raw(obj_chain(windows[i]), 56);
        item->mnemonic = mnemonic && mnemonic[0] >= 3 ? mnemonic[2] : 127;
        item->order = 100;
        items.window_items.push_back(std::move(item));
    }
}

// The bar's first help item goes to the end of its menu; later ones lose the help flag.
void move_help_item(SmMenu *menu)
{
    SmMenuItem **link = &menu->items;
    while (*link && !((*link)->flags & kHelpItemFlag))
        link = &(*link)->next;
    if (!*link)
        return;
    SmMenuItem *help = *link;
    for (SmMenuItem *later = help->next; later; later = later->next)
        later->flags &= ~kHelpItemFlag;
    *link = help->next;
    SmMenuItem **end = link;
    while (*end)
        end = &(*end)->next;
    *end = help;
    help->next = nullptr;
}

std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const unsigned char *at = reinterpret_cast<const unsigned char *>(text ? text : ""); *at; at++) {
        if (*at < 0x20 || *at > 0x7e || *at == '"' || *at == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", *at);
            out += escape;
        } else {
            out += static_cast<char>(*at);
        }
    }
    return out + "\"";
}

std::string hex4(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

int attribute_or_default(int value) { return value ? value : 0x0007; }


// The line character of a separator style (0-8) at a level kind: a horizontal line in a
// vertical menu, a vertical one on the bar. The terminal's box characters of the single and
// double styles (video capability 65) stand in for the plain ones where it has them.
constexpr int kCapBoxes = 65, kBoxHorizontal = 6, kBoxVertical = 8, kBoxStyleChars = 13;
constexpr int kSeparatorNoLine = 2;

char separator_character(int kind, int style)
{
    style &= 0x0F;
    if (style == kSeparatorNoLine)
        return ' ';
    const bool doubled = style == 1 || style == 4;
    const int which = kind == 0 ? kBoxVertical : kBoxHorizontal;
    int c = sm_video_byte(kCapBoxes, kBoxStyleChars * (doubled ? 1 : 0) + which);
    if (c)
        return static_cast<char>(c);
    if (kind == 0)
        return '|';
    return doubled ? '=' : '-';
}

// Styles 0 and 1 draw with the line attribute of the terminal's box styles.
int separator_attribute(int attribute, int style)
{
    style &= 0x0F;
    if (style > 1)
        return attribute;
    return attribute | sm_video_word(kCapBoxes, 130 + 2 * style);
}

struct Layout {
    SmMenuItem *item;
    int width;
    int row, column;
};

// The marks of the terminal's video file, else the defaults.
std::string submenu_indicator()
{
    int length = sm_video_string_length(kSubmenuMarkCapability);
    return length > 0 ? std::string(sm_video_string(kSubmenuMarkCapability), static_cast<std::size_t>(length)) : "-->";
}

char toggle_indicator()
{
    return sm_video_string_length(kToggleMarkCapability) > 0 ? sm_video_string(kToggleMarkCapability)[0] : 'X';
}

std::string accelerator_text(const SmMenuItem *item, bool vertical)
{
    int gap = option(61);
    if (vertical && item->type == MI_TYPE_SUBMENU)
        return std::string(static_cast<std::size_t>(std::max(gap, kSubmenuIndicatorGap)), ' ') + submenu_indicator();
    if ((item->flags & MNF_SHOW_ACCEL) && item->accelerator) {
        const char *label = sm_keylabel(item->accelerator);
        if (label && *label)
            return std::string(static_cast<std::size_t>(gap), ' ') + label;
    }
    return "";
}

int item_width(const SmMenuItem *item, bool vertical, int screen_width, bool toggles)
{
    int gap = option(61);
    int width = static_cast<int>(std::strlen(item->label ? item->label : "")) +
                static_cast<int>(accelerator_text(item, vertical).size());
    width = std::min(width, std::max(screen_width - 4, 1));
    width = std::max(width, vertical ? 2 * gap + 1 : 1);
    return width + (toggles ? 2 : 0);
}

// The text of an item's field: indicator column, label, accelerator or submenu indicator.
std::string field_text(const SmMenuItem *item, int width, bool vertical, bool toggles)
{
    if (item->type == MI_TYPE_SEPARATOR)
        return std::string(static_cast<std::size_t>(width), separator_character(vertical ? 1 : 0, item->flags));
    std::string text;
    if (toggles)
        text = (item->type == MI_TYPE_TOGGLE && (item->flags & MNF_INDICATOR)) ? std::string{toggle_indicator(), ' '}
                                                                               : std::string("  ");
    text += item->label ? item->label : "";
    std::string right = accelerator_text(item, vertical);
    int room = width - static_cast<int>(text.size());
    if (room >= static_cast<int>(right.size()))
        text += std::string(static_cast<std::size_t>(room - static_cast<int>(right.size())), ' ') + right;
    if (static_cast<int>(text.size()) > width)
        text.resize(static_cast<std::size_t>(width));
    return text;
}

std::string screen_source(const std::vector<SmMenuItem *> &items, SmMenu *menu, const MenuInstall *install,
                          bool bar, int width, std::vector<SmMenu *> *submenus)
{
    bool toggles = std::any_of(items.begin(), items.end(), [](SmMenuItem *item) { return item->type == MI_TYPE_TOGGLE; });
    int gap = option(61);
    std::vector<Layout> layout;
    int widest = 0;
    for (SmMenuItem *item : items) {
        int w = item_width(item, !bar, width, toggles);
        layout.push_back({item, w, 0, 0});
        widest = std::max(widest, w);
    }
    int margin = bar ? 0 : (gap + 1) / 2;
    int border_style = option(64);
    bool border = !bar && border_style != kNoBorder;
    // A border takes the outer rows and columns of the screen itself.
    const int inset = border ? 1 : 0;
    int x = 0;
    for (std::size_t i = 0; i < layout.size(); i++) {
        Layout &place = layout[i];
        if (bar) {
            place.column = x;
            if ((place.item->flags & kHelpItemFlag) && i + 1 == layout.size())
                place.column = std::max(width - place.width, x);
            x = place.column + place.width + gap;
        } else {
            place.row = static_cast<int>(i) + inset;
            place.column = margin + inset;
            place.width = widest;
        }
    }
    int rows = bar ? 1 : std::max(static_cast<int>(layout.size()), 1) + 2 * inset;
    int columns = bar ? width : widest + 2 * margin + 2 * inset;
    int window_attribute = attribute_or_default(option(66));
    int field_attribute = attribute_or_default(option(67));
    std::string out = "screen height=" + std::to_string(rows) + " width=" + std::to_string(std::max(columns, 1)) +
                      " numflds=" + std::to_string(layout.size()) + " attrib=" + hex4(window_attribute) +
                      " border_attrib=" + hex4(attribute_or_default(option(65))) + " border=" + (border ? "1" : "0") +
                      " border_style=" + std::to_string(border ? (border_style & 0x7f) : 0) +
                      " dialog=0 resizeable=0 title_bar=0 ldb=0 ldb_read_only=0 pi_reset=0\n";
    if (menu) {
        if (menu->title)
            out += "  edit title " + quoted(menu->title) + "\n";
        if (menu->help_screen)
            out += "  edit help_screen " + quoted(menu->help_screen) + "\n";
        if (menu->ext_help_tag)
            out += "  edit external_help_tag " + quoted(menu->ext_help_tag) + "\n";
        if (menu->entry_function)
            out += "  edit edit19 " + quoted(menu->entry_function) + "\n";
        if (menu->exit_function)
            out += "  edit edit22 " + quoted(menu->exit_function) + "\n";
    }
    int number = 1;
    for (const Layout &place : layout) {
        SmMenuItem *item = place.item;
        bool active = (item->flags & MNF_ACTIVE) != 0;
        int attribute = active ? field_attribute : sm_charmenu_inactive_attribute(field_attribute);
        if (item->type == MI_TYPE_SEPARATOR)
            attribute = separator_attribute(attribute, item->flags);
        out += "field " + std::to_string(number++) + " start_row=" + std::to_string(place.row) +
               " start_column=" + std::to_string(place.column) + " length=" + std::to_string(place.width) +
               " array_size=1 row_step=0 column_step=0 attrib=" + hex4(attribute) +
               // Separators are protected fields, no menu items: the cursor passes over them.
               (item->type == MI_TYPE_SEPARATOR ? " field_bits=0x00000F00" : " field_bits=0x00010000") +
               " widget_type=0 hidden=0\n";
        if (item->name && *item->name)
            out += "  edit name " + quoted(item->name) + "\n";
        int mnemonic = item->mnemonic < 0 ? -2 : !active ? 255 : item->mnemonic + (toggles ? 2 : 0);
        if (mnemonic >= 0) {
            char raw[16];
            std::snprintf(raw, sizeof raw, "\"\\x%02X\"", mnemonic & 0xFF);
            out += std::string("  edit accelerator raw ") + raw + "\n";
        }
        SmMenu *opens = nullptr;
        if (active && item->type == MI_TYPE_SUBMENU) {
            opens = mn_item_submenu(item, install);
            const char *name = opens && opens->name ? opens->name : item->submenu_name ? item->submenu_name : "_null_menu";
            out += "  edit edit41 " + quoted(name) + "\n";
        }
        if (submenus)
            submenus->push_back(opens);
        if (item->status_text)
            out += "  edit status_line_text " + quoted(item->status_text) + "\n";
        if (item->help_screen)
            out += "  edit help_screen " + quoted(item->help_screen) + "\n";
        if (item->ext_help_tag)
            out += "  edit external_help_tag " + quoted(item->ext_help_tag) + "\n";
        if (active && item->control && item->type != MI_TYPE_SUBMENU)
            out += "  item 52 1 " + quoted(item->control) + "\n";
        out += "  value 1 " + quoted(field_text(item, place.width, !bar, toggles).c_str()) + "\n";
    }
    return out;
}

bool compile(const std::string &source, std::vector<unsigned char> *image)
{
    KFILE *file = kw_mem_new();
    if (!file)
        return false;
    std::string error;
    bool ok = screen_source_compile(source, file, &error) == 0;
    long size = ok ? kw_size(file) : -1;
    if (ok && size > 0 && kw_seek(file, 0, SEEK_SET) == 0) {
        image->assign(static_cast<std::size_t>(size), 0);
        ok = kw_read(file, image->data(), size) == size;
    } else {
        ok = false;
    }
    kw_close(file, 0);
    return ok;
}

int screen_width()
{
    int columns = sm_display_columns();
    return columns > 0 ? columns : 80;
}

bool build_entry(CachedScreen *entry, SmMenu *menu, const MenuInstall *install, const std::vector<SmMenuItem *> &items,
                 bool bar)
{
    entry->menu = menu;
    entry->kind = bar ? 0 : 1;
    entry->submenus.clear();
    std::string source = screen_source(items, menu, install, bar, screen_width(), &entry->submenus);
    return compile(source, &entry->image);
}

CachedScreen *cached(int index, const char *name, SmMenu *menu)
{
    auto &entries = driver_state().cache[index];
    // A changed menu's screens are generated again.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const CachedScreen &entry) {
                                     return entry.menu && (entry.menu->state & MNS_STATE_CHANGED);
                                 }),
                  entries.end());
    for (CachedScreen &entry : entries)
        if (entry.name == name && (!menu || entry.menu == menu))
            return &entry;
    return nullptr;
}

CachedScreen *generate(int index, const char *name, SmMenu *menu, const MenuInstall *install)
{
    std::vector<SmMenuItem *> items = sm_charmenu_select(menu, install);
    if (items.empty())
        items.push_back(&driver_items().null_item);
    CachedScreen entry;
    entry.name = name;
    if (!build_entry(&entry, menu, install, items, false))
        return nullptr;
    // The change is in the new screen now. The bar's own menu keeps its mark for the bar
    // refresh, which reads it.
    const MenuInstall *bar = mn_slot_top(mn_current_bar_slot());
    if (menu && (!bar || bar->menu != menu))
        menu->state &= ~MNS_STATE_CHANGED;
    auto &entries = driver_state().cache[index];
    entries.push_back(std::move(entry));
    return &entries.back();
}

// The bar: items that fit, the More item with the rest in "More_Menu", the help item last.
void build_bar()
{
    DriverState &state = driver_state();
    state.bar_ready = false;
    state.cache[0].clear();
    MenuInstall *install = mn_slot_top(mn_current_bar_slot());
    state.level_install[0] = install;
    SmMenu *menu = install && install->menu ? install->menu : &driver_items().null_menu;
    if (install) {
        install->flags &= ~kInstallRedisplay;
        if (install->menu)
            install->menu->state &= ~MNS_STATE_CHANGED;
    }
    move_help_item(menu);
    std::vector<SmMenuItem *> items = sm_charmenu_select(menu, install);
    DriverItems &own = driver_items();
    if (option(63) == 0) {
        items.insert(items.begin(), &own.system_item);
        SmMenu *viewport = mn_find_menu_for_slot(mn_current_bar_slot(), "sm_viewport_menu");
        own.system_item.submenu = viewport;
        mn_build_mnemonics(menu, &own.system_item);
        if (viewport && !cached(0, "sm_viewport_menu", viewport))
            generate(0, "sm_viewport_menu", viewport, install);
    }
    int width = screen_width();
    int gap = option(61);
    state.more_items.clear();
    state.more_field = 0;
    SmMenuItem *help = !items.empty() && (items.back()->flags & kHelpItemFlag) ? items.back() : nullptr;
    // A toggle's indicator column counts in the fit as it will on the bar.
    auto fit_width = [&](const SmMenuItem *item) {
        return item_width(item, false, width, false) + (item->type == MI_TYPE_TOGGLE ? 2 : 0);
    };
    int total = 0;
    for (std::size_t i = 0; i < items.size(); i++)
        total += fit_width(items[i]) + (i ? gap : 0);
    if (total > width) {
        own.more_item.label = const_cast<char *>(more_label());
        // Each item taken brings its gap to the next; the More item's gap to the help item
        // is the one counted with the help item.
        int used = item_width(&own.more_item, false, width, false);
        if (help)
            used += gap + item_width(help, false, width, false);
        std::vector<SmMenuItem *> kept, rest;
        for (SmMenuItem *item : items) {
            if (item == help)
                continue;
            int w = fit_width(item) + gap;
            if (rest.empty() && used + w <= width) {
                used += w;
                kept.push_back(item);
            } else {
                rest.push_back(item);
            }
        }
        CachedScreen more;
        more.name = "More_Menu";
        if (build_entry(&more, nullptr, install, rest, false))
            state.cache[0].push_back(std::move(more));
        own.more_item.submenu = nullptr;
        kept.push_back(&own.more_item);
        for (SmMenuItem *item : rest)
            if (item->type != MI_TYPE_SEPARATOR && (item->flags & MNF_ACTIVE) && item->label)
                state.more_items.emplace_back(item->label, item->mnemonic);
        state.more_field = static_cast<int>(kept.size());
        if (help)
            kept.push_back(help);
        items = kept;
    }
    state.bar.name = "__menu_bar__";
    state.bar_ready = build_entry(&state.bar, menu, install, items, true);
}

void save_input_state()
{
    DriverState &state = driver_state();
    SavedInput &saved = state.saved;
    for (int i = 0; i < kOptionCount; i++)
        saved.options[i] = sm_option(kMenuOptions[i], kMenuOptionValues[i]);
    std::memcpy(saved.key_options, sm_keyopt_current() + kFirstNamedKey, kNamedKeys);
    saved.key_filter = sm_keyfilter(-1);
    saved.statline_redraw = sm_statline_enable(1); // only read: put back at once
    sm_statline_enable(saved.statline_redraw);
    saved.preview_mode = rw_preview_mode;
    rw_preview_mode = 0;
    saved.suppress_flag = sm_suppress_flag;
    sm_suppress_flag = 0;
    state.input_saved = true;
}

void restore_input_state()
{
    DriverState &state = driver_state();
    if (!state.input_saved)
        return;
    const SavedInput &saved = state.saved;
    for (int i = 0; i < kOptionCount; i++)
        sm_option(kMenuOptions[i], saved.options[i]);
    std::memcpy(sm_keyopt_current() + kFirstNamedKey, saved.key_options, kNamedKeys);
    sm_keyfilter(saved.key_filter);
    sm_statline_enable(saved.statline_redraw);
    rw_preview_mode = saved.preview_mode;
    sm_suppress_flag = saved.suppress_flag;
    state.input_saved = false;
}

// Opens a generated screen as a window; the window, or null.
SmScreen *open_image(const std::vector<unsigned char> &image, int row, int column, const char *name)
{
    KFILE *file = kw_mem_open_buffer(image.data(), static_cast<long>(image.size()));
    if (!file)
        return nullptr;
    int result = sm_window_from_file(file, row, column, name);
    kw_close(file, 0);
    return result == 0 ? sm_cur_screen : nullptr;
}

void close_window(SmScreen *window)
{
    sm_submenu_close();
    if (window && sm_cur_screen == window)
        sm_close_screen();
}

// Stack changes the driver makes to its own windows reach the bar refresh, which must not
// rebuild the bar in the middle of them.
struct OwnMoves {
    OwnMoves() { driver_state().own_moves++; }
    ~OwnMoves() { driver_state().own_moves--; }
};

// The bar opens quietly at the top left, on the lines kept for it (the viewport limits keep
// every other window off them), and runs like any menu screen.
SmScreen *open_bar_window()
{
    DriverState &state = driver_state();
    OwnMoves moving;
    const int reserved = sm_reserved_top_lines();
    sm_reserved_top_lines_set(0);
    const bool internal = window_internal_open(true);
    SmScreen *window = open_image(state.bar.image, 0, 0, "__menu_bar__");
    window_internal_open(internal);
    sm_reserved_top_lines_set(reserved);
    if (window)
        window->flags = (window->flags & ~static_cast<std::uint32_t>(SCR_SYSTEM_WINDOW)) | kMenuModeFlag;
    return window;
}

// Takes the bar window off the stack and keeps it beneath the base form.
void hold_bar_aside(SmScreen *window)
{
    SmScreen *current = sm_cur_screen;
    {
        OwnMoves moving;
        window_pop(window);
    }
    if (current && current != window)
        sm_cur_screen = current;
    // Between runs no item is current: the bar shows every item alike, mnemonics marked.
    // The item that was current drops its highlight, so it is drawn again.
    if (window->current_element)
        sm_elem_mark_redraw(window->current_element);
    window->current_field = window->current_group_no = 0;
    window->current_element = nullptr;
    window->current_group = nullptr;
    window->cursor_row = window->cursor_col = 0;
    sm_held_menu_screen_set(window);
    sm_win_clear_cancel(window);
    if (sm_top_window)
        sm_win_emphasis_set(sm_top_window);
    sm_display_changed();
}

// Frees a bar window that is held aside; its lines are drawn again without it.
void drop_bar_window()
{
    DriverState &state = driver_state();
    SmScreen *window = state.bar_window;
    if (!window || sm_held_menu_screen() != window)
        return;
    state.bar_window = nullptr;
    sm_held_menu_screen_set(nullptr);
    sm_win_mark_rect(window);
    sm_mouse_window_freed(window);
    screen_free(window);
    sm_display_changed();
}

// A new bar image; a bar window held aside is opened again from it at the next flush.
void rebuild_bar()
{
    build_bar();
    drop_bar_window();
    driver_state().bar_window_due = driver_state().bar_ready;
}

// A bar that changed while a menu ran is made now that none runs.
void rebuild_if_pending()
{
    DriverState &state = driver_state();
    if (!state.rebuild_pending || level() != -1)
        return;
    state.rebuild_pending = false;
    rebuild_bar();
}

// The bar stays in view between runs only while the screen manager runs with a display.
bool keeps_bar_window() { return sm_display_active() != 0 && !pi_control_installed(); }

void show_held_bar()
{
    DriverState &state = driver_state();
    if (!state.bar_window_due || !state.bar_ready || level() != -1 || state.own_moves || !keeps_bar_window())
        return;
    state.bar_window_due = false;
    drop_bar_window();
    save_input_state();
    SmScreen *window = open_bar_window();
    restore_input_state();
    if (!window)
        return;
    state.bar_window = window;
    hold_bar_aside(window);
}

bool activate_bar()
{
    DriverState &state = driver_state();
    // Without a current screen the bar would open as the base form.
    if (!state.bar_ready || level() != -1 || !sm_cur_screen)
        return false;
    save_input_state();
    sm_menu_state_set(0);
    build_window_list();
    SmScreen *held = sm_held_menu_screen() == state.bar_window ? state.bar_window : nullptr;
    if (held) {
        SmScreen *previous = sm_cur_screen;
        sm_held_menu_screen_set(nullptr);
        {
            OwnMoves moving;
            window_push(held);
        }
        // Each run starts on the first item.
        sm_home();
        held->flags |= SCR_REDRAW_ALL;
        sm_win_emphasis_set(held);
        if (previous && previous != held)
            sm_win_emphasis_clear(previous);
    } else {
        state.bar_window = open_bar_window();
    }
    if (!state.bar_window) {
        sm_menu_state_set(-1);
        restore_input_state();
        return false;
    }
    return true;
}

void deactivate_bar()
{
    DriverState &state = driver_state();
    if (level() == -1)
        return;
    if (state.bar_window && keeps_bar_window()) {
        sm_submenu_close();
        hold_bar_aside(state.bar_window);
    } else {
        close_window(state.bar_window);
        state.bar_window = nullptr;
    }
    restore_input_state();
    sm_menu_state_set(-1);
    // The items' status texts leave the message line with the menu.
    sm_statline_refresh();
    rebuild_if_pending();
}

bool close_on_select() { return (pr_qel5_word() & kCloseOnSelect) != 0; }

int run_bar()
{
    DriverState &state = driver_state();
    const bool mnemonic_pushed = state.mnemonic_pushed;
    state.mnemonic_pushed = false;
    if (!activate_bar())
        return 0;
    if (mnemonic_pushed)
        sm_input_submenu_hold_next();
    int key = 0;
    for (;;) {
        key = sm_input(1);
        // EXIT leaves a running menu as MNBR does.
        if ((key >= 1 && key <= 255) || key == MNBR || key == EXIT) {
            if (close_on_select())
                continue;
            key = 0;
            break;
        }
        if (key == MDBL) {
            if (option(63) == 0 && sm_mouse.line == 0 && sm_mouse.col <= 1) {
                key = CLAPP;
                break;
            }
            if (close_on_select())
                continue;
        }
        break;
    }
    deactivate_bar();
    return key;
}

int run_popup()
{
    MenuInstall *install = nullptr;
    if (!sm_cur_screen || level() != -1)
        return 0;
    // Installing a field's popup refreshes the bar. The popup's level is held while it is asked
    // for, so that a bar made again then is made when the popup ends: dropped now, the bar held
    // aside would leave its line blank while the popup runs.
    sm_menu_state_set(1);
    if (sm_menu_popup_install(&install) != MNERR_OK || !install || !install->menu) {
        sm_menu_state_set(-1);
        rebuild_if_pending();
        return 0;
    }
    DriverState &state = driver_state();
    save_input_state();
    state.cache[1].clear();
    state.level_install[1] = install;
    build_window_list();
    CachedScreen *entry = generate(1, install->menu->name ? install->menu->name : "_popup_", install->menu, install);
    SmScreen *window = entry ? open_image(entry->image, std::max(sm_mouse.line, 0), std::max(sm_mouse.col, 0), entry->name.c_str())
                             : nullptr;
    int key = 0;
    if (window) {
        window->flags |= kMenuModeFlag;
        state.popup_window = window;
        key = sm_input(1);
        if ((key >= 1 && key <= 255) || key == EXIT || key == MNBR || key == kMenuKeyLoopEnd)
            key = 0;
        close_window(window);
        state.popup_window = nullptr;
    }
    restore_input_state();
    sm_menu_state_set(-1);
    sm_statline_refresh();
    rebuild_if_pending();
    return key;
}

// The matcher's view of the active items behind More: each offers its label and mnemonic.
using MoreItems = std::vector<std::pair<std::string, int>>;
const char *more_item_text(int position, int, int *mnemonic, void *context)
{
    const auto &item = (*static_cast<MoreItems *>(context))[static_cast<std::size_t>(position - 1)];
    *mnemonic = item.second;
    return item.first.c_str();
}

int more_item_advance(int *position, int *, void *context)
{
    const auto *items = static_cast<MoreItems *>(context);
    *position = *position >= static_cast<int>(items->size()) ? 1 : *position + 1;
    return 0;
}

int alt_mnemonic(int key)
{
    if (level() != -1)
        return key;
    int base = input_alt_base(key);
    if (base < 0 || base > 255)
        return key;
    if (mn_is_mnemonic(base) != 1)
        return key;
    sm_ungetkey(base);
    driver_state().mnemonic_pushed = true;
    return MNBR;
}

} // namespace

std::vector<SmMenuItem *> sm_charmenu_select(SmMenu *menu, const MenuInstall *install)
{
    std::vector<SmMenuItem *> shown;
    if (!menu)
        return shown;
    for (SmMenuItem *item = menu->items; item; item = item->next) {
        bool hidden = (item->flags & MNF_NOT_IN_MENU) != 0;
        switch (item->type) {
        case MI_TYPE_SEPARATOR:
            if (!hidden && !shown.empty() && shown.back()->type != MI_TYPE_SEPARATOR)
                shown.push_back(item);
            break;
        case MI_TYPE_SUBMENU:
            if (!hidden && submenu_useful(item, install))
                shown.push_back(item);
            break;
        case MI_TYPE_ACTION:
        case MI_TYPE_TOGGLE:
            if (!hidden)
                shown.push_back(item);
            break;
        case MT_TYPE_WINDOWS_LIST:
            menu->state |= MNS_STATE_WINDOW_LIST;
            for (auto &window_item : driver_items().window_items)
                shown.push_back(window_item.get());
            break;
        default: // window and edit commands are not shown in character mode
            break;
        }
    }
    if (!shown.empty() && shown.back()->type == MI_TYPE_SEPARATOR)
        shown.pop_back();
    return shown;
}

std::string sm_charmenu_source(SmMenu *menu, const MenuInstall *install, bool bar, int width,
                               std::vector<SmMenuItem *> *shown)
{
    std::vector<SmMenuItem *> items = sm_charmenu_select(menu, install);
    if (shown)
        *shown = items;
    return screen_source(items, menu, install, bar, width, nullptr);
}

const void *sm_charmenu_image(const char *name, long *size)
{
    if (!name || level() == -1)
        return nullptr;
    DriverState &state = driver_state();
    int index = level_index();
    std::string wanted = name;
    // The opener tries the name with extensions too; menus are known by the bare name.
    std::size_t dot = wanted.rfind('.');
    if (CachedScreen *entry = cached(index, name, nullptr)) {
        *size = static_cast<long>(entry->image.size());
        return entry->image.data();
    }
    if (dot != std::string::npos)
        return nullptr;
    // The menu an item of the current menu screen opens, else the one the level's installation
    // finds by that name.
    SmMenu *menu = nullptr;
    auto find_in = [&](const CachedScreen &entry) {
        for (SmMenu *candidate : entry.submenus)
            if (candidate && candidate->name && wanted == candidate->name)
                menu = candidate;
    };
    if (index == 0 && state.bar_ready)
        find_in(state.bar);
    for (const CachedScreen &entry : state.cache[index])
        if (!menu)
            find_in(entry);
    const MenuInstall *install = state.level_install[index];
    if (!menu)
        menu = mn_find_menu_for_slot(install && install->root ? install->root->slot : 0, name);
    if (!menu) {
        // Last resort: the viewport menu that the bar made for the window frame operations,
        // asked for from a popup's level too.
        if (wanted != kViewportMenu)
            return nullptr;
        CachedScreen *viewport = index != 0 ? cached(0, kViewportMenu, nullptr) : nullptr;
        if (!viewport)
            return nullptr;
        *size = static_cast<long>(viewport->image.size());
        return viewport->image.data();
    }
    CachedScreen *entry = generate(index, name, menu, install);
    if (!entry)
        return nullptr;
    *size = static_cast<long>(entry->image.size());
    return entry->image.data();
}

bool sm_charmenu_has_bar() { return driver_state().bar_ready; }

void sm_charmenu_show_bar() { show_held_bar(); }

SmScreen *sm_charmenu_bar_window() { return driver_state().bar_window; }

bool sm_charmenu_in_chain(const SmScreen *window)
{
    const DriverState &state = driver_state();
    if (!window || level() == -1)
        return false;
    return window == state.bar_window || window == state.popup_window ||
           (window->flags & SCR_MENU_WINDOW) != 0;
}

void sm_charmenu_drop_held_bar()
{
    drop_bar_window();
    driver_state().bar_window_due = driver_state().bar_ready;
}

bool sm_charmenu_more_takes(int key)
{
    DriverState &state = driver_state();
    if (key < 1 || key > 255 || !state.bar_window || sm_cur_screen != state.bar_window || state.more_field <= 0 ||
        state.more_items.empty())
        return false;
    int position = static_cast<int>(state.more_items.size()), occurrence = 0;
    if (sm_match_key(key, &position, &occurrence, more_item_text, more_item_advance, &state.more_items) & 128)
        return false;
    // The bar opens the submenu of the item the cursor stands on: More's menu is open when the
    // character is read again.
    if (sm_gofield(state.more_field) != 0)
        return false;
    sm_ungetkey(key);
    return true;
}

void sm_charmenu_reset()
{
    DriverState &state = driver_state();
    drop_bar_window();
    state.bar_window_due = false;
    state.popup_window = nullptr;
    state.rebuild_pending = false;
    state.cache[0].clear();
    state.cache[1].clear();
    state.bar = CachedScreen{};
    state.bar_ready = false;
    state.bar_window = nullptr;
    state.level_install[0] = state.level_install[1] = nullptr;
    state.input_saved = false;
    state.mnemonic_pushed = false; // a pushed letter no bar took is not the next bar's
    state.suspended.clear();
    driver_items().window_items.clear();
}

extern "C" int *sm_charmenu_driver(int operation, int argument, void *record)
{
    DriverState &state = driver_state();
    state.result = 0;
    switch (operation) {
    case 1: state.result = run_bar(); break;
    case 3:
        // A bar that changes while a menu runs is made again when the menu ends.
        if (argument == 0) {
            if (level() != -1)
                state.rebuild_pending = true;
            else if (!state.own_moves)
                rebuild_bar();
        }
        break;
    case 4:
        if (argument == 0 && level() == 0)
            deactivate_bar();
        sm_menu_state_set(argument);
        break;
    case 5: state.result = alt_mnemonic(argument); break;
    case 7: {
        int style = record ? *static_cast<int *>(record) : 0;
        state.result = separator_character(argument, style);
        break;
    }
    case 8: state.result = run_popup(); break;
    case 9: {
        // Only a running bar is put aside; a popup stays as it is.
        bool running = level() == 0 && state.bar_window && sm_held_menu_screen() != state.bar_window;
        if (running)
            deactivate_bar();
        state.suspended.push_back(running);
        break;
    }
    case 10:
        if (!state.suspended.empty()) {
            bool was_running = state.suspended.back();
            state.suspended.pop_back();
            if (was_running && level() == -1)
                activate_bar();
        }
        break;
    default: break;
    }
    return &state.result;
}

int sm_charmenu_inactive_attribute(int attribute)
{
    int keep = option(54), set = option(55), swap = option(56);
    if (!keep && !set && !swap)
        return attribute;
    return ((attribute ^ swap) & keep) | set;
}
