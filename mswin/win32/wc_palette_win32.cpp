// The application palette on a palette display, the window system's colour source, the colour
// requests of graphics objects and the colour brushes of grid cells.
#include "mswin/win32/wc_win32.h"

#include <new>
#include <vector>

#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/core/paint/wc_palette_alloc.h"
#include "vnt/sm_memory.h"

namespace {

// A release that has been put off. Colour and shade are kept together because
// wc_palette_alloc_release needs the pair the reference was taken with.
struct Logged {
    COLORREF color;
    int32_t shade;
};

// Owned by wc_globals()->palette. The handle and the allocator are made together in
// mw_palette_create and go together in wc_palette_destroy, so a stored record has both.
struct WcPalette {
    HPALETTE palette = nullptr;
    WcPaletteAlloc *alloc = nullptr;
    std::vector<Logged> logged; // newest last
};

// Null until mw_palette_create has succeeded and again after wc_palette_destroy; callers test for
// it and fall back to an answer that needs no palette.
WcPalette *palette_record() { return static_cast<WcPalette *>(wc_globals()->palette); }

// The allocator calls this and the next two back through palette_ops. They find the palette
// through the globals, not the unused first argument, so they answer 0 until mw_palette_create has
// stored the record.
int32_t nearest_index(void *, WcColorRef color)
{
    WcPalette *p = palette_record();
    return p && p->palette ? static_cast<int32_t>(GetNearestPaletteIndex(p->palette, color)) : 0;
}

int32_t resize(void *, int32_t entries)
{
    WcPalette *p = palette_record();
    return p && p->palette && ResizePalette(p->palette, static_cast<UINT>(entries)) ? 1 : 0;
}

// Changes the logical palette only. The screen follows when the palette is next realised, as in
// realise_on or wc_palette_select.
int32_t set_entry(void *, int32_t index, WcColorRef color)
{
    WcPalette *p = palette_record();
    PALETTEENTRY entry{GetRValue(color), GetGValue(color), GetBValue(color), 0};
    return p && p->palette && SetPaletteEntries(p->palette, static_cast<UINT>(index), 1, &entry) ? 1 : 0;
}

const WcPaletteOps palette_ops{nearest_index, resize, set_entry, nullptr};

BOOL CALLBACK redraw_window(HWND window, LPARAM)
{
    // Only invalidates: the painting comes with each window's later WM_PAINT. Returning TRUE keeps
    // the enumeration going to the next window.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return TRUE;
}

// Realises the palette on a context of the window; when entries changed, the windows of its
// thread are drawn again. The number of entries changed.
UINT realise_on(HWND window)
{
    HPALETTE palette = wc_palette_handle();
    if (!palette || !window)
        return 0;
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    // FALSE lets the palette be realised as a foreground one when the window is active. The former
    // palette is selected back before the context is released, so that ours does not stay selected
    // in it and can be deleted later.
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    const UINT changed = RealizePalette(dc);
    if (previous)
        SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
    // GDI_ERROR is a nonzero value, so a test for nonzero alone would take a failed realisation
    // for changed entries and redraw everything.
    if (changed && changed != GDI_ERROR)
        EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), redraw_window, 0);
    return changed == GDI_ERROR ? 0 : changed;
}

// The colour source's answers.
WcColorRef sys_color(void *, int32_t index) { return GetSysColor(index); }

WcColorRef triple_color(void *, uint8_t red, uint8_t green, uint8_t blue, int32_t shade)
{
    return wc_palette_get_color(red, green, blue, shade);
}

void palette_ref(void *, WcColorRef color, int32_t shade) { wc_palette_ref_color(color, shade); }
// A release through the colour source goes to the logged variant, so the reference lives on until
// wc_palette_release_logged_colors.
void palette_release(void *, WcColorRef color, int32_t shade) { wc_palette_release_color_logged(color, shade); }

