// Push, toggle, radio and check buttons: native "button" windows. Check boxes and radio buttons
// without a picture are the system's own; every other button is owner-drawn here with the
// runtime's 3-D look (the form answers WM_DRAWITEM through wc_button_draw_item). The requests
// 0xc07 (default-button look) and 0xc08 (enable) act on them.
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_controls_win32.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "manager/windows/sm_object_state.h"
#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/forms/wc_button_rules.h"
#include "mswin/core/paint/wc_draw.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"

namespace {

enum : uint32_t {
    // Set while the focus rectangle is on screen. wc_button_draw_item needs it because drawing
    // that rectangle a second time erases it.
    kFocusDrawn = 0x1,
    kDefaultLook = 0x2,
    // The latched state of an owner-drawn toggle, set by wc_button_set_held. It is separate from
    // ODS_SELECTED, which Windows reports only while the button is being pushed.
    kHeldDown = 0x4,
    // The pictures' colours hold references in the application palette: taken once, however
    // often the button is updated, and given back once when it goes.
    kColoursTaken = 0x8,
};

// Indexes into ButtonData::pictures; kPictures is the array's size, so a new picture goes before
// it.
enum Picture { kNormal, kArmed, kInactive, kPictures };

// The kind's private record (the table gives it 60 bytes).
struct ButtonData {
    // The normal entry is the same pointer as field->pixmap and is owned by the field. The armed
    // and inactive entries are loaded and released through this record.
    WcBitmap *pictures[kPictures];
    // Where the focus rectangle goes, in client coordinates. Each full paint sets it again, and it
    // stays empty when no label is drawn.
    RECT focus;
    uint32_t flags;
    // Paints the content of a kind 12 button; draw_button calls it only when it is set.
    void (*draw)(HDC dc, int code, const char *name, const DRAWITEMSTRUCT *item);
};
// With 4-byte pointers the record takes 12 + 16 + 4 + 4 = 36 bytes; with 8-byte pointers it takes
// 24 + 16 + 4, 4 of padding and 8, which is 56. A few more fields would break the limit.
static_assert(sizeof(ButtonData) <= 60, "the widget-kind table's record size");

// Null is a normal result: static_update frees the record of a text static, so callers have to
// test for it.
ButtonData *button_data(WcFieldRec *field) { return field ? static_cast<ButtonData *>(field->kind_data) : nullptr; }

HWND button_hwnd(const WcFieldRec *field) { return field ? reinterpret_cast<HWND>(field->window) : nullptr; }

PiObject *button_object(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }

int button_kind(const WcFieldRec *field) { return pi_obj_kind(button_object(field)); }

bool three_d_style() { return (wc_globals()->flags & WC_FLAG_3D) != 0; }

// The low four bits of a button's style are its type, an enumerated value and not separate flags,
// so they are masked and compared as a whole.
bool owner_drawn(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & 0xF) == BS_OWNERDRAW; }

// Follows the object to its array, form and screen; null as soon as one link is absent.
SmScreen *button_screen(const WcFieldRec *field)
{
    PiObject *object = button_object(field);
    return object && object->array && object->array->form ? object->array->form->screen : nullptr;
}

// An attribute that fails to read, is null or is empty comes back as null, so callers have one
// test for "not given". The text is borrowed, not owned.
const char *widget_text_attr(PiObject *object, int code)
{
    const char *text = nullptr;
    PiWidgetAttrQuery query{code, &text, 2, object, 0};
    return pi_widget_str_attr(&query) == 0 && text && *text ? text : nullptr;
}

// A picture named by the widget; a damaged one is left out with one line naming it.
WcBitmap *load_picture(const char *name)
{
    if (!name)
        return nullptr;
    // The copy keeps the name usable for the message after the loader has run, whatever becomes of
    // the borrowed pointer.
    const std::string kept(name);
    WcBitmap *bitmap = mw_bitmap_load(kept.c_str(), MW_BITMAP_3D);
    // A picture that cannot be found at all is passed over silently; the message is only for one
    // that is found but does not load.
    if (!bitmap && mw_find_file_or_member(kept.c_str(), ".bmp"))
        wc_output_defer(("The button picture \"" + kept + "\" cannot be read\n").c_str());
    return bitmap;
}

