// Display labels on Win32: one "static" window each, child of its form window, with the
// window-layer record WcLabelRec (requests 0x502 and 0x503) hanging on it as the "extoff"
// property. The window is made by 0x500, placed and shown by 0x505 and 0x506, refreshed by
// 0x507, and taken down by 0x501. Its own procedure paints the label's picture, or its text in
// the label's font and colours, over the label's background (or its form's).
//
// Order: record before window, window before record on the way out. A window kept by 0x501
// (its form is going and takes it along) gets its class procedure back first, so that nothing
// reaches the record once 0x503 has freed it.
#include "mswin/win32/wc_graph_win32.h"

#include <cstring>
#include <string>

#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/mw_font_spec.h"
#include "mswin/core/paint/wc_color_names.h"
#include "mswin/win32/wc_form_win32.h"
#include "manager/widgets/tab_deck_edit.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_label.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kFontAttr = 0;
constexpr int kPixmapAttr = 6;
// SS_NOPREFIX matches the DT_NOPREFIX used in label_paint: an ampersand in a label is shown as
// typed, not taken as a mnemonic mark.
constexpr DWORD kTextLabelStyle = SS_NOPREFIX | SS_LEFTNOWORDWRAP;
constexpr DWORD kPictureLabelStyle = 6;

// Null means label_create_static makes the window itself with CreateWindowExA; a function set here
// replaces that call.
WcLabelCreateFn create_window_fn = nullptr;

PiLabel *label_ptr(void *data) { return static_cast<PiLabel *>(data); }

// Gives null for a null label as well as for one whose record is not made yet or already freed, so
// callers test this one result instead of both cases.
WcLabelRec *label_rec(PiLabel *label) { return label ? static_cast<WcLabelRec *>(label->driver_object) : nullptr; }

HWND label_hwnd(const WcLabelRec *r) { return r ? reinterpret_cast<HWND>(r->window) : nullptr; }

