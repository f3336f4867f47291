// Field sizes, synchronised scrolling and list selections: the pixel size a field's window
// should have, the scrolling of the arrays that scroll together with one the user scrolled,
// and a selection the user made in a list window applied to the screen manager's data (or,
// when the data refuses it, the window's marks put back to what the data holds).
#include "present/sync/pi_changes.h"

#include "screen/arrays/array_scroll.h"
#include "manager/input/motion.h"
#include "manager/mouse/mouse_support.h"
#include "present/core/pi_access.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_grid.h"
#include "present/core/pi_screens.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool list_shown_kind(int kind)
{
    return kind == PI_KIND_LIST_BOX || kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_GRID_COLUMN;
}

// A reference to a field occurrence of a screen, released with it.
struct OccurrenceRef {
    FieldRef ref{};
    FieldRef *made = nullptr;
    OccurrenceRef(SmScreen *screen, int field_no, int occurrence, int mode)
    {
        made = qi_fref_make(&ref, screen, nullptr, field_no, 0, occurrence, mode);
    }
    ~OccurrenceRef()
    {
        if (made)
            fref_release(made, 0);
    }
    OccurrenceRef(const OccurrenceRef &) = delete;
    OccurrenceRef &operator=(const OccurrenceRef &) = delete;
};

int inquire(FieldRef *ref, int code) { return ref ? sm_widget_inquire(ref, code) : 0; }

void select_op(PiObject *object, int occurrence, int selected)
{
    PiRowOp op{object, occurrence, nullptr};
    pi_driver_call(PI_OP_FIELD_SELECT, selected, &op);
}

// The screen made current for a while, as the screen manager's routines expect.
struct CurrentFor {
    SmScreen *previous;
    explicit CurrentFor(SmScreen *screen) : previous(screen_set_current(screen)) {}
    ~CurrentFor() { screen_set_current(previous); }
    CurrentFor(const CurrentFor &) = delete;
    CurrentFor &operator=(const CurrentFor &) = delete;
};

bool occurrence_selected(SmScreen *screen, int field_no, int occurrence)
{
    OccurrenceRef at(screen, field_no, occurrence, FREF_INQUIRE);
    return at.made && fref_bitop(at.made, BIT_TST, SM_NBIT_SELECTED, 1) == 1;
}

// The selection of a list window applied to its field through the mouse support's selection
// routine, in set mode; whether the data took it. A single-selection widget takes the first
// listed occurrence only when the cursor could go there: refused, its selection stays as it was
// (the group routine would otherwise drop the old mark before failing on the new one).
bool group_select(SmScreen *screen, SmElement *element, const PiListSelection *selection)
{
    CurrentFor current(screen);
    const int field_no = element->widget->first->field_no;
    const bool single = !qi_widget_multi_select(element->widget);
    const bool listed = selection->count > 0 && selection->occurrences;
    if (single && listed &&
        sm_fld_can_enter(field_no - 1, selection->occurrences[0], MF_OCCURRENCES | MF_EMPTY_OK) != 1)
        return false;
    if (!qi_group_select(screen, element, listed ? selection->count : 0, selection->occurrences))
        return false;
    return !single || !listed || occurrence_selected(screen, field_no, selection->occurrences[0]);
}

// The first selected member of the element's group (its widget, or the element's own widget
// without a group) and that member's occurrence.
SmWidget *first_selected_member(SmScreen *screen, SmElement *element, int *occurrence)
{
    auto *member = reinterpret_cast<GroupMember *>(ext_find(element->widget->head.ext, EXT_GROUP_MEMBER));
    std::vector<SmWidget *> widgets;
    if (member && member->group) {
        for (int index = member->group->first_index; index <= member->group->last_index && index < screen->element_count; index++)
            if (SmElement *candidate = screen->elements[index]; candidate && candidate->widget &&
                std::find(widgets.begin(), widgets.end(), candidate->widget) == widgets.end())
                widgets.push_back(candidate->widget);
    } else {
        widgets.push_back(element->widget);
    }
    for (SmWidget *widget : widgets) {
        const int count = qi_elem_count(widget->first);
        for (int k = 1; k <= count; k++)
            if (occurrence_selected(screen, widget->first->field_no, k)) {
                *occurrence = k;
                return widget;
            }
    }
    return nullptr;
}

} // namespace