// The label a button shows: the element's text, blanks cut on both sides, every "&" doubled.
std::string button_label(PiObject *object)
{
    const char *text = object ? pi_elem_text(2, object, 0) : nullptr;
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(' ');
    // A text of blanks only must be caught here, since substr with npos as its start would throw.
    // "  Save & Exit " becomes "Save & Exit", and the loop below makes it "Save && Exit".
    s = first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
    std::string out;
    for (char c : s) {
        // Windows takes a single "&" in a button's text as the mark of an underlined access key; a
        // doubled one shows as one plain "&".
        if (c == '&')
            out += '&';
        out += c;
    }
    return out;
}

// The text is sent on each update, the font only once, when the window has just been created. The
// system font is not sent, because a control without a WM_SETFONT uses it anyway.
void button_text_update(WcFieldRec *field, int created)
{
    HWND window = button_hwnd(field);
    SetWindowTextA(window, button_label(button_object(field)).c_str());
    if (created) {
        HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, button_object(field));
        if (font && font != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

// Chooses the window style before the window exists. A picture, or kind 6 or 10, means owner
// drawing; otherwise kind 1 becomes a check box and the rest radio buttons. The non-automatic
// types are used, so a click does not change the mark by itself: wc_button_set_held does that with
// BM_SETCHECK.
int button_style(WcFieldData *data, void **, uint32_t *style, int16_t *)
{
    WcFieldRec *field = data ? data->field : nullptr;
    PiObject *object = button_object(field);
    if (!field || !object)
        return 0;
    // The picture has to be loaded here, since whether there is one decides the style. One already
    // held by the field is kept and not loaded again.
    if (!field->pixmap)
        field->pixmap = load_picture(widget_text_attr(object, 6));
    const int kind = pi_obj_kind(object);
    *style &= ~0xFu;
    if (field->pixmap || kind == 6 || kind == 10) {
        *style |= BS_OWNERDRAW;
        return 0;
    }
    *style |= kind == 1 ? BS_CHECKBOX : BS_RADIOBUTTON;
    // Reached by the system's own check boxes and radio buttons only; owner-drawn ones have
    // returned above and get no border in the editor.
    SmScreen *screen = button_screen(field);
    if (screen && pi_screen_in_editor(screen))
        *style |= WS_BORDER;
    return 0;
}

// Kind 2 (a dynamic label as a "static"): with a picture the window is a white rectangle the
// picture is painted over; a text is left-aligned without wrapping, right-aligned for
// right-justified data; framed in the screen editor.
int static_style(WcFieldData *data, void **, uint32_t *style, int16_t *)
{
    WcFieldRec *field = data ? data->field : nullptr;
    PiObject *object = button_object(field);
    if (!field || !object)
        return 0;
    // Loaded before the style is chosen, for the same reason as in button_style; static_update
    // later tests the same pointer to tell a picture static from a text one.
    if (!field->pixmap)
        field->pixmap = load_picture(widget_text_attr(object, 6));
    *style &= ~0x1Fu;
    if (field->pixmap)
        *style |= SS_WHITERECT;
    else
        *style |= object->element && qi_elem_right_justified(object->element) ? SS_RIGHT : SS_LEFTNOWORDWRAP;
    SmScreen *screen = button_screen(field);
    if (screen && pi_screen_in_editor(screen))
        *style |= WS_BORDER;
    return 0;
}

// A picture static keeps its pictures (normal, and the armed and inactive ones its widget names)
// in the button record; a text static needs none and shows its text.
int static_update(WcFieldRec *field, int created)
{
    HWND window = button_hwnd(field);
    if (!window)
        return 0;
    if (field->pixmap) {
        // The pictures must be in the record before their colours are taken, because
        // wc_button_realize_palettes walks the record's array.
        wc_button_load_pixmaps(field);
        wc_button_realize_palettes(field);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    // With the record gone, wc_static_paint_picture returns 0 and wc_button_destroy does nothing
    // for this field. The pointer is cleared so that the freed memory is not reached again.
    sm_ffree(field->kind_data);
    field->kind_data = nullptr;
    wc_field_text_update(field);
    if (created) {
        HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, button_object(field));
        if (font && font != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return 0;
}

// Does the common button update, then, for a new window only, copies the field's selected bit into
// the button. On later updates the held state is left as it is.
int toggle_update(WcFieldRec *field, int created)
{
    wc_button_update(field, created);
    if (!created)
        return 0;
    PiObject *object = button_object(field);
    SmScreen *screen = button_screen(field);
    if (!screen || !object || !object->element)
        return 0;
    // The field's selected bit (sm_fld_is_selected tests the tab protection, the button's
    // active state, despite its name).
    const bool selected = qi_field_bitop(screen, object->element->field_no, BIT_TST, SM_NBIT_SELECTED) == 1;
    wc_button_set_held(field, selected ? 1 : 0);
    return 0;
}

// Turns the default-button look on or off in a living window. In the 3-D style the window itself
// grows by one pixel on each side: 80 by 24 at (100, 50) becomes 82 by 26 at (99, 49), and turning
// the look off takes it back.
void set_default_look(WcFieldRec *field, bool on)
{
    HWND window = button_hwnd(field);
    ButtonData *data = button_data(field);
    const bool owner = window && owner_drawn(window);
    // An owner-drawn button already in the wanted look must stop here, or a repeated request would
    // grow or shrink the window again.
    if (!window || (owner && (!data || ((data->flags & kDefaultLook) != 0) == on)))
        return;
    if (three_d_style()) {
        RECT rect{};
        GetWindowRect(window, &rect);
        HWND parent = GetParent(window);
        // GetWindowRect gives screen coordinates, but SetWindowPos places a child window in its
        // parent's client coordinates. The rectangle is converted as two points, its corners.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
        // Done while the rectangle still has the larger size: the ring given up by the shrinking
        // window belongs to the parent afterwards, and SWP_NOREDRAW keeps SetWindowPos from
        // repainting it.
        if (!on)
            InvalidateRect(parent, &rect, TRUE);
        InflateRect(&rect, on ? 1 : -1, on ? 1 : -1);
        SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
    }
    if (owner)
        data->flags = on ? data->flags | kDefaultLook : data->flags & ~kDefaultLook;
    else
        SendMessageA(window, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    InvalidateRect(window, nullptr, TRUE);
}

// The four colours of the edge and the face, the text colour.
struct ButtonColors {
    COLORREF edge[WC_3D_COLORS];
    COLORREF text;
};

// Chooses the colours for one paint. They are worked out anew each time, so a changed system
// colour or field colour shows at the next paint without any stored copy to refresh.
ButtonColors button_colors(const WcFieldRec *field)
{
    ButtonColors c{};
    // A face of the button's own colour gets edges of its shades; the system's face (a colour
    // name that ends in ButtonFace) the system's edges, as every other button of Windows.
    const COLORREF system_face = GetSysColor(COLOR_BTNFACE);
    // Only the low 24 bits are compared, so a palette flag in the top byte does not make equal
    // colours differ: 0x02C0C0C0 and 0x00C0C0C0 count as the same face.
    const bool own_face =
        field->background_pair.exact_brush != 0 && (field->background & 0xFFFFFF) != (system_face & 0xFFFFFF);
    const COLORREF face = own_face ? field->background : system_face;
    c.edge[WC_3D_FACE] = face;
    c.edge[WC_3D_FRAME] = GetSysColor(COLOR_WINDOWFRAME);
    if (own_face) {
        // The shades are computed from the colour the palette really gives, with the top byte
        // removed first. When a palette is in use, 0x02000000 is put back on the results, which
        // marks them as palette-relative RGB values for GDI.
        const COLORREF mapped = wc_palette_map_color(face) & 0xFFFFFF;
        c.edge[WC_3D_SHADOW] = wc_color_shade(mapped, WC_SHADE_DARKER) | (wc_palette_in_use() ? 0x02000000 : 0);
        c.edge[WC_3D_HIGHLIGHT] = wc_color_shade(mapped, WC_SHADE_LIGHTER) | (wc_palette_in_use() ? 0x02000000 : 0);
    } else {
        c.edge[WC_3D_SHADOW] = GetSysColor(COLOR_BTNSHADOW);
        c.edge[WC_3D_HIGHLIGHT] = GetSysColor(COLOR_BTNHIGHLIGHT);
    }
    c.text = field->foreground_pair.exact_brush ? field->foreground : GetSysColor(COLOR_BTNTEXT);
    return c;
}

// An opaque text output without any text fills the rectangle with the background colour, so no
// brush has to be created and deleted. The old background colour is restored for the caller.
void fill_solid(HDC dc, const RECT &rect, COLORREF color)
{
    const COLORREF before = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, before);
}

// Stretches the picture to fill the area, without keeping its proportions. It returns false when
// the picture has no size or no bitmap can be made, and the caller then paints the plain face.
bool draw_picture(HDC dc, WcBitmap *picture, RECT area, bool shifted)
{
    int width = 0, height = 0;
    wc_bitmap_get_size(picture, &width, &height);
    HBITMAP bitmap = width > 0 && height > 0 ? wc_bitmap_create_hbitmap(picture, dc) : nullptr;
    if (!bitmap)
        return false;
    if (shifted)
        OffsetRect(&area, 1, 1);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0, width, height,
               SRCCOPY);
    // The bitmap must be out of the memory DC before it is deleted, as GDI does not delete a
    // bitmap that is still selected.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return true;
}

// Draws the window's text, or the element's label if that is empty, centred in the client area
// less two pixels on each side, and records the focus rectangle around it. The font, text colour
// and background mode of the DC are put back at the end.
void draw_label(HDC dc, WcFieldRec *field, ButtonData *data, const DRAWITEMSTRUCT *item, int state,
                const ButtonColors &colors)
{
    char buffer[257] = "";
    GetWindowTextA(item->hwndItem, buffer, sizeof buffer);
    std::string text = buffer;
    if (text.empty())
        text = button_label(button_object(field));
    const size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
    RECT area{};
    GetClientRect(item->hwndItem, &area);
    InflateRect(&area, -2, -2);
    if (item->itemState & ODS_SELECTED)
        OffsetRect(&area, 1, 1);
    HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, button_object(field));
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    const COLORREF old_color = SetTextColor(dc, colors.text);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int width = area.right - area.left, height = area.bottom - area.top;
    // The width is limited to the area, so a label that is too long starts at the left edge and
    // not outside it. In an 80 by 24 client area, a text 40 wide and 16 high gets x = 2 + (76 -
    // 40) / 2 = 20 and y = 2 + (20 - 16) / 2 = 4.
    int x = area.left + (width - std::min<int>(extent.cx, width)) / 2;
    const int y = std::max<int>(area.top, area.top + (height - metrics.tmHeight) / 2);
    if (state == WC_BUTTON_INACTIVE) {
        // The measured width counts both characters of a doubled "&" although one is drawn, so the
        // text is moved right by half an "&" to look centred. DrawTextA below does its own
        // centring and needs no such shift.
        if (text.find('&') != std::string::npos) {
            SIZE amp{};
            GetTextExtentPoint32A(dc, "&", 1, &amp);
            x += amp.cx / 2;
        }
        DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()), static_cast<WPARAM>(text.size()), x,
                   y, 0, 0, DSS_DISABLED | DST_PREFIXTEXT);
    } else {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    // One pixel of space around the text at the left and top and two at the right and bottom, cut
    // to the area. With x = 20, y = 4 and a text of 40 by 16 the box is (19, 3, 62, 22).
    RECT box{x - 1, y - 1, x + extent.cx + 2, y + metrics.tmHeight + 2};
    IntersectRect(&data->focus, &box, &area);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_color);
    if (old_font)
        SelectObject(dc, old_font);
}

