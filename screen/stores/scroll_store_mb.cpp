// The memory-based scrolling store sm_mbscroll, the default store of scrolling arrays.
//
// Occurrences live in blocks of about 1 KB, each holding a fixed run of consecutive
// occurrences, linked both ways in occurrence order. A slot is {override high byte, override
// low byte, flag byte, data bytes}. Blocks are allocated zero-filled and never reach past the
// array's maximum; occurrences the count covers are always written (with the blank occurrence
// the client passes) before they are read. A cursor block remembers the last lookup so that
// walking through the occurrences in order never walks the list.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "screen/stores/scroll_store.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

// SETCOUNT builds and cuts the list of blocks, GET and PUT find a slot in it through lookup and
// the cursor, and insertion and deletion copy occurrences one at a time through move, within slots
// that already exist. INIT creates an MbStore without blocks, so a SETCOUNT has to come before the
// first read or write. The store records neither the count nor the last used occurrence: it takes
// both from each request and depends on the client to keep them right.
constexpr int kBlockBytes = 1008;
constexpr int kSlotExtra = 3; // override (2) and flags (1) before the data

struct Block {
    Block *next;
    Block *previous;
    int first; // first occurrence held
    int last;  // last occurrence held
    unsigned char slots[1];
};

struct MbStore {
    Block *first;
    Block *cursor;
    int per_block;
    int length;
};

int limit_of(const ScrollRequest *request)
{
    return request->maximum > 0 ? request->maximum : INT_MAX;
}

Block *new_block(const MbStore *store, int first, int maximum)
{
    if (first > maximum || first < 1)
        return nullptr;
    // Comparing by subtraction keeps first + per_block - 1 from overflowing when the maximum is
    // near INT_MAX. With 77 occurrences per block and a maximum of 100, the block that starts at
    // 78 ends at 100 and gets 23 slots.
    int last = first > maximum - (store->per_block - 1) ? maximum : first + store->per_block - 1;
    size_t slot = static_cast<size_t>(store->length + kSlotExtra);
    size_t bytes = offsetof(Block, slots) + slot * static_cast<size_t>(last - first + 1);
    auto *block = static_cast<Block *>(sm_zalloc(bytes));
    if (!block)
        return nullptr;
    block->first = first;
    block->last = last;
    return block;
}

Block *last_block(MbStore *store)
{
    Block *block = store->cursor ? store->cursor : store->first;
    while (block && block->next)
        block = block->next;
    return block;
}

// The block holding occurrence k, which becomes the cursor block; null past the last block
// (the last block then becomes the cursor block).
Block *lookup(MbStore *store, int k)
{
    Block *cursor = store->cursor ? store->cursor : store->first;
    if (!cursor || k < 1)
        return nullptr;
    Block *block = cursor;
    // For an earlier occurrence the walk starts from whichever end is nearer by number. With the
    // first block ending at 77 and the cursor block starting at 771, the middle is 424: from 424
    // up it goes back from the cursor, below that forward from the first block.
    if (k < cursor->first) {
        Block *first = store->first;
        if (k <= first->last) {
            block = first;
        } else if (k >= first->last + (cursor->first - first->last) / 2) {
            while (block && k < block->first)
                block = block->previous;
        } else {
            block = first;
            while (block && k > block->last)
                block = block->next;
        }
    } else {
        while (block->next && k > block->last)
            block = block->next;
    }
    if (!block || k < block->first || k > block->last) {
        // After a miss the cursor stands at the end of the list, which is where set_count goes on
        // to append blocks.
        store->cursor = last_block(store);
        return nullptr;
    }
    store->cursor = block;
    return block;
}

unsigned char *slot_of(MbStore *store, int k)
{
    Block *block = lookup(store, k);
    if (!block)
        return nullptr;
    // With 10 data bytes a slot takes 13, so occurrence 80 in a block starting at 78 lies 26 bytes
    // in. The pointer holds until that block is freed.
    return block->slots + static_cast<size_t>(k - block->first) * static_cast<size_t>(store->length + kSlotExtra);
}

int get(MbStore *store, int k, char *data, int *attribute, unsigned char *flags)
{
    const unsigned char *slot = slot_of(store, k);
    if (!slot)
        return -1;
    *attribute = (slot[0] << 8) | slot[1];
    *flags = slot[2];
    std::memcpy(data, slot + kSlotExtra, static_cast<size_t>(store->length));
    return 0;
}

int put(MbStore *store, int k, const char *data, int attribute, unsigned char flags)
{
    unsigned char *slot = slot_of(store, k);
    if (!slot)
        return -1;
    slot[0] = static_cast<unsigned char>((attribute >> 8) & 0xff);
    slot[1] = static_cast<unsigned char>(attribute & 0xff);
    slot[2] = flags;
    if (data)
        std::memcpy(slot + kSlotExtra, data, static_cast<size_t>(store->length));
    else
        std::memset(slot + kSlotExtra, ' ', static_cast<size_t>(store->length));
    return 0;
}

// One occurrence moved from `source` (0: the request's blank occurrence) to `destination`.
int move(MbStore *store, const ScrollRequest *request, int source, int destination, char *buffer)
{
    // These values serve a blank occurrence. With a real source, get replaces them, so the
    // override and the flags travel with the data.
    int attribute = request->attribute;
    unsigned char flags = request->flags;
    if (source > 0) {
        if (get(store, source, buffer, &attribute, &flags) < 0)
            return -1;
    } else if (request->data) {
        std::memcpy(buffer, request->data, static_cast<size_t>(store->length));
    } else {
        std::memset(buffer, ' ', static_cast<size_t>(store->length));
    }
    return put(store, destination, buffer, attribute, flags) < 0 ? -2 : 0;
}

