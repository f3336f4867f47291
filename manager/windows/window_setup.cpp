// Window set-up, opening finish, entry and exit processing (see window_setup.h).
//
// Entry and exit processing may do anything, closing the very window they run for included: so
// every step after a call-out first checks, by window number, that the window is still on the
// stack before it touches the record again.
#include "manager/windows/window_setup.h"

#include <cstring>

#include "foundation/hooks/find_function.h"
#include "screen/rules/script_slots.h"
#include "manager/widgets/option_menu.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/display/sm_display_texts.h"
#include "manager/messages/status_line.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_java.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_splitter.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_screen_event.h"

namespace {

constexpr int kEditExitFunction = 7;
constexpr int kEditDefaultButton = 13;
constexpr int kEditCancelButton = 21;
constexpr int kEditTitle = 36;
constexpr int kEditEntryFunction = 37;
constexpr int kEditScript = 40;
constexpr int kEntry = 0x80;
constexpr int kNoScript = 0x100;
// The splitter hook's request when a screen opens: argument 0 before its entry processing,
// 1 when the opening is done.
constexpr int kSplitterOpening = 3;
int pending_status;

WindowOpenBlock *block;
bool internal_open;

WindowOpenBlock *ensure_block()
{
    if (!block)
        block = static_cast<WindowOpenBlock *>(sm_fmalloc(sizeof(WindowOpenBlock)));
    if (block)
        std::memset(block, 0, sizeof *block), block->placement_valid = 0;
    return block;
}

WindowOpenBlock *get_block()
{
    if (block)
        return block;
    return ensure_block();
}

// A button edit names a field number and an occurrence, each 16 bits, high byte first.
void take_button(SmScreen *screen, int key, int &field, int &occurrence)
{
    int length = 0;
    const unsigned char *data = edit_find_sub(screen->head.ext, key, -1, &length);
    if (!data || length < 4)
        return;
    int number = (data[0] << 8) | data[1];
    if (number < 1 || number > screen->element_count)
        return;
    field = number;
    occurrence = (data[2] << 8) | data[3];
}

void call_screen_function(SmScreen *screen, int key, int flags)
{
    int length = 0;
    const unsigned char *data = edit_find_sub(screen->head.ext, key, -1, &length);
    if (!data || length <= 0)
        return;
    char name[256];
    int n = length < 255 ? length : 255;
    std::memcpy(name, data, static_cast<size_t>(n));
    name[n] = '\0';
    if (!name[0])
        return;
    FuncEntry *entry = sm_find_function(SM_LIST_SCREEN, name);
    if (entry)
        script_invoke(SM_LIST_SCREEN, entry, flags, screen->name ? screen->name : "");
}

} // namespace

extern "C" {

void sm_sibling(int flag)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return;
    bool excluded = (screen->flags & SCR_BASE_FORM) ||
                    ((screen->flags & SCR_DIALOG) && !(screen->flags & SCR_EDITING));
    if (flag && !excluded)
        screen->flags |= SCR_SIBLING;
    else
        screen->flags &= ~SCR_SIBLING;
}

void sm_setsibling(void)
{
    if (WindowOpenBlock *b = get_block())
        b->sibling = 1;
}

} // extern "C"

WindowOpenBlock *open_params_block() { return block; }

void open_params_set_pane()
{
    if (WindowOpenBlock *b = get_block())
        b->into_pane = 1;
}

bool open_params_defer_finish(bool on)
{
    WindowOpenBlock *b = on ? get_block() : block;
    if (!b)
        return false;
    const bool was = b->defer_finish != 0;
    b->defer_finish = on ? 1 : 0;
    return was;
}

bool open_params_finish_deferred() { return block && block->defer_finish; }

WindowOpenBlock *open_params_take()
{
    if (block)
        block->sibling = block->into_pane = 0;
    return block;
}

void open_params_set(int row, int column, int rows, int columns, int row_offset, int column_offset)
{
    WindowOpenBlock *b = get_block();
    if (!b)
        return;
    const int values[6] = {row, column, rows, columns, row_offset, column_offset};
    for (int i = 0; i < 6; i++)
        b->placement[i] = static_cast<unsigned char>(values[i]);
    b->placement_valid = 1;
}

void open_params_clear()
{
    if (block)
        block->placement_valid = 0;
}

WindowOpenBlock *open_params_save()
{
    if (!get_block())
        return nullptr;
    auto *copy = static_cast<WindowOpenBlock *>(sm_fmalloc(sizeof(WindowOpenBlock)));
    if (copy)
        *copy = *block;
    return copy;
}

