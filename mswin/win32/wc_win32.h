/* The Win32 side of the MS-Windows layer: what its window classes and services offer one
 * another. Each file of this folder is one window class or one service; the portable rules they
 * follow are in mswin/core. Handles of WcGlobals are kept as integers there and turned into
 * their Win32 types here. */
#ifndef VNT_MSWIN_WC_WIN32_H
#define VNT_MSWIN_WC_WIN32_H

#include <windows.h>
#include <commdlg.h>

#include <stdint.h>

#include <string>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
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
/* What the frame hands to the menus and toolbars once they exist (each may be null): a
 * WM_COMMAND (non-zero: handled), WM_INITMENU, WM_MENUSELECT (non-zero: handled), help on the
 * highlighted entry (the remembered item word and menu), a toolbar's WM_NOTIFY (non-zero:
 * handled). */
typedef struct WcFrameMenuSlots {
    int (*command)(WPARAM wparam);
    void (*init_menu)(HMENU menu);
    int (*select)(WPARAM item, HMENU menu);
    void (*menu_help)(WPARAM item, HMENU menu);
    int (*toolbar_notify)(int id, NMHDR *header);
} WcFrameMenuSlots;
void wc_frame_set_menu_slots(const WcFrameMenuSlots *slots);
/* The slots in force: each part fills its own members. */
WcFrameMenuSlots *wc_frame_menu_slots(void);
/* Closes an open drop-down list of the focus window; the answer of closing it, else 0. */
LRESULT wc_close_focus_dropdown(HWND window);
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
/* Installs the filter the event loop calls with each message and value before its own
 * translation (a nonzero answer: handled); a null filter removes it. Answers the filter. */
void *sm_mw_install_msg_callback(void *filter, void *value);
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
/* A device bitmap of the named picture at that size (0 by 0: its own), its colours taken into the
 * application palette and drawn through it; null when the picture cannot be loaded. */
HBITMAP wc_bitmap_create_sized(int width, int height, const char *name);
/* With the application palette in use: take (1) a reference on every colour of the picture's
 * table, or give one back (0) on the palette entry nearest to each. */
void wc_bitmap_realize_palette(WcBitmap *bitmap, int take);
/* The wallpaper over the rectangle from the origin: centred once, or tiled. */
void wc_bitmap_center_or_tile(HBITMAP bitmap, POINT origin, const RECT *rect, HDC dc, int centred);
/* A picture named by a widget: the device bitmap, null when none. */
HBITMAP wc_widget_load_pixmap(const char *name);
/* The bitmap resources of the module become a source of pictures. */
void mw_bitmap_resources_install(void);
/* The icon of a name: an icon resource, else a picture of that name, else an .ico file. */
HICON mw_slib_find_icon(const char *name);
HICON mw_slib_find_icon_2(const char *name, int width, int height);

/* --- the brush and font cache on GDI (wc_gdi_cache_win32.cpp) --- */
/* Installs GDI's object functions under the cache (start-up). */
void mw_gdi_cache_win32_install(void);

/* --- fonts on the display (wc_font_win32.cpp) --- */
struct WcFontDisplay;
/* The display's answers to the font-name rules (mswin/core/mw_font_logfont.h). */
void wc_font_display_win32(struct WcFontDisplay *display);
/* PI_OP_DEFAULT_FONT: the layer's default font, a stock font or one from the cache. 0. */
int mw_default_font_init(void);
/* Lookup kinds of mw_get_widget_font and mw_font_metrics: a field's presentation object, a
 * form's, an array's or a label's window-layer record, or (metrics only) a font handle. */
#define WC_FONT_KIND_FIELD 2
#define WC_FONT_KIND_FORM 100
#define WC_FONT_KIND_HANDLE 102
#define WC_FONT_KIND_ARRAY 103
#define WC_FONT_KIND_LABEL 104
/* The widget records' fonts, until the widget records exist: the record's own font and that of
 * its form record (null when none). */
typedef struct WcFontRecords {
    HFONT (*own_font)(int kind, void *record);
    HFONT (*form_font)(int kind, void *record);
} WcFontRecords;
void wc_font_set_records(const WcFontRecords *slots);
/* The font a widget uses: its own, its form's, else the default font (null only without one). */
HFONT mw_get_widget_font(int kind, void *record);
/* Character width, line height and widest character (each may be null): 0, or -2 without a
 * font (the outputs untouched). */
