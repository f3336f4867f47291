// Form records and form windows: request 0x300 makes a form's WcFormRec (font, 3-D look,
// wallpaper, background brush, name) and then its window: an MDI child of the frame's client, a
// stand-alone pop-up, or a dialog window made modal by disabling the forms below it and the
// frame. Request 0x301 destroys the window, then the record. A form window's word 0 holds its
// record (a pointer: the classes reserve sizeof (LONG_PTR)).
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_controls_win32.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/wc_color_names.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_attr.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_memory.h"

namespace {

// Each side of a form window when it is created, at position 0, 0; mw_form_move and
// mw_form_fit_size work on the window later.
constexpr int kInitialSize = 100;
// Room for 255 characters and the terminating null.
constexpr int kTitleLength = 256;

// The title comes back as a string of its own, which both creators keep in a local so that its
// c_str stays valid until the window is created. The buffer starts empty, so a form for which
// nothing is written has an empty title.
std::string form_title_of(PiForm *form)
{
    char title[kTitleLength] = "";
    pi_form_title(form, title, sizeof title);
    return title;
}

// A null screen counts as unmarked, so callers pass form->screen without a test of their own.
bool form_marked_splitter_cell(SmScreen *screen)
{
    return screen && pi_screen_has_ext(screen, WC_SPLITTER_CELL_EXTENSION) != 0;
}

// The focus goes to a new window only while this thread holds the active window: the program
// never takes the focus from another application.
void form_take_focus(HWND window, const WcFormRec *record)
{
    HWND active = GetActiveWindow();
    if (active && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId()) {
        // The form of a hidden screen leaves the focus where it was.
        if (!(record->flags & WC_FORM_HIDDEN))
            SetFocus(window);
        return;
    }
    // No window of this thread is active. The new window becomes the thread's active one and gets
    // WM_SETFOCUS by hand, with the window that had the focus before as its wparam, as the system
    // would send it.
    HWND had_focus = GetFocus();
    SetActiveWindow(window);
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(had_focus), 0);
}

// Makes the window of a form that is no dialog. With PI_STYLE_OWN_WINDOW it is created directly
// and may be owned by the frame; otherwise the MDI client is asked to make it, so that the client
// manages it as one of its children. Null when creation fails, and then neither menu nor focus is
// touched.
HWND form_create_mdi_child(WcFormRec *record)
{
    PiForm *form = wc_pi_form(record->form);
    const std::string title = form_title_of(form);
    const uint32_t flags = wc_form_style_flags_of(form);
    HWND window = nullptr;
    if (flags & PI_STYLE_OWN_WINDOW) {
        const DWORD style = wc_form_style_bits(0x80300000u, flags, 0, nullptr);
        window = CreateWindowExA((flags & PI_STYLE_TOPMOST) ? WS_EX_TOPMOST : 0, "vntform", title.c_str(), style,
                                 0, 0, kInitialSize, kInitialSize,
                                 (flags & PI_STYLE_OWNED_BY_FRAME) ? wc_frame_hwnd() : nullptr, nullptr,
                                 wc_instance(), record);
    } else {
        // WM_MDICREATE is sent, not posted, so the structure and the title need to live only until
        // the call returns. The client's answer is the new child's handle, or null.
        MDICREATESTRUCTA create{};
        create.szClass = "vntform";
        create.szTitle = title.c_str();
        create.hOwner = wc_instance();
        create.cx = create.cy = kInitialSize;
        create.style = wc_form_style_bits(0x300000u, flags, 0, nullptr);
        create.lParam = reinterpret_cast<LPARAM>(record);
        window = reinterpret_cast<HWND>(SendMessageA(wc_client_hwnd(), WM_MDICREATE, 0,
                                                     reinterpret_cast<LPARAM>(&create)));
    }
    if (!window)
        return nullptr;
    // The last argument 0 keeps the menu's other items; only Move and Close can go, as the style
    // flags say.
    wc_form_trim_sysmenu(window, flags, 0);
    form_take_focus(window, record);
    return window;
}

