// Buttons, option menus and list boxes on real windows: an owner-drawn button drawn into a memory
// bitmap in each state and read back pixel by pixel, its default look growing and shrinking the
// window, a damaged picture, an option menu's value shown as an extra item, a combo box's edit
// text replaced in place, and a list's selection handed over and given back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/win32/wc_choice_win32.h"
#include "present/objects/pi_array.h"
#include "tests/mswin/picture_support.h"
#include "vnt/pi_changes.h"

namespace {

// The fixture for single controls: one object, one field and one kind record tied together in
// SetUp, and a hidden parent in which make() creates the control under test.
class ChoiceWidgets : public testing::Test {
protected:
    void SetUp() override
    {
        wc_driver_routines_reset();
        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create(); // shared with the other tests of the program
        // The flags are global and several tests switch the 3-D style on, so they are put back in
        // TearDown for the tests that follow.
        saved_flags = wc_globals()->flags;
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        // Object and field point at each other. The code under test starts from either side, or
        // from the window, whose property 0 leads to the field.
        object.driver_object = &field;
        field.object = &object;
        field.kind_data = data;
    }
    void TearDown() override
    {
        // Taken off while the window still exists: the property points into this fixture, and
        // destroying the parent destroys the control too.
        if (window)
            mw_remove_prop(window, 0);
        DestroyWindow(parent);
        wc_globals()->flags = saved_flags;
        wc_driver_routines_reset();
    }
    // Only the latest control is remembered. A test that makes a second one has to remove the
    // property of the first and destroy it itself.
    HWND make(const char *class_name, DWORD style, int kind, int width, int height)
    {
        object.kind = kind;
        window = CreateWindowExA(0, class_name, "", WS_CHILD | style, 10, 10, width, height, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        field.window = reinterpret_cast<uintptr_t>(window);
        mw_set_prop(window, 0, &field);
        return window;
    }
    // Relative to the parent's client area, so a fresh control stands at 10, 10 wherever the
    // parent is on the screen.
    RECT placed() const
    {
        RECT rect{};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    // Aligned because the tests store pointers and 32-bit numbers in it. 60 bytes hold a button's
    // record and are more than a list box (52) or a combo box (20) needs.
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
        // A fixed depth of 24 bits makes the colours read back independent of the screen's own
        // format.
        info.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDc()
    {
        // The bitmap has to be selected out first, since a bitmap still selected into a context
        // cannot be deleted.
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
    // If both edge colours were the same, a raised button could not be told from a pressed one and
    // the table below would prove little.
    ASSERT_NE(light, shade);
    // Read at half height, at x = 0, 1, 58 and 59 of a 60-pixel button, so each side shows its
    // outer and inner edge line. Pressing swaps the sides: frame and shade move to the left, light
    // and face to the right.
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

TEST_F(ChoiceWidgets, ButtonPicturesByState)
{
    // Solid pictures: normal red, armed green, inactive blue, each 8 x 8 at 24 bits.
    char folder[MAX_PATH] = "";
    GetTempPathA(sizeof folder, folder);
    const std::string base = std::string(folder) + "vnt-btn-" + std::to_string(GetCurrentProcessId());
    // Written as red, green, blue from the high byte down. GetPixel answers with red in the low
    // byte, so the expected values go through RGB() instead of reusing these numbers.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<std::string> files;
    std::vector<WcBitmap *> pictures;
    for (uint32_t colour : colours) {
        files.push_back(base + "-" + std::to_string(files.size()) + ".bmp");
        const std::string packed = picture_test::dib(8, 8, 24, {}, std::vector<std::vector<uint32_t>>(8, std::vector<uint32_t>(8, colour)));
        if (FILE *file = std::fopen(files.back().c_str(), "wb")) {
            const std::string whole = picture_test::bmp_file(packed);
            std::fwrite(whole.data(), 1, whole.size(), file);
            std::fclose(file);
        }
        pictures.push_back(mw_bitmap_load(files.back().c_str(), MW_BITMAP_3D));
        ASSERT_NE(pictures.back(), nullptr) << files.back();
    }
    wc_globals()->flags |= WC_FLAG_3D;
    make("BUTTON", BS_OWNERDRAW, 6, 60, 24);
    // The three pointers are copied over the start of the record, so their order here decides
    // which state shows which picture.
    std::memcpy(data, pictures.data(), 3 * sizeof(WcBitmap *)); // the record's normal, armed, inactive
    // The armed picture moves right and down by one, which uncovers column 2 and row 2; they come
    // out black, and green begins at x = 3. The point (30, 2) lies far outside an 8 x 8 picture,
    // so the colour has to reach across the button.
    struct Case {
        UINT state;
        COLORREF at_2, at_3;
    } cases[] = {
        {0, RGB(255, 0, 0), RGB(255, 0, 0)},
        {ODS_SELECTED, RGB(0, 0, 0), RGB(0, 255, 0)}, // the armed picture one pixel right and down
        {ODS_DISABLED, RGB(0, 0, 255), RGB(0, 0, 255)},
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
        EXPECT_EQ(memory.at(2, 12), c.at_2);
        EXPECT_EQ(memory.at(3, 12), c.at_3);
        EXPECT_EQ(memory.at(30, 2), c.at_2);
    }
    // The record lets go of the pictures before they are released, so it does not keep pointers to
    // freed ones.
    std::memset(data, 0, sizeof data);
    for (size_t i = 0; i < files.size(); i++) {
        mw_bitmap_release(pictures[i]);
        DeleteFileA(files[i].c_str());
    }
}

TEST_F(ChoiceWidgets, ButtonWithoutRecordIsNotDrawn)
{
    make("BUTTON", BS_OWNERDRAW, 6, 60, 24);
    // Without its record the button must refuse the drawing with 0, so that the caller can tell
    // that nothing was drawn.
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
    // The default look adds a pixel on each side: the button at 10, 10, 70, 34 becomes 9, 9, 71,
    // 35.
    EXPECT_EQ(wc_button_set_default(1, &object), 0);
    RECT now = placed();
    EXPECT_EQ(now.left, before.left - 1);
    EXPECT_EQ(now.top, before.top - 1);
    EXPECT_EQ(now.right, before.right + 1);
    EXPECT_EQ(now.bottom, before.bottom + 1);
    // Setting it twice must not grow the window twice, or switching it off would not lead back to
    // the first rectangle.
    EXPECT_EQ(wc_button_set_default(1, &object), 0);
    const RECT again = placed();
    EXPECT_TRUE(EqualRect(&again, &now)) << "set again: unchanged";
    EXPECT_EQ(wc_button_set_default(0, &object), 0);
    now = placed();
    EXPECT_TRUE(EqualRect(&now, &before));
    // An object without a driver object has no window to work on; both calls answer -2 instead of
    // 0.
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
    // With 0 as the number the call also creates the file it names, so there are two files to
    // delete at the end: this one and the .bmp beside it.
    GetTempFileNameA(folder, "btn", 0, path);
    const std::string picture = std::string(path) + ".bmp";
    if (FILE *file = std::fopen(picture.c_str(), "wb")) {
        // It begins with the two letters of a bitmap file, so the loader cannot turn it down by
        // those alone.
        std::fputs("BM not really a picture", file);
        std::fclose(file);
    }
    PiArray array{};
    array.active_pixmap = const_cast<char *>(picture.c_str());
    object.array = &array;
    object.kind = 6;
    // Fills in the routines of the kind table; the style routine called below is reached through
    // the row of kind 6.
    wc_choice_widgets_install(wc_driver_routines());
    wc_output_clear();
    WcFieldData data_of_field{&field, nullptr, &object, 14, nullptr};
    void *param = nullptr;
    uint32_t style = 0;
    int16_t size[2] = {60, 24};
    const WidgetKindDesc *row = wc_widget_kind_find(6);
    ASSERT_TRUE(row && row->style);
    EXPECT_EQ(row->style(&data_of_field, &param, &style, size), 0);
    // The low four bits of a button's style are its type. The table's base style for kind 6 is 0,
    // so the owner-drawn type has to come from this routine, picture or not.
    EXPECT_EQ(style & 0xF, static_cast<uint32_t>(BS_OWNERDRAW));
    EXPECT_EQ(field.pixmap, nullptr);
    const std::string said = wc_output_deferred();
    EXPECT_NE(said.find(picture), std::string::npos) << said;
    // The first line break being the last character means exactly one line; a second message would
    // put a break earlier.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
    wc_output_clear();
    // The array is a local variable, so the object lets go of it before the function ends.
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
    // The trailing blank is ignored: the text finds item 1 and no item is added.
    wc_optmenu_put_text(&field, "Follow-up ");
    EXPECT_EQ(SendMessageA(window, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 2);
    // No item matches in case, so the text becomes an extra item at index 0 and the two real ones
    // move to 1 and 2.
    wc_optmenu_put_text(&field, "follow-up"); // case counts
    EXPECT_EQ(SendMessageA(window, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(combo_item(window, 0), "follow-up");
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 3);
    wc_optmenu_put_text(&field, "Urgent");
    EXPECT_EQ(combo_item(window, 0), "Urgent") << "one extra item, replaced";
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 3);
    wc_optmenu_put_text(&field, "Check-up");
    // The item is looked up through the selection because its index depends on whether an extra
    // item stands before it.
    EXPECT_EQ(combo_item(window, static_cast<int>(SendMessageA(window, CB_GETCURSEL, 0, 0))), "Check-up");
    // The extra item lasts until the next fill.
    wc_optmenu_put_text(&field, "Urgent");
    ASSERT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 3);
    // Filling again drops the extra item, the count goes from 3 back to 2, and "Check-up" is first
    // again.
    wc_optmenu_fill(&field, 1);
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(combo_item(window, 0), "Check-up");
}

TEST_F(ChoiceWidgets, ComboEditTextReplacedWhereItDiffers)
{
    make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL, 14, 200, 100);
    HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    // The texts differ in one letter, in the middle, far inside a long text, and by an added tail.
    // In the third, 290 characters agree in front and 9 behind, so only the one at offset 290
    // changes.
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
        // Characters 1 to 3 are selected beforehand. Replacing text in an edit works through its
        // selection, so the routine has to put this one back.
        SendMessageA(edit, EM_SETSEL, 1, 3);
        wc_combo_edit_replace(&field, c.after.c_str());
        // One character more than the text, for the terminating zero that GetWindowTextA writes;
        // it is cut off again before the comparison.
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
        // The two messages take their arguments differently: LB_SETSEL wants the switch first and
        // then the row, LB_SETCURSEL just the row. LB_SETSEL works only on lists with multiple
        // selection.
        for (int row : c.select)
            SendMessageA(window, c.style ? LB_SETSEL : LB_SETCURSEL, c.style ? TRUE : row, c.style ? row : 0);
        // The fifth 32-bit number of the record. The request hands it over as the anchor and sets
        // it to 0, so the same change is not reported twice.
        reinterpret_cast<int32_t *>(data)[4] = 5; // selection-changed flags the control noted
        // Count and anchor start at -1, so a request that left them alone would be noticed even
        // for the empty selection.
        PiListSelection selection{&object, -1, nullptr, -1};
        // With 0 the selection is handed over, with rows 1 and 3 becoming occurrences 2 and 4.
        // With 1 the same record gives the list of occurrences back and ends up empty.
        EXPECT_EQ(wc_driver(PI_OP_LIST_SELECTION, 0, &selection), 0);
        ASSERT_EQ(selection.count, static_cast<int32_t>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(selection.occurrences[i], c.want[i]);
        EXPECT_EQ(selection.anchor, 5);
        EXPECT_EQ(reinterpret_cast<int32_t *>(data)[4], 0) << "the flags are taken";
        EXPECT_EQ(wc_driver(PI_OP_LIST_SELECTION, 1, &selection), 0);
        EXPECT_EQ(selection.occurrences, nullptr);
        EXPECT_EQ(selection.count, 0);
        // Each case makes its own list, so this one is cleared away here. The null window tells
        // TearDown that there is no property left to remove.
        mw_remove_prop(window, 0);
        DestroyWindow(window);
        window = nullptr;
    }
    PiObject none{};
    // Filled with 7s to show that an object without a field still gets count and anchor set to 0,
    // and the caller can read them without a check.
    PiListSelection nothing{&none, 7, nullptr, 7};
    EXPECT_EQ(wc_driver(PI_OP_LIST_SELECTION, 0, &nothing), 0);
    EXPECT_EQ(nothing.count, 0);
    EXPECT_EQ(nothing.anchor, 0);
}

} // namespace

namespace {

// A list with its record: rows inserted, deleted, replaced and selected through the list's own
// routines, drawing suspended over nested pairs and under the mouse capture.
class ListRows : public ChoiceWidgets {
protected:
    void fill(DWORD style, int rows)
    {
        make("LISTBOX", style | WS_VSCROLL | LBS_NOTIFY, 3, 100, 80);
        for (int i = 0; i < rows; i++)
            SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("row" + std::to_string(i)).c_str()));
        // The rows were added by plain messages, which bypass the list's routines, so the record's
        // count and measures are set by hand to agree with the window.
        total() = rows;
        const int height = static_cast<int>(SendMessageA(window, LB_GETITEMHEIGHT, 0, 0));
        RECT client{};
        GetClientRect(window, &client);
        // A height of 0 or an error from the list must not be divided by; the record then says
        // that no row is visible.
        reinterpret_cast<int32_t *>(data)[1] = height > 0 ? client.bottom / height : 0; // visible rows
        reinterpret_cast<int32_t *>(data)[5] = client.right;                           // item width
        reinterpret_cast<int32_t *>(data)[6] = height;                                 // row height
    }
    int32_t &total() { return reinterpret_cast<int32_t *>(data)[0]; }
    std::string row(int index)
    {
        char text[64] = "";
        SendMessageA(window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // How many suspensions are open on the list; top, when given, receives the first visible row
    // saved by the suspension.
    int depth(int *top = nullptr) { return wc_list_suspension(&field, top); }
};

TEST_F(ListRows, InsertedDeletedAndReplacedRowsKeepTheCountAndTheSelection)
{
    fill(LBS_EXTENDEDSEL, 4);
    // The position counts from 1 here: two rows go in before the second one, giving row0, new,
    // new, row1, row2, row3.
    EXPECT_EQ(wc_list_insert_delete(&field, 2, 2, "new  "), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(row(1), "new") << "trailing blanks cut";
    EXPECT_EQ(row(2), "new");
    EXPECT_EQ(row(3), "row1");
    EXPECT_EQ(total(), 6);
    // A negative count deletes: two rows from the first on, which leaves new, row1, row2, row3.
    EXPECT_EQ(wc_list_insert_delete(&field, 1, -2, nullptr), 0);
    EXPECT_EQ(row(0), "new");
    EXPECT_EQ(total(), 4);
    EXPECT_EQ(depth(), 0) << "each change suspends and resumes once";
    // Replacing keeps the row's selection; selecting acts only on a change.
    EXPECT_EQ(wc_list_set_item_selected(&field, 1, 1), 0);
    EXPECT_EQ(wc_list_replace_item(&field, 1, "one  "), 0);
    EXPECT_EQ(row(1), "one");
    // Greater than 0, not merely different from it: LB_GETSEL answers -1 for an error.
    EXPECT_GT(SendMessageA(window, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(wc_list_set_item_selected(&field, 1, 0), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(wc_list_replace_item(&field, 9, "none"), 0) << "a row past the end is left alone";
    EXPECT_EQ(SendMessageA(window, LB_GETCOUNT, 0, 0), 4);
    field.kind_data = nullptr;
    EXPECT_EQ(wc_list_insert_delete(&field, 1, 1, "x"), -2) << "no record: the caller drives the list";
    EXPECT_EQ(wc_list_redraw_suspend(1, &field), -2);
}

TEST_F(ListRows, SingleSelectionOnlyChooses)
{
    fill(0, 4);
    EXPECT_EQ(wc_list_set_item_selected(&field, 2, 1), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(wc_list_set_item_selected(&field, 2, 0), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETCURSEL, 0, 0), 2) << "deselecting a single selection does nothing";
    EXPECT_EQ(wc_list_replace_item(&field, 2, "two"), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETCURSEL, 0, 0), 2);
}

TEST_F(ListRows, SuspensionsPairUpUnderTheCaptureAndNested)
{
    fill(0, 40);
    wc_output_clear();
    // Suspended while the list holds the capture, resumed after the release: both skipped.
    SetCapture(window);
    // Nothing is suspended under the capture, but the skipped call has to be remembered. The
    // resume below would otherwise be one too many and leave a message, and the output must still
    // be empty further down.
    EXPECT_EQ(wc_list_redraw_suspend(1, &field), 0);
    EXPECT_EQ(depth(), 0);
    ReleaseCapture();
    EXPECT_EQ(wc_list_redraw_suspend(0, &field), 0);
    EXPECT_EQ(depth(), 0);
    // The reverse: a real suspension resumed while the capture is held.
    SendMessageA(window, LB_SETTOPINDEX, 3, 0);
    EXPECT_EQ(wc_list_redraw_suspend(1, &field), 0);
    int top = -1;
    EXPECT_EQ(depth(&top), 1);
    EXPECT_EQ(top, 3) << "the top saved";
    SetCapture(window);
    // This resume belongs to a suspension that really took place, so the capture must not make it
    // skip; drawing would stay off for good.
    EXPECT_EQ(wc_list_redraw_suspend(0, &field), 0);
    ReleaseCapture();
    EXPECT_EQ(depth(), 0) << "drawing on again";
    EXPECT_EQ(SendMessageA(window, LB_GETTOPINDEX, 0, 0), 3);
    // Nested pairs: only the last resume draws; a jump while suspended lands at the resume.
    wc_list_redraw_suspend(1, &field);
    wc_list_redraw_suspend(1, &field);
    // While suspended the jump only changes the top to be restored. The window stays at 3 through
    // the first resume and goes to 30 with the last.
    EXPECT_EQ(wc_list_scroll_to(&field, 30), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETTOPINDEX, 0, 0), 3) << "held while suspended";
    wc_list_redraw_suspend(0, &field);
    EXPECT_EQ(depth(), 1);
    wc_list_redraw_suspend(0, &field);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETTOPINDEX, 0, 0), 30);
    EXPECT_EQ(std::string(wc_output_deferred()), "") << "nothing unpaired so far";
    // A resume too many is a logged no-op.
    EXPECT_EQ(wc_list_redraw_suspend(0, &field), 0);
    EXPECT_EQ(depth(), 0);
    const std::string said = wc_output_deferred();
    EXPECT_NE(said.find("resumed"), std::string::npos) << said;
    wc_output_clear();
    // Not suspended: the top moves at once; rows to repaint need no region.
    EXPECT_EQ(wc_list_scroll_to(&field, 5), 0);
    EXPECT_EQ(SendMessageA(window, LB_GETTOPINDEX, 0, 0), 5);
    EXPECT_EQ(wc_list_invalidate_rows(&field, -1, 0), 0);
    EXPECT_EQ(wc_list_invalidate_rows(&field, 0, 2), 0) << "rows above the view: nothing";
}

// Recording drop-target slot: the windows offered and taken back.
std::vector<HWND> registered, revoked;
HRESULT record_register(HWND window)
{
    // Answering S_OK makes the window count as registered, which the refusal of a second
    // registration and the later release depend on.
    registered.push_back(window);
    return S_OK;
}
void record_revoke(HWND window) { revoked.push_back(window); }

TEST_F(ChoiceWidgets, ComboWithAnEditPartIsOfferedAsADropTargetThroughTheSlot)
{
    wc_choice_widgets_install(wc_driver_routines());
    make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL, 14, 200, 100);
    const WidgetKindDesc *row = wc_widget_kind_find(14);
    ASSERT_TRUE(row && row->update && row->release);
    // Without a slot nothing is registered, and nothing breaks.
    wc_drop_target_set_slot(nullptr, nullptr);
    // With an empty slot the update has to pass quietly, and a direct registration answers -1.
    row->update(&field, 1);
    EXPECT_EQ(wc_drop_target_register(window), -1);
    registered.clear();
    revoked.clear();
    wc_drop_target_set_slot(record_register, record_revoke);
    // Clears what the update without a slot may have noted in the record, so the next one starts
    // like that of a new combo box.
    std::memset(data, 0, sizeof data);
    row->update(&field, 1);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], window);
    EXPECT_EQ(wc_drop_target_register(window), -1) << "once a window";
    row->release(&field);
    ASSERT_EQ(revoked.size(), 1u);
    EXPECT_EQ(revoked[0], window);
    // The first release ended the registration, so a second one must not reach the slot again.
    row->release(&field);
    EXPECT_EQ(revoked.size(), 1u) << "taken back once";
    // An option menu without an edit part is no drop target.
    HWND combo = window;
    // The field is about to belong to another window, so the first combo box loses its property
    // now; it is kept in a variable and destroyed at the end.
    mw_remove_prop(combo, 0);
    make("COMBOBOX", CBS_DROPDOWNLIST, 5, 200, 100);
    std::memset(data, 0, sizeof data);
    wc_widget_kind_find(5)->update(&field, 1);
    EXPECT_EQ(registered.size(), 1u);
    DestroyWindow(combo);
    // The slot is shared by the program and is emptied so that later tests do not call these
    // recorders.
    wc_drop_target_set_slot(nullptr, nullptr);
}

} // namespace
