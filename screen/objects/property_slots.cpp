// The property layer's slots of the model (see property_slots.h).
#include "screen/objects/property_slots.h"

namespace {

// Passes the model's property calls on to functions held in one table shared by the whole program.
// Until a slot is filled its call does no work and gives a fixed answer: null for pointers,
// PR_E_OBJID or -1 for numbers.
ScreenPropertySlots property_slots;

} // namespace

// Replaces the whole table, so a slot left null in the new one becomes empty even if it was filled
// before. The returned copy lets the caller restore the earlier table by installing it again.
ScreenPropertySlots screen_property_slots_install(const ScreenPropertySlots &slots)
{
    ScreenPropertySlots previous = property_slots;
    property_slots = slots;
    return previous;
}

char *prop_get_str(unsigned flags, int id, int occurrence, int prop, int item)
{
    return property_slots.get_str ? property_slots.get_str(flags, id, occurrence, prop, item) : nullptr;
}

int prop_set_str(unsigned flags, int id, int occurrence, int prop, int item, const char *text)
{
    return property_slots.set_str ? property_slots.set_str(flags, id, occurrence, prop, item, text) : PR_E_OBJID;
}

int prop_set_int(unsigned flags, int id, int occurrence, int prop, int item, int value)
{
    return property_slots.set_int ? property_slots.set_int(flags, id, occurrence, prop, item, value) : PR_E_OBJID;
}

int prop_max_items(unsigned flags, int id, int prop)
{
    return property_slots.max_items ? property_slots.max_items(flags, id, prop) : PR_E_OBJID;
}

int prop_num_items(unsigned flags, int id, int occurrence, int prop)
{
    return property_slots.num_items ? property_slots.num_items(flags, id, occurrence, prop) : PR_E_OBJID;
}

// With an empty slot this answers PR_E_OBJID even when no property call has been made.
int prop_last_error(void) { return property_slots.last_error ? property_slots.last_error() : PR_E_OBJID; }

// The error is not kept here; with an empty slot it is dropped.
void prop_set_last_error(int error)
{
    if (property_slots.set_last_error)
        property_slots.set_last_error(error);
}

int prop_fset_widget(SmWidget *widget, int code, int value)
{
    return property_slots.fset_widget ? property_slots.fset_widget(widget, code, value) : -1;
}

OccQueue *prop_save_occurrences(SmWidget *widget)
{
    return property_slots.save_occurrences ? property_slots.save_occurrences(widget) : nullptr;
}

int prop_restore_occurrences(SmWidget *widget, OccQueue *queue)
{
    return property_slots.restore_occurrences ? property_slots.restore_occurrences(widget, queue) : -1;
}

void prop_activex_names(SmWidget *widget)
{
    if (property_slots.activex_names)
        property_slots.activex_names(widget);
}
