// The disk class of file objects (module kwdisk): a file opened by path, optionally through the
// file-lock layer, or an open stream of someone else's.
//
// A binary file opened by path is read and written with positioned transfers on its descriptor
// (pread/pwrite or their host equivalents): no seek, no stream buffer, one system call per
// transfer. A text file and someone else's stream go through the stream: the object then keeps
// its own logical position and the position the stream is known to be at, with the direction
// of the last transfer, so the stream is only repositioned when needed (and always between a
// read and a write, as the C library requires). A write that passes the recorded size raises
// it, and the size is learnt again whenever a lock is taken.
//
// Flush commits the writes of a file opened for writing and locking to disk (fsync). A lock
// change only hands what was written to the system (kw_disk_handover): another process that
// takes the lock next reads it from there, and durability is the business of whoever commits;
// kw_disk_commit commits any file opened for writing (a library commits its file that way,
// locks or not).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "foundation/files/kw_internal.h"
#include "vnt/sm_flock.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

enum LastTransfer { NONE = 0, READ = 1, WRITE = 2 };

struct KwDiskFile {
    KFILE head;
    int mode;      // normalised open flags
    char *path;    // null for a stream object
    FILE *stream;
    FL *lock;      // with KF_LOCK
    long size;
    long position;
    long stream_position;
    int last;
    bool unsynced; // written or cut since the last commit to disk
    bool positioned; // transfers go straight to the descriptor at the logical position
};

KwDiskCounts counts;

KwDiskFile *disk(KFILE *file) { return reinterpret_cast<KwDiskFile *>(file); }

int normalise(int flags)
{
    if (!(flags & KF_WRITE))
        flags &= ~KF_CREATE;
    if (!(flags & KF_LOCK))
        flags &= ~KF_EXTLOCK;
    return flags & (KF_WRITE | KF_CREATE | KF_LOCK | KF_EXTLOCK | KF_TEXT);
}

int mode_code(int flags)
{
    const bool text = (flags & KF_TEXT) != 0;
    if ((flags & KF_WRITE) && (flags & KF_CREATE))
        return text ? SM_FM_W : SM_FM_WPB;
    if (flags & KF_WRITE)
        return text ? SM_FM_A : SM_FM_RPB;
    return text ? SM_FM_R : SM_FM_RB;
}

FILE *kw_disk_fopen(const char *path, int flags, FL **lock)
{
    *lock = nullptr;
    if (!(flags & KF_LOCK))
        return sm_fopen(path, mode_code(flags));
    FILE *stream = nullptr;
    *lock = sm_flock_open(&stream, path, mode_code(flags), (flags & KF_EXTLOCK) ? 1 : 0);
    return stream;
}

void stream_failed(KwDiskFile *d)
{
    d->head.error = kw_errno_or_eio();
    if (d->stream)
        std::clearerr(d->stream);
}

// The size from the stream's end; the stream is left at the start. A positioned file asks the
// system: seeking a read stream to its end would read the file's last block into the buffer
// (every time a lock is taken), and a positioned file never uses the stream's position.
void learn_size(KwDiskFile *d)
{
    errno = 0;
    if (d->positioned) {
        long size = sm_fsize(d->stream);
        if (size < 0)
            stream_failed(d);
        else
            d->size = size;
        return;
    }
    if (std::fseek(d->stream, 0, SEEK_END) != 0) {
        stream_failed(d);
        return;
    }
    long end = std::ftell(d->stream);
    if (end < 0) {
        stream_failed(d);
        return;
    }
    d->size = end;
    if (std::fseek(d->stream, 0, SEEK_SET) != 0)
        stream_failed(d);
}

// A failed reopen leaves no stream; once its error is cleared, transfers still must not run.
bool have_stream(KwDiskFile *d)
{
    if (!d->stream)
        d->head.error = KW_EIO;
    return d->stream != nullptr;
}

bool position_stream(KwDiskFile *d, int direction)
{
    if (!have_stream(d))
        return false;
    if (d->last != direction && d->last != NONE ? true : d->stream_position != d->position) {
        errno = 0;
        if (std::fseek(d->stream, d->position, SEEK_SET) != 0) {
            stream_failed(d);
            return false;
        }
        d->stream_position = d->position;
    }
    return true;
}

// Binary files of our own are read and written positioned; text files need the stream's
// line-end handling, and someone else's stream may hold buffered data.
bool positioned_mode(const KwDiskFile *d) { return d->path && !(d->mode & KF_TEXT); }

int commit_to_disk(KwDiskFile *d)
{
    counts.commits++;
    return sm_fcommit(d->stream);
}

