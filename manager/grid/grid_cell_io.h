// A grid cell's text as plain bytes, for a window layer that draws and edits the cells itself:
// read as the character display shows it, written back to the column's occurrence.
#pragma once

#include <cstddef>

struct SmArea;

// Copies the text of cell (row, column) (row 0 titles, column 0 row titles, else the
// occurrence of the shown column, under its edit mask) into out: at most size - 1 bytes, then a
// terminator. Its length, -1 when the grid has no such cell.
int sm_grid_cell_copy(SmArea *area, int row, int column, char *out, std::size_t size);
// Stores text as occurrence row of shown column column; 0, or -1 for no such data cell.
int sm_grid_cell_store(SmArea *area, int row, int column, const char *text);
