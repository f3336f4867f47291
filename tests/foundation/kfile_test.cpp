// File objects: transfers, positions, sticky errors and end-of-file for each class, nested
// locks, the chunked buffer's edges, text copies, and file copy/move/remove.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/foundation/test_support.h"
#include "vnt/sm_flock.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

using test_support::TempDir;

// The name labels failures through SCOPED_TRACE. The directory handed to make has to outlive the
// file object, and the caller closes the result.
struct Maker {
    const char *name;
    std::function<KFILE *(const TempDir &)> make; // an empty writable file
};

// The list is built once and shared by the tests that must hold for each writable class. A class
// added here is run through both of them.
const std::vector<Maker> &writable_classes()
{
    static const std::vector<Maker> makers = {
        {"disk", [](const TempDir &dir) { return kw_disk_open(dir.file("f.bin").c_str(), KF_WRITE | KF_CREATE); }},
        {"stream", [](const TempDir &dir) {
             // Mode "w+b" starts empty and allows reading back what was written, which the shared
             // tests depend on.
             return kw_disk_from_stdio(std::fopen(dir.file("s.bin").c_str(), "w+b"), KF_WRITE);
         }},
        {"memory", [](const TempDir &) { return kw_mem_new(); }},
    };
    return makers;
}

// One script runs against each class, so they have to agree on return values and positions. The
// steps depend on the position left by the one before.
TEST(FileObjects, TransfersAndPositionsInEveryClass)
{
    for (const Maker &maker : writable_classes()) {
        SCOPED_TRACE(maker.name);
        TempDir dir;
        KFILE *f = maker.make(dir);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kw_write(f, "hello world", 11), 11);
        EXPECT_EQ(kw_size(f), 11);
        EXPECT_EQ(kw_seek(f, 6, SEEK_SET), 6);
        char text[32] = {};
        // Only the 5 bytes from 6 to 11 are left, so a larger request returns a short count, not
        // an error. The zeroed array supplies the terminator.
        EXPECT_EQ(kw_read(f, text, 100), 5);
        EXPECT_STREQ(text, "world");
        // Reading exactly at the end gives 0 and sets end-of-file without raising an error, so the
        // calls after it still work.
        EXPECT_EQ(kw_read(f, text, 10), 0);
        EXPECT_TRUE(kw_eof(f));
        // 11 - 5 = 6, and a successful seek also clears the end-of-file state.
        EXPECT_EQ(kw_seek(f, -5, SEEK_END), 6);
        EXPECT_FALSE(kw_eof(f));
        EXPECT_EQ(kw_write(f, "W", 1), 1); // overwrite in the middle after a read
        EXPECT_EQ(kw_seek(f, 0, SEEK_END), 11);
        // The values start at offset 11. Two shorts of 2 bytes, two longs of 4 and one single byte
        // add 13, which gives the size of 24 checked below.
        EXPECT_EQ(kw_put_short(f, 0xBEEF), 0);
        EXPECT_EQ(kw_put_long(f, -2), 0);
        EXPECT_EQ(kw_put_pshort(f, -32768), 0);
        EXPECT_EQ(kw_put_plong(f, -1), 0);
        EXPECT_EQ(kw_putc(f, 0x80), 0);
        EXPECT_EQ(kw_size(f), 24);
        EXPECT_EQ(kw_seek(f, 0, SEEK_SET), 0);
        EXPECT_EQ(kw_read(f, text, 11), 11);
        EXPECT_EQ(std::string(text, 11), "hello World");
        // The short comes back unsigned, as 48879 and not as a negative number.
        EXPECT_EQ(kw_get_short(f), 0xBEEF);
        EXPECT_EQ(kw_get_long(f), -2);
        EXPECT_EQ(kw_get_pshort(f), 0); // the smallest value is stored as 0
        EXPECT_EQ(kw_get_plong(f), -1);
        // A byte with its top bit set must come back as 128. Sign extension would make it negative
        // and blur it with the -1 that marks the end.
        EXPECT_EQ(kw_getc(f), 0x80);
        EXPECT_EQ(kw_getc(f), -1);
        EXPECT_EQ(kw_get_long(f), 0); // a short read yields 0
        // A flush fails while an error is pending, so this 0 also shows that the short reads above
        // raised none.
        EXPECT_EQ(kw_flush(f), 0);
        EXPECT_EQ(kw_truncate(f, 5), 0);
        EXPECT_EQ(kw_size(f), 5);
        // This comes last because the refused seek leaves a sticky error that would fail any
        // further transfer.
        EXPECT_EQ(kw_seek(f, -1, SEEK_SET), -1);
        EXPECT_EQ(kw_error(f), KW_EINVAL);
        kw_close(f, 0);
    }
}

