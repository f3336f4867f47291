// The row requests of fields on their controls: a list box's rows inserted, deleted, selected,
// counted and scrolled, its drawing held over nested freezes; a multi-line text's shown lines,
// line height and top line; the selected state of system and owner-drawn buttons; a field without
// a window answers -2 where the request says so.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/objects/pi_array.h"
#include "tests/mswin/mltext_support.h"
#include "vnt/pi_changes.h"

using namespace mltext_test;

namespace {

// Sends row, freeze, size and selection requests through wc_driver and checks each outcome on a
// real Win32 control with window messages. The fixture links one object and one field to each
// other, so a request carrying the object can lead the driver to the field's window. A test that
// needs a control creates it, stores its handle in the field and sets the object's kind before the
// first request. For a multi-line text, the lines stay with the fixture's owner, and the control
// asks for them through the fetch callback.
class FieldRows : public testing::Test {
protected:
    void SetUp() override
    {
        // The routine table outlives a single test, so it is reset before it is filled and again
        // in TearDown.
        wc_driver_routines_reset();
        wc_driver_fill_fields(wc_driver_routines());
        // Requests name only the object; these two links let the driver get from it to the field
        // and back. Both records belong to the fixture, so neither link owns anything.
        object.driver_object = &field;
        field.object = &object;
    }
    void TearDown() override
    {
        // Runs while owner and field still exist, which matters because a text control holds the
        // owner's address as its fetch context. Only the last window stored here is destroyed, so
        // a test that creates two must destroy the first itself.
        if (window)
            DestroyWindow(window);
        wc_driver_routines_reset();
    }
    void make_list()
    {
        object.kind = PI_KIND_LIST_BOX;
        // Without LBS_SORT the rows keep the places they were inserted at, which the tests rely
        // on.
        window = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        field.window = reinterpret_cast<uintptr_t>(window);
    }
    std::string row(int index)
    {
        // The index counts from 0, unlike the row numbers in requests, which count from 1. For an
        // index out of range LB_GETTEXT fails and the text stays empty.
        char text[64] = "";
        SendMessageA(window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    WcFieldRec field{};
    PiObject object{};
    HWND window = nullptr;
    Owner owner;
};

TEST_F(FieldRows, ListRowsInsertedDeletedSelectedAndShown)
{
    make_list();
    for (const char *text : {"one   ", "three "}) {
        // The row number is the current count plus one, which appends: "one" goes in at row 1 and
        // "three" at row 2.
        PiRowOp op{&object, static_cast<int32_t>(SendMessageA(window, LB_GETCOUNT, 0, 0)) + 1, text};
        wc_driver(PI_OP_FIELD_ROWS, 1, &op);
    }
    // Inserting at row 2 of two pushes "three" down to row 3.
    PiRowOp middle{&object, 2, "two"};
    wc_driver(PI_OP_FIELD_ROWS, 1, &middle);
    ASSERT_EQ(SendMessageA(window, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(row(0), "one") << "trailing blanks cut";
    EXPECT_EQ(row(1), "two");
    EXPECT_EQ(row(2), "three");
    // A count of -1 deletes one row, starting at row 1, so "two" moves up to index 0.
    PiRowOp first{&object, 1, nullptr};
    wc_driver(PI_OP_FIELD_ROWS, -1, &first);
    EXPECT_EQ(row(0), "two");
    // Row 2 of the request is index 1 of the list box, now "three".
    PiRowOp second{&object, 2, nullptr};
    wc_driver(PI_OP_FIELD_SELECT, 1, &second);
    EXPECT_EQ(SendMessageA(window, LB_GETCURSEL, 0, 0), 1);
    const int height = wc_driver(PI_OP_FIELD_ROW_HEIGHT, PI_KIND_LIST_BOX, &object);
    EXPECT_EQ(height, SendMessageA(window, LB_GETITEMHEIGHT, 0, 0));
    // Starting from -1 shows that the request really wrote both values, since a first row of 0 is
    // a valid answer.
    PiShownRows shown{&object, -1, -1};
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SCROLL_ROWS, 0, &shown), 0);
    // The client area is read back because a list box without LBS_NOINTEGRALHEIGHT may trim its
    // height to whole rows. The count is the room for whole rows, not the rows present: a client
    // of 96 pixels with rows of 16 gives 6, though the list holds two.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(shown.first, 0);
    EXPECT_EQ(shown.count, client.bottom / height);
}

TEST_F(FieldRows, ColumnShownOnlyForListsAndTexts)
{
    make_list();
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SHOW_ROW, 0, &object), 0);
    // Only the kind changes; the window is still a list box. The answer therefore follows the
    // object's kind, not the window's class.
    object.kind = PI_KIND_STATIC_TEXT;
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SHOW_ROW, 3, &object), -14) << "a kind without columns";
}

