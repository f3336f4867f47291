// What the frame hands to the menus: WM_COMMAND of the layer's identifiers (items, the Edit and
// Window entries), WM_MENUSELECT with the status texts and the menus' entry and exit functions,
// help on the highlighted entry, WM_INITMENU greying the Edit entries for the current field,
// Alt and a letter of the bar, and the Delete key acting as the Edit menu's Delete.
#include "mswin/win32/wc_win32.h"

#include <string>

#include "manager/display/sm_display.h"
#include "mswin/core/frame/wc_menu_rules.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_edit.h"
#include "present/menus/pi_menu.h"
#include "present/objects/pi_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"

// Turns the frame's menu messages into calls on the presentation layer and tells entries apart by
// identifier range. Below WC_MENU_FIRST_ITEM lie the built-in entries, from there up to
// WC_MENU_FIRST_SYSTEM the layer's items, whose record index is the identifier minus
// WC_MENU_FIRST_ITEM, and from WC_MENU_FIRST_SYSTEM on the system's. wc_menu_commands_install puts
// the handlers into the frame's slots, so it has to run before the frame can reach them. Greying
// and the Delete key both ask wc_menu_edit_facts anew at each call; no state is kept here.
extern "C" WcEditFacts wc_current_edit_facts(void)
{
    WcEditFacts facts{};
    SmScreen *screen = pi_current_screen();
    const int field = sm_getcurno();
    facts.current_field = screen && field > 0;
    // The facts are all zero here, so without a screen or a field nothing below is asked about
    // field 0.
    if (!facts.current_field)
        return facts;
    facts.clipboard_text = IsClipboardFormatAvailable(CF_TEXT) != 0;
    // The pi_ calls count fields from 0, sm_getcurno and the sm_ calls from 1: field 5 is passed
    // as 4 here and as 5 to sm_bitop.
    facts.selection = pi_field_edit_active(field - 1, screen) != 0;
    facts.protected_entry = sm_bitop(field, BIT_TST, SM_NBIT_EPROTECT) == 1;
    facts.protected_clear = sm_bitop(field, BIT_TST, SM_NBIT_CPROTECT) == 1;
    PiEditState edit{};
    int kind = PI_KIND_UNDECIDED;
    if (pi_edit_state_of(field - 1, screen, false, &edit) == 0 && edit.object)
        kind = static_cast<PiObject *>(edit.object)->kind;
    // kind stays PI_KIND_UNDECIDED when the edit state cannot be had, so such a field reports no
    // data whatever its length.
    const bool text_kind = kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_SINGLE_LINE_TEXT ||
                           kind == PI_KIND_COMBO_BOX || kind == PI_KIND_GRID_COLUMN;
    facts.has_data = text_kind && sm_dlength(field) != 0;
    return facts;
}

namespace {

// Alt and a letter: 1 when it is the mnemonic of an entry of the bar (the system opens it).
int bar_mnemonic_kind(int character)
{
    HWND frame = wc_frame_hwnd();
    HMENU bar = frame ? GetMenu(frame) : nullptr;
    // Only the layer's own bar counts: while the frame shows the fallback or another menu, no
    // letter is a mnemonic.
    if (!bar || !wc_menu_bar() || bar != wc_menu_bar())
        return 0;
    // CharUpperA takes a single character in place of a pointer when the high bits are zero, and
    // returns it the same way. The cast through unsigned char keeps a character above 127 from
    // being sign-extended into what looks like an address.
    const int wanted = static_cast<int>(reinterpret_cast<uintptr_t>(CharUpperA(
        reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(character))))));
    const int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; i++) {
        char text[256] = "";
        GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        for (const char *p = text; *p; p++) {
            // A doubled ampersand is a literal one, so both are stepped over: in "R&&D &Tools" the
            // mnemonic is T, not the second ampersand.
            if (*p == '&' && p[1] == '&') {
                p++;
                continue;
            }
            if (*p == '&' && p[1]) {
                const int c = static_cast<int>(reinterpret_cast<uintptr_t>(CharUpperA(
                    reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(p[1]))))));
                if (c == wanted)
                    return 1;
                // The first single ampersand settles the entry; a later one in the same text is
                // not looked at.
                break;
            }
        }
    }
    return 0;
}

// The Delete key acts as the Edit menu's Delete when the field holds a selection it may lose.
int selection_deletable()
{
    const WcEditFacts facts = wc_menu_edit_facts();
    return facts.current_field && facts.selection && !facts.protected_entry ? 1 : 0;
}

int frame_command(WPARAM wparam) { return mw_menu_command(static_cast<UINT>(LOWORD(wparam))); }
void frame_init_menu(HMENU menu) { wc_edit_menu_update(menu); }
int frame_select(WPARAM item, HMENU menu) { return mw_menu_select(item, menu); }
void frame_menu_help(WPARAM item, HMENU menu) { mw_menu_help(item, menu); }
} // namespace

