// Space of a format-8 library (module kwlib8): allocation units, directory entries and the
// commit that publishes a change.
//
// What must survive: a process that stops anywhere, and a power cut, where every write since
// the last flush may or may not have reached the disk, 512-byte sector by sector, each sector
// as of some moment since that flush. After either, the library opens and every member holds
// its content from before the change in flight or from after it.
//
// A commit writes, in this order:
//  1. (before it) the change's new units: member content with its name part, a grown
//     file-info table, the configuration-management text; and the directory entries it
//     changes, in place (see below);
//  2. the new allocation table (trailer) into free space, the end record where the file grew,
//     the record headers of the new units; then flush (commit to disk);
//  3. the header record's generation and trailer position (8 bytes in the first sector: one
//     sector write); then flush. The change is committed and durable;
//  4. the record headers of freed units, and the cut of a file that got shorter. Nothing reads
//     them to find the new state; the next flush takes them.
// Space that the committed table uses (a deleted or rewritten member's unit, the old trailer,
// the old file-info table) is "held" from the moment it is freed until step 3 is on disk: never
// reused, never cut off. So every write of steps 1-2 lands in space free in the committed state,
// past its end, or in a directory entry.
//
// Directory entries are the only structure the committed state uses that is written in place.
// - A new member's entry names a map slot that the committed table leaves empty or free (member
//   units never take a slot it uses otherwise); until the commit a reader finds that slot empty
//   or free and drops the entry as stale (and clears it when write-locked). So a member that
//   a member file creates needs one commit: its entry names the unit of its first content
//   (before the commit a slot the committed table leaves empty or free), and carries its
//   reservation and, marked "size pending", "no content yet" until the commit is on disk.
// - A deleted member's entry is emptied before the commit; a reader of the old table then finds
//   its unit unclaimed and takes it for free space.
// - A rewritten member's entry only gains the "size pending" mark before the commit, keeping
//   the old size and kind; a reader of a pending entry takes size and kind from the unit the
//   table it reads names (the old or the new content). After the commit the entry gets the new
//   size and kind and loses the mark.
// - An entry (82 bytes) may lie across two sectors. write_entry_bytes writes it in one piece
//   when a cut that keeps either part with the other part's old bytes still reads as the old or
//   the new entry; otherwise it writes the safe part first and flushes before the other. Empty
//   file-info slots that lie in one sector are taken first for new members.
// A reader therefore never meets a torn entry, and treats an entry that the committed table
// does not back (its slot empty or free) as not yet committed.
//
// Free space at the end of the file is given back (trailer_offset moves back) only when
// nothing committed uses it: a unit whose directory entry is already gone at once, held space
// by a second commit right after the one that freed it (when the tail is larger than the
// trailer; a smaller tail is kept for the next trailer to move into).
// Space that another process's member file could still be writing is never an issue: every
// writer holds the library's write lock for as long as it writes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/library/lib8_internal.h"
#include "vnt/sm_memory.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib8"

