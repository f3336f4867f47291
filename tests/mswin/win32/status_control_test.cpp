// The status control in its own-control mode: its record in a moveable block under
// GWLP_USERDATA, repainting from the first changed character only, attribute ranges refused
// without change, and the mouse report while its parent hears of a click.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "mswin/core/frame/wc_statusctl_rules.h"
#include "mswin/win32/wc_statusctl_win32.h"

namespace {

// Drives a status control through window messages and checks its answers, its update region and
// the block in its user data. Each test gets a fresh parent and control that already holds
// "Ready", has one part and has had its first paint processed. The parent's window procedure runs
// inside the tests' own SendMessageA calls and leaves the control's answer in report_seen, which
// is set back to -1 before each simulated mouse message.
LRESULT report_seen = -1;

// Queries the control while it is still sending its notification, because the same request outside
// a click answers 0. For WM_COMMAND, lparam carries the control's handle and the high word of
// wparam the notification code.
LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && HIWORD(wparam) == 1)
        report_seen = SendMessageA(reinterpret_cast<HWND>(lparam), WC_STATUS_MOUSE_REPORT, 0, 0);
    return DefWindowProcA(window, message, wparam, lparam);
}

class StatusControl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(mw_statusctl_register("vnttest_status"), 0);
        WNDCLASSA parent_class{};
        parent_class.lpfnWndProc = parent_proc;
        parent_class.hInstance = GetModuleHandleA(nullptr);
        parent_class.lpszClassName = "vnttest_status_parent";
        // The class outlives each test, so later registrations in the same process fail and
        // CreateWindowExA uses the first one; the result is not checked for that reason.
        RegisterClassA(&parent_class);
        parent = CreateWindowExA(0, "vnttest_status_parent", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        status = CreateWindowExA(0, "vnttest_status", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 24, parent,
                                 reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(status, nullptr);
        WcStatusCreate create{};
        create.frame_width = 1;
        create.text = RGB(0, 0, 0);
        create.background = RGB(192, 192, 192);
        create.min_height = 0xFFFF;
        WcStatusCreateParams params{&create, "Ready"};
        ASSERT_EQ(SendMessageA(status, WC_STATUS_CREATE, 0, reinterpret_cast<LPARAM>(&params)), 0);
        int edges[] = {-1};
        SendMessageA(status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(edges));
        // Windows keeps no update region for a window that is not visible, so pending() depends on
        // the parent being shown. SW_SHOWNA does this without activating it.
        ShowWindow(parent, SW_SHOWNA);
        UpdateWindow(status);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when parent may still be null.
        // Destroying the parent destroys the control too.
        if (parent)
            DestroyWindow(parent);
    }
    RECT pending()
    {
        RECT r{};
        if (!GetUpdateRect(status, &r, FALSE))
            SetRectEmpty(&r);
        return r;
    }
    // The control measures the text itself, so expected positions hold for whatever font it uses.
    int extent(const char *text, int count)
    {
        return LOWORD(SendMessageA(status, WC_STATUS_TEXT_EXTENT, count, reinterpret_cast<LPARAM>(text)));
    }
    HWND parent = nullptr;
    HWND status = nullptr;
};

TEST_F(StatusControl, RecordIsAMoveableBlockUnderTheWindowsUserData)
{
    auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(status, GWLP_USERDATA));
    ASSERT_NE(block, nullptr);
    EXPECT_GT(GlobalSize(block), 0u);
    // A long text grows the block; the window follows it.
    const std::string longer(2000, 'x');
    SetWindowTextA(status, longer.c_str());
    // Read again because growing a moveable block may give it a new handle.
    block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(status, GWLP_USERDATA));
    EXPECT_GE(GlobalSize(block), 2000u);
    char back[64] = "";
    GetWindowTextA(status, back, sizeof back);
    EXPECT_EQ(std::string(back), std::string(63, 'x'));
}

TEST_F(StatusControl, SameTextRepaintsNothingChangedTailRepaintsFromTheDifference)
{
    SetWindowTextA(status, "Patient saved");
    UpdateWindow(status);
    SetWindowTextA(status, "Patient saved");
    RECT none = pending();
    EXPECT_TRUE(IsRectEmpty(&none)) << none.left << "," << none.right;
    // The texts first differ at index 12, so only the thirteenth character needs repainting.
    SetWindowTextA(status, "Patient savex");
    RECT some = pending();
    ASSERT_FALSE(IsRectEmpty(&some));
    // From the inner left edge (frame width 1) plus the unchanged "Patient save".
    EXPECT_EQ(some.left, 1 + extent("Patient save", 12));
}

TEST_F(StatusControl, RangesRefusedWithoutChangeAndRestoredDefault)
{
    WcStatusRange bad{};
    bad.start = 3;
    // The accepted record below also has wparam equal to its start, so that equality is not what
    // is refused; the mode is 3 here and 2 there.
    bad.background_mode = 3;
    EXPECT_EQ(SendMessageA(status, WC_STATUS_RANGE_ADD, 3, reinterpret_cast<LPARAM>(&bad)), -1);
    WcStatusRange red{};
    red.start = 2;
    red.background_mode = 2;
    red.text_color = RGB(255, 0, 0);
    EXPECT_EQ(SendMessageA(status, WC_STATUS_RANGE_ADD, 2, reinterpret_cast<LPARAM>(&red)), 0);
    EXPECT_EQ(SendMessageA(status, WC_STATUS_RANGE_ADD, 70000, 0), -1); // past the 16-bit offsets
    EXPECT_EQ(SendMessageA(status, WC_STATUS_RANGES_REMOVE, 0, 0), 0);
}

TEST_F(StatusControl, MouseReportClampsPastTheTextAndAnswersOnlyDuringTheClick)
{
    SetWindowTextA(status, "Ready");
    EXPECT_EQ(SendMessageA(status, WC_STATUS_MOUSE_REPORT, 0, 0), 0);
    report_seen = -1;
    SendMessageA(status, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(380, 10));
    EXPECT_EQ(LOWORD(report_seen), 4); // "Ready": past its end, its last character
    EXPECT_EQ(HIWORD(report_seen), WM_LBUTTONDOWN);
    // The low word of -1 is 65535, so the 0 expected below can only come from a new report.
    report_seen = -1;
    SendMessageA(status, WM_LBUTTONUP, 0, MAKELPARAM(2, 10));
    EXPECT_EQ(LOWORD(report_seen), 0);
    EXPECT_EQ(SendMessageA(status, WC_STATUS_MOUSE_REPORT, 0, 0), 0);
}

} // namespace
