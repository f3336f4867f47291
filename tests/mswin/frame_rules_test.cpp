// The frame window's menu time-out and WM_MENUCHAR keys.
#include <gtest/gtest.h>

#include "mswin/core/frame/wc_frame_rules.h"

namespace {

struct TimeoutCase {
    int32_t timeout;
    uint32_t last, tick;
    int32_t due;
};

TEST(MenuTimeout, ElapsedTimeAgainstTheLowSixteenBitsInSeconds)
{
    const TimeoutCase cases[] = {
        {0, 1000, 1000, 1},                 // 0: the first tick closes the menu
        {0, 1000, 1100, 1},
        {-1, 0, 0xffffffffu, 0},            // negative: never
        {-1, 5, 5, 0},
        {5, 1000, 5999, 0},
        {5, 1000, 6000, 1},
        {70000, 0, 4464000 - 1, 0},         // 70000 s acts as 4464 s
        {70000, 0, 4464000, 1},
        {2, 0xffffff00u, 0xffffff00u + 1999, 0}, // across the wrap of the tick count
        {2, 0xffffff00u, 0xffffff00u + 2000, 1},
        {2, 0xfffffc18u, 0x000003e8u, 1},   // 2000 ms, the tick count wrapped between
        {2, 0xfffffc18u, 0x000003e7u, 0},
    };
    for (const TimeoutCase &c : cases)
        EXPECT_EQ(wc_menu_timeout_due(c.timeout, c.last, c.tick), c.due)
            << c.timeout << " " << c.last << " " << c.tick;
}

TEST(MenuChar, LetterUnresolvedQueuesAltKey)
{
    EXPECT_EQ(wc_menuchar_key(0, 'a', 1), 0x4103);
    EXPECT_EQ(wc_menuchar_key(0, 'Z', 1), 0x5a03);
    EXPECT_EQ(wc_menuchar_key(0, '1', 0), 0);           // not a letter
    EXPECT_EQ(wc_menuchar_key(0x20003, 'a', 1), 0);     // DefFrameProc chose an item
    EXPECT_EQ(wc_menuchar_key(WC_MENUCHAR_CLOSE, 'a', 1), 0);
}

} // namespace

TEST(ShellCommand, TheInterpreterTakesTheWholeTextAndWaitsWhenAsked)
{
    char line[256];
    ASSERT_EQ(wc_shell_command_line("C:\\windows\\system32\\cmd.exe", "dir \"C:\\My Files\"", 1, line, sizeof line), 0);
    EXPECT_STREQ(line, "\"C:\\windows\\system32\\cmd.exe\" /s /c \"dir \"C:\\My Files\" & pause\"");
    ASSERT_EQ(wc_shell_command_line(nullptr, "copy a b", 0, line, sizeof line), 0);
    EXPECT_STREQ(line, "\"cmd.exe\" /s /c \"copy a b\"");
    char small[8];
    EXPECT_EQ(wc_shell_command_line(nullptr, "copy a b", 0, small, sizeof small), -1);
}