// The label's text without the blanks that fill it out.
std::string label_text(PiLabel *label)
{
    // The text is taken by its length, cut at the first NUL inside it, then stripped of blanks at
    // its end. With length 10, "Name" followed by six blanks gives "Name"; a NUL after "Na" would
    // give "Na". A label without object or text, or with a length of zero or less, gives the empty
    // string. Blanks at the front stay.
    SmLabel *object = pi_label_object(label);
    const char *text = object ? qi_label_text(object) : nullptr;
    const int length = object ? qi_label_length(object) : 0;
    std::string out = text ? std::string(text, static_cast<size_t>(length > 0 ? length : 0)) : "";
    const size_t end = out.find('\0');
    if (end != std::string::npos)
        out.resize(end);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

HFONT label_font(const WcLabelRec *r)
{
    // The first font found wins: the label's own, the form's, the one inherited for forms, and
    // last the stock GUI font. The result is borrowed, so callers select it but do not delete it.
    // While r->font is still unset this yields the font the label would inherit, which
    // sized_without_face relies on.
    if (r->font)
        return reinterpret_cast<HFONT>(r->font);
    if (r->form_record && r->form_record->font_handle)
        return reinterpret_cast<HFONT>(r->form_record->font_handle);
    if (HFONT inherited = mw_get_widget_font(WC_FONT_KIND_FORM, r->form_record))
        return inherited;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

SIZE label_text_extent(const WcLabelRec *r, const std::string &text)
{
    SIZE size{0, 0};
    // The layer's display context once it is up; the screen's before (or without) it.
    HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
    // A screen context is fetched just when the shared one is missing, and is kept in its own
    // variable so that the end of the function releases that one and leaves the shared context
    // alone.
    HDC screen = dc ? nullptr : GetDC(nullptr);
    if (!dc)
        dc = screen;
    if (!dc)
        return size;
    HGDIOBJ old = SelectObject(dc, label_font(r));
    if (!text.empty())
        wc_text_extent(dc, text.c_str(), static_cast<int>(text.size()), &size, 0);
    else {
        // Empty text has no extent to measure, so the font's line height is used: the result is 0
        // wide but one line high, and an empty label keeps its row.
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        size.cy = tm.tmHeight;
    }
    // The old font goes back before the context is released or left to its other users; otherwise
    // the label's font would stay selected in the shared context.
    SelectObject(dc, old);
    if (screen)
        ReleaseDC(nullptr, screen);
    return size;
}

// Runs both for a new record and for a colour change on a living one. The old pairs are released
// first, so repeated calls do not pile up brushes; in a new record they are still zero from
// sm_zalloc.
void label_make_brushes(WcLabelRec *r)
{
    const WcColorSource *source = wc_color_source_win32();
    wc_color_brush_pair_release(source, 1, &r->foreground);
    wc_color_brush_pair_release(source, 1, &r->background);
    const char *fg = nullptr, *bg = nullptr;
    int flags = 0;
    void *inherit = nullptr;
    pi_label_colors(label_ptr(r->label), &fg, &bg, &flags, &inherit);
    // Colour names of the colour map come as the colours the window system knows; each answer
    // is used before the next is asked for.
    uint32_t part_flags = wc_color_map_part(&fg, static_cast<uint32_t>(flags), 1);
    wc_color_brush_pair_for_spec(source, fg, 1, part_flags, 1, &r->foreground, inherit);
    part_flags = wc_color_map_part(&bg, static_cast<uint32_t>(flags), 0);
    // Unlike the foreground, a background with nothing to inherit from falls back to the form's
    // record.
    wc_color_brush_pair_for_spec(source, bg, 1, part_flags, 0, &r->background, inherit ? inherit : r->form_record);
}

// The label's size: its stored size, else from its picture or its text.
SIZE label_size(WcLabelRec *r, DWORD *style)
{
    // Each stored dimension above zero is kept and a missing one is filled in. A stored 80 by 0
    // with text measuring 45 by 13 gives 80 by 13. When both are stored, the function returns at
    // once and leaves *style as it came.
    int width = 0, height = 0;
    pi_label_size(label_ptr(r->label), &width, &height);
    if (width > 0 && height > 0)
        return SIZE{width, height};
    if (r->pixmap) {
        int w = 0, h = 0;
        wc_bitmap_get_size(r->pixmap, &w, &h);
        if (style)
            *style |= kPictureLabelStyle;
        return SIZE{width > 0 ? width : w, height > 0 ? height : h};
    }
    // label_update passes a null style because its window already exists and just the size is
    // wanted.
    if (style)
        *style |= kTextLabelStyle;
    const SIZE text = label_text_extent(r, label_text(label_ptr(r->label)));
    return SIZE{width > 0 ? width : text.cx, height > 0 ? height : text.cy};
}

bool label_card_hidden(PiLabel *label)
{
    SmLabel *object = pi_label_object(label);
    return object && sm_obj_card_hidden(object);
}

// A label on a tab card whose background is the form's stands on the card's page: the page's
// colour is its background (the form's would show a box of another colour on the page).
bool label_on_page(WcLabelRec *r, COLORREF *page)
{
    SmLabel *object = pi_label_object(label_ptr(r->label));
    TabCard *card = object ? sm_obj_tabcard(object) : nullptr;
    if (!card || !r->form_record)
        return false;
    const WcBrushPair &own = r->background, &form = r->form_record->background;
    // The label counts as having the form's colour in three cases: it has no brush of its own, it
    // shares the form's brush, or its brush is a different one of the same colour value. A label
    // with a colour of its own keeps it on the card too.
    const bool form_colour = !own.exact_brush || own.exact_brush == form.exact_brush ||
                             (form.exact_brush && own.exact.color == form.exact.color);
    return form_colour && wc_tab_page_color(wc_tabcard_window(card->widget), page);
}

void label_fill_background(WcLabelRec *r, HDC dc, HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    COLORREF page = 0;
    // Background choice runs from the card page's colour to the label's brush, the form's brush
    // and finally the system's window colour. The page brush is made for this one call and deleted
    // here; the others belong to the records or to the system and must not be deleted.
    if (label_on_page(r, &page)) {
        HBRUSH page_brush = CreateSolidBrush(page);
        FillRect(dc, &client, page_brush);
        DeleteObject(page_brush);
        return;
    }
    HBRUSH brush = reinterpret_cast<HBRUSH>(r->background.exact_brush);
    if (!brush && r->form_record)
        brush = reinterpret_cast<HBRUSH>(r->form_record->background.exact_brush);
    if (brush)
        FillRect(dc, &client, brush);
    else
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
}

void label_paint(WcLabelRec *r, HWND window)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint must both run for each WM_PAINT: they validate the update region,
    // and without that Windows would keep sending the message.
    HDC dc = BeginPaint(window, &ps);
    HPALETTE old_palette = wc_palette_select(dc);
    label_fill_background(r, dc, window);
    if (r->pixmap) {
        wc_bitmap_draw(r->pixmap, dc, 0, 0);
    } else {
        // The text comes from the window, not from the label object, so painting shows what
        // label_create or label_update last set there.
        char text[512] = "";
        GetWindowTextA(window, text, sizeof text);
        HGDIOBJ old_font = SelectObject(dc, label_font(r));
        // The background is already filled, so the glyphs are drawn without boxes of their own
        // behind them.
        SetBkMode(dc, TRANSPARENT);
        // The stored colour counts only when its brush exists; a record without one would
        // otherwise paint with whatever its zeroed colour field holds.
        SetTextColor(dc, r->foreground.exact_brush ? r->foreground.exact.color : GetSysColor(COLOR_WINDOWTEXT));
        RECT client{};
        GetClientRect(window, &client);
        DrawTextA(dc, text, -1, &client, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old_font);
    }
    if (old_palette)
        SelectPalette(dc, old_palette, FALSE);
    EndPaint(window, &ps);
}

HWND label_create_static(const char *text, DWORD style, int width, int height, HWND parent)
{
    if (create_window_fn)
        return create_window_fn(text, style, width, height, parent);
    // Made without WS_VISIBLE, without text and at 0,0: label_create sets the text afterwards, and
    // label_move places and shows the window.
    return CreateWindowExA(0, "static", "", style, 0, 0, width, height, parent, nullptr, wc_instance(), nullptr);
}

// A font whose face the display lacks still gives its size and styles, on the face the label
// would inherit (as GDI matches a face it lacks by height): a report page drawn at a scale keeps
// its text to that scale.
bool sized_without_face(WcLogFont *logfont, const char *font_text, const WcLabelRec *r, const WcFontDisplay &display)
{
    char *face = nullptr;
    int32_t size = 0, bold = 0, italic = 0, underline = 0;
    mw_font_spec_parse(font_text, &face, &size, &bold, &italic, &underline);
    // The parser hands over the face name as memory to be freed, so what is needed from it is kept
    // in a flag before sm_ffree.
    const bool named = face && *face;
    sm_ffree(face);
    if (!named || size <= 0)
        return false;
    LOGFONTA inherited{};
    // r->font is not set yet at this point, so label_font gives the inherited font. Its face and
    // character set are taken over; size, weight and styles come from the label's font text.
    if (!GetObjectA(label_font(r), sizeof inherited, &inherited))
        return false;
    *logfont = WcLogFont{};
    std::memcpy(logfont->face_name, inherited.lfFaceName, sizeof logfont->face_name);
    logfont->face_name[sizeof logfont->face_name - 1] = '\0';
    logfont->char_set = inherited.lfCharSet;
    logfont->quality = WC_PROOF_QUALITY;
    // Just the value 1 turns bold, italic or underline on; whatever else the parser leaves there
    // gives the plain form.
    logfont->weight = bold == 1 ? WC_FW_BOLD : WC_FW_NORMAL;
    logfont->height = wc_font_height(size, display.logpixels_y);
    logfont->italic = italic == 1 ? 1 : 0;
    logfont->underline = underline == 1 ? 1 : 0;
    return true;
}

int label_data_create(void *data)
{
    auto *op = static_cast<PiLabelOpRecord *>(data);
    PiLabel *label = op ? op->label : nullptr;
    if (!label)
        return -2;
    auto *r = static_cast<WcLabelRec *>(sm_zalloc(sizeof(WcLabelRec)));
    if (!r)
        return -1;
    r->label = label;
    // The form named in the request goes before the one stored in the label.
    r->form_record = wc_form_rec(static_cast<PiForm *>(op->form ? op->form : label->form));
    if (const char *font_text = pi_label_str_attr(label, kFontAttr); font_text && *font_text) {
        auto *logfont = static_cast<WcLogFont *>(sm_zalloc(sizeof(WcLogFont)));
        WcFontDisplay display{};
        wc_font_display_win32(&display);
        // The order matters: the full font text is tried first, and the inherited face is used
        // only when that fails. The logfont stays in the record because label_data_destroy needs
        // it to release the font.
        if (logfont && (mw_font_spec_to_logfont(logfont, font_text, &display) ||
                        sized_without_face(logfont, font_text, r, display))) {
            r->logfont = logfont;
            r->font = mw_gdi_get_font(logfont);
        } else {
            sm_ffree(logfont); // a font text that does not parse: the inherited font
        }
    }
    if (const char *picture = pi_label_str_attr(label, kPixmapAttr); picture && *picture)
        r->pixmap = mw_bitmap_load(picture, 0);
    // From here label_rec finds the record, and the label owns it until label_data_destroy.
    label->driver_object = r;
    label_make_brushes(r);
    return 0;
}

int label_data_destroy(intptr_t, void *data)
{
    PiLabel *label = label_ptr(data);
    WcLabelRec *r = label_rec(label);
    // A second call finds no record and does nothing, since driver_object is cleared below. The
    // window is not touched here, so label_destroy has to come first: it detaches the window from
    // the record being freed.
    if (!r)
        return 0;
    const WcColorSource *source = wc_color_source_win32();
    wc_color_brush_pair_release(source, 1, &r->foreground);
    wc_color_brush_pair_release(source, 1, &r->background);
    if (r->logfont) {
        // mw_gdi_release_font is given the logfont, so the font must be released before that
        // memory is freed.
        if (r->font)
            mw_gdi_release_font(r->logfont);
        sm_ffree(r->logfont);
    }
    if (r->pixmap)
        mw_bitmap_release(r->pixmap);
    sm_ffree(r);
    label->driver_object = nullptr;
    return 0;
}

int label_create(void *data)
{
    auto *op = static_cast<PiLabelOpRecord *>(data);
    PiLabel *label = op ? op->label : nullptr;
    WcLabelRec *r = label_rec(label);
    HWND parent = r ? wc_form_hwnd(r->form_record) : nullptr;
    // The record from label_data_create and the form's window must both exist; a label without
    // them gets -2 and keeps its record.
    if (!r || !parent)
        return -2;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    const SIZE size = label_size(r, &style);
    PiForm *form = r->form_record ? static_cast<PiForm *>(r->form_record->form) : nullptr;
    const bool editor = form && form->screen && pi_screen_in_editor(form->screen);
    if (editor)
        style |= WS_BORDER;
    const std::string text = label_text(label);
    HWND window = label_create_static(text.c_str(), style, size.cx, size.cy, parent);
    if (!window) {
        // A failed window takes the record down too, so after -7 the label has no driver object
        // and needs label_data_create again.
        label_data_destroy(0, label);
        return -7;
    }
    r->window = reinterpret_cast<uintptr_t>(window);
    // The property is set before the procedure is swapped, because wc_label_paint_proc finds its
    // record through it and would otherwise treat the window as a stranger.
    mw_set_prop(window, 0, r);
    r->saved_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_label_paint_proc)));
    SetWindowTextA(window, text.c_str());
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(label_font(r)), FALSE);
    if (!editor)
        wc_tooltip_add_window_tree(window);
    // The driver is told last, when the window has its record, procedure, text and font.
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_LABEL_WINDOW, reinterpret_cast<intptr_t>(window), label);
    return 0;
}

