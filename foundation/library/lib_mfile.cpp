// Member files (module kwlibmf): a library member opened as a KFILE of class 3, so that every
// reader and writer of the runtime reads and writes members exactly as it does disk files.
//
// Direct access goes straight between the caller and the library file, piece by piece as the
// format's position operation allows: reads of a member, and writes whose size was announced.
// Writes of unknown size go to a buffer (a memory file below MEMBER_BUFFER_LIMIT bytes, else a
// temporary file) that is committed to the library when the member file is closed.
//
// What a discard leaves: closing a writable member file with the discard flag commits nothing.
// A member that this member file created is deleted again (as a disk file opened for writing
// is removed); a member that existed before keeps its content, and a reservation that opening
// made is taken back.
//
// A member file opened by name keeps the library lock it was opened under until it closes, so
// no other process changes the library meanwhile. One opened on a record for writing keeps the
// write lock too: writing into the library without it could write into space that another
// process has just reused.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlibmf"

namespace {

MemberFile *mf(KFILE *file) { return reinterpret_cast<MemberFile *>(file); }

bool library_failed(MemberFile *m)
{
    if (!lib_in_error(m->library))
        return false;
    m->head.error = KW_EIO;
    return true;
}

void copy_library_error(MemberFile *m)
{
    KFILE *file = m->library->file;
    m->head.error = file && kw_error(file) ? kw_error(file) : KW_EIO;
}

// A temporary disk file for a buffer, named after the member's kind.
KFILE *temporary_buffer(MemberFile *m)
{
    char name[KW_NAME_MAX + 1];
    if (!kw_bin_tmp_name(name, sizeof name, m->member->kind))
        return nullptr;
    KFILE *file = kw_disk_open(name, KF_WRITE | KF_CREATE);
    if (!file)
        std::remove(name);
    return file;
}

// Direct transfers in the pieces the format allows.
long direct_read(MemberFile *m, char *buffer, long n)
{
    KLIB *library = m->library;
    long done = 0;
    while (done < n) {
        long count = n - done;
        if (library->ops->position(library, m->member, m->position, &count) != 0) {
            copy_library_error(m);
            return -1;
        }
        if (count == 0)
            break;
        long got = kw_read(library->file, buffer + done, count);
        if (got != count) {
            if (kw_error(library->file))
                LIB_FAIL_FILE(library);
            else
                LIB_FAIL(library, KLIB_ERR_FORMAT); // the library file ends inside the member
            copy_library_error(m);
            return -1;
        }
        done += got;
        m->position += got;
    }
    return done;
}

long direct_write(MemberFile *m, const char *data, long n)
{
    KLIB *library = m->library;
    if (m->position + n > m->length) {
        m->head.error = KW_EINVAL; // past the announced size
        return -1;
    }
    long done = 0;
    while (done < n) {
        long count = n - done;
        if (library->ops->position(library, m->member, m->position, &count) != 0 || count == 0) {
            if (!library->error.code)
                LIB_FAIL(library, KLIB_ERR_FORMAT);
            copy_library_error(m);
            return -1;
        }
        if (kw_write(library->file, data + done, count) != count) {
            LIB_FAIL_FILE(library);
            copy_library_error(m);
            return -1;
        }
        done += count;
        m->position += count;
        if (m->position > m->high_water)
            m->high_water = m->position;
    }
    return done;
}

// Copies the member's content into the buffer.
int load_buffer(MemberFile *m)
{
    KLIB *library = m->library;
    long offset = 0;
    for (;;) {
        long count = 1L << 20;
        if (library->ops->position(library, m->member, offset, &count) != 0)
            return -1;
        if (count == 0)
            return 0;
        if (kw_copy_bytes(library->file, m->buffer, count) != count) {
            if (kw_error(library->file))
                LIB_FAIL_FILE(library);
            else if (!kw_error(m->buffer))
                LIB_FAIL(library, KLIB_ERR_FORMAT);
            return -1;
        }
        offset += count;
    }
}

int kw_member_buffer(MemberFile *m)
{
    const bool fresh = (m->mode & KF_CREATE) != 0;
    m->buffer = fresh || m->member->size < MEMBER_BUFFER_LIMIT ? kw_mem_new() : temporary_buffer(m);
    if (!m->buffer) {
        LIB_FAIL(m->library, KLIB_ERR_MEMORY);
        return -1;
    }
    if (!fresh && (load_buffer(m) != 0 || kw_seek(m->buffer, 0, SEEK_SET) != 0)) {
        kw_close(m->buffer, 1);
        m->buffer = nullptr;
        if (!m->library->error.code)
            LIB_FAIL(m->library, KLIB_ERR_MEMORY);
        return -1;
    }
    return 0;
}

// A memory buffer that grew past the limit moves into a temporary file.
int spill_buffer(MemberFile *m)
{
    KFILE *file = temporary_buffer(m);
    if (!file)
        return -1;
    const long position = kw_seek(m->buffer, 0, SEEK_CUR);
    if (position < 0 || kw_seek(m->buffer, 0, SEEK_SET) != 0 || kw_copy_bytes(m->buffer, file, kw_size(m->buffer)) < 0 ||
        kw_seek(file, position, SEEK_SET) != position) {
        kw_close(file, 1);
        return -1;
    }
    kw_close(m->buffer, 1);
    m->buffer = file;
    return 0;
}

// Writes the buffer's content into the member: begin a direct write of its size, copy, end.
int commit_buffer(MemberFile *m)
{
    KLIB *library = m->library;
    const long size = kw_size(m->buffer);
    if (size < 0 || kw_seek(m->buffer, 0, SEEK_SET) != 0) {
        LIB_FAIL(library, KLIB_ERR_MEMORY);
        return -1;
    }
    m->length = size;
    m->position = 0;
    if (library->ops->begin_access(library, m) != 0)
        return -1;
    char piece[4096];
    long done = 0;
    int result = 0;
    while (done < size && result == 0) {
        long part = size - done < static_cast<long>(sizeof piece) ? size - done : static_cast<long>(sizeof piece);
        if (kw_read(m->buffer, piece, part) != part || direct_write(m, piece, part) != part)
            result = -1;
        done += part;
    }
    if (result != 0) {
        if (!library->error.code)
            LIB_FAIL(library, KLIB_ERR_MEMORY);
        m->discard = 1;
    }
    int ended = library->ops->end_access(library, m);
    return result == 0 ? ended : -1;
}

int member_reopen(KFILE *file, int)
{
    file->error = KW_EINVAL; // members are not reopened in another mode
    return -1;
}

int member_mode(KFILE *file)
{
    MemberFile *m = mf(file);
    return (m->mode & (KF_WRITE | KF_CREATE)) | (kw_lib_cm_active(m->library) ? 0x08 : 0);
}

long member_read(KFILE *file, void *buffer, long n)
{
    MemberFile *m = mf(file);
    if (library_failed(m))
        return -1;
    if (m->buffer) {
        long got = kw_read(m->buffer, buffer, n);
        if (got < 0)
            file->error = kw_error(m->buffer);
        return got;
    }
    return direct_read(m, static_cast<char *>(buffer), n);
}

long member_write(KFILE *file, const void *data, long n)
{
    MemberFile *m = mf(file);
    if (library_failed(m))
        return -1;
    if (!m->buffer)
        return direct_write(m, static_cast<const char *>(data), n);
    long put = kw_write(m->buffer, data, n);
    if (put < 0) {
        file->error = kw_error(m->buffer);
        return -1;
    }
    if (kw_class(m->buffer) == KW_CLASS_MEMORY && kw_size(m->buffer) > MEMBER_BUFFER_LIMIT && spill_buffer(m) != 0) {
        file->error = KW_EIO;
        return -1;
    }
    return put;
}

long member_seek(KFILE *file, long offset, int whence)
{
    MemberFile *m = mf(file);
    if (library_failed(m))
        return -1;
    if (m->buffer) {
        long at = kw_seek(m->buffer, offset, whence);
        if (at < 0)
            file->error = kw_error(m->buffer);
        return at;
    }
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->length;
    long target = base + offset;
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || target < 0 || target > m->length) {
        file->error = KW_EINVAL;
        return -1;
    }
    m->position = target;
    return target;
}

