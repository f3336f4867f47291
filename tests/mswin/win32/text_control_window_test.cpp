// The "KWOBBmultitext" window on Windows: a test owner supplies the lines, messages drive the
// control as the driver and the mouse would, a line buffer that cannot be allocated takes the
// window down and clears the owner's slot, and a selection is painted in highlight colours.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/win32/wc_mltext_win32.h"
#include "tests/mswin/mltext_support.h"

using namespace mltext_test;

namespace {

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// Controls are children of parent, so destroying parent in TearDown takes them along. They are
// given the addresses of owner and slot, which are members and so outlast the windows.
class TextControlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_NE(wc_mltext_register(instance), 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = instance;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "mltexttestparent";
        // The class stays registered for the process, so in a later test of the same run this call
        // fails as a duplicate. Its result is ignored; the window creation below is the check.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "mltexttestparent", "text control", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        // Lifted first, so that a test stopped by a failed assertion while allocations are refused
        // does not pass the refusal on to the next one.
        wc_mltext_fail_allocations(-1);
        if (parent)
            DestroyWindow(parent);
        pump();
    }
    // Fill the owner before calling: the last line index comes from the line count. Four lines
    // give 3; no lines, as in the word wrap test, give 0 through the max.
    HWND make_control(int width, int height, bool wrap = false, DWORD style = ES_MULTILINE)
    {
        WcMltextCreate create{};
        create.initial_last_line = std::max<int>(0, int(owner.lines.size()) - 1);
        create.fetch = fetch;
        create.read = read;
        create.filter = nullptr;
        create.context = &owner;
        create.chars_per_line = 10;
        create.options = (1 << WC_MLOPT_VBAR_SHIFT) | (wrap ? WC_MLOPT_WORDWRAP : 0);
        create.owner_window = &slot;
        HWND control = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                                       parent, reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), &create);
        // Stored here by the helper, so a null found in slot later means that the control cleared
        // it on its way down.
        slot = control;
        return control;
    }
    // The limit ends the loop even when handling a message posts the next one, as a drag held
    // below the control does; without it such a chain could keep the queue filled for good.
    static void pump(int limit = 1000)
    {
        MSG msg;
        for (int i = 0; i < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    int line_height(HWND control) { return wc_mltext_of(control)->line_height; }

    Owner owner;
    HWND parent = nullptr;
    void* slot = nullptr;
};

// Rows are cut to the 10 characters set as chars_per_line: "row0abcdefg" becomes "row0abcdef". A
// text offset is then line * 10 + column, which the expected numbers in the tests rely on.
std::vector<std::string> ten_wide(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++)
        lines.push_back(("row" + std::to_string(i) + "abcdefg").substr(0, 10));
    return lines;
}

TEST_F(TextControlWindow, SelectionMessagesUseOffsetsAndMinusOneSelectsAll)
{
    owner.lines = ten_wide(4);
    HWND control = make_control(300, 100);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, EM_SETSEL, 5, 12);
    int32_t line = -1;
    EXPECT_EQ(SendMessageA(control, WC_MLM_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)), 5);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(SendMessageA(control, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 2);
    EXPECT_EQ(line, 1);
    DWORD start = 0, end = 0;
    // An end of -1 stands for the end of the text: 4 rows of 10 give 40, with nothing counted for
    // line breaks.
    SendMessageA(control, EM_SETSEL, 0, -1);
    SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 40u);
    EXPECT_EQ(SendMessageA(control, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(control, EM_LINEINDEX, 2, 0), 20);
    EXPECT_EQ(SendMessageA(control, EM_LINEINDEX, 9, 0), -1);
    EXPECT_EQ(SendMessageA(control, 0x509, 0, 0), -1);
    EXPECT_EQ(SendMessageA(control, 0x50E, 0, 0), -1);
}

