// Operating-system services: path expansion, temporary files, directories, processes without a
// shell, the local print command, the user name, HTML helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vnt/sm_messages.h"
#include "foundation/os/os_host.h"
#include "tests/foundation/test_support.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_os.h"

namespace {

using test_support::Settings;
using test_support::TempDir;

// Sets or clears environment variables and puts the old values back.
class EnvGuard {
public:
    void set(const char *name, const char *value)
    {
        if (!saved_.count(name)) {
            const char *old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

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

TEST(TemporaryFiles, AreCreatedPrivatelyUnderUniqueNames)
{
    TempDir dir;
    EnvGuard env;
    env.set("TMP", dir.path().c_str());
    std::string first = sm_tmpnam();
    std::string second = sm_tmpnam();
    EXPECT_NE(first, second);
    for (const std::string &name : {first, second}) {
        struct stat state;
        ASSERT_EQ(stat(name.c_str(), &state), 0) << name; // exists before the caller opens it
        EXPECT_EQ(state.st_mode & 0777, 0600u);
        EXPECT_EQ(name.rfind(dir.path() + "/Vtl", 0), 0u);
    }
    char buffer[256];
    ASSERT_NE(sm_tmpnam_suffix(buffer, sizeof buffer, ".scr"), nullptr);
    EXPECT_EQ(std::string(buffer).substr(std::string(buffer).size() - 4), ".scr");
    EXPECT_EQ(access(buffer, F_OK), 0);
    EXPECT_EQ(sm_tmpnam_suffix(buffer, 8, ".scr"), nullptr); // no room: nothing left behind
}

TEST(Directories, ListEntriesWithSizeAndKind)
{
    TempDir dir;
    test_support::write_file(dir.file("a.txt"), "12345");
    test_support::write_file(dir.file("b"), "");
    mkdir(dir.file("sub").c_str(), 0700);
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
    EXPECT_EQ(sm_drive_list(nullptr), 0);
}

TEST(Directories, ChangeDirectoryRules)
{
    TempDir dir;
    char *old = sm_getcwd_dup();
    ASSERT_NE(old, nullptr);
    std::string too_long(300, 'a');
    struct {
        std::string path;
        int expected;
    } const cases[] = {
        {"", 0},
        {"C:", -1},          // no drives to change to
        {"C:\\temp", -1},
        {too_long, -1},      // longer than the scratch copy: refused, not cut
        {dir.file("missing"), -1},
        {dir.path() + "//", 0},
        {dir.path(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sm_chdir(c.path.c_str()), c.expected) << c.path.substr(0, 40);
    char here[512];
    ASSERT_NE(sm_getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(sm_chdir(old), 0);
    free(old);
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

TEST(Processes, LaunchAnswersWhetherTheProgramStarted)
{
    EXPECT_EQ(sm_launch("true"), 0);
    EXPECT_EQ(sm_launch("no-such-program-vnt"), -1);
    EXPECT_EQ(sm_launch(""), -1);
    EXPECT_GT(sm_winexec("true"), 31);
    EXPECT_EQ(sm_winexec("no-such-program-vnt"), 2);
}

std::vector<std::string> captured;
void capture(const char *text, int) { captured.push_back(text); }

TEST(LocalPrint, FileNameIsOneArgumentAndNeverACommand)
{
    TempDir dir;
    Settings settings;
    // A name with blanks, a command separator, a substitution and a format conversion.
    std::string name = dir.file("a b;touch pwned$(touch pwned2)%d.txt");
    test_support::write_file(name, "page");
    settings.set(SM_OS_LPRINT, "cp %s '" + dir.file("out %d %s") + "'");
    EXPECT_EQ(sm_local_print_cmd(name.c_str()), 0);
    EXPECT_EQ(test_support::read_file(dir.file("out %d %s")), "page"); // later %s stays text
    EXPECT_NE(access("pwned", F_OK), 0);
    EXPECT_NE(access("pwned2", F_OK), 0);

    settings.set(SM_OS_LPRINT, "cp %s " + std::string(260, 'x'));
    EXPECT_EQ(sm_local_print_cmd(name.c_str()), -1); // too long: refused, never cut

    settings.set(SM_OS_LPRINT, "false %s");
    EXPECT_EQ(sm_local_print_cmd(name.c_str()), 1);
}

TEST(LocalPrint, WithoutACommandShowsTheMessage)
{
    Settings settings;
    captured.clear();
    SmErrPrintHook old = sm_err_print_hook(capture);
    EXPECT_EQ(sm_local_print_cmd("f.txt"), -1);
    sm_err_print_hook(old);
    ASSERT_EQ(captured.size(), 1u);
    // A quiet message: the quiet-error prefix, then the text.
    EXPECT_EQ(captured[0], std::string(sm_msg_get(SM_ERROR)) + " <8-80>");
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
    char first[64], second[64];
    sm_html_tmp_name(first, sizeof first, "gif");
    sm_html_tmp_name(second, sizeof second, "gif");
    EXPECT_STRNE(first, second);
    EXPECT_EQ(sm_chart_to_gif("c.chr", "c.gif", 10, 10, 0), -4);
}

} // namespace
