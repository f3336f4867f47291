/* The one state record of the MS-Windows layer. Every Part of the layer keeps its long-lived
 * state here (or in a record this one points to); the presentation layer holds its address as
 * the driver state. Handles and pointers are pointer-sized fields, so the record is the same on
 * 32- and 64-bit builds as far as our own code reads it; only this program reads it in memory.
 * The record has no code of its own beyond the quit request and the output text kept for the
 * output window. */
#ifndef VNT_MSWIN_WC_GLOBALS_H
#define VNT_MSWIN_WC_GLOBALS_H

#include <stdint.h>

#include "mswin/core/driver/wc_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* State flags */
#define WC_FLAG_QUIT 0x1u                /* a quit was requested; cleared by the exit handler */
#define WC_FLAG_WAIT_CURSOR 0x4u         /* the wait cursor is on */
#define WC_FLAG_3D 0x300u                /* 3-D look, both bits set unless the key 3D says no */
#define WC_FLAG_WALLPAPER_CENTRED 0x400u /* the wallpaper is centred, not tiled */
#define WC_FLAG_KEEP_IN_MDI 0x800u       /* windows stay inside the MDI client */

typedef struct WcGlobals {
    int32_t own_size;
    WcAppTimer *timer;        /* the application timer's record */
    void *output_window;      /* the message output window's record */
    void *checkmark_metrics;  /* check-mark sizes */
    void *subclass_procs;     /* subclass window procedures of native controls */
    void *palette;            /* the palette record */
    void *menu_state;         /* the menu record of the layer */
    void *pi_globals;         /* the presentation layer's globals, set when connecting */
    char *app_name;           /* ini name without extension until FrameTitle replaces it */
    char *frame_caption;      /* null unless FrameTitle is set */
    char *ini_path;           /* ini file name, ".ini" added when it had no extension */
    char *help_file_path;     /* "Vantorell Help" HelpFile, null when not set */
    char *editor_help_path;   /* "Vantorell Help" EditorHelpPath with "/" for "\" */
    int32_t show_command;     /* as the program entry received it */
    uintptr_t wallpaper_bitmap;
    uintptr_t frame_window;
    uintptr_t mdi_client_window;
    uintptr_t status_window;
    uintptr_t splash_window;
    void *splash_bitmap;
    uintptr_t option_button_windows[2];
    void *open_file_dialog;
    uintptr_t frame_menu;
    uintptr_t popup_menu;
    uintptr_t accelerators;
    uint32_t flags;           /* WC_FLAG_... and the other Parts' bits */
    uintptr_t default_font;
    uintptr_t app_icon;
    uintptr_t arrow_cursor;
    uintptr_t wait_cursor;    /* override cursors while switched on, else 0 */
    uintptr_t help_cursor;
    char *filebox_filters;
    int32_t filebox_filters_length;
    int32_t move_threshold;   /* pixels a press moves before a drag starts */
    uintptr_t mdi_client_proc;
    void *drop_target;
    void *drag_state;
    uintptr_t instance;
    uintptr_t prev_instance;
    uintptr_t msgfilter_hook;
    uintptr_t display_ic;     /* information context on the display */
    uintptr_t resource_instance;
    uint16_t atoms[3];        /* "extoff", "fncoff", "edioff" */
    void *dde_state;
    void *dde_aliases;
    intptr_t dde_words[4];
    intptr_t drag_drop_words[4];
    uintptr_t tooltip_window;
    int32_t palette_in_use;   /* 1 while the application palette exists */
    const WcTimerOps *timer_ops; /* the window system's timer the application timer runs on */
    const struct WcColorSource *color_source; /* the window system's colours, set by the glue */
} WcGlobals;

/* The layer's one record (never null). */
WcGlobals *wc_globals(void);

/* PI_OP_QUIT: sets the quit flag; the event loop ends the program after the message in hand. */
int wc_request_quit(void);

/* Text waiting for the output window: error texts that arrive before it can show them. The
 * text stays until taken; wc_output_deferred reads it ("" when none). */
void wc_output_defer(const char *text);
const char *wc_output_deferred(void);
void wc_output_clear(void);

/* Frees the texts of the record and clears it (tests, and the end of the exit handler). */
void wc_globals_reset(void);

#ifdef __cplusplus
}
#endif

#endif
