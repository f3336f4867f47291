// The frame's menu bar, the pull-downs and the popup menu on Windows menus: the menu operations
// of the presentation layer (0x800, 0x808-0x80f) and the built-in Edit and Window entries. What
// the frame hands over is in wc_menu_commands_win32.cpp.
//
// The MDI client holds either the fallback menu or the bar (WM_MDISETMENU), so that MDI keeps
// its window list and a maximised child's system menu; every change of the bar passes through
// the fallback first, so that MDI re-attaches the window list. Toolbar operations of the same
// class have slots of their own in the driver table, filled by the toolbars.
#include "mswin/win32/wc_win32.h"

#include <string>
#include <vector>

#include "mswin/core/frame/wc_menu_rules.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "present/menus/pi_menu.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_prop.h"

namespace {

// Builds Windows menus from the presentation layer's records and keeps the MDI client attached to
// the right one. Insert, change and delete arrive with a PiMenuOp, read the item's properties
// through callbacks, and work at a position corrected for the system menu that a maximised child
// puts first on the bar. They share state: the bar, the fallback, the window list and tops, the
// menus made without a target. wc_menu_init must come first, since it fills the callbacks and
// creates the fallback; wc_menus_free destroys the menus still held and clears the record.
struct TopMenu {
    HMENU menu;
    HMENU window_list; // the pull-down MDI lists the children in, null when none
    int position;      // of that pull-down among the menu's entries
};

// The menu record of the layer.
struct MenuState {
    HMENU bar = nullptr;
    HMENU fallback = nullptr;
    // The pull-down last handed to MDI with the bar; it is also found in the TopMenu entry of that
    // bar, from which menubar_install looks it up again.
    HMENU window_list = nullptr;
    // Submenus being built at the moment, one inside the other; wc_menu_item_apply raises it
    // around each build and lowers it afterwards.
    int depth = 0;
    // True while the fallback is the menu last chosen for MDI; it makes a repeated switch to the
    // same side do nothing.
    bool fallback_installed = false;
    std::vector<TopMenu> tops; // newest first
};

MenuState state;
// Empty until wc_menu_init or wc_menu_set_callbacks fills it; prop calls through it without a
// test, so no item may be read before that.
WcMenuCallbacks callbacks;

HMENU as_menu(void *p) { return static_cast<HMENU>(p); }
HMENU popup_menu() { return reinterpret_cast<HMENU>(wc_globals()->popup_menu); }

// A property that cannot be read counts as 0, which callers take as off, absent or no text. Texts
// come back as pointers in the same integer.
intptr_t prop(void *item, int code)
{
    intptr_t value = 0;
    if (callbacks.prop(item, code, &value) != 0)
        return 0;
    return value;
}

const char *prop_text(void *item, int code)
{
    const char *text = reinterpret_cast<const char *>(prop(item, code));
    return text ? text : "";
}

bool is_help_item(void *item)
{
    return sm_prop_get_int(PR_APPLICATION, PR_WINDOWS_HONOR_IS_HELP) > 0 && prop(item, MNI_IS_HELP) != 0;
}

UINT state_flags(void *item)
{
    UINT flags = 0;
    if (!prop(item, MNI_ACTIVE))
        flags |= MF_GRAYED;
    // MF_HELP has the same bit as MFT_RIGHTJUSTIFY, the flag wc_menu_change_item sets and clears
    // for such an item later.
    if (is_help_item(item))
        flags |= MF_HELP;
    return flags;
}

bool is_top(HMENU menu)
{
    for (const TopMenu &top : state.tops)
        if (top.menu == menu)
            return true;
    return false;
}

// An entry that opens a submenu gives GetMenuItemID's -1, stored as 0xffffffff, and a separator
// normally gives 0. An invalid menu has a count of -1 and yields an empty list.
std::vector<std::uint32_t> entry_ids(HMENU menu)
{
    std::vector<std::uint32_t> ids;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++)
        ids.push_back(static_cast<std::uint32_t>(GetMenuItemID(menu, i)));
    return ids;
}

