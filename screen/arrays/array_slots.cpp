// The screen manager's slots of the scrolling arrays (see array_slots.h).
#include "screen/arrays/array_slots.h"

#include "screen/objects/sm_screen.h"

namespace {

// Static storage starts zeroed, so each slot is null until an install, and the calls below test
// their slot before using it.
ArrayViewSlots view_slots;

} // namespace

// Replaces the whole table: a slot left null in the argument becomes empty rather than keeping its
// former function. Passing the answer back in restores the earlier set.
ArrayViewSlots array_view_slots_install(const ArrayViewSlots &slots)
{
    ArrayViewSlots previous = view_slots;
    view_slots = slots;
    return previous;
}

void array_view_mark_redraw(SmElement *element)
{
    if (view_slots.mark_redraw)
        view_slots.mark_redraw(element);
}

void array_view_scroll_changed(SmElement *element)
{
    if (view_slots.scroll_changed)
        view_slots.scroll_changed(element);
}

void array_view_shift_indicators(SmWidget *widget)
{
    if (view_slots.shift_indicators)
        view_slots.shift_indicators(widget);
}

void array_view_override_store(SmElement *element, unsigned attribute)
{
    if (view_slots.override_store)
        view_slots.override_store(element, attribute);
}

int array_view_max_occurrence(const SmWidget *widget)
{
    if (view_slots.max_occurrence)
        return view_slots.max_occurrence(widget);
    // A maximum of 0 counts as unset: with 5 elements it gives 5, while a maximum of 20 gives 20.
    if (widget->scroll && widget->scroll->store.maximum > 0)
        return widget->scroll->store.maximum;
    return widget->element_count;
}

SmArea *array_view_widget_grid(const SmWidget *widget)
{
    return view_slots.widget_grid ? view_slots.widget_grid(widget) : nullptr;
}

// The 0 leaves a grid column no room, so sm_sync_add_array refuses to resize it to a group's
// height.
int array_view_grid_max_rows(SmArea *area) { return view_slots.grid_max_rows ? view_slots.grid_max_rows(area) : 0; }

// The values run element count, maximum, page step, circular (0 or 1).
void array_view_grid_apply_sync(SmArea *area, const int values[4])
{
    if (view_slots.grid_apply_sync)
        view_slots.grid_apply_sync(area, values);
}

void array_view_grid_occ_shift(SmWidget *member, int at, int count)
{
    if (view_slots.grid_occ_shift)
        view_slots.grid_occ_shift(member, at, count);
}
