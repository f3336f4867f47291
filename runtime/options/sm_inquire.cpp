// Integer parameters: sm_inquire and sm_iset.
//
// Codes 0-11 name variables that other modules own (display and message suppression, the
// input modes, the terminal's attribute state, ...); sm_iset writes them, except the two input
// modes, which change only through their toggles. Codes from 16384 up are computed on each
// request from the display, the current screen and the running function.
#include "vnt/sm_options.h"

#include "foundation/options/active_call.h"
#include "foundation/messages/msg_state.h"
#include "manager/display/sm_display.h"
#include "manager/input/edit_modes.h"
#include "foundation/options/manager_flags.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/sm_screen.h"

namespace {

// The stored variable behind a settable code; null for the two modes and unknown codes.
int *settable_variable(int code)
{
    switch (code) {
    case I_LMASK: return &sm_term_lmask;
    case I_AMASK: return &sm_term_amask;
    case I_LFLAGS: return &sm_term_lflags;
    case I_AFLAGS: return &sm_term_aflags;
    case I_TOUCH: return &sm_display_touched;
    case I_INXFORM: return &sm_inxform;
    case I_NOWSEL: return &sm_no_widget_select;
    case I_UCRSR: return &sm_cursor_visible;
    default: return nullptr;
    }
}

// SC_AFLDNO to SC_AGRPMDT answer the running function's arguments; found is false when no
// such function runs, and the code then falls back to the screen geometry.
int active_call_argument(int code, bool &found)
{
    const SmActiveCall &call = sm_active_call();
    found = true;
    if (call.kind == SM_CALL_FIELD) {
        if (code == SC_AFLDNO)
            return call.field;
        if (code == SC_AFLDOCC)
            return call.occurrence;
        if (code == SC_AFLDMDT)
            return call.flags;
    }
    if (call.kind == SM_CALL_GROUP && code == SC_AGRPMDT)
        return call.flags;
    found = false;
    return -1;
}

int screen_geometry(const SmScreen &screen, int code)
{
    switch (code) {
    case SC_VFLINE: return screen.view_first_row + screen.display_row_offset;
    case SC_VFCOLM: return screen.view_first_col + screen.display_col_offset;
    case SC_VNLINE: return screen.view_last_row - screen.view_first_row + 1;
    case SC_VNCOLM: return screen.view_last_col - screen.view_first_col + 1;
    case SC_VOLINE: return screen.view_first_row;
    case SC_VOCOLM: return screen.view_first_col;
    case SC_NLINE: return screen.rows;
    case SC_NCOLM: return screen.cols;
    case SC_CLINE: return screen.cursor_row;
    case SC_CCOLM: return screen.cursor_col;
    case SC_NFLDS: return screen.element_count;
    case SC_NGRPS: return screen.group_count - 1;
    case SC_BKATTR: return static_cast<int>(screen.default_attr);
    case SC_BDCHAR: return screen.style ? screen.style & 0x0f : -1;
    case SC_BDATTR: return static_cast<int>(screen.border_attr);
    case SC_ELINE: return screen.view_last_row;
    case SC_ECOLM: return screen.view_last_col;
    default: return -1;
    }
}

} // namespace

extern "C" int sm_inquire(int code)
{
    if (code == I_NODISP)
        return sm_display_suppressed();
    if (code == I_NOMSG)
        return msg_suppressed();
    if (int *variable = settable_variable(code))
        return *variable;
    const SmScreen *screen = sm_cur_screen;
    switch (code) {
    case I_INSMODE: return sm_insert_mode();
    case I_ADDMODE: return sm_add_mode();
    case I_NLINES: return sm_display_rows();
    case I_NCOLMS: return sm_display_cols();
    case I_NUMFLDS: return screen ? screen->element_count : -1;
    case I_INHELP: return sm_in_help;
    case I_FLDNO: return screen && screen->current_field > 0 ? screen->current_field : -1;
    case I_MXLINES: return sm_display_max_rows();
    case I_MXCOLMS: return sm_display_max_cols();
    case I_BSNESS: return sm_manager_running;
    case I_INERROR: return msg_in_error();
    case I_INZOOM: return sm_in_zoom;
    default: break;
    }
    if (code < SC_VFLINE || code > SC_ECOLM)
        return -1;
    bool found;
    int argument = active_call_argument(code, found);
    if (found)
        return argument;
    return screen ? screen_geometry(*screen, code) : -1;
}

extern "C" int sm_iset(int code, int value)
{
    if (code == I_INSMODE || code == I_ADDMODE) {
        // The modes are flipped, never stored: a value that differs in its lowest bit only
        // asks for the toggle, anything else changes nothing.
        bool insert = code == I_INSMODE;
        int previous = insert ? sm_insert_mode() : sm_add_mode();
        if ((previous ^ value) == 1) {
            if (insert)
                sm_toggle_insert();
            else
                sm_toggle_addmode();
        }
        return previous;
    }
    // The display and message switches belong to their modules, which keep them behind setters.
    if (code == I_NODISP)
        return sm_display_suppress(value);
    if (code == I_NOMSG)
        return msg_set_suppressed(value);
    int *variable = settable_variable(code);
    if (!variable)
        return -1;
    int previous = *variable;
    *variable = value;
    return previous;
}