// Falls back to the colour asked for when there is no context or GDI gives CLR_INVALID, so the
// caller gets a usable colour either way.
WcColorRef nearest_color(void *, WcColorRef color)
{
    HWND frame = wc_frame_hwnd();
    HDC dc = GetDC(frame);
    if (!dc)
        return color;
    const COLORREF shown = GetNearestColor(dc, color);
    ReleaseDC(frame, dc);
    return shown == CLR_INVALID ? color : shown;
}

// Not const: wc_color_source_set_records puts in the graph and form answers later, and
// palette_in_use follows the life of the palette.
WcColorSource color_source{sys_color, triple_color, nullptr, nullptr, nullptr, nullptr, 0,
                           palette_ref, palette_release, nearest_color, nullptr};

int (*graph_query_colors)(void *request);

} // namespace

extern "C" const WcColorSource *wc_color_source_win32(void)
{
    // Brought up to date at each call. Callers share this one static object, so a pointer obtained
    // earlier sees the change too.
    color_source.palette_in_use = wc_palette_in_use();
    return &color_source;
}

// Copies four pointers, so the structure itself need not outlive the call. Null takes all four
// answers away and leaves the system and palette ones as they are.
extern "C" void wc_color_source_set_records(const WcColorSource *records)
{
    // The records' answers (graphics objects, forms) join the window system's.
    color_source.graph_background = records ? records->graph_background : nullptr;
    color_source.graph_outer = records ? records->graph_outer : nullptr;
    color_source.graph_form = records ? records->graph_form : nullptr;
    color_source.form_background = records ? records->form_background : nullptr;
}

// Returns 0 when the palette exists or was made, -14 when the display has no palette, -1 for
// unusable sizes or no memory, and -7 when GDI refuses the palette. The display is tested first,
// so -14 comes even before the check for an existing record.
extern "C" int mw_palette_create(void)
{
    WcGlobals *g = wc_globals();
    HDC info = reinterpret_cast<HDC>(g->display_ic);
    bool own_info = false;
    if (!info) {
        // Only a context made here is deleted below; the one in the globals stays with its owner.
        info = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        own_info = info != nullptr;
    }
    const bool palette_display = info && (GetDeviceCaps(info, RASTERCAPS) & RC_PALETTE);
    const int maximum = palette_display ? GetDeviceCaps(info, SIZEPALETTE) : 0;
    const int reserved = palette_display ? GetDeviceCaps(info, NUMRESERVED) : 0;
    // COLORRES counts the bits of all three primaries together: 18 gives 6 for each.
    const int bits = palette_display ? GetDeviceCaps(info, COLORRES) / 3 : 0;
    if (own_info)
        DeleteDC(info);
    if (!palette_display)
        return -14;
    if (palette_record())
        return 0; // made once
    if (maximum <= 0 || reserved < 0 || reserved > maximum)
        return -1;
    std::vector<PALETTEENTRY> statics(static_cast<size_t>(reserved));
    HWND frame = wc_frame_hwnd();
    HDC dc = GetDC(frame);
    // The reserved colours lie half at each end of the system palette. With 256 entries and 20
    // reserved, half is 10: entries 0 to 9 and 246 to 255 are read, the second run stored right
    // behind the first. An odd number is rounded down, 21 also giving 20 colours.
    const UINT half = static_cast<UINT>(reserved / 2);
    if (dc) {
        GetSystemPaletteEntries(dc, 0, half, statics.data());
        GetSystemPaletteEntries(dc, static_cast<UINT>(maximum) - half, half, statics.data() + half);
        ReleaseDC(frame, dc);
    }
    const int count = static_cast<int>(half * 2);
    std::vector<WcColorRef> colours;
    for (int i = 0; i < count; i++)
        colours.push_back(RGB(statics[i].peRed, statics[i].peGreen, statics[i].peBlue));
    auto *p = new (std::nothrow) WcPalette;
    if (!p)
        return -1;
    p->alloc = wc_palette_alloc_create(&palette_ops, colours.data(), count, maximum, reserved, bits);
    if (!p->alloc) {
        delete p;
        return -1;
    }
    // LOGPALETTE ends in an array declared with one entry, so the room for the others has to be
    // added by hand.
    std::vector<char> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count));
    auto *logical = reinterpret_cast<LOGPALETTE *>(buffer.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    // Same order as the colours given to the allocator, so that index i means the same colour in
    // the allocator and in the GDI palette.
    for (int i = 0; i < count; i++)
        logical->palPalEntry[i] = PALETTEENTRY{statics[i].peRed, statics[i].peGreen, statics[i].peBlue, 0};
    p->palette = CreatePalette(logical);
    if (!p->palette) {
        wc_palette_alloc_destroy(p->alloc);
        delete p;
        return -7;
    }
    // Stored only once everything has succeeded: after a failure the globals still hold null and a
    // later call can try again.
    g->palette = p;
    g->palette_in_use = 1;
    color_source.palette_in_use = 1;
    return 0;
}

