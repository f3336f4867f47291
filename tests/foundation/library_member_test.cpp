// Members of a library: reservations, releases and cancels with their batches, member files
// (direct and buffered, memory and temporary buffers, discards), copies between members and
// files, the configuration-management command and private copies.
#include "tests/foundation/library_support.h"

namespace {

using namespace library_test;
using test_support::read_file;
using test_support::write_file;

// Drives a library through its calls and checks the answers, the error codes, the reservation
// stamps and the stored bytes. The tests build their own library, change it as "tester" unless
// they set another user, and several close and reopen it so that the checks read what was really
// stored. take_error() fetches and clears the library's last error, so it stands right after the
// call under test; an error left unread would be blamed on a later check. Member files are closed
// with 0 to commit what was written, or 1 to discard it.
class LibraryMembers : public LibraryTest {};

TEST_F(LibraryMembers, ReservationsFollowTheStamps)
{
    KLIB *library = create_library(path());
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "held", "content"), 0); // writing reserved it for "tester"
    // The table below needs one free member and one reserved member: "held" is freed here, while
    // "mine" stays reserved and still counts as new in this session.
    ASSERT_EQ(kw_lib_release(library, "held"), 0);
    ASSERT_EQ(put(library, "mine", "content"), 0);

    // The steps form one sequence, each starting from the state the one before it left. "held",
    // for instance, goes from free to "tester", by force to "other", and back to free, so rows
    // cannot be reordered or dropped alone. An empty stamp means the member exists but is free.
    struct Step {
        const char *what;
        const char *user;
        int operation;
        const char *name;
        int force;
        int answer;
        int error;
        const char *stamp; // the reservation afterwards, or null when the member is gone
    };
    // Reserving answers 1 when it had to create the member and 0 when the member was there;
    // refusals answer -1 with a code. Cancelling depends on content: "fresh" is new and empty, so
    // it is deleted, while "mine" is new with content, so the cancel is refused and the stamp
    // stays.
    const std::vector<Step> steps = {
        {"reserving a missing member creates it", "tester", KLIB_OP_RESERVE, "fresh", 0, 1, 0, "tester"},
        {"cancelling a new empty member deletes it", "tester", KLIB_OP_CANCEL, "fresh", 0, 0, 0, nullptr},
        {"releasing a free member", "tester", KLIB_OP_RELEASE, "held", 0, -1, KLIB_ERR_RESERVED, ""},
        {"cancelling a free member", "tester", KLIB_OP_CANCEL, "held", 0, -1, KLIB_ERR_RESERVED, ""},
        {"releasing a missing member", "tester", KLIB_OP_RELEASE, "nothing", 0, -1, KLIB_ERR_NOENTRY, nullptr},
        {"reserving a free member", "tester", KLIB_OP_RESERVE, "held", 0, 0, 0, "tester"},
        {"reserving it again", "tester", KLIB_OP_RESERVE, "held", 0, 0, 0, "tester"},
        {"another user may not reserve it", "other", KLIB_OP_RESERVE, "held", 0, -1, KLIB_ERR_RESERVED, "tester"},
        {"nor release it", "other", KLIB_OP_RELEASE, "held", 0, -1, KLIB_ERR_RESERVED, "tester"},
        {"unless forced", "other", KLIB_OP_RESERVE, "held", 1, 0, 0, "other"},
        {"cancelling clears the stamp", "other", KLIB_OP_CANCEL, "held", 0, 0, 0, ""},
        {"a new member with content cannot be cancelled", "tester", KLIB_OP_CANCEL, "mine", 0, -1, KLIB_ERR_NEW,
         "tester"},
        {"but released", "tester", KLIB_OP_RELEASE, "mine", 0, 0, 0, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        kw_lib_set_user(library, step.user);
        EXPECT_EQ(kw_lib_member_op(library, step.operation, step.name, step.force), step.answer);
        // Checked for successful steps too, where the expected code is 0.
        EXPECT_EQ(take_error(library), step.error);
        LibMember *member = kw_lib_find(library, step.name);
        if (!step.stamp) {
            EXPECT_EQ(member, nullptr);
            // Drops whatever error the lookup of the missing member left, so the next step sees
            // only its own.
            take_error(library);
            continue;
        }
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->reserved.name, step.stamp);
    }
    // By now "fresh" is deleted, "held" cancelled and "mine" released, so no reservation may be
    // left.
    EXPECT_EQ(kw_lib_reserved_count(library, 0), 0);
    kw_lib_close(library);

    library = open_library(path());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(kw_lib_reserve(library, "held", 0), 0);
    EXPECT_EQ(kw_lib_reserved_count(library, 0), 1);
    EXPECT_EQ(kw_lib_cancel(library, "held"), 0); // after a reload no member counts as new
    kw_lib_close(library);
}

