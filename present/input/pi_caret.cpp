// The caret and the busy cursor (see pi_caret.h).
//
// A show or insert change the driver refuses stays waiting and is tried again at the next
// synchronisation: clearing it would leave the caret hidden (or shown) against the screen
// manager's wish until the state changed once more.
#include "present/input/pi_caret.h"

#include "manager/input/input_loop.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/input/pi_edit.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_keyfilter.h"
#include "present/input/pi_mouse.h"
#include "present/menus/pi_msgdlg.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "screen/field/field_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"

namespace {

// What the notes have gathered since the last pi_caret_update: flags for the changes that wait,
// and the position last reported. The update clears the change flags but leaves the position,
// against which the next move is compared.
PiCaretRequest request{0, 0, -1, -1, 0};

PiCaretState &caret() { return *pi_globals()->caret; }

// The step is optional; without one installed nothing is armed.
void arm_scroll()
{
    if (auto arm = pi_key_filter_steps().arm_scroll)
        arm();
}

SmElement *current_element(SmScreen *screen) { return screen ? screen->current_element : nullptr; }

// Answers -1 without a screen or current element, the same value the request uses for no field.
int current_field(SmScreen *screen)
{
    SmElement *element = current_element(screen);
    return element ? element->field_no : -1;
}


// Takes a line and column pair. A null position forces a new placement and leaves the noted
// position alone. Whether a plain move needs one is left to wants_placement, which compares with
// the place last set.
void note_move(const int *position)
{
    request.flags |= PI_CARQ_MOVED;
    if (!position) {
        request.flags |= PI_CARQ_REPLACE;
        return;
    }
    SmScreen *screen = sm_cur_screen;
    if (screen) {
        SmElement *element = current_element(screen);
        if (element) {
            const int field = element->field_no;
            const int offset = qi_field_cursor_offset(element);
            // Compares with the last noted position, so reporting the same place twice arms the
            // scroll only once.
            if (position[0] != request.line || position[1] != request.column || field != request.field ||
                offset != request.offset)
                arm_scroll();
            request.field = field;
            request.offset = offset;
        } else {
            request.field = request.offset = -1;
        }
    } else {
        request.field = request.offset = -1;
    }
    request.line = position[0];
    request.column = position[1];
}

// The field's control is being edited with a selection of its own, and the caret state knows.
bool native_edit_keeps(SmElement *element)
{
    if (!(caret().flags & PI_CARET_NATIVE) || !element || !sm_cur_screen)
        return false;
    // The field number is passed one lower: field 1 goes in as 0.
    return pi_field_edit_active(element->field_no - 1, sm_cur_screen) != 0;
}

// Counts only when the object belongs to the current field's array, on the current screen, and
// that screen's window is the one of the last caret update.
void note_object_change(PiObject *object)
{
    SmElement *element = pi_obj_elem(object);
    SmScreen *screen = sm_cur_screen;
    SmElement *current = current_element(screen);
    if (!element || !current || !screen || screen->window_id != caret().window_id)
        return;
    PiArray *array = object->array;
    if (!array || !array->form || pi_form_screen(array->form) != screen)
        return;
    // Base field numbers are compared, so a change to another element of the same array counts
    // too.
    if (sm_base_fldno(element->field_no) != sm_base_fldno(current->field_no))
        return;
    // The scroll is armed even when the control keeps its own edit; only the new placement is held
    // back then.
    arm_scroll();
    if (!native_edit_keeps(current))
        request.flags |= PI_CARQ_REPLACE;
}

// Matters only if the changed element covers the place where the caret was last put.
void note_text_change(SmElement *element)
{
    if (!element)
        return;
    const PiCaretState &state = caret();
    const int first = qi_elem_col(element);
    // The end is exclusive: an element at column 10 with 5 characters on screen covers columns 10
    // to 14.
    if (qi_elem_row(element) != state.line || state.column < first ||
        state.column >= first + qi_elem_onscreen_len(element))
        return;
    arm_scroll();
    if (!(qi_elem_is_wordwrap(element) && native_edit_keeps(element)))
        request.flags |= PI_CARQ_REPLACE;
}

// The key filter's note of an editing key: a selection the control kept is now a deferred one.
void caret_key(int)
{
    PiCaretState &state = caret();
    // With the native flag gone, native_edit_keeps answers false, so later changes ask for
    // placement again. The deferred flag lasts until the next pi_caret_update.
    if (state.flags & PI_CARET_NATIVE) {
        state.flags &= ~PI_CARET_NATIVE;
        state.flags |= PI_CARET_DEFERRED;
    }
    pi_caret_note(PI_CARET_EV_KEY, nullptr);
}

// The screen must not be null. Moves are judged against the last placement, so a caret that went
// from column 5 to 8 and back to 5 between two updates needs nothing.
bool wants_placement(SmScreen *screen)
{
    const PiCaretState &state = caret();
    if (request.flags & PI_CARQ_REPLACE)
        return true;
    if ((request.flags & PI_CARQ_WINDOWS) && screen->window_id != state.window_id)
        return true;
    return (request.flags & PI_CARQ_MOVED) &&
           (request.field != state.field || request.line != state.line || request.column != state.column);
}

// A field that shows its text selected on entry gets the selection in its control.
void select_on_entry(SmScreen *screen)
{
    SmElement *element = current_element(screen);
    if (pi_screen_in_editor(screen) || !element || !sm_fld_select_on_entry())
        return;
    PiObject *object = pi_obj_of_elem(element);
    const int kind = pi_obj_shown_kind(object);
    const bool one_window = kind == PI_KIND_LIST_BOX || kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_GRID_COLUMN;
    // A list box or word-wrapped text is selected through its array's base field. Grid columns,
    // other multi-line texts and kinds outside the one-window group use the element's own number.
    const bool own_element = !one_window || kind == PI_KIND_GRID_COLUMN ||
                             (kind == PI_KIND_MULTILINE_TEXT && !qi_elem_is_wordwrap(element));
    pi_edit_select_field(own_element ? element->field_no : sm_base_fldno(element->field_no), screen);
}

// Screens opened or closed: the window stack changed.
void form_note(int event) { pi_caret_note(event, nullptr); }

} // namespace

