// Opening a format-8 library and reading its directory (module kwlib8).
//
// The directory is read by the first refresh and again whenever the generation in the header
// record shows that another process committed a change. Everything read from the file is
// checked before it is used: a unit that starts before the first unit or at a place taken by
// another, is shorter than its record header, runs past the end of the file or past the map's
// own unit, an entry that claims a unit of another type or one already claimed: each is damage
// (error 4), and the library refuses further work until it is closed.
//
// Not damage, and repaired: a directory entry whose unit is gone (a change that stopped before
// its commit), a member unit that no entry claims (turned into free space, since its map slot
// must keep covering that space or the unit before it would swallow it), a member that never
// received content, and broken pairs of private copies. Repairs are written back only while the
// file holds the write lock; a directory repaired in memory only is read again from the file
// as soon as the write lock is taken, so no stale entry can outlive a change of its slots.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/library/lib8_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib8"

namespace lib8 {

namespace {

bool same_name(const LibMember *a, const LibMember *b) { return kw_lib_member_cmp(a->name, b->name) == 0; }

// Empties a member's directory entry: on disk when the file may be repaired, else later.
int clear_entry(Lib8 *l, LibMember *member, bool repair)
{
    if (member->info_slot >= 0 && static_cast<unsigned int>(member->info_slot) < l->info->size &&
        at<LibMember>(l->info, static_cast<unsigned int>(member->info_slot)) == member)
        put<LibMember>(l->info, static_cast<unsigned int>(member->info_slot), nullptr);
    if (!repair) {
        l->needs_repair = true;
        return 0;
    }
    if (write_entry(l, member->info_slot) != 0 || write_count(l) != 0)
        return -1;
    return flush_file(l);
}

// Drops a member found while loading: its entry, its unit (free space; nothing on disk names it
// once the entry is cleared) and the record.
int drop_member(Lib8 *l, LibMember *member, bool repair)
{
    if (clear_entry(l, member, repair) != 0)
        return -1;
    if (member->reserved.name[0] && l->reserved_count > 0)
        l->reserved_count--;
    sm_vec_remove_ptr(l->members, member);
    AllocUnit *unit = unit_at(l, member->unit_slot);
    const bool owns_unit = unit && unit->member == member;
    kw_lib_member_free(member);
    if (owns_unit && free_unit(l, unit, false) != 0)
        return -1;
    return 0;
}

// The file holds at least `end` bytes. The size the file object reports is not asked: another
// process may have grown the file since this one opened it.
bool reaches(Lib8 *l, long end)
{
    unsigned char byte;
    return end <= 0 || read_at(l, end - 1, &byte, 1) == 0;
}

bool holds_lock(Lib8 *l) { return (kw_mode(l->file) & KF_LOCK) && kw_lock(l->file, LOCK_QUERY) != LOCK_NONE; }

int load_full(Lib8 *l, LibMember *member)
{
    return (member->flags & LM_FULL_NAME) ? 0 : ops.load_full_name(l, member);
}

// Step of the load: the allocation table.
int read_trailer(Lib8 *l)
{
    if (l->trailer_position < l->header_end || l->trailer_position % 16 != 0 ||
        l->trailer_position > MAX_FILE) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    unsigned char head[TRAILER_FIXED];
    if (read_at(l, l->trailer_position, head, TRAILER_FIXED) != 0)
        return -1;
    const long length = static_cast<long>(get32(head + 6));
    if (head[0] != UNIT_TRAILER || get16(head + 2) != 0 || length < TRAILER_FIXED ||
        length > MAX_FILE - l->trailer_position || !reaches(l, l->trailer_position + length)) {
        if (!l->error.code)
            LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    l->trailer_offset = static_cast<long>(get32(head + 12));
    const long slots = (length - TRAILER_FIXED) / l->unit_entry_size;
    if (slots > MAX_MAP_SLOTS) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    if (sm_vec_resize(l->map, static_cast<unsigned int>(slots)) != 0) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    std::vector<unsigned char> entries(static_cast<size_t>(slots * l->unit_entry_size));
    if (read_at(l, l->trailer_position + TRAILER_FIXED, entries.data(), static_cast<long>(entries.size())) != 0)
        return -1;
    // The unit records in one piece, and the position order made by one sort of them.
    size_t used = 0;
    for (long slot = 0; slot < slots; slot++)
        used += get32(entries.data() + slot * l->unit_entry_size) != 0;
    l->loaded_units = static_cast<AllocUnit *>(lib_block_take((used ? used : 1) * sizeof(AllocUnit), &l->loaded_units_capacity));
    l->loaded_unit_count = l->loaded_units ? used : 0;
    if (l->loaded_units)
        std::memset(static_cast<void *>(l->loaded_units), 0, used * sizeof(AllocUnit));
    if (!l->loaded_units || sm_vec_resize(l->units, static_cast<unsigned int>(used)) != 0) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    sm_vec_resize(l->units, 0); // filled in map order below, sorted by position after
    l->flags &= ~KLIB_PRIVATE_COPIES;
    for (long slot = 0; slot < slots; slot++) {
        const unsigned long value = get32(entries.data() + slot * l->unit_entry_size);
        if (value == 0)
            continue;
        const int type = static_cast<int>(value & 15);
        const long start = static_cast<long>(value & ~15UL);
        if (type < UNIT_TRAILER || type > UNIT_FREE || start < l->header_end) {
            LIB_FAIL(l, KLIB_ERR_FORMAT);
            return -1;
        }
        int *special = type == UNIT_TRAILER ? &l->trailer_slot : type == UNIT_INFO ? &l->info_slot
                       : type == UNIT_CM    ? &l->cm_slot
                                            : nullptr;
        if (special) {
            if (*special != NO_SLOT || (type == UNIT_TRAILER && start != l->trailer_position)) {
                LIB_FAIL(l, KLIB_ERR_FORMAT);
                return -1;
            }
            *special = static_cast<int>(slot);
        }
        if (type == UNIT_CM && (l->format_word & 0xFF) && !(l->user_state & 0x04))
            l->flags |= KLIB_PRIVATE_COPIES;
        AllocUnit *unit = &l->loaded_units[l->units->size];
        if (sm_vec_insert_ptr(l->units, unit, l->units->size) != 0) {
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
        unit->type = type;
        unit->slot = static_cast<int>(slot);
        unit->start = start;
        put<AllocUnit>(l->map, static_cast<unsigned int>(slot), unit);
    }
    if (l->trailer_slot == NO_SLOT || l->info_slot == NO_SLOT) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    auto **units = static_cast<AllocUnit **>(l->units->data);
    std::sort(units, units + l->units->size, [](const AllocUnit *a, const AllocUnit *b) { return a->start < b->start; });
    if (at<AllocUnit>(l->units, 0)->start != l->header_end || l->trailer_offset % 16 != 0 ||
        l->trailer_offset > MAX_FILE || !reaches(l, l->trailer_offset)) {
        if (!l->error.code)
            LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    for (unsigned int i = 0; i < l->units->size; i++) {
        AllocUnit *unit = at<AllocUnit>(l->units, i);
        const long end = i + 1 < l->units->size ? at<AllocUnit>(l->units, i + 1)->start : l->trailer_offset;
        unit->length = end - unit->start;
        if (unit->length < 16) { // overlapping starts, or a unit shorter than any record header
            LIB_FAIL(l, KLIB_ERR_FORMAT);
            return -1;
        }
    }
    if (length > unit_at(l, l->trailer_slot)->length) { // the map would run into the next unit
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    return 0;
}

// Fills a record of the load's block (its name has room for the stored name) from an entry.
bool member_from_entry(Lib8 *l, const unsigned char *entry, int slot, LibMember *member)
{
    const long name_length = static_cast<long>(get16(entry));
    const long stored = name_length < STORED_NAME ? name_length : STORED_NAME;
    if (std::memchr(entry + 2, '\0', static_cast<size_t>(stored))) {
        LIB_FAIL(l, KLIB_ERR_FORMAT); // the length and the stored name disagree
        return false;
    }
    std::memcpy(member->name, entry + 2, static_cast<size_t>(stored));
    member->name[stored] = '\0';
    member->name_length = static_cast<int>(name_length);
    member->info_slot = slot;
    member->kind = entry[34];
    member->flags = entry[35] & ~LM_NEW;
    if (name_length <= STORED_NAME)
        member->flags |= LM_FULL_NAME;
    member->unit_slot = static_cast<int>(get16(entry + 36));
    member->size = static_cast<long>(get32(entry + 38));
    LibOwnerStamp *stamps[3] = {&member->created, &member->updated, &member->reserved};
    for (int i = 0; i < 3; i++) {
        const unsigned char *field = entry + 42 + 12 * i;
        std::memcpy(stamps[i]->name, field, 8);
        stamps[i]->name[8] = '\0';
        stamps[i]->time = static_cast<long>(get32(field + 8));
    }
    if ((l->header_flags & 1) && l->info_entry_size >= INFO_ENTRY_SIZE)
        member->sequence = static_cast<long>(get32(entry + 78));
    member->replacement_slot = NO_SLOT;
    return true;
}

int read_directory(Lib8 *l, bool repair)
{
    AllocUnit *table = unit_at(l, l->info_slot);
    unsigned char head[INFO_FIXED];
    if (read_at(l, table->start, head, INFO_FIXED) != 0)
        return -1;
    const long length = static_cast<long>(get32(head + 6));
    if (head[0] != UNIT_INFO || get16(head + 2) != 0 || length < INFO_FIXED || length > table->length) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    const long slots = (length - INFO_FIXED) / l->info_entry_size;
    const long count = static_cast<short>(get16(head + 12));
    if (count < 0 || count > slots) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    if (sm_vec_resize(l->info, static_cast<unsigned int>(slots)) != 0) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    // Read whole and not zeroed first: every byte is read over.
    const size_t entries_size = static_cast<size_t>(count * l->info_entry_size);
    std::unique_ptr<unsigned char[]> entries(new (std::nothrow) unsigned char[entries_size ? entries_size : 1]);
    if (!entries) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    if (read_at(l, table->start + INFO_FIXED, entries.get(), static_cast<long>(entries_size)) != 0)
        return -1;
    // The member records in one piece; those not handed out when the reading stops are freed.
    unsigned int named = 0;
    for (long slot = 0; slot < count; slot++)
        named += get16(entries.get() + slot * l->info_entry_size) != 0;
    LibMember *records = lib_member_block(named, STORED_NAME + 1);
    unsigned int handed = 0;
    struct Unused {
        LibMember *records;
        const unsigned int &handed, named;
        ~Unused()
        {
            for (unsigned int i = handed; records && i < named; i++)
                kw_lib_member_free(&records[i]);
        }
    } unused{records, handed, named};
    // The member vector grown once, not step by step.
    const bool reserved = sm_vec_resize(l->members, named) == 0 && sm_vec_resize(l->members, 0) == 0;
    if ((named && !records) || !reserved) {
        LIB_FAIL(l, KLIB_ERR_MEMORY);
        return -1;
    }
    bool cleared_any = false;
    for (long slot = 0; slot < count; slot++) {
        const unsigned char *entry = entries.get() + slot * l->info_entry_size;
        if (get16(entry) == 0)
            continue;
        LibMember *member = &records[handed++];
        if (!member_from_entry(l, entry, static_cast<int>(slot), member)) {
            kw_lib_member_free(member);
            return -1;
        }
        AllocUnit *unit = unit_at(l, member->unit_slot);
        if (!unit || unit->type == UNIT_FREE) {
            // A change that stopped before its commit: the entry names a unit that is not there.
            int cleared = 0;
            if (repair) {
                static const unsigned char zeros[INFO_ENTRY_SIZE] = {};
                cleared = write_entry_bytes(l, static_cast<int>(slot), zeros);
                if (cleared == 0)
                    cleared = flush_file(l);
            } else {
                l->needs_repair = true;
            }
            kw_lib_member_free(member);
            if (cleared != 0)
                return -1;
            cleared_any = cleared_any || repair;
            continue;
        }
        if (unit->type != UNIT_MEMBER || unit->member) {
            kw_lib_member_free(member);
            LIB_FAIL(l, KLIB_ERR_FORMAT);
            return -1;
        }
        unit->member = member;
        put<LibMember>(l->info, static_cast<unsigned int>(slot), member);
        if (sm_vec_insert_ptr(l->members, member, l->members->size) != 0) {
            kw_lib_member_free(member); // listed nowhere that frees it
            LIB_FAIL(l, KLIB_ERR_MEMORY);
            return -1;
        }
    }
    return cleared_any ? write_count(l) : 0;
}

// The directory keeps the first 32 characters of a name; two names whose kept beginnings agree
// (as the runtime compares names) can only be ordered by their full text.
bool beginnings_agree(const LibMember *a, const LibMember *b)
{
    char x[STORED_NAME + 1] = {}, y[STORED_NAME + 1] = {};
    std::strncpy(x, a->name, STORED_NAME);
    std::strncpy(y, b->name, STORED_NAME);
    return sm_name_cmp(x, y) == 0;
}

// Sorts the members by their full names: after each sort, every two neighbours whose kept
// beginnings agree get their full names, until a sort needs no more. Comparing the kept
// beginnings (not the names as loaded so far) matters: once one of a run of such names is
// loaded, it no longer equals the next one's beginning, yet the two are still unordered.
int sort_members(Lib8 *l)
{
    // Every round loads at least one more name, so this ends.
    const bool exact_case = sm_option(FCASE, SM_OPTION_QUERY) != 0;
    auto before = [exact_case](const LibMember *a, const LibMember *b) { return lib_member_before(a, b, exact_case); };
    for (bool loaded = true; loaded;) {
        auto **members = static_cast<LibMember **>(l->members->data);
        if (!std::is_sorted(members, members + l->members->size, before)) // often in order already
            std::sort(members, members + l->members->size, before);
        loaded = false;
        for (unsigned int i = 0; i + 1 < l->members->size; i++) {
            LibMember *a = at<LibMember>(l->members, i), *b = at<LibMember>(l->members, i + 1);
            if (((a->flags & LM_FULL_NAME) && (b->flags & LM_FULL_NAME)) || !beginnings_agree(a, b))
                continue;
            if (load_full(l, a) != 0 || load_full(l, b) != 0)
                return -1;
            loaded = true;
        }
    }
    return 0;
}

// A member whose entry says its size is pending: take size and kind from the unit the
// committed trailer names.
int settle_pending(Lib8 *l, LibMember *member, AllocUnit *unit, bool repair)
{
    const long name_length = member->name_length;
    const long stored = name_length < STORED_NAME ? name_length : STORED_NAME;
    unsigned char part[NAME_PART + STORED_NAME];
    if (NAME_PART + name_length > unit->length || read_at(l, unit->start, part, NAME_PART + stored) != 0) {
        if (!l->error.code)
            LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    const int slack = part[14];
    const long size = unit->length - name_length - slack - NAME_PART;
    if (part[0] != UNIT_MEMBER || static_cast<long>(get16(part + 12)) != name_length || slack > 15 || size < 0 ||
        std::memcmp(part + NAME_PART, member->name, static_cast<size_t>(stored)) != 0) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    unit->slack = slack;
    member->size = size;
    // The entry was written before the commit: its kind may describe content that never got
    // there. A member that never had content keeps its mark; other kinds come from the bytes.
    if (!(member->kind == LM_KIND_NONE && size == 0)) {
        unsigned char first[LIB_KIND_PROBE] = {};
        long n = size < LIB_KIND_PROBE ? size : LIB_KIND_PROBE;
        if (read_at(l, unit->start + NAME_PART + name_length, first, n) != 0)
            return -1;
        member->kind = lib_content_kind(first, n);
    }
    member->flags &= ~LM_SIZE_PENDING;
    if (!repair) {
        l->needs_repair = true;
        return 0;
    }
    return write_entry(l, member->info_slot);
}

// Walks the units by position: orphaned member units become free space, members that never
// received content are dropped, sizes are checked or settled.
int check_units(Lib8 *l, bool repair)
{
    l->reserved_count = 0;
    for (unsigned int i = 0; i < l->units->size; i++) {
        AllocUnit *unit = at<AllocUnit>(l->units, i);
        if (unit->type != UNIT_MEMBER)
            continue;
        LibMember *member = unit->member;
        // A pending size is settled first: the first content of a new member is committed
        // while its entry still says "no content yet".
        bool settled = false;
        if (member && (member->flags & LM_SIZE_PENDING)) {
            if (NAME_PART + member->name_length > unit->length) {
                LIB_FAIL(l, KLIB_ERR_FORMAT);
                return -1;
            }
            if (settle_pending(l, member, unit, repair) != 0)
                return -1;
            settled = true;
        }
        if (!member || member->kind == LM_KIND_NONE) {
            if (member) {
                unit->member = nullptr;
                if (clear_entry(l, member, repair) != 0)
                    return -1;
                sm_vec_remove_ptr(l->members, member);
                kw_lib_member_free(member);
            }
            // Its space stays covered by its own map slot, now as free space.
            unit->type = UNIT_FREE;
            mark_free(l, unit);
            mark_dirty(l, unit);
            l->commit_flags |= COMMIT_TRAILER;
            if (!repair)
                l->needs_repair = true;
            continue;
        }
        const long name_length = member->name_length;
        if (NAME_PART + name_length > unit->length) {
            LIB_FAIL(l, KLIB_ERR_FORMAT);
            return -1;
        }
        if (!settled) {
            const long used = NAME_PART + name_length;
            if (member->size > unit->length - used || sm_round16(used + member->size) != unit->length) {
                LIB_FAIL(l, KLIB_ERR_FORMAT);
                return -1;
            }
            unit->slack = static_cast<int>(unit->length - used - member->size);
        }
        if (member->reserved.name[0])
            l->reserved_count++;
    }
    merge_free_units(l);
    return 0;
}

// Pairs of private copies: an original directly followed by its copy.
int check_private_copies(Lib8 *l, bool repair)
{
    bool marked = false;
    for (unsigned int i = 0; i < l->members->size && !marked; i++)
        marked = (at<LibMember>(l->members, i)->flags & LM_MARKS) != 0;
    if (!marked)
        return 0;
    for (unsigned int i = 0; i < l->members->size;) {
        LibMember *member = at<LibMember>(l->members, i);
        if (!(member->flags & LM_MARKS)) {
            i++;
            continue;
        }
        if (load_full(l, member) != 0)
            return -1;
        LibMember *next = i + 1 < l->members->size ? at<LibMember>(l->members, i + 1) : nullptr;
        if (next && load_full(l, next) != 0)
            return -1;
        const bool same = next && same_name(member, next);
        if (member->flags & LM_ORIGINAL) {
            if (same && (next->flags & LM_COPY)) {
                i += 2;
                continue;
            }
            if (same) {
                if (drop_member(l, member, repair) != 0)
                    return -1;
                continue;
            }
            member->flags &= ~LM_ORIGINAL;
            if (member->reserved.name[0] && l->reserved_count > 0)
                l->reserved_count--;
            kw_lib_owner_set(&member->reserved, nullptr, 0);
            if (!repair)
                l->needs_repair = true;
            else if (write_entry(l, member->info_slot) != 0)
                return -1;
            i++;
            continue;
        }
        if (same) { // a copy without its original, and another member of its name follows
            if (drop_member(l, member, repair) != 0)
                return -1;
            continue;
        }
        i++;
    }
    return 0;
}

// Two members of one name (other than an original and its private copy, which the private-copy
// check leaves as neighbours) are damage: lookups and listings resume by name and would land on
// either of them, so a listing could return one for ever.
int check_unique_names(Lib8 *l)
{
    for (unsigned int i = 0; i + 1 < l->members->size; i++) {
        const LibMember *a = at<LibMember>(l->members, i), *b = at<LibMember>(l->members, i + 1);
        if (!same_name(a, b))
            continue;
        if ((a->flags & LM_ORIGINAL) && (b->flags & LM_COPY)) {
            i++;
            continue;
        }
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    return 0;
}

} // namespace

void drop_tables(Lib8 *l)
{
    if (l->members) {
        for (unsigned int i = 0; i < l->members->size; i++) {
            LibMember *member = at<LibMember>(l->members, i);
            if (member->flags & LM_OPEN)
                member->flags |= LM_STALE; // the member file that has it open frees it
            else
                kw_lib_member_free(member);
        }
        sm_vec_resize(l->members, 0);
    }
    if (l->units) {
        for (unsigned int i = 0; i < l->units->size; i++)
            release_unit(l, at<AllocUnit>(l->units, i));
        sm_vec_resize(l->units, 0);
    }
    lib_block_give(l->loaded_units, l->loaded_units_capacity);
    l->loaded_units = nullptr;
    l->loaded_unit_count = 0;
    l->free_units.clear();
    l->dirty_units.clear();
    l->merge_candidates.clear();
    l->space_index_stale = true;
    l->empty_hint = 0;
    if (l->map)
        sm_vec_resize(l->map, 0);
    if (l->info)
        sm_vec_resize(l->info, 0);
    l->trailer_slot = l->info_slot = l->cm_slot = NO_SLOT;
    l->commit_flags = 0;
    l->reserved_count = 0;
}

int load(Lib8 *l)
{
    if (l->flags & KLIB_DIR_VALID)
        return 0;
    if (!l->file)
        return -1;
    unsigned char head[FILE_HEADER_SIZE + LONG_HEADER + PAYLOAD_SIZE];
    if (read_at(l, 0, head, sizeof head) != 0)
        return -1;
    if (kw_take_mark(l->file))
        LIB_FAIL(l, KLIB_ERR_LOCK);
    const unsigned char *record = head + HEADER_RECORD_AT;
    const long record_length = static_cast<long>(get32(record + 6));
    if (head[0] != 'K' || record[0] != 100 || get16(record + 2) != 0 || record_length < LONG_HEADER + PAYLOAD_SIZE) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    const unsigned char *payload = head + PAYLOAD_AT;
    const long generation = static_cast<long>(get32(payload));
    const bool repair = may_repair(l);
    if (l->loaded && generation == l->generation && !(l->needs_repair && repair)) {
        // Current. While this process holds the file's lock no other process can commit, so the
        // operations nested inside that lock need not read the header again; the flag goes when
        // the last lock is dropped (a file without locks drops it after every operation).
        if (!l->needs_repair && holds_lock(l))
            l->flags |= KLIB_DIR_VALID;
        return 0;
    }
    if (record_length > MAX_FILE) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    drop_tables(l);
    l->loaded = false;
    l->needs_repair = false;
    l->generation = generation;
    l->trailer_position = static_cast<long>(get32(payload + 4));
    l->unit_entry_size = static_cast<int>(get16(payload + 8));
    l->info_entry_size = static_cast<int>(get16(payload + 10));
    l->header_flags = static_cast<long>(get32(payload + 12));
    l->payload_position = PAYLOAD_AT;
    l->header_end = HEADER_RECORD_AT + record_length;
    const bool needs_sequence = (l->header_flags & 1) != 0;
    if (l->header_end % 16 != 0 || l->unit_entry_size < UNIT_ENTRY_SIZE || l->unit_entry_size > UNIT_ENTRY_LIMIT ||
        l->info_entry_size < (needs_sequence ? INFO_ENTRY_SIZE : INFO_ENTRY_MIN) ||
        l->info_entry_size > INFO_ENTRY_LIMIT) {
        LIB_FAIL(l, KLIB_ERR_FORMAT);
        return -1;
    }
    // Entry sizes other than these can be read, but this runtime writes only these.
    l->foreign_sizes = l->unit_entry_size != UNIT_ENTRY_SIZE || l->info_entry_size != INFO_ENTRY_SIZE;
    const bool write_back = repair && !l->foreign_sizes;
    l->unflushed_entries.clear();
    if (read_trailer(l) != 0)
        return -1;
    note_committed(l);
    if (read_directory(l, write_back) != 0 || sort_members(l) != 0 ||
        check_units(l, write_back) != 0 || check_private_copies(l, write_back) != 0 ||
        check_unique_names(l) != 0)
        return -1;
    // A directory repaired in memory only is not taken as valid: a write lock taken inside the
    // lock held now must read it again and write the repairs, or a change made under it could
    // reuse a slot that a stale entry on disk still names.
    if (!l->needs_repair)
        l->flags |= KLIB_DIR_VALID;
    l->loaded = true;
    l->space_index_stale = true; // the units are complete: index them at their first use
    if (write_back && l->commit_flags)
        return commit(l);
    if (!write_back)
        l->commit_flags = 0; // nothing of the repairs is written without the write lock
    return 0;
}

void free_library(KLIB *library)
{
    Lib8 *l = as8(library);
    kw_lib_unregister(library);
    drop_tables(l);
    sm_vec_free(l->members);
    sm_vec_free(l->units);
    sm_vec_free(l->map);
    sm_vec_free(l->info);
    l->magic = 0;
    delete l;
}

} // namespace lib8

using namespace lib8;

extern "C" long sm_round16(long n) { return (n + 15) & ~15L; }

extern "C" int kw_lib8_create(KFILE *file, int external_locks)
{
    constexpr long info_start = 48, info_length = 2480, trailer_start = 2528, trailer_length = 272;
    std::vector<unsigned char> image(LIB8_NEW_SIZE, 0);
    unsigned char *p = image.data();
    p[0] = 'K';
    p[1] = 'W';
    put16(p + 2, FILE_HEADER_SIZE);
    put16(p + 6, KW_VERSION_WORD);
    p[8] = KW_KIND_LIBRARY;
    p[9] = external_locks ? 4 : 0;
    put16(p + 10, LIB8_FORMAT_WORD);
    long_header(p + HEADER_RECORD_AT, 100, info_start - HEADER_RECORD_AT);
    put32(p + PAYLOAD_AT, 1);
    put32(p + PAYLOAD_AT + 4, trailer_start);
    put16(p + PAYLOAD_AT + 8, UNIT_ENTRY_SIZE);
    put16(p + PAYLOAD_AT + 10, INFO_ENTRY_SIZE);
    put32(p + PAYLOAD_AT + 12, 1);
    long_header(p + info_start, UNIT_INFO, info_length);
    long_header(p + trailer_start, UNIT_TRAILER, trailer_length);
    put32(p + trailer_start + 12, trailer_start + trailer_length);
    put32(p + trailer_start + 16, info_start | UNIT_INFO);
    put32(p + trailer_start + 20, trailer_start | UNIT_TRAILER);
    p[trailer_start + trailer_length] = 0xFF;
    p[trailer_start + trailer_length + 3] = END_RECORD;
    if (kw_seek(file, 0, SEEK_SET) != 0 || kw_write(file, p, LIB8_NEW_SIZE) != LIB8_NEW_SIZE || kw_disk_commit(file) != 0)
        return -1;
    return kw_error(file) ? -1 : 0;
}

extern "C" void kw_lib8_install(void) { kw_lib_format_install(KLIB_FORMAT8, kw_lib8_open); }

extern "C" KLIB *kw_lib8_open(KFILE *file, LibError *error)
{
    LibError local;
    if (!error)
        error = &local;
    auto fail = [error](int code, int detail) -> KLIB * {
        error->code = code;
        error->detail = detail;
        error->location = LIB_MODULE;
        error->line = 0;
        kw_lib_err_break();
        return nullptr;
    };
    if (!file)
        return fail(KLIB_ERR_FILE, KW_EINVAL);
    int mode = lib_file_mode(file);
    int format_word = LIB8_FORMAT_WORD;
    bool marked_read_only = false;
    if ((mode & KF_CREATE) && kw_size(file) == 0) {
        if (kw_lib8_create(file, (mode & KF_EXTLOCK) != 0) != 0)
            return fail(KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
    } else {
        unsigned char bytes[FILE_HEADER_SIZE] = {};
        if (kw_seek(file, 0, SEEK_SET) != 0 || kw_read(file, bytes, FILE_HEADER_SIZE) != FILE_HEADER_SIZE ||
            kw_error(file))
            return fail(KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
        const int kind_flags = bytes[9];
        format_word = static_cast<int>(get16(bytes + 10));
        int locking = mode & (KF_LOCK | KF_EXTLOCK);
        if (kind_flags == 3) {
            marked_read_only = true;
            locking = 0; // nobody writes it: no locks needed
        } else if (kind_flags == 4 && (mode & KF_LOCK)) {
            locking = KF_LOCK | KF_EXTLOCK;
        }
        if ((format_word >> 8) != 2)
            return fail(KLIB_ERR_VERSION, format_word);
        const bool relock = locking != (mode & (KF_LOCK | KF_EXTLOCK));
        if (marked_read_only && (mode & KF_WRITE)) {
            mode = locking;
            if (kw_reopen(file, mode) != 0)
                return fail(KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
            error->code = KLIB_ERR_READONLY; // a warning: the library still opens
            error->location = LIB_MODULE;
            kw_lib_err_break();
        } else if (relock) {
            mode = (mode & KF_WRITE) | locking;
            if (kw_reopen(file, mode) != 0)
                return fail(KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
        }
    }
    auto *l = new (std::nothrow) Lib8();
    if (!l)
        return fail(KLIB_ERR_MEMORY, 0);
    l->map = sm_vec_new(sizeof(void *));
    l->units = sm_vec_new(sizeof(void *));
    l->info = sm_vec_new(sizeof(void *));
    if (!l->map || !l->units || !l->info || kw_lib_init(l, &ops, KLIB_FORMAT8, file) != 0) {
        sm_vec_free(l->map);
        sm_vec_free(l->units);
        sm_vec_free(l->info);
        delete l;
        return fail(KLIB_ERR_MEMORY, 0);
    }
    l->file_mode = mode & (KF_WRITE | KF_LOCK | KF_EXTLOCK);
    l->format_word = format_word;
    l->marked_read_only = marked_read_only;
    l->trailer_slot = l->info_slot = l->cm_slot = NO_SLOT;
    if (marked_read_only)
        l->user_state |= 0x40;
    return l;
}