// The entry text of an ordinary item: its label, and its accelerator's key label outside a bar.
std::string item_text(void *item, HMENU menu)
{
    const char *accel = nullptr;
    std::string label_of_key;
    const char *accel_text = prop_text(item, MNI_ACCEL);
    if (*accel_text && prop(item, MNI_SHOW_ACCEL) && !is_top(menu)) {
        const LogicalKey key = sm_key_integer(accel_text);
        const char *label = key != -1 ? sm_keylabel(key) : nullptr;
        // A text that is no known key, or a key without a label, is shown as it was written. The
        // string is declared outside this block because accel points into it until the text is
        // composed.
        label_of_key = label && *label ? label : accel_text;
        accel = label_of_key.c_str();
    }
    return wc_menu_item_text(prop_text(item, MNI_LABEL), static_cast<int>(prop(item, MNI_MNEMONIC)), accel);
}

// Positions of insertions, changes and deletions: one further on a bar that starts with the
// maximised child's system menu.
int real_insert_index(HMENU menu, int n)
{
    std::vector<std::uint32_t> ids = entry_ids(menu);
    const bool sysmenu = wc_menu_has_mdi_sysmenu(menu) != 0;
    const std::uint32_t *own = ids.data() + (sysmenu && !ids.empty() ? 1 : 0);
    const int own_count = static_cast<int>(ids.size()) - (sysmenu && !ids.empty() ? 1 : 0);
    // The system menu is left out of the count and added back at the end. With it and three own
    // entries, n = 3 gives 3 + 1 = 4, the end of the bar; a larger n gives 4 too, so it appends.
    const int index = n < own_count ? wc_menu_real_pos(own, own_count, n) : own_count;
    return index + (sysmenu ? 1 : 0);
}

int entry_index(HMENU menu, int n)
{
    std::vector<std::uint32_t> ids = entry_ids(menu);
    // Unlike real_insert_index, this passes the whole list, system menu included, and lets
    // wc_menu_delete_index allow for it by the last argument.
    return wc_menu_delete_index(ids.data(), static_cast<int>(ids.size()), n, wc_menu_has_mdi_sysmenu(menu) != 0);
}

BOOL insert_at(HMENU menu, int n, UINT flags, UINT_PTR id, const char *text)
{
    return InsertMenuA(menu, static_cast<UINT>(real_insert_index(menu, n)), flags | MF_BYPOSITION, id, text);
}

void redraw_if_current(HMENU menu)
{
    // Windows does not repaint a bar when its entries change; a menu the frame is not showing
    // needs no redraw.
    HWND frame = wc_frame_hwnd();
    if (frame && GetMenu(frame) == menu)
        DrawMenuBar(frame);
}

void mdi_set_fallback_menu()
{
    if (state.fallback_installed)
        return;
    if (HWND client = wc_client_hwnd())
        SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(state.fallback),
                     static_cast<LPARAM>(wc_globals()->frame_menu));
    state.fallback_installed = true;
}

void mdi_set_menubar()
{
    // Does nothing unless the fallback is in place, so a changed bar or window list reaches MDI
    // only after mdi_set_fallback_menu.
    if (!state.fallback_installed || !state.bar)
        return;
    if (HWND client = wc_client_hwnd())
        SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(state.bar),
                     reinterpret_cast<LPARAM>(state.window_list));
    state.fallback_installed = false;
}

void menubar_install()
{
    mdi_set_fallback_menu();
    state.window_list = nullptr;
    if (state.bar) {
        for (const TopMenu &top : state.tops) {
            // The position was noted when the list was marked, and entries may have been added or
            // removed since. If the pull-down is no longer there, the bar goes in without a window
            // list.
            if (top.menu == state.bar && top.window_list &&
                GetSubMenu(state.bar, top.position) == top.window_list) {
                state.window_list = top.window_list;
                break;
            }
        }
    }
    mdi_set_menubar();
}

