// The keyboard and mouse window sizer (see window_sizer.h).
//
// The rectangle being edited is kept in display coordinates, one group of five numbers for the
// rows and one for the columns: the first and last display row (column) of the viewport, the
// origin (the display row of the screen's row 0, so first - origin is the viewport's offset),
// and the largest display and screen row. Every step changes the rectangle only; it reaches the
// window when the sizer applies it (live in the offset modes and on every mode change, and when
// it finishes). The markers are one-cell windows opened with the internal-open flag set, so
// opening and closing them runs no exit or entry processing on the window being sized.
#include "manager/windows/window_sizer.h"

#include <algorithm>
#include <string>

#include "manager/libraries/builtin_screens.h"
#include "manager/messages/help_screens.h"
#include "manager/input/motion.h"
#include "manager/mouse/mouse_state.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "property/core/pr_request.h"
#include "screen/objects/sm_screen.h"
#include "manager/windows/window_setup.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kMarkers = 5;
constexpr int kEmphasisOption = 53;
constexpr int kMessageAttribute = 7;
constexpr int kMsgMove = 32845, kMsgResize = 32846, kMsgOffset = 32847;
constexpr std::uint32_t kNotMovable = 0x1000;
constexpr int kMenuScope = 4;
constexpr const char kSystemMenus[] = "smsysmen";
constexpr const char kSizerMenu[] = "sm_win_size_menu";
constexpr const char kHelpScreen[] = "qmviewhl";
constexpr int kBusyAllowsSizer = 0x10; // bit 4 of the input-busy word

struct Sizer {
    bool running = false;
    int mode = WSZ_MOVE;
    bool drag = false;
    SmScreen *window = nullptr;
    SmScreen *markers[kMarkers] = {};
    bool resized = false;
    int row_step = 2, column_step = 2;
    std::string saved_status;
    int saved_status_attr = kMessageAttribute;
    int saved_emphasis = 0;
    int mouse_row = 0, mouse_column = 0;
    int menu_installed = MNERR_NOT_SUPPORTED; // the answer of installing the sizer menu
};

Sizer sizer;
WszGroup rows_group{}, columns_group{};

int bordered(const SmScreen *window) { return (window->style & 0x80) && !pi_control_installed() ? 1 : 0; }

bool may_resize(const SmScreen *window)
{
    return !(window->flags & SCR_NOT_RESIZEABLE) || (window->flags & SCR_EDITING);
}

void load_rectangle(SmScreen *w)
{
    rows_group.first = w->view_first_row + w->display_row_offset;
    rows_group.last = w->view_last_row + w->display_row_offset;
    rows_group.origin = w->display_row_offset;
    rows_group.display_max = sm_display_rows() - 1;
    rows_group.screen_max = w->rows - 1;
    columns_group.first = w->view_first_col + w->display_col_offset;
    columns_group.last = w->view_last_col + w->display_col_offset;
    columns_group.origin = w->display_col_offset;
    columns_group.display_max = sm_display_cols() - 1;
    columns_group.screen_max = w->cols - 1;
    int height = rows_group.last - rows_group.first + 1;
    int width = columns_group.last - columns_group.first + 1;
    sizer.column_step = std::min(std::max(sm_display_cols() / 10, 2), width);
    sizer.row_step = std::min(std::max(sm_display_rows() / 3, 2), height);
}

void apply_rectangle(SmScreen *w)
{
    int b = bordered(w);
    sm_viewport_set(w, rows_group.first, columns_group.first, rows_group.last - rows_group.first + 1,
                    columns_group.last - columns_group.first + 1, rows_group.first - rows_group.origin + b,
                    columns_group.first - columns_group.origin + b);
}

bool markers_open()
{
    for (SmScreen *marker : sizer.markers)
        if (marker)
            return true;
    return false;
}

void close_markers()
{
    // The markers are the top windows while they are open; close from the top down.
    while (sm_top_window && markers_open()) {
        SmScreen *top = sm_top_window;
        int index = -1;
        for (int i = 0; i < kMarkers; i++)
            if (sizer.markers[i] == top)
                index = i;
        if (index < 0)
            break;
        sm_close_screen();
        sizer.markers[index] = nullptr;
    }
    for (SmScreen *&marker : sizer.markers)
        marker = nullptr;
}

bool open_markers()
{
    const void *image = sm_builtin_marker_image();
    if (!image)
        return false;
    bool previous = window_internal_open(true);
    bool ok = true;
    for (int i = 0; i < kMarkers && ok; i++) {
        if (sm_d_window(image, 0, 0) != 0 || !sm_top_window || sm_top_window == sizer.window) {
            ok = false;
            break;
        }
        sizer.markers[i] = sm_top_window;
    }
    window_internal_open(previous);
    if (!ok)
        close_markers();
    return ok;
}