// A member file opened only for reading already blocks reservations, releases, cancels, deletes
// and a second open of the same member.
TEST_F(LibraryMembers, AnOpenMemberIsBusy)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "m", "content"), 0);
    KFILE *member = kw_lib_open_member(library, "m", 0, -1);
    ASSERT_NE(member, nullptr);
    // Force is set here on purpose: it overrides another user's reservation, but not an open
    // member file.
    for (int operation : {KLIB_OP_RESERVE, KLIB_OP_RELEASE, KLIB_OP_CANCEL}) {
        EXPECT_EQ(kw_lib_member_op(library, operation, "m", 1), -1);
        EXPECT_EQ(take_error(library), KLIB_ERR_BUSY);
    }
    EXPECT_EQ(kw_lib_open_member(library, "m", 0, -1), nullptr);
    EXPECT_EQ(take_error(library), KLIB_ERR_BUSY);
    EXPECT_EQ(kw_lib_delete(library, "m"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_BUSY);
    // The record is fetched while the member is busy and used again after the close, which works
    // because the refused deletes left it in place.
    LibMember *record = kw_lib_find(library, "m");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(kw_lib_delete_record(library, record), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_BUSY);
    // Closing the member file is what ends the busy state; the same delete of the same record then
    // succeeds.
    kw_close(member, 0);
    EXPECT_EQ(kw_lib_delete_record(library, record), 0);
    EXPECT_EQ(kw_lib_find(library, "m"), nullptr);
    kw_lib_close(library);
}

TEST_F(LibraryMembers, BatchesDeferReleases)
{
    KLIB *library = create_library(path());
    for (const char *name : {"a", "b", "c"})
        ASSERT_EQ(put(library, name, name), 0);
    // Inside a batch a release answers 0 at once but only queues the work. The stamps change when
    // the batch is ended with 1.
    ASSERT_EQ(kw_lib_batch_begin(library, 42), 0);
    EXPECT_EQ(kw_lib_release(library, "a"), 0);
    EXPECT_EQ(kw_lib_release(library, "b"), 0);
    EXPECT_STREQ(kw_lib_find(library, "a")->reserved.name, "tester"); // not yet
    ASSERT_EQ(kw_lib_batch_end(library, 1), 0);
    EXPECT_STREQ(kw_lib_find(library, "a")->reserved.name, "");
    EXPECT_STREQ(kw_lib_find(library, "b")->reserved.name, "");

    // Ended without performing, the releases become cancels: new members with content refuse.
    ASSERT_EQ(kw_lib_batch_begin(library, 7), 0);
    EXPECT_EQ(kw_lib_release(library, "c"), 0);
    // "c" was written in this session and has content, so the cancel is refused just as it is
    // outside a batch. The failure shows up here and not at the release, which had already
    // answered 0.
    EXPECT_EQ(kw_lib_batch_end(library, 0), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_NEW);
    EXPECT_STREQ(kw_lib_find(library, "c")->reserved.name, "tester");

    // A close ends a pending batch and its lock.
    ASSERT_EQ(kw_lib_batch_begin(library, 1), 0);
    EXPECT_EQ(kw_lib_release(library, "c"), 0);
    kw_lib_close(library);
    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    // A performed release would have left an empty stamp, so the name shows that closing dropped
    // the queued release.
    EXPECT_STREQ(kw_lib_find(library, "c")->reserved.name, "tester");
    kw_lib_close(library);
}