void unlink_submenu(HMENU parent, HMENU gone, int depth)
{
    // The depth limit bounds the recursion, and IsMenu ends it at a submenu that has already been
    // destroyed.
    if (depth > WC_MENU_MAX_DEPTH + 2 || !IsMenu(parent))
        return;
    for (int i = GetMenuItemCount(parent) - 1; i >= 0; i--) {
        HMENU sub = GetSubMenu(parent, i);
        if (!sub)
            continue;
        // wc_menu_destroy calls this after DestroyMenu, so gone is only compared and never used as
        // a menu.
        if (sub == gone) {
            // The entry stays, without its submenu.
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_SUBMENU;
            info.hSubMenu = nullptr;
            SetMenuItemInfoA(parent, static_cast<UINT>(i), TRUE, &info);
        } else
            unlink_submenu(sub, gone, depth + 1);
    }
}

// Drops a menu from the record without destroying it. Losing the window list leaves the fallback
// installed, and the caller has to run menubar_install to bring the bar back, as
// wc_menu_delete_item does.
void forget(int flag, HMENU menu)
{
    if (menu == state.window_list) {
        for (TopMenu &top : state.tops)
            if (top.window_list == menu)
                top.window_list = nullptr;
        mdi_set_fallback_menu();
        state.window_list = nullptr;
    } else if (menu == state.bar) {
        mdi_set_fallback_menu();
        // With another flag the handle stays recorded as the bar, though MDI has been given the
        // fallback.
        if (flag == 1)
            state.bar = nullptr;
    }
    for (auto it = state.tops.begin(); it != state.tops.end();) {
        if (it->menu == menu)
            it = state.tops.erase(it);
        else
            ++it;
    }
}

