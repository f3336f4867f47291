// The grid widget: a box area (flag 0x40) whose columns are array widgets of the same screen.
// The grid's record (extension 14 of the area) keeps its settings and its column layout; each
// column widget carries a membership record (extension 263) that names the area and keeps the
// column's place in the column order and its layout (start and width in characters).
//
// Every column is placed on the same cells (first data row, first inner column): what the user
// sees of a column is decided by the grid's position maps, which say for each inner character
// position which shown column and which character of it is there, after the frozen columns and
// the horizontal offset. The membership's first and last cell columns are kept equal to the
// screen columns where the column is visible (last < first when it is not), so that position
// lookups and arrow moves elsewhere find the cells where they are drawn.
//
// All columns scroll together through one synchronised group: one occurrence is one grid row.
#pragma once

#include "screen/objects/grid_record.h"
#include "screen/objects/grid_settings.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_grid.h"

// Creation and release.
int sm_grid_new(SmArea *area);
void sm_grid_free(SmArea *area);
// Frees a grid record with its maps (the extension chain's release of type 14).
void sm_grid_record_free(ExtRecord *record);
int sm_grid_copy(const SmArea *from, SmArea *to);
// Grids of a screen just read: each grid area gets its record and its columns placed.
void sm_screen_grids_new(SmScreen *screen);
// The settings record (GRID_SETTINGS_EDIT, GRID_SETTINGS_SIZE bytes) of a grid; 0 without a
// grid record, else its length.
int sm_grid_settings_edit(const SmArea *area, unsigned char *out);

// Queries.
SmArea *sm_widget_grid(const SmWidget *widget);
int sm_grid_column_count(SmArea *area);
SmWidget *sm_grid_column(SmArea *area, int n);
int sm_grid_visible_columns(SmArea *area);
int sm_grid_column_position(const SmWidget *widget);
int sm_grid_for_each_column(SmArea *area, int (*fn)(SmWidget *, int, void *), void *data);
int sm_grid_has_titles(SmArea *area);
int sm_grid_row_titles(SmArea *area);
int sm_grid_onscreen_rows(SmArea *area);
int sm_grid_row_title_width(SmArea *area);
int sm_grid_scroll_flags(SmArea *area);
int sm_grid_focus_protected(const SmWidget *widget);
// Whether the column's grid works on whole rows (its focus protection: no cell takes the cursor,
// a row is chosen as one).
int sm_grid_row_select(const SmWidget *widget);
int sm_grid_column_hidden(const SmWidget *widget);
int sm_grid_column_unavailable(const SmWidget *widget);
int sm_grid_column_blocked(const SmWidget *widget);
int sm_grid_has_current_field(SmArea *area);
int sm_grid_field_order(const SmElement *e1, const SmElement *e2);
int sm_grid_extent(SmArea *area, int *last_row, int *last_column);
int sm_grid_data_size(SmArea *area, int *rows, int *width);
int sm_grid_max_onscreen_rows(SmArea *area);
int sm_grid_columns_fitting(SmArea *area);
int sm_grid_first_data_row(const SmArea *area);
int sm_grid_cursor_column(const SmElement *element, int wanted);
int sm_grid_cell_column(const SmElement *element, int offset);
int sm_objkind_group_widget(int kind);

// Changes.
int sm_grid_attach_column(SmArea *area, SmWidget *widget, int n);
int sm_grid_insert_column(SmArea *area, SmWidget *widget, int n);
int sm_grid_resize(SmArea *area, int rows, int width);
int sm_grid_move_columns(SmArea *area);
int sm_grid_layout(SmArea *area);
int sm_widget_grid_layout(SmWidget *widget);
int sm_grid_alloc_maps(SmArea *area);
void sm_grid_build_maps(SmArea *area);
void sm_grid_set_current_occ(SmArea *area, SmWidget *column, int occurrence);
void sm_grid_current_occ_from_element(const SmElement *element);
void sm_grid_occ_shift(SmWidget *member, int at, int count);
// The synchronised group of a grid (its first column's), null when none.
SyncGroup *sm_grid_sync_group(SmArea *area);
// Stores the maximum, increment or circular flag (what 2, 3, 4) or rows (1) of a grid and
// pushes them to its group; 0, or -1 when the group refused.
int sm_grid_set_sync_value(SmArea *area, int what, int value);
// Takes a synchronised group's values {rows, maximum, increment, circular} into the grid whose
// columns are its members (re-laid out, resized and announced as they change).
void sm_grid_apply_sync(SmArea *area, const int values[4]);

// Setting readers (drawing and input).
int sm_grid_row_separators(SmArea *area);
int sm_grid_column_separators(SmArea *area);
int sm_grid_stripe_current_row(SmArea *area);
int sm_grid_column_move_resize(SmArea *area);
int sm_grid_current_occ(SmArea *area);
