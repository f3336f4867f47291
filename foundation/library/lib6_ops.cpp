// The operations of format 6 (module kwlib6). The directory was read when the library opened and
// never changes, so refresh has nothing to do; reading a member goes straight to its content in
// the library file. Every operation that would write answers its failure with error 102: on a
// disk file the library lock already refuses writing, but a library held in a writable memory
// file reaches these operations and must not report a change it did not make.
#include "foundation/library/lib6_internal.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib6"

namespace lib6 {

namespace {

int refuse(KLIB *library)
{
    LIB_FAIL(library, KLIB_ERR_READONLY);
    return -1;
}

int capabilities(KLIB *library) { return as6(library)->cm_position ? KLIB_CAP_CM : 0; }

int refresh(KLIB *) { return 0; }

LibMember *new_member(KLIB *library, const char *)
{
    refuse(library);
    return nullptr;
}

int delete_member(KLIB *library, LibMember *) { return refuse(library); }

int begin_access(KLIB *library, MemberFile *file)
{
    if (file->mode & KF_WRITE)
        return refuse(library);
    file->length = file->member->size;
    return 0;
}

int end_access(KLIB *, MemberFile *) { return 0; }

int position(KLIB *library, LibMember *member, long offset, long *count)
{
    if (offset < 0 || offset >= member->size) {
        *count = 0;
        return 0;
    }
    if (*count > member->size - offset)
        *count = member->size - offset;
    const long target = member->unit_slot + offset;
    if (kw_seek(library->file, target, SEEK_SET) != target) {
        LIB_FAIL_FILE(library);
        return -1;
    }
    return 0;
}

int cm_text(KLIB *library, int set, char *buffer, size_t size)
{
    Lib6 *l = as6(library);
    if (set)
        return refuse(library);
    if (!l->cm_position)
        return 0;
    if (!buffer || size == 0)
        return 1;
    long n = l->cm_text_length;
    if (n > static_cast<long>(size) - 1)
        n = static_cast<long>(size) - 1;
    if (n > 0 && read_at(l, l->cm_text_at, buffer, n) != 0)
        return -1;
    buffer[n] = '\0';
    return 1;
}

int set_reservation(KLIB *library, LibMember *, const char *, long) { return refuse(library); }

int load_full_name(KLIB *, LibMember *) { return 0; } // names are read whole at open

int statistics(KLIB *library, LibStats *stats)
{
    const Lib6 *l = as6(library);
    stats->content = l->counters[CONTENT];
    stats->free_space = l->counters[NO_MEMBER];
    stats->overhead = l->counters[OVERHEAD];
    stats->directory_used = l->counters[DIRECTORY];
    stats->directory_unused = l->counters[UNUSED];
    return 0;
}

int compact(KLIB *library, KLIB *) { return refuse(library); }

long sequence(KLIB *, LibMember *) { return 0; }

int rewrite_entry(KLIB *library, LibMember *) { return refuse(library); }

} // namespace

const KLIB_OPS ops = {capabilities, free_library, refresh,        new_member, delete_member,
                      begin_access, end_access,   position,       cm_text,    set_reservation,
                      load_full_name, statistics, compact,        sequence,   rewrite_entry};

} // namespace lib6