// The member file, the batch and the iterator hold locks that overlap without nesting neatly: the
// writer opens before the batch and closes inside it, and the iterator starts inside the batch and
// outlives it. Each must give back just its own share, so that nothing is locked at the end.
TEST_F(LibraryMembers, LocksHeldByMemberFilesAndBatchesNestAndAreAllGivenBack)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "a", "a"), 0);
    KFILE *writer = kw_lib_open_member(library, "a", KF_WRITE, 1); // keeps the write lock
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(put(library, "b", "b"), 0); // writes inside the write lock
    EXPECT_EQ(kw_lib_batch_begin(library, 0), 0);
    EXPECT_EQ(kw_lib_release(library, "b"), 0);
    kw_write(writer, "A", 1);
    kw_close(writer, 0); // gives back its own lock though the batch is still pending
    KEITER *iterator = kw_eiter_new(library, -1); // taken while the batch holds the lock
    EXPECT_EQ(kw_lib_batch_end(library, 1), 0);
    kw_eiter_free(iterator);
    EXPECT_EQ(kw_lib_error(library, nullptr), 0);
    // Asks the file itself, after the last holder is gone, instead of relying on the library's own
    // count.
    EXPECT_EQ(kw_lock(library->file, LOCK_QUERY), LOCK_NONE);

    // The first library stays open here, so a lock it had kept would get in the way of this second
    // one.
    KLIB *other = open_library(path());
    // The counter is reset after the open, so that only waits caused by the release are counted.
    wait_count() = 0;
    EXPECT_EQ(kw_lib_release(other, "a"), 0); // no lock is left behind for others to wait on
    EXPECT_EQ(wait_count(), 0);
    EXPECT_EQ(get(other, "a"), "A");
    ASSERT_NE(kw_lib_find(other, "b"), nullptr);
    EXPECT_STREQ(kw_lib_find(other, "b")->reserved.name, "");
    kw_lib_close(other);
    kw_lib_close(library);
}

// Gives access to the buffer field behind a member file. Use it only on a KFILE that came from
// kw_lib_open_member(), since the cast checks nothing.
MemberFile *as_member(KFILE *file) { return reinterpret_cast<MemberFile *>(file); }

TEST_F(LibraryMembers, DirectWritesStayWithinTheAnnouncedSize)
{
    KLIB *library = create_library(path());
    KFILE *member = kw_lib_open_member(library, "m", KF_WRITE | KF_CREATE, 10);
    ASSERT_NE(member, nullptr);
    // An announced size, here 10, means that writes go straight to the library without a buffer.
    EXPECT_EQ(as_member(member)->buffer, nullptr);
    EXPECT_EQ(kw_write(member, "0123456789", 10), 10);
    // The position is now 10, the end of the announced space, so even one more byte is refused.
    EXPECT_EQ(kw_write(member, "x", 1), -1);
    EXPECT_EQ(kw_error(member), KW_EINVAL);
    EXPECT_EQ(kw_lib_error(library, nullptr), 0); // the member file's own error only
    // Cleared after each refusal so that the next call starts without an error.
    kw_clear_error(member);
    EXPECT_EQ(kw_seek(member, 11, SEEK_SET), -1);
    kw_clear_error(member);
    // Even shrinking is refused, because the size was fixed at the open.
    EXPECT_EQ(kw_truncate(member, 5), -1);
    kw_clear_error(member);
    // Rewriting inside the announced space is allowed: "four" covers bytes 4 to 7, and "89" stays
    // behind it.
    EXPECT_EQ(kw_seek(member, 4, SEEK_SET), 4);
    EXPECT_EQ(kw_write(member, "four", 4), 4);
    kw_close(member, 0);
    EXPECT_EQ(get(library, "m"), "0123four89");

    // Bytes a writer never writes are zeros.
    member = kw_lib_open_member(library, "m", KF_WRITE, 6);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(kw_write(member, "ab", 2), 2);
    kw_close(member, 0);
    // The length 6 is given because the literal contains zero bytes and would otherwise end after
    // "ab". The old content "0123four89" must not show through in the last four bytes.
    EXPECT_EQ(get(library, "m"), std::string("ab\0\0\0\0", 6));
    kw_lib_close(library);
}