void mark_window_list(HMENU target)
{
    for (TopMenu &top : state.tops) {
        // The target has to be in its top menu already, or no entry matches and menubar_install
        // finds no list for it.
        const int count = GetMenuItemCount(top.menu);
        for (int i = 0; i < count; i++) {
            if (GetSubMenu(top.menu, i) == target) {
                top.window_list = target;
                top.position = i;
            }
        }
    }
    // MDI adds its own separator before the window list.
    const int last = GetMenuItemCount(target) - 1;
    if (last >= 0 && (GetMenuState(target, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(target, static_cast<UINT>(last), MF_BYPOSITION);
    // Passing through the fallback makes MDI take up the bar again, this time with the new list.
    menubar_install();
}

int create_top(PiMenuOp *op)
{
    // A bar that has been emptied is filled again under the same handle, so whoever holds that
    // handle keeps a valid one.
    HMENU menu = (state.bar && GetMenuItemCount(state.bar) == 0) ? state.bar : CreateMenu();
    if (!menu)
        return -1;
    state.depth = 0;
    // Registered before the build, because item_text and the built-in entries ask is_top to choose
    // the text for a bar. A menu whose build fails stays in tops until it is destroyed or
    // wc_menus_free runs.
    if (!is_top(menu))
        state.tops.insert(state.tops.begin(), TopMenu{menu, nullptr, 0});
    return callbacks.build(op->link, menu);
}

int insert_command(PiMenuOp *op, HMENU target)
{
    void *item = op->item;
    UINT flags = MF_STRING | state_flags(item);
    if (prop(item, MNI_INDICATOR))
        flags |= MF_CHECKED;
    const std::string text = item_text(item, target);
    // mw_menu_command subtracts the same base to find the record, so the two must change together.
    const UINT_PTR id = WC_MENU_FIRST_ITEM + static_cast<UINT_PTR>(prop(item, -11));
    return insert_at(target, op->position, flags, id, text.c_str()) ? 0 : -1;
}

} // namespace

// The default callbacks: the presentation layer's.
namespace {
int default_build(void *link, HMENU menu) { return pi_menu_build(static_cast<PiMenuLink *>(link), menu); }
int default_prop(void *item, int code, intptr_t *out)
{
    return pi_menu_prop(static_cast<PiMenuItem *>(item), code, out);
}
int default_popup_build(HMENU popup) { return pi_popup_menu_build(popup); }

const WcMenuCallbacks kDefaultCallbacks{default_build, default_prop, default_popup_build, wc_current_edit_facts};


// The driver table passes the flag as intptr_t; these two wrappers narrow it to the int the
// functions take.
int menu_destroy(intptr_t flag, void *menu) { return wc_menu_destroy(static_cast<int>(flag), as_menu(menu)); }
int popup_show(intptr_t argument, void *data) { return mw_popup_menu_show(static_cast<int>(argument), data); }

} // namespace

extern "C" {

void wc_menu_set_callbacks(const WcMenuCallbacks *replacement)
{
    // The structure is copied, so the caller need not keep it. Each entry left null gets its
    // default, and a null argument restores them all.
    callbacks = replacement ? *replacement : kDefaultCallbacks;
    if (!callbacks.build)
        callbacks.build = default_build;
    if (!callbacks.prop)
        callbacks.prop = default_prop;
    if (!callbacks.popup_build)
        callbacks.popup_build = default_popup_build;
    if (!callbacks.edit_facts)
        callbacks.edit_facts = wc_current_edit_facts;
}

int wc_menu_has_mdi_sysmenu(HMENU menu)
{
    HWND client = wc_client_hwnd();
    if (!menu || menu != state.bar || !client)
        return 0;
    BOOL maximised = FALSE;
    // MDI puts the child's system menu on the bar only while the active child is maximised; MDI's
    // answer and the window's own state are both accepted.
    HWND child = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised)));
    if (!child || !(maximised || IsZoomed(child)) || GetMenuItemCount(menu) == 0)
        return 0;
    HMENU first = GetSubMenu(menu, 0);
    // Being maximised is not enough, since the bar may not carry the system menu at the moment;
    // the first entry has to be that very menu.
    return first && first == GetSystemMenu(child, FALSE) ? 1 : 0;
}

WcEditFacts wc_menu_edit_facts(void) { return callbacks.edit_facts ? callbacks.edit_facts() : wc_current_edit_facts(); }

int wc_menu_depth(void) { return state.depth; }
HMENU wc_menu_bar(void) { return state.bar; }
HMENU wc_menu_fallback(void) { return state.fallback; }
HMENU wc_menu_window_list(void) { return state.window_list; }

void wc_menu_init(void)
{
    if (!callbacks.build)
        wc_menu_set_callbacks(nullptr);
    WcGlobals *g = wc_globals();
    g->menu_state = &state;
    // Old handles are forgotten here, not destroyed, so a second start needs wc_menus_free first.
    // The reset also clears fallback_installed, without which the switch below would send nothing.
    state = MenuState{};
    state.fallback = CreateMenu();
    // The frame menu becomes a submenu of the fallback and is from then on destroyed along with
    // it.
    AppendMenuA(state.fallback, MF_POPUP | MF_GRAYED, static_cast<UINT_PTR>(g->frame_menu), "");
    mdi_set_fallback_menu();
    wc_menu_commands_install();
    wc_dialogs_log_install();
}

void mw_menu_refresh(void)
{
    if (HWND client = wc_client_hwnd())
        SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
    // Neither WM_MDISETMENU nor WM_MDIREFRESHMENU repaints the bar, so the frame is told to draw
    // it afterwards.
    if (HWND frame = wc_frame_hwnd())
        DrawMenuBar(frame);
}

