/* Menus, message boxes, the output window and the file boxes of the MS-Windows layer: what
 * the frame, the event loop, start-up and the exit handler call of them, and the seams the
 * tests use. */
#ifndef VNT_MSWIN_WC_DIALOGS_WIN32_H
#define VNT_MSWIN_WC_DIALOGS_WIN32_H

#include <windows.h>

#include <stdint.h>

#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/frame/wc_menu_rules.h"

struct PiMenuOp;

#ifdef __cplusplus
extern "C" {
#endif

/* --- menus (wc_menu_win32.cpp) --- */
/* What the menus ask of the presentation layer; tests put their own (a null member: the
 * layer's). build fills a driver menu from a link; prop reads an item property (code -11 the
 * index; texts as const char *); popup_build fills the popup; edit_facts tells the state of the
 * current field for the Edit entries. */
typedef struct WcMenuCallbacks {
    int (*build)(void *link, HMENU menu);
    int (*prop)(void *item, int code, intptr_t *out);
    int (*popup_build)(HMENU popup);
    WcEditFacts (*edit_facts)(void);
} WcMenuCallbacks;
void wc_menu_set_callbacks(const WcMenuCallbacks *callbacks);
/* At frame creation: the fallback menu in the MDI client, the frame's menu slots. */
void wc_menu_init(void);
/* The exit handler: every menu the layer made. */
void wc_menus_free(void);
void wc_menu_fill_routines(WcDriverRoutines *routines);
int wc_menu_insert_item(void *op);
int wc_menu_change_item(void *op);
int wc_menu_delete_item(void *op);
int wc_menu_destroy(int flag, HMENU menu);
int wc_menu_set_menubar(void *data);
int wc_menu_item_apply(struct PiMenuOp *op, int replace);
int mw_popup_menu_show(int rebuild, void *link);
/* 1 when the bar's first entry is the maximised MDI child's system menu. */
int wc_menu_has_mdi_sysmenu(HMENU menu);
int mw_menu_command(UINT id);
int mw_menu_select(WPARAM item, HMENU menu);
void mw_menu_help(WPARAM item, HMENU menu);
void wc_edit_menu_update(HMENU menu);
void mw_menu_refresh(void);
/* The facts of the current field the Edit entries follow: the callbacks', else the layer's. */
WcEditFacts wc_menu_edit_facts(void);
WcEditFacts wc_current_edit_facts(void);
/* Fills the frame's menu slots and the event loop's (wc_menu_commands_win32.cpp). */
void wc_menu_commands_install(void);
/* The record's state, for checks. */
int wc_menu_depth(void);
HMENU wc_menu_bar(void);
HMENU wc_menu_fallback(void);
HMENU wc_menu_window_list(void);

/* --- message boxes (wc_msgbox_win32.cpp) --- */
/* PI_OP_MSGBOX: kind and the PiMsgDialog. Shows the box modally, queues the answer key. 0. */
int wc_message_box(intptr_t kind, void *dialog);
/* The dialog of a box with own buttons: the pressed button's identifier, 0 when the template
 * cannot be made. When the dialog cannot be run, the text is shown with MessageBoxA and 0 is
 * answered. */
int wc_message_dialog(HWND owner, const void *dialog, const char *caption, UINT style);
INT_PTR CALLBACK wc_message_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* Seams for tests: DialogBoxIndirectParamA and MessageBoxA (null: the system's). */
typedef INT_PTR (WINAPI *WcDialogRunFn)(HINSTANCE, LPCDLGTEMPLATEA, HWND, DLGPROC, LPARAM);
typedef int (WINAPI *WcMessageBoxFn)(HWND, LPCSTR, LPCSTR, UINT);
void wc_msgbox_set_calls(WcDialogRunFn run, WcMessageBoxFn box);
/* The message box up at the moment (null when none), for the window log. */
HWND wc_msgbox_window(void);
/* The menus' and dialogs' lines of the window log. */
void wc_dialogs_log_install(void);
/* The last template handed to the dialog, for checks. */
const uint8_t *wc_msgbox_last_template(size_t *size);

/* --- the output window (wc_output_win32.cpp) --- */
/* Formats and shows a text: in the output window in screen mode, else in a message box. The
 * formatted length, -1 on failure. */
int wc_output_printf(const char *format, ...);
/* Shows the deferred text (verbatim) and empties it. */
void wc_output_flush_deferred(void);
void wc_output_destroy(void);
/* The output window's edit control, null when there is none. */
HWND wc_output_edit(void);
/* Tests: the edit control's text limit (0: the control's own). */
void wc_output_set_limit(int limit);

/* --- file boxes (wc_filebox_win32.cpp) --- */
/* 1 begins a modal system dialog, 0 ends it; answers the window active at the call. Not
 * nested. */
HWND mw_frame_disable_for_dialog(int begin);
int mw_file_box(intptr_t kind, void *request);
int mw_folder_box(void *request);
LRESULT CALLBACK mw_file_dialog_hook_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void mw_file_dialog_add_options(HWND dialog, int kind);
/* Seams for tests: the Open and Save dialogs (null: the system's). */
typedef BOOL (WINAPI *WcFileDialogFn)(LPOPENFILENAMEA);
void wc_filebox_set_calls(WcFileDialogFn open, WcFileDialogFn save);
/* What the form windows tell the dialogs once they exist (null members: nothing): the window
 * of a form's window-layer record, and the release of a mouse press still pending on the
 * screen manager's side. */
typedef struct WcDialogSlots {
    HWND (*form_window_of)(void *form_record);
    void (*mouse_release_pending)(void);
} WcDialogSlots;
void wc_dialogs_set_slots(const WcDialogSlots *slots);
HWND wc_form_window_of(void *form_record);
/* Driver slots of the boxes and the output window. */
void wc_dialogs_fill_routines(WcDriverRoutines *routines);

#ifdef __cplusplus
}
#endif

#endif
