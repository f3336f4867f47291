// Command lines written for Windows split as a Windows program splits its own: the program
// name, quoted parts, backslashes that escape only before a quote, and "" inside quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/os/os_host.h"

namespace {

TEST(OsSplitWindowsCommand, FollowsTheWindowsRules)
{
    struct Case {
        const char *line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"notepad.exe c:\\docs\\a.txt", {"notepad.exe", "c:\\docs\\a.txt"}},
        {"\"C:\\Program Files\\App\\app.exe\" /open \"my file.tif\"",
         {"C:\\Program Files\\App\\app.exe", "/open", "my file.tif"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},         // 3 backslashes + quote: \ and "
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},       // 2 backslashes + quote: \ and closes
        {"prog a\\\\b \\\\server\\share", {"prog", "a\\\\b", "\\\\server\\share"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"  prog   spaced\targs  ", {"prog", "spaced", "args"}},
        {"\"unclosed program", {"unclosed program"}},
        {"prog 'single quotes' stay", {"prog", "'single", "quotes'", "stay"}},
        {"prog a;rm -rf x|y", {"prog", "a;rm", "-rf", "x|y"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(os_split_windows_command(c.line), c.arguments);
    }
    EXPECT_TRUE(os_split_windows_command(nullptr).empty());
}

} // namespace