// Makes the dialog window first and disables the windows below it only once it exists: a failed
// creation returns before the loop, so it leaves no form without input.
HWND form_create_dialog(WcFormRec *record)
{
    PiForm *form = wc_pi_form(record->form);
    const std::string title = form_title_of(form);
    const uint32_t flags = wc_form_style_flags_of(form);
    const DWORD style = wc_form_style_bits(0x80000080u, flags, 1, nullptr);
    HWND owner = wc_form_owner();
    DWORD ex_style = WS_EX_DLGMODALFRAME | ((flags & PI_STYLE_TOPMOST) ? WS_EX_TOPMOST : 0);
    HWND window = CreateWindowExA(ex_style, "vntdlg", title.c_str(), style, 0, 0, kInitialSize, kInitialSize,
                                  owner, nullptr, wc_instance(), record);
    if (!window)
        return nullptr;
    // With 1 as the last argument the system menu keeps at most Move and Close, which matches the
    // commands that mw_form_dialog_wndproc refuses.
    wc_form_trim_sysmenu(window, flags, 1);
    // Modal: every dialog and stand-alone form below, then the owner, stop taking input.
    for (SmScreen *screen = pi_screen_next(form->screen); screen; screen = pi_screen_next(screen)) {
        PiForm *below = pi_screen_form(screen);
        WcFormRec *below_record = below ? wc_form_rec(below) : nullptr;
        // Screens without a form or a record have no window to disable, and the window of a
        // splitter cell belongs to the splitter.
        if (!below_record || form_marked_splitter_cell(screen))
            continue;
        // Plain MDI children are passed over: they lie inside the frame, and a disabled frame
        // keeps input from its children too.
        if (pi_form_is_dialog(below) || (wc_form_style_flags_of(below) & PI_STYLE_OWN_WINDOW))
            if (HWND below_window = wc_form_outer_hwnd(below_record))
                EnableWindow(below_window, FALSE);
    }
    if (owner)
        EnableWindow(owner, FALSE);
    return window;
}

// The form font's record: the cached font of the form's LOGFONT.
HFONT form_record_font(int kind, void *record)
{
    // What the record pointer is depends on the kind: for a form it is the WcFormRec itself, for a
    // field the presentation object, whose driver_object leads to the field record and from there
    // to its form. Another kind, or a field without a record yet, gives null.
    const WcFormRec *form = nullptr;
    if (kind == WC_FONT_KIND_FORM)
        form = static_cast<WcFormRec *>(record);
    else if (kind == WC_FONT_KIND_FIELD && record)
        if (auto *field = static_cast<WcFieldRec *>(static_cast<PiObject *>(record)->driver_object))
            form = field->form_record;
    return form ? reinterpret_cast<HFONT>(form->font_handle) : nullptr;
}

int32_t form_record_background(void *, void *form_record, WcColorRef *color)
{
    auto *record = static_cast<WcFormRec *>(form_record);
    // The colour counts only while a brush was made from it. Without one the answer is 0 and the
    // caller's colour is left alone.
    if (!record || !record->background.exact_brush)
        return 0;
    *color = record->background.exact.color;
    return 1;
}

} // namespace

extern "C" {

// driver_object is the link from form to record: mw_form_data_create sets it and
// wc_form_data_destroy clears it, so outside that span the answer is null.
WcFormRec *wc_form_rec(PiForm *form) { return form ? static_cast<WcFormRec *>(form->driver_object) : nullptr; }

WcFormRec *wc_form_rec_of_window(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    // Word 0 is a record only in the two form classes, so the class is checked before the word is
    // read. A failed call leaves the name empty and a longer name is cut to 15 characters; neither
    // can match.
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "vntform") != 0 && std::strcmp(name, "vntdlg") != 0)
        return nullptr;
    return reinterpret_cast<WcFormRec *>(GetWindowLongPtrA(window, 0));
}