extern "C" int wc_palette_in_use(void) { return palette_record() && palette_record()->palette ? 1 : 0; }

extern "C" HPALETTE wc_palette_handle(void) { return palette_record() ? palette_record()->palette : nullptr; }

// Components keep their low eight bits with or without a palette: 300 becomes 44 by the mask as
// well as by the cast.
extern "C" COLORREF mw_palette_add_color(int red, int green, int blue)
{
    WcPalette *p = palette_record();
    if (!p)
        return RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
    return wc_palette_alloc_add(p->alloc, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                static_cast<uint8_t>(blue));
}

extern "C" COLORREF wc_palette_get_color(int red, int green, int blue, int shade)
{
    WcPalette *p = palette_record();
    if (!p)
        return RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
    return wc_palette_alloc_get(p->alloc, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                static_cast<uint8_t>(blue), shade);
}

extern "C" COLORREF mw_palette_shade_color(COLORREF color)
{
    WcPalette *p = palette_record();
    return p ? wc_palette_alloc_shade(p->alloc, color) : WC_PALETTEINDEX(0);
}

extern "C" void wc_palette_ref_color(COLORREF color, int shade)
{
    if (WcPalette *p = palette_record())
        wc_palette_alloc_ref(p->alloc, color, shade);
}

extern "C" void wc_palette_release_color(COLORREF color, int shade)
{
    if (WcPalette *p = palette_record())
        wc_palette_alloc_release(p->alloc, color, shade);
}

// Colours that are not palette indexes hold no reference and are ignored. Each call adds its own
// entry, even for a colour already logged, so that the number of releases matches the number of
// references.
extern "C" void wc_palette_release_color_logged(COLORREF color, int shade)
{
    // The reference is dropped once, when the form window that painted with it goes: dropping
    // it here as well would free an entry another window still shows.
    WcPalette *p = palette_record();
    if (!p || !WC_IS_PALETTEINDEX(color))
        return;
    try {
        p->logged.push_back(Logged{color, shade});
    } catch (const std::bad_alloc &) {
        wc_palette_alloc_release(p->alloc, color, shade); // not logged: dropped at once
    }
}

// Drops the logged references, newest first. The list is emptied afterwards, as a second pass over
// the same entries would release them twice.
extern "C" void wc_palette_release_logged_colors(void)
{
    WcPalette *p = palette_record();
    if (!p)
        return;
    for (auto at = p->logged.rbegin(); at != p->logged.rend(); ++at)
        wc_palette_alloc_release(p->alloc, at->color, at->shade);
    p->logged.clear();
}

extern "C" COLORREF wc_palette_map_color(COLORREF color)
{
    WcPalette *p = palette_record();
    return p ? wc_palette_alloc_map(p->alloc, color) : color;
}

