// File locks: byte-range locks between two opens and two processes, the lock-file mechanism
// with its reader count. Waits are injected: no test sleeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "tests/support/child_process.h"
#include "vnt/sm_flock.h"
#include "vnt/sm_os.h"

namespace {

using test_support::TempDir;

// Milliseconds of each wait the lock code asks for, in call order. Both wait functions below
// append to it, so a test clears it before the part it measures.
std::vector<int> waits;
void record_wait(int milliseconds) { waits.push_back(milliseconds); }

struct WaitRecorder {
    SmFlockWait previous;
    WaitRecorder() : previous(sm_flock_set_wait(record_wait)) { waits.clear(); }
    ~WaitRecorder() { sm_flock_set_wait(previous); }
};

// lock_files picks the mechanism: true for lock files, false for byte ranges. The EXPECT checks do
// not stop the test, so a failed open hands null to the caller. A handle that is returned must be
// given to sm_flock_close.
FL *open_locked(const std::string &path, bool lock_files)
{
    FILE *stream = nullptr;
    FL *fl = sm_flock_open(&stream, path.c_str(), SM_FM_RPB, lock_files ? 1 : 0);
    EXPECT_NE(fl, nullptr);
    EXPECT_EQ(stream, fl ? fl->stream : nullptr);
    return fl;
}

bool exists(const std::string &path) { return std::filesystem::exists(path); }

TEST(ByteRangeLocks, ReadersShareWritersExclude)
{
    TempDir dir;
    WaitRecorder recorder;
    std::string data = dir.file("app.lib");
    test_support::write_file(data, "data");
    FL *first = open_locked(data, false);
    FL *second = open_locked(data, false);

    EXPECT_EQ(sm_flock_op(first, FLO_READ), 0);
    EXPECT_EQ(sm_flock_op(second, FLO_READ), 0);
    EXPECT_EQ(sm_flock_op(second, FLO_WRITE), -1); // the other reader stays
    // 79 waits of 250 ms, 19.75 seconds in all, pass before the upgrade is refused.
    EXPECT_EQ(waits, std::vector<int>(79, 250));
    EXPECT_EQ(sm_flock_state(second), FLO_READ);   // the refused upgrade kept the read lock

    waits.clear();
    EXPECT_EQ(sm_flock_op(first, FLO_NONE), 0);
    EXPECT_EQ(sm_flock_op(second, FLO_WRITE), 0);
    EXPECT_TRUE(waits.empty());
    // The second handle now holds the write lock, so even a read lock is refused. The waits this
    // costs are cleared before the next measurement.
    EXPECT_EQ(sm_flock_op(first, FLO_READ), -1);
    EXPECT_EQ(sm_flock_op(second, FLO_WRITE), 0); // the state already held: nothing to do
    EXPECT_EQ(sm_flock_close(second), 0);         // closing releases the lock
    waits.clear();
    EXPECT_EQ(sm_flock_op(first, FLO_WRITE), 0);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(sm_flock_close(first), 0);
}

// Child role: takes the write lock of the file, says so, and lets go when asked.
int hold_write_lock(test_support::Channel &parent, const std::vector<std::string> &arguments)
{
    FILE *stream = nullptr;
    FL *fl = sm_flock_open(&stream, arguments.at(0).c_str(), SM_FM_RPB, 0);
    int status = fl && sm_flock_op(fl, FLO_WRITE) == 0 ? 0 : 1;
    // 'l' means the lock is held, 'f' that the open or the lock failed. The parent goes on only
    // after 'l', so the contention is real.
    parent.send(status ? 'f' : 'l');
    parent.receive();
    // Closing comes before the 'd': once the parent reads that byte, the lock is gone and its next
    // try can succeed.
    if (fl && sm_flock_close(fl) != 0)
        status = 1;
    parent.send('d');
    return status;
}
[[maybe_unused]] const bool hold_write_lock_role =
    test_support::register_child_role("flock_hold_write", hold_write_lock);

// The child holds the write lock until the parent's third wait asks it to let go.
test_support::ChildProcess *holder;
// Blocks until the child answers 'd', so the lock is free when this wait returns. The test for
// exactly 3 sends the request once; the child listens for one byte and then ends.
void release_child_on_third_wait(int milliseconds)
{
    waits.push_back(milliseconds);
    if (waits.size() == 3) {
        ASSERT_TRUE(holder->channel().send('r'));
        ASSERT_EQ(holder->channel().receive(), 'd');
    }
}

TEST(ByteRangeLocks, TwoProcessesContendForOneFile)
{
    TempDir dir;
    std::string data = dir.file("shared.lib");
    test_support::write_file(data, "data");
    test_support::ChildProcess child("flock_hold_write", {data});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.channel().receive(), 'l');
    holder = &child;