int mw_font_metrics(int kind, void *record, int *char_width, int *line_height, int *widest);
/* PI_OP_DEFAULT_CHAR_SIZE: two 16-bit values, the default font's character width and line
 * height. 0. */
int wc_default_char_size(void *data);
/* Font-list entries handed to the screen manager one by one: entry number and index from 0; a
 * non-zero answer ends the handing over. */
typedef int (*WcFontEnumFn)(int entry, int index);
/* The display's families (device fonts left out), each as an entry with its face name: the
 * number of families. */
int mw_font_families_enumerate(WcFontEnumFn callback);
/* The sizes of the face of an entry's font name (the application font when it has none), each
 * as an entry with its size: -1 for a face without fonts, 0 for a scalable face, else the
 * number of sizes. */
int mw_font_sizes_enumerate(int entry, WcFontEnumFn callback);
/* PI_OP_FONT_ENUM: argument 0 the families, else the sizes of that entry; data the callback. */
int wc_font_enumerate(intptr_t argument, void *data);

/* --- override cursors (wc_cursor_win32.cpp) --- */
/* A cursor resource of the resource instance; null when there is none of that name. */
HCURSOR wc_load_cursor_by_name(const char *name);
/* PI_OP_WAIT_CURSOR: 1 on, 0 off (anything else, or the current state, changes nothing); the
 * previous state. */
int wc_cursor_set_wait(intptr_t state);
/* PI_OP_HELP_CURSOR: 1 on ("vnthelp", else the system's help cursor), 0 off. 0. */
int wc_cursor_set_help(intptr_t flag);
/* On WM_SETCURSOR: sets the help or else the wait cursor and answers 1; 0 when neither is on
 * (the window sets its own). */
int wc_cursor_apply_override(void);

/* --- help (wc_help_win32.cpp) --- */
/* The help hook: WinHelp on the ini file's help file for a help text (null the index, two
 * blanks the contents, a number its context, else a keyword). 0, or -1 without a help file or
 * when WinHelp fails. */
int sm_mw_winhelp_hook(const char *text);
/* PI_OP_HELP_SHOW: the installation's "\docs\index.htm" in the shell, or "Help files not
 * installed."; a PiHelpRequest whose topic is "SM_RESERVED_QUIT_TAG" is ignored. 0. */
int mw_html_help(void *data);
/* The frame's message for help on the highlighted menu entry, and the second filter code
 * (beside MSGF_MENU) whose F1 keys are looked at. */
#define WC_MSG_MENU_HELP 0x464
#define WC_MSGF_HELP_KEYS 0x1064
/* F1 inside menus and dialogs, from the message-filter hook: in a menu it asks the frame for
 * help; non-zero (swallow it) for Shift+F1 without Ctrl while there is a help file. */
int mw_msgfilter_help(const MSG *message, int code);
/* Help on a form (its window-layer record) or a field of it: the text given, else the field's
 * help edit, else the form's; WinHelp for a text found or a form given. 0, or -1. */
int wc_help_request(void *form_record, int field, const char *text);
/* The form records' answers for help, until form windows exist: the screen of a form record
 * and the help edit of its field (null: none). */
typedef struct WcHelpRecords {
    void *(*screen_of)(void *form_record);
    const char *(*field_help)(void *form_record, int field);
} WcHelpRecords;
void wc_help_set_records(const WcHelpRecords *records);
/* Stand-ins for WinHelpA and the shell's opening of a file, for tests; null: the system's. */
typedef BOOL (*WcWinHelpFn)(HWND window, const char *file, UINT command, ULONG_PTR data);
typedef void (*WcShellOpenFn)(HWND owner, const char *file);
void wc_help_set_calls(WcWinHelpFn help, WcShellOpenFn open);

/* --- 3-D frames, text extents and metrics (wc_draw3d_win32.cpp) --- */
/* The four 3-D colours and brushes (WC_3D_... of mswin/core/wc_edge3d.h): made when the classes
 * are registered, made again on a system colour change, deleted by the exit handler. */
