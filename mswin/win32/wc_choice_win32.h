/* The widgets a user presses, picks from and types into on Win32: buttons (wc_button_win32.cpp),
 * option menus and combo boxes (wc_optmenu_win32.cpp), list boxes (wc_listbox_win32.cpp), text
 * widgets (wc_text_win32.cpp), sliders (wc_slider_win32.cpp). Their routines join the
 * widget-kind table and the driver's slots at start-up (wc_choice_widgets_install). */
#ifndef VNT_MSWIN_WC_CHOICE_WIN32_H
#define VNT_MSWIN_WC_CHOICE_WIN32_H

#include "mswin/win32/wc_form_win32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the kind table's routines and the driver slots of these widgets. */
void wc_choice_widgets_install(WcDriverRoutines *routines);

/* --- buttons --- */
void wc_buttons_install(WcDriverRoutines *routines);
int wc_button_update(WcFieldRec *field, int created);
/* The selected state of a check box, radio or toggle button (request 0x40f): the system's own
 * button is checked; an owner-drawn one keeps it in its record and is redrawn when it changes. */
int wc_button_set_held(WcFieldRec *field, int held);
void wc_button_destroy(WcFieldRec *field);
void wc_button_load_pixmaps(WcFieldRec *field);
/* Merges the colours of the button's pictures into the application palette (and takes them out
 * again on destruction). */
void wc_button_realize_palettes(WcFieldRec *field);
/* WM_PAINT of a picture static (kind 2 with a pixmap): its normal picture while the element is
 * active, else its inactive one, stretched over the client area; 1 when painted, 0 when the
 * picture is missing (the class paints). */
int wc_static_paint_picture(WcFieldRec *field, HWND window);
/* WM_DRAWITEM of a form for an owner-drawn button: 1 when drawn, 0 without a record. */
int wc_button_draw_item(const DRAWITEMSTRUCT *item);
/* The natural size of a button field in pixels; 0. */
int wc_button_natural_size(WcFieldRec *field, int char_width, int char_height, int columns, int *width, int *height);
/* Requests 0xc07 (1 set, 0 clear the default look) and 0xc08 (1 enable, 0 disable): 0, -2. */
int wc_button_set_default(intptr_t set, void *object);
int wc_button_enable(intptr_t enable, void *object);

/* --- option menus and combo boxes --- */
void wc_optmenus_install(WcDriverRoutines *routines);
/* Refills the items (drop: the list is opening); the item count. */
int wc_optmenu_fill(WcFieldRec *field, int drop);
/* Text request of an option menu: selects the item, else shows the text as the extra item. */
void wc_optmenu_put_text(WcFieldRec *field, const char *text);
/* Text request of a combo box: the smallest replacement in its edit part. */
void wc_combo_edit_replace(WcFieldRec *field, const char *text);
/* WM_COMMAND of a form from an option menu or combo box: 1 when handled. */
int wc_optmenu_command(WcFieldRec *field, int code);

/* --- list boxes --- */
void wc_listboxes_install(WcDriverRoutines *routines);
/* The rows of a list box with its record (kind 3); each answers -2 without one (the caller then
 * drives the list directly). Rows and indexes count from 0 unless said. */
/* Inserts count copies of the text before row (from 1), or deletes -count rows there. */
int wc_list_insert_delete(WcFieldRec *field, int row, int count, const char *text);
/* Replaces one item, keeping its selected state. */
int wc_list_replace_item(WcFieldRec *field, int index, const char *text);
/* Selects (1) or deselects (0) one item; only a change acts. */
int wc_list_set_item_selected(WcFieldRec *field, int index, int state);
/* Suspends (1) or resumes (0) the list's drawing, nested. A suspension while a single-selection
 * list holds the capture is skipped and so is its resume; a resume without a suspension is
 * logged and changes nothing. */
int wc_list_redraw_suspend(int state, WcFieldRec *field);
/* The top row, also while drawing is suspended. */
int wc_list_scroll_to(WcFieldRec *field, int top);
/* Rows (first -1: every visible row) to repaint: kept for the resume while drawing is
 * suspended, else repainted now. */
int wc_list_invalidate_rows(WcFieldRec *field, int first, int count);
/* Suspension depth and top saved at the first suspension, for tests and the window log. */
int wc_list_suspension(const WcFieldRec *field, int *saved_top);

/* --- text widgets (kinds 4 and 9 on the layer's own text control) --- */
void wc_texts_install(void);
/* Row request of kind 4: count lines inserted (or -count deleted) at line (from 1). 0, -2. */
int wc_text_insert_delete_lines(WcFieldRec *field, int line, int count);
/* The first occurrence shown (from 0); -1 without a window. */
int wc_text_first_visible_line(const WcFieldRec *field);
/* Request 0x425 of kind 4: the first line shown and the lines that fit, back to the field's
 * array; a word-wrapped text's lines are not its occurrences: nothing told. 0, -2. */
int wc_text_report_view(WcFieldRec *field);

/* --- drop targets: combo boxes and text widgets offer themselves to the drag-and-drop layer,
 * which fills the slot; without it nothing is registered. --- */
typedef HRESULT (*WcDropRegisterFn)(HWND window);
typedef void (*WcDropRevokeFn)(HWND window);
void wc_drop_target_set_slot(WcDropRegisterFn register_fn, WcDropRevokeFn revoke_fn);
/* 0 when the window was registered now; -1 without a slot, when it failed or was done before. */
int wc_drop_target_register(HWND window);
/* Takes back a registration made here (at the window's release); else nothing. */
void wc_drop_target_revoke(HWND window);

/* --- sliders --- */
/* Registers the slider class under the name (null: "KWOBBslider"): 0, -1. */
int mw_slider_register(const char *class_name);
/* The slider class, the kind's routines. */
void wc_sliders_install(void);
/* WM_COMMAND of a form from a slider (code 1 end of a scroll, 2 a step): 1 when handled. */
int wc_slider_command(WcFieldRec *field, int code);

#ifdef __cplusplus
}
#endif

#endif
