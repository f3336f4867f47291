// Members of an open library (module kwlib): finding them by name in the sorted member vector,
// creating and deleting them, reservations (reserve, release, cancel) with deferred batches of
// releases, and the iterator over the members of one library.
//
// Private copies: while a member is checked out in private-copy mode the library holds two
// members of that name side by side, the original (marked 0x04, its reservation naming the user
// who checked it out) and the copy (marked 0x08, created by that user). The search answers the
// copy to that user and the original to everybody else.
#include <cstring>
#include <mutex>
#include <utility>
#include <string>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_cm.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib"

namespace {

LibMember *member_at(KLIB *library, unsigned int index)
{
    return static_cast<LibMember **>(library->members->data)[index];
}

unsigned int member_count(KLIB *library) { return library->members ? library->members->size : 0; }

int mark_rank(int flags) { return (flags & LM_ORIGINAL) ? 0 : (flags & LM_COPY) ? 1 : 2; }

// Loads a member's full name (names longer than the directory keeps are read when needed).
bool full_name(KLIB *library, LibMember *member)
{
    if ((member->flags & LM_FULL_NAME) || !library->file)
        return true;
    return library->ops->load_full_name(library, member) == 0;
}

bool valid_name(const char *name)
{
    return name && *name && std::strlen(name) <= KLIB_NAME_MAX;
}

// The member may be seen by the library's user (private copies belong to their maker).
bool visible(KLIB *library, const LibMember *member)
{
    if (!(member->flags & LM_MARKS) || !library->user[0])
        return true;
    if (member->flags & LM_ORIGINAL)
        return !lib_stamp_names(&member->reserved, library->user);
    return lib_stamp_names(&member->created, library->user);
}

int name_cmp(const char *a, const char *b) { return sm_name_cmp(a, b); }

int order_of(const LibMember *x, const LibMember *y, bool exact_case)
{
    int order = exact_case ? std::strcmp(x->name, y->name) : sm_nistrcmp(x->name, y->name, 4000);
    if (order == 0)
        order = std::strcmp(x->name, y->name);
    return order != 0 ? order : mark_rank(x->flags) - mark_rank(y->flags);
}

bool exact_case() { return sm_option(FCASE, SM_OPTION_QUERY) != 0; }

// The head of a block of member records; the records and their names follow it.
struct MemberBlock {
    unsigned int live; // records not freed yet
    size_t capacity;   // bytes of the whole block
    const char *names;
    const char *names_end;
};

// Blocks of directory loads kept for the next load: a library read again after another
// process's commit gets memory already in use instead of fresh pages (the heap would give large
// freed blocks back to the system). Two are kept: the member records and the unit records of
// the last load. Closing a library frees them: libraries stay open for a session, so nothing
// would take them soon.
std::mutex spare_mutex;
struct Spare {
    void *block;
    size_t capacity;
} spares[2];

constexpr size_t kRecordsAt = (sizeof(MemberBlock) + alignof(LibMember) - 1) / alignof(LibMember) * alignof(LibMember);

void free_name(LibMember *member)
{
    const auto *block = static_cast<const MemberBlock *>(member->pool);
    if (!block || member->name < block->names || member->name >= block->names_end)
        sm_ffree(member->name);
}

} // namespace

void *lib_block_take(size_t size, size_t *capacity)
{
    {
        std::lock_guard<std::mutex> hold(spare_mutex);
        Spare *best = nullptr;
        for (Spare &spare : spares)
            if (spare.block && spare.capacity >= size && (!best || spare.capacity < best->capacity))
                best = &spare;
        if (best) {
            *capacity = best->capacity;
            return std::exchange(best->block, nullptr);
        }
    }
    *capacity = size;
    return sm_fmalloc(size);
}

