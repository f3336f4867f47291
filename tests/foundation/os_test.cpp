// Operating-system services: path expansion, temporary files, directories, processes without a
// shell, the local print command, the user name, HTML helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vnt/sm_messages.h"
#include "foundation/os/os_host.h"
#include "foundation/os/os_stack.h"
#include "tests/foundation/test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_os.h"

namespace {

using test_support::Settings;
using test_support::EnvGuard;
using test_support::TempDir;

TEST(PathExpand, ReplacesTheFirstBaseMarkerOnly)
{
    Settings settings;
    settings.set(SM_OS_BASE, "/base");
    struct {
        const char *path;
        const char *expected;
    } const cases[] = {
        {"$SMBASE/lib/app.lib", "/base/lib/app.lib"},
        {"$SMBASE:$SMBASE", "/base:$SMBASE"},
        {"plain/name", "plain/name"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(sm_path_expand(c.path), c.expected);
    EXPECT_EQ(sm_path_expand(nullptr), nullptr);
    EXPECT_EQ(sm_path_expand(""), nullptr);
    char *shared = sm_path_expand("abc");
    EXPECT_EQ(sm_path_expand(shared), shared);
    std::string long_path = "$SMBASE/" + std::string(600, 'x');
    EXPECT_EQ(std::string(sm_path_expand(long_path.c_str())), "/base/" + std::string(600, 'x'));
}

TEST(Directories, ListEntriesWithSizeAndKind)
{
    TempDir dir;
    test_support::write_file(dir.file("a.txt"), "12345");
    test_support::write_file(dir.file("b"), "");
    std::filesystem::create_directory(dir.file("sub"));
    SmDirList *listing = sm_dir_open(dir.path().c_str());
    ASSERT_NE(listing, nullptr);
    std::map<std::string, std::pair<int, long>> seen;
    while (const char *name = sm_dir_next(listing))
        seen[name] = {listing->is_dir, listing->size};
    EXPECT_EQ(sm_dir_close(listing), 0);
    EXPECT_EQ(sm_dir_close(nullptr), -1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen["a.txt"], std::make_pair(0, 5L));
    EXPECT_EQ(seen["sub"].first, 1);
}

TEST(Processes, CommandLinesSplitWithoutAShell)
{
    struct {
        const char *line;
        std::vector<std::string> expected;
    } const cases[] = {
        {"lpr -P x  file", {"lpr", "-P", "x", "file"}},
        {"prog \"a b\" 'c d' e\"f g\"", {"prog", "a b", "c d", "ef g"}},
        {"cmd C:\\dir\\f.txt \\\"q", {"cmd", "C:\\dir\\f.txt", "\"q"}},
        {"cmd \"\" x", {"cmd", "", "x"}},
        {"   ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(os_split_command(c.line), c.expected) << c.line;
}

// Child role: writes its arguments after the first (the output file) to that file, each as its
// length and its bytes, so blanks, quotes and line ends survive the round trip.
int write_arguments(test_support::Channel &, const std::vector<std::string> &arguments)
{
    if (arguments.empty())
        return 2;
    std::string record;
    for (size_t i = 1; i < arguments.size(); i++)
        record += std::to_string(arguments[i].size()) + ":" + arguments[i];
    test_support::write_file(arguments[0], record);
    return 7;
}
[[maybe_unused]] const bool write_arguments_role =
    test_support::register_child_role("write_arguments", write_arguments);

TEST(Processes, ArgumentsArriveIntactWithoutAShell)
{
    TempDir dir;
    const std::vector<std::string> passed = {
        "two words", "quote\"inside", "'single'", "a&b|c;d<e>f", "$(touch pwned)`touch pwned2`",
        "%PATH%", "back\\slash\\", "trailing \\", "", "^caret!", "tab\there", "\\\"both\\\\\""};
    std::vector<std::string> arguments = {test_support::self_program(), "--vnt-child",
                                          "write_arguments", "-1", "-1", dir.file("args")};
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    EXPECT_EQ(os_spawn(arguments, true), 7); // waited for, with the program's exit status
    std::string expected;
    for (const std::string &argument : passed)
        expected += std::to_string(argument.size()) + ":" + argument;
    EXPECT_EQ(test_support::read_file(dir.file("args")), expected);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
    EXPECT_EQ(os_spawn({"no-such-program-vnt"}, true), -1);
}

std::vector<std::string> captured;
int capture(const char *text, int) { captured.push_back(text); return 0; }

TEST(LocalPrint, WithoutACommandShowsTheMessage)
{
    Settings settings;
    captured.clear();
    SmErrPrintHook old = sm_err_print_hook(capture);
    EXPECT_EQ(sm_local_print_cmd("f.txt"), -1);
    sm_err_print_hook(old);
    ASSERT_EQ(captured.size(), 1u);
    // Shown as an error of its own, without the quiet-error prefix.
    EXPECT_EQ(captured[0], "<8-80>");
}

TEST(UserName, SourcesInOrderCutToEightCharacters)
{
    EnvGuard env;
    Settings settings;
    for (const char *name : {"SMUSER", "LOGNAME", "USER", "USERNAME"})
        env.set(name, nullptr);

    env.set("USER", "averyverylongname");
    sm_user_name_reset();
    EXPECT_STREQ(sm_user_name(), "averyver");

    env.set("LOGNAME", "");
    env.set("SMUSER", "smuser");
    sm_user_name_reset();
    EXPECT_STREQ(sm_user_name(), "smuser");

    settings.set(SM_OS_INI_USER, "fromtheinifile");
    sm_user_name_reset();
    EXPECT_STREQ(sm_user_name(), "fromthei");
    settings.set(SM_OS_INI_USER, "changed");
    EXPECT_STREQ(sm_user_name(), "fromthei"); // cached for the run

    // No variable at all: the login name, never null when the system knows one.
    settings.set(SM_OS_INI_USER, "");
    for (const char *name : {"SMUSER", "LOGNAME", "USER", "USERNAME"})
        env.set(name, nullptr);
    sm_user_name_reset();
    const char *login = sm_user_name();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(std::string(login), os_login_name().substr(0, 8));
    sm_user_name_reset();
}

TEST(Html, EntitiesEscapesAndNames)
{
    EXPECT_STREQ(sm_html_entity(' ', 1), "&nbsp;");
    EXPECT_STREQ(sm_html_entity(' ', 0), " ");
    EXPECT_STREQ(sm_html_entity('<', 0), "&lt;");
    EXPECT_STREQ(sm_html_entity('x', 0), "x");
    const char *text = "a<b & \"c\"  ";
    const char *end = nullptr;
    EXPECT_STREQ(sm_html_escape(&end, text, 100, 1),
                 "a&lt;b&nbsp;&amp;&nbsp;&quot;c&quot;&nbsp;&nbsp;");
    EXPECT_EQ(end, text + 9); // just after the last character that is not a blank
    EXPECT_STREQ(sm_html_escape(nullptr, text, 3, 0), "a&lt;b");
    // Letters beyond ASCII go as their Unicode numbers, read right in any character set.
    EXPECT_STREQ(sm_html_escape(nullptr, "M\xfcller \x80", 100, 0), "M&#252;ller &#8364;");
    char first[64], second[64];
    sm_html_tmp_name(first, sizeof first, "gif");
    sm_html_tmp_name(second, sizeof second, "gif");
    EXPECT_STRNE(first, second);
    EXPECT_EQ(sm_chart_to_gif("c.chr", "c.gif", 10, 10, 0), -4);
}

// The stack room shrinks as calls go deeper; an address that is not on the stack (a frame a
// sanitizer keeps on the heap) tells nothing.
long room_below(int levels)
{
    volatile char here = 0;
    if (levels > 0)
        return room_below(levels - 1) + (here ? 1 : 0);
    return os_stack_room(os_stack_here());
}

TEST(StackRoom, ShrinksAsCallsGoDeeper)
{
    long top = os_stack_room(os_stack_here());
    ASSERT_GT(top, 0);
    EXPECT_LT(room_below(50), top);
#ifndef _WIN32
    std::vector<char> elsewhere(64);
    EXPECT_EQ(os_stack_room(elsewhere.data()), -1);
#endif
}

} // namespace
