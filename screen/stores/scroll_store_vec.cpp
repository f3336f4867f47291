// The vector-based scrolling store sm_vecscroll, the default store of occurrence properties.
//
// One slot per occurrence (slot k-1 for occurrence k), each null for a blank occurrence (no
// flags, no override, all blanks) or a record {stored length n, override high byte, override
// low byte, flag byte, n data bytes} holding the data without its trailing blanks. Sparse
// property columns thus cost one pointer per occurrence. The slot array keeps exactly count
// slots; growth doubles its capacity.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "screen/stores/scroll_store.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr size_t kHeader = 4;

struct VecStore {
    std::vector<unsigned char *> slots;
    int length;
};

bool is_blank_data(const char *data, int length)
{
    if (!data)
        return true;
    for (int i = 0; i < length; i++)
        if (data[i] != ' ')
            return false;
    return true;
}

bool is_blank_occurrence(const ScrollRequest *request, int length)
{
    return (request->attribute & 0xffff) == 0 && request->flags == 0 && is_blank_data(request->data, length);
}

void grow_to(VecStore *store, size_t size)
{
    if (size <= store->slots.capacity())
        return;
    size_t capacity = store->slots.size() ? store->slots.size() : 1;
    while (capacity < size)
        capacity *= 2;
    store->slots.reserve(capacity);
}

void free_slot(unsigned char *&slot)
{
    if (slot)
        sm_ffree(slot);
    slot = nullptr;
}

// Writes an occurrence into a slot; false when memory ran out (the slot is then unchanged).
bool write_slot(VecStore *store, unsigned char *&slot, const char *data, int attribute, unsigned char flags)
{
    if ((attribute & 0xffff) == 0 && flags == 0 && is_blank_data(data, store->length)) {
        free_slot(slot);
        return true;
    }
    int n = store->length;
    while (n > 0 && (!data || data[n - 1] == ' '))
        n--;
    if (!slot || slot[0] < n) {
        auto *record = static_cast<unsigned char *>(sm_fmalloc(kHeader + static_cast<size_t>(n)));
        if (!record)
            return false;
        free_slot(slot);
        slot = record;
        slot[0] = static_cast<unsigned char>(n);
    }
    slot[1] = static_cast<unsigned char>((attribute >> 8) & 0xff);
    slot[2] = static_cast<unsigned char>(attribute & 0xff);
    slot[3] = flags;
    if (n > 0)
        std::memcpy(slot + kHeader, data, static_cast<size_t>(n));
    // A longer record keeps its stored length; its tail reads as blanks.
    if (slot[0] > n)
        std::memset(slot + kHeader + n, ' ', static_cast<size_t>(slot[0] - n));
    return true;
}

int get(VecStore *store, ScrollRequest *request)
{
    int k = request->occurrence;
    if (k < 1 || static_cast<size_t>(k) > store->slots.size() || !request->data)
        return -1;
    const unsigned char *slot = store->slots[static_cast<size_t>(k - 1)];
    int length = store->length;
    if (!slot) {
        request->attribute = 0;
        request->flags = 0;
        std::memset(request->data, ' ', static_cast<size_t>(length));
        return 0;
    }
    request->attribute = (slot[1] << 8) | slot[2];
    request->flags = slot[3];
    int n = slot[0] < length ? slot[0] : length;
    std::memcpy(request->data, slot + kHeader, static_cast<size_t>(n));
    std::memset(request->data + n, ' ', static_cast<size_t>(length - n));
    return 0;
}

int put(VecStore *store, const ScrollRequest *request)
{
    int k = request->occurrence;
    if (k < 1 || static_cast<size_t>(k) > store->slots.size())
        return -1;
    return write_slot(store, store->slots[static_cast<size_t>(k - 1)], request->data, request->attribute,
                      request->flags)
               ? 0
               : -1;
}

// Writes the request's occurrence into slots [from, to) unless it is a blank one.
int fill(VecStore *store, const ScrollRequest *request, size_t from, size_t to)
{
    if (is_blank_occurrence(request, store->length))
        return 0;
    for (size_t i = from; i < to; i++)
        if (!write_slot(store, store->slots[i], request->data, request->attribute, request->flags))
            return -1;
    return 0;
}

