/* Form windows on Win32: what the files of the form windows offer one another and the layer.
 * wc_form_win32.cpp makes and destroys the records and windows (requests 0x300, 0x301),
 * wc_form_state_win32.cpp shows, hides, activates, moves and sizes them, wc_form_requests_win32.cpp
 * answers the geometry and attribute requests, wc_form_wndproc_win32.cpp holds the window
 * procedures of "vntform" and "vntdlg" and the scrolling of forms. A form window's word 0 holds
 * its WcFormRec. */
#ifndef VNT_MSWIN_WC_FORM_WIN32_H
#define VNT_MSWIN_WC_FORM_WIN32_H

#include "mswin/core/forms/wc_form_rec.h"
#include "mswin/win32/wc_win32.h"

#ifdef __cplusplus
struct PiForm;
struct SmScreen;

extern "C" {

/* Screens marked by this extension are splitter cells: their windows are the splitter's. */
#define WC_SPLITTER_CELL_EXTENSION 31

inline PiForm *wc_pi_form(void *data) { return static_cast<PiForm *>(data); }
/* The form's style flags (pi_form_style_flags), 0 without a form. */
uint32_t wc_form_style_flags_of(PiForm *form);

/* The record of a presentation form, of a form window (word 0), and the window of a record. */
WcFormRec *wc_form_rec(PiForm *form);
WcFormRec *wc_form_rec_of_window(HWND window);
HWND wc_form_hwnd(const WcFormRec *record);
HWND wc_form_outer_hwnd(const WcFormRec *record);

/* Lookup kinds of wc_form_of_window and wc_find_by_window */
#define WC_FORM_BY_RECORD 100
#define WC_FORM_BY_WINDOW 101
/* The screen (wc_form_of_window) or the presentation form (wc_find_by_window) of a record
 * (kind 100) or a form window (kind 101); null for any other kind. */
void *wc_form_of_window(int kind, void *what);
void *wc_find_by_window(int kind, void *what);
/* 1 when an ancestor of the window is the MDI client. */
int mw_is_mdi_child(HWND window);

/* --- records and windows (wc_form_win32.cpp) --- */
int mw_form_data_create(void *data);
int wc_form_create_window(void *data);
int mw_form_destroy_window(void *data);
int wc_form_data_destroy(void *data);
/* Joins the form records to the font and colour services (start-up). */
void wc_form_records_install(void);
/* The form's background brush from its colour record (released first when it had one). */
void wc_form_make_background(WcFormRec *record);
void wc_form_release_background(WcFormRec *record);
/* The wallpaper named by attribute 17 (a damaged picture: none, one line naming it). */
void wc_form_load_wallpaper(WcFormRec *record);
/* The form font from attribute 0 and its metrics (the cached font released first). */
void wc_form_load_font(WcFormRec *record);
/* The 3-D look the form takes now. */
int wc_form_wants_3d(const WcFormRec *record);

/* --- show, activate, move, size (wc_form_state_win32.cpp) --- */
int mw_form_show(void *data, intptr_t show_command);
int mw_form_activate(void *data);
void mw_form_enable_owner(void);
int mw_form_move(void *data);
int mw_form_fit_size(void *data);
int mw_form_park_window(void *data);
/* The window that owns dialog forms (the frame). */
HWND wc_form_owner(void);
/* Snap to the default button, after a top-level form was first placed (wc_form_snap_win32.cpp):
 * with the system's snap setting on, a stacked dialog on top of the window stack puts the
 * pointer on its current field's control. */
void wc_form_snap_pointer(struct PiForm *form, HWND window);
/* The pointer to the centre of the control when that lies within the form window; 1 when it
 * was moved. */
int wc_form_snap_to_control(HWND form_window, HWND control);

/* --- geometry and attribute requests (wc_form_requests_win32.cpp) --- */
void wc_driver_fill_forms(WcDriverRoutines *routines);
/* The client rectangle less the scroll bars the window shows (each bar's size less 1). */
void wc_client_rect_less_bars(HWND window, RECT *rect);

/* --- field widgets (wc_field_win32.cpp) --- */
/* The window of a widget kind for a field's data: null for a kind without a row or class, a
 * class not registered yet, a style routine that declines, or a failed creation. */
HWND mw_widget_create_window(int kind, WcFieldData *data);
/* Destroys the window and frees the kind's record; a null record is ignored. */
void wc_widget_destroy_window(WcFieldRec *field);
/* Outer size; position in form coordinates (the parent form's scroll offset added); a move to
 * form coordinates (a null window is ignored). 0. */
int wc_window_get_size(HWND window, int16_t *width, int16_t *height);
int wc_window_get_position(HWND window, int16_t *x, int16_t *y);
int wc_window_move(HWND window, int x, int y);
void wc_driver_fill_fields(WcDriverRoutines *routines);
/* Requests 0x201, 0x203-0x206 on a field's edit control (wc_edit_selection_win32.cpp). */
void wc_driver_fill_edit_selection(WcDriverRoutines *routines);

/* --- window procedures and scrolling (wc_form_wndproc_win32.cpp) --- */
LRESULT CALLBACK mw_form_mdi_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK mw_form_dialog_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT mw_form_wndproc_common(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                               LRESULT(CALLBACK *default_proc)(HWND, UINT, WPARAM, LPARAM));
void mw_form_became_active(HWND window);
int wc_form_place_window(void *data);
void wc_form_set_scrollbars(HWND window, int content_width, int content_height, int always);
void wc_form_scroll_to(HWND window, int x, int y);
void wc_form_resized(HWND window);
HICON wc_form_window_icon(HWND window);

/* The graphics objects of a form are drawn by the graphics widgets once they exist; null: none. */
typedef void (*WcFormGraphsPaintFn)(WcFormRec *record, HDC dc, const RECT *update);
void wc_form_set_graphs_painter(WcFormGraphsPaintFn fn);

} // extern "C"
#endif

#endif
