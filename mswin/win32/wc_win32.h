/* The Win32 side of the MS-Windows layer: what its window classes and services offer one
 * another. Each file of this folder is one window class or one service; the portable rules they
 * follow are in mswin/core. Handles of WcGlobals are kept as integers there and turned into
 * their Win32 types here. */
#ifndef VNT_MSWIN_WC_WIN32_H
#define VNT_MSWIN_WC_WIN32_H

#include <windows.h>

#include <stdint.h>

#include "mswin/core/mw_bitmap.h"
#include "mswin/core/wc_driver.h"
#include "mswin/core/wc_globals.h"
#include "mswin/win32/wc_install.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Handles of the state record. */
inline HWND wc_frame_hwnd(void) { return reinterpret_cast<HWND>(wc_globals()->frame_window); }
inline HWND wc_client_hwnd(void) { return reinterpret_cast<HWND>(wc_globals()->mdi_client_window); }
inline HINSTANCE wc_instance(void) { return reinterpret_cast<HINSTANCE>(wc_globals()->instance); }

/* --- start-up and shut-down (wc_app_win32.cpp) --- */
/* PI_OP_START: data the PiStartRecord. 0, or -1 when a class or the frame cannot be made. */
int mw_startup(void *data);
/* The exit handler: takes the layer down in order. */
void mw_shutdown(void);
/* The frame placement keys, when SaveStateOnExit asks for them. */
void mw_save_window_state(HWND frame);
/* The start placement from the ini keys; 0 when the frame's placement cannot be read. */
int mw_startup_placement(HWND frame, WINDOWPLACEMENT *placement);
/* Fills the driver slots this folder serves. */
void wc_driver_fill_win32(WcDriverRoutines *routines);

/* Window classes of later parts join the registration before the frame is made. A class that
 * fails to register is not fatal (only the frame, form and dialog form classes are). */
typedef void (*WcRegisterClassFn)(HINSTANCE instance);
int wc_register_class_add(WcRegisterClassFn fn);

/* --- the frame and the MDI client (wc_frame_win32.cpp, wc_mdiclient_win32.cpp) --- */
LRESULT CALLBACK wc_frame_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK wc_mdiclient_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Creates the frame and its MDI client: 0, or -1. */
int mw_create_frame(void);
/* PI_OP_FRAME_TITLE: flag nonzero sets the title from *(const char **)data... data the text;
 * flag 0 stores the caption (maybe null) in *(char **)data. 1. */
int wc_frame_title(intptr_t flag, void *data);
int wc_mdiclient_paint_wallpaper(HWND client);
LRESULT wc_right_button_event(HWND window);
/* The wallpaper of MDIWallpaperPixmap as a device bitmap; a damaged picture gives none and
 * one line naming it. */
void mw_wallpaper_init(void);

/* --- the splash window (wc_splash_win32.cpp) --- */
void mw_splash_show(void);
void mw_splash_destroy(void);

/* --- the event loop (wc_event_win32.cpp) --- */
int wc_event_flush(intptr_t block);
/* One step: 1 when a message was handled. */
int wc_event_step(int block);
int wc_translate_key_message(MSG *message);
int mw_key_virtual_to_queue(LPARAM key_data, WPARAM virtual_key);
void mw_key_char_to_queue(LPARAM key_data, WPARAM character);
int wc_alt_mnemonic_key(WPARAM code);
int mw_msgfilter_hook_install(int install);
int wc_dialog_message_filter(MSG *message, HWND window);
/* A stand-in for GetMessageA, for tests that make it fail. Null: GetMessageA. */
typedef BOOL (WINAPI *WcGetMessageFn)(LPMSG, HWND, UINT, UINT);
void wc_event_set_get_message(WcGetMessageFn fn);
/* Where a program ending on the quit flag goes (null: exit). Tests catch it here. */
typedef void (*WcExitFn)(int status);
void wc_event_set_exit(WcExitFn fn);
/* Slots of later parts the key translation asks: the menu bar's mnemonic kind of a character
 * (0 none, 1 a bar item that opens its menu, 2 another item), and whether the current field
 * has a deletable selection. Null: 0. */
void wc_event_set_mnemonic_kind(int (*fn)(int character));
void wc_event_set_selection_deletable(int (*fn)(void));

/* --- services (wc_services_win32.cpp) --- */
void wc_timer_win32_init(void);
int wc_spawn_command(void *command_line, intptr_t hidden);
int wc_spawn_wait(const char *command_line, int show_command, int wait);
int mw_prop_atoms_create(void);
void mw_prop_atoms_delete(void);
BOOL mw_set_prop(HWND window, int index, void *value);
void *mw_get_prop(HWND window, int index);
void *mw_remove_prop(HWND window, int index);

/* --- pictures (wc_bitmap_win32.cpp) --- */
/* Draws the picture at (x, y) in its own size (StretchDIBits); 1, or 0. */
int wc_bitmap_draw(WcBitmap *bitmap, HDC dc, int x, int y);
/* Draws the picture over the client rectangle of the window. */
int wc_bitmap_draw_client(WcBitmap *bitmap, HWND window, HDC dc);
/* A device bitmap of the picture; null when it cannot be made. */
HBITMAP wc_bitmap_create_hbitmap(WcBitmap *bitmap, HDC dc);
/* The named picture as a device bitmap; null when it does not load. */
HBITMAP wc_bitmap_to_hbitmap(const char *name);
/* The wallpaper over the rectangle from the origin: centred once, or tiled. */
void wc_bitmap_center_or_tile(HBITMAP bitmap, POINT origin, const RECT *rect, HDC dc, int centred);
/* A picture named by a widget: the device bitmap, null when none. */
HBITMAP wc_widget_load_pixmap(const char *name);
/* The bitmap resources of the module become a source of pictures. */
void mw_bitmap_resources_install(void);
/* The icon of a name: an icon resource, else a picture of that name, else an .ico file. */
HICON mw_slib_find_icon(const char *name);
HICON mw_slib_find_icon_2(const char *name, int width, int height);

/* --- the window log of the GUI tests (wc_gui_log_win32.cpp) --- */
/* At the end of start-up and before each wait: one block of lines, one per window. */
void wc_gui_log_write(void);

#ifdef __cplusplus
}
#endif

#endif