    waits.clear();
    // Set by hand, since WaitRecorder would install record_wait, which does not release the child.
    // The previous function is put back as soon as the lock call returns.
    SmFlockWait previous = sm_flock_set_wait(release_child_on_third_wait);
    FL *fl = open_locked(data, false);
    EXPECT_EQ(sm_flock_op(fl, FLO_READ), 0);
    sm_flock_set_wait(previous);
    EXPECT_EQ(waits.size(), 3u);
    EXPECT_EQ(sm_flock_close(fl), 0);
    EXPECT_EQ(child.wait(), 0);
}

int read_count_file(const std::string &path)
{
    // The reader count is four bytes, highest first: 00 00 01 02 gives 258. Another size gives -1,
    // which no test expects. The casts to unsigned char keep a byte above 127 from turning
    // negative.
    std::string bytes = test_support::read_file(path);
    if (bytes.size() != 4)
        return -1;
    return (static_cast<unsigned char>(bytes[0]) << 24) | (static_cast<unsigned char>(bytes[1]) << 16) |
           (static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3]);
}

TEST(LockFiles, UpgradeCountsThenHoldsTheLockFile)
{
    TempDir dir;
    WaitRecorder recorder;
    std::string data = dir.file("app.lib");
    test_support::write_file(data, "data");
    FL *fl = open_locked(data, true);
    EXPECT_EQ(sm_flock_op(fl, FLO_READ), 0);
    EXPECT_EQ(read_count_file(dir.file("app.rlk")), 1);
    EXPECT_FALSE(exists(dir.file("app.qlk"))); // readers are only counted
    EXPECT_EQ(sm_flock_op(fl, FLO_WRITE), 0);
    // The handle's own read count must not block its upgrade: it is taken off, and at zero readers
    // the count file disappears. The empty wait list at the end confirms this.
    EXPECT_FALSE(exists(dir.file("app.rlk")));
    EXPECT_TRUE(exists(dir.file("app.qlk")));
    EXPECT_EQ(sm_flock_op(fl, FLO_READ), 0); // downgrade
    EXPECT_EQ(read_count_file(dir.file("app.rlk")), 1);
    EXPECT_FALSE(exists(dir.file("app.qlk")));
    EXPECT_EQ(sm_flock_close(fl), 0);
    EXPECT_FALSE(exists(dir.file("app.rlk")));
    EXPECT_TRUE(waits.empty());
}

TEST(LockFiles, ReadersCountAndWritersWait)
{
    TempDir dir;
    WaitRecorder recorder;
    std::string data = dir.file("app.lib");
    test_support::write_file(data, "data");
    FL *first = open_locked(data, true);
    FL *second = open_locked(data, true);
    EXPECT_EQ(sm_flock_op(first, FLO_READ), 0);
    EXPECT_EQ(sm_flock_op(second, FLO_READ), 0);
    EXPECT_EQ(read_count_file(dir.file("app.rlk")), 2);
    EXPECT_EQ(sm_flock_op(second, FLO_NONE), 0);
    EXPECT_EQ(read_count_file(dir.file("app.rlk")), 1);

    // Running out of time gives 1 with lock files, after 20 waits of one second, but -1 with byte
    // ranges. Callers must not test for -1 alone.
    EXPECT_EQ(sm_flock_op(second, FLO_WRITE), 1); // the reader stays: out of time
    EXPECT_EQ(waits, std::vector<int>(20, 1000));
    EXPECT_EQ(sm_flock_state(second), FLO_NONE);
    // The attempt that ran out of time leaves no lock file behind, which would block the other
    // handles, and the first reader's count is untouched.
    EXPECT_FALSE(exists(dir.file("app.qlk")));
    EXPECT_EQ(read_count_file(dir.file("app.rlk")), 1);

    EXPECT_EQ(sm_flock_op(first, FLO_NONE), 0);
    EXPECT_FALSE(exists(dir.file("app.rlk")));
    EXPECT_EQ(sm_flock_close(first), 0);
    EXPECT_EQ(sm_flock_close(second), 0);
}

TEST(LockFiles, LeftoverLockFileRunsOutOfTime)
{
    TempDir dir;
    WaitRecorder recorder;
    std::string data = dir.file("app.lib");
    test_support::write_file(data, "data");
    // An empty file is enough: its presence blocks readers as well as writers.
    test_support::write_file(dir.file("app.qlk"), "");
    FL *fl = open_locked(data, true);
    EXPECT_EQ(sm_flock_op(fl, FLO_READ), 1);
    EXPECT_EQ(waits.size(), 20u);
    EXPECT_EQ(sm_flock_op(fl, FLO_NONE), 0); // the state already held: no file touched
    EXPECT_TRUE(exists(dir.file("app.qlk")));
    EXPECT_EQ(sm_flock_close(fl), 0);
}

TEST(LockFiles, OpenFailsCleanly)
{
    TempDir dir;
    // A non-null start value, so the null check below proves that the failed open itself cleared
    // the pointer.
    FILE *stream = reinterpret_cast<FILE *>(1);
    EXPECT_EQ(sm_flock_open(&stream, dir.file("missing.lib").c_str(), SM_FM_RB, 1), nullptr);
    EXPECT_EQ(stream, nullptr);
}

} // namespace
