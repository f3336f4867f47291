// The 3-D colours and frames drawn into a 24-bit memory bitmap, read back pixel by pixel; the
// face colour answer, text extents, the check-box metrics, bitmap sizes and rectangle growth.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "mswin/core/paint/wc_edge3d.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/wc_win32.h"

namespace {

// Draws 3-D edges through a memory DC and compares single pixels with the system colours, which is
// exact because a 24-bit bitmap keeps a full byte for each channel. The fixture fills the bitmap
// with this colour before each test, so a pixel that still reads it was not drawn on. Text extents
// are measured on the same DC, while the metrics, bitmap size and rectangle checks at the end need
// no fixture.
const COLORREF kBackground = RGB(1, 2, 3); // no system colour

// SetUp loads the 3-D brushes before a test draws with them, and TearDown undoes the steps in
// reverse. One test frees the brushes itself, so mw_3d_free must bear a second call from TearDown.
class Draw3d : public ::testing::Test {
protected:
    void SetUp() override
    {
        mw_3d_init();
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 40;
        // A negative height makes the rows run from the top down in memory. The tests go through
        // the DC, where y grows downwards either way.
        info.bmiHeader.biHeight = -30;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(bitmap, nullptr);
        // The DC's first bitmap is kept because a bitmap cannot be deleted properly while it is
        // selected; TearDown puts this one back before it deletes ours.
        old = SelectObject(dc, bitmap);
        HBRUSH fill = CreateSolidBrush(kBackground);
        // Right and bottom are exclusive, so this covers columns 0 to 39 and rows 0 to 29.
        const RECT all{0, 0, 40, 30};
        FillRect(dc, &all, fill);
        DeleteObject(fill);
        // A recognisable value that the frame test reads back, to show that drawing leaves the
        // DC's background colour as it found it.
        SetBkColor(dc, RGB(9, 8, 7));
    }
    void TearDown() override
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        mw_3d_free();
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }

    HDC screen = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Right and bottom are exclusive: the inside is x 10 to 29 and y 10 to 19. A plain frame lies
    // one pixel outside that, on columns 9 and 30 and rows 9 and 20.
    const RECT rect{10, 10, 30, 20};
};