void lib_block_give(void *block, size_t capacity)
{
    if (!block)
        return;
    void *dropped = block;
    {
        std::lock_guard<std::mutex> hold(spare_mutex);
        Spare *slot = !spares[0].block ? &spares[0] : !spares[1].block ? &spares[1] : nullptr;
        if (!slot) {
            // Both kept: the smaller goes if this one is larger.
            slot = spares[0].capacity <= spares[1].capacity ? &spares[0] : &spares[1];
            if (slot->capacity >= capacity)
                slot = nullptr;
        }
        if (slot) {
            dropped = slot->block;
            *slot = Spare{block, capacity};
        }
    }
    sm_ffree(dropped);
}

void lib_blocks_release()
{
    Spare kept[2];
    {
        std::lock_guard<std::mutex> hold(spare_mutex);
        for (int i = 0; i < 2; i++)
            kept[i] = std::exchange(spares[i], Spare{nullptr, 0});
    }
    for (const Spare &spare : kept)
        sm_ffree(spare.block);
}

LibMember *lib_member_block(unsigned int count, size_t name_room)
{
    if (count == 0)
        return nullptr;
    const size_t records = static_cast<size_t>(count) * sizeof(LibMember);
    const size_t names = static_cast<size_t>(count) * name_room;
    size_t capacity = 0;
    auto *bytes = static_cast<char *>(lib_block_take(kRecordsAt + records + names, &capacity));
    if (!bytes)
        return nullptr;
    std::memset(bytes + kRecordsAt, 0, records); // names are written with their ends
    auto *block = reinterpret_cast<MemberBlock *>(bytes);
    block->live = count;
    block->capacity = capacity;
    block->names = bytes + kRecordsAt + records;
    block->names_end = block->names + names;
    auto *members = reinterpret_cast<LibMember *>(bytes + kRecordsAt);
    char *name = bytes + kRecordsAt + records;
    for (unsigned int i = 0; i < count; i++, name += name_room) {
        members[i].pool = block;
        members[i].name = name;
    }
    return members;
}

void lib_member_rename(LibMember *member, char *name)
{
    free_name(member);
    member->name = name;
}

bool lib_member_before(const LibMember *a, const LibMember *b, bool exact_case)
{
    return order_of(a, b, exact_case) < 0;
}

