// The memory class of file objects (module kwmem): a file over a chunked buffer. A read-only
// memory file describes someone else's bytes and never frees them; a growable one owns its
// chunks. A memory file whose buffer was taken away or lost (memory ran out while growing)
// answers error 2 to everything but reopen.
#include <cstdio>
#include <cstring>

#include "foundation/files/kw_internal.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"

namespace {

// Serves reads and writes from the chunks of an SmBuffer, with the position kept in the object. A
// transfer asks sm_buf_at for one piece at a time and copies until the count is met. Whether the
// file may be written is not stored: mem_mode derives it from the buffer's flags, and kw_write
// checks that before mem_write runs. The buffer pointer can be null, as after kw_mem_take_buffer,
// so the transfers, seeks and size go through have_buffer first.
struct KwMemFile {
    KFILE head;
    SmBuffer *buffer;
    long position;
    int owned; // close frees the buffer
};

KwMemFile *mem(KFILE *file) { return reinterpret_cast<KwMemFile *>(file); }

// Both flags are needed; a buffer with only one of them counts as read-only.
bool growable(const SmBuffer *buffer)
{
    return buffer && (buffer->flags & (SM_BUF_GROWABLE | SM_BUF_OWN_HEADER)) ==
                         (SM_BUF_GROWABLE | SM_BUF_OWN_HEADER);
}

bool have_buffer(KwMemFile *m)
{
    if (!m->buffer)
        m->head.error = KW_ENOENT;
    return m->buffer != nullptr;
}

// With force, a buffer lent through kw_mem_from_buffer is freed too. The pointer is cleared in
// either case.
void drop_buffer(KwMemFile *m, bool force)
{
    if (m->buffer && (m->owned || force))
        sm_buf_free(m->buffer);
    m->buffer = nullptr;
}

int mem_reopen(KFILE *file, int flags)
{
    KwMemFile *m = mem(file);
    const bool write = (flags & KF_WRITE) != 0;
    if (write && (flags & KF_CREATE)) {
        // The new buffer is made before the old one is dropped, so running out of memory leaves
        // the old contents in place.
        SmBuffer *fresh = sm_buf_new();
        if (!fresh) {
            file->error = KW_ENOMEM;
            return -1;
        }
        drop_buffer(m, false);
        m->buffer = fresh;
        m->owned = 1;
    } else if (!m->buffer || (write && !growable(m->buffer))) {
        file->error = KW_EINVAL;
        return -1;
    }
    m->position = 0;
    return 0;
}

int mem_mode(KFILE *file) { return growable(mem(file)->buffer) ? KF_WRITE | KF_CREATE : 0; }

long mem_read(KFILE *file, void *buffer, long n)
{
    KwMemFile *m = mem(file);
    if (!have_buffer(m))
        return -1;
    // A position equal to length passes as the end of the file; only one beyond it is an error.
    if (m->position > m->buffer->length) {
        file->error = KW_EINVAL;
        return -1;
    }
    long got = 0;
    while (got < n) {
        long count = n - got;
        // count goes in as the bytes still wanted and comes back as what this piece holds: if 10
        // are wanted and the piece has 6, the next round asks for 4.
        char *piece = sm_buf_at(m->buffer, m->position, &count);
        if (!piece || count == 0)
            break;
        std::memcpy(static_cast<char *>(buffer) + got, piece, static_cast<size_t>(count));
        got += count;
        m->position += count;
    }
    return got;
}

long mem_write(KFILE *file, const void *data, long n)
{
    KwMemFile *m = mem(file);
    if (!have_buffer(m))
        return -1;
    if (n <= 0)
        return 0;
    // With length 100, writing 20 bytes at 90 reserves 110, while writing them at 70 overwrites in
    // place.
    if (m->position + n > m->buffer->length) {
        SmBuffer *grown = sm_buf_reserve(m->buffer, m->position + n);
        if (!grown) {
            file->error = KW_ENOMEM;
            drop_buffer(m, false);
            return -1;
        }
        m->buffer = grown;
    }
    long put = 0;
    while (put < n) {
        long count = n - put;
        char *piece = sm_buf_at(m->buffer, m->position, &count);
        if (!piece || count == 0) {
            file->error = KW_EINVAL;
            return -1;
        }
        std::memcpy(piece, static_cast<const char *>(data) + put, static_cast<size_t>(count));
        put += count;
        m->position += count;
    }
    return put;
}

long mem_seek(KFILE *file, long offset, int whence)
{
    KwMemFile *m = mem(file);
    if (!have_buffer(m))
        return -1;
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->buffer->length;
    long target = base + offset;
    if (target < 0 || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)) {
        file->error = KW_EINVAL;
        return -1;
    }
    // A target past the end is allowed: with length 50, position 60 makes a read fail with
    // KW_EINVAL, while a write of 5 bytes there reserves 65.
    m->position = target;
    return target;
}

