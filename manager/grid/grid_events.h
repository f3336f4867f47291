// Grid events: grid entry and exit, row entry and exit, and row validation. Each event runs
// the function the grid area names for it in its edit list (a grid function of list 29, the
// grid's attached KSL text, or its calculation); the result tells the input loop whether the
// event failed and whether the function moved the cursor.
#pragma once

#include "manager/grid/grid.h"

// Edit keys of a grid area.
enum : int {
    GRID_EDIT_VALIDATION = 7,
    GRID_EDIT_CALCULATION = 10,
    GRID_EDIT_ENTRY = 37,
    GRID_EDIT_KSL_TEXT = 40,
    GRID_EDIT_EXIT = 50,
    GRID_EDIT_ROW_ENTRY = 94,
    GRID_EDIT_ROW_EXIT = 95,
};

int sm_grid_entry(int flags);
int sm_grid_row_entry(int flags);
int sm_grid_row_exit(int flags);
int sm_grid_exit(int flags, int validate);
int sm_grid_exit_funcs(int flags);
// 0 when the row of the occurrence that the element shows passes (also for elements that are
// no grid column), -1 otherwise.
int sm_grid_row_validate(SmElement *element, int flags);
int sm_grid_fld_validate(int field_no, int flags);
// Calls the grid function that edit key names: 0 or -2 (non-zero answer) when the cursor stayed
// in the grid (and row, when compare_row is set), 1 or -1 when the function moved it.
int sm_grid_call_func(int edit, int field_no, int occurrence, int flags, int compare_row);
// The grid of the current screen's current field, null when it is no grid column; with want
// set, *index gets the field's element index in its widget plus 1.
SmArea *sm_grid_of_current_field(int *index, int want);

// Whether the widget is the last (rightmost) column of its grid.
bool sm_grid_last_column(const SmWidget *widget);
// A grid area about to be freed: when it is its screen's current grid, its row exit and grid
// exit run first (K_OTHER, without validation).
void sm_grid_area_release(SmArea *area);
