// Field data by object id: each entry point resolves the id to a reference and hands it to the
// same workers that the numbered and named families use.
#include "screen/field/field_obj.h"

#include <cstring>

#include "screen/objects/open_screens.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/rules/rules.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop_id.h"

namespace {

// Runs `worker` on a reference that lives on this stack frame, so it is valid only during the call
// and a worker must not keep it. `unresolved` is returned without running the worker, which lets
// each caller choose its own failure value.
template <typename Worker>
int with_id(int id_flags, int object_id, int occurrence, int mode, int unresolved, Worker worker)
{
    FieldRef ref;
    // A failed fref_of_id has already released what it fetched, so returning here leaks nothing.
    if (!fref_of_id(&ref, id_flags, object_id, occurrence, mode))
        return unresolved;
    int result = worker(&ref);
    // Frees the text buffer if the reference owns one; the 0 keeps it from freeing `ref` itself,
    // which is not on the heap.
    fref_release(&ref, 0);
    return result;
}

// The field widget of an object id, null for any other object.
SmWidget *field_widget_of(int id_flags, int object_id)
{
    void *object = object_id > 0 ? pr_id_to_obj(id_flags & PR_ID_SPACE_MASK, object_id) : nullptr;
    if (!object || obj_kind(object) != SM_OBJ_WIDGET)
        return nullptr;
    auto *widget = static_cast<SmWidget *>(object);
    // Both callers read widget->first, and one makes the owner the current screen, so a widget
    // lacking either counts as no field.
    return widget->first && widget->head.owner ? widget : nullptr;
}

} // namespace

int obj_getfield(char *buffer, int id_flags, int object_id, int occurrence)
{
    return with_id(id_flags, object_id, occurrence, FREF_READ, -1,
                   [buffer](FieldRef *ref) { return fref_get_text(buffer, ref); });
}

char *obj_fptr(int id_flags, int object_id, int occurrence)
{
    char *buffer = sm_scratch_buf();
    std::memset(buffer, 0, 256);
    // Only a negative result gives null; an empty field gives an empty string. The pointer is to
    // the scratch buffer, so changing the text there does not change the field.
    return obj_getfield(buffer, id_flags, object_id, occurrence) < 0 ? nullptr : buffer;
}

// An occurrence within a scrolling array's maximum but not yet in its store still resolves, marked
// missing. With a maximum of 20 and 5 stored, an undisplayed occurrence 8 reaches the worker,
// while 21 returns -1.
int obj_putfield_by_id(int id_flags, int object_id, int occurrence, const char *text)
{
    return with_id(id_flags, object_id, occurrence, FREF_WRITE, -1,
                   [text](FieldRef *ref) { return fref_put_text(ref, text); });
}

int obj_fval(int id_flags, int object_id, int occurrence)
{
    return with_id(id_flags, object_id, occurrence, FREF_READ, -2, [](FieldRef *ref) {
        int result = fref_validate(ref, K_USER);
        // Folds the worker's range into three answers: 3 becomes 0, -1 stays -1 and -5 becomes -2,
        // the same value as an unresolved id.
        return result < -1 ? -2 : (result < 0 ? -1 : 0);
    });
}

int obj_clear_array(int id_flags, int object_id, int single)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, -1,
                   [single](FieldRef *ref) { return fref_clear(ref, single); });
}

int obj_max_occur(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, 0, [](FieldRef *ref) { return fref_max_occurs(ref); });
}

int obj_num_occurs(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, -1, [](FieldRef *ref) { return fref_num_occurs(ref); });
}

// Inquiry mode is enough because only the position matters: an off-screen occurrence's text is not
// fetched, yet one above the array's maximum is still refused.
int obj_insdel_occurs(int id_flags, int object_id, int occurrence, int count)
{
    return with_id(id_flags, object_id, occurrence, FREF_INQUIRE, -1,
                   [count](FieldRef *ref) { return fref_insdel_occurs(ref, count); });
}