PiCaretRequest &pi_caret_request() { return request; }

// The event decides what data must point to: two ints (line, column) or null for a move, a
// PiObject for a value or scroll, an SmElement for a text. The other events ignore it.
void pi_caret_note(int event, void *data)
{
    // Once a replacement waits, other events have nothing to add and are dropped, along with any
    // scroll they would arm. Moves and shown arrays still pass because they renew the noted
    // position.
    if ((request.flags & PI_CARQ_REPLACE) && event != PI_CARET_EV_MOVED && event != PI_CARET_EV_ARRAY_SHOWN)
        return;
    switch (event) {
    case PI_CARET_EV_ARRAY_SHOWN: {
        // Noting the known position again refreshes just the field and cursor offset, which may
        // differ now that the array is shown.
        const int own[2] = {request.line, request.column};
        note_move(own);
        break;
    }
    case PI_CARET_EV_MOVED:
        note_move(static_cast<const int *>(data));
        break;
    case PI_CARET_EV_VALUE:
    case PI_CARET_EV_SCROLL:
        note_object_change(static_cast<PiObject *>(data));
        break;
    case PI_CARET_EV_TEXT:
        note_text_change(static_cast<SmElement *>(data));
        break;
    case PI_CARET_EV_OPENED:
    case PI_CARET_EV_CLOSED:
        arm_scroll();
        request.flags |= PI_CARQ_WINDOWS;
        break;
    case PI_CARET_EV_KEY:
    case PI_CARET_EV_MSGBOX_CLOSED:
        request.flags |= PI_CARQ_REPLACE;
        break;
    default:
        break;
    }
}

// The wanted value and the fact that it changed are separate flags, so the last request before an
// update wins. A hide followed by a show on a visible caret leads to no show or hide call.
void pi_caret_show_request(int show)
{
    request.flags |= PI_CARQ_SHOW_CHANGE | PI_CARQ_REPLACE;
    if (show)
        request.flags |= PI_CARQ_SHOW;
    else
        request.flags &= ~PI_CARQ_SHOW;
}

