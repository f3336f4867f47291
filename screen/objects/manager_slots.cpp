// The screen manager's slots of the model (see manager_slots.h).
#include "screen/objects/manager_slots.h"

namespace {

// The one table that every forwarder below reads. It has static storage, so it exists before any
// install, and a call made while a slot is empty takes that forwarder's fallback instead of
// jumping through null. The fallbacks differ from function to function: nothing at all, 0, false,
// -1, null or the argument itself. A new forwarder therefore needs its own choice, made by what
// its callers do with the answer.
ScreenManagerSlots manager_slots;

} // namespace

// Replaces the table as a whole and does not merge. If the old table had l_open and l_close and
// the new one sets only l_open, manager_l_close answers -1 from then on. A caller that wants to
// change one slot has to start from a full copy. The answer is the former table by value, so
// installing it again undoes the change.
ScreenManagerSlots screen_manager_slots_install(const ScreenManagerSlots &slots)
{
    // Copied before the assignment below, which overwrites the only other copy.
    ScreenManagerSlots previous = manager_slots;
    manager_slots = slots;
    return previous;
}

// With the slot empty the answer is false, the same as a real "not drawn blank", so callers cannot
// tell the two apart.
bool manager_elem_drawn_blank(SmElement *element)
{
    return manager_slots.elem_drawn_blank ? manager_slots.elem_drawn_blank(element) : false;
}

unsigned manager_elem_effective_attr(SmElement *element)
{
    return manager_slots.elem_effective_attr ? manager_slots.elem_effective_attr(element) : 0;
}

void manager_elem_set_attr(SmElement *element, unsigned attribute)
{
    // The slot is tested first because the attribute is simply dropped when nobody is installed;
    // nothing is kept for a later install to apply.
    if (manager_slots.elem_set_attr)
        manager_slots.elem_set_attr(element, attribute);
}

void manager_elem_set_attr_override(SmElement *element, unsigned attribute)
{
    if (manager_slots.elem_set_attr_override)
        manager_slots.elem_set_attr_override(element, attribute);
}

void manager_screen_recolor(SmScreen *screen)
{
    if (manager_slots.screen_recolor)
        manager_slots.screen_recolor(screen);
}

int manager_display_suppress(int on)
{
    return manager_slots.display_suppress ? manager_slots.display_suppress(on) : 0;
}

void manager_statline_refresh(void)
{
    if (manager_slots.statline_refresh)
        manager_slots.statline_refresh();
}

void manager_msgline_clear(void)
{
    if (manager_slots.msgline_clear)
        manager_slots.msgline_clear();
}

int manager_input_cursor_pos(void)
{
    // A 0 from here can also mean that no function is installed, not only that the cursor is at
    // position 0.
    return manager_slots.input_cursor_pos ? manager_slots.input_cursor_pos() : 0;
}

void manager_place_cursor(SmScreen *screen, SmElement *element, int offset)
{
    if (manager_slots.place_cursor)
        manager_slots.place_cursor(screen, element, offset);
}

void manager_field_entry_offset(SmWidget *widget)
{
    if (manager_slots.field_entry_offset)
        manager_slots.field_entry_offset(widget);
}

void manager_field_entered_again(void)
{
    if (manager_slots.field_entered_again)
        manager_slots.field_entered_again();
}

// False with the slot empty, and the screen's fields stay in the order they had.
bool manager_screen_sort_fields(SmScreen *screen)
{
    return manager_slots.screen_sort_fields ? manager_slots.screen_sort_fields(screen) : false;
}

int manager_table_lookup_check(int field_no, int occurrence, const char *text, const char *screen_name,
                               int length)
{
    return manager_slots.table_lookup_check
               ? manager_slots.table_lookup_check(field_no, occurrence, text, screen_name, length)
               : 0;
}

// Opening and closing windows fall back to -1 rather than 0, so a call that reached no manager is
// not taken for a result of 0.
int manager_r_window(const char *name, int row, int column)
{
    return manager_slots.r_window ? manager_slots.r_window(name, row, column) : -1;
}

int manager_l_window(int library, const char *name, int row, int column)
{
    return manager_slots.l_window ? manager_slots.l_window(library, name, row, column) : -1;
}