int wc_menu_set_menubar(void *data)
{
    auto *set = static_cast<PiMenuBarSet *>(data);
    HMENU menu = set ? as_menu(set->target) : nullptr;
    if (menu) {
        // Set before menubar_install, which looks for the window list among the entries of this
        // bar.
        state.bar = menu;
        menubar_install();
        wc_edit_menu_update(menu);
    } else {
        // MDI lets go of the bar before its handle is dropped from the record. The menu itself is
        // not destroyed and can be set again.
        mdi_set_fallback_menu();
        state.bar = nullptr;
        state.window_list = nullptr;
    }
    mw_menu_refresh();
    return 0;
}

int wc_menu_item_apply(PiMenuOp *op, int replace)
{
    HMENU target = as_menu(op->target);
    void *item = op->item;
    const char *label = prop_text(item, MNI_LABEL);
    if (!*label)
        label = "MenuItem";
    const std::string text = wc_menu_item_text(label, static_cast<int>(prop(item, MNI_MNEMONIC)), nullptr);
    const UINT flags = state_flags(item) | MF_POPUP | MF_STRING;
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return -1;
    if (!replace) {
        if (!insert_at(target, op->position, flags, reinterpret_cast<UINT_PTR>(popup), text.c_str())) {
            // Not yet attached to any menu, so nothing else would free it.
            DestroyMenu(popup);
            return -1;
        }
    } else {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        info.hSubMenu = popup;
        // Only the submenu is exchanged; the entry keeps its text and state, and the text and
        // flags made above serve insertion alone.
        SetMenuItemInfoA(target, static_cast<UINT>(entry_index(target, op->position)), TRUE, &info);
    }
    // The first submenu of a top menu sees 0 here and the one inside it 1. The count is lowered
    // again on either outcome of the build, or later menus would reach the limit too early.
    const int before = state.depth++;
    if (before >= WC_MENU_MAX_DEPTH) {
        // Deeper menus stay empty: their entry is shown disabled.
        const int last = GetMenuItemCount(target) - 1;
        if (last >= 0)
            EnableMenuItem(target, static_cast<UINT>(last), MF_BYPOSITION | MF_GRAYED | MF_DISABLED);
    } else if (callbacks.build(op->link, popup) < 0) {
        // A failed build costs the submenu but not the entry, and the operation still reports
        // success.
        wc_menu_destroy(1, popup);
    }
    state.depth--;
    return 0;
}

int wc_menu_insert_item(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    if (!op)
        return -1;
    // No target means a new menu of its own; a target that is no longer a menu is passed over with
    // 0, not reported as a failure.
    if (!op->target)
        return create_top(op);
    HMENU target = as_menu(op->target);
    if (!IsMenu(target))
        return 0;
    const int type = static_cast<int>(prop(op->item, MNI_TYPE));
    switch (type) {
    case WC_MI_SEPARATOR:
        return insert_at(target, op->position, MF_SEPARATOR, 0, "") ? 0 : -1;
    case WC_MI_SUBMENU:
        return wc_menu_item_apply(op, 0);
    case WC_MI_ACTION:
    case WC_MI_TOGGLE:
        return insert_command(op, target);
    case WC_MT_WINDOWS_OPT:
        // Each goes in front of the one before: the menu shows Cascade, Tile, Arrange Icons.
        for (std::uint32_t id : {WC_MENU_ARRANGE_ICONS, WC_MENU_TILE, WC_MENU_CASCADE}) {
            const std::string text = wc_builtin_item_text(id, is_top(target));
            insert_at(target, op->position, MF_STRING, id, text.c_str());
        }
        return 0;
    case WC_MT_WINDOWS_LIST:
        // Adds no entry: the target itself becomes the pull-down in which MDI lists its children.
        mark_window_list(target);
        return 0;
    default:
        if (type >= WC_MT_EDIT_FIRST && type <= WC_MT_EDIT_LAST) {
            const std::string text = wc_builtin_item_text(static_cast<std::uint32_t>(type), is_top(target));
            // The type serves as the command identifier, which is how mw_menu_command and
            // wc_edit_menu_update find the entry again.
            insert_at(target, op->position, MF_STRING | MF_ENABLED, static_cast<UINT_PTR>(type), text.c_str());
        }
        return 0;
    }
}

