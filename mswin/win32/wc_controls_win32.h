/* Native field controls on Win32 beyond their creation (wc_field_win32.cpp): the procedures that
 * subclass them (wc_control_subclass_win32.cpp), the mouse events they send to the screen
 * manager and the mapping between windows and screen objects (wc_mouse_win32.cpp), the caret
 * requests (wc_caret_win32.cpp) and the row, selection, colour and size requests of fields
 * (wc_field_rows_win32.cpp). */
#ifndef VNT_MSWIN_WC_CONTROLS_WIN32_H
#define VNT_MSWIN_WC_CONTROLS_WIN32_H

#include "mswin/win32/wc_form_win32.h"

#ifdef __cplusplus
struct SmElement;
struct SmWidget;

extern "C" {

/* --- subclass procedures (wc_control_subclass_win32.cpp) --- */
/* Installed on every field control in place of its class procedure (kept in the record). */
LRESULT CALLBACK wc_control_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Installed on the edit or list child of a combo box, slider or grid. */
LRESULT CALLBACK wc_control_child_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The common handling of both, with the procedure to continue with. */
LRESULT wc_control_message(WNDPROC saved, WcFormRec *form, WcFieldRec *field, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam);
/* The first row a control shows: list box top index (kind 3), first visible line (kind 4), else -1. */
int wc_control_first_row(const WcFieldRec *field, int kind);
/* The colours a field control is drawn with (WM_CTLCOLOR...): the text colour into the device
 * context, the background brush as the answer (the fallback without one); option menus and combo
 * boxes that are tab-protected show grey text. */
LRESULT wc_field_colors(HDC dc, const WcFieldRec *field, LRESULT fallback);
/* Fills the layer's table of subclass procedures (start-up; again is harmless). */
void wc_control_procs_install(void);

/* --- mouse events and windows of objects (wc_mouse_win32.cpp) --- */
/* A field control's mouse message as the screen manager's mouse event; field null: a tab
 * control. */
void wc_mouse_event(WcFormRec *form, WcFieldRec *field, HWND window, UINT message, WPARAM wparam, int x, int y);
/* A form window's own mouse message (x, y in its client area): 1 when an event was sent; a
 * point outside the form's grid sends nothing (a right press still posts its click). */
int wc_form_mouse_message(HWND window, UINT message, WPARAM wparam, int x, int y);
/* The status control's mouse message: the control tells the part and the message (WM_USER+103);
 * the event has row 255 and the part as its column. 1. */
int wc_mouse_event_from_control(HWND window);
/* The idle check: when the left button is up and a press is pending, a release is sent. */
void wc_mouse_release_pending(void);
/* When a press is pending: clears it and sends a release holding only the current form. */
void wc_mouse_send_release(void);

typedef struct WcWindowClass {
    HWND window;
    int control_class;  /* WC_WINDOW_... or the negative id */
    int record_class;   /* 0 form, 2 presentation object, 8 label, 13 other */
    void *record;       /* the layer's record of the window, or null */
    void *object;
    SmWidget *widget;
    int element_index;  /* of the element in its widget, from 0 */
} WcWindowClass;
void wc_classify_window(HWND window, WcWindowClass *out);
/* Remembers the control id of the first MDI child made; later calls change nothing. */
void wc_note_first_mdi_id(HWND window);
/* The element of a field control (positive id with a record), null otherwise; its widget. */
SmElement *wc_field_of_control(HWND window);
SmWidget *wc_widget_of_control(HWND window);

/* --- caret (wc_caret_win32.cpp) --- */
/* A caret of that size in the window: a bitmap filled with the background brush, inverted when
 * the background is dark, while the application palette is in use; else a plain one. */
void wc_caret_create(HBRUSH background, COLORREF background_color, HWND window, int width, int height);
/* True when the field's control holds a non-empty edit selection. */
int wc_edit_has_selection(HWND window, int kind);
void wc_driver_fill_caret(WcDriverRoutines *routines);

/* --- window access for applications (wc_window_access_win32.cpp, vnt/sm_mw.h) --- */
/* Installs the script functions of the window access (start-up). */
void wc_window_access_install(void);
/* The window that stands for a graphics object's window-layer record (a grid's control window,
 * else its own), filled by the graphics widgets; without it boxes have no window to hand out. */
typedef HWND (*WcGraphRecordWindowFn)(void *graph_record);
void wc_window_access_set_graph_slot(WcGraphRecordWindowFn fn);

/* --- field records (wc_field_win32.cpp) --- */
/* The field's foreground and background brush pairs from its object's colours (the old ones
 * released first). */
void wc_field_make_brushes(WcFieldRec *field);
/* The control's text from the field's display text (a text control's line length first). */
void wc_field_text_update(WcFieldRec *field);

/* The widget layer's application hook (codes 1005-1008: form and widget windows made and
 * destroyed), null when none; never installed by this runtime, set by an application. */
#define WC_APP_HOOK_FORM_MADE 1005
#define WC_APP_HOOK_FORM_GONE 1006
#define WC_APP_HOOK_WIDGET_MADE 1007
#define WC_APP_HOOK_WIDGET_GONE 1008
typedef void (*WcAppHookFn)(int code, HWND window, void *record);
void wc_set_app_hook(WcAppHookFn hook);
void wc_call_app_hook(int code, HWND window, void *record);

/* The changes of a control after it was made: text again, justification, attributes,
 * word-wrapped ranges and lines, cells of a pixel size, the help-hook entry
 * (wc_field_requests_win32.cpp). */
void wc_driver_fill_field_requests(WcDriverRoutines *routines);

/* --- rows, selection state, colours and sizes (wc_field_rows_win32.cpp) --- */
void wc_driver_fill_field_rows(WcDriverRoutines *routines);
/* Lengths in pixels (0xc05) and natural sizes (0xc15) (wc_field_units_win32.cpp). */
void wc_driver_fill_field_units(WcDriverRoutines *routines);

} // extern "C"

#include <string>
struct PiObject;
/* A control's label: the element's display text without its trailing blanks, every "&" doubled
 * and one put before the mnemonic character the widget's mnemonic edit names. */
std::string wc_field_text_escaped(PiObject *object);
#endif

#endif
