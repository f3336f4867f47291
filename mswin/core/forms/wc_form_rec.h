/* The window-layer records of forms and field widgets: what the MS-Windows layer keeps beside a
 * presentation form (WcFormRec, window word 0 of its window) and beside a widget's presentation
 * object (WcFieldRec, the "extoff" property of its window). Handles are pointer-sized integers
 * as in WcGlobals, so the records read the same on 32- and 64-bit builds; only this program reads
 * them in memory. The portable rules of form windows (fitting a size into the display) are here
 * too; the windows themselves are in mswin/win32. */
#ifndef VNT_MSWIN_WC_FORM_REC_H
#define VNT_MSWIN_WC_FORM_REC_H

#include <stdint.h>

#include "mswin/core/exchange/mw_dde_link.h"
#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/paint/wc_color_resolve.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of a form record */
#define WC_FORM_SIZED 0x1u             /* the first size was applied (restore placement) */
#define WC_FORM_PLACED 0x2u            /* the first position was applied */
#define WC_FORM_TEARDOWN 0x4u          /* its field windows are going with the form */
#define WC_FORM_3D 0x8u                /* 3-D look */
#define WC_FORM_HIDDEN 0x10u           /* its screen is hidden */
#define WC_FORM_WALLPAPER_CENTRED 0x40u

/* State bits of WcGlobals.flags used by the form windows */
#define WC_FLAG_HELP_ON_REQUEST 0x2u
#define WC_FLAG_SETTING_SCROLLBARS 0x20u /* re-entry guard of the scroll-bar set-up */
#define WC_FLAG_SIZING 0x40u             /* a size change of ours: not reported back */
#define WC_FLAG_ACTIVATING 0x1000u
#define WC_FLAG_DESTROYING 0x2000u

typedef struct WcFormRec {
    int32_t own_size;        /* sizeof (WcFormRec) */
    void *form;              /* the PiForm whose driver object this is */
    uintptr_t form_window;   /* the window whose client area holds the widgets */
    uintptr_t outer_window;  /* the window made for the form (a pane's differs) */
    WcBrushPair background;
    WcLogFont font;
    uintptr_t font_handle;   /* 0: the font name gave no LOGFONT */
    int32_t line_height;
    int32_t char_width;
    int16_t scroll_y, scroll_x;
    int16_t stored_height, stored_width;
    uintptr_t icon;
    uintptr_t cursor;
    uintptr_t wallpaper;
    void *graphs;            /* the form's graphics records */
    uint32_t flags;          /* WC_FORM_... */
    int32_t was_iconic;      /* hidden while minimised */
    char *name;              /* the screen's name: the form's DDE topic */
    uintptr_t status_window; /* its own status line, 0 when its texts go to the frame's */
} WcFormRec;

/* The window-layer record of a presentation array (request 0x404, freed by 0x405): what the
 * widgets of one array share. */
typedef struct WcArrayRec {
    int32_t own_size;     /* sizeof (WcArrayRec) */
    void *array;          /* the PiArray */
    WcFormRec *form_record;
} WcArrayRec;


typedef struct WcFieldRec {
    int32_t own_size;        /* sizeof (WcFieldRec) */
    void *array_record;      /* the driver object of the widget's presentation array */
    void *object;            /* the PiObject */
    WcFormRec *form_record;
    void *kind_data;         /* the kind's private record, with the window */
    uintptr_t window;
    void *pixmap;            /* WcBitmap named by the pixmap property, or null */
    uintptr_t saved_proc;    /* the class procedure the subclass replaced */
    WcBrushPair foreground_pair;
    WcBrushPair background_pair;
    WcColorRef foreground;
    WcColorRef background;
    DdeLinkSpec link;        /* the field's DDE link: made again with its window, gone with the record */
} WcFieldRec;

/* What the field windows tell the DDE layer, which fills the slots at start-up (null: no DDE):
 * a field's window was made (its link is made again, or its saved link restored), its text was
 * written (the server's advise loops on it are fed), its record goes (its links go with it). */
typedef struct WcFieldDdeSlots {
    void (*created)(WcFieldRec *field);
    void (*text_written)(WcFieldRec *field);
    void (*released)(WcFieldRec *field);
} WcFieldDdeSlots;
const WcFieldDdeSlots *wc_field_dde_slots(void);
void wc_field_set_dde_slots(const WcFieldDdeSlots *slots);

/* The field-data object of one request on a widget. */
typedef struct WcFieldData {
    WcFieldRec *field;
    void *screen;
    void *object;
    int32_t field_number;
    void *reference;
} WcFieldData;

/* Window procedures of native controls, filled at start-up: the Edit-child finder, the control
 * subclass, the control-child subclass, the picture procedure, the grid and tab subclasses. */
typedef struct WcSubclassProcs {
    uintptr_t procs[6];
} WcSubclassProcs;

/* The creation record of a slider. */
typedef struct WcSliderParams {
    float minimum;
    float maximum;
    int32_t decimals;
    int32_t text_height;
    uint32_t flags; /* bit 0: horizontal scale */
} WcSliderParams;

/* Fitting a requested client size into the display: frame the outer size less the client
 * (without scroll bars), the display size (compared as unsigned 16-bit values, so -1 clips
 * nothing), the stored logical size and the scroll offset decide which scroll bars need room
 * (each bar's system size less 1). *width and *height: the request in, the outer size out. */
void wc_form_fit_size(int32_t *width, int32_t *height, int32_t frame_width, int32_t frame_height,
                      int32_t display_width, int32_t display_height, int32_t stored_width,
                      int32_t stored_height, int32_t scroll_x, int32_t scroll_y, int32_t vbar_width,
                      int32_t hbar_height);

/* The 3-D look of a form: the global setting when the screen leaves it (3-D edit missing or 0),
 * else the screen's own. */
int32_t wc_form_3d_look(int32_t global_3d, int32_t screen_default, int32_t screen_on);

#ifdef __cplusplus
}
#endif

#endif
