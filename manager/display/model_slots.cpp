// The screen manager's functions in the slots of the screen model and of the property layer (see
// model_slots.h).
#include "manager/display/model_slots.h"

#include "manager/control/qel_mode.h"
#include "manager/display/font_objects.h"
#include "manager/display/font_props.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/display/sm_display_texts.h"
#include "manager/grid/grid.h"
#include "manager/grid/grid_columns.h"
#include "manager/grid/grid_events.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/libraries/font_upgrade.h"
#include "manager/menu/menu_services.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "manager/mouse/mouse_state.h"
#include "manager/term/term_attrs.h"
#include "manager/widgets/option_menu.h"
#include "manager/widgets/tab_deck_edit.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_setup.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "manager/windows/zoom.h"
#include "property/core/manager_slots.h"
#include "property/handlers/chart_props.h"
#include "screen/arrays/array_slots.h"
#include "screen/display/display_marks.h"
#include "screen/objects/manager_slots.h"
#include "vnt/sm_array.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_fmtline.h"
#include "vnt/sm_grid.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_qel.h"

// Hands the screen manager's functions to the lower layers as function pointers, so those layers
// can call up without naming the manager. It fills four local tables (display marking, array
// views, the screen model, the property layer) and passes each to its install function, then hands
// over the two chart property handlers directly. None of the functions put in a slot runs here;
// they run later, when a layer calls through its slot. A layer must therefore not depend on its
// slots before this function has run.
void sm_model_slots_fill()
{
    // The empty braces start the table from zero, so a pointer member left out below is null
    // rather than garbage, unless the struct gives it a default. The table is a local and is gone
    // when this function returns, so nothing may hold on to its address.
    DisplayMarkSlots marks{};
    marks.widget = sm_fld_mark_dirty;
    marks.element = sm_elem_mark_dirty;
    marks.window_span = sm_win_dirty_span;
    marks.window_rect = sm_win_mark_rect;
    marks.display_rect = sm_dirty_rect;
    marks.display_span = sm_dirty_span;
    // The install call comes after the last assignment, because it takes the table as it stands at
    // that moment. A new slot has to be filled above this line.
    display_mark_slots_install(marks);

    ArrayViewSlots arrays{};
    arrays.mark_redraw = sm_elem_mark_redraw;
    arrays.scroll_changed = sm_scroll_changed;
    arrays.shift_indicators = sm_shift_indicators_update;
    arrays.override_store = sm_elem_override_store;
    arrays.max_occurrence = motion_max_occurrence;
    // The font code calls this same function directly: a null answer there means the widget is in
    // no grid, and its font is then inherited from a layout area or the screen instead.
    arrays.widget_grid = sm_widget_grid;
    arrays.grid_max_rows = sm_grid_max_onscreen_rows;
    arrays.grid_apply_sync = sm_grid_apply_sync;
    arrays.grid_occ_shift = sm_grid_occ_shift;
    array_view_slots_install(arrays);

    ScreenManagerSlots slots{};
    // The slot wants a yes or no, while sm_elem_draw answers a whole attribute word. Masking with
    // SM_ATTR_BLANK keeps other attributes from counting as blank. The lambda captures nothing,
    // which is what lets it convert to a plain function pointer.
    slots.elem_drawn_blank = [](SmElement *element) { return (sm_elem_draw(element) & SM_ATTR_BLANK) != 0; };
    slots.elem_effective_attr = sm_elem_effective_attr;
    slots.elem_set_attr = sm_elem_set_attr;
    slots.elem_set_attr_override = sm_elem_set_attr_override;
    slots.screen_recolor = sm_screen_recolor;
    slots.display_suppress = sm_display_suppress;
    slots.statline_refresh = sm_statline_refresh;
    slots.msgline_clear = sm_msgline_clear;
    slots.input_cursor_pos = sm_input_cursor_pos;
    slots.place_cursor = motion_place_cursor;
    slots.field_entry_offset = sm_field_entry_offset;
    slots.field_entered_again = sm_input_set_entered;
    slots.screen_sort_fields = sm_screen_sort_fields;
    slots.table_lookup_check = table_lookup_check;
    slots.r_window = sm_r_window;
    slots.l_window = sm_l_window;
    slots.close_top_window = sm_close_top_window;
    slots.window_push = window_push;
    slots.window_pop = window_pop;
    slots.window_internal_open = window_internal_open;
    slots.zoom_owner_widget = sm_zoom_owner_widget;
    slots.zoom_step_out = sm_zoom_step_out;
    slots.zoom_unwind = sm_zoom_unwind;
    slots.optmnu_list_invalidate = sm_optmnu_list_invalidate;
    // Turns the pointer from sm_grid_of into a yes or no, so the screen model learns whether an
    // area has a grid record without handling the record itself.
    slots.grid_has_record = [](const SmArea *area) { return sm_grid_of(area) != nullptr; };
    slots.grid_new_all = sm_screen_grids_new;
    slots.grid_copy = sm_grid_copy;
    slots.grid_area_release = sm_grid_area_release;
    slots.grid_attach_column = sm_grid_attach_column;
    slots.grid_column_type_ok = sm_grid_column_type_ok;
    slots.grid_column_count = sm_grid_column_count;
    slots.grid_column = sm_grid_column;
    slots.grid_settings_edit = sm_grid_settings_edit;
    slots.grid_row_validate = sm_grid_row_validate;
    slots.grid_fld_validate = sm_grid_fld_validate;
    slots.grid_last_column = sm_grid_last_column;
    slots.grid_column_exempt = grid_column_exempt;
    slots.tabdeck_add_card = sm_tabdeck_add_card;
    slots.tabcard_assign = sm_tabcard_assign;
    slots.tabcard_reassign = sm_tabcard_reassign;
    slots.tabcard_destroy = sm_tabcard_destroy;
    slots.font_upgrade_edits = sm_font_upgrade_edits;
    // Returns at once unless the screen's own font edits carry the changed mark, even if an object
    // on it is marked. That is why sm_font_apply_down marks the screen as well as the objects. The
    // walk clears each mark before applying the font, so a second call finds nothing to do.
    slots.screen_font_apply = sm_screen_font_apply;
    // Answers 1 when the device face differs from the one stored on the object, and 0 without a
    // presentation driver. Going from 12 to 14 points with the same face gives 0. It does not send
    // the font-changed notice; sm_obj_font_apply adds that.
    slots.obj_font_refresh = sm_obj_font_refresh;
    slots.ascroll = sm_ascroll;
    slots.gofield = sm_gofield;
    slots.o_gofield = sm_o_gofield;
    slots.o_off_gofield = sm_o_off_gofield;
    slots.fld_timer_set = sm_fld_timer_set;
    slots.fld_timer_clear = sm_fld_timer_clear;
    slots.format_line = sm_format_line;
    slots.fmtline_request = sm_fmtline_request;
    slots.chart_new = sm_chart_new;
    slots.chart_copy = sm_chart_copy;
    slots.chart_serialize = sm_chart_serialize;
    slots.l_open = sm_l_open;
    slots.l_close = sm_l_close;
    screen_manager_slots_install(slots);

    // Some functions stand both here and in the screen model's table, such as sm_obj_font_refresh.
    // Replacing one in a single table leaves the other layer calling the old one.
    PropertyManagerSlots properties{};
    properties.display_rows = sm_display_rows;
    properties.display_cols = sm_display_cols;
    properties.scroll_indicator_update = sm_scroll_indicator_update;
    properties.area_mark_dirty = sm_area_mark_dirty;
    properties.area_move = sm_area_move;
    properties.area_resize = sm_area_resize;
    properties.widget_color_invalidate = sm_widget_color_invalidate;
    properties.label_move = sm_label_move;
    properties.label_set_length = sm_label_set_length;
    properties.font_prop_get = sm_font_prop_get;
    // Works on a temporary font entry and writes it back to the object only when the value was
    // accepted, so a refused value leaves the edits untouched. A point size of "12.5" is stored as
    // 125 tenths; a bold value of 2 is refused, since 0, 1 and 9999 are the accepted ones.
    properties.font_prop_set = sm_font_prop_set;
    // Runs the same code as the pair above. What differs for an area is decided later from the
    // object's kind and flags: a layout area or grid also marks what inherits from it.
    properties.area_font_prop_get = sm_area_font_prop_get;
    properties.area_font_prop_set = sm_area_font_prop_set;
    // A text answer points into the shared scratch buffer, so the caller must use or copy it
    // before that buffer is written again.
    properties.app_font_prop_get = sm_app_font_prop_get;
    // Changes the application's default font entry in place. Unlike the object setters it writes
    // no edits, marks no redraw and recomputes no object's font.
    properties.app_font_prop_set = sm_app_font_prop_set;
    properties.obj_font_refresh = sm_obj_font_refresh;
    properties.default_button_set = sm_default_button_set;
    properties.cancel_button_set = sm_cancel_button_set;
    properties.default_button_clear = sm_default_button_clear;
    properties.cancel_button_clear = sm_cancel_button_clear;
    properties.widget_hidden = sm_widget_hidden;
    properties.area_hidden = sm_area_hidden;
    properties.screen_min_size = sm_screen_min_size;
    properties.screen_resize = sm_screen_resize;
    properties.viewport_set = sm_viewport_set;
    properties.field_leave_enter = sm_field_leave_enter;
    properties.mnscript_unload = sm_mnscript_unload;
    properties.ctrl_largest_key = qm_ctrl_largest_key;
    properties.optmnu_build_list = sm_optmnu_build_list;
    properties.optmnu_find_item = sm_optmnu_find_item;
    properties.widget_grid_column_no = sm_widget_grid_column_no;
    properties.grid_row_select = sm_grid_row_select;
    properties.grid_sync_group = sm_grid_sync_group;
    properties.grid_visible_columns = sm_grid_visible_columns;
    properties.grid_set_current_occ = sm_grid_set_current_occ;
    properties.grid_extent = sm_grid_extent;
    properties.grid_set_sync_value = sm_grid_set_sync_value;
    properties.grid_move_columns = sm_grid_move_columns;
    properties.grid_resize = sm_grid_resize;
    properties.grid_layout = sm_grid_layout;
    properties.tabdeck_move = sm_tabdeck_move;
    properties.array_scroll = sm_array_scroll;
    properties.sc_max = sm_sc_max;
    properties.getqctrl = sm_getqctrl;
    properties.getqctrl_screen = sm_getqctrl_screen;
    properties.putqctrl = sm_putqctrl;
    properties.putqctrl_screen = sm_putqctrl_screen;
    properties.menu_install = sm_menu_install;
    properties.menu_remove = sm_menu_remove;
    properties.mnscript_load = sm_mnscript_load;
    properties.ungetkey = sm_ungetkey;
    // Gives two answers from one call: the screen as the result and the field through the pointer.
    // The pointer is written without a check, so the caller must pass a valid one.
    properties.mouse_screen = [](int *field) {
        *field = sm_mouse.field;
        // The mouse state is read when the slot is called, not when it is filled, so the answer
        // follows later changes to sm_mouse.
        return sm_mouse.screen;
    };
    property_manager_slots_install(properties);
    // The chart handlers travel as two plain arguments instead of in a table, getter first and
    // setter second.
    sm_chart_prop_handlers_install(sm_chart_prop_get, sm_chart_prop_set);
}