TEST_F(FieldRows, NestedFreezesHoldDrawingUntilTheLastResume)
{
    make_list();
    // The two freeze requests share one count, kept with the window while the "vntfreeze" property
    // exists. Traced: 1, 2, then 1 after the first resume, and the property goes at 0.
    wc_driver(PI_OP_FIELD_FREEZE, 1, &object);
    wc_driver(PI_OP_FIELD_FREEZE_2, 1, &object);
    EXPECT_NE(GetPropA(window, "vntfreeze"), nullptr);
    wc_driver(PI_OP_FIELD_FREEZE, 0, &object);
    EXPECT_NE(GetPropA(window, "vntfreeze"), nullptr) << "one suspension still open";
    wc_driver(PI_OP_FIELD_FREEZE_2, 0, &object);
    EXPECT_EQ(GetPropA(window, "vntfreeze"), nullptr);
    // The surplus resume must leave no property behind, or a later freeze would start from a wrong
    // count.
    wc_driver(PI_OP_FIELD_FREEZE, 0, &object);
    EXPECT_EQ(GetPropA(window, "vntfreeze"), nullptr) << "a resume too many is harmless";
}

TEST_F(FieldRows, TextLinesShownTheirHeightAndTheTopLine)
{
    ASSERT_NE(wc_mltext_register(GetModuleHandleA(nullptr)), 0);
    for (int i = 0; i < 20; i++)
        owner.lines.push_back("line" + std::to_string(i));
    WcMltextCreate create{};
    // This is the index of the last line, not a total: twenty lines end at 19.
    create.initial_last_line = 19;
    create.fetch = fetch;
    create.context = &owner;
    create.chars_per_line = 10;
    create.options = 1 << WC_MLOPT_VBAR_SHIFT;
    window = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_POPUP | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0,
                             200, 104, nullptr, nullptr, GetModuleHandleA(nullptr), &create);
    ASSERT_NE(window, nullptr);
    field.window = reinterpret_cast<uintptr_t>(window);
    object.kind = PI_KIND_MULTILINE_TEXT;
    // Expected values come from the control's own state, so the test holds for any font height.
    const WcMltext *text = wc_mltext_of(window);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_ROW_HEIGHT, PI_KIND_MULTILINE_TEXT, &object), text->line_height);
    // The row given here comes back unchanged as the first shown row below, so both count alike.
    EXPECT_EQ(wc_driver(PI_OP_FIELD_TOP_ROW, 6, &object), 0);
    PiShownRows shown{&object, -1, -1};
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SCROLL_ROWS, 0, &shown), 0);
    EXPECT_EQ(shown.first, 6);
    EXPECT_EQ(shown.count, text->visible_lines);
    // The view told back to the field's array (request 0x425); other kinds have none to tell.
    PiArray array{};
    object.array = &array;
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SCROLL_POS, PI_KIND_MULTILINE_TEXT, &object), 0);
    EXPECT_TRUE(array.flags & PI_ARRAY_ROWS_KNOWN);
    EXPECT_EQ(array.first_shown_row, 6);
    EXPECT_EQ(array.shown_row_count, text->visible_lines);
    // The kind passed as the argument decides here: the object is still a multi-line text, yet the
    // request is refused.
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SCROLL_POS, PI_KIND_LIST_BOX, &object), -14);
    // The array is local to this test, while TearDown still works with the fixture's window.
    object.array = nullptr;
}

