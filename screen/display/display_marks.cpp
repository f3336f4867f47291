// The display marks of the model (see display_marks.h).
#include "screen/display/display_marks.h"

namespace {

// Passes display marks on to whichever functions are installed in one shared table. The table
// starts zeroed, so each mark does nothing until a slot is filled. Each slot is tested on its own,
// so a partly filled table works.
DisplayMarkSlots mark_slots;

} // namespace

// Replaces the whole table, so a slot left null in the argument switches that mark off. Installing
// the returned table again restores the earlier state.
DisplayMarkSlots display_mark_slots_install(const DisplayMarkSlots &slots)
{
    DisplayMarkSlots previous = mark_slots;
    mark_slots = slots;
    return previous;
}

void display_mark_widget(SmWidget *widget)
{
    if (mark_slots.widget)
        mark_slots.widget(widget);
}

void display_mark_element(SmElement *element)
{
    if (mark_slots.element)
        mark_slots.element(element);
}

void display_mark_window_span(SmScreen *window, int row, int column, int length)
{
    if (mark_slots.window_span)
        mark_slots.window_span(window, row, column, length);
}

void display_mark_window_rect(SmScreen *window)
{
    if (mark_slots.window_rect)
        mark_slots.window_rect(window);
}

void display_mark_rect(int first_line, int first_col, int last_line, int last_col)
{
    if (mark_slots.display_rect)
        mark_slots.display_rect(first_line, first_col, last_line, last_col);
}

void display_mark_span(int line, int column, int length)
{
    if (mark_slots.display_span)
        mark_slots.display_span(line, column, length);
}
