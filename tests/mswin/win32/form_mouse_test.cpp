// The mouse on a form window and on radio buttons, with the screen manager's own form: a click on
// the form's background is a click on the cell of the form grid under it (the scroll offset
// counted), a point outside the grid sends nothing, a right click posts its popup key once (its
// release brings no second one), a double click's release is swallowed; a left click on a
// tab-protected radio button reaches neither the button nor the screen manager, while a right
// click on it still does. A word-wrapped text scrolled so that its cursor's line went out of view
// brings the cursor back onto the lines it shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/core/pi_access.h"
#include "present/input/pi_mouse.h"
#include "screen/stores/wrap_engine.h"
#include "tests/mswin/mltext_support.h"
#include "tests/present/pi_input_support.h"
#include "vnt/sm_rules.h"

namespace {

const char kForm[] = R"(
screen height=12 width=40 numflds=6 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=4 length=1 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=6 hidden=0
  edit name "yes"
field 2 start_row=2 start_column=10 length=1 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=6 hidden=0
  edit name "no"
field 3 start_row=5 start_column=4 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "name"
field 4 start_row=7 start_column=4 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00400000 widget_type=3 hidden=0 max_occurrences=9 scroll_increment=1 scroll_flags=0x00
  edit name "notes"
group 1 flags=0x01 members=1,2
  edit name "answer"
)";

// The class procedure the radio buttons stand on: it only counts what reaches it.
std::vector<UINT> reached;
LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
        reached.push_back(message);
    return DefWindowProcA(window, message, wparam, lparam);
}

struct Packet {
    int key, field, position, bits;
};

class FormMouse : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
        if (!wc_globals()->atoms[0])
            mw_prop_atoms_create();
        // A dialog form window on the layer's own procedure; word 0 holds the form's record.
        WNDCLASSA wc{};
        wc.lpfnWndProc = mw_form_dialog_wndproc;
        wc.cbWndExtra = 2 * sizeof(void *);
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "vntdlg";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "vntdlg", "form", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        record.form = form;
        record.form_window = reinterpret_cast<uintptr_t>(window);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(&record));
        wc_globals()->flags &= ~WC_FLAG_LEFT_PENDING;
        reached.clear();
        pi_inq_reset();
    }
    void TearDown() override
    {
        for (auto &[n, button] : buttons) {
            // A control on a class procedure of its own gets it back, to free what it holds.
            const uintptr_t own = fields[n].saved_proc;
            if (own && own != reinterpret_cast<uintptr_t>(counting_proc))
                SetWindowLongPtrA(button, GWLP_WNDPROC, static_cast<LONG_PTR>(own));
            mw_remove_prop(button, 0);
            DestroyWindow(button);
        }
        SetWindowLongPtrA(window, 0, 0);
        DestroyWindow(window);
        wc_globals()->flags &= ~WC_FLAG_LEFT_PENDING;
        InputFormTest::TearDown();
    }
    // A radio button of field n, subclassed as the layer subclasses it, over the counting procedure.
    HWND radio(int n)
    {
        HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 20 * n, 10, 16, 16,
                                      window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(n)),
                                      GetModuleHandleA(nullptr), nullptr);
        WcFieldRec &field = fields[n];
        field.object = object(n);
        field.form_record = &record;
        field.window = reinterpret_cast<uintptr_t>(button);
        field.saved_proc = reinterpret_cast<uintptr_t>(counting_proc);
        mw_set_prop(button, 0, &field);
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc));
        buttons[n] = button;
        return button;
    }
    // The mouse packets queued, taken; other words go to `others`.
    std::vector<Packet> packets()
    {
        std::vector<Packet> out;
        while (pi_inq_count() > 0) {
            const int key = pi_inq_get();
            if (key != MOUS && key != MDBL) {
                others.push_back(key);
                continue;
            }
            Packet p{key, 0, 0, 0};
            int high = 0, low = 0, occurrence = 0, press = 0;
            pi_inq_get_words(7, &high, &low, &p.field, &p.position, &occurrence, &p.bits, &press);
            out.push_back(p);
        }
        return out;
    }
    static LPARAM cell(int row, int column) { return MAKELPARAM(8 * column + 3, 16 * row + 5); }

    HWND window = nullptr;
    WcFormRec record{};
    std::map<int, WcFieldRec> fields;
    std::map<int, HWND> buttons;
    std::vector<int> others;
};

TEST_F(FormMouse, ClickOnTheFormIsTheCellUnderIt)
{
    EXPECT_EQ(SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cell(7, 12)), 0);
    EXPECT_TRUE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
    SendMessageA(window, WM_LBUTTONUP, 0, cell(7, 12));
    EXPECT_FALSE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
    std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].field, 0) << "the form itself, no field";
    EXPECT_EQ(got[0].position, 7 << 8 | 12);
    EXPECT_EQ(got[0].bits, PI_MOUSE_BUTTON_1);
    EXPECT_EQ(got[1].bits, 0) << "the release";
    // Scrolled down by two rows: the same client point is two rows further.
    record.scroll_y = 32;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cell(3, 12));
    SendMessageA(window, WM_LBUTTONUP, 0, cell(3, 12));
    got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].position, 5 << 8 | 12);
    record.scroll_y = 0;
    // Right of the form's forty columns: nothing.
    EXPECT_EQ(wc_form_mouse_message(window, WM_LBUTTONDOWN, MK_LBUTTON, 8 * 40 + 2, 5), 0);
    EXPECT_TRUE(packets().empty());
    wc_mouse_send_release();
    packets();
    EXPECT_TRUE(others.empty());
}

