// Buttons, option menus and list boxes on real windows: an owner-drawn button drawn into a memory
// bitmap in each state and read back pixel by pixel, its default look growing and shrinking the
// window, a damaged picture, an option menu's value shown as an extra item, a combo box's edit
// text replaced in place, and a list's selection handed over and given back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mswin/core/wc_globals.h"
#include "mswin/core/wc_widget_kinds.h"
#include "mswin/win32/wc_choice_win32.h"
#include "present/objects/pi_array.h"
#include "vnt/pi_changes.h"

namespace {

class ChoiceWidgets : public testing::Test {
protected:
    void SetUp() override
    {
        wc_driver_routines_reset();
        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create(); // shared with the other tests of the program
        saved_flags = wc_globals()->flags;
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        object.driver_object = &field;
        field.object = &object;
        field.kind_data = data;
    }
    void TearDown() override
    {
        if (window)
            mw_remove_prop(window, 0);
        DestroyWindow(parent);
        wc_globals()->flags = saved_flags;
        wc_driver_routines_reset();
    }
    HWND make(const char *class_name, DWORD style, int kind, int width, int height)
    {
        object.kind = kind;
        window = CreateWindowExA(0, class_name, "", WS_CHILD | style, 10, 10, width, height, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        field.window = reinterpret_cast<uintptr_t>(window);
        mw_set_prop(window, 0, &field);
        return window;
    }
    RECT placed() const
    {
        RECT rect{};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    alignas(8) unsigned char data[60] = {};
    WcFieldRec field{};
    PiObject object{};
    HWND parent = nullptr;
    HWND window = nullptr;
    uint32_t saved_flags = 0;
};

// A 24-bit memory bitmap the button draws into.
class MemoryDc {
public:
    MemoryDc(int width, int height)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDc()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST_F(ChoiceWidgets, OwnerDrawnButtonEdgesByState)
{
    // In 3-D style a button that is not the default one draws its edges on the item's border.
    wc_globals()->flags |= WC_FLAG_3D;
    make("BUTTON", BS_OWNERDRAW, 6, 60, 24);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shade = GetSysColor(COLOR_BTNSHADOW), frame = GetSysColor(COLOR_WINDOWFRAME);
    ASSERT_NE(light, shade);
    struct Case {
        UINT state;
        COLORREF left, inner_left, right, inner_right;
    } cases[] = {
        {0, light, face, frame, shade},
        {ODS_SELECTED, frame, shade, light, face},
        {ODS_DISABLED, light, face, frame, shade}, // inactive: the normal edges, grey text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        MemoryDc memory(60, 24);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = c.state;
        item.hwndItem = window;
        item.hDC = memory.dc;
        item.rcItem = RECT{0, 0, 60, 24};
        ASSERT_EQ(wc_button_draw_item(&item), 1);
        EXPECT_EQ(memory.at(0, 12), c.left);
        EXPECT_EQ(memory.at(1, 12), c.inner_left);
        EXPECT_EQ(memory.at(59, 12), c.right);
        EXPECT_EQ(memory.at(58, 12), c.inner_right);
        EXPECT_EQ(memory.at(4, 4), face);
    }
}

TEST_F(ChoiceWidgets, ButtonWithoutRecordIsNotDrawn)
{
    make("BUTTON", BS_OWNERDRAW, 6, 60, 24);
    field.kind_data = nullptr;
    MemoryDc memory(60, 24);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = window;
    item.hDC = memory.dc;
    item.rcItem = RECT{0, 0, 60, 24};
    EXPECT_EQ(wc_button_draw_item(&item), 0);
}

TEST_F(ChoiceWidgets, DefaultLookGrowsTheWindowOnceAndShrinksItBack)
{
    wc_globals()->flags |= WC_FLAG_3D;
    make("BUTTON", BS_OWNERDRAW, 6, 60, 24);
    const RECT before = placed();
    EXPECT_EQ(wc_button_set_default(1, &object), 0);
    RECT now = placed();
    EXPECT_EQ(now.left, before.left - 1);
    EXPECT_EQ(now.top, before.top - 1);
    EXPECT_EQ(now.right, before.right + 1);
    EXPECT_EQ(now.bottom, before.bottom + 1);
    EXPECT_EQ(wc_button_set_default(1, &object), 0);
    const RECT again = placed();
    EXPECT_TRUE(EqualRect(&again, &now)) << "set again: unchanged";
    EXPECT_EQ(wc_button_set_default(0, &object), 0);
    now = placed();
    EXPECT_TRUE(EqualRect(&now, &before));
    PiObject none{};
    EXPECT_EQ(wc_button_set_default(1, &none), -2);
    EXPECT_EQ(wc_button_enable(0, &none), -2);
    EXPECT_EQ(wc_button_enable(0, &object), 0);
    EXPECT_FALSE(IsWindowEnabled(window));
}

TEST_F(ChoiceWidgets, DamagedPictureLeavesTheLabelAndOneLine)
{
    // A file that is there but is no picture.
    char folder[MAX_PATH] = "", path[MAX_PATH] = "";
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "btn", 0, path);
    const std::string picture = std::string(path) + ".bmp";
    if (FILE *file = std::fopen(picture.c_str(), "wb")) {
        std::fputs("BM not really a picture", file);
        std::fclose(file);
    }
    PiArray array{};
    array.active_pixmap = const_cast<char *>(picture.c_str());
    object.array = &array;
    object.kind = 6;
    wc_choice_widgets_install(wc_driver_routines());
    wc_output_clear();
    WcFieldData data_of_field{&field, nullptr, &object, 14, nullptr};
    void *param = nullptr;
    uint32_t style = 0;
    int16_t size[2] = {60, 24};
    const WidgetKindDesc *row = wc_widget_kind_find(6);
    ASSERT_TRUE(row && row->style);
    EXPECT_EQ(row->style(&data_of_field, &param, &style, size), 0);
    EXPECT_EQ(style & 0xF, static_cast<uint32_t>(BS_OWNERDRAW));
    EXPECT_EQ(field.pixmap, nullptr);
    const std::string said = wc_output_deferred();
    EXPECT_NE(said.find(picture), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
    wc_output_clear();
    object.array = nullptr;
    DeleteFileA(picture.c_str());
    DeleteFileA(path);
}

std::string combo_item(HWND window, int index)
{
    char text[64] = "";
    SendMessageA(window, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(ChoiceWidgets, ValueNotAmongTheItemsIsTheSelectedExtraItem)
{
    make("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 5, 120, 100);
    for (const char *item : {"Check-up", "Follow-up"})
        SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    wc_optmenu_put_text(&field, "Follow-up ");
    EXPECT_EQ(SendMessageA(window, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 2);
    wc_optmenu_put_text(&field, "follow-up"); // case counts
    EXPECT_EQ(SendMessageA(window, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(combo_item(window, 0), "follow-up");
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 3);
    wc_optmenu_put_text(&field, "Urgent");
    EXPECT_EQ(combo_item(window, 0), "Urgent") << "one extra item, replaced";
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 3);
    wc_optmenu_put_text(&field, "Check-up");
    EXPECT_EQ(combo_item(window, static_cast<int>(SendMessageA(window, CB_GETCURSEL, 0, 0))), "Check-up");
}

TEST_F(ChoiceWidgets, ComboEditTextReplacedWhereItDiffers)
{
    make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL, 14, 200, 100);
    HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    struct Case {
        std::string before, after;
    } cases[] = {
        {"Follow-up", "Follow-Up"},
        {"abcXYZdef", "abcQQQdef"},
        {std::string(300, 'a'), std::string(290, 'a') + "b" + std::string(9, 'a')},
        {"short", "shorter and longer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        SetWindowTextA(edit, c.before.c_str());
        SendMessageA(edit, EM_SETSEL, 1, 3);
        wc_combo_edit_replace(&field, c.after.c_str());
        std::string now(GetWindowTextLengthA(edit) + 1, '\0');
        GetWindowTextA(edit, now.data(), static_cast<int>(now.size()));
        now.resize(now.size() - 1);
        EXPECT_EQ(now, c.after);
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 1u) << "the selection kept";
        EXPECT_EQ(end, 3u);
    }
}

} // namespace

namespace {

TEST_F(ChoiceWidgets, ListSelectionHandedOverOneBasedAndGivenBack)
{
    wc_choice_widgets_install(wc_driver_routines());
    struct Case {
        DWORD style;
        std::vector<int> select;
        std::vector<int> want;
    } cases[] = {
        {LBS_EXTENDEDSEL, {1, 3}, {2, 4}},
        {LBS_MULTIPLESEL, {0}, {1}},
        {0, {2}, {3}},
        {LBS_EXTENDEDSEL, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        make("LISTBOX", c.style, 3, 100, 80);
        for (const char *item : {"a", "b", "c", "d"})
            SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (int row : c.select)
            SendMessageA(window, c.style ? LB_SETSEL : LB_SETCURSEL, c.style ? TRUE : row, c.style ? row : 0);
        reinterpret_cast<int32_t *>(data)[4] = 5; // selection-changed flags the control noted
        PiListSelection selection{&object, -1, nullptr, -1};
        EXPECT_EQ(wc_driver(PI_OP_LIST_SELECTION, 0, &selection), 0);
        ASSERT_EQ(selection.count, static_cast<int32_t>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(selection.occurrences[i], c.want[i]);
        EXPECT_EQ(selection.anchor, 5);
        EXPECT_EQ(reinterpret_cast<int32_t *>(data)[4], 0) << "the flags are taken";
        EXPECT_EQ(wc_driver(PI_OP_LIST_SELECTION, 1, &selection), 0);
        EXPECT_EQ(selection.occurrences, nullptr);
        EXPECT_EQ(selection.count, 0);
        mw_remove_prop(window, 0);
        DestroyWindow(window);
        window = nullptr;
    }
    PiObject none{};
    PiListSelection nothing{&none, 7, nullptr, 7};
    EXPECT_EQ(wc_driver(PI_OP_LIST_SELECTION, 0, &nothing), 0);
    EXPECT_EQ(nothing.count, 0);
    EXPECT_EQ(nothing.anchor, 0);
}

} // namespace
