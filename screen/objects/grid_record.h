// The record of a grid area (extension 14 of a box area with flag 0x40): the grid's settings,
// its current row and its column layout. What the record is lives with the screen model; the
// screen manager's grid lays it out, draws it and keeps it (manager/grid/grid.h).
#pragma once

#include "screen/objects/sm_screen.h"

struct SmGrid {
    ExtRecord ext;             // type 14
    SmArea *area;              // the grid's own area
    int last_followed_field;   // cell whose horizontal position was last adjusted; 0 after a rebuild
    int current_occ;           // the grid's current row
    int onscreen_rows;
    int width;                 // inner width in characters
    int hor_scroll_bar;
    int max_occurrences;       // 2147483647: unlimited
    int scroll_increment;
    int vert_scroll_bar;
    int circular;
    int focus_protection;
    int no_validation;
    int row_separators;
    int column_separators;
    int column_move_resize;
    int row_titles;            // 0 none, 1 numbers, 2 the first column
    int column_titles;         // 0 none, 1 numbers, 2 letters, 3 each column's title
    int spare;
    int frozen_columns;
    int stripe_current_row;
    int h_offset;              // characters of the scrolling part hidden to the left
    int frozen_width;
    int total_width;
    int max_offset;
    int scroll_width;
    int thumb;                 // > 0 dragged, < 0 remembered, 0 computed from the offset
    int *column_map;           // per inner position: shown column index (0: title band or empty)
    int *offset_map;           // per inner position: character offset inside that column
    int row_title_width;
    int onscreen_columns;
};

enum : int {
    GRID_UNLIMITED = 2147483647,
};

// The record of a grid area, null when none.
SmGrid *sm_grid_of(const SmArea *area);