int obj_first_occurrence(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, 0, [](FieldRef *ref) {
        SmElement *element = fref_element(ref);
        // A reference without an element gives 0, just as an unresolved id does.
        return element ? element_occ_no(element->widget->first) : 0;
    });
}

int obj_dtofield(int id_flags, int object_id, int occurrence, double value, const char *format)
{
    return with_id(id_flags, object_id, occurrence, FREF_WRITE, -1,
                   [value, format](FieldRef *ref) { return fref_put_double(ref, value, format); });
}

int obj_amt_format(int id_flags, int object_id, int occurrence, const char *text)
{
    return with_id(id_flags, object_id, occurrence, FREF_WRITE, -1,
                   [text](FieldRef *ref) { return fref_amt_format(ref, text); });
}

int obj_itofield(int id_flags, int object_id, int occurrence, long value)
{
    return with_id(id_flags, object_id, occurrence, FREF_WRITE, -1,
                   [value](FieldRef *ref) { return fref_put_int(ref, value); });
}

// Resolves and releases by hand because with_id returns int and could narrow a long. A result of 0
// may mean a zero value or an unresolved id.
long obj_intval(int id_flags, int object_id, int occurrence)
{
    FieldRef ref;
    if (!fref_of_id(&ref, id_flags, object_id, occurrence, FREF_READ))
        return 0;
    long value = fref_intval(&ref);
    fref_release(&ref, 0);
    return value;
}

double obj_dblval(int id_flags, int object_id, int occurrence)
{
    FieldRef ref;
    if (!fref_of_id(&ref, id_flags, object_id, occurrence, FREF_READ))
        return 0.0;
    // The value must be taken before the release, which may free the text it is read from.
    double value = fref_dblval(&ref);
    fref_release(&ref, 0);
    return value;
}

// For a group this is the digit count of its total occurrences, so 120 gives 3; radio buttons and
// check boxes count 4 less than their widget's data length.
int obj_length(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, 0, [](FieldRef *ref) { return int(ref->length); });
}

int obj_dlength(int id_flags, int object_id, int occurrence)
{
    // Passing no buffer asks the text worker for its result alone, so nothing is copied out.
    return with_id(id_flags, object_id, occurrence, FREF_READ, -1,
                   [](FieldRef *ref) { return fref_get_text(nullptr, ref); });
}

int obj_null(int id_flags, int object_id, int occurrence)
{
    return with_id(id_flags, object_id, occurrence, FREF_READ, -1, [](FieldRef *ref) { return fref_is_null(ref); });
}

// An unresolved id also gives 0, so a 0 here does not imply that obj_is_no would answer yes.
int obj_is_yes(int id_flags, int object_id, int occurrence)
{
    return with_id(id_flags, object_id, occurrence, FREF_READ, 0, [](FieldRef *ref) { return fref_is_yes(ref); });
}

int obj_is_no(int id_flags, int object_id, int occurrence)
{
    return with_id(id_flags, object_id, occurrence, FREF_READ, 0, [](FieldRef *ref) { return fref_is_no(ref); });
}

int fldno_of_object_occ(int id_flags, int object_id, int occurrence)
{
    SmWidget *widget = field_widget_of(id_flags, object_id);
    if (!widget)
        return 0;
    // The numbered inquiry works on the current screen: the widget's screen is made current.
    SmScreen *previous = sm_cur_screen;
    sm_cur_screen = widget->head.owner;
    int result = sm_o_fldno(widget->first->field_no, occurrence);
    // Nothing may return between the switch and this line, or the caller would be left on the
    // widget's screen.
    sm_cur_screen = previous;
    return result;
}

// Read straight from the widget, so the current screen does not matter here; the number counts
// within the widget's own screen. Field numbers start at 1, which leaves 0 free to mean failure.
int fldno_base_of_object(int id_flags, int object_id)
{
    SmWidget *widget = field_widget_of(id_flags, object_id);
    return widget ? widget->first->field_no : 0;
}