int insert(MbStore *store, const ScrollRequest *request)
{
    int k = request->occurrence;
    int n = request->number;
    // Only the occurrences behind the last used one can be given up: a count of 10 with 8 used
    // allows 2, even if 5 were asked for.
    if (n > request->count - request->last_used)
        n = request->count - request->last_used;
    if (n <= 0 || k < 1 || k > request->count)
        return 0;
    char *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(store->length)));
    if (!buffer)
        return -3;
    int result = n;
    // Working from the top down copies each occurrence before it is overwritten. With 6 used,
    // inserting 2 at 3 moves 6 to 8, 5 to 7, 4 to 6 and 3 to 5, then writes blanks to 4 and 3.
    for (int destination = request->last_used + n; destination >= k; destination--) {
        int source = destination - n >= k ? destination - n : 0;
        int moved = move(store, request, source, destination, buffer);
        if (moved < 0) {
            result = moved;
            break;
        }
    }
    sm_ffree(buffer);
    return result;
}

int remove(MbStore *store, const ScrollRequest *request)
{
    int k = request->occurrence;
    int n = request->number;
    if (n > request->count - k + 1)
        n = request->count - k + 1;
    if (n <= 0 || k < 1)
        return 0;
    char *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(store->length)));
    if (!buffer)
        return -3;
    int result = n;
    // Working upwards keeps each source intact until it is copied. With a last used of 8, deleting
    // 2 at 3 fills 3 to 6 from 5 to 8; 7 and 8 have no source left and become blank.
    for (int destination = k; destination <= request->last_used; destination++) {
        int source = destination + n <= request->last_used ? destination + n : 0;
        int moved = move(store, request, source, destination, buffer);
        if (moved < 0) {
            result = moved;
            break;
        }
    }
    sm_ffree(buffer);
    return result;
}

void free_after(MbStore *store, Block *block)
{
    Block *next = block ? block->next : store->first;
    while (next) {
        Block *after = next->next;
        sm_ffree(next);
        next = after;
    }
    if (block)
        block->next = nullptr;
    else
        store->first = nullptr;
    // The old cursor may be among the blocks just freed, so it moves to the last block kept, or to
    // null when the list is empty.
    store->cursor = block;
}

int set_count(MbStore *store, const ScrollRequest *request)
{
    int wanted = request->number;
    // Blocks never reach past the maximum, so a larger count stops there.
    if (wanted > limit_of(request))
        wanted = limit_of(request);
    if (wanted <= 0) {
        free_after(store, nullptr);
        return 0;
    }
    int reached = wanted;
    Block *holder = lookup(store, wanted);
    if (holder) {
        // Shrinking frees whole blocks only. Slots past the new count in the holder keep their old
        // bytes until the loop at the end overwrites them when the count grows again.
        free_after(store, holder);
    } else {
        Block *last = last_block(store);
        while (!last || last->last < wanted) {
            Block *block = new_block(store, last ? last->last + 1 : 1, limit_of(request));
            if (!block) {
                char text[80];
                std::snprintf(text, sizeof text, "There is no more memory for new occurrence # %i", wanted);
                sm_qui_msg(text);
                // Blocks added before the failure stay in the list, so the count reached is the
                // end of the last one, or 0 without any block.
                reached = last ? last->last : 0;
                break;
            }
            block->previous = last;
            if (last)
                last->next = block;
            else
                store->first = block;
            last = block;
        }
        store->cursor = last;
    }
    int old_count = request->count < 0 ? 0 : request->count;
    // The request still carries the old count, so growing from 5 to 8 writes 6, 7 and 8. When the
    // count shrinks, the loop does not run.
    for (int k = old_count + 1; k <= reached; k++)
        put(store, k, request->data, request->attribute, request->flags);
    return reached;
}

} // namespace

extern "C" int sm_mbscroll(ScrollRequest *request, int operation)
{
    // Operations the store does not know (the shut-down notice, null and -1) answer 1.
    if (operation != SCROLL_INIT && operation != SCROLL_GET && operation != SCROLL_PUT &&
        operation != SCROLL_INSERT && operation != SCROLL_DELETE && operation != SCROLL_SETCOUNT &&
        operation != SCROLL_FREE)
        return 1;
    if (!request)
        return -1;
    auto *store = static_cast<MbStore *>(request->private_data);
    if (operation == SCROLL_INIT) {
        if (request->length > 0 && request->length <= kScrollMaxLength)
            store = static_cast<MbStore *>(sm_zalloc(sizeof(MbStore)));
        else
            store = nullptr;
        if (!store) {
            sm_qui_msg("Memory based scrolling method cannot be initialized");
            return -1;
        }
        store->length = request->length;
        // The length check above keeps this from reaching zero: 255 data bytes make a slot of 258
        // and give 3 per block, while 10 data bytes give 77.
        store->per_block = kBlockBytes / (request->length + kSlotExtra);
        request->private_data = store;
        return 0;
    }
    switch (operation) {
    case SCROLL_GET:
        if (!store || !request->data)
            return -1;
        return get(store, request->occurrence, request->data, &request->attribute, &request->flags);
    case SCROLL_PUT:
        if (!store)
            return -1;
        return put(store, request->occurrence, request->data, request->attribute & 0xffff, request->flags);
    case SCROLL_INSERT:
        return store ? insert(store, request) : -1;
    case SCROLL_DELETE:
        return store ? remove(store, request) : -1;
    case SCROLL_SETCOUNT:
        return store ? set_count(store, request) : -1;
    case SCROLL_FREE:
        if (store) {
            free_after(store, nullptr);
            sm_ffree(store);
            // This clears the request's pointer only. The client's record holds its own copy,
            // which the client has to drop as well.
            request->private_data = nullptr;
        }
        return 0;
    default:
        return 1;
    }
}
