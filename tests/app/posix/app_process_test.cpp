// kvn_CreateProcess on a POSIX host: the command line is split by the Windows rules and the
// program started without a shell; by default it returns when the program has ended, with
// NOWAIT at once, the child reaped later; a program that cannot start shows the message.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/app/app_support.h"
#include "vnt/sm_os.h"

namespace {

using app_test::AppTest;
namespace fs = std::filesystem;

TEST_F(AppTest, CreateProcessWaitsUnlessToldNotTo)
{
    test_support::TempDir dir;
    // Waiting: the file exists as soon as the call returns.
    const std::string spaced = dir.file("a b.txt");
    EXPECT_EQ(kvn_CreateProcess(("touch \"" + spaced + "\"").c_str(), "WAIT"), 0);
    EXPECT_TRUE(fs::exists(spaced));
    // No shell: the metacharacters are plain arguments of the program.
    EXPECT_EQ(kvn_CreateProcess(("touch " + dir.file("x;touch") + " " + dir.file("y")).c_str(), ""), 0);
    EXPECT_TRUE(fs::exists(dir.file("x;touch")));

    // NOWAIT: the child blocks on a pipe with no writer yet; the call must come back anyway.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string done = dir.file("done");
    EXPECT_EQ(kvn_CreateProcess(("cp " + fifo + " " + done).c_str(), "NOWAIT"), 0);
    int writer = open(fifo.c_str(), O_WRONLY); // waits until the child has opened it
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "ok", 2), 2);
    close(writer);
    int reaped = 0;
    for (int tries = 0; tries < 1000 && reaped == 0; tries++) {
        reaped = sm_reap_children();
        if (reaped == 0)
            usleep(10000);
    }
    EXPECT_EQ(reaped, 1);
    EXPECT_EQ(test_support::read_file(done), "ok");
    EXPECT_EQ(messages(), "");

    EXPECT_EQ(kvn_CreateProcess("no-such-program-of-vellumcast x", "WAIT"), -1);
    EXPECT_EQ(messages(), "vimo_CreateProcess failed. Please call support.");
    ksl_test::shown().clear();
    EXPECT_EQ(kvn_CreateProcess("", "NOWAIT"), -1);
    EXPECT_EQ(messages(), "vimo_CreateProcess failed. Please call support.");
}

} // namespace
