// The frame's status line: a native status bar made from the ini section whose procedure is the
// layer's status control (owner-drawn panes, coloured ranges, 3-D borders in the ini colours),
// its panes from the screen manager's status bar, its texts and their ranges from the
// presentation layer's status line, the lock-key indicators, and its share of the frame beside
// the MDI client.
#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/paint/wc_color.h"
#include "mswin/core/paint/wc_draw.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/frame/wc_statusctl_rules.h"
#include "mswin/core/frame/wc_statusline_rules.h"
#include "mswin/win32/wc_statusctl_win32.h"
#include "present/core/pi_alias.h"
#include "present/core/pi_globals.h"
#include "present/menus/pi_status.h"
#include "present/objects/pi_attr.h"
#include "present/objects/pi_form.h"
#include "mswin/win32/wc_form_win32.h"
#include "present/objects/pi_colors.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_statbar.h"

namespace {

HWND status_hwnd() { return reinterpret_cast<HWND>(wc_globals()->status_window); }

HFONT stock_font(const std::string &name)
{
    static const struct {
        const char *name;
        int id;
    } stock[] = {{"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT}, {"SYSTEM_FONT", SYSTEM_FONT},
                 {"ANSI_FIXED_FONT", ANSI_FIXED_FONT},     {"ANSI_VAR_FONT", ANSI_VAR_FONT},
                 {"OEM_FIXED_FONT", OEM_FIXED_FONT},       {"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT}};
    for (const auto &s : stock)
        if (_stricmp(s.name, name.c_str()) == 0)
            return static_cast<HFONT>(GetStockObject(s.id));
    // Any other name is a font text, through the font aliases of the ini file; one that does
    // not parse leaves the control's own font.
    const PiAliasTable *aliases = pi_globals()->font_aliases ? *pi_globals()->font_aliases : nullptr;
    const char *looked_up = aliases ? pi_alias_lookup(name.c_str(), aliases) : nullptr;
    const std::string face = looked_up && *looked_up ? looked_up : name;
    WcLogFont logfont{};
    WcFontDisplay display{};
    wc_font_display_win32(&display);
    if (!mw_font_spec_to_logfont(&logfont, face.c_str(), &display))
        return nullptr;
    return reinterpret_cast<HFONT>(mw_gdi_get_font(&logfont));
}

// The key Height as a measure (a number and an optional unit letter): pixels as they are,
// characters and cells as lines of the status line's font, inches and millimetres by the
// display's pixels per inch.
int height_in_pixels(const std::string &text, const std::string &font)
{
    PiMeasure measure{};
    pi_parse_measure(&measure, text.c_str());
    HDC display = reinterpret_cast<HDC>(wc_globals()->display_ic);
    HDC dc = display ? display : GetDC(nullptr);
    int pixels = 0;
    switch (measure.unit) {
    case PI_MEASURE_CHARACTERS:
    case PI_MEASURE_CELLS: {
        HFONT f = stock_font(font);
        HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (old)
            SelectObject(dc, old);
        pixels = static_cast<int>(measure.value * static_cast<float>(tm.tmHeight) + 0.5f);
        break;
    }
    case PI_MEASURE_INCHES:
        pixels = static_cast<int>(measure.value * static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) + 0.5f);
        break;
    case PI_MEASURE_MILLIMETRES:
        pixels = static_cast<int>(measure.value * static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) / 25.4f + 0.5f);
        break;
    default:
        pixels = static_cast<int>(measure.value + 0.5f); // pixels, also for a bare number
        break;
    }
    if (!display)
        ReleaseDC(nullptr, dc);
    return pixels;
}

// A colour of the ini section: a triple through the palette, else its shade of the background
// (mode -1: none, the colour stays 0).
COLORREF ini_colour(const char *key, const char *fallback, COLORREF background, int shade)
{
    const std::string text = wc_ini_get_string(WC_STATUSLINE_SECTION, key, fallback);
    WcColorRef colour = 0;
    if (wc_color_parse_triple(text.c_str(), &colour))
        return wc_palette_get_color(GetRValue(colour), GetGValue(colour), GetBValue(colour), 0);
    if (!text.empty() || shade < 0)
        return 0;
    const COLORREF shaded = wc_color_shade(wc_palette_map_color(background), shade);
    return wc_palette_get_color(GetRValue(shaded), GetGValue(shaded), GetBValue(shaded), 0);
}

// The ranges of the runs from the first changed position on, then every range past the text.
void send_ranges(HWND status, const PiStatusLine *line, int first_changed, int length)
{
    const int runs = qi_status_run_count(line);
    for (int i = 0; i < runs; ++i) {
        PiStatusRun run{};
        if (qi_status_run(line, &run, i) != 0 || run.start + run.length < first_changed)
            continue;
        const char *fore = nullptr, *back = nullptr;
        pi_attr_colors(run.attribute, &fore, &back);
        WcColorRef fg = 0, bg = 0;
        if (run.attribute != 7 && wc_color_parse_triple(fore, &fg) && wc_color_parse_triple(back, &bg)) {
            WcStatusRange range{};
            range.start = static_cast<uint16_t>(run.start);
            range.background_mode = (run.attribute & 0xc700u) ? WC_STATUS_OPAQUE : WC_STATUS_TRANSPARENT;
            range.text_color = fg;
            range.background_color = bg;
            SendMessageA(status, WC_STATUS_RANGE_ADD, 0, reinterpret_cast<LPARAM>(&range));
        } else {
            SendMessageA(status, WC_STATUS_RANGE_ADD, static_cast<WPARAM>(run.start), 0);
        }
    }
    SendMessageA(status, WC_STATUS_RANGES_REMOVE, static_cast<WPARAM>(length), 0);
}

} // namespace

extern "C" {

HWND mw_statusline_create(void)
{
    WcGlobals *g = wc_globals();
    HWND frame = wc_frame_hwnd();
    if (!frame)
        return nullptr;
    const std::string height = wc_ini_get_string(WC_STATUSLINE_SECTION, "Height", "DEFAULT");
    const std::string flags = wc_ini_get_string(WC_STATUSLINE_SECTION, "Flags", "");
    const std::string font = wc_ini_get_string(WC_STATUSLINE_SECTION, "Font", "SYSTEM_FIXED_FONT");
    const int shadow = std::abs(std::atoi(wc_ini_get_string(WC_STATUSLINE_SECTION, "ShadowWidth", "2")));

    WcStatusCreate settings{};
    const COLORREF back = ini_colour("BackColor", wc_statusline_default_back(g->palette_in_use), 0, -1);
    settings.background = back;
    settings.highlight = ini_colour("HighLightColor", "", back, WC_SHADE_LIGHTER);
    settings.shadow = ini_colour("ShadowColor", "", back, WC_SHADE_DARKER);
    settings.text = ini_colour("TextColor", "", back, WC_SHADE_CONTRAST);
    settings.palette = wc_palette_handle();
    settings.frame_width = static_cast<uint16_t>(shadow);
    settings.color_flags = static_cast<uint16_t>(wc_statusline_parse_flags(flags.c_str(), g->palette_in_use));
    settings.min_height = 0xFFFF;
    if (_stricmp(height.c_str(), "DEFAULT") != 0) {
        const int pixels = height_in_pixels(height, font);
        if (pixels > 0 && pixels < 0xFFFF)
            settings.min_height = static_cast<uint16_t>(pixels);
    }

    RECT area;
    GetClientRect(frame, &area);
    HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
                                  area.left, area.bottom, 0, 0, frame,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(WC_STATUSLINE_ID)),
                                  wc_instance(), nullptr);
    if (!status)
        return nullptr;
    // The native bar keeps drawing its frame and panes; the status control draws their texts.
    settings.saved_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_statusctl_proc)));
    WcStatusCreateParams params{&settings, nullptr};
    if (SendMessageA(status, WC_STATUS_CREATE, 0, reinterpret_cast<LPARAM>(&params)) != 0) {
        DestroyWindow(status);
        return nullptr;
    }
    if (HFONT f = stock_font(font))
        SendMessageA(status, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    g->status_window = reinterpret_cast<uintptr_t>(status);
    ShowWindow(status, SW_SHOW);
    SendMessageA(status, WM_SIZE, SIZE_RESTORED, 0); // its own height before the first layout
    mw_statusbar_attach(status);
    // An explicit height goes to the class library's bar (the layout's height).
    if (settings.min_height != 0xFFFF)
        SendMessageA(status, SB_SETMINHEIGHT, settings.min_height, 0);
    wc_statusline_layout(1);
    return status;
}

