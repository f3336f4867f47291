/* The chart widget on Windows: the "graphchart" window of a chart area (graphics object of
 * style 5), the chart library's current chart rendered into a bitmap of the window's size kept
 * with the window and copied to it on repaint, its move with the area, the export of the chart
 * to an enhanced metafile, and warnings for the library's failures. The chart library is
 * reached through its table of ordinals (foundation/os/chart_library.h). */
#ifndef VNT_MSWIN_WC_CHART_WIN32_H
#define VNT_MSWIN_WC_CHART_WIN32_H

#include <windows.h>

#include <stdint.h>

#include "mswin/core/driver/wc_driver.h"

struct PiGraph;

#define WC_CHART_CLASS "graphchart"
/* Control id of every chart window in its form. */
#define WC_CHART_CONTROL_ID (-2)

/* The window-layer record of a chart area; the chart window holds its address in its extra
 * bytes (index 0, pointer-sized). */
typedef struct WcChartRec {
    PiGraph *graph;
    HWND window;
    HBITMAP bitmap; /* the last rendering, null before the first */
    int drawn;      /* set by the first rendering, never cleared */
    RECT rect;      /* the window's rectangle in the form */
} WcChartRec;

/* Registers the class (the layer's class registration calls it). */
void wc_chart_register_class(HINSTANCE instance);

/* Creates the hidden chart window of a chart area in the form window at (0, 0), 100 x 100, and
 * its record; the driver entry is told (chart window notification). Null when the window cannot
 * be made. */
HWND wc_chart_create(HWND form_window, PiGraph *graph);
/* Moves the chart window: an unchanged rectangle does nothing; else the old rectangle is erased,
 * the chart marked changed (rendered again at the new size), the window moved without repaint
 * and the new rectangle invalidated without erasing. 0, -2 without a chart window. */
int wc_chart_move(PiGraph *graph, int x, int y, int width, int height);
/* Forgets the chart's tooltip tools, bitmap and record; the window itself is left to the
 * graphics object's destruction. */
void wc_chart_destroy(PiGraph *graph);
/* The record of a chart area, or of a chart window; null when there is none. */
WcChartRec *wc_chart_record(const PiGraph *graph);
WcChartRec *wc_chart_window_record(HWND window);

#ifdef __cplusplus
extern "C" {
#endif
/* Driver requests: start-up (nothing to do), 0xe00 (render 1 / repaint 0 a chart area's
 * PiGraph; 0, -2 without a chart window), 0xe01 (1: charts are available), 0xc19 (export the
 * library's current chart to the metafile named by data: -18 when the library did, else -3),
 * 0x608 (every chart area of a PiForm marked changed; 0). */
int wc_chart_init(void);
int wc_chart_draw(intptr_t render, void *graph);
int wc_chart_available(void);
int wc_chart_export_metafile(void *target, intptr_t unused);
int wc_chart_mark_all_changed(void *form);
/* Fills the chart's driver slots and adds the class to the layer's registration. */
void wc_chart_fill_routines(WcDriverRoutines *routines);
#ifdef __cplusplus
}
#endif

#endif