void place_marker(SmScreen *marker, int row, int column)
{
    if (marker)
        sm_viewport_set(marker, row, column, 1, 1, 0, 0);
}

// The marker position of the mode.
void marker_position(int *row, int *column)
{
    int middle_row = (rows_group.first + rows_group.last) / 2;
    int middle_column = (columns_group.first + columns_group.last) / 2;
    switch (sizer.mode) {
    case WSZ_MOVE: *row = rows_group.first, *column = middle_column; break;
    case WSZ_RESIZE: *row = rows_group.last, *column = columns_group.last; break;
    case WSZ_OFFSET_COLUMNS: *row = rows_group.last, *column = middle_column; break;
    case WSZ_OFFSET_ROWS: *row = middle_row, *column = columns_group.last; break;
    default: *row = middle_row, *column = middle_column; break;
    }
}

// The fifth marker shows what lies under it: the markers are left out of the drawing.
void show_marker_cell(SmScreen *marker, int row, int column)
{
    if (!marker || !marker->labels || !marker->labels->text)
        return;
    unsigned char hidden[kMarkers] = {};
    for (int i = 0; i < kMarkers; i++)
        if (sizer.markers[i]) {
            hidden[i] = sizer.markers[i]->view_first_row;
            sizer.markers[i]->view_first_row = 255;
        }
    DisplayCell cell{' ', kMessageAttribute};
    if (sm_window_at(row, column)) {
        DisplayLine line{};
        sm_display_render(row, line);
        cell = line.cells[column & 255];
        sm_dirty_span(row, column, 1); // shown again when the marker moves on
    }
    for (int i = 0; i < kMarkers; i++)
        if (sizer.markers[i])
            sizer.markers[i]->view_first_row = hidden[i];
    marker->labels->text[0] = static_cast<char>(cell.ch ? cell.ch : ' ');
    marker->labels->attr = cell.attr;
    sm_win_mark_dirty(marker);
}

void place_markers()
{
    if (!markers_open())
        return;
    place_marker(sizer.markers[0], rows_group.first, columns_group.first);
    place_marker(sizer.markers[1], rows_group.first, columns_group.last);
    place_marker(sizer.markers[2], rows_group.last, columns_group.first);
    place_marker(sizer.markers[3], rows_group.last, columns_group.last);
    int row = 0, column = 0;
    marker_position(&row, &column);
    show_marker_cell(sizer.markers[4], row, column);
    place_marker(sizer.markers[4], row, column);
}

// An item of the sizer menu of the system menus; the menu interface answers -3 without a menu
// manager, and nothing is changed then.
int menu_item_set(const char *item, int property, int value)
{
    return sm_n_mnitem_change(MNL_APPLIC, kSystemMenus, kSizerMenu, item, property, value, nullptr);
}

void show_mode_message()
{
    if (sm_menu_hook_installed()) {
        menu_item_set("sm_wsz_move", SM_MNI_INDICATOR, sizer.mode == WSZ_MOVE);
        menu_item_set("sm_wsz_resize", SM_MNI_INDICATOR, sizer.mode == WSZ_RESIZE);
        menu_item_set("sm_wsz_offset", SM_MNI_INDICATOR, sizer.mode >= WSZ_OFFSET);
        menu_item_set("sm_wsz_resize", SM_MNI_ACTIVE, sizer.window && may_resize(sizer.window));
        return;
    }
    int number = sizer.mode == WSZ_MOVE ? kMsgMove : sizer.mode == WSZ_RESIZE ? kMsgResize : kMsgOffset;
    sm_msg_bottom(sm_msg_get(number), kMessageAttribute);
}

// A control string handed over while the sizer runs (a menu item of the screen editor's
// extension) is the extension hook's to run.
void pass_to_extension_hook(int key)
{
    PropRequest request{};
    request.type = PR_TYPE_INT;
    request.ival = key;
    pr_call_ext_hook(PR_HOOK_KEY, &request);
}

// The sizer's help screen over the markers; a bell when it cannot be shown (the system
// library does not hold it).
void show_help()
{
    if (sm_hlp_by_name(kHelpScreen) < 0)
        sm_bel();
}

