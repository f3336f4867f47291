// Grid widgets: a grid is a graphics object (style 4) whose columns are arrays of kind 15; the
// driver shows it as one grid control bound to the column arrays. These are the accessors by
// which the driver and this layer find a grid, its columns and settings, and the operations
// that insert or delete rows, move a column and resize a column at the user's request.
//
// Data columns are the grid's columns that are not hidden, in grid order, less the row-title
// column when the first column shows the row titles; a column's index is its 0-based place
// among them.
#pragma once

#include "screen/objects/sm_screen.h"

struct PiArray;
struct PiGraph;

// The presentation side
PiGraph *pi_array_grid(const PiArray *array);
PiArray *pi_grid_column_array(PiGraph *grid, int index); // -1: the row-title column
int pi_grid_column_index(const PiArray *array);          // -2 when not a grid column
int pi_grid_is_first_column(const PiArray *array);
int pi_grid_shown_columns(PiGraph *grid);                // -2 when not a grid
int pi_grid_visible_rows(PiGraph *grid);
int pi_grid_first_column_rows(PiGraph *grid);
int pi_grid_row_titles(PiGraph *grid);
int pi_grid_has_column_titles(PiGraph *grid);
int pi_grid_frozen_columns(PiGraph *grid);

// The screen manager's side
SmArea *qi_widget_grid(const SmWidget *widget);
int qi_widget_in_grid(const SmWidget *widget);
SmWidget *qi_grid_column_at(SmArea *grid, int index);
int qi_grid_column_index(const SmWidget *widget);
int qi_grid_onscreen_rows(SmArea *grid);
int qi_grid_columns_setting(SmArea *grid);
int qi_grid_frozen_columns(SmArea *grid);
int qi_grid_row_titles(SmArea *grid);
int qi_grid_move_resize(SmArea *grid);
int qi_grid_stripe_current_row(SmArea *grid);
int qi_grid_first_column_rows(SmArea *grid);
int qi_grid_visible_cols(const SmWidget *widget);
int qi_grid_has_column_titles(SmArea *grid);
int qi_grid_rows_extent(SmArea *grid);
int qi_grid_cols_extent(SmArea *grid);
// The data column holding the cursor; -1 when the cursor is not in the grid.
int qi_grid_current_column(SmArea *grid);
// Calls the function for each column (1-based) until it answers nonzero; that answer, or 0.
int qi_grid_for_each_column(SmArea *grid, int (*function)(SmWidget *, int, void *), void *data);
int qi_grid_move_column(SmArea *grid, SmWidget *widget, int position);

// Operations
// A click on a data column's header asks for the grid's sort on it (packet 4144), only for the
// current screen or one stacked with it: 0, or -1.
int pi_put_pkt_4144(SmScreen *screen, PiGraph *grid, int column);
// Rows inserted (count > 0) after, or deleted (count < 0) at, an occurrence; the driver's answer.
int pi_grid_rows_inserted(PiGraph *grid, int occurrence, int count);
// The user dragged a column header onto a data column index: 1 when the request was taken
// (also when the column stays where it is), 0 when the column may not move.
int pi_grid_column_moved(PiArray *array, int target);
// The user dragged a column border to a width in characters: 1 taken, 0 refused.
int pi_grid_column_resized(PiArray *array, int width);

// Sending an occurrence range of a column again (the change lists fill it); without it the
// texts are not sent again.
typedef void (*PiGridRetext)(PiArray *column, int occurrence, int count);
void pi_grid_set_retext(PiGridRetext retext);
