// The operations of format 8 (module kwlib8): members, their content, reservations, the
// configuration-management text, statistics and compaction. Every change ends with a commit
// (lib8_space.cpp; a new member's with the step that follows it); content is written into a
// replacement unit and switched over by the commit.
#include <cstring>
#include <vector>

#include "foundation/library/lib8_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib8"

namespace lib8 {

namespace {

int capabilities(KLIB *library)
{
    Lib8 *l = as8(library);
    int caps = l->foreign_sizes ? 0 : KLIB_CAP_FORMAT_WRITES;
    if (writable(l))
        caps |= KLIB_CAP_WRITABLE;
    if (l->cm_slot != NO_SLOT)
        caps |= KLIB_CAP_CM;
    return caps;
}

int refresh(KLIB *library) { return load(as8(library)); }

void stamp_with_runtime_user(LibOwnerStamp *stamp, long time)
{
    const char *user = sm_user_name();
    if (kw_lib_owner_set(stamp, user, time) != 0)
        kw_lib_owner_set(stamp, nullptr, 0); // a longer name leaves the stamp empty
}

int full_name(KLIB *library, LibMember *member)
{
    return (member->flags & LM_FULL_NAME) ? 0 : library->ops->load_full_name(library, member);
}

LibMember *new_member(KLIB *library, const char *name)
{
    Lib8 *l = as8(library);
    if (!check_writable(l))
        return nullptr;
    if (!name || !*name || std::strlen(name) > KLIB_NAME_MAX) {
        LIB_FAIL(l, KLIB_ERR_BADNAME);
        return nullptr;
    }
    // An empty slot, preferably one whose entry lies within one sector: that entry is written
    // in one piece, while one across two sectors needs a flush between its parts.
    int slot = -1;
    for (int round = 0; round < 2 && slot < 0; round++) {
        for (unsigned int i = 0; i < l->info->size && slot < 0; i++)
            if (!at<LibMember>(l->info, i) && !entry_straddles(l, static_cast<int>(i)))
                slot = static_cast<int>(i);
        for (unsigned int i = 0; i < l->info->size && slot < 0; i++)
            if (!at<LibMember>(l->info, i))
                slot = static_cast<int>(i);
        if (slot < 0 && (round == 1 || grow_info(l) != 0))
            break;
    }
    if (slot < 0) {
        if (!l->error.code)
            LIB_FAIL(l, KLIB_ERR_MEMORY); // the directory cannot take another member
        return nullptr;
    }
    auto *member = static_cast<LibMember *>(sm_zalloc(sizeof(LibMember)));
    char *copy = member ? sm_strdup(name) : nullptr;
    if (!copy) {
        sm_ffree(member);
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return nullptr;
    }
    const long now = lib_now();
    member->kind = LM_KIND_NONE;
    member->name = copy;
    stamp_with_runtime_user(&member->created, now);
    stamp_with_runtime_user(&member->updated, now);
    member->info_slot = slot;
    member->flags = LM_NEW | LM_FULL_NAME;
    member->name_length = static_cast<int>(std::strlen(name));
    member->unit_slot = NO_SLOT;
    member->replacement_slot = NO_SLOT;
    put<LibMember>(l->info, static_cast<unsigned int>(slot), member);
    if (lib_insert_member(l, member) != 0) {
        put<LibMember>(l->info, static_cast<unsigned int>(slot), nullptr);
        kw_lib_member_free(member);
        return nullptr;
    }
    AllocUnit *unit = nullptr;
    if (allocate(l, NAME_PART + member->name_length, &unit, true) != 0)
        return nullptr; // the library is blocked; its tables still own the member
    unit->type = UNIT_MEMBER;
    unit->member = member;
    unit->slack = static_cast<int>(unit->length - NAME_PART - member->name_length);
    mark_dirty(l, unit);
    member->unit_slot = unit->slot;
    // Not committed here: every caller's next step (the content written through the member
    // file that created it, the reservation, or for kw_lib_new_member the entry rewritten)
    // commits, and one commit costs two flushes. Until then the entry names a slot the
    // committed table leaves empty: a reader drops it.
    if (write_name_part(l, unit, member, true) != 0 || write_entry(l, slot) != 0 || write_count(l) != 0)
        return nullptr;
    return member;
}

int delete_member(KLIB *library, LibMember *member)
{
    Lib8 *l = as8(library);
    if (!check_writable(l))
        return -1;
    if (member->flags & LM_STALE) {
        LIB_FAIL(l, KLIB_ERR_BUSY);
        return -1;
    }
    if (member->reserved.name[0] && l->reserved_count > 0)
        l->reserved_count--;
    if (member->info_slot >= 0 && static_cast<unsigned int>(member->info_slot) < l->info->size &&
        at<LibMember>(l->info, static_cast<unsigned int>(member->info_slot)) == member)
        put<LibMember>(l->info, static_cast<unsigned int>(member->info_slot), nullptr);
    sm_vec_remove_ptr(l->members, member);
    // The entry is emptied first. Its unit is held like any space freed by a change: until the
    // commit is on disk the committed table still names it, and a cut that loses the emptied
    // entry must find the content still there.
    int result = write_entry(l, member->info_slot) == 0 && write_count(l) == 0 ? 0 : -1;
    for (int slot : {member->unit_slot, member->replacement_slot}) {
        AllocUnit *unit = unit_at(l, slot);
        if (unit && unit->member == member) {
            unit->member = nullptr;
            if (result == 0 && free_unit(l, unit, true) != 0)
                result = -1;
        }
    }
    if (member->flags & LM_OPEN)
        member->flags |= LM_STALE; // the member file closing now frees it
    else
        kw_lib_member_free(member);
    return result == 0 ? commit(l) : -1;
}

// The unit of a member that a member file has just created: it holds only the name, and no
// commit has named it yet. Its first content needs no unit beside it: nothing committed uses
// its space, so the content takes it (or its place), and the one commit at the end of the
// access publishes the member with its reservation and its content.
AllocUnit *unpublished_name_unit(Lib8 *l, LibMember *member)
{
    AllocUnit *unit = unit_at(l, member->unit_slot);
    if (!unit || unit->type != UNIT_MEMBER || unit->member != member || member->kind != LM_KIND_NONE ||
        member->size != 0 || member->replacement_slot != NO_SLOT || !slot_free_when_committed(l, member->unit_slot))
        return nullptr;
    return unit;
}

int begin_access(KLIB *library, MemberFile *file)
{
    Lib8 *l = as8(library);
    LibMember *member = file->member;
    if (member->flags & LM_STALE) {
        LIB_FAIL(l, KLIB_ERR_BUSY); // the directory changed under this member file
        return -1;
    }
    if (!(file->mode & KF_WRITE)) {
        file->length = member->size;
        return 0;
    }
    if (!check_writable(l) || full_name(l, member) != 0)
        return -1;
    if (file->length < 0)
        file->length = 0;
    const long needed = NAME_PART + member->name_length + file->length;
    AllocUnit *unit = nullptr;
    AllocUnit *name_unit = unpublished_name_unit(l, member);
    if (name_unit && name_unit == at<AllocUnit>(l->units, l->units->size - 1)) {
        // It ends the file: its content grows it in place.
        const long length = sm_round16(needed);
        if (needed > MAX_FILE || name_unit->start + length + END_RECORD > MAX_FILE) {
            LIB_FAIL(l, KLIB_ERR_MEMORY); // offsets would not fit their 32-bit fields
            return -1;
        }
        name_unit->length = length;
        l->trailer_offset = name_unit->start + length;
        l->commit_flags |= COMMIT_TRAILER | COMMIT_END;
        member->unit_slot = NO_SLOT;
        unit = name_unit;
    } else {
        long keep = 0;
        if (name_unit) {
            // Elsewhere it is given back first, so that the content may take its place. A
            // split leaves no gap smaller than the allocation table: such a gap just before
            // the table at the end of the file would make the next change give the file's
            // tail back with a second commit, and it takes nothing but the smallest members.
            name_unit->member = nullptr;
            member->unit_slot = NO_SLOT;
            if (free_unit(l, name_unit, false) != 0)
                return -1;
            if (AllocUnit *trailer = unit_at(l, l->trailer_slot))
                keep = trailer->length;
        }
        if (allocate(l, needed, &unit, true, keep) != 0)
            return -1;
    }
    unit->type = UNIT_MEMBER;
    unit->member = member;
    unit->slack = static_cast<int>(unit->length - needed);
    mark_dirty(l, unit);
    member->replacement_slot = unit->slot;
    file->high_water = 0;
    return write_name_part(l, unit, member, false);
}

int end_access(KLIB *library, MemberFile *file)
{
    Lib8 *l = as8(library);
    LibMember *member = file->member;
    if (!(file->mode & KF_WRITE) || member->replacement_slot == NO_SLOT)
        return 0;
    if (member->flags & LM_STALE) {
        LIB_FAIL(l, KLIB_ERR_BUSY);
        return -1;
    }
    AllocUnit *unit = unit_at(l, member->replacement_slot);
    if (!unit || unit->member != member) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    if (file->discard || l->error.code) {
        // Nothing on disk names the replacement: give its space back, keep the old content.
        member->replacement_slot = NO_SLOT;
        if (free_unit(l, unit, false) != 0)
            return -1;
        return l->error.code ? -1 : commit(l);
    }
    const long length = file->length;
    const long content = unit->start + NAME_PART + member->name_length;
    // Bytes the writer never wrote are zeros, not whatever the reused space held before.
    if (file->high_water < length && write_zeros(l, content + file->high_water, length - file->high_water) != 0)
        return -1;
    if (write_zeros(l, content + length, unit->slack) != 0)
        return -1;
    unsigned char first[LIB_KIND_PROBE] = {};
    const long n = length < LIB_KIND_PROBE ? length : LIB_KIND_PROBE;
    if (read_at(l, content, first, n) != 0)
        return -1;
    const int kind = lib_content_kind(first, n);

    // The member's map slot now designates the new unit; the old one becomes held free space.
    AllocUnit *old = unit_at(l, member->unit_slot);
    const int replacement_slot = unit->slot;
    if (old) {
        put<AllocUnit>(l->map, static_cast<unsigned int>(member->unit_slot), unit);
        put<AllocUnit>(l->map, static_cast<unsigned int>(replacement_slot), old);
        unit->slot = member->unit_slot;
        old->slot = replacement_slot;
        old->member = nullptr;
        if (free_unit(l, old, true) != 0)
            return -1;
    } else {
        member->unit_slot = replacement_slot;
    }
    member->replacement_slot = NO_SLOT;
    // Before the commit the entry only gains the "size pending" mark (one byte): it keeps the
    // old size and kind, which the committed table still backs, and a reader that finds the
    // mark takes size and kind from whichever unit the table it reads names.
    member->flags |= LM_SIZE_PENDING;
    // A reader takes a pending entry of a member without content (kind 255) whose unit holds
    // nothing for one that never received content, and drops it: empty first content says so
    // at once (either unit then reads as the empty member).
    if (member->kind == LM_KIND_NONE && length == 0)
        member->kind = kind;
    if (write_entry(l, member->info_slot) != 0 || commit(l) != 0)
        return -1;
    // Committed: the entry now states the new size and kind and loses the mark. It is not
    // flushed here (with the mark or without it, it reads the same); the next flush takes it.
    member->size = length;
    member->kind = kind;
    stamp_with_runtime_user(&member->updated, lib_now());
    member->flags &= ~LM_SIZE_PENDING;
    member->sequence = l->generation;
    return write_entry(l, member->info_slot);
}

int position(KLIB *library, LibMember *member, long offset, long *count)
{
    Lib8 *l = as8(library);
    if (member->flags & LM_STALE) {
        LIB_FAIL(l, KLIB_ERR_BUSY);
        return -1;
    }
    const bool writing = member->replacement_slot != NO_SLOT;
    AllocUnit *unit = unit_at(l, writing ? member->replacement_slot : member->unit_slot);
    if (!unit || unit->type != UNIT_MEMBER) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    const long capacity = unit->length - member->name_length - unit->slack - NAME_PART;
    if (!writing && capacity != member->size) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    if (offset < 0 || offset >= capacity) {
        *count = 0;
        return 0;
    }
    const long target = unit->start + NAME_PART + member->name_length + offset;
    if (kw_seek(l->file, target, SEEK_SET) != target) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    if (*count > capacity - offset)
        *count = capacity - offset;
    return 0;
}

int cm_text(KLIB *library, int set, char *buffer, size_t size)
{
    Lib8 *l = as8(library);
    if (!set) {
        AllocUnit *unit = unit_at(l, l->cm_slot);
        if (!unit)
            return 0;
        if (!buffer || size == 0)
            return 1;
        long n = unit->length - LONG_HEADER;
        if (n > static_cast<long>(size) - 1)
            n = static_cast<long>(size) - 1;
        if (read_at(l, unit->start + LONG_HEADER, buffer, n) != 0)
            return -1;
        buffer[n] = '\0';
        return 1;
    }
    if (!check_writable(l))
        return -1;
    if (l->reserved_count > 0) {
        LIB_FAIL(l, KLIB_ERR_RESERVED);
        return -1;
    }
    AllocUnit *fresh = nullptr;
    if (buffer) {
        const long length = static_cast<long>(std::strlen(buffer));
        if (allocate(l, LONG_HEADER + length, &fresh) != 0)
            return -1;
        fresh->type = UNIT_CM;
        mark_dirty(l, fresh);
        if (write_at(l, fresh->start + LONG_HEADER, buffer, length) != 0 ||
            write_zeros(l, fresh->start + LONG_HEADER + length, fresh->length - LONG_HEADER - length) != 0)
            return -1;
    }
    AllocUnit *old = unit_at(l, l->cm_slot);
    l->cm_slot = NO_SLOT;
    if (old && free_unit(l, old, true) != 0)
        return -1;
    l->flags &= ~KLIB_PRIVATE_COPIES;
    if (fresh) {
        l->cm_slot = fresh->slot;
        if ((l->format_word & 0xFF) && !(l->user_state & 0x04))
            l->flags |= KLIB_PRIVATE_COPIES;
    }
    return commit(l);
}

int set_reservation(KLIB *library, LibMember *member, const char *name, long time)
{
    Lib8 *l = as8(library);
    if (!check_writable(l))
        return -1;
    const bool had = member->reserved.name[0] != '\0';
    if (kw_lib_owner_set(&member->reserved, name, time) != 0)
        kw_lib_owner_set(&member->reserved, nullptr, 0);
    const bool has = member->reserved.name[0] != '\0';
    l->reserved_count += (has ? 1 : 0) - (had ? 1 : 0);
    if (l->reserved_count < 0)
        l->reserved_count = 0;
    if (write_entry(l, member->info_slot) != 0)
        return -1;
    return commit(l);
}

int load_full_name(KLIB *library, LibMember *member)
{
    Lib8 *l = as8(library);
    if (member->name_length <= STORED_NAME || (member->flags & LM_FULL_NAME))
        return 0;
    AllocUnit *unit = unit_at(l, member->unit_slot);
    const long length = member->name_length;
    if (!unit || unit->type != UNIT_MEMBER || NAME_PART + length > unit->length) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    auto *name = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (!name) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    if (read_at(l, unit->start + NAME_PART, name, length) != 0) {
        sm_ffree(name);
        return -1;
    }
    name[length] = '\0';
    if (static_cast<long>(std::strlen(name)) != length || std::strncmp(name, member->name, STORED_NAME) != 0) {
        sm_ffree(name);
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    lib_member_rename(member, name);
    member->flags |= LM_FULL_NAME;
    return 0;
}

int statistics(KLIB *library, LibStats *stats)
{
    Lib8 *l = as8(library);
    *stats = LibStats{};
    for (unsigned int i = 0; i < l->members->size; i++)
        stats->content += at<LibMember>(l->members, i)->size;
    if (AllocUnit *unit = unit_at(l, l->cm_slot)) {
        unsigned char tail[16];
        if (read_at(l, unit->start + unit->length - 16, tail, 16) != 0)
            return -1;
        long zeros = 0;
        while (zeros < 16 && tail[15 - zeros] == 0)
            zeros++;
        stats->content += unit->length - LONG_HEADER - zeros;
    }
    for (unsigned int i = 0; i < l->units->size; i++) {
        AllocUnit *unit = at<AllocUnit>(l->units, i);
        if (unit->type == UNIT_FREE)
            stats->free_space += unit->length;
    }
    for (unsigned int i = 0; i < l->map->size; i++)
        (at<AllocUnit>(l->map, i) ? stats->directory_used : stats->directory_unused) += l->unit_entry_size;
    for (unsigned int i = 0; i < l->info->size; i++)
        (at<LibMember>(l->info, i) ? stats->directory_used : stats->directory_unused) += l->info_entry_size;
    stats->overhead = l->trailer_offset + END_RECORD - stats->content - stats->free_space -
                      stats->directory_used - stats->directory_unused;
    return 0;
}

int copy_range(Lib8 *from, long from_start, Lib8 *to, long to_start, long n)
{
    if (kw_seek(from->file, from_start, SEEK_SET) != from_start) {
        LIB_FAIL_FILE(from);
        return -1;
    }
    if (kw_seek(to->file, to_start, SEEK_SET) != to_start) {
        LIB_FAIL_FILE(to);
        return -1;
    }
    if (kw_copy_bytes(from->file, to->file, n) != n) {
        if (kw_error(from->file))
            LIB_FAIL_FILE(from);
        else if (kw_error(to->file))
            LIB_FAIL_FILE(to);
        else
            LIB_FAIL(from, KLIB_ERR_FORMAT);
        return -1;
    }
    return 0;
}

int compact(KLIB *library, KLIB *target_library)
{
    Lib8 *source = as8(library);
    if (target_library->ops != &ops) {
        LIB_FAIL(target_library, KLIB_ERR_READONLY);
        return -1;
    }
    Lib8 *target = as8(target_library);
    if (lib_refresh(source) != 0)
        return -1;
    LibOperation operation = LIB_OPERATION(target, KLIB_LOCK_WRITE);
    if (!operation.ok() || !check_writable(target))
        return -1;
    if (target->open_members > 0) {
        LIB_FAIL(target, KLIB_ERR_BUSY);
        return -1;
    }
    std::vector<AllocUnit *> moved;
    unsigned int member_units = 0;
    for (unsigned int i = 0; i < source->units->size; i++) {
        AllocUnit *unit = at<AllocUnit>(source->units, i);
        if (unit->type == UNIT_MEMBER)
            moved.insert(moved.begin() + member_units++, unit);
        else if (unit->type == UNIT_CM)
            moved.push_back(unit);
    }
    const long slots = static_cast<long>(moved.size()) + 2;
    const long info_length = sm_round16(INFO_FIXED + INFO_ENTRY_SIZE * static_cast<long>(member_units ? member_units : 1));
    const long trailer_length = sm_round16(TRAILER_FIXED + 4 * slots);
    const long info_start = target->header_end;
    const long trailer_start = info_start + info_length;
    std::vector<long> starts;
    long end = trailer_start + trailer_length;
    for (AllocUnit *unit : moved) {
        starts.push_back(end);
        end += unit->length;
    }
    if (end + END_RECORD > MAX_FILE) {
        LIB_FAIL(target, KLIB_ERR_MEMORY);
        return -1;
    }
    std::vector<unsigned char> table(static_cast<size_t>(info_length), 0);
    long_header(table.data(), UNIT_INFO, info_length);
    put16(table.data() + LONG_HEADER, member_units);
    for (unsigned int i = 0; i < member_units; i++) {
        LibMember copy = *moved[i]->member;
        copy.unit_slot = static_cast<int>(i + 2);
        copy.flags &= ~LM_SIZE_PENDING;
        build_entry(&copy, table.data() + INFO_FIXED + INFO_ENTRY_SIZE * i);
    }
    std::vector<unsigned char> trailer(static_cast<size_t>(trailer_length), 0);
    long_header(trailer.data(), UNIT_TRAILER, trailer_length);
    put32(trailer.data() + LONG_HEADER, static_cast<unsigned long>(end));
    put32(trailer.data() + TRAILER_FIXED, static_cast<unsigned long>(info_start | UNIT_INFO));
    put32(trailer.data() + TRAILER_FIXED + 4, static_cast<unsigned long>(trailer_start | UNIT_TRAILER));
    for (size_t i = 0; i < moved.size(); i++)
        put32(trailer.data() + TRAILER_FIXED + 4 * (i + 2), static_cast<unsigned long>(starts[i] | moved[i]->type));
    if (write_at(target, info_start, table.data(), info_length) != 0 ||
        write_at(target, trailer_start, trailer.data(), trailer_length) != 0)
        return -1;
    bool failed = false;
    for (size_t i = 0; i < moved.size() && !failed; i++)
        failed = copy_range(source, moved[i]->start, target, starts[i], moved[i]->length) != 0;
    if (failed)
        return -1;
    static const unsigned char end_record[END_RECORD] = {0xFF, 0, 0, END_RECORD, 0, 0};
    if (write_at(target, end, end_record, END_RECORD) != 0)
        return -1;
    if (kw_truncate(target->file, end + END_RECORD) != 0) {
        LIB_FAIL_FILE(target);
        return -1;
    }
    if (flush_file(target) != 0)
        return -1;
    // The header last: until it is written the target still describes its old state.
    const long generation = target->generation >= GENERATION_LIMIT || target->generation < 1 ? 1 : target->generation + 1;
    unsigned char header[8];
    put32(header, static_cast<unsigned long>(generation));
    put32(header + 4, static_cast<unsigned long>(trailer_start));
    if (write_at(target, target->payload_position, header, 8) != 0)
        return -1;
    if (flush_file(target) != 0)
        return -1;
    // The target reads its new directory from the file at its next refresh.
    target->loaded = false;
    target->flags &= ~KLIB_DIR_VALID;
    return 0;
}

long sequence(KLIB *library, LibMember *member) { return member ? member->sequence : as8(library)->generation; }

int rewrite_entry(KLIB *library, LibMember *member)
{
    Lib8 *l = as8(library);
    if (!check_writable(l) || write_entry(l, member->info_slot) != 0)
        return -1;
    return commit(l);
}

} // namespace

const KLIB_OPS ops = {capabilities, free_library, refresh,       new_member,      delete_member,
                      begin_access, end_access,   position,      cm_text,         set_reservation,
                      load_full_name, statistics, compact,       sequence,        rewrite_entry};

} // namespace lib8
