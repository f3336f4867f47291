// Operating-system services as Windows gives them: temporary files, drives and directories,
// programs started without cmd.exe, profile strings through the system, the named mutex of a
// data file (also between two processes) and the library loader.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/hooks/slib_os.h"
#include "foundation/os/os_host.h"
#include "tests/foundation/test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_flock.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

using test_support::EnvGuard;
using test_support::TempDir;

TEST(TemporaryFiles, AreCreatedUnderUniqueNames)
{
    TempDir dir;
    EnvGuard env;
    // The names below are expected under this directory, so TMP has to point there before the
    // first call.
    env.set("TMP", dir.path().c_str());
    std::string first = sm_tmpnam();
    std::string second = sm_tmpnam();
    EXPECT_NE(first, second);
    for (const std::string &name : {first, second}) {
        EXPECT_TRUE(std::filesystem::exists(name)) << name; // exists before the caller opens it
        // rfind with position 0 matches only at the start, which makes this a prefix check. The
        // expected separator is a backslash although dir.path() itself uses "/".
        EXPECT_EQ(name.rfind(dir.path() + "\\Vtl", 0), 0u) << name;
    }
    char buffer[256];
    ASSERT_NE(sm_tmpnam_suffix(buffer, sizeof buffer, ".scr"), nullptr);
    EXPECT_EQ(std::string(buffer).substr(std::string(buffer).size() - 4), ".scr");
    EXPECT_TRUE(std::filesystem::exists(buffer));
    EXPECT_EQ(sm_tmpnam_suffix(buffer, 8, ".scr"), nullptr); // no room: nothing left behind
}

TEST(Directories, DrivesAndChangingDirectory)
{
    TempDir dir;
    // Kept so the test can go back at the end: Windows does not delete a directory that is a
    // process's current one, so dir could not be removed.
    char *old = sm_getcwd_dup();
    ASSERT_NE(old, nullptr);
    // One slot per drive letter. Each string filled in belongs to the caller and is released with
    // sm_ffree.
    char *drives[26] = {};
    int count = sm_drive_list(drives);
    std::set<std::string> names;
    for (int i = 0; i < count; i++) {
        names.insert(drives[i]);
        sm_ffree(drives[i]);
    }
    EXPECT_TRUE(names.count("C:")) << count;
    char after[512];
    ASSERT_NE(sm_getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, old); // the current drive and directory are back

    std::string too_long(300, 'a');
    struct {
        std::string path;
        int expected;
    } const cases[] = {
        {"", 0},
        {"C:", 0},           // only the drive changes
        {too_long, -1},      // longer than the scratch copy: refused, not cut
        {dir.file("missing"), -1},
        {dir.path() + "\\\\", 0},
        {dir.path(), 0},
    };
    // The cases run in order in one process, and the last one leaves the process in dir for the
    // check that follows.
    for (const auto &c : cases)
        EXPECT_EQ(sm_chdir(c.path.c_str()), c.expected) << c.path.substr(0, 40);
    char here[512];
    ASSERT_NE(sm_getcwd(here, sizeof here), nullptr);
    // Compared as paths, not strings, because "/" and "\\" count as the same separator there.
    EXPECT_EQ(std::filesystem::path(here), std::filesystem::path(dir.path()));
    EXPECT_EQ(sm_chdir(old), 0);
    sm_ffree(old);
}

TEST(Processes, LaunchAnswersWhetherTheProgramStarted)
{
    EXPECT_EQ(sm_launch("no-such-program-vnt"), -1);
    EXPECT_EQ(sm_launch(""), -1);
    // The same missing program gives a positive 2 here but -1 from sm_launch, so callers cannot
    // share one failure check.
    EXPECT_EQ(sm_winexec("no-such-program-vnt"), 2);
    EXPECT_EQ(sm_reap_children(), 0);
}

