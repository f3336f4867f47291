// One library shared by two handles and by two processes: a commit by one is seen by the
// other's next operation through the generation counter; contention for the lock waits (the
// waits are injected, nothing sleeps) and a wait that runs out is a recoverable error.
#include "tests/foundation/library_support.h"
#include "tests/support/child_process.h"

namespace {

using namespace library_test;

class LibraryShared : public LibraryTest {};

TEST_F(LibraryShared, TwoHandlesSeeEachOthersCommits)
{
    KLIB *a = create_library(path());
    ASSERT_EQ(put(a, "m", "first"), 0);
    KLIB *b = open_library(path());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(get(b, "m"), "first");
    const long seen = kw_lib_sequence(b, nullptr);

    ASSERT_EQ(put(a, "m", "second, longer"), 0);
    ASSERT_EQ(put(a, "n", "new"), 0);
    EXPECT_GT(kw_lib_sequence(b, nullptr), seen); // b re-read the header and the directory
    EXPECT_EQ(get(b, "m"), "second, longer");
    EXPECT_EQ(get(b, "n"), "new");
    ASSERT_EQ(kw_lib_release(b, "n"), 0); // reserved by a's writer, who is the same user
    ASSERT_EQ(kw_lib_delete(b, "n"), 0);
    EXPECT_EQ(get(a, "n"), "<missing>");
    take_error(a);
    EXPECT_EQ(member_names(a), std::vector<std::string>{"m"});
    kw_lib_close(b);
    kw_lib_close(a);
}

TEST_F(LibraryShared, ALockThatCannotBeHadIsARecoverableError)
{
    KLIB *a = create_library(path());
    ASSERT_EQ(put(a, "m", "content"), 0);
    KLIB *b = open_library(path());
    ASSERT_NE(b, nullptr);
    KFILE *writer = kw_lib_open_member(a, "m", KF_WRITE, 3); // holds a's write lock
    ASSERT_NE(writer, nullptr);
    wait_count() = 0;
    EXPECT_EQ(kw_lib_find(b, "m"), nullptr);
    EXPECT_EQ(wait_count(), 79); // twenty seconds of waits, none of them slept here
    LibError error{};
    EXPECT_EQ(kw_lib_error(b, &error), KLIB_ERR_LOCK);
    EXPECT_EQ(kw_lib_error(b, nullptr), 0); // read and cleared: b is usable again
    kw_write(writer, "new", 3);
    kw_close(writer, 0);
    EXPECT_EQ(get(b, "m"), "new");
    EXPECT_EQ(kw_lib_error(b, nullptr), 0);
    kw_lib_close(b);
    kw_lib_close(a);
}

// A new member written through a member file (of announced size, or buffered) keeps the other
// handle waiting while it is open, and reaches it with its content and its reservation: another
// user may not reserve it.
TEST_F(LibraryShared, ANewMemberReachesTheOtherHandleWithItsContentAndItsReservation)
{
    KLIB *a = create_library(path());
    KLIB *b = open_library(path());
    ASSERT_NE(b, nullptr);
    kw_lib_set_user(b, "other");
    for (long size : {5L, -1L}) {
        SCOPED_TRACE(size);
        const std::string name = "new" + std::to_string(size);
        KFILE *writer = kw_lib_open_member(a, name.c_str(), KF_WRITE | KF_CREATE, size);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(kw_lib_find(b, name.c_str()), nullptr); // the writer holds the lock
        EXPECT_EQ(take_error(b), KLIB_ERR_LOCK);
        EXPECT_EQ(kw_write(writer, "hello", 5), 5);
        kw_close(writer, 0);
        EXPECT_EQ(take_error(a), 0);
        EXPECT_EQ(get(b, name), "hello");
        LibMember *member = kw_lib_find(b, name.c_str());
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->reserved.name, "tester");
        EXPECT_EQ(kw_lib_reserve(b, name.c_str(), 0), -1);
        EXPECT_EQ(take_error(b), KLIB_ERR_RESERVED);
    }
    EXPECT_EQ(kw_lib_reserved_count(b, 0), 2);
    kw_lib_close(b);
    kw_lib_close(a);
}

// Child role: takes the library's write lock by opening a new member, says so, and writes,
// commits and lets go when asked.
int write_member_when_asked(test_support::Channel &parent, const std::vector<std::string> &arguments)
{
    test_support::Settings settings;
    settings.set(SM_OS_INI_USER, "tester");
    sm_user_name_reset();
    kw_lib_install();
    int status = 1;
    LibError error{};
    KLIB *library = kw_lib_open(arguments.at(0).c_str(), KF_WRITE, &error);
    KFILE *member = library ? kw_lib_open_member(library, "child", KF_WRITE | KF_CREATE, 5) : nullptr;
    parent.send(member ? 'l' : 'f');
    parent.receive();
    if (member && kw_write(member, "hello", 5) == 5) {
        kw_close(member, 0);
        status = kw_lib_error(library, nullptr) == 0 ? 0 : 1;
    }
    kw_lib_close(library);
    parent.send('d');
    return status;
}
[[maybe_unused]] const bool write_member_role =
    test_support::register_child_role("library_write_member", write_member_when_asked);

// The child holds the write lock until the parent's third wait asks it to commit and let go.
test_support::ChildProcess *writer_child;
void release_child_on_third_wait(int)
{
    if (++wait_count() == 3) {
        ASSERT_TRUE(writer_child->channel().send('r'));
        ASSERT_EQ(writer_child->channel().receive(), 'd');
    }
}

TEST_F(LibraryShared, TwoProcessesSeeEachOthersCommits)
{
    KLIB *parent = create_library(path());
    ASSERT_EQ(put(parent, "m", "from the parent"), 0);
    EXPECT_EQ(get(parent, "m"), "from the parent");
    test_support::ChildProcess child("library_write_member", {path()});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.channel().receive(), 'l');
    writer_child = &child;
    wait_count() = 0;
    SmFlockWait previous = sm_flock_set_wait(release_child_on_third_wait);
    EXPECT_EQ(get(parent, "child"), "hello"); // waited for the child's lock, then re-read
    sm_flock_set_wait(previous);
    EXPECT_EQ(wait_count(), 3);
    EXPECT_EQ(get(parent, "m"), "from the parent");
    EXPECT_EQ(child.wait(), 0);
    kw_lib_close(parent);
}

TEST_F(LibraryShared, AMemberFileWithoutTheLockSurvivesAReload)
{
    KLIB *a = create_library(path());
    ASSERT_EQ(put(a, "m", std::string(100, 'a')), 0);
    ASSERT_EQ(kw_lib_release(a, "m"), 0);
    LibMember *member = kw_lib_find(a, "m");
    ASSERT_NE(member, nullptr);
    KFILE *reader = kw_lib_open_record(a, member, 0, -1, 1); // holds no lock once open
    ASSERT_NE(reader, nullptr);
    char piece[10];
    EXPECT_EQ(kw_read(reader, piece, 10), 10);

    KLIB *b = open_library(path());
    ASSERT_EQ(put(b, "m", std::string(50, 'b')), 0);
    kw_lib_close(b);
    EXPECT_EQ(get(a, "m"), std::string(50, 'b')); // a re-read its directory
    EXPECT_EQ(kw_read(reader, piece, 10), -1);     // the reader's member is gone: refused
    EXPECT_EQ(take_error(a), KLIB_ERR_BUSY);
    kw_close(reader, 0);
    EXPECT_EQ(get(a, "m"), std::string(50, 'b'));
    kw_lib_close(a);
}

} // namespace