void mw_3d_init(void);
void mw_3d_syscolor_change(void);
void mw_3d_free(void);
COLORREF mw_3d_color(int index);
HBRUSH mw_3d_brush(int index);
/* One-pixel frames just outside the rectangle; etched sides: 1 top and bottom, 2 left and right. */
void mw_draw_3d_raised_frame(HDC dc, const RECT *rect);
void mw_draw_3d_sunken_frame(HDC dc, const RECT *rect);
void mw_draw_3d_etched_frame(HDC dc, const RECT *rect, int sides);
/* WM_CTLCOLOR answers in the face colour: sets the background, answers the face brush. */
HBRUSH mw_3d_face_ctlcolor(HDC dc);
/* The extent of the first count characters, with one tab stop when tab_width is not 0; 0 for a
 * negative count. */
int wc_text_extent(HDC dc, const char *text, int count, SIZE *size, int tab_width);
/* The character index nearest to the pixel offset x, measured in the context's font. */
int wc_text_char_at_x_dc(HDC dc, int x, const char *text, int count, int tab_width);
/* Fills the check-box metrics of the state record (once, at start-up). */
void wc_checkmark_metrics(void);
BOOL mw_bitmap_size(HBITMAP bitmap, int *width, int *height);
/* A system bitmap (OBM_...); the caller deletes it. */
HBITMAP mw_load_system_bitmap(int identifier);
/* Adds n to the bottom or right edge (scroll bars into a client rectangle); answers the rectangle. */
RECT *mw_rect_grow_bottom(RECT *rect, int n);
RECT *mw_rect_grow_right(RECT *rect, int n);

/* --- the screen print (wc_print_win32.cpp) --- */
/* What sm_mw_PrintScreen prints: the MDI client, the current form's drawing area with its
 * border, the frame with its border; any other value the form's drawing area alone. */
#define WC_PRINT_MDI_CLIENT 1
#define WC_PRINT_FORM_FRAMED 2
#define WC_PRINT_FRAME 3
/* Script-callable as "sm_mw_PrintScreen(i,i,i,i)". dialog non-zero shows the print dialog, else
 * the default printer. Non-zero after printing; 0 on failure or cancel; PDERR_NODEVICES or
 * PDERR_NODEFAULTPRN when there is no printer (all three silent). */
int sm_mw_PrintScreen(int what, int dialog);
/* A picture file as an OLE picture (script "sm_com_load_picture(s,i,i)"): the COM object id;
 * -4 when the picture cannot be loaded, -2 when no picture object can be made (the reason in
 * the COM status). A width or height of 0: the picture's own size. */
int sm_com_load_picture(const char *name, int width, int height);
/* Installs the layer's script functions sm_com_load_picture and sm_mw_PrintScreen (start-up). */
void wc_layer_functions_install(void);
/* Prints the window onto the page, scaled to the paper; 1, or 0 after a message. */
int wc_print_screen_dib(HDC printer, int what);
/* A picture of the window as a DIB (the header with its colour table, and the rows). */
typedef struct WcScreenDib {
    BITMAPINFO *info;
    void *bits;
    int width;
    int height;
} WcScreenDib;
/* Copies the window's area (what as above) at the screen's depth, or at bits (1, 4, 8 or 24)
 * when not 0: null, or the message telling what failed (nothing is then kept). */
const char *wc_screen_dib_capture(HWND window, int what, int bits, WcScreenDib *dib);
void wc_screen_dib_free(WcScreenDib *dib);
/* A stand-in for PrintDlgA and CommDlgExtendedError, for tests: TRUE, or FALSE with the
 * extended error. Null: the system's dialog. */
typedef BOOL (*WcPrintDialogFn)(LPPRINTDLGA request, DWORD *error);
void wc_print_set_dialog(WcPrintDialogFn fn);
/* The current form's drawing area, until form windows exist; null: none. */
void wc_print_set_drawing_area(HWND (*fn)(void));

/* --- the tooltip control (wc_tooltip_win32.cpp) --- */
/* The tooltip property of the widget a window shows (id: the tool's identifier, for tab cards
 * and grid columns); null when it has none. Filled by the widget windows; null: no texts. */
