// The shared cache on real GDI: one description gives one object however often it is asked
// for, released objects stay until the purge, and the purge deletes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/win32/wc_win32.h"

namespace {

class GdiCacheWin32 : public ::testing::Test {
protected:
    void SetUp() override { mw_gdi_cache_win32_install(); }
    void TearDown() override { mw_gdi_cache_destroy(); }
};

TEST_F(GdiCacheWin32, FontSharedUntilPurged)
{
    WcLogFont font;
    std::memset(&font, 0, sizeof font);
    font.height = -13;
    font.weight = FW_BOLD;
    std::strcpy(font.face_name, "Arial");
    const uintptr_t first = mw_gdi_get_font(&font);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(mw_gdi_get_font(&font), first);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &font), 2);

    HFONT handle = reinterpret_cast<HFONT>(first);
    ASSERT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_FONT));
    LOGFONTA made{};
    ASSERT_EQ(GetObjectA(handle, sizeof made, &made), static_cast<int>(sizeof made));
    EXPECT_EQ(made.lfHeight, -13);
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    EXPECT_STREQ(made.lfFaceName, "Arial");

    mw_gdi_release_font(&font);
    mw_gdi_release_font(&font);
    mw_gdi_release_font(&font); // one too many: nothing happens
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &font), 0);
    EXPECT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_FONT)) << "kept until the purge";
    mw_gdi_cache_purge();
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &font), -1);
}

// The realised font of a face asked for at a height: its face name and cell height.
std::pair<std::string, long> realised(uintptr_t font)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(font));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {face, metrics.tmHeight};
}

// Courier is a raster face of one 13-pixel size here (Wine's fonts; Windows' has three): asked
// for smaller, as the report viewer's whole page asks, it would overlap the lines around it. A
// scalable fixed-pitch face takes its place; at a size it has, Courier stays.
TEST_F(GdiCacheWin32, ARasterFaceTooLargeForTheHeightAskedGivesWayToAScalableOne)
{
    WcLogFont font;
    std::memset(&font, 0, sizeof font);
    std::strcpy(font.face_name, "Courier");
    font.height = -13;
    const auto [own_face, own_height] = realised(mw_gdi_get_font(&font));
    if (own_face != "Courier")
        GTEST_SKIP() << "no raster Courier here (" << own_face << ")";
    EXPECT_LE(own_height, 20);
    struct Case {
        long height;
        long at_most;
    } cases[] = {{-4, 7}, {-5, 8}, {6, 8}};
    for (const Case &c : cases) {
        font.height = c.height;
        const uintptr_t made = mw_gdi_get_font(&font);
        ASSERT_NE(made, 0u) << c.height;
        const auto [face, height] = realised(made);
        EXPECT_LE(height, c.at_most) << "asked " << c.height << ", given " << face;
        EXPECT_NE(face, "Courier") << c.height;
        TEXTMETRICA metrics{};
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(made));
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        EXPECT_FALSE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "fixed pitch kept (" << face << ")";
    }
}

TEST_F(GdiCacheWin32, BrushesAndTheShutdown)
{
    WcLogBrush red;
    std::memset(&red, 0, sizeof red);
    red.style = BS_SOLID;
    red.color = RGB(255, 0, 0);
    WcLogBrush held = red;
    held.color = RGB(0, 0, 255);
    HBRUSH brush = reinterpret_cast<HBRUSH>(mw_gdi_get_brush(&red));
    HBRUSH kept = reinterpret_cast<HBRUSH>(mw_gdi_get_brush(&held));
    ASSERT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    ASSERT_NE(brush, kept);
    LOGBRUSH made{};
    GetObjectA(brush, sizeof made, &made);
    EXPECT_EQ(made.lbColor, RGB(255, 0, 0));
    EXPECT_EQ(made.lbStyle, static_cast<UINT>(BS_SOLID));

    mw_gdi_release_brush(&red);
    mw_gdi_cache_purge();
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BRUSH)) << "still held";
    mw_gdi_cache_destroy(); // the shutdown takes every object, held or not
    EXPECT_EQ(GetObjectType(kept), 0u);
}

} // namespace
