// Opening screens from control strings (placement lists, forms, windows, sibling windows), the
// form stack, and the EXIT action that closes a window or goes back to the previous form.
//
// The form stack remembers every base form the user passed through, with where it stood, its
// cursor field and its menu mode, so that closing a form reopens the one before it as it was.
#include <cstring>
#include <string>

#include "manager/control/qel_mode.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_close.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/display/sm_display.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/sm_screen.h"
#include "screen/screenfile/screen_file.h"
#include "manager/windows/window_setup.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_setup.h"

namespace {

// A longer name is refused by name_at, not cut, since a cut name could match another file.
constexpr std::size_t kNameMax = 256;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skip_space(const char *p)
{
    while (*p && is_space(*p))
        p++;
    return p;
}

bool in_editor() { return sm_inquire(I_INXFORM) != 0; }

int refuse_in_editor()
{
    sm_fqui_msg(QM_IN_EDITOR, nullptr);
    // A result of 1 sets the refusal apart from 0 for success and -1 for a failed opening.
    return 1;
}

// The screen name at p: the first word; false when it is empty or too long.
bool name_at(const char *p, std::string &name)
{
    p = skip_space(p);
    std::size_t length = 0;
    while (p[length] && !is_space(p[length]))
        length++;
    if (length == 0 || length > kNameMax)
        return false;
    name.assign(p, length);
    return true;
}

// A control string's placement list and the screen name after it.
bool placement_and_name(const char *text, int values[6], std::string &name)
{
    // With null text the values are left unset, so callers must not read them after a false
    // result.
    if (!text)
        return false;
    qm_parse_placement(&text, values);
    return name_at(text, name);
}

// The file name that identifies a form; the name itself when it cannot be expanded.
std::string form_key(const char *name)
{
    char expanded[SCREEN_FILE_NAME_MAX + 1];
    // Stack nodes are compared by this key, so two spellings that expand to the same file name
    // count as one form.
    return screen_file_name(name, expanded) == 0 ? std::string(expanded) : std::string(name ? name : "");
}

// The topmost open base form that a node stands for.
SmScreen *open_form_of(const FormStackNode *node)
{
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if ((w->flags & SCR_BASE_FORM) && w->name && form_key(w->name) == node->name)
            return w;
    return nullptr;
}

// Limits the value to what a byte holds instead of letting it wrap: 300 becomes 255, not 44.
unsigned char byte_of(int value) { return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value); }

} // namespace

void qm_parse_placement(const char **cursor, int values[6])
{
    // -1 stands for a value that was not given. Parsing stops at the first thing that is not a
    // number, and the remaining places keep -1.
    for (int i = 0; i < 6; i++)
        values[i] = -1;
    const char *p = skip_space(*cursor);
    if (*p != '(') {
        *cursor = p;
        return;
    }
    p++;
    for (int i = 0; i < 6; i++) {
        while (is_space(*p) || *p == ',')
            p++;
        if (*p == ')' || !*p)
            break;
        int sign = 0;
        if (*p == '+' || *p == '-')
            sign = *p == '-' ? -1 : 1;
        const char *start = p;
        long value = sm_stol(&p, 10, nullptr);
        // A sign with no digits after it also ends the list.
        if (p == start || (sign && p == start + 1))
            break;
        // The sign is kept apart and the value made positive, so that the sign is applied once,
        // further down.
        if (sign)
            value = value < 0 ? -value : value;
        if (i < 2) {
            if (sign) {
                SmScreen *current = sm_cur_screen;
                int base = 0;
                if (current)
                    base = i == 0 ? current->view_first_row + current->display_row_offset
                                  : current->view_first_col + current->display_col_offset;
                // A signed row or column is relative to the current screen's place on the display,
                // and the result counts from 1. With the screen at display row 5, "+2" gives 2 + 5
                // + 1 = 8, and "-9" gives -3, which is raised to 1.
                value = value * sign + base + 1;
                if (value < 1)
                    value = 1;
                if (!pi_control_installed()) {
                    int limit = i == 0 ? sm_display_rows() : sm_display_cols();
                    if (value > limit)
                        value = limit;
                }
            }
        } else if (sign || value < 0) {
            // A sign has no meaning for the four values after row and column; such a value becomes
            // 0, the same as qm_open_screen passes for one not given.
            value = 0;
        }
        values[i] = static_cast<int>(value);
    }
    // Surplus text in the list is skipped up to the parenthesis. If that is missing, the cursor
    // ends at the NUL and no name is found.
    while (*p && *p != ')')
        p++;
    if (*p == ')')
        p++;
    *cursor = skip_space(p);
}