namespace lib8 {

namespace {

void unlist_free(Lib8 *l, AllocUnit *unit) { l->free_units.erase({unit->length, unit->start, unit}); }

int remove_unit(Lib8 *l, AllocUnit *unit)
{
    unlist_free(l, unit);
    std::erase(l->dirty_units, unit);
    std::erase(l->merge_candidates, unit);
    int index = unit_index(l, unit);
    if (index >= 0)
        sm_vec_delete(l->units, static_cast<unsigned int>(index));
    if (unit_at(l, unit->slot) == unit) {
        put<AllocUnit>(l->map, static_cast<unsigned int>(unit->slot), nullptr);
        l->empty_hint = std::min(l->empty_hint, static_cast<unsigned int>(unit->slot));
    }
    release_unit(l, unit);
    return index;
}

// The first unit absorbs the second, which must follow it.
void absorb(Lib8 *l, AllocUnit *first, AllocUnit *second)
{
    unlist_free(l, first);
    first->length += second->length;
    if (!l->space_index_stale)
        l->free_units.insert({first->length, first->start, first});
    first->held = first->held || second->held;
    mark_dirty(l, first);
    remove_unit(l, second);
}

} // namespace

void release_unit(Lib8 *l, AllocUnit *unit)
{
    const AllocUnit *block = l->loaded_units;
    if (!block || unit < block || unit >= block + l->loaded_unit_count)
        sm_ffree(unit);
}

namespace {

int write_header_of(Lib8 *l, const AllocUnit *unit)
{
    unsigned char bytes[LONG_HEADER];
    long_header(bytes, unit->type, unit->length);
    return write_at(l, unit->start, bytes, LONG_HEADER);
}

// Builds the free and dirty lists from the units when a load left them stale.
void index_space(Lib8 *l)
{
    if (!l->space_index_stale)
        return;
    l->free_units.clear();
    l->dirty_units.clear();
    l->merge_candidates.clear();
    for (unsigned int i = 0; i < l->units->size; i++) {
        AllocUnit *unit = at<AllocUnit>(l->units, i);
        if (unit->type == UNIT_FREE) {
            l->free_units.insert({unit->length, unit->start, unit});
            l->merge_candidates.push_back(unit);
        }
        if (unit->header_dirty)
            l->dirty_units.push_back(unit);
    }
    l->space_index_stale = false;
}

} // namespace

void mark_dirty(Lib8 *l, AllocUnit *unit)
{
    if (!unit->header_dirty && !l->space_index_stale)
        l->dirty_units.push_back(unit);
    unit->header_dirty = true;
}

void mark_free(Lib8 *l, AllocUnit *unit)
{
    if (l->space_index_stale)
        return;
    l->free_units.insert({unit->length, unit->start, unit});
    l->merge_candidates.push_back(unit);
}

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

int flush_file(Lib8 *l)
{
    if (!l->file || kw_disk_commit(l->file) != 0) {
        LIB_FAIL_FILE(l);
        return -1;
    }
    l->unflushed_entries.clear();
    return 0;
}

void note_committed(Lib8 *l)
{
    l->committed_types.assign(l->map->size, 0);
    for (unsigned int i = 0; i < l->map->size; i++)
        if (AllocUnit *unit = at<AllocUnit>(l->map, i))
            l->committed_types[i] = static_cast<unsigned char>(unit->type);
}

bool slot_free_when_committed(Lib8 *l, int slot)
{
    const size_t index = static_cast<size_t>(slot);
    return slot >= 0 && (index >= l->committed_types.size() || l->committed_types[index] == 0 ||
                         l->committed_types[index] == UNIT_FREE);
}

namespace {

// A member unit may take this slot: the committed table leaves it empty or free there.
bool member_slot_safe(Lib8 *l, int slot) { return slot_free_when_committed(l, slot); }

int safe_empty_slot(Lib8 *l)
{
    for (unsigned int i = l->empty_hint; i < l->map->size; i++)
        if (!at<AllocUnit>(l->map, i) && member_slot_safe(l, static_cast<int>(i)))
            return static_cast<int>(i);
    return -1;
}

bool has_empty_slots(Lib8 *l, int wanted)
{
    for (unsigned int i = l->empty_hint; i < l->map->size && wanted > 0; i++)
        wanted -= at<AllocUnit>(l->map, i) == nullptr;
    return wanted <= 0;
}

} // namespace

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
    for (unsigned int i = l->empty_hint; i < l->map->size; i++)
        if (!at<AllocUnit>(l->map, i)) {
            l->empty_hint = i;
            return static_cast<int>(i);
        }
    l->empty_hint = l->map->size;
    return -1;
}

int allocate_unit(Lib8 *l, long n, AllocUnit **out, long keep);

