// Space of a format-8 library (module kwlib8): allocation units, directory entries and the
// commit that publishes a change.
//
// Invariants that keep the file readable at every moment:
// - The header record names the allocation table (trailer) that describes the committed state.
//   Nothing that committed state still uses is overwritten before the header is switched: a
//   unit freed since the last commit is "held" (never reused, never cut off the end of the
//   file) until the commit that frees it has switched the header. The new trailer, a grown
//   file-info table and new member content therefore always go to space that was free at the
//   last commit, or past the committed end of the file.
// - A commit writes, in order: the new trailer and the record headers of new units, then
//   flushes; then the header (generation and trailer position), and flushes; only then the
//   headers of freed units and the cut of a file that got shorter. A process that stops before
//   the header write leaves the old state intact; one that stops after it leaves the new state
//   complete (free-unit headers and the cut are not needed to read it).
// - A member's content is rewritten into a replacement unit; its directory entry, marked "size
//   pending", names the member's map slot, which the commit moves from the old unit to the new
//   one. A reader that finds the pending mark takes the size from whichever unit the committed
//   trailer names.
// - Free space at the end of the file is given back (trailer_offset moves back) only when
//   nothing committed uses it: a unit whose directory entry is already gone at once, held space
//   by a second commit right after the one that freed it (when the tail is larger than the
//   trailer; a smaller tail is kept for the next trailer to move into).
// - Space that another process's member file could still be writing is never an issue: every
//   writer holds the library's write lock for as long as it writes.
#include <cstring>
#include <vector>

#include "foundation/library/lib8_internal.h"
#include "vnt/sm_memory.h"

#define LIB_MODULE "kwlib8"

