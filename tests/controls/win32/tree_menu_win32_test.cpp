// The owner-drawn command menus on real menus under Wine: a folder menu of the sample's rows
// (picture 3, a separator, "&Open") converted once, its first entry drawn with the third
// toolbar picture, its mnemonic, and the sizes the menu asks for.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/tree/win32/tree_menu_win32.h"
#include "controls/tree/tree_ids.h"
#include "tests/controls/win32/tree_dll_path.h"

namespace {

class TreeMenuWin32 : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA(tree_dll_path().c_str());
        ASSERT_NE(module_, nullptr);
        drawer_ = std::make_unique<TreeBitmapMenu>(module_, IDR_TREE_MENU_TOOLBAR);
        menu_ = CreatePopupMenu();
        // The id holds the picture number 3 in its high word and the command 11 in its low word.
        // The last entry's id, 13, has no picture part, and it is grayed so that a test can see
        // the state survive the conversion.
        AppendMenuA(menu_, MF_STRING, 3u << 16 | 11, "&Scan into folder");
        AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu_, MF_STRING | MF_GRAYED, 13, "&Open");
    }
    void TearDown() override
    {
        // The menu goes before the drawer, because its entries point at records that the drawer
        // owns.
        DestroyMenu(menu_);
        drawer_.reset();
        FreeLibrary(module_);
    }
    // Returns the record behind an entry, or null when the entry is not owner-drawn. A failed
    // query leaves the zeroed type and so gives null too. The position counts separators.
    const TreeMenuItem *record_at(int position)
    {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        GetMenuItemInfoA(menu_, static_cast<UINT>(position), TRUE, &info);
        return (info.fType & MFT_OWNERDRAW) ? reinterpret_cast<const TreeMenuItem *>(info.dwItemData) : nullptr;
    }

    HMODULE module_ = nullptr;
    std::unique_ptr<TreeBitmapMenu> drawer_;
    HMENU menu_ = nullptr;
};

TEST_F(TreeMenuWin32, EntriesBecomeOwnerDrawnOnceKeepingTheirIdsAndStates)
{
    drawer_->menu_prepare(menu_, 1);
    ASSERT_NE(record_at(0), nullptr);
    // Picture numbers in the ids count from 1 and records count from 0, so picture 3 is stored as
    // 2.
    EXPECT_EQ(record_at(0)->picture, 2);
    EXPECT_EQ(record_at(1)->id, kTreeMenuSeparator);
    EXPECT_EQ(record_at(2)->text, "&Open");
    EXPECT_EQ(GetMenuItemID(menu_, 0), 3u << 16 | 11);
    EXPECT_TRUE(GetMenuState(menu_, 2, MF_BYPOSITION) & MF_GRAYED);
    // A second conversion must find the entries already owner-drawn and leave them alone;
    // otherwise there would be six records instead of three.
    drawer_->menu_prepare(menu_, 1);
    EXPECT_EQ(drawer_->records().records().size(), 3u);

    // A system menu is left as it is.
    HMENU system = CreatePopupMenu();
    // 61536 is 0xF060, SC_CLOSE, the id of a window menu's own Close entry. Menus with such ids
    // must gain no records.
    AppendMenuA(system, MF_STRING, 61536, "&Close");
    drawer_->menu_prepare(system, 1);
    EXPECT_EQ(drawer_->records().records().size(), 3u);
    DestroyMenu(system);
}

TEST_F(TreeMenuWin32, TheFirstEntryShowsTheThirdToolbarPicture)
{
    drawer_->menu_prepare(menu_, 1);
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    // The separator is measured first, with its fixed size. The structure is then reused for the
    // first entry, whose height sets the size of the canvas below.
    measure.itemData = reinterpret_cast<ULONG_PTR>(record_at(1));
    ASSERT_TRUE(drawer_->menu_measure_item(&measure));
    EXPECT_EQ(measure.itemWidth, 10u);
    EXPECT_EQ(measure.itemHeight, 6u);
    measure.itemData = reinterpret_cast<ULONG_PTR>(record_at(0));
    ASSERT_TRUE(drawer_->menu_measure_item(&measure));
    EXPECT_GE(measure.itemHeight, 21u);

    BITMAPINFO info{};
    // The negative height makes the bitmap run from the top row down, and 32 bits a pixel keep the
    // colours exact for the comparison.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -static_cast<LONG>(measure.itemHeight), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, canvas);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.hDC = dc;
    draw.rcItem = {0, 0, 200, static_cast<LONG>(measure.itemHeight)};
    draw.itemData = reinterpret_cast<ULONG_PTR>(record_at(0));
    ASSERT_TRUE(drawer_->menu_draw_item(&draw));
    GdiFlush();
    // The picture sits centred in the square at the entry's left; the third is olive.
    const int side = static_cast<int>(measure.itemHeight);
    // With a height of 21, for example, the square is 21 wide and the pixel read is at 10, 10.
    const int middle = side / 2;
    EXPECT_EQ(GetPixel(dc, middle, middle), RGB(128, 128, 0));
    // The old bitmap is selected back first, since a bitmap must not be deleted while a device
    // context still holds it.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    EXPECT_FALSE(drawer_->menu_draw_item(nullptr));
}

TEST_F(TreeMenuWin32, TheMenuCharacterChoosesTheEntryOfTheMnemonic)
{
    drawer_->menu_prepare(menu_, 1);
    LRESULT answer = 0;
    ASSERT_TRUE(drawer_->menu_find_mnemonic('o', menu_, &answer));
    // The low word is the entry's position and the high word 2 is MNU_EXECUTE, which tells Windows
    // to run it. "&Open" is at position 2 because the separator takes position 1, and the typed
    // "o" matches in lower case.
    EXPECT_EQ(answer, 2 | 0x20000);
    EXPECT_FALSE(drawer_->menu_find_mnemonic('x', menu_, &answer));
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    LRESULT result = 0;
    // WM_MENUCHAR brings the character in the low word and the kind of menu in the high word. The
    // return value says that the message was handled, while the answer for Windows comes back
    // through result: "&Scan into folder" at position 0.
    ASSERT_TRUE(drawer_->on_menu_message(window, WM_MENUCHAR, MAKEWPARAM('S', MF_POPUP),
                                         reinterpret_cast<LPARAM>(menu_), &result));
    EXPECT_EQ(result, 0 | 0x20000);
    DestroyWindow(window);
}

} // namespace