HWND wc_form_hwnd(const WcFormRec *record) { return record ? reinterpret_cast<HWND>(record->form_window) : nullptr; }
// wc_form_create_window stores the same handle in both window fields, and mw_form_destroy_window
// clears both.
HWND wc_form_outer_hwnd(const WcFormRec *record)
{
    return record ? reinterpret_cast<HWND>(record->outer_window) : nullptr;
}

HWND wc_form_owner(void) { return wc_frame_hwnd(); }

uint32_t wc_form_style_flags_of(PiForm *form)
{
    uint32_t flags = 0;
    if (form)
        pi_form_style_flags(&flags, form);
    return flags;
}

// The result is the PiForm behind the record. With kind 101, the handle of a control inside a form
// gives null, because its class is not a form class.
void *wc_find_by_window(int kind, void *what)
{
    WcFormRec *record = nullptr;
    if (kind == WC_FORM_BY_RECORD)
        record = static_cast<WcFormRec *>(what);
    else if (kind == WC_FORM_BY_WINDOW)
        record = wc_form_rec_of_window(static_cast<HWND>(what));
    return record ? record->form : nullptr;
}

void *wc_form_of_window(int kind, void *what)
{
    PiForm *form = wc_pi_form(wc_find_by_window(kind, what));
    return form ? pi_form_screen(form) : nullptr;
}

int mw_is_mdi_child(HWND window)
{
    HWND client = wc_client_hwnd();
    // The walk starts at the parent, so the client itself answers 0 while a control inside an MDI
    // child answers 1. For a pop-up GetParent gives the owner: a stand-alone form leads to the
    // frame, above the client, and answers 0.
    for (HWND up = window ? GetParent(window) : nullptr; up; up = GetParent(up))
        if (up == client)
            return 1;
    return 0;
}

// Without a screen the global setting alone decides; with one, the screen's default and its own
// setting are weighed too. The record must not be null.
int wc_form_wants_3d(const WcFormRec *record)
{
    PiForm *form = wc_pi_form(record->form);
    SmScreen *screen = form ? form->screen : nullptr;
    const int global = (wc_globals()->flags & 0x100u) != 0;
    if (!screen)
        return global;
    return wc_form_3d_look(global, pi_screen_3d_default(screen), pi_screen_3d_on(screen));
}

void wc_form_load_font(WcFormRec *record)
{
    // The cached font is released by its LOGFONT, so this must come before record->font is
    // cleared.
    if (record->font_handle)
        mw_gdi_release_font(&record->font);
    record->font_handle = 0;
    record->font = WcLogFont{};
    WcFontDisplay display{};
    wc_font_display_win32(&display);
    const char *font_text = pi_form_attr_str(wc_pi_form(record->form), PI_ATTR_Q_FONT);
    // Without a font text, or with one that cannot be turned into a LOGFONT, the handle stays 0
    // and form_record_font answers null for this form.
    if (font_text && mw_font_spec_to_logfont(&record->font, font_text, &display))
        record->font_handle = mw_gdi_get_font(&record->font);
    int width = 0, height = 0;
    // 0 is success here. On any other answer the record keeps the character width and line height
    // it had.
    if (mw_font_metrics(WC_FONT_KIND_FORM, record, &width, &height, nullptr) == 0) {
        record->char_width = width;
        record->line_height = height;
    }
}

void wc_form_release_background(WcFormRec *record)
{
    wc_color_brush_pair_release(wc_color_source_win32(), 1, &record->background);
}

void wc_form_make_background(WcFormRec *record)
{
    // Released before a colour is looked for: when none can be resolved, the record is left
    // without a brush and form_erase fills with the system's window colour.
    wc_form_release_background(record);
    const WcColorSource *source = wc_color_source_win32();
    const char *background = nullptr;
    int flags = 0;
    pi_form_colors(wc_pi_form(record->form), &background, &flags);
    // A form inherits its background from nothing: its own colour, else the system's. A name of
    // the colour map is painted as the colour its aliases end in, a system colour's too.
    const uint32_t own = wc_color_map_part(&background, static_cast<uint32_t>(flags), 0) &
                         ~(WC_COLOR_BG_FORM | WC_COLOR_BG_GRAPH);
    // The form's own colour is tried first, then a system colour chosen by WC_FORM_3D. That flag
    // must therefore be settled before this routine runs, as mw_form_data_create does.
    WcColorRef color = 0;
    if (!wc_color_resolve(source, background, own, nullptr, 1, 0, &color) &&
        !wc_color_resolve(source, (record->flags & WC_FORM_3D) ? "ButtonFace" : "WindowBackground",
                          WC_COLOR_BG_SYSTEM, nullptr, 1, 0, &color))
        return;
    wc_color_brush_pair_create(source, color, &record->background, 1);
}