TEST_F(LibraryMembers, BufferedWritesUseMemoryOrATemporaryFile)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "big", std::string(40000, 'B')), 0);
    ASSERT_EQ(put(library, "small", std::string(100, 's')), 0);
    struct Case {
        const char *name;
        int mode;
        int buffer_class;
    };
    // The buffer's kind follows the content to be loaded: 100 bytes fit in memory, 40000 go to a
    // temporary file. With KF_CREATE the old 40000 bytes do not count, so the same member starts
    // in memory.
    for (Case c : {Case{"small", KF_WRITE, KW_CLASS_MEMORY}, Case{"big", KF_WRITE, KW_CLASS_DISK},
                   Case{"big", KF_WRITE | KF_CREATE, KW_CLASS_MEMORY}}) {
        SCOPED_TRACE(std::string(c.name) + std::to_string(c.mode));
        KFILE *member = kw_lib_open_member(library, c.name, c.mode, -1);
        ASSERT_NE(member, nullptr);
        ASSERT_NE(as_member(member)->buffer, nullptr);
        EXPECT_EQ(kw_class(as_member(member)->buffer), c.buffer_class);
        kw_close(member, 1);
    }
    EXPECT_EQ(get(library, "big"), std::string(40000, 'B')); // discards changed nothing

    // Editing in place: the content is loaded, changed and committed at close.
    KFILE *member = kw_lib_open_member(library, "small", KF_WRITE, -1);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(kw_size(member), 100);
    // Seeking to the end gives 100 because the old content was loaded, so "tail" is appended and
    // the member ends up with 104 bytes.
    EXPECT_EQ(kw_seek(member, 0, SEEK_END), 100);
    EXPECT_EQ(kw_write(member, "tail", 4), 4);
    kw_close(member, 0);
    EXPECT_EQ(get(library, "small"), std::string(100, 's') + "tail");

    // A memory buffer that grows past the limit moves to a temporary file and goes on.
    member = kw_lib_open_member(library, "grown", KF_WRITE | KF_CREATE, -1);
    ASSERT_NE(member, nullptr);
    const std::string piece(10000, 'g');
    // Four pieces make 40000 bytes, the size that took a temporary file above; the buffer is
    // checked before the close, while it still exists.
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(kw_write(member, piece.data(), 10000), 10000);
    EXPECT_EQ(kw_class(as_member(member)->buffer), KW_CLASS_DISK);
    // One byte after the move shows that the position was carried over: it must land at offset
    // 40000.
    EXPECT_EQ(kw_write(member, "!", 1), 1);
    kw_close(member, 0);
    EXPECT_EQ(get(library, "grown"), std::string(40000, 'g') + "!");
    kw_lib_close(library);
}

TEST_F(LibraryMembers, DiscardingLeavesAnExistingMemberAsItWas)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "kept", "old content"), 0);
    // Freed first, so that the discard has a reservation to undo and not just content.
    ASSERT_EQ(kw_lib_release(library, "kept"), 0);
    // Covers both ways of writing: -1 goes through a buffer, 3 writes directly. In the direct case
    // all three announced bytes are written before the discard, and the old content must still
    // come back.
    for (long size : {-1L, 3L}) {
        SCOPED_TRACE(size);
        KFILE *member = kw_lib_open_member(library, "kept", KF_WRITE | KF_CREATE, size);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(kw_lib_find(library, "kept")->reserved.name, "tester"); // writing reserves
        EXPECT_EQ(kw_write(member, "new", 3), 3);
        kw_close(member, 1);
        EXPECT_EQ(get(library, "kept"), "old content");
        EXPECT_STREQ(kw_lib_find(library, "kept")->reserved.name, ""); // and the reservation is back
    }
    KFILE *member = kw_lib_open_member(library, "made", KF_WRITE | KF_CREATE, 3);
    ASSERT_NE(member, nullptr);
    kw_close(member, 1);
    EXPECT_EQ(kw_lib_find(library, "made"), nullptr); // made by this member file: removed again
    member = kw_lib_open_member(library, "kept", 0, -1);
    kw_close(member, 1); // a reader's discard only closes
    EXPECT_EQ(get(library, "kept"), "old content");
    kw_lib_close(library);
    // Reopened to make sure that the stored directory, and not just the one in memory, has lost
    // "made".
    library = open_library(path(), 0);
    EXPECT_EQ(member_names(library), std::vector<std::string>{"kept"});
    kw_lib_close(library);
}