void pi_caret_insert_request(int insert)
{
    request.flags |= PI_CARQ_INSERT_CHANGE | PI_CARQ_REPLACE;
    if (insert)
        request.flags |= PI_CARQ_INSERT;
    else
        request.flags &= ~PI_CARQ_INSERT;
}

// Without an object for the current element the driver is not asked to place anything, but the
// position is still recorded as handled.
void pi_caret_place(SmScreen *screen)
{
    if (!screen)
        return;
    PiCaretState &state = caret();
    const int line = screen->cursor_row;
    const int column = screen->cursor_col;
    SmElement *element = current_element(screen);
    PiObject *object = pi_obj_of_elem(element);
    if (element && object && object->element) {
        const int kind = pi_obj_shown_kind(object);
        const bool one_window = kind == PI_KIND_LIST_BOX || kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_GRID_COLUMN;
        PiCaretPlacement placement{};
        if (one_window)
            placement.flags |= PI_CARET_PLACE_ONE_WINDOW;
        if (pi_mouse_button_held())
            placement.flags |= PI_CARET_PLACE_BUTTON_DOWN;
        // The change flags can still be seen here because pi_caret_update clears them only after
        // placing. The shown and insert flags, by contrast, already hold the new state.
        if (request.flags & PI_CARQ_SHOW_CHANGE)
            placement.flags |= PI_CARET_PLACE_SHOW_CHANGE;
        if (state.flags & PI_CARET_SHOWN)
            placement.flags |= PI_CARET_PLACE_SHOWN;
        if (request.flags & PI_CARQ_INSERT_CHANGE)
            placement.flags |= PI_CARET_PLACE_INSERT_CHANGE;
        if (state.flags & PI_CARET_INSERT)
            placement.flags |= PI_CARET_PLACE_INSERT;
        // A one-window control is addressed through its array's first object, and the occurrence
        // tells which element is meant. Without a first object the element's own serves.
        PiObject *first = one_window && object->array ? pi_array_first_obj(object->array) : nullptr;
        placement.object = first ? first : object;
        placement.occurrence = one_window ? element_occ_no(element) : 0;
        placement.offset = qi_field_cursor_offset(element);
        // In insert mode the caret of a right-justified field goes one position further, so offset
        // 4 becomes 5.
        if (qi_elem_right_justified(element) && sm_inquire(I_INSMODE) > 0)
            placement.offset++;
        placement.wrap_offset = one_window && qi_elem_is_wordwrap(element) ? qi_elem_cursor_offset(element) : 0;
        pi_driver_call(PI_OP_CARET_PLACE, kind, &placement);
    }
    // Recorded whatever the driver answered, so the next move is compared with the place requested
    // here.
    state.field = current_field(screen);
    state.line = line;
    state.column = column;
}

