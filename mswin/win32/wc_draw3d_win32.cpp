// The 3-D colours and their brushes, the one-pixel 3-D frames, text extents, the check-box
// metrics, bitmap sizes and system bitmaps, and the two rectangle operations of the form windows.
#include "mswin/win32/wc_win32.h"

#include "mswin/core/paint/wc_draw.h"
#include "mswin/core/paint/wc_edge3d.h"

namespace {

// By index: WC_3D_HIGHLIGHT, _FACE, _SHADOW, _FRAME.
const int kSystemColors[WC_3D_COLORS] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW,
                                         COLOR_WINDOWFRAME};

// Parallel arrays under one index: brushes[i] is a solid brush of colors[i]. The brushes belong to
// this file and are replaced or deleted only by make_colors and mw_3d_free.
COLORREF colors[WC_3D_COLORS];
HBRUSH brushes[WC_3D_COLORS];

// Static because wc_checkmark_metrics puts its address in the globals, where it must outlive the
// call.
WcCheckmarkMetrics checkmark_metrics;

// OBM_CHECKBOXES: the check-box images, four in a row.
const int kCheckBoxesBitmap = 32759;

// Serves both start-up and a change of system colours. The old brush is deleted only where the
// slot holds one, so the slots must be null or valid handles on entry.
void make_colors()
{
    for (int i = 0; i < WC_3D_COLORS; i++) {
        const COLORREF color = GetSysColor(kSystemColors[i]);
        HBRUSH brush = CreateSolidBrush(color);
        if (brushes[i])
            DeleteObject(brushes[i]);
        colors[i] = color;
        brushes[i] = brush;
    }
}

// Opaque one-pixel rectangles: ExtTextOut with no text fills in the background colour.
void paint_lines(HDC dc, const WcEdgeLine *lines, int count)
{
    // The DC is the caller's, so the background colour changed for each line is put back at the
    // end.
    const COLORREF saved = GetBkColor(dc);
    for (int i = 0; i < count; i++) {
        const RECT r{lines[i].rect.left, lines[i].rect.top, lines[i].rect.right, lines[i].rect.bottom};
        SetBkColor(dc, colors[lines[i].color]);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
    SetBkColor(dc, saved);
}

WcRect to_wc(const RECT *r) { return WcRect{r->left, r->top, r->right, r->bottom}; }

} // namespace

extern "C" void mw_3d_init(void)
{
    // The slots are emptied without deleting, so that make_colors finds nothing to delete; brushes
    // still held here would be lost.
    for (HBRUSH &brush : brushes)
        brush = nullptr;
    make_colors();
}

// Handles got earlier from mw_3d_brush are dead after this call; fetch them again.
extern "C" void mw_3d_syscolor_change(void) { make_colors(); }

extern "C" void mw_3d_free(void)
{
    for (HBRUSH &brush : brushes) {
        if (brush)
            DeleteObject(brush);
        // With the slot null, a second call deletes nothing, and make_colors can fill it again.
        brush = nullptr;
    }
}

// An index out of range gives 0, which is also the value of black.
extern "C" COLORREF mw_3d_color(int index)
{
    return index >= 0 && index < WC_3D_COLORS ? colors[index] : 0;
}

// The brush stays owned here: callers must not delete it.
extern "C" HBRUSH mw_3d_brush(int index)
{
    return index >= 0 && index < WC_3D_COLORS ? brushes[index] : nullptr;
}

extern "C" void mw_draw_3d_raised_frame(HDC dc, const RECT *rect)
{
    WcEdgeLine lines[WC_3D_MAX_LINES];
    const WcRect r = to_wc(rect);
    paint_lines(dc, lines, wc_3d_raised_lines(&r, lines));
}

extern "C" void mw_draw_3d_sunken_frame(HDC dc, const RECT *rect)
{
    WcEdgeLine lines[WC_3D_MAX_LINES];
    const WcRect r = to_wc(rect);
    paint_lines(dc, lines, wc_3d_sunken_lines(&r, lines));
}

extern "C" void mw_draw_3d_etched_frame(HDC dc, const RECT *rect, int sides)
{
    WcEdgeLine lines[WC_3D_MAX_LINES];
    const WcRect r = to_wc(rect);
    paint_lines(dc, lines, wc_3d_etched_lines(&r, sides, lines));
}

// The background colour is set along with the brush, so that text the control draws opaquely
// matches the face around it.
extern "C" HBRUSH mw_3d_face_ctlcolor(HDC dc)
{
    SetBkColor(dc, colors[WC_3D_FACE]);
    return brushes[WC_3D_FACE];
}

extern "C" int wc_text_extent(HDC dc, const char *text, int count, SIZE *size, int tab_width)
{
    if (count < 0)
        return 0;
    if (tab_width == 0)
        return GetTextExtentPointA(dc, text, count, size);
    // With a single tab stop given, Windows repeats it: a width of 40 puts stops at 40, 80, 120.
    INT tabs[1] = {tab_width};
    const DWORD extent = GetTabbedTextExtentA(dc, text, count, 1, tabs);
    // The extent is packed: 0x00100064 means 100 wide and 16 high.
    size->cx = LOWORD(extent);
    size->cy = HIWORD(extent);
    return 1;
}

extern "C" int wc_text_char_at_x_dc(HDC dc, int x, const char *text, int count, int tab_width)
{
    struct Measure {
        HDC dc;
        int tab_width;
    } measure{dc, tab_width};
    // A lambda without captures can serve as a plain callback, so the DC and tab width travel
    // through the context pointer.
    auto width = [](void *context, const char *t, int32_t n) -> int32_t {
        auto *m = static_cast<Measure *>(context);
        SIZE size{0, 0};
        wc_text_extent(m->dc, t, n, &size, m->tab_width);
        return size.cx;
    };
    return wc_text_char_at_x(width, &measure, x, text, count);
}

extern "C" BOOL mw_bitmap_size(HBITMAP bitmap, int *width, int *height)
{
    BITMAP info{};
    // On failure width and height keep the caller's values.
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return FALSE;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return TRUE;
}

extern "C" HBITMAP mw_load_system_bitmap(int identifier)
{
    return LoadBitmapA(nullptr, MAKEINTRESOURCEA(identifier));
}

extern "C" void wc_checkmark_metrics(void)
{
    // Stays 0 when the bitmap cannot be loaded; the metrics are then still computed, from a width
    // of 0.
    int width = 0;
    int height = 0;
    if (HBITMAP boxes = mw_load_system_bitmap(kCheckBoxesBitmap)) {
        mw_bitmap_size(boxes, &width, &height);
        DeleteObject(boxes);
    }
    wc_checkmark_metrics_from(&checkmark_metrics, width);
    wc_globals()->checkmark_metrics = &checkmark_metrics;
}

extern "C" RECT *mw_rect_grow_bottom(RECT *rect, int n)
{
    rect->bottom += n;
    return rect;
}

extern "C" RECT *mw_rect_grow_right(RECT *rect, int n)
{
    rect->right += n;
    return rect;
}