long member_size(KFILE *file)
{
    MemberFile *m = mf(file);
    if (library_failed(m))
        return -1;
    return m->buffer ? kw_size(m->buffer) : m->length;
}

int member_lock(KFILE *, int) { return 0; }

int member_flush(KFILE *file)
{
    MemberFile *m = mf(file);
    if (library_failed(m))
        return -1;
    return m->buffer ? kw_flush(m->buffer) : 0;
}

int member_truncate(KFILE *file, long length)
{
    MemberFile *m = mf(file);
    if (library_failed(m))
        return -1;
    if (!m->buffer) {
        file->error = KW_EINVAL;
        return -1;
    }
    return kw_truncate(m->buffer, length);
}

char *member_name(KFILE *file, char *buffer)
{
    MemberFile *m = mf(file);
    char library_name[KW_NAME_MAX + 1] = "(LIBNAME)";
    if (m->library->file)
        kw_lib_info(m->library, 0, library_name);
    std::string name = std::string(library_name) + "\\" + m->member->name;
    name.resize(name.size() < KW_NAME_MAX ? name.size() : KW_NAME_MAX); // cut at 255 characters
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

int member_same(KFILE *, KFILE *) { return 0; }

void member_close(KFILE *file, int remove)
{
    MemberFile *m = mf(file);
    KLIB *library = m->library;
    LibMember *member = m->member;
    const bool writing = (m->mode & KF_WRITE) != 0;
    const bool failed = lib_in_error(library);
    m->discard = remove || failed ? 1 : 0;
    if (m->buffer) {
        if (writing && !m->discard)
            commit_buffer(m);
        kw_close(m->buffer, 1);
        m->buffer = nullptr;
    } else if (writing) {
        library->ops->end_access(library, m); // a discard gives the replacement back
    }
    member->flags &= ~LM_OPEN;
    if (member->flags & LM_STALE) {
        kw_lib_member_free(member); // the directory was reloaded while it was open
    } else if (writing && remove && !lib_in_error(library)) {
        if (m->created)
            library->ops->delete_member(library, member); // frees the record
        else if (m->reserved_here)
            library->ops->set_reservation(library, member, nullptr, 0);
    }
    m->member = nullptr;
    if (m->holds_lock)
        LIB_UNLOCK(library, true);
    library->open_members--;
    lib_close_if_pending(library);
}

const KFILE_OPS member_ops = {member_reopen, member_mode,  member_read,  member_write,
                              member_seek,   member_size,  member_lock,  member_flush,
                              member_close,  member_name,  member_truncate, member_same};

bool valid_name(const char *name) { return name && *name && std::strlen(name) <= KLIB_NAME_MAX; }

} // namespace