extern "C" {

int mw_menu_command(UINT id)
{
    id &= 0xffff;
    if (id >= WC_MENU_FIRST_SYSTEM)
        return 0;
    // insert_command gave the entry this identifier by adding the index to the same base. A
    // nonzero answer from pi_menu_item_chosen is reported as not handled.
    if (id >= WC_MENU_FIRST_ITEM)
        return pi_menu_item_chosen(pi_menu_rec_by_index(static_cast<int>(id - WC_MENU_FIRST_ITEM))) == 0 ? 1 : 0;
    // Zero-based for the pi_edit_ calls; it is -1 when sm_getcurno gives 0.
    const int n = sm_getcurno() - 1;
    HWND client = wc_client_hwnd();
    switch (id) {
    case WC_MENU_CUT: pi_edit_cut(n); return 1;
    case WC_MENU_DELETE: pi_edit_sync(n, 0); return 1;
    case WC_MENU_PASTE: pi_edit_paste(n, 1); return 1;
    case WC_MENU_SELECT_ALL: pi_edit_select_all(n); return 1;
    case WC_MENU_COPY: pi_edit_copy(n); return 1;
    case WC_MENU_CLEAR: pi_edit_clear(n); return 1;
    case WC_MENU_ARRANGE_ICONS: SendMessageA(client, WM_MDIICONARRANGE, 0, 0); return 1;
    case WC_MENU_TILE: SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0); return 1;
    case WC_MENU_CASCADE: SendMessageA(client, WM_MDICASCADE, 0, 0); return 1;
    default: return 0;
    }
}

int mw_menu_select(WPARAM wparam, HMENU menu)
{
    const UINT flags = HIWORD(wparam);
    const UINT id = LOWORD(wparam);
    // Windows sends this pair when the menu has closed, so it is tested before the flags are read
    // as bits: 0xffff would also pass the MF_SYSMENU test below.
    if (flags == 0xffff && !menu) {
        pi_menu_status_restore();
        sm_m_flush();
        return 1;
    }
    if ((flags & MF_SYSMENU) || id >= WC_MENU_FIRST_SYSTEM) {
        pi_menu_status_text(3, const_cast<char *>(""));
        sm_m_flush();
        return 0;
    }
    if (flags & MF_POPUP) {
        // For an entry that opens a submenu the low word is its position in the menu, not an
        // identifier.
        HMENU sub = GetSubMenu(menu, static_cast<int>(id));
        pi_menu_entry_fn(1, sub);
        pi_menu_status_text(1, sub);
    } else if (id >= WC_MENU_FIRST_ITEM) {
        PiMenuItem *record = pi_menu_rec_by_index(static_cast<int>(id - WC_MENU_FIRST_ITEM));
        if (!record)
            return 0;
        pi_menu_exit_fn(1, menu);
        pi_menu_status_text(2, record);
    } else {
        pi_menu_status_text(3, const_cast<char *>(""));
    }
    sm_m_flush();
    return 1;
}

void mw_menu_help(WPARAM item, HMENU menu)
{
    const UINT flags = HIWORD(item);
    const UINT id = LOWORD(item);
    // System entries have no record in the layer, and the built-in entries below
    // WC_MENU_FIRST_ITEM fall through both branches, so neither asks for help.
    if ((flags & MF_SYSMENU) || id >= WC_MENU_FIRST_SYSTEM)
        return;
    if (flags & MF_POPUP)
        pi_menu_help_request(1, GetSubMenu(menu, static_cast<int>(id)));
    else if (id >= WC_MENU_FIRST_ITEM)
        if (PiMenuItem *record = pi_menu_rec_by_index(static_cast<int>(id - WC_MENU_FIRST_ITEM)))
            pi_menu_help_request(2, record);
}

void wc_edit_menu_update(HMENU menu)
{
    if (!menu || !IsMenu(menu))
        return;
    const WcEditFacts facts = wc_menu_edit_facts();
    // MF_BYCOMMAND also searches the submenus, so a whole bar can be passed as well as one
    // pull-down; identifiers the menu lacks are passed over.
    for (UINT id = WC_MENU_CUT; id <= WC_MENU_PASTE_SPECIAL; id++)
        EnableMenuItem(menu, id, MF_BYCOMMAND | (wc_edit_item_greyed(id, facts) ? MF_GRAYED : MF_ENABLED));
}

void wc_menu_commands_install(void)
{
    // wc_menu_init calls this. The two event hooks are separate from the slots because they answer
    // keys, not menu messages.
    WcFrameMenuSlots *slots = wc_frame_menu_slots();
    slots->command = frame_command;
    slots->init_menu = frame_init_menu;
    slots->select = frame_select;
    slots->menu_help = frame_menu_help;
    slots->toolbar_notify = mw_toolbar_notify;
    wc_event_set_mnemonic_kind(bar_mnemonic_kind);
    wc_event_set_selection_deletable(selection_deletable);
}

} // extern "C"