void enter_sizer_mode(SmScreen *window)
{
    sizer.running = true;
    sizer.window = window;
    sizer.saved_status = sm_msgline_shown_text();
    sizer.saved_status_attr = sm_msgline_shown_attr(0);
    if (sizer.saved_status_attr < 0)
        sizer.saved_status_attr = kMessageAttribute;
    sizer.saved_emphasis = sm_option(kEmphasisOption, 0);
    menu_item_set("sm_wsz_next", SM_MNI_ACTIVE, (window->flags & SCR_SIBLING) ? 1 : 0);
    // A running character-mode menu keeps its own menus.
    sizer.menu_installed = sm_menu_state() == -1 ? sm_menu_install(kMenuScope, MNL_APPLIC, kSystemMenus, kSizerMenu)
                                                  : MNERR_NOT_SUPPORTED;
    sm_win_mark_dirty(window);
    sizer.mouse_row = sm_mouse.line;
    sizer.mouse_column = sm_mouse.col;
}

void leave_sizer_mode()
{
    close_markers();
    if (sizer.saved_emphasis != 0) {
        sm_option(kEmphasisOption, sizer.saved_emphasis);
        if (sm_cur_screen)
            sm_win_mark_dirty(sm_cur_screen);
    }
    if (sizer.menu_installed == MNERR_OK)
        sm_menu_remove(kMenuScope);
    sizer.menu_installed = MNERR_NOT_SUPPORTED;
    sm_statline_refresh();
    sm_msg_bottom(sizer.saved_status.c_str(), sizer.saved_status_attr);
    sizer.running = false;
    sizer.window = nullptr;
}

int next_key(int *keys)
{
    if (keys && keys[0] > 0) {
        int key = keys[keys[0]];
        keys[0]--;
        return key;
    }
    return sm_getkey();
}

bool button_down()
{
    for (int b = 0; b < 3; b++)
        if (sm_mouse.buttons[b * 3])
            return true;
    return false;
}

// Steps for a mouse delta in the move and resize modes.
void mouse_steps(int row_delta, int column_delta)
{
    if (row_delta > 0)
        sm_wsz_step(UARR, sizer.mode, row_delta);
    else if (row_delta < 0)
        sm_wsz_step(DARR, sizer.mode, -row_delta);
    if (column_delta > 0)
        sm_wsz_step(LARR, sizer.mode, column_delta);
    else if (column_delta < 0)
        sm_wsz_step(RARR, sizer.mode, -column_delta);
}

// Dragging along the edges in the offset modes: near or past an edge steps, in between the
// origin follows the pointer in proportion.
void mouse_offset(int row, int column)
{
    auto follow = [](WszGroup &g, int position, int step, int back_key, int forward_key, int mode) {
        int visible = g.last - g.first;
        if (position <= g.first) {
            sm_wsz_step(back_key, mode, step);
        } else if (position >= g.last) {
            sm_wsz_step(forward_key, mode, step);
        } else if (visible > 0) {
            int k = position - g.first <= 2 ? 0 : g.last - position <= 2 ? visible : position - g.first;
            g.origin = g.first - (g.screen_max - (g.last - g.first)) * k / visible;
        }
    };
    if (sizer.mode != WSZ_OFFSET_COLUMNS)
        follow(rows_group, row, sizer.row_step, UARR, DARR, sizer.mode);
    if (sizer.mode != WSZ_OFFSET_ROWS)
        follow(columns_group, column, sizer.column_step, LARR, RARR, sizer.mode);
}

// Finishing: 0, -1 when the resize hook took the change; *next set when PF5 asked for the next
// window.
int finish(bool next)
{
    SmScreen *w = sizer.window;
    close_markers();
    if (sizer.resized && (!sizer.drag || !(w->flags & SCR_EDITING))) {
        int rows = rows_group.last - rows_group.first + 1;
        int columns = columns_group.last - columns_group.first + 1;
        if (w == sm_cur_screen && sm_screen_resize_hooked(rows, columns) == 4) {
            leave_sizer_mode();
            return -1;
        }
    }
    apply_rectangle(w);
    int row = w->cursor_row, column = w->cursor_col;
    if (row < w->view_first_row || row > w->view_last_row || column < w->view_first_col ||
        column > w->view_last_col) {
        row = (w->view_first_row + w->view_last_row) / 2;
        column = (w->view_first_col + w->view_last_col) / 2;
    }
    if (w == sm_cur_screen)
        sm_cursor_to_pos(row, column);
    if (!next)
        w->flags &= ~static_cast<std::uint32_t>(SCR_NEWLY_OPENED);
    return 0;
}

constexpr int kNextWindow = 1;