int wc_statusline_layout(intptr_t flag)
{
    HWND status = status_hwnd();
    const SmStatusBar *sb = sm_statbar_get();
    if (!status || !sb || sb->pane_count <= 0)
        return 0;
    const int count = sb->pane_count > 255 ? 255 : sb->pane_count;
    int borders[3] = {0, 0, 0};
    SendMessageA(status, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    RECT client;
    GetClientRect(status, &client);
    const bool grip = (GetWindowLongA(status, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
    WcStatusPaneRow row{client.left + borders[1], client.right - borders[1], borders[2],
                        grip ? GetSystemMetrics(SM_CXVSCROLL) : 0};

    HDC dc = GetDC(status);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(status, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    std::vector<int32_t> kinds(static_cast<size_t>(count)), widths(kinds.size()), edges(kinds.size());
    for (int i = 0; i < count; ++i) {
        const int kind = sb->panes[i].kind;
        int32_t text_width = 0;
        if (const char *text = wc_statusline_indicator_text(kind)) {
            SIZE size{};
            GetTextExtentPoint32A(dc, text, 3, &size);
            text_width = size.cx;
        }
        kinds[static_cast<size_t>(i)] = kind;
        widths[static_cast<size_t>(i)] = wc_statusline_pane_width(
            kind, sb->panes[i].width < 0 ? 0 : sb->panes[i].width, text_width, tm.tmAveCharWidth,
            tm.tmMaxCharWidth);
    }
    SelectObject(dc, old);
    ReleaseDC(status, dc);
    wc_statusline_pane_edges(&row, kinds.data(), widths.data(), count, edges.data());
    std::vector<int> parts(edges.begin(), edges.end());
    SendMessageA(status, SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(parts.data()));
    std::vector<int> types(kinds.begin(), kinds.end());
    SendMessageA(status, WC_STATUS_PANE_TYPES, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(types.data()));
    if (flag == 1) {
        // The control's own copy of its text again: the new panes become owner-drawn.
        const int length = GetWindowTextLengthA(status);
        std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        GetWindowTextA(status, text.data(), length + 1);
        SetWindowTextA(status, text.c_str());
        SendMessageA(status, SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(parts.data()));
        wc_statusline_set_indicator(VK_NUMLOCK);
        wc_statusline_set_indicator(VK_CAPITAL);
        wc_statusline_set_indicator(VK_SCROLL);
    }
    InvalidateRect(status, nullptr, TRUE);
    return 0;
}

void wc_statusline_set_indicator(UINT virtual_key)
{
    const char *text = nullptr;
    const int32_t kind = wc_statusline_lock_pane(virtual_key, GetKeyState(static_cast<int>(virtual_key)) & 1, &text);
    const SmStatusBar *sb = sm_statbar_get();
    if (kind < 0 || !sb)
        return;
    for (int i = 0; i < sb->pane_count; ++i)
        if (sb->panes[i].kind == kind)
            sm_sb_settext(i, text);
}

int wc_statusline_set_text(intptr_t form, void *data)
{
    auto *request = static_cast<PiStatusTextRequest *>(data);
    // A form with a status line of its own shows its texts there; the others, the frame's.
    HWND status = status_hwnd();
    if (form && request && request->form)
        if (const WcFormRec *record = wc_form_rec(static_cast<PiForm *>(request->form)))
            if (HWND own = reinterpret_cast<HWND>(record->status_window); own && IsWindow(own))
                status = own;
    if (!request || !status)
        return 0;
    auto *range = static_cast<PiStatusRange *>(request->status);
    if (!range || !range->line)
        return 0;
    const int length = qi_status_length(range->line);
    std::string text;
    try {
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
    } catch (...) {
        return -1; // the old text stays
    }
    if (length > 0)
        qi_status_text(range->line, text.data(), length);
    // Panes added since the last layout get their parts first.
    const SmStatusBar *sb = sm_statbar_get();
    if (sb && sb->pane_count > 0 && SendMessageA(status, SB_GETPARTS, 0, 0) != sb->pane_count)
        wc_statusline_layout(0);
    SetWindowTextA(status, text.c_str());
    send_ranges(status, range->line, range->first, static_cast<int>(text.size()));
    return 0;
}

void wc_statusline_frame_resize(const RECT *rect)
{
    HWND status = status_hwnd();
    if (!status || !rect || IsIconic(wc_frame_hwnd()))
        return;
    const int wanted = HIWORD(SendMessageA(status, WC_STATUS_SIZE_FOR, 0, 0));
    if (wanted > 0)
        SendMessageA(status, SB_SETMINHEIGHT, static_cast<WPARAM>(wanted), 0);
    SendMessageA(status, WM_SIZE, SIZE_RESTORED, 0);
    if (HWND client = wc_client_hwnd())
        MoveWindow(client, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
}

} // extern "C"