int insert(VecStore *store, const ScrollRequest *request)
{
    int n = request->number;
    if (n > request->count - request->last_used)
        n = request->count - request->last_used;
    int k = request->occurrence;
    size_t size = store->slots.size();
    if (n <= 0 || k < 1 || static_cast<size_t>(k) > size)
        return 0;
    // Past the end of the slots there is nothing to push; the count inserted stays n.
    int moved = n;
    if (static_cast<size_t>(moved) > size - static_cast<size_t>(k - 1))
        moved = static_cast<int>(size - static_cast<size_t>(k - 1));
    for (size_t i = size - static_cast<size_t>(moved); i < size; i++)
        free_slot(store->slots[i]);
    auto at = store->slots.begin() + (k - 1);
    std::move_backward(at, store->slots.end() - moved, store->slots.end());
    std::fill(at, at + moved, nullptr);
    if (fill(store, request, static_cast<size_t>(k - 1), static_cast<size_t>(k - 1 + moved)) < 0)
        return -1;
    return n;
}

int remove(VecStore *store, const ScrollRequest *request)
{
    int n = request->number;
    int k = request->occurrence;
    if (n > request->count - k + 1)
        n = request->count - k + 1;
    size_t size = store->slots.size();
    if (n <= 0 || k < 1 || static_cast<size_t>(k) > size)
        return 0;
    if (static_cast<size_t>(n) > size - static_cast<size_t>(k - 1))
        n = static_cast<int>(size - static_cast<size_t>(k - 1));
    auto at = store->slots.begin() + (k - 1);
    for (auto it = at; it != at + n; ++it)
        free_slot(*it);
    std::move(at + n, store->slots.end(), at);
    std::fill(store->slots.end() - n, store->slots.end(), nullptr);
    // The freed end takes the blank occurrence the client passed, like the memory store.
    if (fill(store, request, size - static_cast<size_t>(n), size) < 0)
        return -1;
    return n;
}

int set_count(VecStore *store, const ScrollRequest *request)
{
    int wanted = request->number;
    if (request->maximum > 0 && wanted > request->maximum)
        wanted = request->maximum;
    if (wanted < 0)
        wanted = 0;
    size_t size = store->slots.size();
    size_t target = static_cast<size_t>(wanted);
    if (target <= size) {
        for (size_t i = target; i < size; i++)
            free_slot(store->slots[i]);
        store->slots.resize(target);
        return wanted;
    }
    try {
        grow_to(store, target);
        store->slots.resize(target, nullptr);
    } catch (const std::bad_alloc &) {
        return static_cast<int>(size);
    }
    if (fill(store, request, size, target) < 0) {
        // Keep the occurrences that could be written.
        size_t reached = size;
        while (reached < target && (store->slots[reached] || is_blank_occurrence(request, store->length)))
            reached++;
        for (size_t i = reached; i < target; i++)
            free_slot(store->slots[i]);
        store->slots.resize(reached);
        return static_cast<int>(reached);
    }
    return wanted;
}

void free_all(VecStore *store)
{
    for (unsigned char *&slot : store->slots)
        free_slot(slot);
    delete store;
}

} // namespace

extern "C" int sm_vecscroll(ScrollRequest *request, int operation)
{
    if (!request)
        return -1;
    auto *store = static_cast<VecStore *>(request->private_data);
    if (operation == SCROLL_INIT) {
        store = nullptr;
        if (request->length > 0 && request->length <= kScrollMaxLength)
            store = new (std::nothrow) VecStore{};
        if (!store) {
            sm_qui_msg("Vector based scrolling method cannot be initialized");
            return -1;
        }
        store->length = request->length;
        request->private_data = store;
        return 0;
    }
    if (operation == SCROLL_FREE) {
        if (store)
            free_all(store);
        request->private_data = nullptr;
        return 0;
    }
    if (!store)
        return operation == SCROLL_GET || operation == SCROLL_PUT || operation == SCROLL_INSERT ||
                       operation == SCROLL_DELETE || operation == SCROLL_SETCOUNT
                   ? -1
                   : 1;
    switch (operation) {
    case SCROLL_GET:
        return get(store, request);
    case SCROLL_PUT:
        return put(store, request);
    case SCROLL_INSERT:
        return insert(store, request);
    case SCROLL_DELETE:
        return remove(store, request);
    case SCROLL_SETCOUNT:
        return set_count(store, request);
    default:
        return 1;
    }
}