int pi_field_size(PiObject *object, std::int16_t *width_out, std::int16_t *height_out)
{
    if (!object || !object->array || !object->element)
        return PI_ERR_MISSING;
    PiArray *array = object->array;
    std::int16_t width = array->width, height = array->height;
    if ((width == 0 || height == 0) && qi_elem_size_to_contents(object->element) == 1) {
        PiSizeRecord natural{object, width, height};
        if (pi_driver_call(PI_OP_NATURAL_SIZE, 2, &natural) == 0) {
            width = static_cast<std::int16_t>(natural.width);
            height = static_cast<std::int16_t>(natural.height);
        }
    }
    if (width == 0 || height == 0) {
        SmScreen *screen = pi_form_screen(array->form);
        OccurrenceRef field(screen, object->element->field_no, 0, FREF_INQUIRE);
        int rows = list_shown_kind(object->kind) ? inquire(field.made, FD_ASIZE) : 1;
        int columns = inquire(field.made, FD_LENG);
        int horizontal = 0, span_rows = 0, span_columns = 0;
        if (qi_scale_geometry(array->widget, &horizontal, &span_rows, &span_columns) == 1) {
            rows = horizontal ? 0 : span_rows;
            columns = horizontal ? span_columns : 0;
        }
        // In: rows and columns; out: the height and width in pixels.
        PiSizeRecord computed{object, columns, rows};
        if (int refused = pi_driver_call(PI_OP_FIELD_COMPUTE_SIZE, object->kind, &computed))
            return refused;
        if (width == 0)
            width = static_cast<std::int16_t>(computed.width);
        if (height == 0)
            height = static_cast<std::int16_t>(computed.height);
    }
    if (width_out)
        *width_out = width;
    if (height_out)
        *height_out = height;
    return 0;
}

void pi_sync_scroll_arrays(PiObject *object, int offset)
{
    SmWidget *widget = object && object->element ? object->element->widget : nullptr;
    ScrollRecord *scroll = widget ? widget->scroll : nullptr;
    if (!scroll)
        return;
    ScrollStoreRecord *self = &scroll->store;
    for (ScrollStoreRecord *member = self->ring; member && member != self; member = member->ring) {
        auto *other = static_cast<SmWidget *>(member->widget);
        PiArray *array = pi_widget_array(other);
        PiObject *first = pi_array_first_obj(array);
        if (!first || !first->element)
            continue;
        if (first->kind == PI_KIND_GRID_COLUMN) {
            if (pi_grid_is_first_column(array))
                if (PiGraph *grid = pi_array_grid(array))
                    pi_driver_call(PI_OP_GRID_TOP_ROW, offset, grid);
            continue;
        }
        if (first->kind == PI_KIND_LIST_BOX || first->kind == PI_KIND_MULTILINE_TEXT) {
            pi_driver_call(PI_OP_FIELD_TOP_ROW, offset, first);
            continue;
        }
        const int n = other->element_count;
        const int maximum = qi_widget_max_occurs(other);
        int shown = offset;
        if (maximum < shown + n - 1)
            shown = maximum - n + 1;
        const int length = qi_widget_length(other) > 255 ? 255 : qi_widget_length(other);
        for (int i = 1; i <= n; i++) {
            PiObject *each = &array->objects[i - 1];
            if (!each->element || !each->driver_object)
                continue;
            const int occurrence = shown + i;
            std::string text = occurrence <= maximum ? pi_elem_text(QI_VALUE_ELEMENT_OCC, other->first, occurrence)
                                                     : std::string(static_cast<std::size_t>(length), ' ');
            PiTextOp op{each, text.c_str(), 0, length - 1, 0};
            pi_driver_call(PI_OP_FIELD_TEXT, each->kind, &op);
            if (each->kind == PI_KIND_CHECK_BOX || each->kind == PI_KIND_RADIO_BUTTON ||
                each->kind == PI_KIND_TOGGLE_BUTTON) {
                FieldRef ref{};
                FieldRef *made = fref_of_element(&ref, other->first, 0, FREF_INQUIRE);
                const int selected = made ? pi_occ_selected(made, occurrence, each->kind) : 0;
                if (made)
                    fref_release(made, 0);
                select_op(each, occurrence, selected);
            }
        }
    }
}

void pi_array_scroll_to(PiObject *object, int offset) { pi_sync_scroll_arrays(object, offset); }

void pi_list_selection_apply(SmScreen *screen, PiObject *object, const PiListSelection *selection)
{
    if (!object || !object->element || !selection || !screen)
        return;
    const std::int32_t window_id = pi_screen_window_id(screen);
    SmElement *element = object->element;
    // An empty selection is applied too: the user took every mark off the list.
    const bool applied = group_select(screen, element, selection);
    if (!selection->occurrences || selection->count <= 0)
        return;
    // The screen may have gone while the selection was applied: find it again.
    SmScreen *again = pi_find_screen(PI_FIND_BY_WINDOW_ID, window_id);
    SmElement *shown = again ? pi_screen_field(again, element->field_no) : nullptr;
    PiObject *own = pi_obj_of_elem(shown);
    PiObject *first = own ? pi_array_first_obj(own->array) : nullptr;
    if (!first)
        return;
    if (applied) {
        qi_widget_set_anchor(shown, selection->anchor);
        return;
    }
    // Refused: the window's marks go back to what the data holds.
    const int field_no = shown->widget->first->field_no;
    const int listed = selection->occurrences[0];
    if (!qi_widget_multi_select(shown->widget)) {
        if (!occurrence_selected(again, field_no, listed))
            select_op(first, listed, 0);
        int member_occurrence = 0;
        if (SmWidget *member = first_selected_member(again, shown, &member_occurrence))
            if (PiObject *member_first = pi_array_first_obj(pi_widget_array(member)))
                select_op(member_first, member_occurrence, 1);
        return;
    }
    for (int i = 0; i < selection->count; i++)
        if (!occurrence_selected(again, field_no, selection->occurrences[i]))
            select_op(first, selection->occurrences[i], 0);
}
