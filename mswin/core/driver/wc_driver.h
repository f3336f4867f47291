/* The MS-Windows driver entry: wc_driver hands every driver operation of the presentation
 * contract (vnt/pi_driver.h) to the routine of the layer that serves it. The routines sit in
 * one table of slots (WcDriverRoutines), filled by the parts of the layer as they are built: the
 * portable core fills its own at start, the Win32 glue and the widget layer the rest. A slot
 * that is still empty answers -1, so an operation nobody serves yet is never taken for done.
 *
 * Each slot has the parameter order its operation passes:
 *   V    ()                            D    (data)
 *   A    (argument)                    AD   (argument, data)
 *   DA   (data, argument)              NAD  ("" , argument, data)
 *   P    (kind, data) -> pointer       (the form lookup of the chart operation)
 * Every routine answers int; where the operation answers 0 (or 1) whatever the routine says,
 * its answer is dropped. */
#ifndef VNT_MSWIN_WC_DRIVER_H
#define VNT_MSWIN_WC_DRIVER_H

#include <stdint.h>

#include "vnt/pi_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the routine table behind a single driver entry point and keeps the table in step with
   its numbering. Seven function-pointer types fix how a routine can be called, and one macro list
   pairs each routine name with one of them. The list is expanded twice, once into the fields of
   WcDriverRoutines and once into the WcRoutineId values, so the nth entry is both the nth field
   and number n, counted from 0. The table is shared state: wc_driver_routines_reset has to run
   before other parts of the layer fill their slots, because it empties every slot and restores
   just the portable core's. */
typedef int (*WcRoutineV)(void);
/* The single pointer carries both what goes in and any result other than the int answer, and
   nothing here records what it points to. A routine therefore has to be declared with a plain void
   * and convert it inside. One declared with its own structure pointer has a different function
   type: C++ rejects the assignment to the slot, and forcing it with a cast makes the call through
   the slot undefined. Caller and routine must agree on the structure behind the pointer, since the
   compiler cannot check it. */
typedef int (*WcRoutineD)(void *data);
/* The argument is intptr_t and not int because it has to be wide enough to carry a pointer value
   as well as a number. On 64-bit Windows int and long are both 32 bits while intptr_t is 64. A
   routine that needs just a small number or a flag still has to take the full intptr_t and narrow
   it in its body; declaring the parameter as int gives a function type that does not match the
   slot there. */
typedef int (*WcRoutineA)(intptr_t argument);
/* This has the same two values as the DA form but in the other order, and the order is part of the
   type. A routine written as (data, argument) does not fit an AD slot: C++ refuses the assignment
   and C compilers diagnose it. A cast would silence that, and the routine would then take the
   number for its pointer and the pointer for its number. When changing a routine's parameter
   order, change its signature letters in the list as well, so that the check keeps working. */
typedef int (*WcRoutineAD)(intptr_t argument, void *data);
/* Pointer first, number second. Neighbouring entries of one family can differ in this, so look at
   the list entry before writing a routine and do not infer the order from a similar name. For
   example, wc_tabcard_insert, wc_tabcard_delete and wc_tabcard_move are DA, while
   wc_tabcard_select between them takes the pointer alone. Likewise wc_chart_export_metafile is DA
   but wc_chart_draw is AD. */
typedef int (*WcRoutineDA)(void *data, intptr_t argument);
/* Just the two toolbar setting routines, mw_toolbar_get_setting and mw_toolbar_set_setting, use
   this form. The name is const, so a routine must not write through it; a value that is read back
   has to travel through data or the int answer. The argument and data that follow keep the order
   of the AD form, shifted by one place. */
typedef int (*WcRoutineNAD)(const char *name, intptr_t argument, void *data);
/* The one form that answers a pointer and not an int, used by pi_form_of, wc_tabcard_card_objects
   and wc_tabcard_deck_graph. Its result cannot be handed on as the answer of wc_driver, which is
   an int: on 64-bit Windows that would cut a 64-bit address to 32 bits. The result therefore has
   to be used as a pointer by the code that calls the slot. The kind is a plain int as well, so an
   intptr_t argument passed here is narrowed and has to fit in 32 bits. */
typedef void *(*WcRoutineP)(int kind, void *data);