// The key loop on one window: 0 finished, -1 refused or vetoed (sizer mode left either way),
// kNextWindow when PF5 (or VWPT after the offset mode) asked for the next window.
int key_loop(SmScreen *window, int *keys)
{
    bool mode_changed = true;
    for (;;) {
        if (mode_changed) {
            close_markers();
            if (sizer.mode == WSZ_RESIZE)
                sizer.resized = true;
        }
        if (mode_changed || sizer.mode >= WSZ_OFFSET)
            apply_rectangle(window);
        if (!markers_open() && (!sizer.drag || sizer.mode < WSZ_OFFSET_COLUMNS)) {
            if (!open_markers()) {
                leave_sizer_mode();
                return -1;
            }
        }
        int marker_row = 0, marker_column = 0;
        marker_position(&marker_row, &marker_column);
        if (sizer.mode == WSZ_OFFSET) {
            window->cursor_row = static_cast<unsigned char>(marker_row - rows_group.origin);
            window->cursor_col = static_cast<unsigned char>(marker_column - columns_group.origin);
        }
        place_markers();
        if (mode_changed)
            show_mode_message();
        mode_changed = false;

        int key = next_key(keys);
        int row_delta = 0, column_delta = 0;
        if (key == MOUS) {
            if (sizer.drag && sizer.mode == WSZ_MOVE) {
                row_delta = sizer.mouse_row - sm_mouse.line;
                column_delta = sizer.mouse_column - sm_mouse.col;
            } else {
                row_delta = marker_row - sm_mouse.line;
                column_delta = marker_column - sm_mouse.col;
            }
            sizer.mouse_row = sm_mouse.line;
            sizer.mouse_column = sm_mouse.col;
        } else if (sizer.drag) {
            key = EXIT;
        }
        bool done = false, next = false;
        switch (key) {
        case EXIT: case XMIT: case NL: done = true; break;
        case HELP: case FHLP: show_help(); break;
        case TAB: sm_wsz_step(RARR, sizer.mode, sizer.column_step); break;
        case BACK: sm_wsz_step(LARR, sizer.mode, sizer.column_step); break;
        case SPGU: sm_wsz_step(DARR, sizer.mode, sizer.row_step); break;
        case SPGD: sm_wsz_step(UARR, sizer.mode, sizer.row_step); break;
        case HOME: case EMOH: case LARR: case RARR: case DARR: case UARR:
            sm_wsz_step(key, sizer.mode, 1);
            break;
        // The keys labelled Home and End, which in fields go to the ends of the text.
        case BOLN: sm_wsz_step(HOME, sizer.mode, 1); break;
        case EOLN: sm_wsz_step(EMOH, sizer.mode, 1); break;
        case ZOOM:
            sm_wsz_step(EMOH, WSZ_RESIZE, 1);
            sm_wsz_step(HOME, WSZ_RESIZE, 1);
            sizer.resized = true;
            break;
        case VWPT:
            if (sizer.mode >= WSZ_OFFSET) {
                sizer.mode = WSZ_MOVE;
                done = next = true;
            } else {
                sizer.mode = sizer.mode == WSZ_MOVE && may_resize(window) ? WSZ_RESIZE : WSZ_OFFSET;
                mode_changed = true;
            }
            break;
        case MOUS:
            if (!button_down()) {
                if (sizer.drag)
                    done = true;
                break;
            }
            if (sizer.mode >= WSZ_OFFSET)
                mouse_offset(sm_mouse.line, sm_mouse.col);
            else
                mouse_steps(row_delta, column_delta);
            break;
        default:
            if (key == SM_PF(2)) {
                sizer.mode = WSZ_MOVE, mode_changed = true;
            } else if (key == SM_PF(3)) {
                sizer.mode = may_resize(window) ? WSZ_RESIZE : WSZ_MOVE, mode_changed = true;
            } else if (key == SM_PF(4)) {
                sizer.mode = WSZ_OFFSET, mode_changed = true;
            } else if (key == SM_PF(5)) {
                done = next = true;
            } else if (key == ABORT) {
                done = true;
            } else if (key == QCTL) {
                pass_to_extension_hook(key);
            } else {
                sm_bel();
            }
            break;
        }
        if (done) {
            int result = finish(next);
            if (result != 0)
                return result;
            if (next)
                return kNextWindow;
            leave_sizer_mode();
            return 0;
        }
    }
}

} // namespace

