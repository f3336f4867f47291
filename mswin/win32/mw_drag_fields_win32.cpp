// The field windows' side of drag and drop: which field a window shows, whether it takes or
// gives up text, its selection and the character under the mouse, and the paste of dropped text.
// Installing it fills the drop-target slot of the widgets, the drag slot of the layer's own text
// control and the tables the drop target and the drag read.
#include "mswin/win32/mw_ole_win32.h"

#include "mswin/core/forms/wc_form_rec.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "mswin/win32/wc_win32.h"
#include "manager/input/motion.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_edit.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_rules.h"

namespace field_drag {

struct FieldOf {
    SmScreen *screen = nullptr;
    int field_no = 0; // 1-based; 0 when the window shows no field
};

FieldOf field_of(HWND window)
{
    FieldOf out;
    auto *field = static_cast<WcFieldRec *>(window ? mw_get_prop(window, 0) : nullptr);
    auto *object = field ? static_cast<PiObject *>(field->object) : nullptr;
    if (!object || !object->element || !field->form_record)
        return out;
    auto *form = static_cast<PiForm *>(field->form_record->form);
    out.screen = form ? form->screen : nullptr;
    out.field_no = out.screen ? object->element->field_no : 0;
    return out;
}

bool has_bit(const FieldOf &f, int bit) { return qi_field_bitop(f.screen, f.field_no, BIT_TST, bit) == 1; }

// The presentation layer edits the current screen only: a field of another window takes nothing.
bool editable_now(const FieldOf &f) { return f.field_no > 0 && f.screen == pi_current_screen(); }

// The click that places the caret before a drop moves the cursor only into a field it can
// enter; the dropped text would otherwise be typed into the field the cursor stayed in.
bool cursor_can_enter(const FieldOf &f)
{
    const SmElement *current = f.screen->current_element;
    return (current && current->field_no == f.field_no) || sm_fld_can_enter(f.field_no - 1, 0, 0) == 1;
}

int field_state(HWND window)
{
    const FieldOf f = field_of(window);
    if (!editable_now(f))
        return -1;
    return has_bit(f, SM_NBIT_EPROTECT) || !cursor_can_enter(f) ? 1 : 0;
}

int paste_dropped(HWND window)
{
    const FieldOf f = field_of(window);
    if (!editable_now(f))
        return -1;
    return pi_edit_paste(f.field_no - 1, 2) == 0 ? 0 : -1;
}

int selection(HWND control, int32_t *start, int32_t *end)
{
    WcMltext *model = wc_mltext_of(control);
    if (!model || !field_of(control).field_no)
        return -1;
    wc_mltext_get_sel(model, start, end);
    if (*start > *end) {
        const int32_t t = *start;
        *start = *end;
        *end = t;
    }
    return *end > *start ? 0 : -1;
}

int32_t char_at(HWND control, POINT point)
{
    WcMltext *model = wc_mltext_of(control);
    return model ? wc_mltext_point_to_offset(model, point.x, point.y) : -1;
}

int x_of(HWND control, int32_t offset, int32_t *x)
{
    WcMltext *model = wc_mltext_of(control);
    if (!model || model->last_line != 0 || (model->flags & WC_MLF_WORDWRAP))
        return -1;
    *x = wc_mltext_column_x(model, 0, offset);
    return 0;
}

int32_t text_end(HWND control)
{
    WcMltext *model = wc_mltext_of(control);
    if (!model || model->last_line != 0 || (model->flags & WC_MLF_WORDWRAP))
        return -1;
    int32_t length = 0;
    const char *text = wc_mltext_visible_line(model, 0, &length);
    while (text && length > 0 && text[length - 1] == ' ')
        length--;
    return text ? length : 0;
}

int protected_from_clearing(HWND control)
{
    const FieldOf f = field_of(control);
    return f.field_no > 0 && has_bit(f, SM_NBIT_CPROTECT) ? 1 : 0;
}

void moved(HWND control)
{
    const FieldOf f = field_of(control);
    if (editable_now(f))
        pi_edit_sync(f.field_no - 1, 0);
}

int text_drag(HWND window, POINT point)
{
    return mw_edit_begin_drag(window, MAKELPARAM(static_cast<SHORT>(point.x), static_cast<SHORT>(point.y)));
}

void revoke(HWND window) { RevokeDragDrop(window); }

const MwDropFieldOps drop_fields = {field_state, paste_dropped};
const MwDragSourceOps drag_fields = {selection, char_at, protected_from_clearing, moved, x_of, text_end};

} // namespace field_drag

extern "C" {

void mw_drag_fields_install(int on)
{
    using namespace field_drag;
    wc_drop_target_set_slot(on ? mw_register_drop_target : nullptr, on ? revoke : nullptr);
    wc_mltext_set_drag_slot(on ? text_drag : nullptr);
    mw_drop_set_field_ops(on ? &drop_fields : nullptr);
    mw_drag_set_source_ops(on ? &drag_fields : nullptr);
}

} // extern "C"