int qm_open_screen(const char *text, int mode)
{
    int values[6];
    std::string name;
    if (!placement_and_name(text, values, name))
        return -1;
    int result;
    if (values[0] >= 0 && values[1] >= 0) {
        // The list counts from 1 and the window calls from 0, so row 8 becomes 7; 0 is taken as
        // the first row too.
        int row = values[0] > 0 ? values[0] - 1 : 0;
        int column = values[1] > 0 ? values[1] - 1 : 0;
        open_params_set(row, column, values[2] < 0 ? 0 : values[2], values[3] < 0 ? 0 : values[3],
                        values[4] < 0 ? 0 : values[4], values[5] < 0 ? 0 : values[5]);
        result = mode == 0 ? sm_r_window(name.c_str(), row, column) : sm_r_window(name.c_str(), -1, -1);
    } else {
        result = mode == 2 ? sm_r_window(name.c_str(), -1, -1) : sm_r_at_cur(name.c_str());
    }
    // Parameters that a failed opening left behind are dropped, or they would place the next
    // screen opened. This covers those set by sm_qform as well.
    if (result != 0) {
        open_params_take();
        open_params_clear();
    }
    return result;
}

// The form stack.

FormStackNode *qm_formstack_find(const char *name)
{
    const std::string key = form_key(name);
    for (FormStackNode *node = qel_state().newest; node; node = node->older)
        if (node->name == key)
            return node;
    return nullptr;
}

void qm_formstack_pop()
{
    QelState &state = qel_state();
    FormStackNode *node = state.newest;
    if (!node)
        return;
    // The list has two ends to keep: the newest node has no newer one, and when the last node
    // goes, oldest is cleared together with newest.
    state.newest = node->older;
    if (state.newest)
        state.newest->newer = nullptr;
    else
        state.oldest = nullptr;
    delete node;
}

void qm_formstack_clear()
{
    while (qel_state().newest)
        qm_formstack_pop();
}

void qm_formstack_note(const char *name)
{
    if (!name || !*name)
        return;
    QelState &state = qel_state();
    // A form already on the stack is returned to, not added twice: with A, B, C on the stack,
    // noting A pops C and B. That also keeps going back from A from leading to C.
    if (FormStackNode *node = qm_formstack_find(name)) {
        while (state.newest != node)
            qm_formstack_pop();
        if (sm_cur_screen)
            sm_cur_screen->flags |= node->flags & QM_NODE_MENU_MODE;
    } else {
        FormStackNode *added = new (std::nothrow) FormStackNode;
        if (!added)
            return;
        // The node is linked in after both names are copied, so running out of memory leaves the
        // stack as it was and the form is not remembered.
        try {
            added->name = form_key(name);
            added->opened = name;
        } catch (...) {
            delete added;
            return;
        }
        added->older = state.newest;
        if (state.newest)
            state.newest->newer = added;
        else
            state.oldest = added;
        state.newest = added;
    }
    if (sm_cur_screen)
        state.newest->group = sm_cur_screen->window_group_id;
}