// Show and insert changes go first, so that a placement in the same pass reports the flags as they
// then stand.
void pi_caret_update()
{
    PiCaretState &state = caret();
    std::uint32_t still_waiting = 0;
    if (request.flags & PI_CARQ_SHOW_CHANGE) {
        const bool show = (request.flags & PI_CARQ_SHOW) != 0;
        // The driver is called only for a real difference; a request for the present state is
        // dropped as done.
        if (((state.flags & PI_CARET_SHOWN) != 0) != show) {
            // The same operation serves both directions, with 1 to show and 0 to hide. The state
            // changes only on an answer of 0.
            if (pi_driver_call(PI_OP_CARET_DESTROY, show ? 1 : 0, nullptr) == 0)
                state.flags = show ? state.flags | PI_CARET_SHOWN : state.flags & ~PI_CARET_SHOWN;
            else
                still_waiting |= PI_CARQ_SHOW_CHANGE;
        }
    }
    if (request.flags & PI_CARQ_INSERT_CHANGE) {
        const bool insert = (request.flags & PI_CARQ_INSERT) != 0;
        if (((state.flags & PI_CARET_INSERT) != 0) != insert) {
            if (pi_driver_call(PI_OP_CARET_STATE, insert ? 1 : 0, nullptr) == 0)
                state.flags = insert ? state.flags | PI_CARET_INSERT : state.flags & ~PI_CARET_INSERT;
            else
                still_waiting |= PI_CARQ_INSERT_CHANGE;
        }
    }
    SmScreen *screen = sm_cur_screen;
    if (screen && wants_placement(screen)) {
        // The selection is made before the caret is placed, so the placement has the last word.
        select_on_entry(screen);
        pi_caret_place(screen);
    }
    state.window_id = screen ? screen->window_id : 0;
    // The wanted show and insert values are not cleared, so a refused change put back below is
    // retried with the same value.
    request.flags &= ~(PI_CARQ_SHOW_CHANGE | PI_CARQ_INSERT_CHANGE | PI_CARQ_REPLACE | PI_CARQ_MOVED |
                       PI_CARQ_WINDOWS);
    request.flags |= still_waiting;
    state.flags &= ~PI_CARET_DEFERRED;
    // The driver decides whether the current field is a grid cell to edit in place (and ends an
    // edit the cursor left).
    if (screen)
        pi_driver_call(PI_OP_GRID_EDIT, 0, screen);
}

void pi_activation_reset()
{
    // Forgets the window of the last update; the forced replacement makes the next update place
    // the caret if there is a current screen.
    caret().window_id = 0;
    request.flags |= PI_CARQ_REPLACE;
}

void pi_caret_set_native(int on)
{
    PiCaretState &state = caret();
    state.flags = on ? state.flags | PI_CARET_NATIVE : state.flags & ~PI_CARET_NATIVE;
}

int pi_caret_native() { return (caret().flags & PI_CARET_NATIVE) ? 1 : 0; }

void pi_caret_set_deferred(int on)
{
    PiCaretState &state = caret();
    state.flags = on ? state.flags | PI_CARET_DEFERRED : state.flags & ~PI_CARET_DEFERRED;
}

// The mode is stored shifted by two bits, so mode 2 is kept as 8. A previous mode 2 is answered as
// 1, and a mode outside 0 to 2 changes nothing and only reads the present one.
int pi_busy_cursor(int mode)
{
    PiCaretState &state = caret();
    const int previous = static_cast<int>((state.flags & PI_CARET_BUSY_MASK) >> 2);
    if (mode == 0 || mode == 1 || mode == 2) {
        pi_driver_call(PI_OP_WAIT_CURSOR, mode != 0 ? 1 : 0, nullptr);
        state.flags = (state.flags & ~PI_CARET_BUSY_MASK) | (static_cast<std::uint32_t>(mode) << 2);
    }
    return previous == 2 ? 1 : previous;
}

void pi_busy_until_input()
{
    PiCaretState &state = caret();
    // Only mode 2 ends by itself at input; mode 1 stays until pi_busy_cursor changes it.
    if (((state.flags & PI_CARET_BUSY_MASK) >> 2) != 2)
        return;
    pi_driver_call(PI_OP_WAIT_CURSOR, 0, nullptr);
    state.flags &= ~PI_CARET_BUSY_MASK;
}

// Until this has run, the synchronisation, key filter, form and array code do not reach the caret
// through these steps.
void pi_caret_install()
{
    PiSyncSteps &steps = pi_sync_steps();
    steps.caret_update = pi_caret_update;
    steps.busy_until_input = pi_busy_until_input;
    pi_key_filter_steps().caret_key = caret_key;
    pi_form_caret_note = form_note;
    pi_array_neighbours().caret_note = pi_caret_note;
}

void pi_caret_reset()
{
    request = PiCaretRequest{0, 0, -1, -1, 0};
    // Cleared only while it still points here, so a hook set by others since then is kept; the
    // array note below is handled the same way.
    if (pi_form_caret_note == form_note)
        pi_form_caret_note = nullptr;
    if (pi_array_neighbours().caret_note == pi_caret_note)
        pi_array_neighbours().caret_note = nullptr;
}