TEST_F(LibraryMembers, FilesGoInAndOut)
{
    KLIB *library = create_library(path());
    // Byte i holds i modulo 256, so the 300 bytes run from 0 to 255 and then from 0 to 43. Zero
    // bytes are included, which a copy that treated content as text would cut short.
    std::string data(300, '\0');
    for (int i = 0; i < 300; i++)
        data[static_cast<size_t>(i)] = static_cast<char>(i);
    write_file(path("data.bin"), data);
    KFILE *file = kw_disk_open(path("data.bin").c_str(), 0);
    // Leaves 200 of the 300 bytes to be stored.
    ASSERT_EQ(kw_seek(file, 100, SEEK_SET), 100);
    ASSERT_EQ(kw_lib_put_file(library, "part", file), 0); // from the position to the end
    kw_close(file, 0);
    EXPECT_EQ(get(library, "part"), data.substr(100));

    KFILE *out = kw_disk_open(path("out.bin").c_str(), KF_WRITE | KF_CREATE);
    ASSERT_EQ(kw_lib_get_file(library, "part", out), 0);
    kw_close(out, 0);
    EXPECT_EQ(read_file(path("out.bin")), data.substr(100));

    LibMember *member = kw_lib_find(library, "part");
    ASSERT_NE(member, nullptr);
    // The last argument gives the direction: 1 copies the file into the member, 0 the member out
    // to the file. The whole file goes in this time, so the later comparison is with all 300
    // bytes.
    ASSERT_EQ(kw_lib_copy_member(library, member, path("data.bin").c_str(), 1), 0);
    // Looked up again after the rewrite, so the copy out does not rely on the earlier pointer.
    member = kw_lib_find(library, "part");
    ASSERT_EQ(kw_lib_copy_member(library, member, path("copy.bin").c_str(), 0), 0);
    EXPECT_EQ(read_file(path("copy.bin")), data);
    EXPECT_EQ(kw_lib_copy_member(library, member, path("missing/none.bin").c_str(), 1), -1);
    LibError error{};
    EXPECT_EQ(kw_lib_error(library, &error), KLIB_ERR_FILE);
    // The library reports a general file error and keeps the system's reason, here the missing
    // directory, in the detail.
    EXPECT_EQ(error.detail, ENOENT);
    kw_lib_close(library);
}

TEST_F(LibraryMembers, AMemberFileOfALibraryWithoutANameIsNamedByTheLibrary)
{
    auto *library = static_cast<KLIB *>(kw_lib_open_copy(nullptr));
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(put(library, "m", "x"), 0);
    KFILE *member = kw_lib_open_member(library, "m", 0, -1);
    // One more than the longest name, for the terminating zero.
    char name[KW_NAME_MAX + 1];
    EXPECT_STREQ(kw_name(member, 0, name), "(LIBNAME)\\m");
    kw_close(member, 0);
    kw_lib_close(library);
}

TEST_F(LibraryMembers, TheCommandTextIsStoredNormalised)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(kw_lib_set_cm(library, "   tool   -b  some  args   "), 0);
    char text[KLIB_CM_TEXT_MAX + 1];
    // Blanks at both ends are dropped and the run after the program name shrinks to one, while the
    // double blanks further on are kept as arguments.
    EXPECT_STREQ(kw_lib_info(library, 2, text), "tool -b  some  args");
    EXPECT_TRUE(kw_lib_state(library, 0, 0) & KLIB_CAP_CM);
    EXPECT_EQ(kw_lib_set_cm(library, std::string(296, 'w').c_str()), -1);
    // A text that is too long is refused by the answer alone; no library error is recorded.
    EXPECT_EQ(take_error(library), 0);

    // Managed members go through the routine; without one installed they are refused.
    EXPECT_EQ(kw_lib_reserve(library, "m", 0), 1); // a missing member is still created here
    EXPECT_EQ(put(library, "m", "x"), -1);
    EXPECT_EQ(take_error(library), KLIB_ERR_BADCM);
    // With the command switched off, the same put that was just refused goes through.
    kw_lib_cm_disable(library, 1);
    EXPECT_TRUE(kw_lib_state(library, 0, 0) & KLIB_STATE_CM_OFF);
    EXPECT_EQ(put(library, "m", "x"), 0);
    EXPECT_EQ(kw_lib_set_cm(library, "other"), -1); // refused while members are reserved
    EXPECT_EQ(take_error(library), KLIB_ERR_RESERVED);
    EXPECT_EQ(kw_lib_release(library, "m"), 0);
    EXPECT_EQ(kw_lib_set_cm(library, "   "), 0); // blanks remove the command
    EXPECT_STREQ(kw_lib_info(library, 2, text), "");
    // Removing the command also clears the switched-off state, so a later command would not
    // inherit it.
    EXPECT_FALSE(kw_lib_state(library, 0, 0) & (KLIB_CAP_CM | KLIB_STATE_CM_OFF));
    kw_lib_close(library);
}