TEST_F(FieldRows, TextLinesInsertedAndDeletedGrowTheControlAndTheLineTotal)
{
    ASSERT_NE(wc_mltext_register(GetModuleHandleA(nullptr)), 0);
    for (int i = 0; i < 8; i++)
        owner.lines.push_back("line" + std::to_string(i));
    WcMltextCreate create{};
    create.initial_last_line = 7;
    create.fetch = fetch;
    create.context = &owner;
    create.chars_per_line = 10;
    window = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_POPUP | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0,
                             200, 104, nullptr, nullptr, GetModuleHandleA(nullptr), &create);
    ASSERT_NE(window, nullptr);
    field.window = reinterpret_cast<uintptr_t>(window);
    object.kind = PI_KIND_MULTILINE_TEXT;
    int32_t record[3] = {7, 0, 0}; // the text widget's record: line total first
    field.kind_data = record;
    const WcMltext *text = wc_mltext_of(window);
    // The owner's lines change before the request, because the control fetches them anew from the
    // insertion on. Index 2 here is row 3 in the request.
    owner.lines.insert(owner.lines.begin() + 2, {"new a", "new b"});
    PiRowOp insert{&object, 3, nullptr};
    // The argument is the number of lines, positive to insert and negative to delete. The last
    // line goes from 7 to 9 here, and to 6 after three are deleted; the control and the record
    // must agree each time.
    EXPECT_EQ(wc_driver(PI_OP_FIELD_ROWS, 2, &insert), 0);
    EXPECT_EQ(text->last_line, 9);
    EXPECT_EQ(record[0], 9);
    char shown[64] = "";
    SendMessageA(window, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
    // Each line takes chars_per_line, 10 characters, in the control's text, so the third line
    // starts at 20.
    EXPECT_EQ(std::string(shown).substr(20, 5), "new a") << "the lines from the insertion fetched again";
    owner.lines.erase(owner.lines.begin(), owner.lines.begin() + 3);
    PiRowOp remove{&object, 1, nullptr};
    EXPECT_EQ(wc_driver(PI_OP_FIELD_ROWS, -3, &remove), 0);
    EXPECT_EQ(text->last_line, 6);
    EXPECT_EQ(record[0], 6);
    // The record lives on this test's stack, so the field must let go of it before the test
    // returns.
    field.kind_data = nullptr;
}

TEST_F(FieldRows, LengthsInPixelsAndANaturalSizeKeepingTheCallersWidth)
{
    HDC screen = GetDC(nullptr);
    // Expected lengths are computed from the screen's resolution, so the cases hold on any
    // display.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    struct Case {
        float value;
        int32_t unit;
        int answer;
        // Rounding works on the magnitude and then restores the sign. At 96 dpi, 10 mm is 37.8
        // pixels and gives 38, and -10 mm gives -38; adding 0.5 to the negative value and
        // truncating would give -37.
        int32_t pixels;
    } cases[] = {
        {1.0f, PI_UNIT_INCHES, 0, dpi},
        {10.0f, PI_UNIT_MILLIMETRES, 0, static_cast<int32_t>(10.0 * dpi / 25.4 + 0.5)},
        {-10.0f, PI_UNIT_MILLIMETRES, 0, -static_cast<int32_t>(10.0 * dpi / 25.4 + 0.5)},
        {2.0f, PI_UNIT_CHARACTERS, -2, 0}, // neither an array nor a group gives a font
        {2.0f, PI_UNIT_PIXELS, -2, 0},
    };
    for (const Case &c : cases) {
        PiUnitRequest request{nullptr, nullptr, nullptr, c.value, c.unit, 0};
        EXPECT_EQ(wc_driver(PI_OP_UNITS_TO_PIXELS, 0, &request), c.answer) << c.value << " unit " << c.unit;
        EXPECT_EQ(request.pixels, c.pixels) << c.value << " unit " << c.unit;
    }
    object.kind = PI_KIND_SINGLE_LINE_TEXT;
    // A width that is already set is kept and a height of 0 is filled in. The request succeeds
    // although the field has no window.
    PiSizeRecord size{&object, 100, 0};
    EXPECT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 2, &size), 0);
    EXPECT_EQ(size.width, 100) << "the caller's width stays";
    EXPECT_GT(size.height, 0) << "the height is filled";
}

