// Grid column lookups kept for their callers; the columns themselves are the grid widget's
// (manager/grid).
#include "manager/grid/grid_columns.h"

int sm_widget_grid_column_no(const SmWidget *widget) { return sm_grid_column_position(widget); }

int sm_grid_column_type_ok(int type) { return type == WT_DYNAMIC_LABEL || type == WT_SINGLE_LINE_TEXT || type == WT_LIST_BOX ? 1 : 0; }
