// The screen manager's slots of the property layer (see manager_slots.h).
#include "property/core/manager_slots.h"

#include "property/core/pr_request.h"

namespace {

// Static storage makes the table start zeroed, before constructors run anywhere in the program, so
// a wrapper called ahead of the first install finds null pointers and takes its fallback. It has
// internal linkage: the install function below is the one place that writes it, and the wrappers
// read it afresh on every call, so a new table takes effect at the next call.
PropertyManagerSlots property_slots;

} // namespace

// Replaces the table whole and does not merge: a slot left null in the argument becomes empty even
// if it was filled before. To change one slot, start from the returned table, alter that member
// and install it again. A test can put in its own functions and later hand the returned table back
// to restore the old state.
PropertyManagerSlots property_manager_slots_install(const PropertyManagerSlots &slots)
{
    // The old table must be copied before the assignment below overwrites it; taken after, the
    // caller would get its own slots back and could not restore the earlier ones.
    PropertyManagerSlots previous = property_slots;
    property_slots = slots;
    return previous;
}

int manager_display_rows(void)
{
    // Without a display the size is 0 rows, so a caller that divides by it or clips to it has to
    // expect 0.
    return property_slots.display_rows ? property_slots.display_rows() : 0;
}

int manager_display_cols(void)
{
    return property_slots.display_cols ? property_slots.display_cols() : 0;
}

void manager_scroll_indicator_update(SmWidget *widget)
{
    // A void wrapper drops the call when its slot is empty and the caller gets no sign of it; code
    // that must know needs a wrapper with an answer, such as manager_label_move.
    if (property_slots.scroll_indicator_update)
        property_slots.scroll_indicator_update(widget);
}

void manager_area_mark_dirty(SmArea *area)
{
    if (property_slots.area_mark_dirty)
        property_slots.area_mark_dirty(area);
}

void manager_area_move(SmArea *area, int row, int column)
{
    if (property_slots.area_move)
        property_slots.area_move(area, row, column);
}

int manager_area_resize(SmArea *area, int rows, int columns)
{
    // The -1 of an empty slot cannot be told from a -1 that the installed function itself returns.
    return property_slots.area_resize ? property_slots.area_resize(area, rows, columns) : -1;
}

void manager_widget_color_invalidate(SmWidget *widget)
{
    if (property_slots.widget_color_invalidate)
        property_slots.widget_color_invalidate(widget);
}

// The slot returns nothing, so the answer tells whether a manager was there to take the call, not
// whether the label ended up at row and column. On false the label has not been touched, and the
// caller must store the change itself if it is to be kept.
bool manager_label_move(SmLabel *label, int row, int column)
{
    if (!property_slots.label_move)
        return false;
    property_slots.label_move(label, row, column);
    return true;
}

bool manager_label_set_length(SmLabel *label, int length)
{
    // Tested on its own, because a table may fill label_move and leave this slot null; true from
    // one does not promise true from the other.
    if (!property_slots.label_set_length)
        return false;
    property_slots.label_set_length(label, length);
    return true;
}

int manager_font_prop_get(PropRequest *request)
{
    // With the slot empty the request is not written to, so its contents after PR_E_PROP are what
    // the caller put there. The other five font property wrappers below behave alike.
    return property_slots.font_prop_get ? property_slots.font_prop_get(request) : PR_E_PROP;
}

int manager_font_prop_set(PropRequest *request)
{
    return property_slots.font_prop_set ? property_slots.font_prop_set(request) : PR_E_PROP;
}

int manager_area_font_prop_get(PropRequest *request)
{
    return property_slots.area_font_prop_get ? property_slots.area_font_prop_get(request) : PR_E_PROP;
}

int manager_area_font_prop_set(PropRequest *request)
{
    return property_slots.area_font_prop_set ? property_slots.area_font_prop_set(request) : PR_E_PROP;
}

int manager_app_font_prop_get(PropRequest *request)
{
    return property_slots.app_font_prop_get ? property_slots.app_font_prop_get(request) : PR_E_PROP;
}

int manager_app_font_prop_set(PropRequest *request)
{
    return property_slots.app_font_prop_set ? property_slots.app_font_prop_set(request) : PR_E_PROP;
}

int manager_obj_font_refresh(void *object)
{
    // 0 here reads as "font unchanged", so a caller that redraws on 1 does nothing when there is
    // no manager.
    return property_slots.obj_font_refresh ? property_slots.obj_font_refresh(object) : 0;
}

int manager_default_button_set(SmScreen *screen, int field_no, int occurrence)
{
    return property_slots.default_button_set
            ? property_slots.default_button_set(screen, field_no, occurrence)
            : -1;
}

int manager_cancel_button_set(SmScreen *screen, int field_no, int occurrence)
{
    return property_slots.cancel_button_set
            ? property_slots.cancel_button_set(screen, field_no, occurrence)
            : -1;
}

void manager_default_button_clear(SmScreen *screen)
{
    if (property_slots.default_button_clear)
        property_slots.default_button_clear(screen);
}

void manager_cancel_button_clear(SmScreen *screen)
{
    if (property_slots.cancel_button_clear)
        property_slots.cancel_button_clear(screen);
}

int manager_widget_hidden(SmWidget *widget, int request)
{
    // The fallback is 0 whatever request holds, and the widget is not looked at.
    return property_slots.widget_hidden ? property_slots.widget_hidden(widget, request) : 0;
}

int manager_area_hidden(SmArea *area, int request)
{
    return property_slots.area_hidden ? property_slots.area_hidden(area, request) : 0;
}

