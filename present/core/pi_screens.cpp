// Window stack and screen accessors of the presentation layer (see pi_screens.h). The stack runs
// from the base form (bottom) through the `above` links to the top window.
#include "present/core/pi_screens.h"

#include "ksl/calls/ksl_call.h"
#include "ksl/modules/ksl_module.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "screen/field/field_array.h"
#include "screen/screenfile/screen_file.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

constexpr std::uint32_t kStacked = SCR_SIBLING;
constexpr std::uint32_t kDialog = SCR_DIALOG;
constexpr int kEditHelp = 71;
constexpr int kEdit3d = 91;
constexpr std::uint32_t kBlankAttr = 0x8; // the default attribute's non-display bit

struct PiSelectSave {
    SmScreen *replaced;
    PiSelectSave *next;
};
// Innermost selection first. Each node holds the screen to make current again when it is popped.
PiSelectSave *select_stack;

// A decode bracket: the frame it replaced and the one it made, and whether its selection was
// pushed (it is not when memory ran out, and then it is not popped either).
struct PiDecodeSave {
    KslFrame *saved;
    KslFrame *fresh;
    bool selected;
    PiDecodeSave *next;
};
// Innermost bracket first. A bracket normally holds an entry on select_stack as well, so the two
// kinds of bracket must be closed in reverse order of opening.
PiDecodeSave *decode_stack;
int decode_pushes_lost; // pushes that found no memory: their pops undo nothing

constexpr unsigned char kDisplayBordered = 0x80;
constexpr unsigned char kDisplaySystemMenu = 0x10;

// Two names of one screen compare equal: a name and the same with its screen-file extension.
bool same_screen_name(const char *screen_name, const char *expanded)
{
    char own[SCREEN_FILE_NAME_MAX + 1];
    return screen_file_name(screen_name, own) == 0 && sm_name_cmp(own, expanded) == 0;
}

} // namespace

SmScreen *pi_window_stack_top() { return sm_top_window; }
// Walks down the stack, towards the base form; pi_screen_next_in_list walks up. A walk over all
// windows with this one starts at pi_window_stack_top.
SmScreen *pi_screen_next(SmScreen *screen) { return screen ? screen->below : nullptr; }
SmScreen *pi_current_screen() { return sm_cur_screen; }
SmScreen *pi_screen_next_in_list(SmScreen *screen) { return screen ? screen->above : nullptr; }
std::int32_t pi_screen_window_id(SmScreen *screen) { return screen ? screen->window_id : 0; }

// The screen is only compared, not read, so a pointer to a screen that may have been closed can be
// tested. Null answers 0.
int pi_screen_on_stack(SmScreen *screen)
{
    for (SmScreen *s = sm_top_window; s && screen; s = s->below)
        if (s == screen)
            return 1;
    return 0;
}

// The mode decides what the argument is: a pointer to an object, a position, a name or a window
// id.
SmScreen *pi_find_screen(int mode, intptr_t argument)
{
    switch (mode) {
    case PI_FIND_WIDGET_OWNER:
    case PI_FIND_LABEL_OWNER:
    case PI_FIND_AREA_OWNER:
        // The object must begin with its SmObjHead, as the cast reads the owner straight from the
        // address.
        return argument ? reinterpret_cast<SmObjHead *>(argument)->owner : nullptr;
    case PI_FIND_NTH_FORM: {
        // Position 0 is the base form, 1 the window above it. A position past the top falls back
        // to the current screen instead of null, so the answer does not prove that the position
        // exists.
        SmScreen *screen = sm_base_form;
        for (intptr_t i = 0; i < argument && screen; i++)
            screen = screen->above;
        return screen ? screen : sm_cur_screen;
    }
    case PI_FIND_BY_NAME: {
        const char *name = reinterpret_cast<const char *>(argument);
        // The wanted name is expanded once; each screen's own name is expanded in
        // same_screen_name. The search starts at the top, so of two screens with one name the
        // upper is found.
        char expanded[SCREEN_FILE_NAME_MAX + 1];
        if (!name || screen_file_name(name, expanded) != 0)
            return nullptr;
        // Screens keep the name they were opened by, with or without the extension.
        for (SmScreen *s = sm_top_window; s; s = s->below)
            if (s->name && same_screen_name(s->name, expanded))
                return s;
        return nullptr;
    }
    case PI_FIND_BY_WINDOW_ID:
        for (SmScreen *s = sm_top_window; s; s = s->below)
            if (s->window_id == static_cast<int>(argument))
                return s;
        return nullptr;
    default:
        return nullptr;
    }
}

