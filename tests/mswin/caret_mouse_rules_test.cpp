// The caret's rules (when one is made, its width, when its bitmap is inverted) and the mouse
// rules of field controls (the pending press, the swallowed release of a double click, the idle
// release, the buttons of a move), the class of a window from its id, and when a vertical
// scroll of a control ends.
#include <gtest/gtest.h>

#include <vector>

#include "mswin/core/input/wc_caret_rules.h"
#include "mswin/core/input/wc_mouse_rules.h"

namespace {

// Without WC_CARET_SHOWN no caret is made, whatever else is set. A shown overtype caret is made
// each time, while a shown insert caret is made only when one of the two change flags says that it
// has to be remade.
TEST(CaretRules, MadeOnlyWhenShownAndRemadeOrOvertyping)
{
    struct Case {
        int32_t flags;
        int32_t wanted;
    } cases[] = {
        {0, 0},
        {WC_CARET_INSERT, 0},
        {WC_CARET_SHOWN, 1},
        {WC_CARET_SHOWN | WC_CARET_INSERT, 0},
        {WC_CARET_SHOWN | WC_CARET_INSERT | WC_CARET_INSERT_CHANGE, 1},
        {WC_CARET_SHOWN | WC_CARET_INSERT | WC_CARET_SHOW_CHANGE, 1},
        {WC_CARET_INSERT_CHANGE | WC_CARET_SHOW_CHANGE, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_caret_wanted(c.flags), c.wanted) << "flags " << c.flags;
}

TEST(CaretRules, OvertypeCoversTheCharacterInsertIsABar)
{
    // The two widths differ clearly, so each result shows which was chosen. Overtype takes the
    // character's width, but a selection, or a character width of 0 past the end of the text,
    // falls back to the border width.
    const int32_t border = 1, width_of_w = 11;
    EXPECT_EQ(wc_caret_width(WC_CARET_SHOWN, 0, border, width_of_w), width_of_w) << "overtype on W";
    EXPECT_EQ(wc_caret_width(WC_CARET_SHOWN | WC_CARET_INSERT, 0, border, width_of_w), border) << "insert";
    EXPECT_EQ(wc_caret_width(WC_CARET_SHOWN, 1, border, width_of_w), border) << "over a selection";
    EXPECT_EQ(wc_caret_width(WC_CARET_SHOWN, 0, border, 0), border) << "past the text";
}

TEST(CaretRules, InvertedExactlyAtTheBounds)
{
    // Each limit is tested from both sides: hue 120 turns at lightness 90, while hues below 30 or
    // above 210 stay inverted up to 127. Hue 0 at lightness 255 shows that a red hue alone is not
    // enough.
    struct Case {
        int32_t hue, lightness, inverted;
    } cases[] = {
        {120, 60, 1},  {120, 89, 1},  {120, 90, 0},  {120, 127, 0}, // green: only the dark ones
        {29, 127, 1},  {30, 127, 0},  {29, 128, 0},                 // reds below 30
        {211, 127, 1}, {210, 127, 0}, {211, 128, 0},                // and above 210
        {0, 255, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_caret_inverted(c.hue, c.lightness), c.inverted) << "hue " << c.hue << " lightness " << c.lightness;
}

TEST(CaretRules, InversionIsWeakOnlyOnTheMidGreys)
{
    // Inverting a mid grey gives nearly the same grey: 0x80 becomes 0x7F. At the edge, 159 becomes
    // 96, 63 away and still weak; 160 becomes 95, 65 away and visible. All three channels have to
    // be in the middle, so a single 0x5F is enough to make the inversion clear.
    struct Case {
        uint32_t rgb;
        int32_t weak;
    } cases[] = {
        {0x808080, 1}, {0x7F7F7F, 1}, {0x9F9F9F, 1}, {0x609F60, 1}, // the middle: 96..159 each
        {0xA0A0A0, 0}, {0x5F5F5F, 0},                               // just outside it
        {0x80805F, 0},                                               // one channel far enough
        {0xFFFFFF, 0}, {0x000000, 0}, {0xC0C0C0, 0}, {0x800000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_caret_inversion_weak(c.rgb), c.weak) << std::hex << c.rgb;
}

// Keeps the two state words between steps, so a test reads as a sequence of messages in the order
// a window would get them.
struct Mouse {
    uint32_t flags = 0;
    int32_t double_click = 0;
    WcMouseStep step(int32_t message, uint32_t keys = 0) { return wc_mouse_step(&flags, &double_click, message, keys); }
};

TEST(MouseRules, PressAndReleaseAreOneEventEach)
{
    Mouse m;
    WcMouseStep press = m.step(WC_MOUSE_LEFT_DOWN, WC_MK_LBUTTON | WC_MK_SHIFT);
    // Index 0 is the left button. The press sets the pending flag, and the drag and the release
    // below are sent because that flag is set.
    EXPECT_TRUE(press.send && press.button[0] && !press.release_first && !press.double_click);
    EXPECT_TRUE(m.flags & WC_FLAG_LEFT_PENDING);
    WcMouseStep drag = m.step(WC_MOUSE_MOVE, WC_MK_LBUTTON);
    EXPECT_TRUE(drag.send && drag.button[0]);
    WcMouseStep release = m.step(WC_MOUSE_LEFT_UP);
    EXPECT_TRUE(release.send && !release.button[0]);
    EXPECT_FALSE(m.flags & WC_FLAG_LEFT_PENDING);
    EXPECT_FALSE(m.step(WC_MOUSE_LEFT_UP).send) << "no press pending";
    // The key state says that the left button is down, but the press did not start here, so the
    // move is not taken for a drag.
    EXPECT_FALSE(m.step(WC_MOUSE_MOVE, WC_MK_LBUTTON).send) << "a move without a pending press";
}

TEST(MouseRules, DoubleClickIsOnePressAndItsReleaseIsSwallowed)
{
    Mouse m;
    m.step(WC_MOUSE_LEFT_DOWN, WC_MK_LBUTTON);
    m.step(WC_MOUSE_LEFT_UP);
    // The double-click message takes the place of the second press, after a full press and
    // release.
    WcMouseStep twice = m.step(WC_MOUSE_LEFT_DOUBLE, WC_MK_LBUTTON);
    EXPECT_TRUE(twice.send && twice.double_click && twice.button[0]);
    EXPECT_FALSE(m.step(WC_MOUSE_MOVE, WC_MK_LBUTTON).send) << "no drag after a double click";
    EXPECT_FALSE(m.step(WC_MOUSE_LEFT_UP).send) << "the release of a double click";
    // The swallowed release still clears the double-click mark; if it stayed set, the next release
    // would be lost as well.
    EXPECT_EQ(m.double_click, 0);
    WcMouseStep next = m.step(WC_MOUSE_LEFT_DOWN, WC_MK_LBUTTON);
    EXPECT_TRUE(next.send && !next.double_click);
}

TEST(MouseRules, PressWhoseReleaseWentElsewhere)
{
    Mouse m;
    m.step(WC_MOUSE_LEFT_DOWN, WC_MK_LBUTTON);
    // Held: nothing at idle.
    EXPECT_EQ(wc_mouse_release_due(&m.flags, 1), 0);
    // Up, the release seen by another window: one release at idle, then none.
    EXPECT_EQ(wc_mouse_release_due(&m.flags, 0), 1);
    // The first idle release cleared the pending flag, so idle calls can repeat without sending a
    // second release.
    EXPECT_EQ(wc_mouse_release_due(&m.flags, 0), 0);
    // A second press while one is pending releases the first.
    m.step(WC_MOUSE_LEFT_DOWN, WC_MK_LBUTTON);
    // Idle has already cleared the earlier press, so it takes two new ones: the first becomes
    // pending again, and the second asks for that one to be released before its own press is sent.
    EXPECT_TRUE(m.step(WC_MOUSE_LEFT_DOWN, WC_MK_LBUTTON).release_first);
}

TEST(MouseRules, RightPressIsPostedAsAClickAndLeavesThePressState)
{
    Mouse m;
    // Index 2 is the right button. The flags stay 0, so no release is awaited and a left press
    // under way would not be mixed up with it.
    WcMouseStep right = m.step(WC_MOUSE_RIGHT_DOWN, WC_MK_RBUTTON);
    EXPECT_TRUE(right.send && right.post_click && right.button[2] && !right.button[0]);
    EXPECT_EQ(m.flags, 0u);
}

TEST(MouseRules, MoveReportsOneButtonLeftFirst)
{
    // The order is left, middle, right, and just the first one held is reported: middle with right
    // gives the middle. Shift and Ctrl arrive in the same word but do not count as buttons.
    struct Case {
        uint32_t keys;
        std::vector<int32_t> buttons;
        int32_t held;
    } cases[] = {
        {WC_MK_LBUTTON | WC_MK_RBUTTON | WC_MK_MBUTTON, {1, 0, 0}, 1},
        {WC_MK_MBUTTON | WC_MK_RBUTTON, {0, 1, 0}, 1},
        {WC_MK_RBUTTON | WC_MK_SHIFT, {0, 0, 1}, 1},
        {WC_MK_SHIFT | WC_MK_CONTROL, {0, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        int32_t buttons[3] = {0, 0, 0};
        EXPECT_EQ(wc_mouse_move_buttons(c.keys, buttons), c.held);
        EXPECT_EQ(std::vector<int32_t>(buttons, buttons + 3), c.buttons) << "keys " << c.keys;
    }
}

TEST(MouseRules, WindowClassFromIdAndClassName)
{
    // A negative id is returned as it is. Ids from first_mdi upwards are dynamic windows whatever
    // their class, and a first_mdi of 0 switches that test off, as id 4 shows. Other positive ids
    // are fields, so the class name matters for id 0.
    struct Case {
        intptr_t id, first_mdi;
        const char *class_name;
        int32_t expected;
    } cases[] = {
        {4, 0, "KWOBBmultitext", WC_WINDOW_FIELD},
        {0, 0, "vntform", WC_WINDOW_FORM},
        {0, 0, "vntdlg", WC_WINDOW_FORM},
        {0, 0, "Static", WC_WINDOW_LABEL},
        {-3, 0, "GRIDO32", -3},
        {0xC000, 0xC000, "vntform", WC_WINDOW_DYNAMIC},
        {0xC001, 0xC000, "vntform", WC_WINDOW_DYNAMIC},
        {12, 0xC000, "Button", WC_WINDOW_FIELD},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_classify_control(c.id, c.first_mdi, c.class_name), c.expected) << c.id << " " << c.class_name;
}

TEST(MouseRules, EveryWheelTurnEndsLikeAnEndOfScroll)
{
    // A wheel message has the turn in its high word, 0xff88 being -120 or one notch down, and the
    // held keys in its low word. Ctrl is 0x8 there, the same number as the end-of-scroll code 8,
    // so the first argument has to say which kind of message it is. Otherwise a wheel turn would
    // end the scroll with Ctrl held and not without it.
    const uintptr_t ctrl_held = 0x8, no_key = 0, wheel_down = uintptr_t(0xff88) << 16;
    EXPECT_EQ(wc_vscroll_ends(1, wheel_down | no_key), 1);
    EXPECT_EQ(wc_vscroll_ends(1, wheel_down | ctrl_held), 1);
    EXPECT_EQ(wc_vscroll_ends(0, 8), 1) << "end of scroll";
    EXPECT_EQ(wc_vscroll_ends(0, 1), 0) << "a line down";
    // The high word is the thumb position and the low word the scroll code. A drag of the thumb
    // sends many of these before the scroll ends.
    EXPECT_EQ(wc_vscroll_ends(0, (uintptr_t(5) << 16) | 5), 0) << "thumb tracking";
}

} // namespace