int wc_menu_change_item(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    HMENU target = op ? as_menu(op->target) : nullptr;
    if (!op || op->position < 0 || !IsMenu(target))
        return 0;
    const UINT index = static_cast<UINT>(entry_index(target, op->position));
    char old_text[WC_MENU_TEXT_MAX + 1] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = old_text;
    info.cch = sizeof old_text;
    // The present type and state are read first, so that the write at the end changes only the
    // bits touched in between.
    if (!GetMenuItemInfoA(target, index, TRUE, &info))
        return 0;
    if (is_help_item(op->item))
        info.fType |= MFT_RIGHTJUSTIFY;
    else
        info.fType &= ~static_cast<UINT>(MFT_RIGHTJUSTIFY);
    // Declared outside the switch because dwTypeData points into it until SetMenuItemInfoA has
    // run.
    std::string text;
    switch (op->property) {
    case MNI_SEP_STYLE:
        return 0;
    case MNI_SUBMENU:
        wc_menu_item_apply(op, 1);
        redraw_if_current(target);
        return 0;
    case MNI_INDICATOR:
        info.fState = prop(op->item, MNI_INDICATOR) ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
        // MIIM_STRING is left out so that the entry's text is not written again; MNI_ACTIVE does
        // the same.
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        break;
    case MNI_ACTIVE:
        if (prop(op->item, MNI_ACTIVE))
            info.fState &= ~static_cast<UINT>(MFS_GRAYED | MFS_DISABLED);
        else
            info.fState |= MFS_GRAYED | MFS_DISABLED;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        break;
    default:
        text = item_text(op->item, target);
        info.fType &= ~static_cast<UINT>(MFT_BITMAP | MFT_OWNERDRAW);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text.data();
        break;
    }
    SetMenuItemInfoA(target, index, TRUE, &info);
    redraw_if_current(target);
    return 0;
}

int wc_menu_delete_item(void *data)
{
    auto *op = static_cast<PiMenuOp *>(data);
    HMENU target = op ? as_menu(op->target) : nullptr;
    if (!op || !IsMenu(target))
        return 0;
    const int type = static_cast<int>(prop(op->item, MNI_TYPE));
    if (type == WC_MT_WINDOWS_LIST) {
        // The list has no entry of its own, so only the record is dropped, and the bar goes back
        // to MDI without it.
        forget(1, target);
        menubar_install();
        return 0;
    }
    const UINT index = static_cast<UINT>(entry_index(target, op->position));
    if (type == WC_MT_WINDOWS_OPT) {
        DeleteMenu(target, index, MF_BYPOSITION);
        // The index stands still because the entries move up: with the group at 3, 4 and 5, each
        // deletion brings the next one to 3. The count is tested first, as the group may be the
        // last in the menu.
        while (static_cast<int>(index) < GetMenuItemCount(target) &&
               wc_menu_is_window_item(static_cast<std::uint32_t>(GetMenuItemID(target, static_cast<int>(index)))))
            DeleteMenu(target, index, MF_BYPOSITION);
        return 0;
    }
    if (HMENU sub = GetSubMenu(target, static_cast<int>(index))) {
        // RemoveMenu detaches the submenu without destroying it, as DeleteMenu would, so that
        // wc_menu_destroy can still clear it from the record.
        RemoveMenu(target, index, MF_BYPOSITION);
        wc_menu_destroy(1, sub);
    } else {
        DeleteMenu(target, index, MF_BYPOSITION);
    }
    redraw_if_current(target);
    return 0;
}

