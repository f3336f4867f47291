// The common operations of file objects (module kwfile): the sticky error, the end-of-file flag
// and mark, byte-order helpers, the stored name, and nested locking.
//
// Nested locks: the lock stack records every kw_lock(LOCK_READ/LOCK_WRITE) so that callers can
// nest them and undo them in order; the class (and so the operating system) is only asked when
// the effective state (none, read, write) changes. A refused class lock leaves the stack as it
// was, so the caller's view and the operating system's agree.
#include "vnt/sm_kfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/files/kw_internal.h"
#include "foundation/messages/errout.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"

// Puts one set of checks in front of the classes' KFILE_OPS tables. Transfers, seeks and lock
// calls verify the object's magic, return -1 at once while an error is recorded, and only then
// reach the class, which records new failures in the same field; kw_clear_error and kw_reopen
// reset it. The integer helpers are built on kw_read and kw_write and so share those checks.
// Locking keeps this stack beside the object, created on first use and freed by kw_close, with
// both counts matching the entries below size.
struct KwLockStack {
    int read_count;
    int write_count;
    int size;
    int capacity;
    int *entries; // the operations pushed, oldest first
};

void kw_assert_fail(const char *text, const char *module, int line)
{
    char message[256];
    std::snprintf(message, sizeof message, "Assertion failed: %s, file %s, line %d", text, module, line);
    sm_err_print(message, 1);
    std::abort();
}

// errno only says something about the call just made when the caller set it to 0 first; otherwise
// an older failure would be reported.
int kw_errno_or_eio() { return errno ? errno : KW_EIO; }

namespace {

#define CHECK(f) KW_ASSERT((f) && (f)->magic == KFILE_MAGIC, "cfile && cfile->magic == KFILE_MAGIC", "kwfile")

// A write lock outranks any number of reads: with read_count 2 and write_count 1 the state is
// LOCK_WRITE, and popping the write leaves LOCK_READ.
int state_of(int read_count, int write_count)
{
    return write_count > 0 ? LOCK_WRITE : read_count > 0 ? LOCK_READ : LOCK_NONE;
}

// Capacity goes 8, 16, 32 and so on. The stack's fields change only once the new block exists, so
// after false the recorded size and capacity are as before.
bool push_lock(KwLockStack *stack, int operation)
{
    if (stack->size == stack->capacity) {
        int capacity = stack->capacity ? stack->capacity * 2 : 8;
        auto *grown = static_cast<int *>(sm_resize_block(stack->entries, sizeof(int) * stack->capacity,
                                                         sizeof(int) * capacity));
        if (!grown)
            return false;
        stack->entries = grown;
        stack->capacity = capacity;
    }
    stack->entries[stack->size++] = operation;
    return true;
}

// A short read counts as failure, so the integer readers never build a value from half-filled
// bytes.
int read_bytes(KFILE *file, unsigned char *bytes, int n)
{
    return kw_read(file, bytes, n) == n ? 0 : -1;
}

} // namespace