// A window with the stacked flag is tied to the one directly below it. With T and M flagged above
// an unflagged B, all three belong together; if M loses its flag, T and M still do but T and B do
// not.
int pi_screens_stacked_together(SmScreen *a, SmScreen *b)
{
    if (!a || !b)
        return 0;
    // Finds whichever of the two lies higher, so the order of the arguments does not matter.
    SmScreen *s = sm_top_window;
    while (s && s != a && s != b)
        s = s->below;
    if (!s || !(s->flags & kStacked))
        return 0;
    // The same screen passed twice answers 1 only when it carries the flag, since that was tested
    // just above.
    SmScreen *other = s == a ? b : a;
    if (other == s)
        return 1;
    for (s = s->below; s; s = s->below) {
        // Tested before the flag: the lower screen ends the search and need not be flagged itself,
        // while every window between the two must be.
        if (s == other)
            return 1;
        if (!(s->flags & kStacked))
            return 0;
    }
    return 0;
}

// A nonzero clear removes the flag, the opposite sense of pi_screen_set_dialog's argument. The
// base form has no window below to be tied to, so setting is ignored for it; clearing is not.
void pi_screen_set_stacked(SmScreen *screen, int clear)
{
    if (!screen)
        return;
    if (clear)
        screen->flags &= ~kStacked;
    else if (screen != sm_base_form && !(screen->flags & SCR_BASE_FORM))
        screen->flags |= kStacked;
}

void pi_screen_set_dialog(SmScreen *screen, int on)
{
    if (!screen)
        return;
    if (on)
        screen->flags |= kDialog;
    else
        screen->flags &= ~kDialog;
}

int pi_screen_is_dialog(SmScreen *screen) { return screen && (screen->flags & kDialog) ? 1 : 0; }

int pi_screen_select(SmScreen *screen)
{
    if (!pi_screen_on_stack(screen))
        return -1;
    // Turns the distance from the top into the number sm_wselect is given. With sm_wcount() at 4,
    // the top window gives 4 and the one below it 3.
    int depth = 0;
    for (SmScreen *s = sm_top_window; s && s != screen; s = s->below)
        depth++;
    return sm_wselect(sm_wcount() - depth);
}

int pi_screen_cur_field(SmScreen *screen) { return screen ? screen->current_field : 0; }

int pi_screen_cur_occurrence(SmScreen *screen)
{
    return screen && screen->current_element ? element_occ_no(screen->current_element) : 0;
}
const char *pi_screen_name(SmScreen *screen) { return screen ? screen->name : nullptr; }

SmElement *pi_screen_field(SmScreen *screen, int field)
{
    // Field numbers start at 1: field 1 is elements[0], and with 5 elements both 0 and 6 answer
    // null.
    if (!screen || !screen->elements || field < 1 || field > screen->element_count)
        return nullptr;
    return screen->elements[field - 1];
}

int pi_screen_in_editor(SmScreen *screen) { return screen && (screen->flags & SCR_EDITING) ? 1 : 0; }
// Hidden is what the screen's hidden property reads: its default attribute drawn blank. The
// screen flag the property also sets is the window's cursor-off mark, which the input loop sets
// for any current field without a text cursor (a button, a control) and sm_c_off sets too; read
// as hidden it left every field of such a form without its window shown.
int pi_screen_is_hidden(SmScreen *screen) { return screen && (screen->default_attr & kBlankAttr) ? 1 : 0; }

const unsigned char *pi_screen_edit(SmScreen *screen, int key)
{
    return screen ? edit_find_raw(screen->head.ext, key) : nullptr;
}

const unsigned char *pi_screen_help_edit(SmScreen *screen)
{
    const unsigned char *record = pi_screen_edit(screen, kEditHelp);
    // Points past the edit's head, into the record itself and not at a copy, so it is good only as
    // long as the screen keeps that edit.
    return record ? record + edit_head_length(kEditHelp) : nullptr;
}