TEST_F(Draw3d, ColoursAreTheSystemsOwn)
{
    EXPECT_EQ(mw_3d_color(WC_3D_HIGHLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(mw_3d_color(WC_3D_FACE), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(mw_3d_color(WC_3D_SHADOW), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(mw_3d_color(WC_3D_FRAME), GetSysColor(COLOR_WINDOWFRAME));
    for (int i = 0; i < WC_3D_COLORS; i++)
        EXPECT_EQ(GetObjectType(mw_3d_brush(i)), static_cast<DWORD>(OBJ_BRUSH)) << i;
    // If the two colours were equal, the frame tests could not tell a raised edge from a sunken
    // one.
    ASSERT_NE(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(Draw3d, RaisedAndSunkenFrames)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        bool raised;
        COLORREF top_left, bottom_right;
    } cases[] = {{true, light, dark}, {false, dark, light}};
    // Both cases draw on the same bitmap, so the sunken frame must cover every checked edge pixel
    // of the raised one before it.
    for (const Case &c : cases) {
        if (c.raised)
            mw_draw_3d_raised_frame(dc, &rect);
        else
            mw_draw_3d_sunken_frame(dc, &rect);
        EXPECT_EQ(at(9, 9), c.top_left);       // the corner the top and left share
        EXPECT_EQ(at(20, 9), c.top_left);      // top
        EXPECT_EQ(at(9, 15), c.top_left);      // left
        EXPECT_EQ(at(30, 15), c.bottom_right); // right
        EXPECT_EQ(at(20, 20), c.bottom_right); // bottom
        EXPECT_EQ(at(30, 9), c.bottom_right);  // the right line ends the top one
        EXPECT_EQ(at(9, 20), c.bottom_right);  // the bottom line ends the left one
        EXPECT_EQ(at(10, 10), kBackground);    // inside untouched
        EXPECT_EQ(at(8, 8), kBackground);      // outside untouched
        EXPECT_EQ(at(31, 21), kBackground);
        EXPECT_EQ(GetBkColor(dc), RGB(9, 8, 7)) << "background colour restored";
    }
}

TEST_F(Draw3d, EtchedFrame)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    // Each side is a pair of lines, dark first and then light going right or down. On the left
    // that is x 9 and 10, on the right x 29 and 30, so the pair straddles the rectangle's edge.
    mw_draw_3d_etched_frame(dc, &rect, WC_3D_SIDES_ALL);
    EXPECT_EQ(at(9, 9), dark);
    EXPECT_EQ(at(9, 15), dark);
    EXPECT_EQ(at(10, 15), light);
    EXPECT_EQ(at(29, 15), dark);
    EXPECT_EQ(at(30, 15), light);
    EXPECT_EQ(at(20, 19), dark);
    EXPECT_EQ(at(20, 20), light);
    EXPECT_EQ(at(20, 15), kBackground);
}

TEST_F(Draw3d, EtchedTopAndBottomOnly)
{
    mw_draw_3d_etched_frame(dc, &rect, WC_3D_SIDES_TOP_BOTTOM);
    EXPECT_EQ(at(20, 9), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(at(20, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(9, 15), kBackground);
    EXPECT_EQ(at(30, 15), kBackground);
}

TEST_F(Draw3d, FaceAnswerAndColourChange)
{
    // The call does both things a control colour message needs: it returns the brush and sets the
    // background colour on the DC.
    EXPECT_EQ(mw_3d_face_ctlcolor(dc), mw_3d_brush(WC_3D_FACE));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));

    HBRUSH before[WC_3D_COLORS];
    for (int i = 0; i < WC_3D_COLORS; i++)
        before[i] = mw_3d_brush(i);
    mw_3d_syscolor_change();
    for (int i = 0; i < WC_3D_COLORS; i++) {
        EXPECT_EQ(GetObjectType(mw_3d_brush(i)), static_cast<DWORD>(OBJ_BRUSH)) << i;
        // The system colours have not really changed here, so a brush may be kept or made anew.
        // Only a replaced handle has to be dead, or each colour change would leak a brush.
        if (before[i] != mw_3d_brush(i)) {
            EXPECT_EQ(GetObjectType(before[i]), 0u) << "the old brush is deleted: " << i;
        }
    }
    mw_3d_free();
    for (int i = 0; i < WC_3D_COLORS; i++)
        EXPECT_EQ(mw_3d_brush(i), nullptr);
}

TEST_F(Draw3d, TextExtents)
{
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // The -1 values show whether a refused call wrote to the result.
    SIZE plain{-1, -1};
    EXPECT_EQ(wc_text_extent(dc, "ab", -1, &plain, 0), 0);
    EXPECT_EQ(plain.cx, -1) << "a negative count measures nothing";

    ASSERT_NE(wc_text_extent(dc, "ab", 2, &plain, 0), 0);
    SIZE system{};
    GetTextExtentPointA(dc, "ab", 2, &system);
    EXPECT_EQ(plain.cx, system.cx);
    EXPECT_EQ(plain.cy, system.cy);
    EXPECT_GT(plain.cx, 0);

    SIZE tabbed{};
    ASSERT_NE(wc_text_extent(dc, "a\tb", 3, &tabbed, 100), 0);
    EXPECT_GT(tabbed.cx, 100) << "the b after the tab stop";
    EXPECT_EQ(tabbed.cy, plain.cy);

    // The width of "ab" is the x where "c" begins, so that x gives index 2. An x far past the end
    // gives the text's length, 4.
    SIZE first{};
    wc_text_extent(dc, "abcd", 2, &first, 0);
    EXPECT_EQ(wc_text_char_at_x_dc(dc, 0, "abcd", 4, 0), 0);
    EXPECT_EQ(wc_text_char_at_x_dc(dc, first.cx, "abcd", 4, 0), 2);
    EXPECT_EQ(wc_text_char_at_x_dc(dc, 1000, "abcd", 4, 0), 4);
}

TEST(Draw3dMetrics, CheckBoxesBitmapAndRectangles)
{
    WcGlobals *g = wc_globals();
    wc_checkmark_metrics();
    auto *metrics = static_cast<const WcCheckmarkMetrics *>(g->checkmark_metrics);
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->margin_x, 8);
    EXPECT_EQ(metrics->margin_y, 8);
    HBITMAP boxes = mw_load_system_bitmap(32759); // OBM_CHECKBOXES
    ASSERT_NE(boxes, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(mw_bitmap_size(boxes, &width, &height));
    DeleteObject(boxes);
    EXPECT_GT(width, 0);
    // The system bitmap is a sheet with four boxes across, so one box is a quarter of its width.
    EXPECT_EQ(metrics->box_width, width / 4);

    HDC screen = GetDC(nullptr);
    // Width and height differ so that swapped results would show.
    HBITMAP made = CreateCompatibleBitmap(screen, 17, 9);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(mw_bitmap_size(made, &width, &height));
    EXPECT_EQ(width, 17);
    EXPECT_EQ(height, 9);
    DeleteObject(made);
    EXPECT_FALSE(mw_bitmap_size(nullptr, &width, &height));

    RECT r{1, 2, 3, 4};
    // Each call moves one edge by the amount, 4 + 16 and 3 + 17, and returns the same rectangle.
    EXPECT_EQ(mw_rect_grow_bottom(&r, 16), &r);
    EXPECT_EQ(mw_rect_grow_right(&r, 17), &r);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
}

} // namespace
