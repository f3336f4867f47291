// Operating-system services as POSIX hosts give them: private temporary files, changing
// directory without drives, programs found along PATH, the local print command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_os.h"

namespace {

using test_support::EnvGuard;
using test_support::Settings;
using test_support::TempDir;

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
    EXPECT_EQ(sm_drive_list(nullptr), 0);
}

TEST(Processes, LaunchAnswersWhetherTheProgramStarted)
{
    EXPECT_EQ(sm_launch("true"), 0);
    EXPECT_EQ(sm_launch("no-such-program-vnt"), -1);
    EXPECT_EQ(sm_launch(""), -1);
    EXPECT_GT(sm_winexec("true"), 31);
    EXPECT_EQ(sm_winexec("no-such-program-vnt"), 2);
}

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

} // namespace