int lib_insert_member(KLIB *library, LibMember *member)
{
    // Probed members are compared on their full names, as the search compares them: a kept
    // beginning of a long name would place the new member among its namesakes at random.
    unsigned int low = 0, high = member_count(library);
    while (low < high) {
        unsigned int mid = low + (high - low) / 2;
        if (!full_name(library, member_at(library, mid)))
            return -1;
        if (kw_lib_member_order(member, member_at(library, mid)) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    if (sm_vec_insert_ptr(library->members, member, low) != 0) {
        LIB_FAIL(library, KLIB_ERR_MEMORY);
        return -1;
    }
    return 0;
}

int lib_content_kind(const unsigned char *bytes, long n)
{
    // A file header record as the container's readers accept it: the tag, a short or long
    // record header, a length of at most 256 bytes, and a body that reaches the kind byte.
    // Anything else (plain text that happens to start with "KW") is no container file.
    if (n < 10 || bytes[0] != 'K' || (bytes[1] != 'W' && bytes[1] != 'D'))
        return LM_KIND_OTHER;
    long header = KW_SHORT_HEADER;
    long length = (bytes[2] << 8) | bytes[3];
    if (length == 0) {
        header = KW_LONG_HEADER;
        if (n < header)
            return LM_KIND_OTHER;
        length = (static_cast<long>(bytes[6]) << 24) | (bytes[7] << 16) | (bytes[8] << 8) | bytes[9];
    }
    const long kind_at = header + 2; // after the version word
    if (length > 256 || length <= kind_at || n <= kind_at)
        return LM_KIND_OTHER;
    return bytes[kind_at];
}

extern "C" {

int kw_lib_member_cmp(const char *a, const char *b)
{
    int order = sm_name_cmp(a, b);
    return order != 0 ? order : std::strcmp(a, b);
}

int kw_lib_member_order(const void *a, const void *b)
{
    return order_of(static_cast<const LibMember *>(a), static_cast<const LibMember *>(b), exact_case());
}

void kw_lib_member_free(LibMember *member)
{
    if (!member)
        return;
    free_name(member);
    auto *block = static_cast<MemberBlock *>(member->pool);
    if (!block)
        sm_ffree(member);
    else if (--block->live == 0)
        lib_block_give(block, block->capacity);
}

LibMember *kw_lib_search(KLIB *library, const char *name, int *index, KlibNameCmp compare)
{
    int ignored;
    if (!index)
        index = &ignored;
    *index = 0;
    if (!lib_valid(library) || !name || !compare || !library->members)
        return nullptr;
    const unsigned int count = member_count(library);
    unsigned int low = 0, high = count;
    while (low < high) {
        unsigned int mid = low + (high - low) / 2;
        LibMember *member = member_at(library, mid);
        if (!full_name(library, member)) {
            *index = static_cast<int>(low);
            return nullptr;
        }
        int order = compare(name, member->name);
        if (order < 0) {
            high = mid;
            continue;
        }
        if (order > 0) {
            low = mid + 1;
            continue;
        }
        const char *user = library->user;
        if ((member->flags & LM_ORIGINAL) && lib_stamp_names(&member->reserved, user)) {
            *index = static_cast<int>(mid + 1); // the user sees his private copy
            return mid + 1 < count ? member_at(library, mid + 1) : nullptr;
        }
        if ((member->flags & LM_COPY) && user[0] && !lib_stamp_names(&member->created, user)) {
            *index = static_cast<int>(mid);
            if (mid > 0) {
                LibMember *before = member_at(library, mid - 1);
                if (full_name(library, before) && compare(before->name, name) == 0) {
                    *index = static_cast<int>(mid - 1);
                    return before; // everybody else sees the original
                }
            }
            return nullptr;
        }
        *index = static_cast<int>(mid);
        return member;
    }
    *index = static_cast<int>(low);
    return nullptr;
}

LibMember *kw_lib_find_member(KLIB *library, const char *name, int *index)
{
    int first = 0, second = 0;
    LibMember *member = kw_lib_search(library, name, &first, kw_lib_member_cmp);
    if (member || !lib_valid(library) || library->error.code) {
        if (index)
            *index = first;
        return member;
    }
    member = kw_lib_search(library, name, &second, name_cmp);
    if (index)
        *index = member ? second : first;
    return member;
}

LibMember *kw_lib_member_at(KLIB *library, const char *name, int index, KlibNameCmp compare)
{
    if (!lib_valid(library) || !name || !compare || index < 0 ||
        static_cast<unsigned int>(index) >= member_count(library))
        return nullptr;
    LibMember *member = member_at(library, static_cast<unsigned int>(index));
    if (!full_name(library, member))
        return nullptr;
    return compare(name, member->name) == 0 ? member : nullptr;
}

LibMember *kw_lib_find_member_at(KLIB *library, const char *name, int index)
{
    LibMember *member = kw_lib_member_at(library, name, index, kw_lib_member_cmp);
    return member ? member : kw_lib_member_at(library, name, index, name_cmp);
}

LibMember *kw_lib_find(KLIB *library, const char *name)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
    return operation.ok() ? kw_lib_find_member(library, name, nullptr) : nullptr;
}

LibMember *kw_lib_new_member(KLIB *library, const char *name)
{
    if (!lib_valid(library) || lib_in_error(library))
        return nullptr;
    if (!valid_name(name)) {
        LIB_FAIL(library, KLIB_ERR_BADNAME);
        return nullptr;
    }
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_WRITE);
    if (!operation.ok())
        return nullptr;
    LibMember *member = library->ops->new_member(library, name);
    // The format leaves the commit to the step that follows; here nothing follows.
    return member && library->ops->rewrite_entry(library, member) == 0 ? member : nullptr;
}

int kw_lib_delete(KLIB *library, const char *name)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_WRITE);
    if (!operation.ok())
        return -1;
    LibMember *member = kw_lib_find_member(library, name, nullptr);
    if (!member) {
        if (!library->error.code)
            LIB_FAIL(library, KLIB_ERR_NOENTRY);
        return -1;
    }
    if (member->flags & LM_OPEN) {
        LIB_FAIL(library, KLIB_ERR_BUSY);
        return -1;
    }
    return library->ops->delete_member(library, member);
}