void qm_formstack_save()
{
    FormStackNode *top = qel_state().newest;
    if (!top)
        return;
    SmScreen *form = open_form_of(top);
    if (!form)
        return;
    if (pi_control_installed()) {
        // The first element tells the presentation layer which form is meant.
        top->pi_state[0] = reinterpret_cast<std::intptr_t>(form);
        pi_control(PI_CTL_VIEW_GET, 0, top->pi_state);
    }
    top->flags = static_cast<unsigned char>((top->flags & ~QM_NODE_MENU_MODE) | (form->flags & QM_NODE_MENU_MODE));
    // 0 stands for no cursor field; sm_qform then leaves the cursor alone.
    top->cursor_field = form->current_element ? form->current_element->field_no : 0;
    top->group = form->window_group_id;
    int shown_rows = form->view_last_row - form->view_first_row + 1;
    int shown_cols = form->view_last_col - form->view_first_col + 1;
    const int display_row = form->view_first_row + form->display_row_offset;
    const int display_col = form->view_first_col + form->display_col_offset;
    // A form that only a terminal smaller than it cut (its view reaches the display's edge) is
    // kept whole: shown again in a larger terminal, it takes the room there is.
    const bool terminal = !pi_control_installed();
    const bool rows_cut = terminal && display_row + shown_rows >= sm_display_rows();
    const bool cols_cut = terminal && display_col + shown_cols >= sm_display_cols();
    top->placement[0] = byte_of(display_row);
    top->placement[1] = byte_of(display_col);
    // 0 stands for the whole form. With 24 display rows, a 40-row form at row 2 showing 22 rows
    // reaches the edge (2 + 22 = 24) and is stored as 0; showing 10 rows, it is stored as 10.
    top->placement[2] = byte_of(shown_rows >= form->rows || rows_cut ? 0 : shown_rows);
    top->placement[3] = byte_of(shown_cols >= form->cols || cols_cut ? 0 : shown_cols);
    top->placement[4] = form->view_first_row;
    top->placement[5] = form->view_first_col;
}

void qm_formstack_select()
{
    // The oldest form is where a closing application goes back to; the presentation layer
    // has nothing of its own to restore then, so only the stack is made current.
    if (FormStackNode *top = qel_state().newest)
        if (SmScreen *open = open_form_of(top))
            sm_cur_screen = open;
}

extern "C" {

int sm_qform(const char *text)
{
    if (in_editor())
        return refuse_in_editor();
    // The form being left is recorded first, while it is still open; afterwards its place and
    // cursor could not be read.
    qm_formstack_save();
    int values[6];
    std::string name;
    if (!placement_and_name(text, values, name))
        return -1;
    char expanded[SCREEN_FILE_NAME_MAX + 1];
    if (screen_file_name(name.c_str(), expanded) != 0)
        return -1;
    FormStackNode saved;
    bool found = false;
    if (FormStackNode *node = qm_formstack_find(name.c_str())) {
        // The node is copied because its cursor field and view are needed after the opening, which
        // may change the stack.
        saved = *node;
        found = true;
        // The remembered place is set first, so a row and column in the control string, which
        // qm_open_screen sets later, take precedence.
        open_params_set(node->placement[0], node->placement[1], node->placement[2], node->placement[3],
                        node->placement[4], node->placement[5]);
    }
    int result = qm_open_screen(text, 2);
    if (result != 0)
        return result;
    if (!sm_cur_screen)
        return 0;
    if (found && (saved.flags & QM_NODE_MENU_MODE) && saved.cursor_field > 0)
        sm_gofield(saved.cursor_field);
    qm_formstack_note(sm_base_form && sm_base_form->name ? sm_base_form->name : name.c_str());
    QelState &state = qel_state();
    // A floor of 0 or more follows the newly current window, so window id 4 gives 5. A negative
    // floor stays as it is; qm_exit tests it for -1.
    if (state.loop_floor >= 0)
        state.loop_floor = sm_cur_screen->window_id + 1;
    if (found && pi_control_installed() && (saved.pi_state[1] != -1 || saved.pi_state[2] != -1) &&
        sm_base_form) {
        // The saved handle belongs to the form as it was open before, so it is replaced by the new
        // one. The view is left alone when both values tested above are -1.
        saved.pi_state[0] = reinterpret_cast<std::intptr_t>(sm_base_form);
        pi_control(PI_CTL_VIEW_SET, 0, saved.pi_state);
    }
    return 0;
}

int sm_qwindow(const char *text)
{
    if (!text)
        return -1;
    const char *p = text;
    if (*p == '&')
        p++;
    // The first "&" is optional and the second asks for a sibling: "&&orders" brings an open
    // orders window forward if qm_select_sibling can, and otherwise opens a new one, marked by
    // sm_setsibling beforehand.
    bool sibling = *p == '&';
    if (in_editor())
        return refuse_in_editor();
    if (sibling) {
        p++;
        if (qm_select_sibling(p) == 0)
            return 0;
        sm_setsibling();
    }
    return qm_open_screen(p, 0);
}

int sm_qclose(void)
{
    if (in_editor())
        return refuse_in_editor();
    if (!sm_cur_screen)
        return -1;
    // Worked out before qm_exit, which may close the screen and leave the pointer stale.
    bool only = sm_cur_screen == sm_base_form && !sm_cur_screen->above;
    qm_exit();
    return only ? -1 : 0;
}

} // extern "C"

