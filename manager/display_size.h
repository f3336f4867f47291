// Size of the display in character cells.
#pragma once

extern int sm_display_rows;     // rows of the display
extern int sm_display_cols;     // columns of the display
extern int sm_display_max_rows; // largest number of rows the display can take
extern int sm_display_max_cols; // largest number of columns the display can take
