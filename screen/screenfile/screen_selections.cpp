// Group selections as a screen file keeps them: which occurrences of a member are saved, whether
// one is selected, and selecting one as a screen is read or built.
//
// A member's selections are saved for its occurrences: a plain array has one per element, a
// scrolling array the occurrences its store holds. The file gives no member's count, so the
// reader must come to the same one: the count stops at the last occurrence the initial data
// saves (a text that is not empty and not the field's null text), which the reader has put back
// before it reads the selections.
#include "screen/screenfile/screen_file.h"

#include "screen/field/field_inquire.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"

bool screen_occurrence_is_null(SmWidget *widget, int k)
{
    if (!edit_find_raw(widget->head.ext, NULLFLD))
        return false;
    FieldRef ref;
    SmScreen *previous = screen_set_current(widget->head.owner);
    bool null = fref_of_widget_elem(&ref, widget, k, FREF_READ) && fref_is_null(&ref) == 1;
    fref_release(&ref, 0);
    screen_set_current(previous);
    return null;
}

int screen_selection_occurrences(SmWidget *widget)
{
    int count = widget->element_count;
    // Occurrences of a field that takes the date as it opens are not saved.
    if (!widget->scroll || edit_find_raw(widget->head.ext, SDATETIME))
        return count;
    for (int k = screen_occurrences_held(widget); k > count; k--)
        if (!screen_occurrence_text(widget, k).empty() && !screen_occurrence_is_null(widget, k))
            return k;
    return count;
}

bool screen_occurrence_selected(SmWidget *widget, int k)
{
    if (!widget || k < 1)
        return false;
    if (!widget->scroll)
        return k <= widget->element_count && (widget->first[k - 1].bits[2] & B2_SELECTED);
    SmScreen *previous = screen_set_current(widget->head.owner);
    FieldRef ref;
    bool selected = fref_of_widget_elem(&ref, widget, k, FREF_READ) && !(ref.flags & FREF_MISSING) &&
                    (ref.attrs[2] & B2_SELECTED);
    fref_release(&ref, 0);
    screen_set_current(previous);
    return selected;
}

void screen_select_occurrence(SmWidget *widget, int k)
{
    if (!widget || k < 1)
        return;
    if (!widget->scroll) {
        if (k > widget->element_count)
            return;
        widget->first[k - 1].bits[2] |= B2_SELECTED;
    } else {
        // A scrolling array's occurrence keeps its bit where it is held: in the element that
        // shows it, or in the store. Stored so, it is not a change the user made.
        SmScreen *previous = screen_set_current(widget->head.owner);
        FieldRef ref;
        bool stored = false;
        if (fref_of_widget_elem(&ref, widget, k, FREF_WRITE) && !(ref.flags & FREF_MISSING)) {
            ref.attrs[2] |= B2_SELECTED;
            stored = fref_store(&ref, 0) == 0;
        }
        fref_release(&ref, 0);
        screen_set_current(previous);
        if (!stored)
            return;
    }
    if (auto *member = reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER))) {
        if (member->words[0] == 0 || member->words[0] > k)
            member->words[0] = k;
        if (member->words[1] < k)
            member->words[1] = k;
    }
}