TEST_F(FormMouse, RightClickPostsThePopupKeyOnceAndADoubleClicksReleaseIsSwallowed)
{
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, cell(4, 4));
    EXPECT_EQ(SendMessageA(window, WM_RBUTTONUP, 0, cell(4, 4)), 0);
    EXPECT_EQ(packets().size(), 2u) << "the posted press and release";
    EXPECT_EQ(others, (std::vector<int>{POPUP_MENU})) << "the release asks for no second menu";
    others.clear();
    // The menu key of the keyboard: the popup key comes, at the cursor.
    SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(-1, -1));
    packets();
    EXPECT_EQ(others, (std::vector<int>{POPUP_MENU}));
    others.clear();
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cell(4, 4));
    SendMessageA(window, WM_LBUTTONUP, 0, cell(4, 4));
    packets();
    SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, cell(4, 4));
    SendMessageA(window, WM_LBUTTONUP, 0, cell(4, 4));
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, MDBL);
}

TEST_F(FormMouse, TabProtectedRadioButtonIsNotPickedWithTheMouse)
{
    sm_bitop(2, BIT_SET, SM_NBIT_TPROTECT);
    ASSERT_EQ(qi_elem_active(element(2)), 0);
    ASSERT_EQ(qi_elem_active(element(1)), 1);
    HWND open = radio(1), locked = radio(2);
    SendMessageA(locked, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(locked, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(reached.empty()) << "the button never saw the click";
    EXPECT_TRUE(packets().empty()) << "nor did the screen manager";
    EXPECT_FALSE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
    SendMessageA(locked, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(reached, (std::vector<UINT>{WM_RBUTTONDOWN}));
    std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].field, 2);
    EXPECT_EQ(others, (std::vector<int>{POPUP_MENU}));
    reached.clear();
    SendMessageA(open, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(open, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(reached, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].field, 1);
    EXPECT_EQ(got[0].bits, PI_MOUSE_BUTTON_1);
}

TEST_F(FormMouse, ScrolledWrappedTextKeepsTheCursorOnTheLinesItShows)
{
    // Eight lines of ten characters, the cursor on the sixth (from 0: line 5), column 2.
    mltext_test::Owner owner;
    owner.text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp";
    SmWidget *widget = element(4)->widget;
    ScrollStoreRecord *store = array_store_of(widget->scroll);
    ASSERT_NE(store, nullptr);
    ASSERT_GE(ww_write_text(store, owner.text.data(), static_cast<int>(owner.text.size())), 0);
    ASSERT_EQ(sm_gofield(4), 0);
    ASSERT_EQ(ww_place_cursor(screen->current_element, 52), 0);
    ASSERT_EQ(qi_elem_cursor_offset(screen->current_element), 52);
    ASSERT_NE(wc_mltext_register(GetModuleHandleA(nullptr)), 0);
    WcMltextCreate create{};
    create.read = mltext_test::read;
    create.context = &owner;
    create.chars_per_line = 10;
    create.options = WC_MLOPT_WORDWRAP;
    // Word-wrapped controls lack ES_AUTOHSCROLL.
    HWND text = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 60, window,
                                reinterpret_cast<HMENU>(4), GetModuleHandleA(nullptr), &create);
    ASSERT_NE(text, nullptr);
    // A fixed font and a width of ten and a half characters: the control wraps as the field does.
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), TRUE);
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    SIZE ten{};
    GetTextExtentPoint32A(dc, "aaaaaaaaaa", 10, &ten);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    RECT inner{};
    SendMessageA(text, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
    const int margin = 300 - (inner.right - inner.left);
    SetWindowPos(text, nullptr, 0, 0, margin + ten.cx + ten.cx / 20, 30, SWP_NOMOVE | SWP_NOZORDER);
    WcFieldRec &field = fields[4];
    field.object = control(4);
    field.form_record = &record;
    field.window = reinterpret_cast<uintptr_t>(text);
    mw_set_prop(text, 0, &field);
    field.saved_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc)));
    buttons[4] = text;
    const WcMltext *m = wc_mltext_of(text);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(SendMessageA(text, EM_LINEFROMCHAR, 52, 0), 5);
    const int visible = m->visible_lines;
    ASSERT_TRUE(visible >= 1 && visible < 5) << visible;
    ASSERT_EQ(m->first_line, 0);
    pi_inq_reset();
    SendMessageA(text, WM_VSCROLL, SB_ENDSCROLL, 0);
    // Moved up onto the last line shown (1-based `visible`), at the same column.
    const std::vector<int> words = queued_words();
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[0], PI_PKT_GOTO);
    EXPECT_TRUE(words[3] >= 4 && words[3] <= 6) << "a field of the array: " << words[3];
    EXPECT_EQ(words[4], visible) << "the line";
    EXPECT_EQ(words[5], 2) << "the column";
    // With the cursor's line in view the cursor stays, and the text's lines are not the array's
    // rows: nothing more goes to the screen manager.
    SendMessageA(text, EM_LINESCROLL, 0, 5);
    pi_inq_reset();
    SendMessageA(text, WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_TRUE(queued_words().empty());
}

} // namespace
