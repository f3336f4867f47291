// The slider control on a real window: its range and shown value at creation, refused ranges,
// bounds and decimals changed afterwards, typed values kept within the bounds, and the value
// following the bar.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "mswin/win32/wc_choice_win32.h"

namespace {

// Drives real slider windows from outside and compares the shown text with the bar's position.
// make() creates a slider on a hidden popup, and edit_of() and bar_of() reach its two child
// controls by message and by id. The bar holds whole numbers, so values are scaled by the
// decimals, and a wide range is divided into steps.
class SliderWindow : public testing::Test {
protected:
    void SetUp() override
    {
        wc_sliders_install();
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }
    // Destroying the parent destroys its child sliders too, so the tests leave them alone.
    void TearDown() override { DestroyWindow(parent); }
    HWND make(float minimum, float maximum, int decimals, bool horizontal = true)
    {
        // The pointer to this local is good only during creation. A refused range comes back as a
        // null window.
        WcSliderParams params{minimum, maximum, decimals, 20, horizontal ? 1u : 0u};
        return CreateWindowExA(0, "SLIDER", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 60, parent, nullptr,
                               wc_instance(), &params);
    }
    static HWND edit_of(HWND slider) { return reinterpret_cast<HWND>(SendMessageA(slider, WM_USER + 6, 0, 0)); }
    static HWND bar_of(HWND slider) { return GetDlgItem(slider, 101); }
    static std::string text(HWND window)
    {
        char buffer[64] = "";
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }
    HWND parent = nullptr;
};

// The bar has 25000 positions for 100000 units, so one position is worth 4 and one line up from
// the end shows 100000 - 4 = 99996.
TEST_F(SliderWindow, WideRangeStepsTheBar)
{
    HWND slider = make(0, 100000, 0);
    ASSERT_NE(slider, nullptr);
    HWND bar = bar_of(slider);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 25000);
    EXPECT_EQ(text(slider), "0");
    SendMessageA(bar, TBM_SETPOS, TRUE, 25000);
    SendMessageA(slider, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 25000), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(text(slider), "100000") << "the exact maximum at the end";
    SendMessageA(slider, WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(text(slider), "99996");
}

TEST_F(SliderWindow, RefusedRangesMakeNoWindow)
{
    // With two decimals 1e9 scales to 1e11, too large for a 32-bit position. The next range is
    // refused because it runs backwards.
    EXPECT_EQ(make(0, 1e9f, 2), nullptr) << "beyond 32 bits scaled";
    EXPECT_EQ(make(50, 10, 0), nullptr);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr) << "no child window left";
}

TEST_F(SliderWindow, BoundsAndDecimalsChangedAfterwards)
{
    HWND slider = make(0, 100, 0);
    ASSERT_NE(slider, nullptr);
    const float low = 10, high = 50;
    // The decimals travel in lParam itself, each bound as a pointer to a float. Two decimals turn
    // 10 and 50 into positions 1000 and 5000, and the shown 0 rises to the new minimum.
    SendMessageA(slider, WM_USER + 7, 1, 2);
    SendMessageA(slider, WM_USER + 7, 2, reinterpret_cast<LPARAM>(&low));
    SendMessageA(slider, WM_USER + 7, 3, reinterpret_cast<LPARAM>(&high));
    HWND bar = bar_of(slider);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 1000);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 5000);
    EXPECT_EQ(text(slider), "10.00");
    const float huge = 1e9f;
    SendMessageA(slider, WM_USER + 7, 3, reinterpret_cast<LPARAM>(&huge));
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 5000) << "a refused range keeps the bar's";
}

TEST_F(SliderWindow, TypedValuesStayWithinTheBounds)
{
    HWND slider = make(10, 50, 0);
    ASSERT_NE(slider, nullptr);
    HWND edit = edit_of(slider), bar = bar_of(slider);
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char *typed;
        int position;
        const char *shown;
    } cases[] = {{"30", 30, "30"}, {"99", 50, "99"}, {"3", 10, "3"}, {"", 10, "10"}};
    // The bar stops at the nearer bound while the typed text stays: 99 puts it at 50 and still
    // reads 99.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SetWindowTextA(edit, c.typed); // EN_CHANGE moves the bar
        EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), c.position);
        EXPECT_EQ(text(edit), c.shown) << "only a blank text is rewritten";
    }
}

// A vertical trackbar has its minimum at the top, so positions are negated: 10 with one decimal is
// 100, kept as -100.
TEST_F(SliderWindow, VerticalSliderHasItsMaximumAtTheTop)
{
    HWND slider = make(0, 10, 1, false);
    ASSERT_NE(slider, nullptr);
    HWND bar = bar_of(slider);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), -100);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 0);
    SendMessageA(bar, TBM_SETPOS, TRUE, -100);
    // The position travels as 16 bits, 65436 here, and must be read as signed to give -100 again.
    SendMessageA(slider, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(-100)),
                 reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(text(slider), "10.0");
}

} // namespace