// Paints in layers: picture or face, then the callback of kind 12, then the edges, the default
// frame and the label. The order matters, since each layer covers what lies beneath it.
void draw_button(WcFieldRec *field, ButtonData *data, const DRAWITEMSTRUCT *item)
{
    HDC dc = item->hDC;
    const int kind = button_kind(field);
    ShowWindow(item->hwndItem, SW_SHOWNORMAL);
    RECT work = item->rcItem;
    // Without the default look the drawing is one pixel larger than the window on each side, so
    // its outermost ring is clipped away. For 80 by 24 the picture then lies in (2, 2, 78, 22);
    // the default look has a window of 82 by 26 and puts it in (3, 3, 79, 23). Both are 76 by 20
    // at the same place on the screen.
    if (three_d_style() && !(data->flags & kDefaultLook))
        InflateRect(&work, 1, 1);
    HPALETTE old_palette = wc_palette_select(dc);
    PiObject *object = button_object(field);
    const bool protected_entry = object && object->element && !qi_elem_enabled(object->element);
    const int state = wc_button_state((item->itemState & ODS_DISABLED) != 0, protected_entry,
                                      (item->itemState & ODS_SELECTED) != 0, (data->flags & kHeldDown) != 0);
    const bool toggles = kind == 1 || kind == 7 || kind == 10;
    // A select action that leaves a toggle in the normal state paints nothing. The palette is
    // already selected at this point, so this way out has to restore it too.
    if (toggles && item->itemAction == ODA_SELECT && state == WC_BUTTON_NORMAL) {
        if (old_palette)
            SelectPalette(dc, old_palette, FALSE);
        return;
    }
    const ButtonColors colors = button_colors(field);
    // The picture of the state, else the normal one, else the face.
    WcBitmap *picture = data->pictures[kNormal];
    bool own_picture = false;
    if (state == WC_BUTTON_PRESSED && data->pictures[kArmed]) {
        picture = data->pictures[kArmed];
        own_picture = true;
    } else if (state == WC_BUTTON_INACTIVE && data->pictures[kInactive]) {
        picture = data->pictures[kInactive];
        own_picture = true;
    }
    RECT inside = work;
    InflateRect(&inside, -3, -3);
    // Only a picture made for the armed state moves by a pixel when pressed; the normal picture
    // standing in for it stays in place, and the edges alone show the press.
    bool drawn = picture && draw_picture(dc, picture, inside, state == WC_BUTTON_PRESSED && own_picture);
    if (!drawn)
        fill_solid(dc, work, colors.edge[WC_3D_FACE]);
    if (kind == 12 && data->draw) {
        // The callback gets the item's rectangle less two pixels on each side, moved right and
        // down by one when pressed: 80 by 24 gives (2, 2, 78, 22), or (3, 3, 79, 23) pressed. The
        // caller's structure is const, so the change is made in a copy.
        RECT r = item->rcItem;
        const bool pressed = state == WC_BUTTON_PRESSED;
        r.left += pressed ? 3 : 2;
        r.top += pressed ? 3 : 2;
        r.right -= pressed ? 1 : 2;
        r.bottom -= pressed ? 1 : 2;
        DRAWITEMSTRUCT shrunk = *item;
        shrunk.rcItem = r;
        // The field by its reference text "#n".
        const std::string name = "#" + std::to_string(object && object->element ? object->element->field_no : 0);
        data->draw(dc, 43, name.c_str(), &shrunk);
    }
    const WcRect edge_rect{work.left, work.top, work.right, work.bottom};
    WcEdgeLine lines[WC_BUTTON_EDGE_LINES];
    const int count = wc_button_edge_lines(&edge_rect, state == WC_BUTTON_PRESSED, lines);
    for (int i = 0; i < count; i++)
        fill_solid(dc, RECT{lines[i].rect.left, lines[i].rect.top, lines[i].rect.right, lines[i].rect.bottom},
                   colors.edge[lines[i].color]);
    if (data->flags & kDefaultLook) {
        HDC own = GetDC(item->hwndItem);
        // The hollow brush makes Rectangle draw its outline only, leaving the face, picture and
        // edges inside it untouched.
        HGDIOBJ old_brush = SelectObject(own, GetStockObject(NULL_BRUSH));
        Rectangle(own, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
        SelectObject(own, old_brush);
        ReleaseDC(item->hwndItem, own);
    }
    // Cleared before the label step, so a button that shows a picture or belongs to kind 12 gets
    // no focus rectangle; draw_label fills it in otherwise.
    SetRectEmpty(&data->focus);
    // A picture drawn for the state stands for the label.
    const bool picture_shown = drawn && (own_picture || picture == data->pictures[kNormal]);
    if (kind != 12 && !picture_shown)
        draw_label(dc, field, data, item, state, colors);
    if (old_palette)
        SelectPalette(dc, old_palette, FALSE);
}

} // namespace

