// The shared cache on real GDI: one description gives one object however often it is asked
// for, released objects stay until the purge, and the purge deletes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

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