// cmd.exe would read "&" in an argument of a batch file as a second command.
TEST(Processes, BatchFilesNeverSeeCommandCharacters)
{
    TempDir dir;
    std::string batch = dir.file("tool.bat");
    // No space stands between %1 and ">", since echo would print it and the output would no longer
    // equal "plain".
    test_support::write_file(batch, "@echo %1> \"" + dir.file("out") + "\"\r\n");
    EXPECT_EQ(os_spawn({batch, "a&echo pwned>" + dir.file("pwned")}, true), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    // A plain argument to the same batch file works, so the -1 above comes from the "&". The
    // output is read straight afterwards, so the batch file must have finished when the call
    // returns.
    EXPECT_EQ(os_spawn({batch, "plain"}, true), 0);
    EXPECT_EQ(test_support::read_file(dir.file("out")), "plain\r\n");
}

TEST(ProfileStrings, ReadThroughTheSystem)
{
    TempDir dir;
    // A full path is needed: the system's profile functions look for a bare file name in the
    // Windows directory.
    std::string file = dir.file("app.ini");
    test_support::write_file(file, "[Vantorell Options]\r\nSMPATH = c:\\apps\r\n[Other]\r\nx=1\r\n");
    char buffer[64];
    struct {
        const char *section, *key, *fallback, *expected;
    } const cases[] = {
        {"Vantorell Options", "SMPATH", "none", "c:\\apps"},
        {"vantorell options", "smpath", "none", "c:\\apps"}, // names without regard to case
        {"Vantorell Options", "MISSING", "none", "none"},
        {"Missing", "x", nullptr, ""},
    };
    for (const auto &c : cases) {
        int n = sm_read_ini_string(c.section, c.key, c.fallback, buffer, sizeof buffer, file.c_str());
        EXPECT_STREQ(buffer, c.expected) << c.key;
        // The count leaves out the terminator: 7 for "c:\\apps", 0 when the fallback is null.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
}

TEST(FileMutex, NameIsTheFullPathWithColons)
{
    char name[300];
    ASSERT_NE(sm_flock_mutex_name("C:\\data\\app.lib", name, sizeof name), nullptr);
    // The first colon is the drive's own and the second replaces a backslash, which Windows
    // reserves in names of kernel objects. The result takes 16 bytes with its terminator, so a
    // buffer of 5 is refused.
    EXPECT_STREQ(name, "C::data:app.lib");
    EXPECT_EQ(sm_flock_mutex_name("C:\\data\\app.lib", name, 5), nullptr);
}

// Child role: takes the mutex of the file, says so, and lets go when asked.
int hold_mutex(test_support::Channel &parent, const std::vector<std::string> &arguments)
{
    HANDLE mutex = static_cast<HANDLE>(sm_flock_mutex(arguments.at(0).c_str()));
    // A zero timeout tries once without blocking, so a mutex that is already held ends the child
    // with status 1.
    if (!mutex || WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0)
        return 1;
    parent.send('h');
    parent.receive();
    // Released before 'r' is sent, because the parent tries the mutex with no waiting as soon as
    // it reads that byte.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    parent.send('r');
    return 0;
}
// The initialiser runs before main, so the role is registered by the time a child process looks it
// up.
[[maybe_unused]] const bool hold_mutex_role = test_support::register_child_role("hold_mutex", hold_mutex);

TEST(FileMutex, SerialisesTwoProcesses)
{
    TempDir dir;
    std::string data = dir.file("app.lib");
    test_support::write_file(data, "data");
    HANDLE first = static_cast<HANDLE>(sm_flock_mutex(data.c_str()));
    ASSERT_NE(first, nullptr);
    HANDLE second = static_cast<HANDLE>(sm_flock_mutex(data.c_str()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)); // the same mutex
    // The first handle keeps the mutex alive.
    CloseHandle(second);

    test_support::ChildProcess child("hold_mutex", {data});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.channel().receive(), 'h');
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT)); // the child holds it
    child.channel().send('g');
    ASSERT_EQ(child.channel().receive(), 'r');
    // WAIT_OBJECT_0 also shows that the child released the mutex; an owner that ended while
    // holding it would give WAIT_ABANDONED.
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(first);
    CloseHandle(first);
    EXPECT_EQ(child.wait(), 0);
}

TEST(LibraryLoader, LoadFindAndClose)
{
    const SlibOs *os = slib_os_platform();
    int error = 0;
    void *kernel = os->open("kernel32.dll", &error);
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(os->symbol(kernel, "GetTickCount"), nullptr);
    EXPECT_EQ(os->symbol(kernel, "NoSuchFunctionVnt"), nullptr);
    os->close(kernel);
    EXPECT_EQ(os->open("no-such-library-vnt.dll", &error), nullptr);
    // A failed open has to store an error code through the pointer, and neither the initial 0 nor
    // -1 counts as one.
    EXPECT_NE(error, 0);
    EXPECT_NE(error, -1);
}

TEST(Console, StandardInputOfATestIsNoConsole)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    // GetConsoleMode succeeds only on a console handle, so the expected answer follows the real
    // input and the test holds with or without redirection.
    EXPECT_EQ(sm_stdin_is_terminal(), GetConsoleMode(input, &mode) ? 1 : 0);
}

} // namespace