int manager_close_top_window(int normal)
{
    return manager_slots.close_top_window ? manager_slots.close_top_window(normal) : -1;
}

void manager_window_push(SmScreen *window)
{
    if (manager_slots.window_push)
        manager_slots.window_push(window);
}

void manager_window_pop(SmScreen *window)
{
    if (manager_slots.window_pop)
        manager_slots.window_pop(window);
}

bool manager_window_internal_open(bool on)
{
    return manager_slots.window_internal_open ? manager_slots.window_internal_open(on) : false;
}

// The fallback is the widget passed in, not null: with no manager each widget counts as its own
// owner, and callers can use the answer without a special case. A null argument comes back as null
// in that case.
SmWidget *manager_zoom_owner_widget(SmWidget *widget)
{
    return manager_slots.zoom_owner_widget ? manager_slots.zoom_owner_widget(widget) : widget;
}

int manager_zoom_step_out(void)
{
    return manager_slots.zoom_step_out ? manager_slots.zoom_step_out() : 0;
}

int manager_zoom_unwind(void)
{
    return manager_slots.zoom_unwind ? manager_slots.zoom_unwind() : 0;
}

void manager_optmnu_list_invalidate(SmWidget *widget, int free_it)
{
    if (manager_slots.optmnu_list_invalidate)
        manager_slots.optmnu_list_invalidate(widget, free_it);
}

// Asks the slot, not the extension chain. With the slot empty it answers false even for an area on
// which sm_grid_of would find a record.
bool manager_grid_has_record(const SmArea *area)
{
    return manager_slots.grid_has_record ? manager_slots.grid_has_record(area) : false;
}

void manager_grid_new_all(SmScreen *screen)
{
    if (manager_slots.grid_new_all)
        manager_slots.grid_new_all(screen);
}

int manager_grid_copy(const SmArea *from, SmArea *to)
{
    return manager_slots.grid_copy ? manager_slots.grid_copy(from, to) : 0;
}

// With the slot empty nothing is freed or unlinked here, and whatever hangs on the area's
// extension chain stays there.
void manager_grid_area_release(SmArea *area)
{
    if (manager_slots.grid_area_release)
        manager_slots.grid_area_release(area);
}

int manager_grid_attach_column(SmArea *area, SmWidget *widget, int n)
{
    return manager_slots.grid_attach_column ? manager_slots.grid_attach_column(area, widget, n) : -1;
}

int manager_grid_column_type_ok(int type)
{
    return manager_slots.grid_column_type_ok ? manager_slots.grid_column_type_ok(type) : 0;
}

// The fallback 0 agrees with the null of manager_grid_column, so a loop over the columns runs zero
// times when no manager is installed.
int manager_grid_column_count(SmArea *area)
{
    return manager_slots.grid_column_count ? manager_slots.grid_column_count(area) : 0;
}

SmWidget *manager_grid_column(SmArea *area, int n)
{
    return manager_slots.grid_column ? manager_slots.grid_column(area, n) : nullptr;
}

// When the slot is empty, out is not written at all. Callers must look at the answer before they
// read the buffer.
int manager_grid_settings_edit(const SmArea *area, unsigned char *out)
{
    return manager_slots.grid_settings_edit ? manager_slots.grid_settings_edit(area, out) : 0;
}

int manager_grid_row_validate(SmElement *element, int flags)
{
    return manager_slots.grid_row_validate ? manager_slots.grid_row_validate(element, flags) : 0;
}

int manager_grid_fld_validate(int field_no, int flags)
{
    return manager_slots.grid_fld_validate ? manager_slots.grid_fld_validate(field_no, flags) : 0;
}

bool manager_grid_last_column(const SmWidget *widget)
{
    return manager_slots.grid_last_column ? manager_slots.grid_last_column(widget) : false;
}

int manager_grid_column_exempt(const SmElement *element)
{
    return manager_slots.grid_column_exempt ? manager_slots.grid_column_exempt(element) : 0;
}