namespace lib8 {

namespace {

int remove_unit(Lib8 *l, AllocUnit *unit)
{
    int index = unit_index(l, unit);
    if (index >= 0)
        sm_vec_delete(l->units, static_cast<unsigned int>(index));
    if (unit_at(l, unit->slot) == unit)
        put<AllocUnit>(l->map, static_cast<unsigned int>(unit->slot), nullptr);
    sm_ffree(unit);
    return index;
}

// The first unit absorbs the second, which must follow it.
void absorb(Lib8 *l, AllocUnit *first, AllocUnit *second)
{
    first->length += second->length;
    first->held = first->held || second->held;
    first->header_dirty = true;
    remove_unit(l, second);
}

int write_header_of(Lib8 *l, const AllocUnit *unit)
{
    unsigned char bytes[LONG_HEADER];
    long_header(bytes, unit->type, unit->length);
    return write_at(l, unit->start, bytes, LONG_HEADER);
}

} // namespace

void long_header(unsigned char *bytes, int type, long length)
{
    std::memset(bytes, 0, LONG_HEADER);
    bytes[0] = static_cast<unsigned char>(type);
    put32(bytes + 6, static_cast<unsigned long>(length));
}

int read_at(Lib8 *l, long position, void *bytes, long n)
{
    if (n <= 0)
        return 0;
    KFILE *file = l->file;
    if (!file || kw_seek(file, position, SEEK_SET) != position) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    long got = kw_read(file, bytes, n);
    if (got < 0 || kw_error(file)) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    if (got != n) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    return 0;
}

int write_at(Lib8 *l, long position, const void *bytes, long n)
{
    if (n <= 0)
        return 0;
    KFILE *file = l->file;
    if (!file || kw_seek(file, position, SEEK_SET) != position || kw_write(file, bytes, n) != n) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    return 0;
}

int write_zeros(Lib8 *l, long position, long n)
{
    static const unsigned char zeros[4096] = {};
    while (n > 0) {
        long part = n < static_cast<long>(sizeof zeros) ? n : static_cast<long>(sizeof zeros);
        if (write_at(l, position, zeros, part) != 0)
            return -1;
        position += part;
        n -= part;
    }
    return 0;
}

bool writable(Lib8 *l)
{
    return l->file && (kw_mode(l->file) & KF_WRITE) && !l->foreign_sizes && !l->marked_read_only;
}

bool check_writable(Lib8 *l)
{
    if (writable(l))
        return true;
    LIB_FAIL(l, KLIB_ERR_READONLY);
    return false;
}

bool may_repair(Lib8 *l)
{
    if (!writable(l))
        return false;
    return !(kw_mode(l->file) & KF_LOCK) || kw_lock(l->file, LOCK_QUERY) == LOCK_WRITE;
}

int unit_index(Lib8 *l, const AllocUnit *unit)
{
    // Units are sorted by start: a binary search finds one by its start.
    unsigned int low = 0, high = l->units->size;
    while (low < high) {
        unsigned int mid = low + (high - low) / 2;
        AllocUnit *probe = at<AllocUnit>(l->units, mid);
        if (probe == unit)
            return static_cast<int>(mid);
        if (probe->start < unit->start)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

int empty_slot(Lib8 *l)
{
    for (unsigned int i = 0; i < l->map->size; i++)
        if (!at<AllocUnit>(l->map, i))
            return static_cast<int>(i);
    return -1;
}

int allocate(Lib8 *l, long n, AllocUnit **out)
{
    *out = nullptr;
    n = sm_round16(n);
    if (n <= 0 || n > MAX_FILE) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    // An exact fit first (the trailer, rewritten at every change, then alternates between two
    // places instead of splitting free space), else the first that is large enough.
    AllocUnit *found = nullptr;
    unsigned int found_index = 0;
    for (unsigned int i = 0; i < l->units->size; i++) {
        AllocUnit *unit = at<AllocUnit>(l->units, i);
        if (unit->type != UNIT_FREE || unit->held || unit->length < n)
            continue;
        if (!found || unit->length == n) {
            found = unit;
            found_index = i;
        }
        if (unit->length == n)
            break;
    }
    if (found && found->length == n) {
        found->header_dirty = true;
        *out = found;
        return 0;
    }
    int slot = empty_slot(l);
    if (slot < 0) {
        if (l->in_commit) {
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
        // A commit grows the map; the free units may change with it, so look again.
        l->commit_flags |= COMMIT_TRAILER;
        if (commit(l) != 0)
            return -1;
        if (empty_slot(l) < 0) {
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
        return allocate(l, n, out);
    }
    if (!found && l->trailer_offset + n + END_RECORD > MAX_FILE) {
        LIB_FAIL(l, KLIB_ERR_MEMORY); // offsets would not fit their 32-bit fields
        return -1;
    }
    auto *unit = static_cast<AllocUnit *>(sm_zalloc(sizeof(AllocUnit)));
    if (!unit) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    unit->type = UNIT_FREE;
    unit->slot = slot;
    if (found) {
        // Split: the found unit keeps n bytes, the new unit takes its tail.
        unit->start = found->start + n;
        unit->length = found->length - n;
        if (sm_vec_insert_ptr(l->units, unit, found_index + 1) != 0) {
            sm_ffree(unit);
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
        put<AllocUnit>(l->map, static_cast<unsigned int>(slot), unit);
        found->length = n;
        found->header_dirty = true;
        l->commit_flags |= COMMIT_TRAILER;
        *out = found;
        return write_header_of(l, unit); // inside space that was free at the last commit
    }
    unit->start = l->trailer_offset;
    unit->length = n;
    unit->header_dirty = true;
    if (sm_vec_insert_ptr(l->units, unit, l->units->size) != 0) {
        sm_ffree(unit);
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    put<AllocUnit>(l->map, static_cast<unsigned int>(slot), unit);
    l->trailer_offset += n;
    l->commit_flags |= COMMIT_TRAILER;
    *out = unit;
    if (!(l->commit_flags & COMMIT_END)) {
        // The end record at the old end stays as it is until the commit writes the new one.
        l->commit_flags |= COMMIT_END;
        return write_zeros(l, unit->start + END_RECORD, END_RECORD);
    }
    return write_header_of(l, unit);
}

int free_unit(Lib8 *l, AllocUnit *unit, bool held)
{
    unit->type = UNIT_FREE;
    unit->member = nullptr;
    unit->slack = 0;
    unit->header_dirty = true;
    unit->held = unit->held || held;
    l->commit_flags |= COMMIT_TRAILER;
    int index = unit_index(l, unit);
    if (index < 0) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    // Held space merges only with held space, so that free space stays usable meanwhile.
    if (index > 0) {
        AllocUnit *before = at<AllocUnit>(l->units, static_cast<unsigned int>(index - 1));
        if (before->type == UNIT_FREE && before->held == unit->held) {
            absorb(l, before, unit);
            unit = before;
            index--;
        }
    }
    if (static_cast<unsigned int>(index + 1) < l->units->size) {
        AllocUnit *after = at<AllocUnit>(l->units, static_cast<unsigned int>(index + 1));
        if (after->type == UNIT_FREE && after->held == unit->held)
            absorb(l, unit, after);
    }
    if (static_cast<unsigned int>(index + 1) == l->units->size) {
        if (unit->start + unit->length != l->trailer_offset) {
            LIB_FAIL(l, KLIB_ERR_FORMAT);
            return -1;
        }
        if (!unit->held) {
            l->trailer_offset = unit->start;
            l->commit_flags |= COMMIT_END | COMMIT_SHRINK;
            remove_unit(l, unit);
        }
    }
    return 0;
}

void merge_free_units(Lib8 *l, bool across_held)
{
    for (unsigned int i = 0; i + 1 < l->units->size;) {
        AllocUnit *unit = at<AllocUnit>(l->units, i);
        AllocUnit *next = at<AllocUnit>(l->units, i + 1);
        if (unit->type == UNIT_FREE && next->type == UNIT_FREE && (across_held || unit->held == next->held)) {
            absorb(l, unit, next);
            l->commit_flags |= COMMIT_TRAILER;
        } else {
            i++;
        }
    }
}

namespace {

// Free space at the end of the file that is larger than the trailer is given back: it leaves
// the tables, and the next commit writes the end record before it and cuts the file. A tail of
// the trailer's size or less is kept, for the trailer to move into at the next change.
bool trim_tail(Lib8 *l)
{
    merge_free_units(l);
    if (l->units->size == 0)
        return false;
    AllocUnit *last = at<AllocUnit>(l->units, l->units->size - 1);
    AllocUnit *trailer = unit_at(l, l->trailer_slot);
    if (last->type != UNIT_FREE || last->held || !trailer || last->length <= trailer->length ||
        last->start + last->length != l->trailer_offset)
        return false;
    l->trailer_offset = last->start;
    remove_unit(l, last);
    l->commit_flags |= COMMIT_TRAILER | COMMIT_END | COMMIT_SHRINK;
    return true;
}

int commit_once(Lib8 *l)
{
    int result = -1;
    do {
        if (l->commit_flags & COMMIT_TRAILER) {
            merge_free_units(l);
            unsigned int slots = l->map->size;
            const unsigned int units = l->units->size;
            if (units + 10 >= slots) {
                unsigned long wanted = static_cast<unsigned long>(units) * 4 / 3 + 10;
                if (wanted > MAX_MAP_SLOTS)
                    wanted = MAX_MAP_SLOTS;
                slots = static_cast<unsigned int>((sm_round16(TRAILER_FIXED + 4 * static_cast<long>(wanted)) - TRAILER_FIXED) / 4);
                if (slots > MAX_MAP_SLOTS)
                    slots = MAX_MAP_SLOTS;
                if (slots > l->map->size && sm_vec_resize(l->map, slots) != 0) {
                    LIB_FAIL(l, KLIB_ERR_MEMORY);
                    break;
                }
                slots = l->map->size;
            }
            const long size = sm_round16(TRAILER_FIXED + 4 * static_cast<long>(slots));
            AllocUnit *old = unit_at(l, l->trailer_slot);
            l->trailer_slot = NO_SLOT;
            if (old && free_unit(l, old, true) != 0)
                break;
            AllocUnit *trailer = nullptr;
            if (allocate(l, size, &trailer) != 0)
                break;
            trailer->type = UNIT_TRAILER;
            trailer->header_dirty = true;
            l->trailer_slot = trailer->slot;
            // The table being written describes the state after this commit, where held and
            // reusable free space are alike: neighbours merge, whatever their flags (the merged
            // unit stays held until the header has switched).
            merge_free_units(l, true);
            std::vector<unsigned char> bytes(static_cast<size_t>(trailer->length - LONG_HEADER), 0);
            put32(bytes.data(), static_cast<unsigned long>(l->trailer_offset));
            for (unsigned int i = 0; i < l->map->size; i++)
                if (AllocUnit *unit = at<AllocUnit>(l->map, i))
                    put32(bytes.data() + 4 + 4 * i, static_cast<unsigned long>(unit->start) | static_cast<unsigned long>(unit->type));
            if (write_at(l, trailer->start + LONG_HEADER, bytes.data(), static_cast<long>(bytes.size())) != 0)
                break;
        }
        if (l->commit_flags & (COMMIT_END | COMMIT_SHRINK)) {
            static const unsigned char end_record[END_RECORD] = {0xFF, 0, 0, END_RECORD, 0, 0};
            if (write_at(l, l->trailer_offset, end_record, END_RECORD) != 0)
                break;
        }
        bool failed = false;
        for (unsigned int i = 0; i < l->units->size && !failed; i++) {
            AllocUnit *unit = at<AllocUnit>(l->units, i);
            if (unit->type != UNIT_FREE && unit->header_dirty) {
                failed = write_header_of(l, unit) != 0;
                unit->header_dirty = false;
            }
        }
        if (failed)
            break;
        if (kw_flush(l->file) != 0) { // everything the new header names is in the file first
            LIB_FAIL_FILE(l);
            break;
        }
        AllocUnit *trailer = unit_at(l, l->trailer_slot);
        if (!trailer) {
            LIB_FAIL(l, KLIB_ERR_FORMAT);
            break;
        }
        const long generation = l->generation >= GENERATION_LIMIT || l->generation < 1 ? 1 : l->generation + 1;
        unsigned char header[8];
        put32(header, static_cast<unsigned long>(generation));
        put32(header + 4, static_cast<unsigned long>(trailer->start));
        if (write_at(l, l->payload_position, header, 8) != 0)
            break;
        if (kw_flush(l->file) != 0) {
            LIB_FAIL_FILE(l);
            break;
        }
        l->generation = generation;
        l->trailer_position = trailer->start;
        // From here on the new state is the committed one: freed space becomes reusable.
        for (unsigned int i = 0; i < l->units->size && !failed; i++) {
            AllocUnit *unit = at<AllocUnit>(l->units, i);
            if (unit->type == UNIT_FREE) {
                if (unit->header_dirty)
                    failed = write_header_of(l, unit) != 0;
                unit->header_dirty = false;
                unit->held = false;
            }
        }
        if (failed)
            break;
        if ((l->commit_flags & COMMIT_SHRINK) && kw_truncate(l->file, l->trailer_offset + END_RECORD) != 0) {
            LIB_FAIL_FILE(l);
            break;
        }
        if (kw_flush(l->file) != 0) {
            LIB_FAIL_FILE(l);
            break;
        }
        l->commit_flags = 0;
        result = 0;
    } while (false);
    return result;
}

} // namespace

int commit(Lib8 *l)
{
    if (l->error.code && l->error.code < KLIB_ERR_RECOVERABLE)
        return -1;
    if (!check_writable(l))
        return -1;
    if (l->in_commit)
        return 0;
    l->in_commit = true;
    int result = commit_once(l);
    if (result == 0 && trim_tail(l))
        result = commit_once(l);
    l->in_commit = false;
    return result;
}

void build_entry(const LibMember *member, unsigned char *entry)
{
    std::memset(entry, 0, INFO_ENTRY_SIZE);
    put16(entry, static_cast<unsigned long>(member->name_length));
    size_t stored = std::strlen(member->name);
    if (stored > STORED_NAME)
        stored = STORED_NAME;
    std::memcpy(entry + 2, member->name, stored);
    entry[34] = static_cast<unsigned char>(member->kind);
    entry[35] = static_cast<unsigned char>(member->flags & 0xFF);
    put16(entry + 36, static_cast<unsigned long>(member->unit_slot));
    put32(entry + 38, static_cast<unsigned long>(member->size));
    const LibOwnerStamp *stamps[3] = {&member->created, &member->updated, &member->reserved};
    for (int i = 0; i < 3; i++) {
        unsigned char *field = entry + 42 + 12 * i;
        std::memcpy(field, stamps[i]->name, strnlen(stamps[i]->name, 8));
        put32(field + 8, static_cast<unsigned long>(stamps[i]->time));
    }
    put32(entry + 78, static_cast<unsigned long>(member->sequence));
}

int write_entry(Lib8 *l, int info_slot)
{
    if (l->info_entry_size != INFO_ENTRY_SIZE || !check_writable(l))
        return -1;
    AllocUnit *table = unit_at(l, l->info_slot);
    if (!table || info_slot < 0 || static_cast<unsigned int>(info_slot) >= l->info->size) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    unsigned char entry[INFO_ENTRY_SIZE] = {};
    if (LibMember *member = at<LibMember>(l->info, static_cast<unsigned int>(info_slot)))
        build_entry(member, entry);
    return write_at(l, table->start + INFO_FIXED + static_cast<long>(INFO_ENTRY_SIZE) * info_slot, entry, INFO_ENTRY_SIZE);
}

int write_count(Lib8 *l)
{
    AllocUnit *table = unit_at(l, l->info_slot);
    if (!table) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    unsigned long count = 0;
    for (unsigned int i = l->info->size; i-- > 0;)
        if (at<LibMember>(l->info, i)) {
            count = i + 1;
            break;
        }
    unsigned char bytes[2];
    put16(bytes, count);
    return write_at(l, table->start + LONG_HEADER, bytes, 2);
}

int grow_info(Lib8 *l)
{
    if (!check_writable(l))
        return -1;
    const unsigned int members = l->members->size;
    const unsigned int old_slots = l->info->size;
    unsigned long count = members < old_slots ? old_slots : members < 64 ? 64 : static_cast<unsigned long>(members) * 5 / 4;
    if (count > MAX_INFO_SLOTS)
        count = MAX_INFO_SLOTS;
    const long length = sm_round16(INFO_FIXED + static_cast<long>(INFO_ENTRY_SIZE) * static_cast<long>(count));
    count = static_cast<unsigned long>((length - INFO_FIXED) / INFO_ENTRY_SIZE);
    if (count > MAX_INFO_SLOTS)
        count = MAX_INFO_SLOTS;
    if (count <= old_slots) {
        LIB_FAIL(l, KLIB_ERR_MEMORY); // the directory holds as many members as it can
        return -1;
    }
    if (sm_vec_resize(l->info, static_cast<unsigned int>(count)) != 0) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    AllocUnit *old = unit_at(l, l->info_slot);
    l->info_slot = NO_SLOT;
    if (old && free_unit(l, old, true) != 0)
        return -1;
    AllocUnit *table = nullptr;
    if (allocate(l, length, &table) != 0)
        return -1;
    table->type = UNIT_INFO;
    table->header_dirty = true;
    l->info_slot = table->slot;
    std::vector<unsigned char> bytes(static_cast<size_t>(table->length - LONG_HEADER), 0);
    unsigned long highest = 0;
    for (unsigned int i = 0; i < l->info->size; i++)
        if (LibMember *member = at<LibMember>(l->info, i)) {
            build_entry(member, bytes.data() + 2 + INFO_ENTRY_SIZE * i);
            highest = i + 1;
        }
    put16(bytes.data(), highest);
    return write_at(l, table->start + LONG_HEADER, bytes.data(), static_cast<long>(bytes.size()));
}

int write_name_part(Lib8 *l, AllocUnit *unit, const LibMember *member, bool zero_rest)
{
    const long name_length = member->name_length;
    std::vector<unsigned char> bytes(static_cast<size_t>(3 + name_length + (zero_rest ? unit->slack : 0)), 0);
    put16(bytes.data(), static_cast<unsigned long>(name_length));
    bytes[2] = static_cast<unsigned char>(unit->slack);
    std::memcpy(bytes.data() + 3, member->name, static_cast<size_t>(name_length));
    return write_at(l, unit->start + LONG_HEADER, bytes.data(), static_cast<long>(bytes.size()));
}

} // namespace lib8
