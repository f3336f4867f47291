/* The status control: one window procedure in two modes, a class of its own ("vntmessagetext",
 * default name "KWOBBstatusBAR") that draws its 3-D panes itself, or the subclass of a native
 * "msctls_statusbar32" whose panes are owner-drawn (the frame's WM_DRAWITEM reaches
 * wc_statusline_draw_part). WM_USER+112 makes its record and chooses the mode: the saved native
 * procedure it carries is null for the own control. */
#ifndef VNT_MSWIN_WC_STATUSCTL_WIN32_H
#define VNT_MSWIN_WC_STATUSCTL_WIN32_H

#include "mswin/win32/wc_win32.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_STATUS_CREATE (WM_USER + 112)
#define WC_STATUS_INNER_SIZE (WM_USER + 100)
#define WC_STATUS_TEXT_EXTENT (WM_USER + 101)
#define WC_STATUS_SIZE_FOR (WM_USER + 102)
#define WC_STATUS_MOUSE_REPORT (WM_USER + 103)
#define WC_STATUS_RANGES_REMOVE (WM_USER + 104)
#define WC_STATUS_RANGE_ADD (WM_USER + 105)
#define WC_STATUS_PANE_TYPES (WM_USER + 111)

/* Pane types of WC_STATUS_PANE_TYPES: a blank pane and the indicators; others are text panes.
 * They are the screen manager's pane kinds, which the frame's status line hands over as they
 * stand, so that each indicator pane shows its own word. */
#define WC_STATUS_PANE_BLANK 2
#define WC_STATUS_PANE_OVR 5
#define WC_STATUS_PANE_CAP 6
#define WC_STATUS_PANE_NUM 7
#define WC_STATUS_PANE_SCR 8

/* Colour flags of the creation record and of ranges. */
#define WC_STATUS_SYSTEM_COLORS 0x1u
#define WC_STATUS_NEAREST_COLORS 0x2u
#define WC_STATUS_SUNKEN 0x100u

typedef struct WcStatusCreate {
    WNDPROC saved_proc; /* null: the own control */
    uint16_t frame_width;
    uint16_t color_flags;
    COLORREF background, highlight, shadow, text;
    HPALETTE palette;
    uint16_t min_height; /* 0xFFFF: from the font */
} WcStatusCreate;

/* WM_USER+112's lParam. */
typedef struct WcStatusCreateParams {
    const WcStatusCreate *create;
    const char *text; /* null: none */
} WcStatusCreateParams;

/* The status procedure (both modes). */
LRESULT CALLBACK wc_statusctl_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Registers the own class under name (null: "KWOBBstatusBAR"). The atom, 0 on failure. */
ATOM mw_statusctl_register(const char *name);
/* WM_DRAWITEM of the frame for the native status bar: 1 when the pane was drawn, 0 beyond the
 * pane count. */
int wc_statusline_draw_part(const DRAWITEMSTRUCT *item);

#ifdef __cplusplus
}
#endif

#endif
