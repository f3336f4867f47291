// Leaving and returning to screen mode, and attribute output to a character terminal, seen
// through the recording I/O hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/test_support.h"
#include "manager/mouse/mouse_support.h"
#include "manager/display/screen_mode.h"
#include "manager/term/term_attrs.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "platform/term/term_record.h"
#include "foundation/hooks/pi_hooks.h"

namespace {

using Events = std::vector<std::string>;

constexpr int kRed = 4, kYellow = 6, kWhite = 7;
constexpr int kBlue = 1;

int quiet_control(int, long, void *) { return 0; }

void load_video(const std::string &source)
{
    std::string image = test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
    ASSERT_EQ(sm_vinit(image.data(), static_cast<long>(image.size())), 0);
}

// A colour terminal: every attribute but standout, with ANSI parameters.
const char kColourTerminal[] = "lines = bytes: 24\ncolumns = bytes: 80\n"
                               "attributes = bytes: 0x17 0xff 7 5 4 1 2 0 0 8 7 0 0\n"
                               "colours = bytes: 1 5 3 7 2 6 4 8\n";
// A monochrome terminal: reverse, underline and highlight only.
const char kMonoTerminal[] = "lines = bytes: 24\ncolumns = bytes: 80\n"
                             "attributes = bytes: 0x00 0xb0 7 5 4 1 2 0 0 8 7 0 0\n";

class ScreenMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        term_record_install();
        pi_set_control_hook(nullptr);
        load_video(kColourTerminal);
        sm_screen_mode_set(1);
        term_record_events();
    }
    void TearDown() override
    {
        pi_set_control_hook(nullptr);
        sm_screen_mode_set(0);
        term_record_uninstall();
        sm_video_file_forget();
    }
};

TEST_F(ScreenMode, LeavingHandsTheTerminalBackOnceAndReturningTakesItAgain)
{
    sm_leave();
    EXPECT_EQ(term_record_events(),
              // The normal attribute first: a terminal erases in the colours in force.
              (Events{"op 118 0 0 0 0 0 0 0 0 0 8 1 0", "cap 4", "cap 12 0,0", "op 110", "op 101",
                      "stop"}));
    EXPECT_EQ(sm_screen_mode(), 0);
    std::string output = term_record_output();
    EXPECT_NE(output.find("\x1b[?1049l"), std::string::npos); // the normal screen is back
    EXPECT_NE(output.find("\x1b[?25h"), std::string::npos);   // with a visible cursor

    sm_leave(); // a second leave finds the terminal handed back already
    EXPECT_EQ(term_record_events(), Events{});

    SmMouseNotify mouse = sm_install_mouse_notify(nullptr);
    EXPECT_EQ(sm_return(), -1); // no mouse layer
    sm_install_mouse_notify(mouse);
    EXPECT_EQ(term_record_events(), (Events{"start", "op 100"}));
    EXPECT_EQ(sm_screen_mode(), 1);
    EXPECT_NE(term_record_output().find("\x1b[?1049h"), std::string::npos);

    sm_leave(); // and the pair works again
    EXPECT_EQ(term_record_events().back(), "stop");
}

// With the mouse support installed but no mouse driver, switching the mouse off and on answers
// 0, and so does returning to screen mode.
TEST_F(ScreenMode, WithMouseSupportButNoDriverReturningAnswersZero)
{
    sm_mouse_forget();
    for (int request : {MOUSE_REQ_DISABLE, MOUSE_REQ_ENABLE}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(sm_mouse_hook(request, nullptr), 0);
    }
    SmMouseNotify previous = sm_install_mouse_notify(sm_mouse_hook);
    sm_leave();
    EXPECT_EQ(sm_return(), 0);
    sm_install_mouse_notify(previous);
}

TEST_F(ScreenMode, WithAPresentationInterfaceOnlyTheStateChanges)
{
    pi_set_control_hook(quiet_control);
    sm_leave();
    EXPECT_EQ(sm_screen_mode(), 0);
    EXPECT_EQ(sm_return(), 0);
    EXPECT_EQ(sm_screen_mode(), 1);
    EXPECT_EQ(term_record_events(), Events{});
}

TEST_F(ScreenMode, ReverseIsEmulatedWithColoursOnColourTerminals)
{
    struct Case {
        const char *what;
        int attribute;
        int emulated;
    };
    const Case cases[] = {
        {"red reversed is white on red", kRed | SM_ATTR_REVERSE, kWhite | (kRed << 8)},
        {"yellow reversed is black on yellow, highlighted", kYellow | SM_ATTR_REVERSE,
         (kYellow << 8) | SM_ATTR_HILIGHT},
        {"highlighted white reversed loses the highlight",
         kWhite | SM_ATTR_REVERSE | SM_ATTR_HILIGHT, kWhite << 8},
        {"the old background goes", kBlue | (kWhite << 8) | SM_ATTR_REVERSE,
         kWhite | (kBlue << 8)},
        {"without reverse nothing changes", kRed | SM_ATTR_UNDERLN, kRed | SM_ATTR_UNDERLN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_attr_reverse_emulate(c.attribute), c.emulated) << c.what;

    load_video(kMonoTerminal);
    EXPECT_EQ(sm_attr_reverse_emulate(kRed | SM_ATTR_REVERSE), kRed | SM_ATTR_REVERSE);
    PiTermAttr slots;
    sm_attr_args(kRed | SM_ATTR_REVERSE | SM_ATTR_BLINK, &slots);
    EXPECT_EQ(slots.slot[2], 7); // reverse sent as the reverse parameter
    EXPECT_EQ(slots.slot[3], 0); // blink unsupported
    EXPECT_EQ(slots.slot[9], 0); // no colours
}

TEST_F(ScreenMode, AttributesAreSentOnlyWhenASupportedBitChanges)
{
    sm_term_set_attr(kRed | SM_ATTR_REVERSE);
    EXPECT_EQ(term_record_events(), (Events{"op 118 0 0 0 0 0 0 0 0 0 8 2 0"}));
    EXPECT_NE(term_record_output().find("\x1b[0;37;41m"), std::string::npos);
    sm_term_set_attr(kRed | SM_ATTR_REVERSE | SM_ATTR_STANDOUT); // standout unsupported
    EXPECT_EQ(term_record_events(), Events{});
    sm_term_set_attr(kRed | SM_ATTR_UNDERLN);
    EXPECT_EQ(term_record_events(), (Events{"op 118 0 4 0 0 0 0 0 0 0 2 1 0"}));
    sm_term_attr_reset_pending(1);
    sm_term_set_attr(kRed | SM_ATTR_UNDERLN);
    EXPECT_EQ(term_record_events(), (Events{"op 106"})); // reset, nothing else changed
}

} // namespace
