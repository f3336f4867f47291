/* Pixel sizes back to character cells (driver request 0xc10): how many columns and rows of the
 * screen manager's grid a widget of a given pixel size holds, per widget kind. One metrics
 * record carries every font and system size the size rules need, in both directions. */
#ifndef VNT_MSWIN_WC_CELLS_H
#define VNT_MSWIN_WC_CELLS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WcCellMetrics {
    int32_t average_width; /* of the widget's font */
    int32_t widest_width;
    int32_t line_height;
    int32_t tm_height;
    int32_t overhang;
    int32_t border;        /* SM_CXBORDER */
    int32_t vscroll_width; /* SM_CXVSCROLL */
    int32_t hscroll_height; /* SM_CYHSCROLL */
    int32_t dpi_x, dpi_y;
    int32_t checkbox_width; /* the check-box image */
    int32_t margin_width, margin_height; /* text margins of text fields */
} WcCellMetrics;

/* Object reference kinds of the request. */
#define WC_CELLS_WIDGET 2
#define WC_CELLS_LABEL  3
#define WC_CELLS_AREA   4

/* Width in pixels of the first count characters of text. */
typedef int32_t (*WcCellsMeasureFn)(void* context, const char* text, int32_t count);

typedef struct WcCellsRequest {
    int32_t reference_kind; /* WC_CELLS_... */
    int32_t widget_kind;    /* the widget kind of its first element */
    int32_t width, height;  /* pixels */
    int32_t vertical_bar, horizontal_bar, three_d, size_option; /* flags */
    const char* text;       /* the window's text, for static widgets and labels */
    WcCellsMeasureFn measure;
    void* measure_context;
} WcCellsRequest;

/* Columns and rows; an output a kind does not compute is left as it was. 0. */
int32_t wc_pixels_to_cells(const WcCellsRequest* request, const WcCellMetrics* metrics, int32_t* columns,
                           int32_t* rows);

/* Characters of text (at most 255, without leading and trailing blanks) that fit in width:
 * never below 1. */
int32_t wc_chars_in_width(const char* text, int32_t width, int32_t average_width, WcCellsMeasureFn measure,
                          void* context);

#ifdef __cplusplus
}
#endif

#endif