int allocate(Lib8 *l, long n, AllocUnit **out, bool for_member, long keep)
{
    *out = nullptr;
    n = sm_round16(n);
    if (n <= 0 || n > MAX_FILE) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    if (for_member && !l->in_commit && (safe_empty_slot(l) < 0 || !has_empty_slots(l, 2))) {
        // After a commit every empty slot is safe (and the map has grown when it was full).
        l->commit_flags |= COMMIT_TRAILER;
        if (commit(l) != 0)
            return -1;
    }
    if (allocate_unit(l, n, out, keep) != 0)
        return -1;
    AllocUnit *unit = *out;
    if (for_member && !member_slot_safe(l, unit->slot)) {
        const int slot = safe_empty_slot(l);
        if (slot < 0) {
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
        put<AllocUnit>(l->map, static_cast<unsigned int>(unit->slot), nullptr);
        l->empty_hint = std::min(l->empty_hint, static_cast<unsigned int>(unit->slot));
        put<AllocUnit>(l->map, static_cast<unsigned int>(slot), unit);
        unit->slot = slot;
        l->commit_flags |= COMMIT_TRAILER;
    }
    return 0;
}

int allocate_unit(Lib8 *l, long n, AllocUnit **out, long keep)
{
    // An exact fit first (the trailer, rewritten at every change, then alternates between two
    // places instead of splitting free space), else the first that is large enough (and leaves
    // at least `keep` bytes free when it is split).
    index_space(l);
    AllocUnit *found = nullptr;
    for (auto it = l->free_units.lower_bound({n, 0, nullptr}); it != l->free_units.end() && it->length == n; ++it)
        if (!it->unit->held) {
            found = it->unit;
            break;
        }
    if (!found) // the first that is large enough, by place
        for (auto it = l->free_units.lower_bound({n + (keep > 0 ? keep : 1), 0, nullptr}); it != l->free_units.end(); ++it)
            if (!it->unit->held && (!found || it->start < found->start))
                found = it->unit;
    if (found && found->length == n) {
        unlist_free(l, found); // handed out
        mark_dirty(l, found);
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
        return allocate_unit(l, n, out, keep);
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
        const int found_index = unit_index(l, found);
        if (found_index < 0 || sm_vec_insert_ptr(l->units, unit, static_cast<unsigned int>(found_index) + 1) != 0) {
            sm_ffree(unit);
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
        put<AllocUnit>(l->map, static_cast<unsigned int>(slot), unit);
        unlist_free(l, found); // handed out, its tail stays free
        mark_free(l, unit);
        found->length = n;
        mark_dirty(l, found);
        l->commit_flags |= COMMIT_TRAILER;
        *out = found;
        return write_header_of(l, unit); // inside space that was free at the last commit
    }
    unit->start = l->trailer_offset;
    unit->length = n;
    if (sm_vec_insert_ptr(l->units, unit, l->units->size) != 0) {
        sm_ffree(unit);
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    mark_dirty(l, unit);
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
    unit->held = unit->held || held;
    index_space(l);
    mark_free(l, unit);
    mark_dirty(l, unit);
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
    index_space(l);
    // Only units freed (or released from holding) since the last merge can have a free
    // neighbour: a unit kept apart from one by holding stays a candidate for a merge across.
    std::vector<AllocUnit *> kept;
    auto merge = [&](AllocUnit *first, AllocUnit *second) {
        std::erase(kept, second);
        absorb(l, first, second); // also drops second from the candidates
        l->commit_flags |= COMMIT_TRAILER;
    };
    while (!l->merge_candidates.empty()) {
        AllocUnit *unit = l->merge_candidates.back();
        l->merge_candidates.pop_back();
        int index = unit->type == UNIT_FREE ? unit_index(l, unit) : -1;
        if (index < 0)
            continue;
        bool apart = false;
        if (index > 0) {
            AllocUnit *before = at<AllocUnit>(l->units, static_cast<unsigned int>(index - 1));
            if (before->type == UNIT_FREE) {
                if (across_held || before->held == unit->held) {
                    merge(before, unit);
                    unit = before;
                    index--;
                } else {
                    apart = true;
                }
            }
        }
        while (static_cast<unsigned int>(index + 1) < l->units->size) {
            AllocUnit *next = at<AllocUnit>(l->units, static_cast<unsigned int>(index + 1));
            if (next->type != UNIT_FREE)
                break;
            if (!across_held && next->held != unit->held) {
                apart = true;
                break;
            }
            merge(unit, next);
        }
        if (apart && std::find(kept.begin(), kept.end(), unit) == kept.end())
            kept.push_back(unit);
    }
    l->merge_candidates.swap(kept);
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
    // The types of the table this commit writes become the committed ones once it is durable.
    std::vector<unsigned char> written_types;
    bool wrote_table = false;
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
            mark_dirty(l, trailer);
            l->trailer_slot = trailer->slot;
            // The table being written describes the state after this commit, where held and
            // reusable free space are alike: neighbours merge, whatever their flags (the merged
            // unit stays held until the header has switched).
            merge_free_units(l, true);
            std::vector<unsigned char> bytes(static_cast<size_t>(trailer->length - LONG_HEADER), 0);
            put32(bytes.data(), static_cast<unsigned long>(l->trailer_offset));
            written_types.assign(l->map->size, 0);
            for (unsigned int i = 0; i < l->map->size; i++)
                if (AllocUnit *unit = at<AllocUnit>(l->map, i)) {
                    put32(bytes.data() + 4 + 4 * i, static_cast<unsigned long>(unit->start) | static_cast<unsigned long>(unit->type));
                    written_types[i] = static_cast<unsigned char>(unit->type);
                }
            wrote_table = true;
            if (write_at(l, trailer->start + LONG_HEADER, bytes.data(), static_cast<long>(bytes.size())) != 0)
                break;
        }
        if (l->commit_flags & (COMMIT_END | COMMIT_SHRINK)) {
            static const unsigned char end_record[END_RECORD] = {0xFF, 0, 0, END_RECORD, 0, 0};
            if (write_at(l, l->trailer_offset, end_record, END_RECORD) != 0)
                break;
        }
        bool failed = false;
        index_space(l);
        for (size_t i = 0; i < l->dirty_units.size() && !failed; i++) {
            AllocUnit *unit = l->dirty_units[i];
            if (unit->type != UNIT_FREE && unit->header_dirty) {
                failed = write_header_of(l, unit) != 0;
                unit->header_dirty = false;
            }
        }
        std::erase_if(l->dirty_units, [](const AllocUnit *unit) { return !unit->header_dirty; });
        if (failed)
            break;
        if (flush_file(l) != 0) // everything the new header names is on disk first
            break;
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
        if (flush_file(l) != 0) // the change is committed once the header is on disk
            break;
        l->generation = generation;
        l->trailer_position = trailer->start;
        if (wrote_table)
            l->committed_types.swap(written_types);
        else
            note_committed(l);
        // From here on the new state is the committed one: freed space becomes reusable. Held
        // space was freed since the last commit, so its header is still to be written.
        for (size_t i = 0; i < l->dirty_units.size() && !failed; i++) {
            AllocUnit *unit = l->dirty_units[i];
            if (unit->type != UNIT_FREE || !unit->header_dirty)
                continue;
            failed = write_header_of(l, unit) != 0;
            unit->header_dirty = false;
            if (unit->held) {
                unit->held = false;
                l->merge_candidates.push_back(unit);
            }
        }
        std::erase_if(l->dirty_units, [](const AllocUnit *unit) { return !unit->header_dirty; });
        if (failed)
            break;
        // Neither the free-unit headers nor the cut are needed to read the new state: they
        // reach the disk with the next flush.
        if ((l->commit_flags & COMMIT_SHRINK) && kw_truncate(l->file, l->trailer_offset + END_RECORD) != 0) {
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

namespace {

long entry_position(AllocUnit *table, int info_slot)
{
    return table->start + INFO_FIXED + static_cast<long>(INFO_ENTRY_SIZE) * info_slot;
}

bool same_text(const unsigned char *a, const unsigned char *b, size_t n)
{
    return strnlen(reinterpret_cast<const char *>(a), n) == strnlen(reinterpret_cast<const char *>(b), n) &&
           std::memcmp(a, b, strnlen(reinterpret_cast<const char *>(a), n)) == 0;
}

// Two entries a reader takes for the same thing. An empty slot is only like an empty slot. A
// "size pending" entry has its size and kind taken from the unit the committed table names,
// so they do not count; nor do the updated stamp and the sequence, which nothing relies on.
bool reads_alike(const unsigned char *x, const unsigned char *y)
{
    if (get16(x) == 0 || get16(y) == 0)
        return get16(x) == get16(y);
    constexpr int marks = LM_SIZE_PENDING | LM_ORIGINAL | LM_COPY;
    if (std::memcmp(x, y, 34) != 0 || get16(x + 36) != get16(y + 36) || (x[35] & marks) != (y[35] & marks) ||
        !same_text(x + 42, y + 42, 8) || !same_text(x + 66, y + 66, 8))
        return false;
    if (x[35] & LM_SIZE_PENDING)
        return true;
    return x[34] == y[34] && get32(x + 38) == get32(y + 38);
}

// Whether an entry whose first `split` bytes come from one version and the rest from another
// reads as one of the two.
bool mix_reads_alike(const unsigned char *first, const unsigned char *second, long split, const unsigned char *a,
                     const unsigned char *b)
{
    unsigned char mix[INFO_ENTRY_SIZE];
    std::memcpy(mix, first, static_cast<size_t>(split));
    std::memcpy(mix + split, second + split, static_cast<size_t>(INFO_ENTRY_SIZE - split));
    return reads_alike(mix, a) || reads_alike(mix, b);
}

} // namespace

bool entry_straddles(Lib8 *l, int info_slot)
{
    AllocUnit *table = unit_at(l, l->info_slot);
    if (!table)
        return false;
    const long position = entry_position(table, info_slot);
    return position / SECTOR != (position + INFO_ENTRY_SIZE - 1) / SECTOR;
}

// An entry lies in one sector or across two. In one sector it is written whole, whatever
// changes. Across two, a power cut may keep one part of the new entry with the other part of
// the old one: the entry is then written in one piece only when both such mixtures read as
// the old or the new entry; otherwise the part whose mixture is safe goes first and is made
// durable before the other is written (and when neither is, through an entry without the
// reservation, so that a stamp is never half one user's and half another's). An entry written
// since the last flush may stand on disk in any of its versions, so it is flushed before such
// a two-part change.
int write_entry_bytes(Lib8 *l, int info_slot, const unsigned char *fresh)
{
    if (l->info_entry_size != INFO_ENTRY_SIZE || !check_writable(l))
        return -1;
    AllocUnit *table = unit_at(l, l->info_slot);
    if (!table || info_slot < 0 || static_cast<unsigned int>(info_slot) >= l->info->size) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    const long position = entry_position(table, info_slot);
    const long split = (position / SECTOR + 1) * SECTOR - position;
    int result = 0;
    if (split < INFO_ENTRY_SIZE) {
        unsigned char old[INFO_ENTRY_SIZE];
        if (read_at(l, position, old, INFO_ENTRY_SIZE) != 0)
            return -1;
        const bool first_changes = std::memcmp(old, fresh, static_cast<size_t>(split)) != 0;
        const bool second_changes = std::memcmp(old + split, fresh + split, static_cast<size_t>(INFO_ENTRY_SIZE - split)) != 0;
        if (first_changes && second_changes) {
            if (l->unflushed_entries.count(info_slot) && flush_file(l) != 0)
                return -1;
            const bool new_first_safe = mix_reads_alike(fresh, old, split, old, fresh);
            const bool new_second_safe = mix_reads_alike(old, fresh, split, old, fresh);
            if (!new_first_safe || !new_second_safe) {
                if (!new_first_safe && !new_second_safe && get16(fresh) != 0 && (old[66] || fresh[66])) {
                    unsigned char between[INFO_ENTRY_SIZE];
                    std::memcpy(between, fresh, INFO_ENTRY_SIZE);
                    std::memset(between + 66, 0, 12);
                    if (std::memcmp(between, old, INFO_ENTRY_SIZE) != 0 && std::memcmp(between, fresh, INFO_ENTRY_SIZE) != 0)
                        return write_entry_bytes(l, info_slot, between) == 0 && write_entry_bytes(l, info_slot, fresh) == 0 ? 0 : -1;
                }
                const long from = new_first_safe ? 0 : split, to = new_first_safe ? split : INFO_ENTRY_SIZE;
                if (write_at(l, position + from, fresh + from, to - from) != 0 || flush_file(l) != 0)
                    return -1;
            }
        }
    }
    result = write_at(l, position, fresh, INFO_ENTRY_SIZE);
    l->unflushed_entries.insert(info_slot);
    return result;
}

int write_entry(Lib8 *l, int info_slot)
{
    unsigned char entry[INFO_ENTRY_SIZE] = {};
    if (info_slot >= 0 && static_cast<unsigned int>(info_slot) < l->info->size)
        if (LibMember *member = at<LibMember>(l->info, static_cast<unsigned int>(info_slot)))
            build_entry(member, entry);
    return write_entry_bytes(l, info_slot, entry);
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
    mark_dirty(l, table);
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