void open_params_restore(WindowOpenBlock *copy)
{
    if (!copy)
        return;
    if (get_block())
        *block = *copy;
    sm_ffree(copy);
}

bool window_internal_open(bool on)
{
    bool previous = internal_open;
    internal_open = on;
    return previous;
}

bool window_internal_open_active() { return internal_open; }

int sm_pending_status(int value)
{
    const int previous = pending_status;
    if (value >= 0)
        pending_status = value;
    return previous;
}

int screen_setup_window(const SmScreen *templ, SmScreen *screen, int row, int column, bool reuse)
{
    if (!screen)
        return -1;
    screen->rows = templ->rows;
    screen->cols = templ->cols;
    screen->view_first_row = screen->view_first_col = screen->view_last_row = screen->view_last_col = 255;
    screen->display_row_offset = screen->display_col_offset = 255;
    screen->cursor_row = screen->cursor_col = 0;
    screen->default_button_field = screen->default_button_occ = 0;
    screen->cancel_button_field = screen->cancel_button_occ = 0;
    screen->pi_last_widget = nullptr;
    screen->other_word = 0;
    if (!reuse && templ != screen) {
        screen->default_attr = templ->default_attr;
        screen->style = templ->style;
        screen->border_attr = templ->border_attr;
        screen->flags = templ->flags;
        screen->pi_reset = templ->pi_reset;
    }
    screen->flags |= SCR_OPENING | (internal_open ? SCR_SYSTEM_WINDOW : SCR_IN_ENTRY_EXIT);
    SmScreen *previous = sm_cur_screen;
    screen->window_group_id = sm_window_group();
    window_push(screen);
    screen->current_field = screen->current_group_no = 0;
    screen->current_element = nullptr;
    screen->current_group = nullptr;

    WindowOpenBlock *b = block;
    if (b && b->sibling) {
        b->sibling = 0;
        sm_sibling(1);
    }
    if (b && b->placement_valid) {
        b->placement_valid = 0;
        sm_viewport(b->placement[0], b->placement[1], b->placement[2], b->placement[3], b->placement[4],
                    b->placement[5]);
    } else {
        if ((screen->flags & SCR_DIALOG) && row == 0 && column == 0 && !pi_control_installed()) {
            if (screen->rows < sm_display_rows())
                row = (sm_display_rows() - screen->rows) / 2;
            if (screen->cols < sm_display_cols())
                column = (sm_display_cols() - screen->cols) / 2;
        }
        sm_viewport(row, column, screen->rows, screen->cols, 0, 0);
    }
    sm_win_emphasis_set(screen);
    if (!(screen->flags & SCR_MENU_WINDOW) && previous && previous != screen)
        sm_win_emphasis_clear(previous);
    screen->flags |= SCR_REDRAW_ALL;
    screen_indicators_setup();
    return 0;
}

int screen_open_finish(int flag)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    const int number = screen->window_id;
    sm_screen_recolor(screen);
    pi_control(PI_CTL_SCREEN_OPENED, 0, screen);
    take_button(screen, kEditDefaultButton, screen->default_button_field, screen->default_button_occ);
    take_button(screen, kEditCancelButton, screen->cancel_button_field, screen->cancel_button_occ);
    SmSplitterHook splitter = sm_splitter_get_hook();
    if (splitter)
        splitter(kSplitterOpening, 0, screen);
    if (!(screen->flags & SCR_SYSTEM_WINDOW)) {
        sm_statline_refresh();
        // Once the screen is open the control-string hook may fill it in (its "qel_name" field).
        if (ScreenRecordHook hook = screen_read_hook_get(SCREEN_HOOK_CTRLSTR))
            hook(1, screen, nullptr, nullptr);
        screen_entry_exit(kEntry);
        const bool current = sm_cur_screen == screen && screen->window_id == number;
        // Entry processing that closed its window ends the opening; one that opened another
        // window over it leaves this one to be finished below.
        if (!current && !screen_stack_has_id(number))
            return 0;
        // While its fields still bind to the local data block, the block is copied in.
        if (current && (screen->flags & SCR_IN_ENTRY_EXIT))
            sm_ldb_screen_opened(flag);
    }
    screen->flags |= SCR_RECOMPUTE_CURSOR;
    // Unless entry processing placed it, the cursor starts in the first field it can enter.
    if (sm_cur_screen == screen) {
        if (!screen->current_element && screen->cursor_row == 0 && screen->cursor_col == 0)
            sm_home();
        sm_viewport_fit_cursor();
    }
    // A box's style is the one its LB_STYLE edit names, whatever code the file stored;
    // a box without the edit keeps the stored code.
    for (SmArea *area = screen->areas; area; area = area->next)
        if (edit_find_sub(area->head.ext, LB_STYLE, -1, nullptr))
            sm_area_style_refresh(area);
    sm_optmnu_fill_at_open(screen);
    // The report writer builds a report screen's structure from its stored records.
    sm_rw_ctrl(RW_OP_SCREEN_READ, 0, screen, 0);
    screen->flags &= ~(SCR_IN_ENTRY_EXIT | SCR_OPENING);
    // A screen divided by splitters opens the forms of its panes over itself.
    if (splitter) {
        if (int pending = sm_pending_status(-1))
            return pending;
        return static_cast<int>(splitter(kSplitterOpening, 1, screen));
    }
    return 1;
}