/* Every routine slot: X(name, signature). The order is the order of the operations. */
#define WC_DRIVER_ROUTINES(X)                                                                  \
    X(mw_startup, D)                                                                           \
    X(mw_request_quit, V)                                                                      \
    X(wc_chart_init, V)                                                                        \
    X(wc_alias_section_open, AD)                                                               \
    X(wc_alias_section_next, AD)                                                               \
    X(wc_alias_entry_free, D)                                                                  \
    X(wc_alias_section_close, D)                                                               \
    X(wc_read_basic_colors, AD)                                                                \
    X(mw_default_font_init, V)                                                                 \
    X(wc_read_window_options, D)                                                               \
    X(wc_default_char_size, D)                                                                 \
    X(wc_palette_rgb16, DA)                                                                    \
    X(wc_key_name_table, D)                                                                    \
    X(wc_key_name_table_extra, D)                                                              \
    X(wc_tooltip_get_style, D)                                                                 \
    X(wc_tooltip_activate, A)                                                                  \
    X(wc_frame_title, AD)                                                                      \
    X(wc_event_flush, A)                                                                       \
    X(wc_app_timer_set, A)                                                                     \
    X(mw_clipboard_paste_text, D)                                                              \
    X(wc_edit_free_selection, D)                                                               \
    X(mw_clipboard_copy_field, D)                                                              \
    X(wc_edit_get_selection, D)                                                                \
    X(wc_edit_set_selection, D)                                                                \
    X(wc_edit_clear_selection, D)                                                              \
    X(wc_edit_select_all, D)                                                                   \
    X(mw_drop_text_get, D)                                                                     \
    X(mw_drop_text_free, D)                                                                    \
    X(mw_form_data_create, D)                                                                  \
    X(wc_form_create_window, D)                                                                \
    X(mw_form_destroy_window, D)                                                               \
    X(wc_form_data_destroy, D)                                                                 \
    X(mw_form_activate, D)                                                                     \
    X(mw_form_show, DA)                                                                        \
    X(wc_form_has_window, D)                                                                   \
    X(wc_form_get_position, AD)                                                                \
    X(wc_form_char_size, D)                                                                    \
    X(wc_form_get_window_size, D)                                                              \
    X(wc_form_get_stored_size, D)                                                              \
    X(wc_form_get_client_size, D)                                                              \
    X(wc_form_get_scroll_offset, D)                                                            \
    X(wc_get_display_size, AD)                                                                 \
    X(wc_get_display_origin, D)                                                                \
    X(mw_form_move, D)                                                                         \
    X(wc_form_scroll_to, D)                                                                    \
    X(wc_form_update_colors, D)                                                                \
    X(wc_form_set_title, D)                                                                    \
    X(mw_form_update_style, D)                                                                 \
    X(wc_form_update_cursor, D)                                                                \
    X(wc_form_update_font, D)                                                                  \
    X(wc_form_set_stored_size, D)                                                              \
    X(mw_form_fit_size, D)                                                                     \
    X(wc_form_place_window, D)                                                                 \
    X(wc_form_update_icon, D)                                                                  \
    X(wc_form_update_3d, D)                                                                    \
    X(wc_form_update_pixmap, D)                                                                \
    X(wc_tabcard_restack_widgets, D)                                                           \
    X(mw_form_park_window, D)                                                                  \
    X(mw_field_create, AD)                                                                     \
    X(wc_field_destroy_window, AD)                                                             \
    X(wc_field_ext_create, D)                                                                  \
    X(wc_field_ext_destroy, D)                                                                 \
    X(wc_array_data_create, D)                                                                 \
    X(wc_array_data_destroy, D)                                                                \
    X(wc_field_insert_delete_rows, AD)                                                         \
    X(mw_field_compute_size, AD)                                                               \
    X(wc_field_get_size, D)                                                                    \
    X(wc_field_get_position, AD)                                                               \
    X(wc_field_get_scroll_rows, D)                                                             \
    X(wc_field_get_row_height, AD)                                                             \
    X(wc_field_move, D)                                                                        \
    X(wc_field_put_text, AD)                                                                   \
    X(wc_field_set_selected, AD)                                                               \
    X(wc_field_list_freeze, AD)                                                                \
    X(wc_field_set_top_row, AD)                                                                \
    X(wc_field_show_row, AD)                                                                   \
    X(wc_field_update_colors, AD)                                                              \
    X(wc_field_resize, D)                                                                      \
    X(wc_field_kind_update, D)                                                                 \
    X(wc_field_show, AD)                                                                       \
    X(wc_field_unhide, D)                                                                      \
    X(wc_optmenu_show_list, AD)                                                                \
    X(wc_optmenu_set_selection, AD)                                                            \
    X(wc_field_refresh_text, AD)                                                               \
    X(wc_field_set_readonly, AD)                                                               \
    X(wc_field_kind_update_attrs, D)                                                           \
    X(wc_grid_invalidate_cell, D)                                                              \
    X(wc_list_get_selection, AD)                                                               \
    X(wc_wrap_replace_text, D)                                                                 \
    X(wc_field_sync_scroll_pos, AD)                                                            \
    X(wc_label_create, D)                                                                      \
    X(wc_label_destroy, AD)                                                                    \
    X(wc_label_data_create, D)                                                                 \
    X(wc_label_data_destroy, AD)                                                               \
    X(wc_label_get_size, D)                                                                    \
    X(wc_label_get_position, D)                                                                \
    X(wc_label_move, D)                                                                        \
    X(wc_label_update, D)                                                                      \
    X(wc_graph_create_object, AD)                                                              \
    X(wc_graph_create_window, AD)                                                              \
    X(wc_graph_destroy_object, AD)                                                             \
    X(wc_graph_border_width, D)                                                                \
    X(wc_graph_set_rect, AD)                                                                   \
    X(wc_graph_apply_changes, D)                                                               \
    X(wc_graph_get_geometry, D)                                                                \
    X(pi_form_of, P)                                                                           \
    X(wc_chart_mark_all_changed, D)                                                            \
    X(wc_graph_create_field_object, D)                                                         \
    X(wc_graph_destroy_field_object, D)                                                        \
    X(wc_field_get_origin, D)                                                                  \
    X(wc_graph_set_field_rect, D)                                                              \
    X(mw_popup_menu_show, AD)                                                                  \
    X(mw_toolbar_create, D)                                                                    \
    X(mw_toolbar_destroy, D)                                                                   \
    X(mw_toolbar_set_current, D)                                                               \
    X(mw_toolbar_add_button, D)                                                                \
    X(mw_toolbar_remove_button, D)                                                             \
    X(mw_toolbar_update_button, D)                                                             \
    X(mw_toolbar_idle_update, V)                                                               \
    X(wc_menu_delete_item, D)                                                                  \
    X(wc_menu_destroy, AD)                                                                     \
    X(wc_menu_insert_item, D)                                                                  \
    X(wc_menu_set_menubar, D)                                                                  \
    X(wc_menu_change_item, D)                                                                  \
    X(mw_toolbar_set_flags, A)                                                                 \
    X(mw_toolbar_get_setting, NAD)                                                             \
    X(mw_toolbar_set_setting, NAD)                                                             \
    X(wc_statusline_set_text, AD)                                                              \
    X(wc_statusline_paint_now, V)                                                              \
    X(wc_statusline_layout, A)                                                                 \
    X(wc_message_box, AD)                                                                      \
    X(wc_caret_get_rect, D)                                                                    \
    X(wc_caret_destroy, A)                                                                     \
    X(wc_caret_ignore, A)                                                                      \
    X(wc_caret_place, AD)                                                                      \
    X(wc_spawn_command, DA)                                                                    \
    X(wc_bell, V)                                                                              \
    X(mw_file_box, AD)                                                                         \
    X(mw_units_to_pixels, AD)                                                                  \
    X(wc_cursor_set_wait, A)                                                                   \
    X(wc_button_set_default, AD)                                                               \
    X(wc_button_enable, AD)                                                                    \
    X(wc_get_mdi_client_origin, D)                                                             \
    X(wc_color_name_valid, D)                                                                  \
    X(mw_html_help, D)                                                                         \
    X(wc_help_hook_record, D)                                                                  \
    X(wc_point_to_cell, D)                                                                     \
    X(wc_font_enumerate, AD)                                                                   \
    X(wc_font_normalize, AD)                                                                   \
    X(wc_wrap_line_bounds, AD)                                                                 \
    X(wc_wrap_offset_by_lines, AD)                                                             \
    X(wc_field_natural_size, D)                                                                \
    X(wc_label_natural_size, D)                                                                \
    X(mw_window_system_id, V)                                                                  \
    X(wc_chart_export_metafile, DA)                                                            \
    X(wc_cursor_set_help, A)                                                                   \
    X(mw_folder_box, D)                                                                        \
    X(wc_grid_insert_delete_rows, AD)                                                          \
    X(wc_grid_scroll_to_row, AD)                                                               \
    X(wc_grid_start_edit, D)                                                                   \
    X(wc_grid_cell_rect, AD)                                                                   \
    X(wc_chart_draw, AD)                                                                       \
    X(wc_chart_available, V)                                                                   \
    X(wc_graph_color_request, D)                                                               \
    X(wc_tabcard_insert, DA)                                                                   \
    X(wc_tabcard_delete, DA)                                                                   \
    X(wc_tabcard_select, D)                                                                    \
    X(wc_tabcard_move, DA)                                                                     \
    X(wc_tabcard_hit_test, D)                                                                  \
    X(wc_tabcard_card_objects, P)                                                              \
    X(wc_tabcard_show_hide_objects, D)                                                         \
    X(wc_tabcard_deck_graph, P)                                                                \
    X(pi_graph_mark_dirty, DA)                                                                 \
    X(wc_tabcard_show_card_widgets, D)                                                         \
    X(wc_splitter_build_panes, D)                                                              \
    X(wc_splitter_release_panes, AD)                                                           \
    X(wc_splitter_create, D)                                                                   \
    X(wc_splitter_destroy, D)                                                                  \
    X(wc_splitter_hit_pane, D)                                                                 \
    X(wc_splitter_relayout_all, D)                                                             \
    X(wc_splitter_sync_sizes, D)                                                               \
    X(wc_splitter_apply_sizes, D)                                                              \
    X(mw_intro_pixmap_name, D)