TEST(FileObjects, ErrorsAreStickyUntilCleared)
{
    for (const Maker &maker : writable_classes()) {
        SCOPED_TRACE(maker.name);
        TempDir dir;
        KFILE *f = maker.make(dir);
        ASSERT_NE(f, nullptr);
        kw_write(f, "abc", 3);
        char byte;
        // A read of zero bytes counts as an invalid argument, which gives an easy way to raise an
        // error in each class.
        EXPECT_EQ(kw_read(f, &byte, 0), -1);
        EXPECT_EQ(kw_error(f), KW_EINVAL);
        // From here each call is valid in itself and fails only because the earlier error is still
        // pending.
        EXPECT_EQ(kw_seek(f, 0, SEEK_SET), -1);
        EXPECT_EQ(kw_read(f, &byte, 1), -1);
        EXPECT_EQ(kw_write(f, "x", 1), -1);
        EXPECT_EQ(kw_size(f), -1);
        EXPECT_EQ(kw_flush(f), -1);
        EXPECT_EQ(kw_lock(f, LOCK_READ), -1);
        kw_clear_error(f);
        // Clearing the error is enough to make the object usable again, with its content intact.
        EXPECT_EQ(kw_seek(f, 0, SEEK_SET), 0);
        EXPECT_EQ(kw_getc(f), 'a');
        kw_set_mark(f);
        // Taking the mark also resets it, so the second take finds nothing.
        EXPECT_TRUE(kw_take_mark(f));
        EXPECT_FALSE(kw_take_mark(f));
        kw_close(f, 0);
    }
}

TEST(FileObjects, ReadOnlyObjectsRefuseWrites)
{
    TempDir dir;
    test_support::write_file(dir.file("r.bin"), "data");
    const char bytes[] = "data";
    // The length of 4 leaves out the literal's NUL, so both objects hold the same four bytes.
    KFILE *files[] = {kw_disk_open(dir.file("r.bin").c_str(), 0), kw_mem_open_buffer(bytes, 4)};
    for (KFILE *f : files) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kw_mode(f) & KF_WRITE, 0);
        EXPECT_EQ(kw_write(f, "x", 1), -1);
        EXPECT_EQ(kw_error(f), KW_EINVAL);
        // Without this the truncate would fail because of the pending error, and its own check for
        // a read-only object would go untested.
        kw_clear_error(f);
        EXPECT_EQ(kw_truncate(f, 1), -1);
        kw_clear_error(f);
        EXPECT_EQ(kw_lock(f, LOCK_WRITE), 0); // not lockable: nothing to do
        kw_close(f, 1);                       // remove: never the caller's or a read-only file
    }
    EXPECT_EQ(std::string(bytes), "data");
    EXPECT_EQ(test_support::read_file(dir.file("r.bin")), "data");
    // A failed open gives a null pointer, so there is no object to ask for an error code. A null
    // or empty buffer is refused in the same way.
    EXPECT_EQ(kw_disk_open(dir.file("missing").c_str(), 0), nullptr);
    EXPECT_EQ(kw_mem_open_buffer(nullptr, 4), nullptr);
    EXPECT_EQ(kw_mem_open_buffer(bytes, 0), nullptr);
}

