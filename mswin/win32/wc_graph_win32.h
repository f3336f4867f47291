/* Labels, boxes, lines, layout areas, field frames and tab decks on Win32: the window-layer
 * records of labels (WcLabelRec, the "extoff" property of their "static" windows) and of
 * graphics objects (WcGraphRec, kept in a list of their form), what their files offer one
 * another, and the seams the tests use. wc_label_win32.cpp holds the labels, wc_graph_win32.cpp
 * the graphics objects and their drawing, wc_tab_win32.cpp the tab decks. */
#ifndef VNT_MSWIN_WC_GRAPH_WIN32_H
#define VNT_MSWIN_WC_GRAPH_WIN32_H

#include "mswin/core/forms/wc_form_rec.h"
#include "mswin/core/forms/wc_graph_rules.h"
#include "mswin/win32/wc_win32.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WcLabelRec {
    uintptr_t window;
    WcFormRec *form_record;
    WcLogFont *logfont;      /* null: the inherited font */
    uintptr_t font;
    uintptr_t saved_proc;
    WcBitmap *pixmap;        /* a picture label's picture, or null */
    WcBrushPair foreground;
    WcBrushPair background;
    void *label;             /* the PiLabel */
} WcLabelRec;

typedef struct WcGraphRec {
    void *graph;             /* the PiGraph, or a field frame's PiFrame */
    WcFormRec *form_record;
    int32_t style;           /* WC_GRAPH_..., WC_GRAPH_FIELD_FRAME */
    int32_t border_style;
    int32_t raster_op;
    int32_t pen_style;
    WcColorRef pen_color;
    int32_t has_pen_color;
    int32_t fill_hollow;
    WcColorRef fill_color;
    int32_t x, y, width, height; /* form coordinates */
    uintptr_t child_window;      /* a tab control, grid or chart window */
    int32_t mnemonic_position;   /* of the title, -1 none */
    struct WcGraphRec *next;
} WcGraphRec;

/* --- graphics objects (wc_graph_win32.cpp) --- */
void wc_driver_fill_graphs(WcDriverRoutines *routines);
/* The record of a presentation graphics object (null without). */
WcGraphRec *wc_graph_rec(void *graph);
/* Draws every graphics record of the form that lies on the card (null: on no card) into the
 * device context, whose origin is the form window's client origin. */
void wc_graph_draw_form(WcFormRec *form, HDC dc, void *card);
void wc_graph_draw_record(WcGraphRec *record, HDC dc);
/* 1 when the object is hidden in its own right (not only because its screen is not shown yet). */
int wc_graph_hidden_itself(void *graph);
/* The colour around the record's drawing: its fill, else the form's background, else
 * COLOR_WINDOW. */
COLORREF wc_graph_outside_colour(const WcGraphRec *record);
/* Invalidates the record's area of its form window. */
void wc_graph_invalidate(WcGraphRec *record);
/* Styles 4 (grid) and 5 (chart) of request 0x601 go to the parts that own those windows: a
 * routine answers as the request does; a null slot makes the request fail (-14). */
typedef int (*WcGraphWindowFn)(WcGraphRec *record, void *graph);
void wc_graph_set_grid_creator(WcGraphWindowFn fn);
void wc_graph_set_chart_creator(WcGraphWindowFn fn);
/* A chart's window moves through its own part (it must be rendered again at the new size), at
 * (x, y) in the form window's client; its part forgets the chart before the window goes. */
typedef int (*WcGraphMoveFn)(WcGraphRec *record, int x, int y, int width, int height);
typedef void (*WcGraphDropFn)(WcGraphRec *record);
void wc_graph_set_chart_handlers(WcGraphMoveFn move, WcGraphDropFn drop);
/* Every box title drawn, with the flags it was drawn with (tests); null: none. */
typedef void (*WcGraphTitleSeam)(const char *text, UINT format);
void wc_graph_set_title_seam(WcGraphTitleSeam seam);

/* The window log's lines of labels, boxes, lines and tab decks (wc_graph_log_win32.cpp). */
void wc_graph_log_install(void);

/* --- labels (wc_label_win32.cpp) --- */
void wc_driver_fill_labels(WcDriverRoutines *routines);
/* The procedure of label windows: their picture, or their text in the label's font and colours. */
LRESULT CALLBACK wc_label_paint_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Stand-in for CreateWindowExA of label windows (tests); null: the system's. */
typedef HWND (*WcLabelCreateFn)(const char *text, DWORD style, int width, int height, HWND parent);
void wc_label_set_create_window(WcLabelCreateFn fn);

/* --- tab decks (wc_tab_win32.cpp) --- */
void wc_driver_fill_tabs(WcDriverRoutines *routines);
/* Request 0x601 with style 6: the deck's tab control. 0, or -2. */
int wc_tab_create(WcGraphRec *record, void *graph);
/* Restacks the deck of a tab control: 0 all cards, 1 the selected one, 2 it and remember it. */
void wc_tab_restack_cards(HWND tab_control, int mode);
/* The form window's WM_NOTIFY from a tab control: 1 when handled (*answer set). */
int wc_tab_form_notify(HWND form_window, NMHDR *header, LRESULT *answer);
/* The card widget of a deck's current card (null none). */
void *wc_tab_current_card(HWND tab_control);
/* Graphics change 16 of a deck: every card's objects take their card's state. */
void wc_tabdeck_show_hide_cards(void *graph);
/* Graphics change 0x4000 and request 0x31f: the screen's areas and decks restacked. */
int wc_tabcard_restack_widgets(void *screen);
/* Text request 0x40e on a card widget: its tab's new text, or with a null text its image made
 * again from the card's picture. Nothing for a card without tab. 0. */
int wc_tabcard_update_tab(void *card_widget, const char *text);
/* The tab control of the deck that holds a tab card's widget, null for none. */
HWND wc_tabcard_window(void *card_widget);
/* The colour the tab control paints its page with (its display area, as the control draws
 * it, which themes and system colours decide); 1, or 0 when it cannot be told. */
int wc_tab_page_color(HWND tab, COLORREF *color);
/* The page of a card widget (which has no window) in form coordinates: the deck's tab control's
 * client rectangle less its tabs and border (TCM_ADJUSTRECT). 0, or -1 for a widget that is not
 * a card of a deck with a control. */
int wc_tabcard_page_rect(void *card_widget, RECT *page);
/* Position 0x409 and size 0x408 of a card widget: the page's origin, (-1, -1) on failure, and
 * its size, (0, 0) on failure; 0 or -1. */
int wc_tabcard_page_origin(void *card_widget, int16_t *x, int16_t *y);
int wc_tabcard_page_size(void *card_widget, int16_t *width, int16_t *height);

#ifdef __cplusplus
}
#endif

#endif