int wc_menu_destroy(int flag, HMENU menu)
{
    if (!menu || !IsMenu(menu))
        return 0;
    if (menu == state.bar) {
        const bool sysmenu = wc_menu_has_mdi_sysmenu(menu) != 0;
        // Noted before the switch to the fallback, since MDI may take the system menu off the bar
        // itself; the test below then finds another first entry and removes nothing.
        HMENU first = sysmenu ? GetSubMenu(menu, 0) : nullptr;
        mdi_set_fallback_menu();
        // The child's system menu survives the bar it sat in.
        if (first && GetMenuItemCount(menu) > 0 && GetSubMenu(menu, 0) == first)
            RemoveMenu(menu, 0, MF_BYPOSITION);
        if (HWND frame = wc_frame_hwnd())
            DrawMenuBar(frame);
    }
    // Destroys the submenus as well, which is why the child's system menu had to be taken out
    // before.
    DestroyMenu(menu);
    // Runs before forget, which removes entries from tops.
    for (const TopMenu &top : state.tops)
        if (top.menu != menu && IsMenu(top.menu))
            unlink_submenu(top.menu, menu, 0);
    forget(flag, menu);
    // Cleared so that the next mw_popup_menu_show with 1 creates a new popup instead of using a
    // dead handle.
    if (menu == popup_menu())
        wc_globals()->popup_menu = 0;
    return 0;
}

int mw_popup_menu_show(int rebuild, void *)
{
    WcGlobals *g = wc_globals();
    // Any other value shows the popup as it was last built, or nothing if there is none.
    if (rebuild == 1) {
        if (!popup_menu())
            g->popup_menu = reinterpret_cast<uintptr_t>(CreatePopupMenu());
        if (popup_menu())
            callbacks.popup_build(popup_menu());
    }
    POINT at{};
    GetCursorPos(&at);
    HWND frame = wc_frame_hwnd();
    if (!frame || !popup_menu())
        return 0;
    RECT around{at.x - 20, at.y - 20, at.x + 20, at.y + 20};
    // Without TPM_RETURNCMD the choice reaches the frame as WM_COMMAND, and so goes through
    // mw_menu_command like one from the bar.
    TrackPopupMenu(popup_menu(), TPM_RIGHTBUTTON, at.x, at.y, 0, frame, &around);
    return 0;
}

// Sends nothing to the MDI client, so it belongs at the end, when the menus are no longer needed.
// IsMenu is asked before each DestroyMenu because a menu may already have gone with its parent or
// its window.
void wc_menus_free(void)
{
    for (auto it = state.tops.begin(); it != state.tops.end();) {
        // The bar is left for its own step below, so that it is destroyed even when it is not in
        // tops.
        if (it->menu != state.bar) {
            if (IsMenu(it->menu))
                DestroyMenu(it->menu);
            it = state.tops.erase(it);
        } else {
            ++it;
        }
    }
    WcGlobals *g = wc_globals();
    auto destroy = [](HMENU menu) {
        if (menu && IsMenu(menu))
            DestroyMenu(menu);
    };
    destroy(popup_menu());
    g->popup_menu = 0;
    destroy(state.bar);
    state.bar = nullptr;
    destroy(state.fallback); // with the frame menu inside it
    state.fallback = nullptr;
    // Normally gone with the fallback by now; this catches a frame menu that was never put into
    // it.
    destroy(reinterpret_cast<HMENU>(g->frame_menu));
    g->frame_menu = 0;
    state.tops.clear();
    state.window_list = nullptr;
    state.fallback_installed = false;
    state.depth = 0;
    g->menu_state = nullptr;
}

void wc_menu_fill_routines(WcDriverRoutines *r)
{
    // Insert, change, delete and set already take a single data pointer and go in directly; the
    // other two go through their wrappers.
    r->mw_popup_menu_show = popup_show;
    r->wc_menu_delete_item = wc_menu_delete_item;
    r->wc_menu_destroy = menu_destroy;
    r->wc_menu_insert_item = wc_menu_insert_item;
    r->wc_menu_set_menubar = wc_menu_set_menubar;
    r->wc_menu_change_item = wc_menu_change_item;
}

} // extern "C"
