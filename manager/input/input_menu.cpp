// Menu mode of the field input loop with character-mode submenus: the arrow keys that open and
// close submenu windows, and the system menu that SYSMN opens below the current window.
#include "manager/input/input_loop.h"

#include <cstdint>
#include <string>

#include "manager/control/qel_mode.h"
#include "manager/menu/charmenu.h"
#include "manager/term/sm_keys.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_draw.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_field.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kEditReturnKey = 39;
constexpr int kEditAccelerator = 56;
constexpr int kBusySystemMenu = 0x8;
constexpr int kCloseForbiddenFlag = 130;
constexpr int kKeyLoopEnd = 32766;
constexpr int kPf2 = 25089, kPf3 = 25345, kPf4 = 25601, kPf5 = 25857;
constexpr std::uint32_t kFixedSize = 0x10000;
constexpr std::uint32_t kSibling = 0x10;
constexpr std::uint32_t kFixedWindow = 0x1000;

// Switches a system menu item off: no mnemonic, EXIT as its key.
void disable_item(const char *name)
{
    // Names are looked up on the current screen, so this works only while the menu is current.
    // Field numbers start at 1 and the elements array at 0, hence the index one lower; an unknown
    // name or an empty slot changes nothing.
    int field = sm_n_fldno(name);
    SmScreen *screen = sm_cur_screen;
    if (field <= 0 || !screen || field > screen->element_count || !screen->elements[field - 1])
        return;
    SmElement *element = screen->elements[field - 1];
    SmWidget *widget = element->widget;
    sm_chg_attr(field, sm_charmenu_inactive_attribute(static_cast<int>(element->attr)));
    unsigned char none = 255;
    edit_set(widget, kEditAccelerator, &none, 1);
    // Two bytes, high one first. With EXIT as its key, choosing the item ends the menu loop
    // without pushing any key back, so no action follows.
    unsigned char exit_key[2] = {static_cast<unsigned char>(EXIT >> 8), static_cast<unsigned char>(EXIT & 0xFF)};
    edit_set(widget, kEditReturnKey, exit_key, 2);
}

} // namespace