// Answers 1 when the screen leaves the choice open: no record, one too short to hold byte 2, or a
// 0 there. The length in byte 0 is tested first so that byte 2 is not read beyond the record.
int pi_screen_3d_default(SmScreen *screen)
{
    const unsigned char *record = pi_screen_edit(screen, kEdit3d);
    return !record || record[0] <= 2 || record[2] == 0 ? 1 : 0;
}

// Not the reverse of pi_screen_3d_default: a value of 2 or more in byte 2 makes both answer 0. A
// null screen answers 0 here but 1 there.
int pi_screen_3d_on(SmScreen *screen)
{
    const unsigned char *record = pi_screen_edit(screen, kEdit3d);
    return record && record[0] > 2 && record[2] == 1 ? 1 : 0;
}

int pi_screen_has_ext(SmScreen *screen, int type)
{
    return screen && ext_find(screen->head.ext, type) ? 1 : 0;
}

int pi_screen_flag_8(SmScreen *screen) { return screen && (screen->flags & 0x8) ? 1 : 0; }
int pi_screen_flag_10000(SmScreen *screen) { return screen && (screen->flags & 0x10000) ? 1 : 0; }
int pi_screen_flag_40000(SmScreen *screen) { return screen && (screen->flags & 0x40000) ? 1 : 0; }
int pi_screen_flag_10000000(SmScreen *screen) { return screen && (screen->flags & 0x10000000) ? 1 : 0; }

// Answers 1 when the bit is clear, and so also for a null screen, unlike the flag tests above.
int pi_screen_display_bit7_clear(SmScreen *screen) { return screen && (screen->style & kDisplayBordered) ? 0 : 1; }
int pi_screen_display_bit4_clear(SmScreen *screen) { return screen && (screen->style & kDisplaySystemMenu) ? 0 : 1; }

void pi_screen_set_line_offsets(SmScreen *screen, int first, int last)
{
    if (!screen)
        return;
    // Kept in a byte: values from 0 to 255 survive, 256 would become 0.
    screen->view_first_row = static_cast<unsigned char>(first);
    screen->view_last_row = static_cast<unsigned char>(last);
}

void pi_screen_set_column_offsets(SmScreen *screen, int first, int last)
{
    if (!screen)
        return;
    screen->view_first_col = static_cast<unsigned char>(first);
    screen->view_last_col = static_cast<unsigned char>(last);
}

// Resizes a screen that need not be the current one by making it current for the length of the
// call. The previous current screen is back when this returns.
int pi_screen_call_current(SmScreen *screen, int lines, int columns)
{
    if (!screen)
        return -1;
    // The zoom window is built whole when it opens: no box template waits to be completed here.
    const int depth = pi_fake_wselect_depth();
    sm_fake_wselect(screen);
    // sm_fake_wselect returns nothing, so a grown depth is the sign that it pushed. Popping
    // without that would undo a selection made by an outer caller.
    const bool selected = pi_fake_wselect_depth() > depth;
    // Even without a push the resize is right if the screen was current already; otherwise it
    // would hit another screen, so -1 is answered.
    const int result = sm_cur_screen == screen ? sm_screen_resize_hooked(lines, columns) : -1;
    if (selected)
        sm_fake_wselect(nullptr);
    return result;
}

void pi_screen_set_origin(SmScreen *screen, int column, int line)
{
    if (!screen)
        return;
    // Offsets are kept as short, so pi_screen_move_origin's sums have to fit one too.
    screen->display_col_offset = static_cast<short>(column);
    screen->display_row_offset = static_cast<short>(line);
}

void pi_screen_move_origin(SmScreen *screen, int column_delta, int line_delta)
{
    if (screen)
        pi_screen_set_origin(screen, screen->display_col_offset + column_delta, screen->display_row_offset + line_delta);
}

// A screen opens a bracket, null closes the innermost one. From A, selecting B and then C makes C
// current; one null call returns to B, a second to A. Only sm_cur_screen changes, not the order of
// the windows.
extern "C" void sm_fake_wselect(SmScreen *screen)
{
    if (screen) {
        auto *save = static_cast<PiSelectSave *>(sm_fmalloc(sizeof(PiSelectSave)));
        // Nothing is selected and the caller is not told; callers compare pi_fake_wselect_depth
        // before and after to know whether they have something to pop.
        if (!save)
            return;
        save->replaced = sm_cur_screen;
        save->next = select_stack;
        select_stack = save;
        sm_cur_screen = screen;
        return;
    }
    if (!select_stack) {
        sm_quiet_err("Internal error on sm_fake_wselect!!!");
        return;
    }
    PiSelectSave *save = select_stack;
    select_stack = save->next;
    sm_cur_screen = save->replaced;
    sm_ffree(save);
}