int label_destroy(intptr_t keep, void *data)
{
    WcLabelRec *r = label_rec(label_ptr(data));
    HWND window = label_hwnd(r);
    if (!window)
        return 0;
    wc_tooltip_remove_window_tree(window);
    // With the class procedure back and the property gone, DestroyWindow below no longer passes
    // through wc_label_paint_proc. A nonzero keep skips the destruction and leaves a plain static
    // window to go with its form.
    if (r->saved_proc)
        SetWindowLongPtrA(window, GWLP_WNDPROC, static_cast<LONG_PTR>(r->saved_proc));
    mw_remove_prop(window, 0);
    if (!keep)
        DestroyWindow(window);
    r->window = 0;
    return 0;
}

int label_get_size(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    HWND window = pair ? label_hwnd(label_rec(label_ptr(pair->object))) : nullptr;
    if (!window)
        return -2;
    int16_t width = 0, height = 0;
    wc_window_get_size(window, &width, &height);
    pair->x = width;
    pair->y = height;
    return 0;
}

int label_get_position(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    PiLabel *label = pair ? label_ptr(pair->object) : nullptr;
    WcLabelRec *r = label_rec(label);
    HWND window = label_hwnd(r);
    if (!window)
        return -2;
    // Asking for the position also shows a label that is still hidden, unless its form or its tab
    // card is hidden. The form is tested apart because IsWindowVisible is false for a child of a
    // hidden parent as well. SW_SHOWNA shows it without activating it.
    const bool form_hidden = r->form_record && (r->form_record->flags & WC_FORM_HIDDEN);
    if (!IsWindowVisible(window) && !form_hidden && !label_card_hidden(label))
        ShowWindow(window, SW_SHOWNA);
    wc_window_get_position(window, &pair->x, &pair->y);
    return 0;
}