TEST(FileObjects, NamesOfEveryKind)
{
    TempDir dir;
    KFILE *disk = kw_disk_open(dir.file("n.bin").c_str(), KF_WRITE | KF_CREATE);
    FILE *stream = std::fopen(dir.file("s.bin").c_str(), "w+b");
    KFILE *wrapped = kw_disk_from_stdio(stream, 0);
    KFILE *memory = kw_mem_new();
    char buffer[KW_NAME_MAX + 1];
    // The second argument selects the action: 0 gives the object's own name, 1 stores a name and 2
    // returns the stored one.
    EXPECT_EQ(std::string(kw_name(disk, 0, buffer)), dir.file("n.bin"));
    EXPECT_STREQ(kw_name(wrapped, 0, buffer), "*STDIO-FILE*");
    // With no buffer given, the name comes back in newly allocated memory that the caller releases
    // with sm_ffree.
    char *fresh = kw_name(memory, 0, nullptr);
    EXPECT_STREQ(fresh, "*MEMORY*");
    sm_ffree(fresh);
    char stored[] = "screen.scr";
    EXPECT_EQ(kw_name(memory, 1, stored), stored);
    EXPECT_STREQ(kw_name(memory, 2, buffer), "screen.scr");
    char empty[] = "";
    // Storing an empty name returns null and wipes the earlier one, so the next query gives an
    // empty string.
    EXPECT_EQ(kw_name(memory, 1, empty), nullptr);
    EXPECT_STREQ(kw_name(memory, 2, buffer), "");
    // A name of 400 characters is cut to 255 when stored and read back.
    std::string long_name(400, 'n');
    kw_name(memory, 1, long_name.data());
    EXPECT_EQ(std::strlen(kw_name(memory, 2, buffer)), 255u);

    EXPECT_EQ(kw_same_file(disk, disk), 1);
    EXPECT_EQ(kw_same_file(disk, memory), 0);
    // An object wrapped around a caller's stream cannot be reopened. The error this leaves does
    // not stop the close below.
    EXPECT_EQ(kw_reopen(wrapped, 0), -1);
    EXPECT_EQ(kw_error(wrapped), KW_EINVAL);
    kw_close(wrapped, 0);
    EXPECT_GE(std::fputs("still open", stream), 0); // the owner's stream stays usable
    std::fclose(stream);
    // The second argument of 1 asks for removal, which takes effect here because the file was
    // opened for writing.
    kw_close(disk, 1);
    EXPECT_NE(access(dir.file("n.bin").c_str(), F_OK), 0); // removed on close
    kw_close(memory, 0);
}

TEST(FileObjects, DiskReopenTruncateAndExtend)
{
    TempDir dir;
    std::string path = dir.file("d.bin");
    KFILE *f = kw_disk_open(path.c_str(), KF_WRITE | KF_CREATE);
    ASSERT_NE(f, nullptr);
    kw_write(f, "0123456789", 10);
    EXPECT_EQ(kw_truncate(f, 12), 0); // extends with zero bytes
    EXPECT_EQ(kw_size(f), 12);
    // Reopening with no flags turns the object read-only and rewinds it, so the next read starts
    // at byte 0 and finds all 12 bytes.
    EXPECT_EQ(kw_reopen(f, 0), 0);
    EXPECT_EQ(kw_mode(f), 0);
    char text[16];
    EXPECT_EQ(kw_read(f, text, 16), 12);
    // The explicit length is needed because a string built from the bare literal would stop at the
    // first NUL, after 10 characters.
    EXPECT_EQ(std::string(text, 12), std::string("0123456789\0\0", 12));
    EXPECT_EQ(kw_reopen(f, KF_WRITE | KF_CREATE), 0);
    EXPECT_EQ(kw_size(f), 0); // the re-created file is empty
    kw_close(f, 0);
}

TEST(MemoryFiles, ReadsStopAtTheEnd)
{
    const char ten[] = "0123456789";
    KFILE *f = kw_mem_open_buffer(ten, 10);
    char buffer[100];
    EXPECT_EQ(kw_read(f, buffer, 100), 10);
    EXPECT_EQ(kw_read(f, buffer, 100), 0);
    EXPECT_TRUE(kw_eof(f));
    // The seek clears end-of-file even though the position is past the data. A read at exactly 10
    // returns 0, while one from 20 is an error.
    EXPECT_EQ(kw_seek(f, 20, SEEK_SET), 20); // beyond the end is allowed ...
    EXPECT_FALSE(kw_eof(f));
    EXPECT_EQ(kw_read(f, buffer, 1), -1); // ... but reading there is not
    EXPECT_EQ(kw_error(f), KW_EINVAL);
    kw_close(f, 0);
}