void close_stream(KwDiskFile *d)
{
    if (d->lock)
        sm_flock_close(d->lock);
    else if (d->stream && d->path)
        std::fclose(d->stream);
    d->lock = nullptr;
    d->stream = nullptr;
}

int disk_reopen(KFILE *file, int flags)
{
    KwDiskFile *d = disk(file);
    if (!d->path) {
        file->error = KW_EINVAL; // someone else's stream cannot be opened again
        return -1;
    }
    close_stream(d);
    d->mode = normalise(flags & ~KF_TEXT);
    d->positioned = positioned_mode(d);
    d->position = d->stream_position = 0;
    d->last = NONE;
    errno = 0;
    d->stream = kw_disk_fopen(d->path, d->mode, &d->lock);
    if (!d->stream) {
        file->error = kw_errno_or_eio();
        return -1;
    }
    // A created file starts empty: the size learnt before would be wrong.
    learn_size(d);
    return file->error ? -1 : 0;
}

int disk_mode(KFILE *file) { return disk(file)->mode & (KF_WRITE | KF_CREATE | KF_LOCK); }

long disk_read(KFILE *file, void *buffer, long n)
{
    KwDiskFile *d = disk(file);
    if (d->positioned) {
        if (!have_stream(d))
            return -1;
        counts.reads++;
        errno = 0;
        long got = sm_fpread(d->stream, buffer, n, d->position);
        if (got < 0) {
            file->error = kw_errno_or_eio();
            return -1;
        }
        d->position += got;
        return got;
    }
    if (!position_stream(d, READ))
        return -1;
    long got = 0;
    errno = 0;
    while (got < n) {
        size_t part = std::fread(static_cast<char *>(buffer) + got, 1, static_cast<size_t>(n - got), d->stream);
        if (part == 0)
            break;
        got += static_cast<long>(part);
    }
    if (std::ferror(d->stream)) {
        stream_failed(d);
        d->last = NONE; // where the stream stands is not known any more
        d->stream_position = -1;
        return -1;
    }
    d->position += got;
    d->stream_position = d->position;
    d->last = READ;
    return got;
}

long disk_write(KFILE *file, const void *buffer, long n)
{
    KwDiskFile *d = disk(file);
    if (d->positioned) {
        if (!have_stream(d))
            return -1;
        counts.writes++;
        errno = 0;
        long put = n > 0 ? sm_fpwrite(d->stream, buffer, n, d->position) : 0;
        if (put < 0) {
            file->error = kw_errno_or_eio();
            return -1;
        }
        d->position += put;
        d->unsynced = d->unsynced || put > 0;
        if (put > 0 && d->position > d->size)
            d->size = d->position;
        return put;
    }
    if (!position_stream(d, WRITE))
        return -1;
    long put = 0;
    errno = 0;
    while (put < n) {
        size_t part = std::fwrite(static_cast<const char *>(buffer) + put, 1, static_cast<size_t>(n - put), d->stream);
        if (part == 0)
            break;
        put += static_cast<long>(part);
    }
    if (std::ferror(d->stream)) {
        stream_failed(d);
        d->last = NONE;
        d->stream_position = -1;
        return -1;
    }
    d->position += put;
    d->stream_position = d->position;
    d->last = WRITE;
    d->unsynced = true;
    if (put > 0 && d->position > d->size)
        d->size = d->position;
    return put;
}

long disk_seek(KFILE *file, long offset, int whence)
{
    KwDiskFile *d = disk(file);
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d->position : d->size;
    long target = base + offset;
    if (target < 0 || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)) {
        file->error = KW_EINVAL;
        return -1;
    }
    d->position = target;
    return target;
}

long disk_size(KFILE *file) { return disk(file)->size; }

int disk_lock(KFILE *file, int state)
{
    KW_ASSERT(FLO_NONE <= state && state <= FLO_WRITE, "(int)FLO_NONE <= oper && oper <= (int)FLO_WRITE", "kwdisk");
    KwDiskFile *d = disk(file);
    if (!d->lock)
        return 0;
    errno = 0;
    int answer = sm_flock_op(d->lock, state);
    if (answer == -1)
        file->error = kw_errno_or_eio();
    // Another process may have grown or cut the file while we held no lock; our own writes were
    // flushed before the lock changed, so the file on disk is the truth now.
    if (answer == 0 && state != FLO_NONE && d->stream) {
        learn_size(d);
        d->stream_position = 0;
        d->last = NONE;
    }
    return answer;
}

// Hands what was written to the system: the stream's buffer is written out (a positioned file
// has none). Nothing is committed to disk.
int hand_over(KwDiskFile *d)
{
    if (!have_stream(d))
        return -1;
    errno = 0;
    if (!d->positioned && sm_fflush_keep(d->stream) != 0) {
        stream_failed(d);
        return -1;
    }
    d->last = NONE;
    d->stream_position = -1; // flushed: reposition before the next transfer
    return 0;
}