TEST_F(TextControlWindow, WordWrapSelectAllAndLineRequests)
{
    owner.text = "one two three four five six seven eight nine ten";
    HWND control = make_control(120, 80, true);
    ASSERT_NE(control, nullptr);
    DWORD start = 0, end = 0;
    // Wrapped text comes from owner.text, and its offsets run through the wraps without extra
    // characters: the selection ends at 48, the length of the string.
    SendMessageA(control, EM_SETSEL, 0, -1);
    SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, DWORD(owner.text.size()));
    EXPECT_GT(SendMessageA(control, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0), LRESULT(owner.text.size()));

    // The driver's replacement: the owner has changed the text, the control follows.
    owner.text.replace(4, 3, "2");
    // The range is counted in the old text with its end excluded: 4 to 7 is "two". Three
    // characters give way to one, so the length falls from 48 to 46.
    EXPECT_EQ(wc_wrap_replace_text(control, "2", 4, 7), 0);
    EXPECT_EQ(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0), LRESULT(owner.text.size()));
    int32_t line_start = -1, line_end = -1, moved = -1;
    EXPECT_EQ(wc_wrap_window_line_bounds(control, 0, 0, &line_start, &line_end), 0);
    EXPECT_EQ(line_start, 0);
    EXPECT_GT(line_end, 0);
    // One line down from offset 0 must land on line_end, because the end of a wrapped line is also
    // the start of the next.
    EXPECT_EQ(wc_wrap_window_offset_by_lines(control, 0, 1, 0, &moved), 0);
    EXPECT_EQ(moved, line_end);
    // The parent is a window of another class, which the wrap functions answer with -2 instead of
    // the 0 of success.
    EXPECT_EQ(wc_wrap_replace_text(parent, "x", 0, 0), -2);
    EXPECT_EQ(wc_wrap_window_line_bounds(parent, 0, 0, &line_start, &line_end), -2);
}

TEST_F(TextControlWindow, GetTextIntoNothingAndIntoAShortBuffer)
{
    owner.lines = ten_wide(3);
    HWND control = make_control(300, 100);
    ASSERT_NE(control, nullptr);
    char text[8] = "xxxxxxx";
    EXPECT_EQ(SendMessageA(control, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), -1);
    // A size of 5 holds four characters and the terminating zero, and the result counts that zero
    // too; a standard edit control would report 4.
    EXPECT_EQ(SendMessageA(control, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "row0");
}

TEST_F(TextControlWindow, WheelScrollsThreeLinesOnFiveAndTellsTheParent)
{
    owner.lines = ten_wide(30);
    // A first control is made just to learn the line height of the font, and goes before the real
    // one, which uses the same slot.
    HWND probe = make_control(300, 100);
    ASSERT_NE(probe, nullptr);
    const int lh = line_height(probe);
    DestroyWindow(probe);
    // Five rows plus 4 spare pixels; the scroll numbers below hold for five visible lines, hence
    // the assertion on the exact count.
    HWND control = make_control(300, 5 * lh + 4);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(wc_mltext_of(control)->visible_lines, 5);
    SendMessageA(control, EM_LINESCROLL, 0, 10);
    EXPECT_EQ(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    // A delta of 120 is one wheel notch upwards and moves three lines, from 10 to 7. The half
    // notch of 60 that follows moves nothing.
    SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    // The last page starts at 30 - 5 = 25, so the bottom row is the last line and no empty rows
    // follow.
    SendMessageA(control, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0), 25);
}

TEST_F(TextControlWindow, DragBelowByPostedMovesStopsAtTheEnd)
{
    owner.lines = ten_wide(12);
    HWND control = make_control(300, 60);
    ASSERT_NE(control, nullptr);
    SetFocus(control);
    const int visible = wc_mltext_of(control)->visible_lines;
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_EQ(GetCapture(), control);
    // At y = 200 the pointer is far below the 60 pixel high control, which makes the drag scroll.
    PostMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 200));
    // Each move re-posts the next one, but a move the display server sends for the real
    // pointer ends the chain (as a real mouse would), and another test's window on the shared
    // display may take the focus and the capture: the user's hand stays below, so the control
    // gets them back and the move comes again.
    const DWORD deadline = GetTickCount() + 10000;
    MSG msg;
    pump(200);
    while (SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0) < 12 - visible && GetTickCount() < deadline) {
        if (GetFocus() != control)
            SetFocus(control);
        if (GetCapture() != control)
            SetCapture(control);
        // Looks without removing, and posts a move just when none is waiting, so that a chain
        // still running is not doubled.
        if (!PeekMessageA(&msg, control, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE))
            PostMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 200));
        pump(200);
        Sleep(1);
    }
    // A last move may still be queued when the end is reached. It is handled here, and the peek
    // below then proves that the control has stopped re-posting.
    pump(200);
    EXPECT_EQ(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0), 12 - visible);
    EXPECT_FALSE(PeekMessageA(&msg, control, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(5, 200));
    EXPECT_NE(GetCapture(), control);
}