TEST(MemoryFiles, ChunkBoundariesReadBackWhole)
{
    // The lengths sit one below, at and one above 65520, at twice that, and at 200000, which is
    // three times 65520 plus 3440.
    for (long length : {65519L, 65520L, 65521L, 131040L, 200000L}) {
        SCOPED_TRACE(length);
        std::vector<unsigned char> data(static_cast<size_t>(length));
        // The i * 7 part repeats every 256 bytes. The added block number shifts it by one in each
        // block of 65520, so byte 65520 holds 144 + 1 = 145, which helps to expose misplaced
        // blocks.
        for (long i = 0; i < length; i++)
            data[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + i / 65520);
        KFILE *f = kw_mem_new();
        // Since 1000 does not divide 65520, a write can straddle the edge: the 66th covers bytes
        // 65000 to 65999. The last write takes what remains, 519 bytes for a length of 65519.
        for (long at = 0; at < length; at += 1000) // small writes make the buffer grow often
            ASSERT_EQ(kw_write(f, data.data() + at, std::min(1000L, length - at)), std::min(1000L, length - at));
        kw_seek(f, 0, SEEK_SET);
        std::vector<unsigned char> back(static_cast<size_t>(length) + 10);
        // Asking for 10 bytes too many checks that the count stops at the true length. The padding
        // is then cut off before comparing.
        EXPECT_EQ(kw_read(f, back.data(), length + 10), length);
        back.resize(static_cast<size_t>(length));
        EXPECT_EQ(back, data);
        // Taking the buffer hands its ownership to the test, which frees it at the end of the
        // pass, and leaves the file object without one.
        SmBuffer *buffer = kw_mem_take_buffer(f);
        // Every chunk but the last must be exactly full. The loop bound skips the last, so a
        // single chunk is not checked at all.
        for (int i = 0; i + 1 < buffer->chunk_count; i++)
            EXPECT_EQ(buffer->slots[i].size, SM_BUF_CHUNK);
        // Over someone else's memory the same bytes read back too.
        KFILE *over = kw_mem_open_buffer(data.data(), length);
        std::vector<unsigned char> again(static_cast<size_t>(length));
        EXPECT_EQ(kw_read(over, again.data(), length), length);
        EXPECT_EQ(again, data);
        kw_close(over, 0);
        char byte;
        EXPECT_EQ(kw_read(f, &byte, 1), -1); // no buffer any more
        EXPECT_EQ(kw_error(f), KW_ENOENT);
        kw_close(f, 0);
        sm_buf_free(buffer);
    }
}

TEST(MemoryFiles, TruncatedDataNeverComesBack)
{
    KFILE *f = kw_mem_new();
    std::string big(300, 'x');
    kw_write(f, big.data(), 300);
    EXPECT_EQ(kw_truncate(f, 100), 0);
    // The position was 300 and is pulled back to the new end, as a relative seek by 0 reveals.
    EXPECT_EQ(kw_seek(f, 0, SEEK_CUR), 100);
    EXPECT_EQ(kw_truncate(f, 500), 0); // only shortens
    EXPECT_EQ(kw_size(f), 100);
    kw_seek(f, 0, SEEK_SET);
    char buffer[400];
    EXPECT_EQ(kw_read(f, buffer, 400), 100);
    // Writing one byte at 200 makes the size 201 and leaves a gap from 100 to 199. Those 100 bytes
    // once held 'x' and must now read as zeros, so the read from 100 returns 101 bytes.
    kw_seek(f, 200, SEEK_SET);
    kw_write(f, "y", 1);
    kw_seek(f, 100, SEEK_SET);
    EXPECT_EQ(kw_read(f, buffer, 400), 101);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, '\0'));
    kw_close(f, 0);
}

TEST(MemoryFiles, ReopenRules)
{
    const char bytes[] = "abc";
    KFILE *ro = kw_mem_open_buffer(bytes, 3);
    // Moving off the start first is what lets the 'a' below prove the rewind.
    kw_seek(ro, 2, SEEK_SET);
    EXPECT_EQ(kw_reopen(ro, 0), 0);
    EXPECT_EQ(kw_getc(ro), 'a'); // rewound, content kept
    // Borrowed memory cannot be made writable in place. Only adding KF_CREATE works, because it
    // swaps in a buffer of the object's own and leaves the caller's bytes alone.
    EXPECT_EQ(kw_reopen(ro, KF_WRITE), -1);
    EXPECT_EQ(kw_error(ro), KW_EINVAL);
    EXPECT_EQ(kw_reopen(ro, KF_WRITE | KF_CREATE), 0); // a new growable buffer
    // The error from the refused reopen was never cleared by hand. A size of 0 instead of -1 shows
    // that the successful reopen dropped it.
    EXPECT_EQ(kw_size(ro), 0);
    EXPECT_EQ(kw_write(ro, "z", 1), 1);
    kw_close(ro, 0);
    EXPECT_STREQ(bytes, "abc");

    // Two separate objects count as the same file when they lie over the same memory.
    KFILE *a = kw_mem_open_buffer(bytes, 3), *b = kw_mem_open_buffer(bytes, 3);
    EXPECT_EQ(kw_same_file(a, b), 1);
    kw_close(a, 0);
    kw_close(b, 0);
}

