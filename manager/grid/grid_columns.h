// The columns of a grid: which grid a widget is a column of, the columns in column order, and
// the widget types a column may have (the grid widget is manager/grid/grid.h).
#pragma once

#include "manager/grid/grid.h"

// The grid area of which the widget is a column, null when none.
SmArea *sm_widget_grid(const SmWidget *widget);
int sm_grid_column_count(SmArea *grid);
// The n-th column widget (from 1), null when none.
SmWidget *sm_grid_column(SmArea *grid, int n);
// The widget's 1-based position among its grid's columns, 0 when it is no column.
int sm_widget_grid_column_no(const SmWidget *widget);
// 1 for the widget types a grid column may have (1, 2, 9), else 0.
int sm_grid_column_type_ok(int type);
