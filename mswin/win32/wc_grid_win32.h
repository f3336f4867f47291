/* The grid widget on Windows: a "GRIDO32" control for a grid area of a form, its columns bound
 * to the grid's column arrays, and a subclass of the control that answers its questions (cell
 * texts, cell colours, the in-place editor) from the screen manager and writes an edited cell
 * back to its occurrence. The form window calls wc_grid_create when it makes the window of a
 * grid area, then wc_grid_column_setup; the rest follows from the control's messages. */
#ifndef VNT_MSWIN_WC_GRID_WIN32_H
#define VNT_MSWIN_WC_GRID_WIN32_H

#include <windows.h>

#include <stdint.h>

#include <string>

struct SmArea;
struct SmWidget;
struct PiTextOp;

/* Control id of every grid window in its form. */
#define WC_GRID_CONTROL_ID (-3)

/* Creates the grid control of a grid area in parent at (x, y); a width or height of 0 takes
 * 15 pixels per character of the grid's width, or 40 pixels. 0 with the window in *out, -2
 * without a grid record or when the window cannot be made. */
int wc_grid_create(HWND parent, SmArea *area, int x, int y, int width, int height, HWND *out);

/* Binds the grid's shown columns to control columns 1.., sets the frozen columns, hides the
 * row-label column and title row the grid does not show, and measures the row height. Always
 * -14: a grid column field makes no window of its own. */
int wc_grid_column_setup(HWND grid);

/* Sizes the grid window: a width and height both given are taken as they are; a width of 0
 * is the columns' widths (and the characters the grid shows beyond them), a height of 0 the
 * rows the grid shows under its title row (and the horizontal scroll bar when shown). 0, -2
 * for a window that is no grid. */
int wc_grid_set_size(HWND grid, int width, int height);

/* Rows of the control follow the occurrences (the grid class's rows request): count > 0 inserts
 * count rows before row, count < 0 deletes rows row .. row - count - 1, keeping the last row at
 * the bottom of the view when the deletion would leave empty space under it. 0, -2 for a window
 * that is no grid. */
int wc_grid_rows_changed(HWND grid, int row, int count);

/* Repaints the title cell of a bound column (the field's title changed); 0, -2 when the column
 * is not bound in this grid. */
int wc_grid_repaint_title(HWND grid, const SmWidget *column);

/* Key translation of the event loop: an Escape (WM_CHAR) while a grid (or a control of id -100)
 * holds the capture ends the drag without moving anything; 1 when it did, else 0. */
int wc_grid_cancel_drag_on_escape(const MSG *message);

/* Mouse events of field controls: 1 when a press in this grid window armed the double-click
 * timer and it has not run out (the timer is then stopped), else 0. */
int wc_grid_dblclick_check(HWND window);

/* Text request of a grid column's cell (op->occurrence, control column): forwarded to the
 * in-place editor when it edits that cell, else the cell is repainted. 0, -2 for no grid. */
int wc_grid_put_text(HWND grid, int32_t column, const PiTextOp *op);

/* Pixel sizes back to cells (request 0xc10 on a grid area): the rows of the default row height
 * that fit under the title row and the horizontal bar (at least 1), and the characters the
 * columns show in the width, with the row titles' width and 2 added. */
void wc_grid_cells_in(HWND grid, int32_t width, int32_t height, int32_t *columns, int32_t *rows);

/* Gives the open in-place editor the focus (its text is the cell's occurrence again). */
void wc_grid_focus_editor(HWND grid);

/* 1 with the cell of the open in-place editor, 0 when none is open. */
int wc_grid_edit_cell(HWND grid, int32_t *row, int32_t *column);

/* The control column of the grid's last heading click (its packet queued), 0 before any. */
int32_t wc_grid_last_heading_click(HWND grid);

/* The text last answered for a cell of the first rows (titles and the first data rows), for
 * the window log; empty when none was asked. */
std::string wc_grid_asked_text(HWND grid, int32_t row, int32_t column);

/* The control's outside colour and grid-line colour from its area's record (the fill or the
 * form's background, and the area's pen colour when it has one). */
void wc_grid_apply_colors(HWND grid);

/* The form's colours changed: every grid window of the form window takes its colours again. */
void wc_grid_form_colors(HWND form_window);

/* The grid class's change bits of an area (rows 64/256, frozen columns 128/512, 1024 nothing,
 * row heights and size 8192, the size asked being the area's) carried out on its grid window. */
void wc_grid_apply_changes(HWND grid, uint32_t bits, int width, int height);

/* The grid windows and chart windows of forms join the window log (wc_grid_log_win32.cpp). */
void wc_grid_log_install(void);

/* The grid area of a grid window, null for any other window. */
SmArea *wc_grid_area(HWND grid);

/* The last solid brush made for a cell's colours (the control deletes it after painting the
 * cell); for checks of that contract. */
HBRUSH wc_grid_last_brush(void);

#endif