// A class that records what the nested locking asks of it.
std::vector<int> class_calls;
// Both flags are needed: without KF_LOCK a lock request succeeds with nothing done, and without
// KF_WRITE a write lock is refused.
int fake_mode(KFILE *) { return KF_WRITE | KF_LOCK; }
// It logs each requested state and always succeeds, so the log shows exactly which requests got
// past the nesting logic.
int fake_lock(KFILE *, int state)
{
    class_calls.push_back(state);
    return 0;
}
int fake_flush(KFILE *) { return 0; }
void fake_close(KFILE *, int) {}

TEST(NestedLocks, ClassIsAskedOnlyWhenTheStateChanges)
{
    // Only the entries set below are filled in and the rest stay null, so this object is fit for
    // locking and closing but not for transfers.
    KFILE_OPS ops = {};
    ops.mode = fake_mode;
    ops.lock = fake_lock;
    ops.flush = fake_flush;
    ops.close = fake_close;
    auto *f = static_cast<KFILE *>(sm_zalloc(sizeof(KFILE)));
    kw_file_init(f, &ops, 9);
    class_calls.clear();
    // Releasing with nothing held is accepted, while popping with nothing held is an error.
    // Neither may reach the class, which the log compared after the loop also proves.
    EXPECT_EQ(kw_lock(f, LOCK_NONE), 0);
    EXPECT_EQ(kw_lock(f, LOCK_POP), -1); // never locked
    EXPECT_EQ(kw_error(f), KW_EINVAL);
    kw_clear_error(f);
    // The states are 0 for none, 1 for read and 2 for write. Six steps give only four class calls,
    // on steps 1, 3, 4 and 6, because the second read and the pop back to it change nothing.
    const int steps[] = {LOCK_READ, LOCK_READ, LOCK_WRITE, LOCK_POP, LOCK_POP, LOCK_POP};
    const int states[] = {1, 1, 2, 1, 1, 0};
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(kw_lock(f, steps[i]), 0);
        EXPECT_EQ(kw_lock(f, LOCK_QUERY), states[i]);
    }
    EXPECT_EQ(class_calls, (std::vector<int>{FLO_READ, FLO_WRITE, FLO_READ, FLO_NONE}));
    EXPECT_EQ(kw_lock(f, LOCK_POP), -1);
    kw_clear_error(f);

    class_calls.clear();
    EXPECT_EQ(kw_lock(f, LOCK_WRITE), 0);
    EXPECT_EQ(kw_lock(f, LOCK_WRITE), -1); // write locks do not nest
    kw_clear_error(f);
    // A read lock on top of a write lock keeps the stronger one in force, so the class sees no
    // request for it.
    EXPECT_EQ(kw_lock(f, LOCK_READ), 0);
    EXPECT_EQ(kw_lock(f, LOCK_NONE), 0); // releases everything at once
    EXPECT_EQ(kw_lock(f, LOCK_QUERY), 0);
    EXPECT_EQ(class_calls, (std::vector<int>{FLO_WRITE, FLO_NONE}));
    kw_close(f, 0);
}

std::vector<int> lock_waits;
// It takes the place of the real wait, so a contested lock runs through its retries without delay
// and leaves a trace of them.
void record_wait(int milliseconds) { lock_waits.push_back(milliseconds); }