extern "C" {

// A class calls this on its new object before handing it out. The KFILE head must be the first
// member of the class's struct, because the classes cast between the two and kw_close frees the
// object through it. Only the pointer to ops is kept, so the table has to outlive the object.
void kw_file_init(KFILE *file, const KFILE_OPS *ops, int class_id)
{
    file->magic = KFILE_MAGIC;
    file->ops = ops;
    file->cid = class_id;
    file->flags = 0;
    file->error = 0;
    file->locks = nullptr;
    file->name = nullptr;
    file->line_end_form = 1;
}

void kw_check_class(KFILE *file, int class_id)
{
    KW_ASSERT(file && file->magic == KFILE_MAGIC && file->cid == class_id,
              "kfile && cfile->magic == KFILE_MAGIC && cfile->cid == cid", "kwfile");
}

int kw_class(KFILE *file) { CHECK(file); return file->cid; }
int kw_state(KFILE *file) { CHECK(file); return file->line_end_form; }
void kw_set_error(KFILE *file, int code) { CHECK(file); file->error = code; }
int kw_error(KFILE *file) { CHECK(file); return file->error; }
void kw_clear_error(KFILE *file) { CHECK(file); file->error = 0; }
void kw_set_mark(KFILE *file) { CHECK(file); file->flags |= KW_FLAG_MARK; }
int kw_eof(KFILE *file) { CHECK(file); return file->flags & KW_FLAG_EOF; }

int kw_take_mark(KFILE *file)
{
    CHECK(file);
    int mark = file->flags & KW_FLAG_MARK;
    file->flags &= static_cast<unsigned char>(~KW_FLAG_MARK);
    return mark;
}

long kw_read(KFILE *file, void *buffer, long n)
{
    CHECK(file);
    if (file->error)
        return -1;
    if (n <= 0) {
        file->error = KW_EINVAL;
        return -1;
    }
    long got = file->ops->read(file, buffer, n);
    // Only a read that gets nothing sets the flag. With 3 bytes left in a file, a request for 10
    // returns 3, and the next one returns 0 and sets it.
    if (got == 0)
        file->flags |= KW_FLAG_EOF;
    return got;
}

int kw_getc(KFILE *file)
{
    unsigned char byte;
    // The unsigned byte keeps 0xFF as 255, distinct from the -1 of a failure.
    return kw_read(file, &byte, 1) == 1 ? byte : -1;
}

int kw_get_short(KFILE *file)
{
    unsigned char bytes[2];
    if (read_bytes(file, bytes, 2) != 0)
        return 0;
    // High byte first and never negative: FF FE gives 65534, so a caller that stored -2 has to
    // convert it. A result of 0 can be a stored zero or a failed read.
    return (bytes[0] << 8) | bytes[1];
}

long kw_get_long(KFILE *file)
{
    unsigned char bytes[4];
    if (read_bytes(file, bytes, 4) != 0)
        return 0;
    unsigned long bits = (static_cast<unsigned long>(bytes[0]) << 24) | (bytes[1] << 16) |
                         (bytes[2] << 8) | bytes[3];
    // Going through a 32-bit int restores the sign where long is wider: FF FF FF FE becomes -2,
    // not 4294967294.
    return static_cast<long>(static_cast<int>(static_cast<unsigned int>(bits)));
}

int kw_get_pshort(KFILE *file)
{
    unsigned char bytes[2];
    return read_bytes(file, bytes, 2) == 0 ? sm_get_pshort(bytes, 0) : 0;
}

long kw_get_plong(KFILE *file)
{
    unsigned char bytes[4];
    return read_bytes(file, bytes, 4) == 0 ? sm_get_plong(bytes, 0) : 0;
}

long kw_write(KFILE *file, const void *buffer, long n)
{
    CHECK(file);
    if (file->error)
        return -1;
    if (!(file->ops->mode(file) & KF_WRITE)) {
        file->error = KW_EINVAL;
        return -1;
    }
    return file->ops->write(file, buffer, n);
}

int kw_putc(KFILE *file, int byte)
{
    unsigned char b = static_cast<unsigned char>(byte);
    return kw_write(file, &b, 1) == 1 ? 0 : -1;
}

int kw_put_short(KFILE *file, int value)
{
    unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return kw_write(file, bytes, 2) == 2 ? 0 : -1;
}

int kw_put_long(KFILE *file, long value)
{
    // Bits above the low 32 are dropped. -2 is stored as FF FF FF FE, which kw_get_long reads back
    // as -2.
    auto bits = static_cast<unsigned int>(value);
    unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                              static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    return kw_write(file, bytes, 4) == 4 ? 0 : -1;
}

int kw_put_pshort(KFILE *file, int value)
{
    unsigned char bytes[2];
    sm_put_pshort(bytes, 0, value);
    return kw_write(file, bytes, 2) == 2 ? 0 : -1;
}

int kw_put_plong(KFILE *file, long value)
{
    unsigned char bytes[4];
    sm_put_plong(bytes, 0, value);
    return kw_write(file, bytes, 4) == 4 ? 0 : -1;
}

long kw_seek(KFILE *file, long offset, int whence)
{
    CHECK(file);
    if (file->error)
        return -1;
    // Cleared before the class is asked, so the flag is gone even when the seek is refused.
    file->flags &= static_cast<unsigned char>(~KW_FLAG_EOF);
    return file->ops->seek(file, offset, whence);
}

long kw_size(KFILE *file)
{
    CHECK(file);
    return file->error ? -1 : file->ops->size(file);
}

int kw_flush(KFILE *file)
{
    CHECK(file);
    return file->error ? -1 : file->ops->flush(file);
}

int kw_truncate(KFILE *file, long length)
{
    CHECK(file);
    if (file->error)
        return -1;
    if (!(file->ops->mode(file) & KF_WRITE)) {
        file->error = KW_EINVAL;
        return -1;
    }
    // A length of -1 means cut at the current position, found by a seek that moves nothing. The
    // class is called directly, so the end-of-file flag stays as it is.
    if (length == -1)
        length = file->ops->seek(file, 0, SEEK_CUR);
    // Buffered writes go out first so that none lands past the new end; a cut needs no commit.
    if (length < 0 || kw_disk_handover(file) != 0)
        return -1;
    return file->ops->truncate(file, length);
}

int kw_mode(KFILE *file)
{
    CHECK(file);
    return file->ops->mode(file);
}

int kw_reopen(KFILE *file, int flags)
{
    CHECK(file);
    if (!file->error)
        file->ops->flush(file); // its result does not matter: the file is opened anew
    file->flags &= static_cast<unsigned char>(~KW_FLAG_EOF);
    file->error = 0;
    if (!(flags & KF_WRITE))
        flags &= ~KF_CREATE;
    if (!(flags & KF_LOCK))
        flags &= ~KF_EXTLOCK;
    flags &= KF_WRITE | KF_CREATE | KF_LOCK | KF_EXTLOCK;
    return file->ops->reopen(file, flags);
}

// Request 0 asks the class for its name, 1 stores a name given by the caller, and 2 returns the
// stored one or an empty string. For 0 and 2 a given buffer needs room for KW_NAME_MAX + 1
// characters; with a null buffer they return a copy from sm_strdup that the caller has to free.
char *kw_name(KFILE *file, int request, char *buffer)
{
    CHECK(file);
    if (request == 1) {
        sm_ffree(file->name);
        file->name = nullptr;
        if (!buffer || !*buffer)
            return nullptr;
        file->name = sm_strndup(buffer, KW_NAME_MAX + 1);
        return file->name ? buffer : nullptr;
    }
    if (request != 0 && request != 2)
        return nullptr;
    char scratch[KW_NAME_MAX + 1];
    char *target = buffer ? buffer : scratch;
    if (request == 0) {
        if (!file->ops->name(file, target))
            return nullptr;
    } else {
        std::snprintf(target, KW_NAME_MAX + 1, "%s", file->name ? file->name : "");
    }
    return buffer ? buffer : sm_strdup(scratch);
}

int kw_same_file(KFILE *a, KFILE *b)
{
    KW_ASSERT(a && a->magic == KFILE_MAGIC, "cfile1 && cfile1->magic == KFILE_MAGIC", "kwfile");
    KW_ASSERT(b && b->magic == KFILE_MAGIC, "cfile2 && cfile2->magic == KFILE_MAGIC", "kwfile");
    if (a == b)
        return 1;
    if (a->cid != b->cid)
        return 0;
    return a->ops->same(a, b);
}

int kw_lock(KFILE *file, int operation)
{
    CHECK(file);
    if (file->error)
        return -1;
    const int mode = file->ops->mode(file);
    // Without KF_LOCK any operation returns 0 and nothing is recorded. Memory files always leave
    // here, since their mode never has that bit.
    if (!(mode & KF_LOCK))
        return 0;
    if (operation == LOCK_WRITE && !(mode & KF_WRITE)) {
        file->error = KW_EINVAL;
        return -1;
    }
    if (!file->locks) {
        if (operation == LOCK_NONE || operation == LOCK_QUERY)
            return 0;
        if (operation == LOCK_POP) {
            file->error = KW_EINVAL;
            return -1;
        }
        file->locks = static_cast<KwLockStack *>(sm_zalloc(sizeof(KwLockStack)));
        if (!file->locks) {
            file->error = KW_ENOMEM;
            return -1;
        }
    }
    KwLockStack *stack = file->locks;
    if (operation == LOCK_READ || operation == LOCK_WRITE) {
        // What was written goes out before the lock changes, because disk_lock learns the size
        // again from the file.
        if (kw_disk_handover(file) != 0)
            return -1;
        if (operation == LOCK_WRITE && stack->write_count > 0) {
            file->error = KW_EINVAL; // write locks do not nest
            return -1;
        }
        // A read under an existing lock is only counted. A write after a read is an upgrade, so
        // the class has to agree to it.
        const bool needs_class = operation == LOCK_WRITE ||
                                 (stack->read_count == 0 && stack->write_count == 0);
        if (needs_class) {
            int answer = file->ops->lock(file, operation == LOCK_READ ? FLO_READ : FLO_WRITE);
            if (answer != 0)
                return answer;
        }
        if (!push_lock(stack, operation)) {
            file->error = KW_ENOMEM;
            return -1;
        }
        (operation == LOCK_READ ? stack->read_count : stack->write_count)++;
        return 0;
    }
    if (operation == LOCK_QUERY)
        return state_of(stack->read_count, stack->write_count);
    if (operation != LOCK_NONE && operation != LOCK_POP)
        return 0;
    if (stack->size == 0) {
        if (operation == LOCK_NONE)
            return 0;
        file->error = KW_EINVAL;
        return -1;
    }
    int new_read = stack->read_count, new_write = stack->write_count;
    int new_size = stack->size;
    // LOCK_POP takes one entry, LOCK_NONE all of them. After READ, WRITE, READ the counts are 2
    // and 1; one pop leaves 1 and 1, still a write lock, and the next leaves 1 and 0, which makes
    // the class step down to FLO_READ.
    do {
        int entry = stack->entries[--new_size];
        if (entry == LOCK_READ)
            KW_ASSERT(new_read-- > 0, "new_rd > 0", "kwfile");
        else if (entry == LOCK_WRITE)
            KW_ASSERT(new_write-- > 0, "new_wr > 0", "kwfile");
        else
            kw_assert_fail("lock stack entry", "kwfile", __LINE__);
    } while (operation == LOCK_NONE && new_size > 0);

    const int old_state = state_of(stack->read_count, stack->write_count);
    const int new_state = state_of(new_read, new_write);
    int answer = 0;
    // What this object wrote must reach the system before another process can take the lock;
    // it need not be on disk (whoever needs that commits).
    if (new_state != old_state && kw_disk_handover(file) != 0)
        return -1;
    if (new_state == LOCK_NONE && old_state != LOCK_NONE) {
        answer = file->ops->lock(file, FLO_NONE);
    } else if (new_state == LOCK_READ) {
        // Removing entries can only lower the state, so a read state here was read or write
        // before.
        KW_ASSERT(old_state != LOCK_NONE, "old_state != LOCK_NONE", "kwfile");
        if (old_state == LOCK_WRITE)
            answer = file->ops->lock(file, FLO_READ);
    } else if (new_state == LOCK_WRITE) {
        KW_ASSERT(old_state == LOCK_WRITE, "old_state == LOCK_WRITE", "kwfile");
    }
    if (answer != 0)
        return answer;
    stack->read_count = new_read;
    stack->write_count = new_write;
    stack->size = new_size;
    return 0;
}

void kw_close(KFILE *file, int remove)
{
    CHECK(file);
    if (file->locks && (file->locks->read_count || file->locks->write_count)) {
        file->error = 0; // the locks are released whatever happened to the data
        kw_lock(file, LOCK_NONE);
    }
    // The locks are given up first, while the class still has its lock layer open. Its close
    // method releases what the class added; the stack, the stored name and the object itself are
    // freed below.
    file->ops->close(file, remove);
    file->magic = 0;
    if (file->locks)
        sm_ffree(file->locks->entries);
    sm_ffree(file->locks);
    sm_ffree(file->name);
    sm_ffree(file);
}

} // extern "C"