void wc_form_load_wallpaper(WcFormRec *record)
{
    // The record owns its bitmap. The old one goes first, and with it the centred flag, so that a
    // form whose attribute is now empty ends with neither.
    if (record->wallpaper)
        DeleteObject(reinterpret_cast<HBITMAP>(record->wallpaper));
    record->wallpaper = 0;
    record->flags &= ~WC_FORM_WALLPAPER_CENTRED;
    PiForm *form = wc_pi_form(record->form);
    const char *name = pi_form_attr_str(form, PI_ATTR_Q_WALLPAPER);
    if (!name || !*name)
        return;
    // Copied, because the name is still needed for the file search and the message after the
    // bitmap routine has run.
    const std::string kept(name);
    HBITMAP bitmap = wc_bitmap_to_hbitmap(kept.c_str());
    if (!bitmap) {
        // There but damaged: the form shows without it, and one line names the file.
        if (mw_find_file_or_member(kept.c_str(), ".bmp"))
            wc_output_defer(("The wallpaper picture \"" + kept + "\" cannot be read\n").c_str());
        return;
    }
    record->wallpaper = reinterpret_cast<uintptr_t>(bitmap);
    // Centred is the default; only the tiled attribute leaves the flag off.
    if (!pi_form_attr_flag(form, PI_ATTR_Q_TILED))
        record->flags |= WC_FORM_WALLPAPER_CENTRED;
}

// Builds the record in an order the steps depend on: it is linked to the form before the font is
// loaded, and the 3-D flag is set before the background is made. Only a missing form or missing
// memory gives -1; a font, picture or colour that cannot be had still leaves a usable record.
int mw_form_data_create(void *data)
{
    PiForm *form = wc_pi_form(data);
    if (!form)
        return -1;
    // The load routines below release whatever the record already holds, so it has to start as
    // zeros.
    auto *record = static_cast<WcFormRec *>(sm_zalloc(sizeof(WcFormRec)));
    if (!record)
        return -1;
    record->own_size = sizeof(WcFormRec);
    record->form = form;
    form->driver_object = record;
    wc_form_load_font(record);
    if (wc_form_wants_3d(record))
        record->flags |= WC_FORM_3D;
    wc_form_load_wallpaper(record);
    wc_form_make_background(record);
    // The record keeps a copy of its own, which mw_form_destroy_window or wc_form_data_destroy
    // frees.
    if (form->screen && form->screen->name)
        record->name = sm_strdup(form->screen->name);
    if (form->screen && pi_screen_is_hidden(form->screen))
        record->flags |= WC_FORM_HIDDEN;
    return 0;
}

// Needs the record from mw_form_data_create and returns -1 without it. When the splitter gives no
// window for a marked cell, the form falls back to a window of its own.
int wc_form_create_window(void *data)
{
    PiForm *form = wc_pi_form(data);
    WcFormRec *record = wc_form_rec(form);
    if (!record)
        return -1;
    // A screen shown in a splitter cell gets its window in the cell, else its own.
    HWND window = form_marked_splitter_cell(form->screen) ? wc_splitter_create_pane_form(form->screen) : nullptr;
    if (!window)
        window = pi_form_is_dialog(form) ? form_create_dialog(record) : form_create_mdi_child(record);
    if (!window)
        return -1;
    // Word 0 is set only now: messages of the creation itself find no record and go by default.
    record->form_window = record->outer_window = reinterpret_cast<uintptr_t>(window);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
    const char *cursor = pi_form_attr_str(form, PI_ATTR_Q_POINTER);
    record->cursor = reinterpret_cast<uintptr_t>(wc_widget_load_cursor(cursor, nullptr));
    record->icon = reinterpret_cast<uintptr_t>(wc_widget_load_icon(window, pi_form_attr_str(form, PI_ATTR_Q_PICTURE)));
    // The hook and then the driver are told last, when word 0, the cursor and the icon are in
    // place and the record can be reached from the window.
    wc_call_app_hook(WC_APP_HOOK_FORM_MADE, window, record);
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_FORM_WINDOW, reinterpret_cast<intptr_t>(window), form->screen);
    return 0;
}