TEST(NestedLocks, DiskFilesLockAgainstEachOther)
{
    TempDir dir;
    std::string path = dir.file("lib.lib");
    test_support::write_file(path, "library");
    // The wait hook is shared by the whole program, so the earlier one is kept and put back at the
    // end.
    SmFlockWait previous = sm_flock_set_wait(record_wait);
    for (int extra : {0, KF_EXTLOCK}) {
        SCOPED_TRACE(extra);
        KFILE *reader = kw_disk_open(path.c_str(), KF_LOCK | extra);
        KFILE *writer = kw_disk_open(path.c_str(), KF_WRITE | KF_LOCK | extra);
        ASSERT_NE(reader, nullptr);
        ASSERT_NE(writer, nullptr);
        // The mode is the same in both passes, so KF_EXTLOCK is not reported in it.
        EXPECT_EQ(kw_mode(reader), KF_LOCK);
        EXPECT_EQ(kw_lock(reader, LOCK_WRITE), -1); // not writable
        kw_clear_error(reader);
        EXPECT_EQ(kw_lock(reader, LOCK_READ), 0);
        EXPECT_EQ(kw_lock(reader, LOCK_READ), 0);
        // Emptying the log here ties any recorded wait to the writer's attempt below, which must
        // wait at least once before giving up.
        lock_waits.clear();
        EXPECT_NE(kw_lock(writer, LOCK_WRITE), 0);
        EXPECT_FALSE(lock_waits.empty());
        kw_clear_error(writer);
        // A failed attempt must not count as a nesting level.
        EXPECT_EQ(kw_lock(writer, LOCK_QUERY), 0);
        EXPECT_EQ(kw_lock(reader, LOCK_POP), 0);
        EXPECT_NE(kw_lock(writer, LOCK_WRITE), 0); // one read lock is still held
        kw_clear_error(writer);
        kw_close(reader, 0); // closing releases the rest
        EXPECT_EQ(kw_lock(writer, LOCK_WRITE), 0);
        // The writer is still at position 0, so this replaces the first letter. The second pass
        // writes the same byte again, and the final text fits both.
        EXPECT_EQ(kw_write(writer, "L", 1), 1);
        EXPECT_EQ(kw_lock(writer, LOCK_POP), 0);
        kw_close(writer, 0);
    }
    sm_flock_set_wait(previous);
    EXPECT_EQ(test_support::read_file(path), "Library");
}

TEST(NestedLocks, TakingALockSeesWhatAnotherWriterAppended)
{
    TempDir dir;
    std::string path = dir.file("shared.dat");
    test_support::write_file(path, "abc");
    KFILE *reader = kw_disk_open(path.c_str(), KF_LOCK);
    KFILE *writer = kw_disk_open(path.c_str(), KF_WRITE | KF_LOCK);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    // Asking for the size before the append matters: an object that held on to this 3 would be
    // caught out after the lock is taken.
    EXPECT_EQ(kw_size(reader), 3);

    ASSERT_EQ(kw_lock(writer, LOCK_WRITE), 0);
    kw_seek(writer, 0, SEEK_END);
    EXPECT_EQ(kw_write(writer, "defg", 4), 4);
    // The write lock has to go before the reader can take its own.
    ASSERT_EQ(kw_lock(writer, LOCK_POP), 0);

    ASSERT_EQ(kw_lock(reader, LOCK_READ), 0);
    EXPECT_EQ(kw_size(reader), 7);
    char text[8] = {};
    // 7 - 2 = 5. With the old size of 3 the seek would land on 1 and read the wrong bytes.
    EXPECT_EQ(kw_seek(reader, -2, SEEK_END), 5);
    EXPECT_EQ(kw_read(reader, text, 2), 2);
    EXPECT_STREQ(text, "fg");
    EXPECT_EQ(kw_lock(reader, LOCK_POP), 0);
    kw_close(reader, 0);
    kw_close(writer, 0);
}

TEST(TextCopies, LineEndsConvertBetweenForms)
{
    // Form 1 ends lines with CR LF and form 0 with LF alone. Going from 1 to 0 drops a CR only
    // when LF follows, so a lone CR survives. In the last case 2047 letters and the CR fill 2048
    // bytes, which leaves the LF to the next piece.
    struct {
        int from_form, to_form;
        std::string in, out;
    } const cases[] = {
        {1, 1, "a\r\nb\r", "a\r\nb\r"},
        {0, 1, "a\nb\n", "a\r\nb\r\n"},
        {1, 0, "a\r\nb\rc\r", "a\nb\rc\r"},
        {1, 0, std::string(2047, 'x') + "\r\ny", std::string(2047, 'x') + "\ny"}, // CR ends a piece
    };
    for (const auto &c : cases) {
        KFILE *from = kw_mem_open_buffer(c.in.data(), static_cast<long>(c.in.size()));
        KFILE *to = kw_mem_new();
        from->line_end_form = c.from_form;
        to->line_end_form = c.to_form;
        EXPECT_EQ(kw_copy_text(from, to), 0);
        kw_seek(to, 0, SEEK_SET);
        // The 10 spare bytes let surplus output show up as a mismatch instead of being cut off.
        std::string out(c.out.size() + 10, '?');
        long got = kw_read(to, out.data(), static_cast<long>(out.size()));
        // A failed read returns -1, which must not reach resize as a huge unsigned size.
        out.resize(got > 0 ? static_cast<size_t>(got) : 0);
        EXPECT_EQ(out, c.out);
        kw_close(from, 0);
        kw_close(to, 0);
    }
}