extern "C" {

KFILE *kw_member_file_new(KLIB *library, LibMember *member, int mode, long size, int direct)
{
    if (!lib_valid(library) || !member || lib_in_error(library))
        return nullptr;
    auto *m = static_cast<MemberFile *>(sm_zalloc(sizeof(MemberFile)));
    if (!m) {
        LIB_FAIL(library, KLIB_ERR_MEMORY);
        return nullptr;
    }
    kw_file_init(&m->head, &member_ops, KW_CLASS_MEMBER);
    m->library = library;
    m->mode = mode & (KF_WRITE | KF_CREATE | MF_EXTLOCK);
    m->member = member;
    m->length = size;
    member->flags |= LM_OPEN;
    int started = direct ? library->ops->begin_access(library, m) : kw_member_buffer(m);
    if (started != 0) {
        member->flags &= ~LM_OPEN;
        if (direct && (m->mode & KF_WRITE) && member->replacement_slot != 0xFFFF) {
            m->discard = 1;
            library->ops->end_access(library, m);
        }
        m->head.magic = 0;
        sm_ffree(m);
        return nullptr;
    }
    library->open_members++;
    return &m->head;
}

KFILE *kw_lib_open_member(KLIB *library, const char *name, int mode, long size)
{
    if (!(mode & KF_WRITE))
        mode &= ~KF_CREATE;
    int kept = mode & (KF_WRITE | KF_CREATE);
    if ((mode & KF_LOCK) && (mode & KF_EXTLOCK))
        kept |= MF_EXTLOCK;
    const bool writing = (mode & KF_WRITE) != 0;
    if (size < -1)
        size = -1;
    const bool direct = !writing || size != -1;
    LibOperation operation = LIB_OPERATION(library, writing ? KLIB_LOCK_WRITE : KLIB_LOCK_READ);
    if (!operation.ok())
        return nullptr;
    KFILE *file = nullptr;
    bool created = false, reserved_here = false;
    LibMember *member = nullptr;
    do {
        member = kw_lib_find_member(library, name, nullptr);
        if (library->error.code)
            break;
        if (member) {
            if (member->flags & LM_OPEN) {
                LIB_FAIL(library, KLIB_ERR_BUSY);
                break;
            }
            if (writing) {
                const bool was_reserved = kw_lib_cm_member_state(library, member, nullptr) == 2;
                if (kw_lib_member_op_core(library, KLIB_OP_RESERVE, member, 0) != 0)
                    break;
                reserved_here = !was_reserved;
                // A check-out in private-copy mode made a copy: the user writes that.
                if (!was_reserved && (library->flags & KLIB_PRIVATE_COPIES) && kw_lib_cm_active(library)) {
                    member = kw_lib_find_member(library, name, nullptr);
                    if (!member) {
                        if (!library->error.code)
                            LIB_FAIL(library, KLIB_ERR_NOENTRY);
                        break;
                    }
                }
            }
        } else if (kept & KF_CREATE) {
            if (!valid_name(name)) {
                LIB_FAIL(library, KLIB_ERR_BADNAME);
                break;
            }
            member = library->ops->new_member(library, name);
            if (!member)
                break;
            created = true;
            if (library->flags & KLIB_PRIVATE_COPIES)
                member->flags |= LM_COPY;
            // Stamped in memory only: the member reaches the directory with its reservation and
            // its content in the one commit that ends the access. Until then this member file
            // holds the write lock, so no other process could see the reservation, and a reader
            // takes a member without content for no member anyway.
            if (kw_lib_owner_set(&member->reserved, library->user, lib_now()) != 0)
                kw_lib_owner_set(&member->reserved, nullptr, 0);
            if (member->reserved.name[0])
                library->reserved_count++;
        } else {
            LIB_FAIL(library, KLIB_ERR_NOENTRY);
            break;
        }
        file = kw_member_file_new(library, member, kept, writing ? size : member->size, direct);
    } while (false);
    if (!file) {
        if (created && member && !lib_in_error(library))
            library->ops->delete_member(library, member);
        return nullptr;
    }
    MemberFile *m = mf(file);
    m->holds_lock = operation.release() ? 1 : 0; // until the member file closes
    m->created = created ? 1 : 0;
    m->reserved_here = reserved_here ? 1 : 0;
    return file;
}

KFILE *kw_lib_open_record(KLIB *library, LibMember *member, int mode, long size, int direct)
{
    if (!lib_valid(library) || lib_in_error(library) || !member)
        return nullptr;
    if (!(mode & KF_WRITE))
        mode &= ~KF_CREATE;
    const bool writing = (mode & KF_WRITE) != 0;
    if (member->flags & LM_OPEN) {
        LIB_FAIL(library, KLIB_ERR_BUSY);
        return nullptr;
    }
    LibOperation operation = LIB_OPERATION_LOCK_ONLY(library, writing ? KLIB_LOCK_WRITE : KLIB_LOCK_READ);
    if (!operation.ok())
        return nullptr;
    KFILE *file = kw_member_file_new(library, member, mode & (KF_WRITE | KF_CREATE),
                                     writing ? size : member->size, direct || !writing);
    if (file && writing)
        mf(file)->holds_lock = operation.release() ? 1 : 0; // until the member file closes
    return file;
}

int kw_lib_put_file(KLIB *library, const char *name, KFILE *file)
{
    if (!lib_valid(library) || !file)
        return -1;
    const long position = kw_seek(file, 0, SEEK_CUR);
    const long size = kw_size(file);
    if (position < 0 || size < 0)
        return -1;
    const long length = size > position ? size - position : 0;
    KFILE *member = kw_lib_open_member(library, name, KF_WRITE | KF_CREATE, length);
    if (!member)
        return -1;
    long copied = length > 0 ? kw_copy_bytes(file, member, length) : 0;
    const bool complete = copied == length;
    kw_close(member, complete ? 0 : 1);
    return complete && !lib_in_error(library) ? 0 : -1;
}

int kw_lib_get_file(KLIB *library, const char *name, KFILE *file)
{
    if (!lib_valid(library) || !file)
        return -1;
    KFILE *member = kw_lib_open_member(library, name, 0, -1);
    if (!member)
        return -1;
    int result = kw_copy_file(member, file);
    kw_close(member, 0);
    return result == 0 && !lib_in_error(library) ? 0 : -1;
}

int kw_lib_copy_member(KLIB *library, LibMember *member, const char *path, int direction)
{
    if (!lib_valid(library) || !member || !path)
        return -1;
    errno = 0;
    KFILE *outside = kw_disk_open(path, direction ? 0 : KF_WRITE | KF_CREATE);
    if (!outside) {
        lib_record(library, KLIB_ERR_FILE, errno ? errno : KW_EIO, LIB_MODULE, __LINE__);
        return -1;
    }
    KFILE *inside = direction ? kw_member_file_new(library, member, KF_WRITE, kw_size(outside), 1)
                              : kw_member_file_new(library, member, 0, member->size, 1);
    if (!inside) {
        kw_close(outside, direction ? 0 : 1);
        return -1;
    }
    int result = direction ? kw_copy_file(outside, inside) : kw_copy_file(inside, outside);
    kw_close(inside, direction && result != 0 ? 1 : 0);
    kw_close(outside, 0);
    return lib_in_error(library) ? -1 : result;
}

KLIB *kw_member_lib(KFILE *file)
{
    if (!file || file->magic != KFILE_MAGIC || file->cid != KW_CLASS_MEMBER)
        return nullptr;
    return mf(file)->library;
}

} // extern "C"