int disk_flush(KFILE *file)
{
    KwDiskFile *d = disk(file);
    if (hand_over(d) != 0)
        return -1;
    errno = 0;
    int result = 0;
    // Only changes need committing. A file without locks keeps its mark until kw_disk_commit
    // commits it.
    if (d->unsynced && (d->mode & KF_WRITE) && (d->mode & KF_LOCK)) {
        result = commit_to_disk(d);
        if (result == 0)
            d->unsynced = false;
    }
    if (result != 0) {
        stream_failed(d);
        return -1;
    }
    d->last = NONE;
    d->stream_position = -1; // flushed: reposition before the next transfer
    return 0;
}

void disk_close(KFILE *file, int remove)
{
    KwDiskFile *d = disk(file);
    close_stream(d);
    if (remove && (d->mode & KF_WRITE) && d->path)
        sm_file_remove(d->path);
    sm_ffree(d->path);
    d->path = nullptr;
}

char *disk_name(KFILE *file, char *buffer)
{
    KwDiskFile *d = disk(file);
    std::snprintf(buffer, KW_NAME_MAX + 1, "%s", d->path ? d->path : "*STDIO-FILE*");
    return buffer;
}

int disk_truncate(KFILE *file, long length)
{
    KwDiskFile *d = disk(file);
    if (!have_stream(d))
        return -1;
    errno = 0;
    if (sm_fd_chsize(d->stream, length) != 0) {
        file->error = kw_errno_or_eio();
        return -1;
    }
    d->size = length; // a longer length extended the file with zero bytes
    d->unsynced = true;
    return 0;
}

int disk_same(KFILE *file, KFILE *other) { return disk(file)->stream == disk(other)->stream ? 1 : 0; }

const KFILE_OPS disk_ops = {disk_reopen, disk_mode, disk_read, disk_write, disk_seek, disk_size,
                            disk_lock, disk_flush, disk_close, disk_name, disk_truncate, disk_same};

} // namespace

extern "C" KFILE *kw_disk_open(const char *path, int flags)
{
    flags = normalise(flags);
    FL *lock = nullptr;
    FILE *stream = path && *path ? kw_disk_fopen(path, flags, &lock) : nullptr;
    if (!stream)
        return nullptr;
    // A folder opens for reading on some systems, then fails every read: it is no file, and
    // a search for a file of that name goes on past it.
    struct stat status;
    if (fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        if (lock)
            sm_flock_close(lock);
        else
            std::fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    auto *d = static_cast<KwDiskFile *>(sm_zalloc(sizeof(KwDiskFile)));
    char *copy = sm_strdup(path);
    if (!d || !copy) {
        if (lock)
            sm_flock_close(lock);
        else
            std::fclose(stream);
        sm_ffree(d);
        sm_ffree(copy);
        return nullptr;
    }
    kw_file_init(&d->head, &disk_ops, KW_CLASS_DISK);
    d->mode = flags;
    d->path = copy;
    d->positioned = positioned_mode(d);
    d->stream = stream;
    d->lock = lock;
    learn_size(d);
    return &d->head;
}

extern "C" int kw_disk_commit(KFILE *file)
{
    if (kw_flush(file) != 0)
        return -1;
    if (kw_class(file) != KW_CLASS_DISK || file->ops != &disk_ops)
        return 0;
    // The flush committed a file opened for writing and locking; one opened for writing
    // without locks is committed here.
    KwDiskFile *d = disk(file);
    if (!d->unsynced || !(d->mode & KF_WRITE) || !d->stream)
        return 0;
    errno = 0;
    if (commit_to_disk(d) != 0) {
        stream_failed(d);
        return -1;
    }
    d->unsynced = false;
    return 0;
}

int kw_disk_handover(KFILE *file)
{
    if (file->ops != &disk_ops)
        return file->ops->flush(file);
    counts.handovers++;
    return hand_over(disk(file));
}

extern "C" void kw_disk_counts(KwDiskCounts *out)
{
    if (out)
        *out = counts;
}

extern "C" KFILE *kw_disk_from_stdio(FILE *stream, int flags)
{
    if (!stream)
        return nullptr;
    auto *d = static_cast<KwDiskFile *>(sm_zalloc(sizeof(KwDiskFile)));
    if (!d) {
        std::fclose(stream);
        return nullptr;
    }
    kw_file_init(&d->head, &disk_ops, KW_CLASS_DISK);
    d->mode = (flags & KF_WRITE) ? flags & (KF_WRITE | KF_CREATE) : 0;
    d->stream = stream;
    learn_size(d);
    return &d->head;
}