TEST(CopyHelpers, FillAndBlocks)
{
    KFILE *f = kw_mem_new();
    EXPECT_EQ(kw_fill_bytes(f, 5000, 1, 'z'), 0);
    kw_seek(f, 0, SEEK_SET);
    // With a third argument of 0 the call moves forward over bytes instead of writing them, which
    // leaves 5000 - 4990 = 10 to read.
    EXPECT_EQ(kw_fill_bytes(f, 4990, 0, 0), 0);
    char *block = static_cast<char *>(kw_read_block(f, 10));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 10), std::string(10, 'z'));
    sm_ffree(block);
    // All 5000 bytes are used up, so a block of even one byte gives null.
    EXPECT_EQ(kw_read_block(f, 1), nullptr);
    EXPECT_EQ(kw_fill_bytes(f, 1, 0, 0), -1);
    kw_close(f, 0);
}

TEST(FileServices, CopyMoveRemoveExists)
{
    TempDir dir;
    test_support::write_file(dir.file("a.txt"), "line\r\n");
    EXPECT_EQ(sm_file_copy(dir.file("a.txt").c_str(), dir.file("b.txt").c_str(), "b"), 0);
    EXPECT_EQ(test_support::read_file(dir.file("b.txt")), "line\r\n");
    EXPECT_EQ(sm_file_copy(dir.file("a.txt").c_str(), dir.file("t.txt").c_str(), "t"), 0);
    EXPECT_EQ(test_support::read_file(dir.file("t.txt")), "line\r\n");
    // Only the mode differs from the copies above, so it is the unknown "x" that gets refused. The
    // next two calls fail on a missing source and a missing target directory.
    EXPECT_EQ(sm_file_copy(dir.file("a.txt").c_str(), dir.file("x.txt").c_str(), "x"), -1);
    EXPECT_EQ(sm_file_copy(dir.file("none").c_str(), dir.file("x.txt").c_str(), "b"), -1);
    EXPECT_EQ(sm_file_copy(dir.file("a.txt").c_str(), dir.file("no/dir/x").c_str(), "b"), -1);

    EXPECT_EQ(sm_file_move(dir.file("b.txt").c_str(), dir.file("c.txt").c_str(), "b"), 0);
    EXPECT_EQ(sm_file_exists(dir.file("b.txt").c_str()), 0);
    EXPECT_EQ(sm_file_exists(dir.file("c.txt").c_str()), 1);
    // A member-style name is copied and removed, not renamed.
    EXPECT_EQ(sm_file_move(dir.file("c.txt").c_str(), dir.file("lib!m").c_str(), "b"), 0);
    EXPECT_EQ(test_support::read_file(dir.file("lib!m")), "line\r\n");
    EXPECT_EQ(sm_file_exists(dir.file("c.txt").c_str()), 0);
    EXPECT_EQ(sm_file_move(dir.file("none").c_str(), dir.file("y").c_str(), "b"), -1);

    EXPECT_EQ(sm_file_remove(dir.file("lib!m").c_str()), 0);
    // Removing a file that is already gone is reported as a failure.
    EXPECT_EQ(sm_file_remove(dir.file("lib!m").c_str()), -1);
}

TEST(FileObjectsDeathTest, DeadObjectStopsTheProgram)
{
    // In this style the statement runs in a freshly started copy of the test program, which avoids
    // trouble from forking with threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KFILE dead = {};
    char byte;
    // The pattern is the text of the asserted condition, so rewording that condition breaks this
    // test. The zeroed object fails it because its magic was never set.
    EXPECT_DEATH(kw_read(&dead, &byte, 1), "cfile && cfile->magic == KFILE_MAGIC");
}

} // namespace