void screen_entry_exit(int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return;
    const bool entry = (flags & kEntry) != 0;
    if (entry == ((screen->flags & SCR_ENTERED) != 0))
        return;
    const int number = screen->window_id;
    const std::uint32_t remembered = screen->flags;
    screen->flags |= SCR_IN_ENTRY_EXIT;
    int function_key = kEditExitFunction;
    bool elsewhere = false; // the script text left another window current
    if (!entry) {
        screen->flags &= ~SCR_ENTERED;
    } else {
        // Fields the entry writes are not marked modified when the application asks so.
        if (pr_qel5_word() & PR_QEL5_NO_MDT_EXPHIDE_BIT)
            screen->flags |= SCR_OPENING;
        screen->flags |= SCR_ENTERED;
        function_key = kEditEntryFunction;
        // The transaction manager may keep the script text from being loaded (a listing run).
        if (!(flags & kNoScript) && edit_find_raw(screen->head.ext, kEditScript) &&
            sm_screen_event(SM_EVENT_SCREEN_ENTRY, 0, 0, 0, nullptr) == 0) {
            const unsigned char *run = edit_list_data(screen->head.ext);
            script_screen_module(run, static_cast<std::size_t>(edit_run_length(run)));
            if (!sm_cur_screen)
                return;
            elsewhere = sm_cur_screen != screen || !screen_stack_has_id(number);
        }
        if (!elsewhere)
            sm_screen_event(SM_EVENT_WINDOW, flags, 0, 0, screen->name);
    }
    // The Java bridge hears of the entry of the application's own screens before their entry
    // function runs, and of their exit after the exit function.
    auto still_here = [&] { return !elsewhere && sm_cur_screen == screen && screen_stack_has_id(number); };
    if (entry && still_here() && !(screen->flags & SCR_SYSTEM_WINDOW)) {
        SmJavaEvent offered{screen, nullptr, 0, flags, 0};
        sm_java_event(SM_JAVA_EV_SCREEN_ENTRY, &offered);
    }
    if (still_here() && (entry || !(screen->flags & SCR_SYSTEM_WINDOW)))
        call_screen_function(screen, function_key, flags);
    if (!entry && still_here() && !(screen->flags & SCR_SYSTEM_WINDOW)) {
        SmJavaEvent offered{screen, nullptr, 0, flags, 0};
        sm_java_event(SM_JAVA_EV_SCREEN_EXIT, &offered);
    }
    if (!screen_stack_has_id(number))
        return;
    screen->flags = (screen->flags & ~SCR_OPENING) | (remembered & SCR_OPENING);
    if (!(remembered & SCR_IN_ENTRY_EXIT))
        screen->flags &= ~SCR_IN_ENTRY_EXIT;
}

int screen_title(SmScreen *screen, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!screen)
        return 0;
    int n = 0;
    if (screen->flags & SCR_EDITING) {
        const char *name = screen->name ? screen->name : "";
        n = static_cast<int>(std::strlen(name));
        if (n > size - 1)
            n = size - 1;
        std::memcpy(buffer, name, static_cast<size_t>(n));
    } else if (const unsigned char *title = edit_find(screen->head.ext, kEditTitle)) {
        const int length = title[0] - 2;
        const char *text = reinterpret_cast<const char *>(title + 2);
        while (n < length && n < size - 1 && n < 255 && text[n])
            buffer[n] = text[n], n++;
    }
    buffer[n] = '\0';
    return n;
}