int label_move(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    PiLabel *label = pair ? label_ptr(pair->object) : nullptr;
    HWND window = label_hwnd(label_rec(label));
    if (!window)
        return -2;
    wc_window_move(window, pair->x, pair->y);
    // A label on a hidden card is moved but stays hidden.
    if (!label_card_hidden(label))
        ShowWindow(window, SW_SHOWNA);
    return 0;
}

int label_update(void *data)
{
    PiLabel *label = label_ptr(data);
    WcLabelRec *r = label_rec(label);
    HWND window = label_hwnd(r);
    if (!window)
        return -2;
    // A pending colour change rebuilds the brushes and leaves text and size alone; any other
    // update compares the text and sizes the window anew. Both end in a full repaint.
    if (label->pending & PI_LABEL_PENDING_COLOURS) {
        label_make_brushes(r);
    } else {
        const std::string text = label_text(label);
        char shown[512] = "";
        GetWindowTextA(window, shown, sizeof shown);
        if (text != shown)
            SetWindowTextA(window, text.c_str());
        const SIZE size = label_size(r, nullptr);
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

int label_natural_size(void *data)
{
    auto *request = static_cast<PiSizeRecord *>(data);
    PiLabel *label = request ? label_ptr(request->object) : nullptr;
    WcLabelRec *r = label_rec(label);
    if (!r)
        return -2;
    // Measures the text alone: the stored size and the picture play no part, and the label needs
    // its record but no window.
    const SIZE size = label_text_extent(r, label_text(label));
    request->width = size.cx;
    request->height = size.cy;
    return 0;
}

} // namespace

extern "C" {

void wc_label_set_create_window(WcLabelCreateFn fn) { create_window_fn = fn; }

LRESULT CALLBACK wc_label_paint_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *r = static_cast<WcLabelRec *>(mw_get_prop(window, 0));
    // Read before the switch because WM_NCDESTROY drops the property and the record's window, yet
    // the message must still reach the class procedure at the end.
    const auto saved = r ? reinterpret_cast<WNDPROC>(r->saved_proc) : nullptr;
    if (!saved)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        label_paint(r, window);
        return 0;
    // Reached when the window goes without label_destroy, for instance together with its parent.
    // Clearing r->window makes a later label_destroy return at once instead of using a dead
    // handle; the record itself stays for label_data_destroy.
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_WNDPROC, static_cast<LONG_PTR>(r->saved_proc));
        mw_remove_prop(window, 0);
        r->window = 0;
        break;
    default:
        break;
    }
    return CallWindowProcA(saved, window, message, wparam, lparam);
}

void wc_driver_fill_labels(WcDriverRoutines *r)
{
    r->wc_label_data_create = label_data_create;
    r->wc_label_data_destroy = label_data_destroy;
    r->wc_label_create = label_create;
    r->wc_label_destroy = label_destroy;
    r->wc_label_get_size = label_get_size;
    r->wc_label_get_position = label_get_position;
    r->wc_label_move = label_move;
    r->wc_label_update = label_update;
    r->wc_label_natural_size = label_natural_size;
}

} // extern "C"