TEST_F(FieldRows, SelectedStateOfSystemAndOwnerDrawnButtons)
{
    // The atoms are made once per process, so they are created only if no earlier test did so.
    if (!wc_globals()->atoms[0])
        mw_prop_atoms_create();
    // Both kinds of button carry the record the kind table gives them.
    alignas(8) unsigned char data[60] = {};
    field.kind_data = data;
    object.kind = PI_KIND_RADIO_BUTTON;
    window = CreateWindowExA(0, "BUTTON", "", WS_POPUP | WS_VISIBLE | BS_RADIOBUTTON, 0, 0, 60, 24, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    field.window = reinterpret_cast<uintptr_t>(window);
    PiRowOp op{&object, 1, nullptr};
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SELECT, 1, &op), 0);
    EXPECT_EQ(SendMessageA(window, BM_GETCHECK, 0, 0), BST_CHECKED) << "the system's radio button shows it";
    wc_driver(PI_OP_FIELD_SELECT, 0, &op);
    EXPECT_EQ(SendMessageA(window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The variable is about to take the second button, and TearDown would no longer know this one.
    DestroyWindow(window);

    // An owner-drawn toggle button draws itself pressed from its record.
    const uint32_t saved_flags = wc_globals()->flags;
    wc_globals()->flags |= WC_FLAG_3D;
    object.kind = PI_KIND_TOGGLE_BUTTON;
    window = CreateWindowExA(0, "BUTTON", "", WS_POPUP | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 60, 24, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    field.window = reinterpret_cast<uintptr_t>(window);
    // The draw call receives only the window in its DRAWITEMSTRUCT, so the field has to be found
    // through this property.
    mw_set_prop(window, 0, &field);
    // Draws the button into a 60 by 24 memory bitmap and returns the pixel halfway down its left
    // edge, so nothing covering the window can alter the result. The bitmap is made from the
    // screen DC because one made from a new memory DC would be monochrome.
    auto left_edge = [&] {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 24);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = window;
        item.hDC = dc;
        item.rcItem = RECT{0, 0, 60, 24};
        wc_button_draw_item(&item);
        const COLORREF edge = GetPixel(dc, 0, 12);
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return edge;
    };
    EXPECT_EQ(left_edge(), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised";
    // Clears the paint still pending, so that an update region found afterwards can only come from
    // the request.
    ValidateRect(window, nullptr);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SELECT, 1, &op), 0);
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "redrawn for the change";
    EXPECT_EQ(left_edge(), GetSysColor(COLOR_WINDOWFRAME)) << "pressed";
    ValidateRect(window, nullptr);
    wc_driver(PI_OP_FIELD_SELECT, 1, &op);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "no change, no redrawing";
    wc_driver(PI_OP_FIELD_SELECT, 0, &op);
    EXPECT_EQ(left_edge(), GetSysColor(COLOR_BTNHIGHLIGHT));
    mw_remove_prop(window, 0);
    wc_globals()->flags = saved_flags;
}

TEST_F(FieldRows, FieldWithoutWindow)
{
    object.kind = PI_KIND_LIST_BOX;
    PiShownRows shown{&object, 0, 0};
    EXPECT_EQ(wc_driver(PI_OP_FIELD_SCROLL_ROWS, 0, &shown), -2);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_ROW_HEIGHT, PI_KIND_LIST_BOX, &object), -2);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_TOP_ROW, 3, &object), -2);
    EXPECT_EQ(wc_driver(PI_OP_FIELD_KIND_UPDATE, 0, &object), -2);
    PiRowOp op{&object, 1, "x"};
    // Unlike the requests above, inserting rows without a window counts as success.
    EXPECT_EQ(wc_driver(PI_OP_FIELD_ROWS, 1, &op), 0);
}

} // namespace