// Returns 1 when the key was used up here, and 0 when the caller should still move the cursor with
// it.
int sm_input_menu_arrow(int key)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !(screen->flags & IN_SCR_MENU_MODE))
        return 0;
    const int depth = sm_submenu_count();
    // Only character-mode menus step through submenu windows with the arrows.
    if (sm_menu_state() == -1 && depth == 0)
        return 0;
    // When no submenu opens, the open ones close and the key moves on: the item it reaches
    // opens its own submenu.
    auto open = [] {
        if (sm_input_submenu_open_current())
            return 1;
        sm_submenu_close();
        sm_input_submenu_mark(false);
        return 0;
    };
    switch (key) {
    case LARR:
        // The first submenu and the deeper ones are closed by different calls; either way the item
        // returned to is marked.
        if (depth == 1) {
            sm_submenu_close();
            sm_input_submenu_mark(true);
            return 1;
        }
        if (depth >= 2) {
            sm_close_top_window(1);
            sm_input_submenu_mark(true);
            return 1;
        }
        return 0;
    // RARR opens from inside a submenu and DARR from the menu itself; at the other depth each
    // stays a plain cursor move.
    case RARR: return depth >= 1 ? open() : 0;
    case DARR: return depth == 0 ? open() : 0;
    case UARR:
        // UARR leaves a submenu only from its first field; further down it moves between items.
        if (depth == 1 && screen->current_field == 1 && sm_option(OP_SUBMENU, SM_OPTION_QUERY) == 1) {
            sm_submenu_close();
            sm_input_submenu_mark(true);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

void sm_submenu_place_beside(const SmScreen *parent, SmScreen *submenu)
{
    const SmElement *item = parent ? parent->current_element : nullptr;
    if (!item || !submenu || submenu->view_first_col == 255)
        return;
    // First display column after the item: with an offset of 10, an item at column 5 and a length
    // of 8, this is 23, which leaves 57 columns of an 80-column display.
    const int beside = parent->display_col_offset + item->col + (item->widget ? item->widget->length : 0);
    const int left = submenu->display_col_offset + submenu->view_first_col;
    const int room = sm_display_cols() - beside;
    // A submenu already starting at or right of that column stays put, as does one with no column
    // left to show it.
    if (left >= beside || room < 1)
        return;
    const int border = sm_win_bordered(submenu) ? 1 : 0;
    // View rows are inclusive, so 0 to 4 gives a height of 5. The border is skipped in the first
    // row and column shown.
    sm_viewport_set(submenu, submenu->display_row_offset + submenu->view_first_row, beside,
                    submenu->view_last_row - submenu->view_first_row + 1, room, submenu->view_first_row + border,
                    submenu->view_first_col + border);
    submenu->flags |= SCR_REDRAW_ALL;
}

int sm_input_sysmenu(void)
{
    SmScreen *window = sm_cur_screen;
    if (!window)
        return -1;
    // These facts are read before the menu opens, because opening it changes the current screen.
    const bool editing = (window->flags & SCR_EDITING) != 0;
    const bool whole = window->view_first_row == 0 && window->view_first_col == 0 &&
                       window->view_last_row + 1 >= window->rows && window->view_last_col + 1 >= window->cols;
    const bool resizable = !(window->flags & kFixedSize);
    const bool sibling = (window->flags & kSibling) != 0;
    int forbid = 0;
    pi_flag_get(obj_chain(window), kCloseForbiddenFlag, &forbid);
    QelState &qel = qel_state();
    qel.builtin_window = true;
    bool was_internal = window_internal_open(true);
    // Below the window as it shows on the display (its viewport's offset counted).
    int result = sm_r_window("sysmenu", window->display_row_offset + window->view_first_row + 1,
                             window->display_col_offset + window->view_first_col);
    window_internal_open(was_internal);
    qel.builtin_window = false;
    // Both open flags are already restored and nothing else has changed, so a failed open needs no
    // further undoing.
    if (result != 0)
        return result;
    SmScreen *menu = sm_cur_screen;
    // The status line says "ready" while the menu waits, as the key reader's wait does.
    const int status = sm_status_flag();
    if (status == -1) {
        sm_status_flag_set(1);
        sm_statline_refresh();
    }
    sm_input_busy |= kBusySystemMenu;
    menu->flags |= kFixedWindow;
    // MDBL must come back from sm_input to close the window; its previous routing is kept for
    // restoring at the end.
    int mdbl_routing = sm_keyoption(MDBL, 0, -1);
    sm_keyoption(MDBL, 0, RETURN);
    if (whole)
        disable_item("offset");
    if (!editing && !resizable)
        disable_item("resize");
    if (!editing && !sibling)
        disable_item("next");
    if (!editing && forbid)
        disable_item("close");
    for (;;) {
        int key = sm_input(0);
        if (key == CLWIN || key == MDBL) {
            sm_ungetkey(CLWIN);
            break;
        }
        if (key == EXIT)
            break;
        if (key == kPf2 || key == kPf3 || key == kPf4) {
            // Keys pushed back are read last in, first out: VWPT comes first, then the function
            // key.
            sm_ungetkey(key);
            sm_ungetkey(VWPT);
            break;
        }
        if (key == kPf5) {
            sm_ungetkey(XMIT);
            sm_ungetkey(kPf5);
            sm_ungetkey(VWPT);
            break;
        }
        // CLWIN is read first, then the loop-end key again, so the loop outside the menu sees it
        // too.
        if (key == kKeyLoopEnd) {
            sm_ungetkey(kKeyLoopEnd);
            sm_ungetkey(CLWIN);
            break;
        }
        if (!sm_cur_screen)
            break;
    }
    qel.builtin_window = true;
    // Closes the menu only if it is still current; otherwise another screen would be closed.
    if (sm_cur_screen == menu)
        sm_close_screen();
    qel.builtin_window = false;
    sm_input_busy &= ~kBusySystemMenu;
    sm_keyoption(MDBL, 0, mdbl_routing);
    if (status == -1)
        sm_status_flag_set(status);
    sm_statline_refresh();
    return 1;
}
