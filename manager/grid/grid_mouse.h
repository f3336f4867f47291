// The character-mode mouse over a grid (only without a presentation layer) and the column click
// of a grid column's title.
#pragma once

#include "manager/grid/grid.h"

// A press that hit no field: the first grid of the current screen under the pointer takes it
// (0); 1 when no grid was hit.
int sm_grid_mouse_click(void);
// Presses on the grid's vertical bar (1 when the first occurrence changed) and horizontal bar.
int sm_grid_mouse_vscroll(SmArea *area, int row, int column);
int sm_grid_mouse_hscroll(SmArea *area, int row, int column);
// Follows a press on a column (move 1: its title; 0: the separator after it) until the button
// is up: star markers show the column's edges; at the release the column moves to where it was
// dropped, or takes the width it was dragged to (at most 255). A move without movement is the
// column's click. The callback, when given, is told (move, screen) before anything changes.
// 1 when something changed, else 0.
int sm_grid_mouse_drag_column(SmArea *area, SmWidget *column, int move, int (*callback)(int, SmScreen *));
// Runs the column's click action: sorting through "sm_obj_sort_auto" or its own function, each
// called as a control function with the column's object id. 0.
int sm_grid_column_click(int field_no);