typedef const char *(*WcTooltipTextFn)(HWND window, UINT_PTR id);
void wc_tooltip_set_text_source(WcTooltipTextFn fn);
/* The last text given to the tooltip control, its line breaks as they were handed over ("" before any). */
const char *wc_tooltip_last_text(void);
/* Made once (start-up, with the frame), destroyed by the exit handler. */
HWND wc_tooltip_create(void);
void wc_tooltip_destroy(void);
/* PI_OP_TOOLTIP_STYLE: the low 16 style bits into *(int32_t *)data; 1, or 0 without a control. */
int wc_tooltip_get_style(void *data);
/* PI_OP_TOOLTIP_ACTIVATE: the low 16 style bits replaced. 1. */
int wc_tooltip_activate(intptr_t bits);
/* The window and its descendants as tools (the plain form does not subclass the descendants). */
void wc_tooltip_add_window_tree(HWND window);
void wc_tooltip_add_window_tree_plain(HWND window);
void wc_tooltip_remove_window_tree(HWND window);
void wc_tooltip_remove_tab_tools(HWND tab_control);
/* TTN_NEEDTEXTA/W for a visible window: the text with "%N" as line breaks (kept by the layer,
 * bounded), the widest line as the maximum tip width. 1 when a text was given. */
int wc_tooltip_need_text(HWND window, NMHDR *notification);

/* --- icons and cursors of forms (wc_icon_win32.cpp) --- */
/* The first image of an .ico file; null when there is none or it is unsound. */
HICON wc_load_icon_file(const char *name);
/* A resource of that name, else a picture library's, else an .ico file; null when none. */
HICON wc_load_icon_by_name(const char *name);
/* The icon of a form's icon attribute (an IDI_ name or a name to load; the stock icon without
 * one or when it cannot be read, with one line naming a damaged file), set as the window's
 * small and big icon when a window is given. */
HICON wc_widget_load_icon(HWND window, const char *attribute);
/* The cursor of a form's cursor attribute: the arrow without one; an IDC_ name; a resource or
 * a cursor file; a name that gives none keeps current (a damaged file: one line naming it). */
HCURSOR wc_widget_load_cursor(const char *attribute, HCURSOR current);

/* --- form windows (wc_form_sysmenu_win32.cpp) --- */
/* The window's system menu from the last item to the first: Move goes with style flag 0x20,
 * Close (and the item then at its place) with 0x10; a dialog keeps nothing else. */
void wc_form_trim_sysmenu(HWND window, uint32_t style_flags, int dialog);

/* --- the application palette and colours (wc_palette_win32.cpp) --- */
struct WcColorSource;
/* The window system's colours: system colours, the palette, the display's nearest colour. */
const struct WcColorSource *wc_color_source_win32(void);
/* The answers of the form and graphics records (their backgrounds) joined to it; null: none. */
void wc_color_source_set_records(const struct WcColorSource *records);
/* 0; -14 when the display has no palette; -1 out of memory; -7 when it cannot be made. */
int mw_palette_create(void);
int wc_palette_in_use(void);
HPALETTE wc_palette_handle(void);
COLORREF mw_palette_add_color(int red, int green, int blue);
/* The colour of a triple with one reference taken (and one of its shade): RGB without a palette. */
COLORREF wc_palette_get_color(int red, int green, int blue, int shade);
COLORREF mw_palette_shade_color(COLORREF color);
void wc_palette_ref_color(COLORREF color, int shade);
void wc_palette_release_color(COLORREF color, int shade);
/* Logged: the reference goes when the next form window is destroyed (release_logged). */
void wc_palette_release_color_logged(COLORREF color, int shade);
void wc_palette_release_logged_colors(void);
COLORREF wc_palette_map_color(COLORREF color);
/* The palette-index colour of the entry nearest to an RGB colour (the colour itself without a palette). */
COLORREF mw_palette_nearest_used(COLORREF color);
/* For checks: an entry's count (0 free, -1 claimed, else references); 0 for other colours. */
int mw_palette_entry_count(COLORREF color);
/* Selects and realises the palette: the previous one, null without a palette. */
HPALETTE wc_palette_select(HDC dc);
int wc_palette_query_new(HWND window);
void wc_palette_changed(HWND changer, HWND own);
void wc_palette_destroy(void);
/* PI_OP_GRAPH_COLORS: boxes and lines through the graphics objects' answer; else -14. */
int wc_graph_color_request(void *data);
void wc_graph_set_query_colors(int (*fn)(void *request));
/* A grid cell's colour texts as brushes and colours (empty texts leave their outputs): 0 when
 * the cell has neither, else 1 and mode 2. */
