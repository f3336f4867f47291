/* Decisions of labels, boxes, lines and layout areas that need no window system: the pen style
 * and 3-D look of a border style, the raster operation of an outline, the rectangle to repaint
 * when an object changes, the inner margins a layout sees, the border width of lines, and the
 * box title prepared for drawing. The windows and drawing are in mswin/win32/wc_graph_win32.cpp
 * and wc_label_win32.cpp. */
#ifndef VNT_MSWIN_WC_GRAPH_RULES_H
#define VNT_MSWIN_WC_GRAPH_RULES_H

#include <stddef.h>
#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Style codes of graphics objects. */
#define WC_GRAPH_BOX 0
#define WC_GRAPH_HLINE 1
#define WC_GRAPH_VLINE 2
#define WC_GRAPH_LAYOUT 3
#define WC_GRAPH_GRID 4
#define WC_GRAPH_CHART 5
#define WC_GRAPH_TAB_DECK 6
/* Not a presentation style: the frame drawn around a field. */
#define WC_GRAPH_FIELD_FRAME 100

/* Border styles (the graphics kind byte). */
#define WC_BORDER_DEFAULT 11
#define WC_BORDER_ETCHED_IN 12
#define WC_BORDER_ETCHED_OUT 13
#define WC_BORDER_SINGLE 14
#define WC_BORDER_DASH 15
#define WC_BORDER_DOT 16
#define WC_BORDER_DASHDOT 17
#define WC_BORDER_DASHDOTDOT 18
#define WC_BORDER_IN 19
#define WC_BORDER_OUT 20
#define WC_BORDER_DOUBLE 21
#define WC_BORDER_DOUBLE_DASH 22
#define WC_BORDER_RAISED 25
#define WC_BORDER_SUNKEN 26

/* Pen styles, raster operations and text flags with the system's values. */
#define WC_PS_SOLID 0
#define WC_PS_DASH 1
#define WC_PS_DOT 2
#define WC_PS_DASHDOT 3
#define WC_PS_DASHDOTDOT 4
#define WC_PS_NULL 5
#define WC_R2_NOTMERGEPEN 2
#define WC_R2_COPYPEN 13
#define WC_DT_LEFT 0x0
#define WC_DT_CENTER 0x1
#define WC_DT_RIGHT 0x2
#define WC_DT_SINGLELINE 0x20
#define WC_DT_NOPREFIX 0x800

/* 1 when an object of this border style is drawn in 3-D on a form with (non-zero) the 3-D look. */
int32_t wc_graph_is_3d(int32_t border_style, int32_t form_3d);

/* The pen of a border style; drawn_3d as wc_graph_is_3d answered. A field frame's pen follows the
 * border style without the 3-D rule, so its outline never vanishes. */
int32_t wc_graph_pen_style(int32_t border_style, int32_t drawn_3d, int32_t field_frame);

/* The raster operation of an outline: the pen colour is copied when there is one or the object is
 * filled; otherwise the outline inverts what lies below. */
int32_t wc_graph_raster_op(int32_t has_pen_colour, int32_t has_fill);

/* Geometry of one object for repainting: its rectangle in form coordinates and what shapes it. */
typedef struct WcGraphShape {
    int32_t style;          /* WC_GRAPH_..., WC_GRAPH_FIELD_FRAME */
    WcRect rect;            /* form coordinates, right and bottom exclusive */
    int32_t drawn_3d;
    int32_t has_title;      /* a box or layout area with a title */
    int32_t line_height;    /* of the form's font */
    int32_t frame_inset;    /* field frames: the frame's inset (at least 1 is used) */
} WcGraphShape;

/* The window rectangle to invalidate for the object on a form scrolled by (scroll_x, scroll_y). */
WcRect wc_graph_invalid_rect(const WcGraphShape *shape, int32_t scroll_x, int32_t scroll_y);

/* A horizontal line has no height, a vertical one no width. */
void wc_graph_normalize_line(int32_t style, WcRect *rect);

/* PI_OP_GRAPH_BORDER: 1 for lines, 2 for lines drawn in 3-D, 0 for other styles. */
int32_t wc_graph_line_border_width(int32_t style, int32_t drawn_3d);

/* Inner margins of an area (boxes, layout areas, grid areas): 1 on each side, the form font's line
 * height on top when titled (boxes and grids), 1 more each in 3-D. Other styles: none. */
typedef struct WcMargins {
    int32_t left, top, right, bottom;
} WcMargins;
WcMargins wc_graph_margins(int32_t style, int32_t has_title, int32_t line_height, int32_t drawn_3d);

/* Where a box's top border runs when it has a title: half a line height down. */
int32_t wc_graph_title_offset(int32_t has_title, int32_t line_height);

/* The text flags of a box title by the area's justification (1 left, 2 right, else centred):
 * a title escaped for its mnemonic is drawn with prefix processing, a plain one without. */
int32_t wc_graph_title_format(int32_t justification, int32_t escaped);

/* A box title prepared for drawing into out (size bytes, at least 1): with a mnemonic position
 * (>= 0) every "&" doubled and an "&" put before that character, else the text as it stands;
 * cut to fit, never splitting a doubled "&" from its pair. Answers 1 when escaped. */
int32_t wc_graph_title_prepare(const char *title, int32_t mnemonic_position, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
