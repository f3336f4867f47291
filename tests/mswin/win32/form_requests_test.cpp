// The form requests of the driver without a form window: the work area is unknown outside the
// screen editor (-1, -1), the screen's size is the display's, and a form without its record or
// window answers -2 (geometry), -6 (activation) and 0 (has a window).
#include <gtest/gtest.h>

#include "mswin/win32/wc_form_win32.h"
#include "present/objects/pi_form.h"

namespace {

class FormRequests : public testing::Test {
protected:
    void SetUp() override
    {
        wc_driver_routines_reset();
        wc_driver_fill_forms(wc_driver_routines());
    }
    void TearDown() override { wc_driver_routines_reset(); }
};

TEST_F(FormRequests, DisplaySizeOfTheScreenAndOfAnUnknownWorkArea)
{
    PiDisplaySize size{0, 0};
    EXPECT_EQ(wc_driver(PI_OP_DISPLAY_SIZE, 0, &size), 0);
    EXPECT_EQ(size.width, -1);
    EXPECT_EQ(size.height, -1);
    EXPECT_EQ(wc_driver(PI_OP_DISPLAY_SIZE, 1, &size), 0);
    EXPECT_EQ(size.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(size.height, GetSystemMetrics(SM_CYSCREEN));
    PiShortPair origin{5, 5};
    EXPECT_EQ(wc_driver(PI_OP_DISPLAY_ORIGIN, 0, &origin), 0);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

TEST_F(FormRequests, FormWithoutRecordOrWindow)
{
    PiForm form{};
    EXPECT_EQ(wc_driver(PI_OP_FORM_HAS_WINDOW, 0, &form), 0);
    for (int operation : {PI_OP_FORM_WINDOW_SIZE, PI_OP_FORM_STORED_SIZE, PI_OP_FORM_CLIENT_SIZE,
                          PI_OP_FORM_MOVE, PI_OP_FORM_SET_STORED_SIZE, PI_OP_FORM_CHAR_SIZE}) {
        PiPairRecord pair{&form, 7, 9};
        EXPECT_EQ(wc_driver(operation, 0, &pair), -2) << std::hex << operation;
        EXPECT_EQ(pair.x, 7);
        EXPECT_EQ(pair.y, 9);
    }
    PiPairRecord position{&form, 0, 0};
    EXPECT_EQ(wc_driver(PI_OP_FORM_POSITION, 1, &position), -2);
    PiFitRecord fit{&form, 0, 0, 300, 200};
    EXPECT_EQ(wc_driver(PI_OP_FORM_FIT_SIZE, 0, &fit), -2);
    EXPECT_EQ(fit.width, 300);
    EXPECT_EQ(wc_driver(PI_OP_FORM_ACTIVATE, 0, &form), -6);
    EXPECT_EQ(wc_driver(PI_OP_FORM_ACTIVATE, 0, nullptr), -6);
    EXPECT_EQ(wc_driver(PI_OP_FORM_PLACE, 0, &form), -2);
    EXPECT_EQ(wc_driver(PI_OP_FORM_SHOW, 0, &form), 0);
}

} // namespace

namespace {

// Snap to the default button: the pointer goes to the centre of a control the form shows whole,
// never to one lying outside the form window.
TEST(FormSnap, PointerToTheCentreOfAControlInsideTheForm)
{
    HWND form = CreateWindowExA(0, "STATIC", "form", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(form, nullptr);
    HWND inside = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 20, 140, 80, 24, form, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND outside = CreateWindowExA(0, "BUTTON", "Far", WS_CHILD | WS_VISIBLE, 400, 140, 80, 24, form, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    RECT button{};
    GetWindowRect(inside, &button);
    ASSERT_EQ(SetCursorPos(5, 5), TRUE);
    EXPECT_EQ(wc_form_snap_to_control(form, outside), 0);
    EXPECT_EQ(wc_form_snap_to_control(form, nullptr), 0);
    ASSERT_EQ(wc_form_snap_to_control(form, inside), 1);
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, button.left + (button.right - button.left) / 2);
    EXPECT_EQ(at.y, button.top + (button.bottom - button.top) / 2);
    DestroyWindow(form);
}

} // namespace