int manager_tabdeck_add_card(SmArea *area, SmWidget *widget, int position)
{
    return manager_slots.tabdeck_add_card ? manager_slots.tabdeck_add_card(area, widget, position) : -1;
}

// Falls back to 0, unlike manager_tabdeck_add_card just above, which falls back to -1. The two
// results cannot be tested in the same way.
int manager_tabcard_assign(SmArea *deck_area, SmWidget *card_widget, TabCard *card, void *object)
{
    return manager_slots.tabcard_assign ? manager_slots.tabcard_assign(deck_area, card_widget, card, object)
                                        : 0;
}

void manager_tabcard_reassign(void *object, int flags)
{
    if (manager_slots.tabcard_reassign)
        manager_slots.tabcard_reassign(object, flags);
}

void manager_tabcard_destroy(SmWidget *card_widget)
{
    if (manager_slots.tabcard_destroy)
        manager_slots.tabcard_destroy(card_widget);
}

int manager_font_upgrade_edits(int kind, void *object)
{
    return manager_slots.font_upgrade_edits ? manager_slots.font_upgrade_edits(kind, object) : 0;
}

void manager_screen_font_apply(SmScreen *screen)
{
    if (manager_slots.screen_font_apply)
        manager_slots.screen_font_apply(screen);
}

// Forwards to the slot obj_font_refresh; the function and its slot have different names, so a
// search for one does not find the other.
void manager_copy_font_refresh(void *object)
{
    if (manager_slots.obj_font_refresh)
        manager_slots.obj_font_refresh(object);
}

int manager_ascroll(int field_no, int occurrence)
{
    return manager_slots.ascroll ? manager_slots.ascroll(field_no, occurrence) : -1;
}

int manager_gofield(int field_no)
{
    return manager_slots.gofield ? manager_slots.gofield(field_no) : -1;
}

int manager_o_gofield(int field_no, int occurrence)
{
    return manager_slots.o_gofield ? manager_slots.o_gofield(field_no, occurrence) : -1;
}

int manager_o_off_gofield(int field_no, int occurrence, int offset)
{
    return manager_slots.o_off_gofield ? manager_slots.o_off_gofield(field_no, occurrence, offset) : -1;
}

int manager_fld_timer_set(int window, int field_no, int seconds)
{
    return manager_slots.fld_timer_set ? manager_slots.fld_timer_set(window, field_no, seconds) : -1;
}

int manager_fld_timer_clear(int window, int field_no)
{
    return manager_slots.fld_timer_clear ? manager_slots.fld_timer_clear(window, field_no) : -1;
}

int manager_format_line(SmLineRequest *request)
{
    return manager_slots.format_line ? manager_slots.format_line(request) : -1;
}

// Can answer null, so the result has to be checked before it is used or handed to
// manager_format_line, which passes its argument on unchecked.
SmLineRequest *manager_fmtline_request(SmFmtState *state)
{
    return manager_slots.fmtline_request ? manager_slots.fmtline_request(state) : nullptr;
}

int manager_chart_new(SmArea *area, const unsigned char *block, int length, int fill)
{
    return manager_slots.chart_new ? manager_slots.chart_new(area, block, length, fill) : -1;
}

// Falls back to -1, while manager_grid_copy falls back to 0 in the same situation.
int manager_chart_copy(SmArea *from, SmArea *to)
{
    return manager_slots.chart_copy ? manager_slots.chart_copy(from, to) : -1;
}

// With the slot filled, setting *length is left to the installed function. With it empty, *length
// becomes 0 along with the null answer, so a caller that looks only at the length sees an empty
// block and not an uninitialised value. length itself must not be null, as the fallback writes
// through it untested.
unsigned char *manager_chart_serialize(SmArea *area, int *length)
{
    if (manager_slots.chart_serialize)
        return manager_slots.chart_serialize(area, length);
    *length = 0;
    return nullptr;
}

// Falls back to -1, as manager_l_close does; a caller should test for that before keeping the
// answer as a library number.
int manager_l_open(const char *name)
{
    return manager_slots.l_open ? manager_slots.l_open(name) : -1;
}

int manager_l_close(int number)
{
    return manager_slots.l_close ? manager_slots.l_close(number) : -1;
}
