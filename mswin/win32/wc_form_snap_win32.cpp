// Snap to the default button: when the user asked Windows to put the pointer on a dialog's
// default button, a stacked dialog form placed for the first time gets the pointer on the
// control of its current field, provided that control is shown, takes the cursor and lies
// within the form.
#include "mswin/win32/wc_form_win32.h"

#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_rules.h"

extern "C" int wc_form_snap_to_control(HWND form_window, HWND control)
{
    RECT form{}, button{};
    if (!form_window || !control || !GetWindowRect(form_window, &form) || !GetWindowRect(control, &button))
        return 0;
    const WcRect form_rect{form.left, form.top, form.right, form.bottom};
    const WcRect button_rect{button.left, button.top, button.right, button.bottom};
    WcPoint point{};
    if (!wc_form_snap_point(&form_rect, &button_rect, &point))
        return 0;
    return SetCursorPos(point.x, point.y) ? 1 : 0;
}

extern "C" void wc_form_snap_pointer(PiForm *form, HWND window)
{
    BOOL snap = FALSE;
    if (!form || !SystemParametersInfoA(SPI_GETSNAPTODEFBUTTON, 0, &snap, 0) || !snap)
        return;
    SmScreen *screen = form->screen;
    if (!screen || !(screen->flags & SCR_DIALOG) || screen != pi_window_stack_top())
        return;
    SmElement *element = qi_current_elem();
    PiObject *object = element ? pi_obj_of_elem(element) : nullptr;
    if (!object || qi_widget_hidden(qi_elem_descriptor(element)) ||
        sm_bitop(qi_elem_fldno(element), BIT_TST, SM_NBIT_TPROTECT) == 1)
        return;
    auto *field = static_cast<WcFieldRec *>(object->driver_object);
    if (field && field->window)
        wc_form_snap_to_control(window, reinterpret_cast<HWND>(field->window));
}