int kw_lib_delete_record(KLIB *library, LibMember *member)
{
    if (!lib_valid(library) || lib_in_error(library) || !member)
        return -1;
    if (member->flags & LM_OPEN) {
        LIB_FAIL(library, KLIB_ERR_BUSY);
        return -1;
    }
    LibOperation operation = LIB_OPERATION_LOCK_ONLY(library, KLIB_LOCK_WRITE);
    return operation.ok() ? library->ops->delete_member(library, member) : -1;
}

int kw_lib_rewrite_record(KLIB *library, LibMember *member)
{
    if (!member)
        return -1;
    LibOperation operation = LIB_OPERATION_LOCK_ONLY(library, KLIB_LOCK_WRITE);
    return operation.ok() ? library->ops->rewrite_entry(library, member) : -1;
}

int kw_lib_member_op_core(KLIB *library, int operation, LibMember *member, int force)
{
    if (!lib_valid(library) || !member)
        return -1;
    const bool managed = kw_lib_cm_active(library) != 0;
    int is_new = 0;
    const int state = kw_lib_cm_member_state(library, member, &is_new);
    if (state < 0)
        return -1;
    switch (state) {
    case 1:
        if (operation != KLIB_OP_RESERVE) {
            LIB_FAIL(library, KLIB_ERR_RESERVED);
            return -1;
        }
        break;
    case 2:
        if (operation == KLIB_OP_RESERVE)
            return 0;
        break;
    default:
        if (operation != KLIB_OP_RESERVE || !force || (managed && !is_new)) {
            LIB_FAIL(library, KLIB_ERR_RESERVED);
            return -1;
        }
        break;
    }
    if (!managed || (is_new && operation != KLIB_OP_RELEASE)) {
        switch (operation) {
        case KLIB_OP_RESERVE:
            return library->ops->set_reservation(library, member, library->user, lib_now()) == 0 ? 0 : -1;
        case KLIB_OP_RELEASE:
            member->flags &= ~LM_NEW;
            return library->ops->set_reservation(library, member, nullptr, 0) == 0 ? 0 : -1;
        default:
            if ((member->flags & LM_NEW) && member->kind == LM_KIND_NONE)
                return library->ops->delete_member(library, member) == 0 ? 0 : -1;
            if (member->flags & LM_NEW) {
                LIB_FAIL(library, KLIB_ERR_NEW);
                return -1;
            }
            return library->ops->set_reservation(library, member, nullptr, 0) == 0 ? 0 : -1;
        }
    }
    // Under configuration management the routine decides: a reservation is a check-out, a
    // release a check-in, a cancel gives the check-out back. The steps may replace or delete
    // the record, so only the name is used from here on.
    const std::string name = member->name;
    const int number = library->number;
    int answer;
    switch (operation) {
    case KLIB_OP_RESERVE:
        answer = sm_cm_req8(library->cm, number, name.c_str());
        break;
    case KLIB_OP_RELEASE:
        answer = sm_cm_req7(library->cm, number, name.c_str());
        break;
    default:
        answer = sm_cm_req3(library->cm, number, name.c_str());
        break;
    }
    if (answer == 0)
        return 0;
    LIB_FAIL(library, answer > 0 ? KLIB_ERR_CANCEL : KLIB_ERR_BADCM);
    return -1;
}