// Takes the window down but leaves the record, since WM_DESTROY still reads it through word 0.
// wc_form_data_destroy must come afterwards.
int mw_form_destroy_window(void *data)
{
    WcFormRec *record = wc_form_rec(wc_pi_form(data));
    HWND window = wc_form_outer_hwnd(record);
    // Nothing to destroy counts as success, so a second call returns 0.
    if (!record || !window || !IsWindow(window))
        return 0;
    WcGlobals *g = wc_globals();
    wc_call_app_hook(WC_APP_HOOK_FORM_GONE, window, record);
    // While this is set, a form that becomes active because this one goes does not queue a packet
    // to make its screen current (mw_form_became_active).
    g->flags |= WC_FLAG_DESTROYING;
    // WM_SETICON with 0 takes the icon off the window and returns the one it had. The record's own
    // icon is spared here because wc_form_data_destroy destroys it.
    for (WPARAM which : {WPARAM{ICON_BIG}, WPARAM{ICON_SMALL}})
        if (HICON icon = reinterpret_cast<HICON>(SendMessageA(window, WM_SETICON, which, 0)))
            if (icon != reinterpret_cast<HICON>(record->icon))
                DestroyIcon(icon);
    if (wc_splitter_remove_pane_form(window)) {
        // A pane form's cell shows its blank pane again.
    } else if (mw_is_mdi_child(window)) {
        // An MDI child has to be destroyed through its client, which then updates its list of
        // children and activates another.
        SendMessageA(wc_client_hwnd(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    } else {
        if (GetActiveWindow() == window) {
            // Activation goes to the current screen's form before this one goes.
            mw_form_enable_owner();
            // The form being destroyed may still be the current one; it is not activated again.
            if (PiForm *current = pi_screen_form(pi_current_screen()))
                if (current != data)
                    mw_form_activate(current);
        }
        DestroyWindow(window);
    }
    record->form_window = record->outer_window = 0;
    g->flags &= ~WC_FLAG_DESTROYING;
    wc_palette_release_logged_colors();
    // Cleared after freeing, because wc_form_data_destroy frees the name as well.
    sm_ffree(record->name);
    record->name = nullptr;
    return 0;
}

int wc_form_data_destroy(void *data)
{
    PiForm *form = wc_pi_form(data);
    WcFormRec *record = wc_form_rec(form);
    if (!record)
        return 0;
    if (record->font_handle)
        mw_gdi_release_font(&record->font);
    if (record->icon)
        DestroyIcon(reinterpret_cast<HICON>(record->icon));
    // The WM_DESTROY handler deletes the wallpaper and zeroes this field, so a bitmap is left
    // mainly when the record never got a window.
    if (record->wallpaper)
        DeleteObject(reinterpret_cast<HBITMAP>(record->wallpaper));
    wc_form_release_background(record);
    mw_gdi_cache_purge();
    sm_ffree(record->name);
    sm_ffree(record);
    // From here on wc_form_rec answers null for this form, and requests that arrive late find no
    // record.
    form->driver_object = nullptr;
    return 0;
}

void wc_form_records_install(void)
{
    const WcFontRecords fonts{nullptr, form_record_font};
    wc_font_set_records(&fonts);
    // Only the form background is supplied here; the other members stay zero.
    WcColorSource records{};
    records.form_background = form_record_background;
    wc_color_source_set_records(&records);
}

} // extern "C"
