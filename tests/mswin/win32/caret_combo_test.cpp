// The caret in a combo box: a placement past the end of the combo's edit first appends what the
// edit lacks of the field's display text up to the cursor's column; in overtype mode the edit is
// scrolled to the character after the cursor before the caret goes to the column, in insert mode
// straight to the column; a selection being made with the mouse stays; a dropped-down list gets
// no caret and its edit is left as it is. The caret itself is the layer's, as in a text field.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/manager/display_support.h"

#include "mswin/core/input/wc_caret_rules.h"
#include "mswin/win32/wc_controls_win32.h"
#include "present/input/pi_caret.h"
#include "present/objects/pi_array.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/pi_driver.h"

using display_test::DisplayFixture;

namespace {

// One combo-box field of 12 characters holding "Aspirin": its display text is "Aspirin" and
// five blanks.
const char kComboScreen[] = R"(
screen height=6 width=40 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=2 length=12 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=12 hidden=0
  edit name "drug"
  value 1 "Aspirin"
)";

// The edit messages the combo's edit received, in order.
std::vector<std::string> combo_edit_messages;
WNDPROC combo_edit_own_proc = nullptr;

LRESULT CALLBACK combo_recording_edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case EM_SETSEL:
        combo_edit_messages.push_back("sel " + std::to_string(static_cast<int>(wparam)) + " " + std::to_string(static_cast<int>(lparam)));
        break;
    case EM_SCROLLCARET:
        combo_edit_messages.push_back("scroll");
        break;
    case EM_REPLACESEL:
        combo_edit_messages.push_back("replace \"" + std::string(reinterpret_cast<const char *>(lparam)) + "\"");
        break;
    default:
        break;
    }
    return CallWindowProcA(combo_edit_own_proc, window, message, wparam, lparam);
}

LRESULT CALLBACK combo_form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

class CaretCombo : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(kComboScreen, &screen, &error), 0) << error;
        register_screen("tcombo", screen);
        ASSERT_EQ(sm_r_form("tcombo"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
        wc_driver_routines_reset();
        wc_driver_fill_caret(wc_driver_routines());

        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = combo_form_proc;
        wc.hInstance = instance;
        wc.lpszClassName = "caretcombotest";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "caretcombotest", "combo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
        combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10, 200,
                                120, parent, nullptr, instance, nullptr);
        ASSERT_NE(combo, nullptr);
        // An item that matches none of the edit texts: dropping the list down selects nothing.
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Warfarin"));
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        edit = info.hwndItem;
        ASSERT_NE(edit, nullptr);
        combo_edit_own_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(combo_recording_edit_proc)));

        object.element = sm_cur_screen->elements[0];
        object.kind = PI_KIND_COMBO_BOX;
        object.driver_object = &field;
        field.object = &object;
        field.window = reinterpret_cast<uintptr_t>(combo);
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        wc_driver_routines_reset();
        DisplayFixture::TearDown();
    }
    // The edit holds `text`, has the focus, and has combo_edit_messages nothing yet.
    void start_with(const char *text)
    {
        SetWindowTextA(edit, text);
        SetFocus(edit);
        combo_edit_messages.clear();
    }
    int place(int column, int flags)
    {
        PiCaretPlacement placement{};
        placement.flags = flags;
        placement.object = &object;
        placement.occurrence = 1;
        placement.offset = column;
        return wc_driver(PI_OP_CARET_PLACE, PI_KIND_COMBO_BOX, &placement);
    }
    std::string edit_text()
    {
        char text[64] = "";
        GetWindowTextA(edit, text, sizeof text);
        return text;
    }
    std::pair<int, int> selection()
    {
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), static_cast<int>(end)};
    }

    HWND parent = nullptr, combo = nullptr, edit = nullptr;
    WcFieldRec field{};
    PiObject object{};
};

