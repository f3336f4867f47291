// The control requests of the caret, editing, the mouse and option menus (see
// pi_input_requests.h). The editing requests on a field number take it as it comes and hand
// the modules the number less one.
#include "present/input/pi_input_requests.h"

#include "present/input/pi_caret.h"
#include "present/input/pi_edit.h"
#include "present/input/pi_keyfilter.h"
#include "present/input/pi_mouse.h"
#include "present/input/pi_optmenu.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_driver.h"

namespace {

SmElement *element_of(void *data) { return static_cast<SmElement *>(data); }

int field_index(void *data)
{
    SmElement *element = element_of(data);
    return element ? element->field_no - 1 : -1;
}

} // namespace

bool pi_input_request(int request, long argument, void *data, int *answer)
{
    const int value = static_cast<int>(argument);
    int result = 0;
    switch (request) {
    case PI_CTL_MOUSE_SET_FIELD: pi_mouse_set_field(value); break;
    case PI_CTL_MOUSE_SAME_FIELD: result = pi_mouse_same_field(value, element_of(data)); break;
    case PI_CTL_OPTMENU_LIST: result = pi_optmenu_show_list(value, element_of(data)); break;
    case PI_CTL_OPTMENU_SELECT: result = pi_optmenu_select(value, element_of(data)); break;
    case PI_CTL_OPTMENU_REFILL: pi_optmenu_mark_selected(element_of(data)); break;
    case PI_CTL_CARET_ON: pi_caret_show_request(value); break;
    case PI_CTL_CARET_INSERT: pi_caret_insert_request(value); break;
    case PI_CTL_CARET_EVENT: pi_caret_note(PI_CARET_EV_MOVED, data); break;
    case PI_CTL_ACTIVATION_RESET: pi_activation_reset(); break;
    case PI_CTL_EDIT_SYNC: result = data ? pi_edit_sync(field_index(data), value) : 0; break;
    case PI_CTL_EDIT_QUERY: result = pi_edit_selection_length(value - 1, static_cast<int *>(data)); break;
    case PI_CTL_EDIT_REQUEST: result = pi_edit_collapse(value - 1); break;
    case PI_CTL_EDIT_KEY: result = pi_edit_extend_key(value, element_of(data)); break;
    case PI_CTL_EDIT_MOVE: result = pi_edit_wrap_key(value, element_of(data)); break;
    case PI_CTL_KEY_CUT:
    case PI_CTL_KEY_COPY:
    case PI_CTL_KEY_PASTE:
    case PI_CTL_KEY_SYNC:
    case PI_CTL_KEY_EDIT_4:
    case PI_CTL_KEY_EDIT_5:
        result = pi_edit_current(request);
        break;
    case PI_CTL_WAIT_CURSOR: result = pi_busy_cursor(value); break;
    default:
        return false;
    }
    *answer = result;
    return true;
}

void pi_input_install()
{
    pi_caret_install();
    pi_optmenu_install();
}

void pi_input_reset()
{
    pi_caret_reset();
    pi_mouse_reset();
    // The slots go with the layer: a later synchronisation without it must not reach here.
    PiSyncSteps &steps = pi_sync_steps();
    if (steps.caret_update == pi_caret_update)
        steps.caret_update = nullptr;
    if (steps.busy_until_input == pi_busy_until_input)
        steps.busy_until_input = nullptr;
    pi_key_filter_steps().caret_key = nullptr;
    pi_key_filter_steps().arm_scroll = nullptr;
    pi_key_filter_steps().optmenu_release = nullptr;
}