TEST_F(TextControlWindow, ShiftClickIgnoredAndDoubleClickSelectsAWord)
{
    owner.lines = {"hello world"};
    // Cut to ten characters the line reads "hello worl": the second word starts at column 6 and
    // runs to the line end at 10. Column 8, clicked below, lies inside it.
    owner.lines[0].resize(10, ' ');
    HWND control = make_control(300, 60);
    ASSERT_NE(control, nullptr);
    SetFocus(control);
    WcMltext* m = wc_mltext_of(control);
    const int y = m->text.top + 2;
    const int x8 = wc_mltext_column_x(m, 0, 8) + 1;
    // With Shift held the press neither moves the caret nor takes the capture, so it does not
    // extend a selection.
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(x8, y));
    EXPECT_EQ(m->caret_col, 0);
    EXPECT_NE(GetCapture(), control);
    SendMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x8, y));
    EXPECT_EQ(m->anchor_col, 6);
    EXPECT_EQ(m->caret_col, 10);
}

TEST_F(TextControlWindow, LineBufferRefusedOnResizeTakesTheWindowDown)
{
    owner.lines = ten_wide(3);
    HWND control = make_control(300, 60);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(slot, control);
    // Refused after the control exists, so that creation gets its buffer and the failure falls on
    // the resize.
    wc_mltext_fail_allocations(0);
    // SetWindowPos delivers the size change before it returns, so the control is already gone when
    // allocations are allowed again.
    SetWindowPos(control, nullptr, 0, 0, 200, 90, SWP_NOMOVE | SWP_NOZORDER);
    wc_mltext_fail_allocations(-1);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(slot, nullptr);
}

TEST_F(TextControlWindow, SelectionIsPaintedInHighlightColours)
{
    owner.lines = {"MMMMMMMMMM", "MMMMMMMMMM"};
    HWND control = make_control(300, 60);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, EM_SETSEL, 0, 5);
    UpdateWindow(parent);
    // RDW_UPDATENOW paints before the call returns; the pixels read below would otherwise depend
    // on a later WM_PAINT.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    WcMltext* m = wc_mltext_of(control);
    HDC dc = GetDC(control);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int highlighted_inside = 0, highlighted_outside = 0;
    // Offsets 0 to 5 select columns 0 to 4, so the left edge of column 5 is the first x that must
    // not be highlighted.
    const int x_end = wc_mltext_column_x(m, 0, 5);
    for (int x = m->text.left; x < m->text.right; x++) {
        for (int y = m->text.top; y < m->text.top + m->line_height; y++) {
            if (GetPixel(dc, x, y) == highlight)
                (x < x_end ? highlighted_inside : highlighted_outside)++;
        }
    }
    ReleaseDC(control, dc);
    EXPECT_GT(highlighted_inside, 0);
    EXPECT_EQ(highlighted_outside, 0);
}

} // namespace