TEST_F(LibraryMembers, EachUserSeesHisOwnPrivateCopy)
{
    KLIB *library = create_library(path());
    ASSERT_EQ(put(library, "screen", "original"), 0);
    ASSERT_EQ(put(library, "zeta", "z"), 0);
    ASSERT_EQ(kw_lib_release(library, "screen"), 0);
    ASSERT_EQ(kw_lib_release(library, "zeta"), 0);
    ASSERT_EQ(kw_lib_set_cm(library, "tool"), 0); // private-copy mode from here on
    // No routine is installed, so without this the writes below would be refused.
    kw_lib_cm_disable(library, 1);
    // The pair is built by hand: the original is flagged and reserved for alice, then a second
    // record of the same name is flagged as the copy with alice as its creator.
    LibMember *original = kw_lib_find(library, "screen");
    original->flags |= LM_ORIGINAL;
    kw_lib_owner_set(&original->reserved, "alice", 1);
    ASSERT_EQ(kw_lib_rewrite_record(library, original), 0);
    LibMember *copy = kw_lib_new_member(library, "screen");
    ASSERT_NE(copy, nullptr);
    copy->flags |= LM_COPY;
    kw_lib_owner_set(&copy->created, "alice", 1);
    ASSERT_EQ(kw_lib_rewrite_record(library, copy), 0);
    // Opened by record, because the name "screen" now stands for two members.
    KFILE *file = kw_lib_open_record(library, copy, KF_WRITE, 4, 1);
    ASSERT_NE(file, nullptr);
    kw_write(file, "copy", 4);
    kw_close(file, 0);
    kw_lib_close(library);

    library = open_library(path(), 0);
    ASSERT_NE(library, nullptr);
    // Three records are stored, but the two called "screen" count as one name.
    EXPECT_EQ(member_names(library).size(), 2u); // the directory is read by the first operation
    EXPECT_TRUE(library->flags & KLIB_PRIVATE_COPIES);
    struct Case {
        const char *user;
        const char *content;
        int marked;
    };
    // alice owns the copy, so she reads "copy" and the member counts as marked; bob gets the
    // original, unmarked. Both still see a single "screen" in the list.
    for (Case c : {Case{"alice", "copy", 1}, Case{"bob", "original", 0}}) {
        SCOPED_TRACE(c.user);
        kw_lib_set_user(library, c.user);
        EXPECT_EQ(get(library, "screen"), c.content);
        EXPECT_EQ(member_names(library), (std::vector<std::string>{"screen", "zeta"}));
        EXPECT_EQ(kw_lib_member_marked(kw_lib_number(library), "screen"), c.marked);
        // Without a member name the answer is 1 for both users, so it does not depend on who owns
        // the copy.
        EXPECT_EQ(kw_lib_member_marked(kw_lib_number(library), nullptr), 1);
    }
    kw_lib_close(library);

    // Without its copy the original loses its mark and reservation when loaded for writing.
    library = open_library(path());
    kw_lib_cm_disable(library, 1);
    kw_lib_set_user(library, "alice");
    // The name leads alice to her copy, so the original stays, still flagged and reserved until
    // the next open.
    ASSERT_EQ(kw_lib_delete(library, "screen"), 0); // alice's copy
    kw_lib_close(library);
    library = open_library(path());
    kw_lib_cm_disable(library, 1);
    EXPECT_EQ(kw_lib_member_state(library, "screen"), 1);
    // The record found now is the original, since the copy is gone; it must have neither marks nor
    // alice's reservation.
    LibMember *left = kw_lib_find(library, "screen");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->flags & LM_MARKS, 0);
    EXPECT_STREQ(left->reserved.name, "");
    kw_lib_close(library);
}

} // namespace