int wc_widget_color_brushes(const char *foreground, const char *background, HBRUSH *fg_brush,
                            COLORREF *fg_color, HBRUSH *bg_brush, COLORREF *bg_color, int *mode);

/* --- the class library inside the layer (mw_classlib_win32.cpp) --- */
void mw_classlib_init(HINSTANCE instance, int show_command, HWND frame_window, const char *title);
void mw_classlib_term(void);
void mw_statusbar_attach(HWND status);
/* Nonzero when the status window's message was taken by its bar object. */
int mw_statusbar_route_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* WM_SIZE of the frame: the bars are placed; `rect` is left as the MDI client's area. */
void mw_frame_reposition_bars(RECT *rect);
void mw_frame_syscolor_change(void);
/* Nonzero: the message is consumed and not dispatched. */
int mw_pretranslate_filter(MSG *message);
HWND mw_tooltip_control(void);
int mw_app_update_edit_cmd(UINT id, int currently_disabled, int *disabled);

/* --- the frame's status line (wc_statusline_win32.cpp) --- */
/* Start-up step: the status window, null when it cannot be made. */
HWND mw_statusline_create(void);
int wc_statusline_layout(intptr_t flag);
void wc_statusline_set_indicator(UINT virtual_key);
int wc_statusline_set_text(intptr_t form, void *data);
void wc_statusline_frame_resize(const RECT *rect);

/* --- toolbars (mw_toolbar_win32.cpp) --- */
/* Sets and toolbars (handles: the set's first toolbar). */
void *mw_toolbar_new_set(void);
void *mw_toolbar_new(void *set, const char *name);
void mw_toolbar_make_current(void *set);
void mw_toolbar_clear_current(void);
void mw_toolbar_destroy_set(void *set);
/* Items: the identifier word holds the command identifier (1000 + item index) high and the
 * edit type (21 to 26, else 0) low. 1, or 0 when nothing was added. */
int mw_toolbar_add_item(uint32_t style, void *set, const char *toolbar_name, int position, int command_id,
                        int edit_type, const char *const pictures[4], const char *tooltip, const char *label);
int mw_toolbar_add_separator(void *set, const char *toolbar_name, int position, int identifier);
int mw_toolbar_add_action(void *set, const char *toolbar_name, int position, int active, int indicator,
                          uint32_t identifier, const char *active_picture, const char *armed_picture,
                          const char *hot_picture, const char *inactive_picture, const char *tooltip,
                          const char *label);
int mw_toolbar_add_toggle(void *set, const char *toolbar_name, int position, int active, int indicator,
                          uint32_t identifier, const char *active_picture, const char *armed_picture,
                          const char *hot_picture, const char *inactive_picture, const char *tooltip,
                          const char *label);
void mw_toolbar_remove_item(void *set, int index);
void mw_toolbar_set_item_pictures(void *set, int index, const char *active, const char *armed, const char *hot,
                                  const char *inactive);