TEST_F(CaretCombo, TheEditIsFilledOutToTheColumnAndOvertypeShowsTheNextCharacter)
{
    constexpr int shown = WC_CARET_SHOWN;
    constexpr int insert = WC_CARET_SHOWN | WC_CARET_INSERT;
    struct Case {
        const char *before;
        int column, flags;
        const char *after;
        std::vector<std::string> messages;
    } cases[] = {
        // Column 8 of an edit holding 5 characters: offsets 5, 6 and 7 of the display text.
        {"Aspir", 8, insert, "Aspirin ", {"sel 5 5", "replace \"in \"", "sel 8 8", "scroll"}},
        // Overtype inside the text: first to the character after the cursor, then to it.
        {"Aspirin", 3, shown, "Aspirin", {"sel 4 4", "scroll", "sel 3 3", "scroll"}},
        {"Aspirin", 3, insert, "Aspirin", {"sel 3 3", "scroll"}},
        // Overtype at the end: no character after the cursor to show.
        {"Aspir", 6, shown, "Aspiri", {"sel 5 5", "replace \"i\"", "sel 6 6", "scroll"}},
        // A column past the field's text takes what the display text has.
        {"", 20, insert, "Aspirin     ", {"sel 0 0", "replace \"Aspirin     \"", "sel 20 20", "scroll"}},
        // A selection being made with the mouse stays where it is; the text is still filled.
        {"Asp", 5, shown | WC_CARET_KEEP_SELECTION, "Aspir", {"sel 3 3", "replace \"ir\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " column " + std::to_string(c.column));
        start_with(c.before);
        EXPECT_EQ(place(c.column, c.flags), 0);
        EXPECT_EQ(edit_text(), c.after);
        EXPECT_EQ(combo_edit_messages, c.messages);
        if (!(c.flags & WC_CARET_KEEP_SELECTION)) {
            const int at = std::min<int>(c.column, static_cast<int>(edit_text().size()));
            EXPECT_EQ(selection(), std::make_pair(at, at));
        }
        EXPECT_EQ(GetFocus(), edit) << "the focus stays in the combo's edit";
    }
}

// The caret drawn in the edit where the edit put its own: a bar in insert mode, a block as wide as
// the character under it in overtype mode.
TEST_F(CaretCombo, TheCaretIsABarInInsertModeAndABlockOverTheCharacterInOvertype)
{
    auto caret = [] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        return info;
    };
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    SIZE a{};
    GetTextExtentPoint32A(dc, "A", 1, &a);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);

    start_with("Aspirin");
    ASSERT_EQ(place(0, WC_CARET_SHOWN), 0);
    GUITHREADINFO info = caret();
    EXPECT_EQ(info.hwndCaret, edit);
    EXPECT_EQ(info.rcCaret.right - info.rcCaret.left, a.cx) << "overtype: a block over the A";
    const LRESULT first = SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(info.rcCaret.left, static_cast<short>(LOWORD(first))) << "at the edit's own caret";

    ASSERT_EQ(place(2, WC_CARET_SHOWN | WC_CARET_INSERT | WC_CARET_INSERT_CHANGE), 0); // the mode changed: made again
    info = caret();
    EXPECT_EQ(info.hwndCaret, edit);
    EXPECT_EQ(info.rcCaret.right - info.rcCaret.left, GetSystemMetrics(SM_CXBORDER)) << "insert: a bar";
    const LRESULT third = SendMessageA(edit, EM_POSFROMCHAR, 2, 0);
    EXPECT_EQ(info.rcCaret.left, static_cast<short>(LOWORD(third)));
}

TEST_F(CaretCombo, ADroppedDownListGetsNoCaretAndKeepsItsEdit)
{
    start_with("Aspir");
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    combo_edit_messages.clear();
    EXPECT_EQ(place(8, WC_CARET_SHOWN | WC_CARET_INSERT), 0);
    EXPECT_EQ(edit_text(), "Aspir");
    EXPECT_TRUE(combo_edit_messages.empty());
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

} // namespace