int qm_select_sibling(const char *text)
{
    int values[6];
    std::string name;
    if (!placement_and_name(text, values, name))
        return -1;
    SmScreen *found = window_find_open(name.c_str());
    if (!found)
        return -1;
    // A window can come forward just over its own siblings. One window above it that is not a
    // sibling makes this fail, and nothing has been changed by then.
    for (SmScreen *w = found->above; w; w = w->above)
        if (!(w->flags & SCR_SIBLING))
            return -1;
    if (found == sm_cur_screen)
        return 0;
    // The lowest window of a sibling group carries no sibling mark. When it moves to the top, the
    // window above it becomes the lowest and loses its mark, and the moved one gains it below: A,
    // B(sibling) becomes B, A(sibling). sm_sibling works on the current screen, hence the brief
    // switch.
    if (!(found->flags & SCR_SIBLING) && found->above) {
        SmScreen *current = sm_cur_screen;
        sm_cur_screen = found->above;
        sm_sibling(0);
        sm_cur_screen = current;
    }
    sm_wselect(window_position(found));
    sm_wselect_level_step(-1);
    found->flags &= ~SCR_NEWLY_OPENED;
    sm_sibling(1);
    return 0;
}

int qm_exit()
{
    QelState &state = qel_state();
    SmScreen *s = sm_cur_screen;
    if (!s)
        return 0;
    // A menu window stands for the window under it, which is the one to close.
    if ((s->flags & SCR_MENU_WINDOW) && s->below)
        s = s->below;
    // Kept in a local because the screen may be gone when the group is compared again below.
    const int group = s->window_group_id;
    bool close_group = (s->flags & SCR_BASE_FORM) || !s->below;
    bool only_group = true;
    if (!close_group) {
        // Looks down from the window for its base form. Reaching one of the same group means the
        // whole group closes, even if another group lies between; a negative group matches
        // nothing.
        for (SmScreen *w = s; w; w = w->below) {
            if (w->flags & SCR_MENU_WINDOW)
                continue;
            if ((w->flags & SCR_BASE_FORM) && w->window_group_id == group && group >= 0) {
                only_group = true;
                break;
            }
            // A window over one of another group: more than this group is open.
            if (w->below && (w->window_group_id != w->below->window_group_id || w->window_group_id < 0))
                only_group = false;
        }
    }
    if (only_group)
        close_group = true;
    // Forms of another group on the stack mean there is something to go back to. Groups 2 over 1
    // clear the flag, while 1 over 1 leave it set and the closing counts as the last one.
    for (FormStackNode *node = state.newest; node && node->older; node = node->older)
        if (node->group != node->older->group || node->group < 0)
            only_group = false;
    if (only_group && !sm_close_last_ok()) {
        if (state.loop_floor == -1)
            qm_appclose();
        return state.pending_key;
    }
    if (close_group && state.newest) {
        qm_formstack_pop();
        // Forms of the closing group are skipped, so that going back lands on the nearest form of
        // another group.
        while (group >= 0 && state.newest && state.newest->group == group)
            qm_formstack_pop();
        if (state.newest) {
            std::string name = state.newest->opened;
            sm_qform(name.c_str());
            return 0;
        }
    }
    sm_close_window();
    if (group >= 0) {
        // The remaining windows of the group are brought to the top and closed one by one. The
        // walk starts again from the current screen after each closing, because the old pointer is
        // no longer valid, and it stops when a closing fails or changes nothing, which would
        // otherwise repeat without end.
        for (SmScreen *w = sm_cur_screen; w;) {
            if (w->window_group_id != group) {
                w = w->below;
                continue;
            }
            if (w != sm_top_window) {
                sm_wselect(window_position(w));
                sm_wselect_level_step(-1);
            }
            SmScreen *before = sm_cur_screen;
            if (sm_close_window() != 0 || sm_cur_screen == before)
                break;
            w = sm_cur_screen;
        }
    }
    // Closing the last window was allowed: it ends the application (the loop has nothing left
    // to read keys for).
    if (!sm_top_window && state.loop_floor == -1)
        state.pending_key = SM_KEY_CLOSE_PENDING;
    return 0;
}