int sm_wsz_step(int key, int mode, int count)
{
    int result = 0;
    for (int n = 0; n < count; n++) {
        const bool vertical = key == UARR || key == DARR;
        WszGroup &g = vertical ? rows_group : columns_group;
        switch (mode) {
        case WSZ_MOVE:
            switch (key) {
            case HOME:
                for (WszGroup *all : {&rows_group, &columns_group}) {
                    int shift = all->first;
                    all->first -= shift, all->last -= shift, all->origin -= shift;
                }
                break;
            case EMOH:
                for (WszGroup *all : {&rows_group, &columns_group}) {
                    int shift = all->display_max - all->last;
                    all->first += shift, all->last += shift, all->origin += shift;
                }
                break;
            case LARR: case UARR:
                if (g.first > 0)
                    g.first--, g.last--, g.origin--;
                break;
            case RARR: case DARR:
                if (g.last < g.display_max)
                    g.first++, g.last++, g.origin++;
                break;
            default: result = -1; break;
            }
            break;
        case WSZ_RESIZE:
            switch (key) {
            case HOME:
                for (WszGroup *all : {&rows_group, &columns_group})
                    while (all->first > 0) {
                        if (all->origin < all->first)
                            all->first--;
                        else if (all->last - all->origin < all->screen_max)
                            all->first--, all->origin--;
                        else
                            break;
                    }
                break;
            case EMOH:
                for (WszGroup *all : {&rows_group, &columns_group})
                    while (all->last < all->display_max) {
                        if (all->last - all->origin < all->screen_max)
                            all->last++;
                        else if (all->origin < all->first)
                            all->last++, all->origin++;
                        else
                            break;
                    }
                break;
            case LARR: case UARR:
                if (g.first < g.last)
                    g.last--;
                break;
            case RARR: case DARR:
                if (g.last < g.display_max)
                    g.last++;
                break;
            default: result = -1; break;
            }
            break;
        default: // the offset modes
            switch (key) {
            case HOME:
                if (mode != WSZ_OFFSET)
                    result = -1;
                else
                    rows_group.origin = rows_group.first, columns_group.origin = columns_group.first;
                break;
            case EMOH:
                if (mode != WSZ_OFFSET)
                    result = -1;
                else
                    for (WszGroup *all : {&rows_group, &columns_group})
                        all->origin = all->last - all->screen_max;
                break;
            case LARR: case UARR:
                if ((vertical && mode == WSZ_OFFSET_COLUMNS) || (!vertical && mode == WSZ_OFFSET_ROWS))
                    break;
                if (g.origin < g.first)
                    g.origin++;
                break;
            case RARR: case DARR:
                if ((vertical && mode == WSZ_OFFSET_COLUMNS) || (!vertical && mode == WSZ_OFFSET_ROWS))
                    break;
                if (g.last - g.origin < g.screen_max)
                    g.origin--;
                break;
            default: result = -1; break;
            }
            break;
        }
        if (result != 0)
            break;
    }
    if (result != 0)
        sm_bel();
    return result;
}

int sm_wsz_run(int mode, int drag, int *keys)
{
    SmScreen *window = sm_cur_screen;
    if (pi_control_installed() || sizer.running || !window)
        return -1;
    // While a character-mode menu runs only the right border may be dragged (scrolling rows).
    if (sm_menu_state() != -1 && mode != WSZ_OFFSET_ROWS)
        return -1;
    // Not while the input loop waits on something else (a message to acknowledge, the system
    // menu open: it hands the sizer its keys only after closing).
    if (sm_input_busy != 0 && !(sm_input_busy & kBusyAllowsSizer))
        return -1;
    if ((mode == WSZ_MOVE && (window->flags & kNotMovable)) || (mode == WSZ_RESIZE && !may_resize(window)))
        return -1;
    enter_sizer_mode(window);
    sizer.drag = drag != 0;
    sizer.mode = mode;
    int position = 0;
    for (;;) {
        // The window loop: the top window first, then (PF5) the next one down its sibling group.
        position = sm_wselect_raise(position > 0 ? position - 1 : window_position(sm_top_window));
        window = sm_cur_screen;
        if (position < 0 || !window || (sizer.mode == WSZ_MOVE && (window->flags & kNotMovable)) ||
            (sizer.mode == WSZ_RESIZE && !may_resize(window))) {
            leave_sizer_mode();
            return -1;
        }
        sizer.window = window;
        sizer.resized = false;
        load_rectangle(window);
        int result = key_loop(window, keys);
        if (result != kNextWindow)
            return result;
        // Next window: the one selected goes back; from a window outside a sibling group the
        // walk starts again at the top.
        sm_wdeselect_restore();
        if (!(window->flags & SCR_SIBLING))
            position = 0;
    }
}

extern "C" int sm_winsize(void) { return sm_wsz_run(WSZ_MOVE, 0, nullptr); }

WszRectangle sm_wsz_rectangle() { return WszRectangle{rows_group, columns_group}; }

void sm_wsz_rectangle_set(const WszRectangle &rectangle)
{
    rows_group = rectangle.rows;
    columns_group = rectangle.columns;
}

bool sm_wsz_running() { return sizer.running; }