extern "C" COLORREF mw_palette_nearest_used(COLORREF color)
{
    HPALETTE palette = wc_palette_handle();
    if (!palette)
        return color;
    // The top byte of a COLORREF tells its kind, not its colour. It is masked off, so 0x02FF0000
    // is looked up as 0x00FF0000.
    return WC_PALETTEINDEX(GetNearestPaletteIndex(palette, color & 0xFFFFFF));
}

extern "C" int mw_palette_entry_count(COLORREF color)
{
    WcPalette *p = palette_record();
    // The low 16 bits of a palette index colour are the index itself. Any other colour, or no
    // palette, counts as 0.
    return p && WC_IS_PALETTEINDEX(color) ? wc_palette_alloc_count(p->alloc, color & 0xFFFF) : 0;
}

// The caller has to select the returned palette back before it releases the context. Null means
// there is nothing to put back.
extern "C" HPALETTE wc_palette_select(HDC dc)
{
    HPALETTE palette = wc_palette_handle();
    if (!palette || !dc)
        return nullptr;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    return previous;
}

extern "C" int wc_palette_query_new(HWND window) { return realise_on(window) ? 1 : 0; }

extern "C" void wc_palette_changed(HWND changer, HWND own)
{
    // The program's own realisation has drawn its windows already.
    if (changer && GetWindowThreadProcessId(changer, nullptr) == GetCurrentThreadId())
        return;
    realise_on(own);
}

// Logged references are not released singly; they go with the record and its allocator. A second
// call finds no record and does nothing, and mw_palette_create can make a new palette afterwards.
extern "C" void wc_palette_destroy(void)
{
    WcGlobals *g = wc_globals();
    WcPalette *p = palette_record();
    if (!p)
        return;
    if (p->palette)
        DeleteObject(p->palette);
    wc_palette_alloc_destroy(p->alloc);
    delete p;
    g->palette = nullptr;
    g->palette_in_use = 0;
    color_source.palette_in_use = 0;
}

extern "C" void wc_graph_set_query_colors(int (*fn)(void *request)) { graph_query_colors = fn; }

// The request is read as an array of pointers whose first one leads to the object, and the object
// begins with its kind. With no handler set by wc_graph_set_query_colors the answer is -14, as for
// other kinds.
extern "C" int wc_graph_color_request(void *data)
{
    // Boxes and lines (kind 4) answer through the graphics objects; nothing else has colours here.
    constexpr int32_t kBoxOrLine = 4;
    auto *request = static_cast<void **>(data);
    const auto *object = request ? static_cast<const int32_t *>(request[0]) : nullptr;
    if (!object || *object != kBoxOrLine || !graph_query_colors)
        return -14;
    return graph_query_colors(data);
}

// Returns 0 only when both texts are null. An empty text, or one that gives no brush pair, leaves
// its outputs untouched while the result is still 1, so the caller must set them beforehand. The
// brushes belong to the cache and must not be deleted by the caller.
extern "C" int wc_widget_color_brushes(const char *foreground, const char *background,
                                       HBRUSH *fg_brush, COLORREF *fg_color, HBRUSH *bg_brush,
                                       COLORREF *bg_color, int *mode)
{
    if (!foreground && !background)
        return 0;
    const WcColorSource *source = wc_color_source_win32();
    struct Side {
        const char *text;
        HBRUSH *brush;
        COLORREF *color;
    } sides[] = {{foreground, fg_brush, fg_color}, {background, bg_brush, bg_color}};
    for (const Side &side : sides) {
        if (!side.text || !*side.text)
            continue;
        WcBrushPair pair{};
        if (!wc_color_brush_pair_for_spec(source, side.text, 0, 0, 1, &pair, nullptr))
            continue;
        // Handed out as the cache holds them: valid until its next purge.
        if (side.color)
            *side.color = pair.exact.color;
        if (side.brush)
            *side.brush = reinterpret_cast<HBRUSH>(pair.exact_brush);
        wc_color_brush_pair_release(source, 0, &pair);
    }
    if (mode)
        *mode = 2;
    return 1;
}