long mem_size(KFILE *file)
{
    KwMemFile *m = mem(file);
    return have_buffer(m) ? m->buffer->length : -1;
}

int mem_lock(KFILE *, int) { return 0; }

int mem_flush(KFILE *file) { return have_buffer(mem(file)) ? 0 : -1; }

void mem_close(KFILE *file, int remove) { drop_buffer(mem(file), remove != 0); }

char *mem_name(KFILE *, char *buffer)
{
    std::snprintf(buffer, KW_NAME_MAX + 1, "*MEMORY*");
    return buffer;
}

int mem_truncate(KFILE *file, long length)
{
    KwMemFile *m = mem(file);
    if (!have_buffer(m))
        return -1;
    if (length < m->buffer->length)
        m->buffer->length = static_cast<int>(length); // chunks stay; growth zeroes them again
    // Otherwise a read after a cut would start past the end and fail. Cutting 100 to 40 moves
    // position 70 to 40.
    if (m->position > length)
        m->position = length;
    return 0;
}

int mem_same(KFILE *file, KFILE *other)
{
    SmBuffer *a = mem(file)->buffer, *b = mem(other)->buffer;
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    // Two read-only files over the same bytes can have separate buffers, so the addresses of their
    // first chunks are compared; chunk_count is tested before slots[0] is looked at.
    return !growable(a) && !growable(b) && a->chunk_count && b->chunk_count &&
           a->slots[0].address == b->slots[0].address;
}

const KFILE_OPS mem_ops = {mem_reopen, mem_mode, mem_read, mem_write, mem_seek, mem_size,
                           mem_lock, mem_flush, mem_close, mem_name, mem_truncate, mem_same};

KFILE *make(SmBuffer *buffer, int owned)
{
    auto *m = static_cast<KwMemFile *>(sm_zalloc(sizeof(KwMemFile)));
    if (!m) {
        sm_buf_free(buffer);
        return nullptr;
    }
    kw_file_init(&m->head, &mem_ops, KW_CLASS_MEMORY);
    m->buffer = buffer;
    m->owned = owned;
    return &m->head;
}

} // namespace

extern "C" KFILE *kw_mem_open_buffer(const void *address, long length)
{
    // The buffer description only reads the caller's bytes; freeing it never frees them.
    SmBuffer *buffer = sm_buf_over(const_cast<void *>(address), length);
    return buffer ? make(buffer, 1) : nullptr;
}

extern "C" KFILE *kw_mem_new(void)
{
    SmBuffer *buffer = sm_buf_new();
    return buffer ? make(buffer, 1) : nullptr;
}

extern "C" KFILE *kw_mem_from_buffer(SmBuffer *buffer)
{
    return buffer ? make(buffer, 0) : nullptr;
}

// The caller gets the buffer and the file stays open without one. It still has to be closed, and
// drop_buffer then finds nothing to free.
extern "C" SmBuffer *kw_mem_take_buffer(KFILE *file)
{
    kw_check_class(file, KW_CLASS_MEMORY);
    KwMemFile *m = mem(file);
    SmBuffer *buffer = m->buffer;
    m->buffer = nullptr;
    return buffer;
}
