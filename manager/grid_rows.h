// Row validation of grids: a grid row passes when the grid's validation function (its edit 7)
// accepts it. While a grid validates a row, field validation of its columns passes at once,
// so that the row function may read and write the row's cells without validating them again.
#pragma once

#include "screen/objects/sm_screen.h"

// Non-zero when the element is a column of a grid whose row validation is under way.
int grid_column_exempt(const SmElement *element);
// 0 when the row of the occurrence that the element shows passes (also for elements that are
// no grid column), non-zero otherwise.
int sm_grid_row_validate(SmElement *element, int flags);
// Whether the widget is the last (rightmost) column of its grid.
bool sm_grid_last_column(const SmWidget *widget);