int kw_lib_member_op(KLIB *library, int operation, const char *name, int force)
{
    LibOperation guard = LIB_OPERATION(library, KLIB_LOCK_WRITE);
    if (!guard.ok())
        return -1;
    LibMember *member = kw_lib_find_member(library, name, nullptr);
    if (library->error.code)
        return -1; // a full name could not be read
    if (!member) {
        if (operation != KLIB_OP_RESERVE) {
            LIB_FAIL(library, KLIB_ERR_NOENTRY);
            return -1;
        }
        if (!valid_name(name)) {
            LIB_FAIL(library, KLIB_ERR_BADNAME);
            return -1;
        }
        member = library->ops->new_member(library, name);
        return member && library->ops->set_reservation(library, member, library->user, lib_now()) == 0 ? 1 : -1;
    }
    if (member->flags & LM_OPEN) {
        LIB_FAIL(library, KLIB_ERR_BUSY);
        return -1;
    }
    if (operation == KLIB_OP_RELEASE && library->batch) {
        char *copy = sm_strdup(member->name);
        if (!copy || sm_vec_insert_ptr(library->batch, copy, library->batch->size) != 0) {
            sm_ffree(copy);
            LIB_FAIL(library, KLIB_ERR_MEMORY);
            return -1;
        }
        return 0;
    }
    return kw_lib_member_op_core(library, operation, member, force);
}

int kw_lib_reserve(KLIB *library, const char *name, int force)
{
    return kw_lib_member_op(library, KLIB_OP_RESERVE, name, force);
}

int kw_lib_release(KLIB *library, const char *name) { return kw_lib_member_op(library, KLIB_OP_RELEASE, name, 0); }

int kw_lib_cancel(KLIB *library, const char *name) { return kw_lib_member_op(library, KLIB_OP_CANCEL, name, 0); }

int kw_lib_batch_begin(KLIB *library, long value)
{
    if (!lib_valid(library) || lib_in_error(library))
        return -1;
    if (library->batch && kw_lib_batch_end(library, 1) != 0)
        return -1;
    const bool writable = library->file && (kw_mode(library->file) & KF_WRITE);
    LibOperation operation = LIB_OPERATION_LOCK_ONLY(library, writable ? KLIB_LOCK_WRITE : KLIB_LOCK_READ);
    if (!operation.ok())
        return -1;
    library->batch = sm_vec_new(sizeof(void *));
    if (!library->batch) {
        LIB_FAIL(library, KLIB_ERR_MEMORY);
        return -1;
    }
    library->batch_value = value;
    // The batch holds the lock until kw_lib_batch_end.
    library->batch_locked = operation.release() ? 1 : 0;
    return 0;
}

int kw_lib_batch_end(KLIB *library, int perform)
{
    if (!lib_valid(library))
        return -1;
    SmVector *batch = library->batch;
    if (!batch)
        return lib_in_error(library) ? -1 : 0;
    int answer = 0;
    // A library in error performs nothing, but the batch and its lock are still given up.
    if (lib_in_error(library) || lib_refresh(library) != 0)
        answer = -1;
    if (answer == 0 && batch->size > 0 && kw_lib_cm_active(library) && kw_lib_cm_load(library) != 0)
        answer = -1;
    for (unsigned int i = 0; answer == 0 && i < batch->size; i++) {
        const char *name = static_cast<char **>(batch->data)[i];
        LibMember *member = kw_lib_find_member(library, name, nullptr);
        if (!member) {
            if (!library->error.code)
                LIB_FAIL(library, KLIB_ERR_NOENTRY);
            answer = -1;
        } else if (member->flags & LM_OPEN) {
            LIB_FAIL(library, KLIB_ERR_BUSY);
            answer = -1;
        } else {
            // The routine learns which batch, and which member of it, each release belongs to
            // (element 0 of the batch held its value: the first name is at position 1).
            sm_cm_set_values(library->cm, library->batch_value, static_cast<long>(i) + 1);
            if (kw_lib_member_op_core(library, perform ? KLIB_OP_RELEASE : KLIB_OP_CANCEL, member, 0) != 0)
                answer = -1;
        }
    }
    sm_cm_set_values(library->cm, 0, 0); // later requests belong to no batch
    for (unsigned int i = 0; i < batch->size; i++)
        sm_ffree(static_cast<char **>(batch->data)[i]);
    sm_vec_free(batch);
    library->batch = nullptr;
    const bool taken = library->batch_locked != 0;
    library->batch_locked = 0;
    LIB_UNLOCK(library, taken);
    return answer;
}