int pi_fake_wselect_depth()
{
    int depth = 0;
    for (PiSelectSave *s = select_stack; s; s = s->next)
        depth++;
    return depth;
}

// Row and column ends are inclusive, hence the + 1 in the sizes: first row 3 and last row 12 make
// 10 lines. A null screen and an unknown code both answer -1.
extern "C" int sm_win_inquire(SmScreen *screen, int code)
{
    if (!screen)
        return -1;
    switch (code) {
    case SC_VFLINE: return screen->view_first_row + screen->display_row_offset;
    case SC_VFCOLM: return screen->view_first_col + screen->display_col_offset;
    case SC_VNLINE: return screen->view_last_row - screen->view_first_row + 1;
    case SC_VNCOLM: return screen->view_last_col - screen->view_first_col + 1;
    case SC_VOLINE: return screen->view_first_row;
    case SC_VOCOLM: return screen->view_first_col;
    case SC_NLINE: return screen->rows;
    case SC_NCOLM: return screen->cols;
    case SC_CLINE: return screen->cursor_row;
    case SC_CCOLM: return screen->cursor_col;
    case SC_NFLDS: return screen->element_count;
    case SC_ELINE: return screen->view_last_row;
    case SC_ECOLM: return screen->view_last_col;
    default: return -1;
    }
}

// The window layer counts viewport offsets from 0 and ends from the viewport's own start.
int pi_win_inquire(SmScreen *screen, int code)
{
    int value = sm_win_inquire(screen, code);
    switch (code) {
    case SC_VOLINE:
    case SC_VOCOLM:
        // A start of 1 becomes 0. Values that are not positive pass unchanged, which keeps 0 from
        // turning negative and the -1 of a null screen recognisable.
        return value > 0 ? value - 1 : value;
    case SC_ELINE:
    case SC_ECOLM:
        // The end moves only when its start did, so the size stays the same: rows 1 to 10 become 0
        // to 9, still 10 lines, while a viewport starting at 0 keeps its end.
        if (pi_win_inquire_positive(screen, code == SC_ELINE ? SC_VOLINE : SC_VOCOLM))
            return value - 1;
        return value;
    default:
        return value;
    }
}

int pi_win_inquire_positive(SmScreen *screen, int code) { return sm_win_inquire(screen, code) > 0; }

// A screen opens a decode bracket, null closes one. Opening selects the screen and pushes a script
// context frame for it; closing undoes both.
void pi_screen_push_for_decode(SmScreen *screen)
{
    if (screen) {
        auto *save = static_cast<PiDecodeSave *>(sm_fmalloc(sizeof(PiDecodeSave)));
        if (!save) {
            // Counted so that the matching pop stays paired: after one saved push and one lost,
            // the first pop only lowers the count from 1 to 0 and the second restores the saved
            // frame.
            decode_pushes_lost++;
            return;
        }
        const int depth = pi_fake_wselect_depth();
        // Selected before the frame is made, because the scope is taken from the current screen.
        // If the selection failed and another screen is current, null is passed instead of that
        // screen's scope.
        sm_fake_wselect(screen);
        save->selected = pi_fake_wselect_depth() > depth;
        save->fresh = ksl_push_context_frame(sm_cur_screen == screen ? ksl_current_screen_scope() : nullptr,
                                             &save->saved);
        save->next = decode_stack;
        decode_stack = save;
        return;
    }
    if (decode_pushes_lost > 0) {
        decode_pushes_lost--;
        return;
    }
    PiDecodeSave *save = decode_stack;
    if (!save) {
        sm_fake_wselect(nullptr); // reports the unmatched pop
        return;
    }
    decode_stack = save->next;
    // Undone in reverse order: the frame goes while its screen is still selected, then the
    // selection.
    ksl_pop_context_frame(save->fresh, save->saved);
    if (save->selected)
        sm_fake_wselect(nullptr);
    sm_ffree(save);
}