/* The slots, one per routine. */
typedef struct WcDriverRoutines {
/* Pastes the signature letters onto WcRoutine to get the field's type: X(mw_startup, D) becomes
   "WcRoutineD mw_startup;" and X(wc_bell, V) becomes "WcRoutineV wc_bell;". Letters without a
   matching typedef name an unknown type, so a wrong entry stops the build. The semicolon belongs
   in this macro because the list puts nothing between its entries. A field may share the name of
   the function that fills it, since structure members have their own name space; an assignment
   such as routines->wc_bell = wc_bell is valid. */
#define WC_DRIVER_SLOT(name, sig) WcRoutine##sig name;
    /* Fields follow list order with no size or version member in front. On 64-bit Windows each is
       8 bytes, so wc_alias_section_open, the fourth entry, lies at offset 24. Adding, removing or
       moving an entry shifts the later fields, so everything that uses this structure must be
       rebuilt together; a stale object file would call the wrong routine. An empty slot is a null
       pointer, so code that calls a slot directly must test it first. A local WcDriverRoutines
       starts with indeterminate fields and has to be zeroed before a partial fill. */
    WC_DRIVER_ROUTINES(WC_DRIVER_SLOT)
#undef WC_DRIVER_SLOT
} WcDriverRoutines;

/* Routine numbers, for logs and tests. */
enum WcRoutineId {
/* The signature is accepted but not used: the list passes two values to whatever macro it is
   given, and a number does not depend on how a routine is called. The WC_R_ prefix is required,
   because unscoped enumerators live in the same scope as functions. Without it, an enumerator
   wc_bell would clash with a function wc_bell declared in that scope. The comma after each entry
   needs no special case for the last one, since WC_R_COUNT follows it. */
#define WC_DRIVER_ID(name, sig) WC_R_##name,
    /* With no explicit values, counting starts at 0: WC_R_mw_startup is 0, WC_R_mw_request_quit is
       1 and WC_R_wc_chart_init is 2. WC_R_COUNT is then the number of entries, so an array of that
       size has valid indexes 0 to WC_R_COUNT - 1. Inserting an entry renumbers all later ones, so
       refer to routines by enumerator and do not compare raw numbers logged by builds with
       different lists. These numbers count routines; nothing here equates them with the operation
       values that wc_driver takes. Keep // comments out of the list: its continued lines would be
       swallowed too. */
    WC_DRIVER_ROUTINES(WC_DRIVER_ID)
#undef WC_DRIVER_ID
    WC_R_COUNT
};

/* The routine slots the driver calls (never null). Parts of the layer fill their slots. */
WcDriverRoutines *wc_driver_routines(void);

/* Empties every slot, then fills those whose routines the portable core has. */
void wc_driver_routines_reset(void);

/* Fills the slots whose routines the portable core has (wc_driver_core.cpp). */
void wc_driver_fill_core(WcDriverRoutines *routines);

/* The driver entry (a PiDriverProc). */
int wc_driver(int operation, intptr_t argument, void *data);

/* Tab-card sub-operation 6: the bit that marks a deck's graphics object changed. */
#define WC_TABCARD_DIRTY_BIT 0x4000

#ifdef __cplusplus
}
#endif

#endif