extern "C" {

// Brings the record in line with field->pixmap. Nothing happens while the normal picture is
// unchanged, and that includes having none: the armed and inactive pictures are looked up only
// when the normal one changes.
void wc_button_load_pixmaps(WcFieldRec *field)
{
    ButtonData *data = button_data(field);
    if (!data || data->pictures[kNormal] == field->pixmap)
        return;
    // New pictures: the colours of the ones they replace are given back first.
    if (data->flags & kColoursTaken)
        for (WcBitmap *picture : data->pictures)
            wc_bitmap_realize_palette(picture, 0);
    // Cleared so that the next wc_button_realize_palettes takes the colours of the new pictures.
    // The old normal picture is not released here, since it belongs to the field.
    data->flags &= ~kColoursTaken;
    data->pictures[kNormal] = static_cast<WcBitmap *>(field->pixmap);
    PiObject *object = button_object(field);
    for (Picture p : {kArmed, kInactive}) {
        if (data->pictures[p])
            mw_bitmap_release(data->pictures[p]);
        data->pictures[p] = load_picture(widget_text_attr(object, p == kArmed ? 7 : 16));
    }
}

// Must follow wc_button_load_pixmaps. The flag makes repeated calls harmless: without it each
// update would add references that wc_button_destroy gives back only once.
void wc_button_realize_palettes(WcFieldRec *field)
{
    ButtonData *data = button_data(field);
    if (!data || (data->flags & kColoursTaken))
        return;
    for (WcBitmap *picture : data->pictures)
        wc_bitmap_realize_palette(picture, 1);
    data->flags |= kColoursTaken;
}

// Returns 1 when it has painted the window and 0 when it has not. An inactive element without an
// inactive picture counts as not painted.
int wc_static_paint_picture(WcFieldRec *field, HWND window)
{
    ButtonData *data = button_data(field);
    PiObject *object = button_object(field);
    if (!data || !object)
        return 0;
    const bool active = !object->element || qi_elem_active(object->element);
    WcBitmap *picture = data->pictures[active ? kNormal : kInactive];
    if (!picture)
        return 0;
    PAINTSTRUCT ps;
    // BeginPaint validates the update region, so it comes only after the last return of 0; on
    // those paths the region is still there for whoever paints instead.
    HDC dc = BeginPaint(window, &ps);
    HPALETTE old_palette = wc_palette_select(dc);
    wc_bitmap_draw_client(picture, window, dc);
    if (old_palette)
        SelectPalette(dc, old_palette, TRUE);
    EndPaint(window, &ps);
    return 1;
}

int wc_button_set_held(WcFieldRec *field, int held)
{
    HWND window = button_hwnd(field);
    if (!window)
        return 0;
    // Check boxes and radio buttons of the system's own keep a record too: the window's style,
    // not the record, tells who draws the state.
    if (!owner_drawn(window)) {
        SendMessageA(window, BM_SETCHECK, held ? BST_CHECKED : BST_UNCHECKED, 0);
        return 0;
    }
    ButtonData *data = button_data(field);
    if (!data || ((data->flags & kHeldDown) != 0) == (held != 0))
        return 0;
    // The test above lets through only a real change, so flipping the bit gives exactly the state
    // asked for.
    data->flags ^= kHeldDown;
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// Refreshes pictures, default look and text after creation or a change of the field. For an
// owner-drawn button only the flag is set here; unlike set_default_look, this does not resize the
// window.
int wc_button_update(WcFieldRec *field, int created)
{
    HWND window = button_hwnd(field);
    if (!window)
        return 0;
    PiObject *object = button_object(field);
    const bool current = object && object->element && qi_elem_default_look(object->element);
    if (owner_drawn(window)) {
        wc_button_load_pixmaps(field);
        wc_button_realize_palettes(field);
        if (ButtonData *data = button_data(field))
            data->flags = current ? data->flags | kDefaultLook : data->flags & ~kDefaultLook;
    } else if (created && button_kind(field) == 6) {
        sm_ffree(field->kind_data);
        field->kind_data = nullptr;
        if (current)
            SendMessageA(window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    button_text_update(field, created);
    return 0;
}

// Takes the default look away while the record still exists, gives back the colours while the
// pictures still exist, then releases the pictures. The pointers are cleared, so a second call
// finds nothing to release. The record itself is not freed here.
void wc_button_destroy(WcFieldRec *field)
{
    ButtonData *data = button_data(field);
    if (!data)
        return;
    set_default_look(field, false);
    if (data->flags & kColoursTaken)
        for (WcBitmap *picture : data->pictures)
            wc_bitmap_realize_palette(picture, 0);
    data->flags &= ~kColoursTaken;
    for (WcBitmap *&picture : data->pictures) {
        // The normal picture is the field's own: released once, below.
        if (picture && picture != field->pixmap)
            mw_bitmap_release(picture);
        picture = nullptr;
    }
    if (field->pixmap)
        mw_bitmap_release(static_cast<WcBitmap *>(field->pixmap));
    field->pixmap = nullptr;
}

// Handles one draw request and returns 1, or 0 when the window has no field or no record. A
// request that is only about focus skips the full paint and goes straight to the focus step.
int wc_button_draw_item(const DRAWITEMSTRUCT *item)
{
    WcFieldRec *field = item ? static_cast<WcFieldRec *>(mw_get_prop(item->hwndItem, 0)) : nullptr;
    ButtonData *data = button_data(field);
    if (!data)
        return 0;
    if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) {
        draw_button(field, data, item);
        // The full paint has covered any earlier focus rectangle, so it counts as gone and is
        // drawn again below if the button has the focus.
        data->flags &= ~kFocusDrawn;
    }
    // DrawFocusRect works by XOR, so one call serves for drawing and for erasing. On gaining focus
    // the flag is clear and the rectangle appears; on losing it the flag is set and the same call
    // removes it.
    if (((item->itemState & ODS_FOCUS) != 0) != ((data->flags & kFocusDrawn) != 0)) {
        // The result of DrawFocusRect depends on the DC's text and background colours, so both are
        // fixed here; otherwise the erasing call might not undo the drawing one.
        const COLORREF text = SetTextColor(item->hDC, RGB(0, 0, 0));
        const COLORREF back = SetBkColor(item->hDC, RGB(255, 255, 255));
        if (!IsRectEmpty(&data->focus))
            DrawFocusRect(item->hDC, &data->focus);
        SetTextColor(item->hDC, text);
        SetBkColor(item->hDC, back);
        data->flags ^= kFocusDrawn;
    }
    return 1;
}

// Collects the measurements and leaves the arithmetic to wc_button_size_rule. Without a window the
// caption counts as 0 wide, because no DC is at hand to measure it.
int wc_button_natural_size(WcFieldRec *field, int char_width, int char_height, int columns, int *width, int *height)
{
    int picture_w = 0, picture_h = 0;
    if (ButtonData *data = button_data(field))
        for (WcBitmap *picture : data->pictures) {
            int w = 0, h = 0;
            if (picture)
                wc_bitmap_get_size(picture, &w, &h);
            // Width and height are maximised separately, so every picture fits: 16 by 32 and 32 by
            // 16 together ask for 32 by 32.
            picture_w = std::max(picture_w, w);
            picture_h = std::max(picture_h, h);
        }
    PiObject *object = button_object(field);
    uint32_t lines = 1;
    PiWidgetAttrQuery query{15, &lines, 2, object, 0};
    // The failed query may have touched the value, so the default of one line is set again.
    if (pi_widget_str_attr(&query) != 0)
        lines = 1;
    int caption = 0;
    if (HWND window = button_hwnd(field)) {
        const std::string label = button_label(object);
        HDC dc = GetDC(window);
        HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SIZE extent{};
        GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &extent);
        caption = extent.cx;
        if (old)
            SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    const bool current = object && object->element && qi_elem_default_look(object->element);
    int32_t w = 0, h = 0;
    wc_button_size_rule(picture_w, picture_h, columns, static_cast<int32_t>(lines), char_width, char_height,
                           caption, three_d_style() && !current, &w, &h);
    *width = w;
    *height = h;
    return 0;
}

// Kinds 6 and 12 take or lose the default look. For kind 8 the argument is ignored and the request
// sets the enabled state from the element instead, except in the screen editor, where the window
// is left alone. An object without a window, or of another kind, gives -2.
int wc_button_set_default(intptr_t set, void *data)
{
    auto *object = static_cast<PiObject *>(data);
    auto *field = object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
    HWND window = button_hwnd(field);
    if (!window)
        return -2;
    switch (pi_obj_kind(object)) {
    case 6:
    case 12: set_default_look(field, set != 0); return 0;
    case 8: {
        SmScreen *screen = button_screen(field);
        if (screen && pi_screen_in_editor(screen))
            return 0;
        // The attribute byte that holds right justification (0x40) holds "starts disabled" too.
        const bool off = object->element && (object->element->bits[2] & 0x02);
        EnableWindow(window, off ? FALSE : TRUE);
        return 0;
    }
    default: return -2;
    }
}

// Works on an object of whatever kind as long as it has a window, and returns -2 without one.
int wc_button_enable(intptr_t enable, void *data)
{
    auto *object = static_cast<PiObject *>(data);
    auto *field = object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
    HWND window = button_hwnd(field);
    if (!window)
        return -2;
    EnableWindow(window, enable ? TRUE : FALSE);
    ButtonData *data_record = button_data(field);
    // The inactive picture replaces the whole inside of the button, so the entire window is
    // invalidated, and not just the label, when the state changes.
    if (owner_drawn(window) && data_record && data_record->pictures[kInactive])
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// Registers a style, an update and a destroy routine for each kind. The style routine loads the
// picture before the window exists, the update routine relies on that picture, and the destroy
// routine releases it. Kind 12 gets no style routine here.
void wc_buttons_install(WcDriverRoutines *r)
{
    for (int kind : {1, 7, 10})
        wc_widget_kind_set_routines(kind, button_style, toggle_update, wc_button_destroy);
    wc_widget_kind_set_routines(6, button_style, wc_button_update, wc_button_destroy);
    wc_widget_kind_set_routines(12, nullptr, wc_button_update, wc_button_destroy);
    wc_widget_kind_set_routines(2, static_style, static_update, wc_button_destroy);
    r->wc_button_set_default = wc_button_set_default;
    r->wc_button_enable = wc_button_enable;
}

} // extern "C"
