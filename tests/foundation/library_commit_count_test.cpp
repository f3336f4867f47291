// What a library change costs in commits to disk, counted by the disk file objects themselves on
// a real library file opened with locks: a library commit is two commits to disk (the new space,
// then the header); every change takes one library commit, a new member too (its reservation
// and its content together); reads and look-ups commit nothing, and taking or dropping a lock
// only hands written data to the system. A change that adds commits fails here.
//
// Reads are counted the same way: the header that tells another process's commit is read once
// for each lock taken, not again by the operations nested inside that lock, and taking a lock
// learns the file's size without reading the file.
#include <fstream>
#include <functional>

#include "tests/foundation/library_support.h"

namespace {

using namespace library_test;

KwDiskCounts counts_now()
{
    KwDiskCounts counts{};
    kw_disk_counts(&counts);
    return counts;
}

class LibraryCommitCount : public LibraryTest {};

TEST_F(LibraryCommitCount, ChangesCommitToDiskOnlyForTheirCommitsAndReadsNever)
{
    struct Case {
        const char *what;
        std::function<void(KLIB *)> change;
        long commits;
    };
    const std::string hundred(100, 'h');
    const std::vector<Case> cases = {
        {"put a new member", [](KLIB *l) { EXPECT_EQ(put(l, "fresh", std::string(4096, 'f')), 0); }, 2},
        {"put a new empty member", [](KLIB *l) { EXPECT_EQ(put(l, "empty", ""), 0); }, 2},
        {"rewrite a reserved member", [](KLIB *l) { EXPECT_EQ(put(l, "m2", std::string(700, 'r')), 0); }, 2},
        {"rewrite a member of the same size", [&](KLIB *l) { EXPECT_EQ(put(l, "m3", std::string(100, 's')), 0); }, 2},
        {"delete a member", [](KLIB *l) { EXPECT_EQ(kw_lib_delete(l, "m2"), 0); }, 2},
        {"release a member", [](KLIB *l) { EXPECT_EQ(kw_lib_release(l, "m2"), 0); }, 2},
        {"read a member", [&](KLIB *l) { EXPECT_EQ(get(l, "m1"), hundred); }, 0},
        {"look up members", [](KLIB *l) {
             EXPECT_NE(kw_lib_find_member(l, "m4", nullptr), nullptr);
             EXPECT_EQ(kw_lib_find_member(l, "absent", nullptr), nullptr);
         }, 0},
        {"list members", [](KLIB *l) { EXPECT_EQ(member_names(l).size(), 5u); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KLIB *library = create_library(path());
        ASSERT_NE(library, nullptr);
        for (int i = 0; i < 5; i++)
            ASSERT_EQ(put(library, "m" + std::to_string(i), hundred), 0);
        const KwDiskCounts before = counts_now();
        c.change(library);
        const KwDiskCounts after = counts_now();
        EXPECT_EQ(take_error(library), 0);
        EXPECT_EQ(after.commits - before.commits, c.commits);
        if (c.commits) {
            EXPECT_GT(after.handovers, before.handovers); // the change took and dropped the write lock
        }
        kw_lib_close(library);
        // What was committed is there for the next process.
        KLIB *reopened = open_library(path(), 0);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(get(reopened, "m1"), hundred);
        kw_lib_close(reopened);
        sm_file_remove(path().c_str());
    }
}

// Operations nested inside a lock this process holds (here the one an open member file keeps)
// read nothing: no other process can commit meanwhile. Once the lock is dropped, the next
// operation reads the header again and sees another handle's commit.
TEST_F(LibraryCommitCount, OperationsInsideAHeldLockReadNothingAndACommitIsSeenAfterIt)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "m1", "one"), 0);
    ASSERT_EQ(put(library, "m2", "two"), 0);
    KFILE *member = kw_lib_open_member(library, "m1", 0, -1);
    ASSERT_NE(member, nullptr);
    const KwDiskCounts before = counts_now();
    for (const char *name : {"m1", "m2", "absent"})
        kw_lib_find(library, name);
    EXPECT_EQ(member_names(library).size(), 2u);
    EXPECT_EQ(counts_now().reads - before.reads, 0);
    kw_close(member, 0);

    KLIB *other = open_library(path());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(put(other, "m3", "three"), 0);
    const KwDiskCounts after = counts_now();
    EXPECT_NE(kw_lib_find(library, "m3"), nullptr);
    EXPECT_GT(counts_now().reads, after.reads);
    kw_lib_close(other);
    kw_lib_close(library);
}

// The file search's library step looks a member up and opens it under one lock: one header
// read, as many as a look-up alone.
TEST_F(LibraryCommitCount, TheSearchReadsTheHeaderOnceToFindAndOpenAMember)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "form", container(KW_KIND_SCREEN, "body")), 0);
    KwDiskCounts before = counts_now();
    ASSERT_NE(kw_lib_find(library, "form"), nullptr);
    const long lookup = counts_now().reads - before.reads;
    before = counts_now();
    KFILE *found = kw_open_by_kind("form", KW_KIND_SCREEN, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(counts_now().reads - before.reads, lookup);
    EXPECT_EQ(lookup, 1);
    kw_close(found, 0);
    kw_lib_close(library);
}

// Taking a lock learns the file's size from the system: the file is not read (a read stream
// seeking to its end reads the file's last block, here 1,904 bytes, at every lock).
TEST_F(LibraryCommitCount, TakingALockReadsNothing)
{
    auto bytes_read = [] {
        std::ifstream in("/proc/self/io");
        std::string key;
        long value = -1;
        while (in >> key >> value)
            if (key == "rchar:")
                return value;
        return -1L;
    };
#ifdef _WIN32
    // Under Wine the count is the Wine process's, its talk with the Wine server included.
    GTEST_SKIP() << "no count of the bytes this process reads";
#endif
    if (bytes_read() < 0)
        GTEST_SKIP() << "no count of the bytes this process reads";
    KFILE *file = kw_disk_open(path("plain.bin").c_str(), KF_WRITE | KF_CREATE);
    ASSERT_NE(file, nullptr);
    const std::string data(6000, 'x');
    ASSERT_EQ(kw_write(file, data.data(), 6000), 6000);
    kw_close(file, 0);
    file = kw_disk_open(path("plain.bin").c_str(), KF_LOCK);
    ASSERT_NE(file, nullptr);
    const long before = bytes_read();
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(kw_lock(file, LOCK_READ), 0);
        ASSERT_EQ(kw_lock(file, LOCK_POP), 0);
    }
    EXPECT_LT(bytes_read() - before, 1000); // the count file itself, a few hundred bytes
    EXPECT_EQ(kw_size(file), 6000);
    kw_close(file, 0);
}

} // namespace
