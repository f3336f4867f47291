/* The windows of a form's grid and chart areas, and the grid class's driver requests. The
 * window creation of a form's graphics objects hands a grid area (style 4) and a chart area
 * (style 5) to the two functions below; the chart's other requests are in wc_chart_win32.h,
 * the grid control's subclass in wc_grid_win32.h. */
#ifndef VNT_MSWIN_WC_GRAPH_WINDOWS_WIN32_H
#define VNT_MSWIN_WC_GRAPH_WINDOWS_WIN32_H

#include <windows.h>

#include <stdint.h>

#include "mswin/core/driver/wc_driver.h"

struct PiGraph;

/* The "GRIDO32" window of a grid area in its form window, at the area's position and size
 * (a size of 0: the grid's own), its columns bound; shown unless the area is hidden, and the
 * driver entry told (grid window notification). 0 with the window in *out, -2 without a grid
 * or when the window cannot be made. */
int wc_graph_grid_window(HWND form_window, PiGraph *graph, HWND *out);
/* The "graphchart" window of a chart area in its form window (hidden until its first
 * rendering; the area's move places it). 0 with the window in *out, -2 when it cannot be made. */
int wc_graph_chart_window(HWND form_window, PiGraph *graph, HWND *out);

/* The grid window of a grid area's PiGraph, null when there is none; the PiGraph a grid window
 * was made for, null for any other window. */
HWND wc_grid_window_of(const PiGraph *graph);
/* The grid window that shows a grid column's object (a PiObject of kind 15), null for none. */
HWND wc_grid_window_of_object(const void *object);
const PiGraph *wc_grid_graph_of(HWND grid);

#ifdef __cplusplus
extern "C" {
#endif
/* Driver requests of the grid class: 0xd00 (count rows inserted (> 0) or deleted (< 0) at an
 * occurrence; data {PiGraph *, int occurrence}), 0xd01 (the view's top row (0-based); data the
 * PiGraph), 0xd02 (in-place editing of a screen's current grid cell), 0xd03 (a cell's rectangle
 * in form pixels; argument the element, data a PiRectRecord of the column's PiObject) and the
 * field request 0x422 (a grid column's title cell repainted; data its PiObject). 0, or -2 where
 * a grid window or record is missing. */
int wc_grid_insert_delete_rows(intptr_t count, void *data);
int wc_grid_scroll_to_row(intptr_t row, void *data);
int wc_grid_start_edit(void *screen);
int wc_grid_cell_rect(intptr_t element, void *data);
int wc_grid_invalidate_cell(void *object);
/* The text request 0x40e of a grid column (data a PiTextOp of the column's PiObject): the cell
 * of the occurrence repainted, or its text given to the in-place editor editing it; 0, -2 when
 * no grid shows the column. */
int wc_grid_field_text(void *op);
/* The view request 0x425 of a grid column (its PiObject): the top row - 1 and the rows shown
 * kept as the column array's shown rows; 0, -2 when no grid shows the column. */
int wc_grid_report_view(void *object);
/* Fills the grid's driver slots. */
void wc_grid_fill_routines(WcDriverRoutines *routines);
#ifdef __cplusplus
}
#endif

#endif
