// What a library change costs in commits to disk, counted by the disk file objects themselves on
// a real library file opened with locks: a library commit is two commits to disk (the new space,
// then the header); every change takes one library commit, a new member too (its reservation
// and its content together); reads and look-ups commit nothing, and taking or dropping a lock
// only hands written data to the system. A change that adds commits fails here.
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

} // namespace