long kw_lib_sequence(KLIB *library, const char *name)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
    if (!operation.ok())
        return -1;
    if (!name)
        return library->ops->sequence(library, nullptr);
    if (LibMember *member = kw_lib_find_member(library, name, nullptr))
        return library->ops->sequence(library, member);
    if (!library->error.code)
        LIB_FAIL(library, KLIB_ERR_NOENTRY);
    return -1;
}

int kw_lib_stats(KLIB *library, LibStats *stats)
{
    if (!lib_valid(library) || lib_in_error(library) || !stats)
        return -1;
    *stats = LibStats{};
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
    return operation.ok() ? library->ops->statistics(library, stats) : -1;
}

int kw_lib_compact(KLIB *library, KLIB *target)
{
    if (!lib_valid(library) || lib_in_error(library) || !lib_valid(target) || target == library)
        return -1;
    if (!library->ops->compact) {
        LIB_FAIL(library, KLIB_ERR_READONLY);
        return -1;
    }
    // The format refreshes the source itself, after it has checked the target.
    LibOperation operation = LIB_OPERATION_LOCK_ONLY(library, KLIB_LOCK_READ);
    return operation.ok() ? library->ops->compact(library, target) : -1;
}

KEITER *kw_eiter_new(KLIB *library, int kind)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
    if (!operation.ok())
        return nullptr;
    auto *iterator = static_cast<KEITER *>(sm_zalloc(sizeof(KEITER)));
    if (!iterator) {
        LIB_FAIL(library, KLIB_ERR_MEMORY);
        return nullptr;
    }
    iterator->magic = KEITER_MAGIC;
    iterator->library = library;
    iterator->kind = kind;
    iterator->locked = operation.release() ? 1 : 0; // held until kw_eiter_free
    library->open_iterators++;
    return iterator;
}

LibMember *kw_eiter_next(KEITER *iterator)
{
    if (!iterator || iterator->magic != KEITER_MAGIC)
        return nullptr;
    KLIB *library = iterator->library;
    if (!lib_valid(library) || lib_in_error(library) || lib_refresh(library) != 0)
        return nullptr;
    unsigned int next = 0;
    // Where the last member answered is still in its place, the walk goes on from there; only a
    // directory changed since is searched by name. A name search alone could land on an earlier
    // member of a damaged directory (names out of order, or one name twice) and never end.
    if (iterator->name && iterator->position > 0 && iterator->position <= member_count(library)) {
        LibMember *last = member_at(library, iterator->position - 1);
        if (last->name && std::strcmp(last->name, iterator->name) == 0 &&
            static_cast<int>(last->flags & LM_MARKS) == iterator->marks) {
            next = iterator->position;
            sm_ffree(iterator->name);
            iterator->name = nullptr;
        }
    }
    if (iterator->name) {
        int index = 0;
        LibMember *found = kw_lib_find_member(library, iterator->name, &index);
        if (library->error.code)
            return nullptr;
        next = static_cast<unsigned int>(index);
        if (found) {
            next++;
            if ((found->flags & LM_MARKS) != iterator->marks && iterator->marks == LM_COPY)
                next++;
        }
        sm_ffree(iterator->name);
        iterator->name = nullptr;
    }
    for (; next < member_count(library); next++) {
        LibMember *member = member_at(library, next);
        if (!kw_bin_kind_ok(member->kind, iterator->kind) || !visible(library, member))
            continue;
        if (!full_name(library, member))
            return nullptr;
        iterator->name = sm_strdup(member->name);
        if (!iterator->name) {
            LIB_FAIL(library, KLIB_ERR_MEMORY);
            return nullptr;
        }
        iterator->marks = member->flags & LM_MARKS;
        iterator->position = next + 1;
        return member;
    }
    return nullptr;
}

void kw_eiter_free(KEITER *iterator)
{
    if (!iterator || iterator->magic != KEITER_MAGIC)
        return;
    KLIB *library = iterator->library;
    const bool locked = iterator->locked != 0;
    iterator->magic = 0;
    sm_ffree(iterator->name);
    sm_ffree(iterator);
    if (!lib_valid(library))
        return;
    LIB_UNLOCK(library, locked);
    library->open_iterators--;
    lib_close_if_pending(library);
}

} // extern "C"