void mw_toolbar_set_item_label(void *set, int index, const char *text);
void mw_toolbar_set_item_tooltip(void *set, int index, const char *text);
void mw_toolbar_set_item_active(void *set, int index, int flag);
void mw_toolbar_set_item_indicator(void *set, int index, int flag);
void mw_toolbar_store_flags(int word);
/* Settings 3232-3237 by toolbar name: -18 done, -2 another code, -1 no record. */
int mw_toolbar_get_setting(const char *name, intptr_t code, void *out);
int mw_toolbar_set_setting(const char *name, intptr_t code, void *in);
void *mw_toolbar_set_visible(const char *name, int show);
void *mw_toolbar_set_floating(const char *name, int x, int y);
/* PI_OP_TOOLBAR_IDLE: the changed records applied, the others refreshed from the windows. 0. */
int mw_toolbar_idle_update(void);
/* The event loop's idle step: button states (the edit actions from the frame menu). */
void mw_toolbar_idle_cmdui(void);
/* The frame's WM_NOTIFY: non-zero when handled. */
int mw_toolbar_notify(int id, NMHDR *header);
/* The driver's toolbar operations of the menus (PI_OP_TOOLBAR_CREATE ... OPTIONS). */
int mw_toolbar_create(void *data);
int mw_toolbar_destroy(void *data);
int mw_toolbar_set_current(void *data);
int mw_toolbar_add_button(void *data);
int mw_toolbar_remove_button(void *data);
int mw_toolbar_update_button(void *data);
int mw_toolbar_set_flags(intptr_t word);
void mw_toolbar_floating_syscolor(void);
/* For checks: live toolbar objects, the current set, a toolbar's window and the next of its set. */
int mw_toolbar_live_count(void);
void *mw_toolbar_current_set(void);
HWND mw_toolbar_window(void *toolbar);
void *mw_toolbar_next(void *toolbar);
/* The exit handler's step: no set is current any more. */
void mw_toolbar_shutdown(void);
void mw_toolbar_fill_win32(WcDriverRoutines *routines);

/* --- splitter windows (wc_splitter_win32.cpp) --- */
/* What the splitters need of the form windows (each may be null): a form's window (null: none
 * yet), the destruction of a form's own window when its screen turns out to sit in a splitter
 * cell, and the activation of the form a window shows. */
typedef struct WcSplitterForms {
    HWND (*form_window)(void *form);
    void (*destroy_form_window)(void *form);
    void (*activate_form)(HWND window);
} WcSplitterForms;
void wc_splitter_set_forms(const WcSplitterForms *slots);
LRESULT CALLBACK wc_splitter_child_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK wc_splitter_pane_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The window of a screen shown in a splitter cell (it replaces the cell's blank pane); null when
 * the screen is in no presented cell or the window cannot be made. */
HWND wc_splitter_create_pane_form(void *screen);
/* A pane form's window destroyed and a blank pane put back: 1, or 0 when the window is no pane
 * (the caller destroys it itself). */
int wc_splitter_remove_pane_form(HWND window);
/* 1 when the window is a pane form: its splitter sizes and places it with its cell. */
int wc_splitter_is_pane_form(HWND window);
/* Registers "SmSplitterBlankPane" and installs the presentation layer's splitter hook. */
void wc_splitter_register_class(HINSTANCE instance);
/* The row or column at a position of a driver splitter's client area; -1 outside. */
int wc_splitter_row_at(void *splitter, int y);
int wc_splitter_col_at(void *splitter, int x);
HWND wc_splitter_window(void *splitter);
void wc_splitter_fill_win32(WcDriverRoutines *routines);
/* The splitter windows and their panes join the window log (wc_splitter_log_win32.cpp). */
void wc_splitter_log_install(void);

/* A fault nobody handles prints its code and call stack on the error output and ends the
 * process (wc_crash_win32.cpp). */
void wc_crash_report_install(void);

/* --- scroll bars of scrolling arrays (wc_array_bar_win32.cpp) --- */
/* Before each wait: every scrolling array that shows as a control per element gets a
 * "SCROLLBAR" control beside it (one per synchronised ring), set to its occurrences. */
void wc_array_bars_update(void);
/* A form window's WM_VSCROLL from a control: 1 when the control is an array's bar (the scroll
 * is queued for the screen manager), 0 for another control. */
int wc_array_bar_scroll(HWND form, HWND bar, int code);

/* --- the window log of the GUI tests (wc_gui_log_win32.cpp) --- */
/* At the end of start-up and before each wait: one block of lines, one per window. */
void wc_gui_log_write(void);
/* Later parts add their windows to each block: a source appends its lines; one line per
 * window is what wc_gui_log_window writes. */
typedef void (*WcGuiLogSource)(std::string &out);
int wc_gui_log_add_source(WcGuiLogSource source);
void wc_gui_log_window(std::string &out, const char *what, HWND window);

#ifdef __cplusplus
}
#endif

#endif