// Gives its result through rows and columns, which stay unwritten when the slot is empty. As
// nothing is returned to show this, the caller must set both to usable values before the call.
void manager_screen_min_size(SmScreen *window, int *rows, int *columns)
{
    if (property_slots.screen_min_size)
        property_slots.screen_min_size(window, rows, columns);
}

int manager_screen_resize(SmScreen *window, int rows, int columns)
{
    return property_slots.screen_resize ? property_slots.screen_resize(window, rows, columns) : -1;
}

int manager_viewport_set(SmScreen *window, int row, int column,
                         int rows, int columns, int row_offset, int column_offset)
{
    return property_slots.viewport_set
            ? property_slots.viewport_set(window, row, column, rows, columns, row_offset, column_offset)
            : -1;
}

void manager_field_leave_enter(SmScreen *screen, SmElement *element)
{
    if (property_slots.field_leave_enter)
        property_slots.field_leave_enter(screen, element);
}

// With an empty slot *field is not written; test the returned screen for null before reading the
// field number.
SmScreen *manager_mouse_screen(int *field)
{
    return property_slots.mouse_screen ? property_slots.mouse_screen(field) : nullptr;
}

int manager_mnscript_unload(int scope, const char *file)
{
    // Unloading answers 0 with the slot empty, while manager_mnscript_load answers -1.
    return property_slots.mnscript_unload ? property_slots.mnscript_unload(scope, file) : 0;
}

int manager_ctrl_largest_key(const SmScreen *screen)
{
    return property_slots.ctrl_largest_key ? property_slots.ctrl_largest_key(screen) : 0;
}

OptionList *manager_optmnu_build_list(SmWidget *widget, int at_open)
{
    return property_slots.optmnu_build_list ? property_slots.optmnu_build_list(widget, at_open) : nullptr;
}

int manager_optmnu_find_item(SmElement *element)
{
    return property_slots.optmnu_find_item ? property_slots.optmnu_find_item(element) : 0;
}

int manager_widget_grid_column_no(const SmWidget *widget)
{
    return property_slots.widget_grid_column_no ? property_slots.widget_grid_column_no(widget) : 0;
}

int manager_grid_row_select(const SmWidget *widget)
{
    return property_slots.grid_row_select ? property_slots.grid_row_select(widget) : 0;
}

SyncGroup *manager_grid_sync_group(SmArea *area)
{
    return property_slots.grid_sync_group ? property_slots.grid_sync_group(area) : nullptr;
}

int manager_grid_visible_columns(SmArea *area)
{
    return property_slots.grid_visible_columns ? property_slots.grid_visible_columns(area) : 0;
}

void manager_grid_set_current_occ(SmArea *area, SmWidget *column, int occurrence)
{
    if (property_slots.grid_set_current_occ)
        property_slots.grid_set_current_occ(area, column, occurrence);
}

int manager_grid_extent(SmArea *area, int *last_row, int *last_column)
{
    // On the fallback -1 neither last_row nor last_column is written, so check the answer before
    // using them.
    return property_slots.grid_extent ? property_slots.grid_extent(area, last_row, last_column) : -1;
}

int manager_grid_set_sync_value(SmArea *area, int what, int value)
{
    return property_slots.grid_set_sync_value ? property_slots.grid_set_sync_value(area, what, value) : -1;
}

int manager_grid_move_columns(SmArea *area)
{
    return property_slots.grid_move_columns ? property_slots.grid_move_columns(area) : -1;
}

int manager_grid_resize(SmArea *area, int rows, int width)
{
    return property_slots.grid_resize ? property_slots.grid_resize(area, rows, width) : -1;
}

int manager_grid_layout(SmArea *area)
{
    return property_slots.grid_layout ? property_slots.grid_layout(area) : -1;
}

int manager_tabdeck_move(SmArea *area, int rows, int columns)
{
    return property_slots.tabdeck_move ? property_slots.tabdeck_move(area, rows, columns) : -1;
}

int manager_array_scroll(int field_no, int first, int shift)
{
    return property_slots.array_scroll ? property_slots.array_scroll(field_no, first, shift) : -1;
}

int manager_sc_max(int field_no, int maximum)
{
    // Falls back to 0 although it takes a new maximum; a test for a negative answer will not
    // notice an empty slot.
    return property_slots.sc_max ? property_slots.sc_max(field_no, maximum) : 0;
}

char *manager_getqctrl(int key, int flag)
{
    return property_slots.getqctrl ? property_slots.getqctrl(key, flag) : nullptr;
}

char *manager_getqctrl_screen(SmScreen *screen, int key)
{
    return property_slots.getqctrl_screen ? property_slots.getqctrl_screen(screen, key) : nullptr;
}

int manager_putqctrl(int key, const char *text, int flag)
{
    // With no manager the text is not stored anywhere, and a later manager_getqctrl for the key
    // would give null.
    return property_slots.putqctrl ? property_slots.putqctrl(key, text, flag) : -1;
}

int manager_putqctrl_screen(SmScreen *screen, int key, const char *text)
{
    return property_slots.putqctrl_screen ? property_slots.putqctrl_screen(screen, key, text) : -1;
}

int manager_menu_install(int slot, int locations, const char *script, const char *menu)
{
    return property_slots.menu_install ? property_slots.menu_install(slot, locations, script, menu) : -1;
}

int manager_menu_remove(int slot)
{
    return property_slots.menu_remove ? property_slots.menu_remove(slot) : -1;
}

int manager_mnscript_load(int location, const char *file)
{
    return property_slots.mnscript_load ? property_slots.mnscript_load(location, file) : -1;
}

int manager_ungetkey(int key)
{
    return property_slots.ungetkey ? property_slots.ungetkey(key) : -1;
}
