// SmVector: a growable array of fixed-size elements.
//
// Capacity grows by at least one factor of 3/2 each time it is exceeded, so appends are
// amortised constant time. Every byte between size and capacity is kept zero (new memory is
// zero-filled; deletes, shrinks and compaction clear what they vacate), so growing the size
// never exposes stale elements. The pointer operations work on vectors whose elements are
// pointers; on any other vector they refuse with their failure value.
#include "vnt/sm_containers.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vnt/sm_memory.h"

namespace {

bool is_pointer_vector(const SmVector *v)
{
    return v && v->esize == sizeof(void *);
}

unsigned char *element_at(const SmVector *v, unsigned int index)
{
    return static_cast<unsigned char *>(v->data) + static_cast<size_t>(index) * v->esize;
}

void **pointers(const SmVector *v)
{
    return static_cast<void **>(v->data);
}

// The growth rule: from capacity x 3/2 (16 for none), raised to the wanted size, multiplied by
// 3/2 again until it exceeds the wanted size. 64-bit arithmetic; 0 when it would overflow.
unsigned int grown_capacity(unsigned int capacity, unsigned int wanted)
{
    uint64_t c = capacity ? uint64_t(capacity) * 3 / 2 : 16;
    if (c < wanted)
        c = wanted;
    do {
        c = c ? c * 3 / 2 : 16;
    } while (c <= wanted);
    return c > UINT_MAX ? 0 : static_cast<unsigned int>(c);
}

// The comparison of the sort in progress. qsort has no portable context argument; the previous
// value is restored afterwards so that a comparison that itself sorts does not break the outer sort.
SmVecCmpFn g_sort_cmp = nullptr;

int compare_pointed_records(const void *a, const void *b)
{
    return g_sort_cmp(*static_cast<void *const *>(a), *static_cast<void *const *>(b));
}

} // namespace

extern "C" {

SmVector *sm_vec_new(size_t esize)
{
    if (esize == 0)
        return nullptr;
    auto *v = static_cast<SmVector *>(sm_zalloc(sizeof(SmVector)));
    if (v)
        v->esize = esize;
    return v;
}

void sm_vec_free(SmVector *v)
{
    if (!v)
        return;
    sm_ffree(v->data);
    sm_ffree(v);
}

int sm_vec_set_capacity(SmVector *v, unsigned int capacity)
{
    if (!v)
        return -1;
    if (capacity == v->capacity)
        return 0;
    if (capacity == 0) {
        sm_ffree(v->data);
        v->data = nullptr;
        v->size = 0;
        v->capacity = 0;
        return 0;
    }
    if (capacity > SIZE_MAX / v->esize)
        return -1;
    size_t new_bytes = static_cast<size_t>(capacity) * v->esize;
    void *data = sm_fmalloc(new_bytes);
    if (!data)
        return -1;
    unsigned int kept = v->size < capacity ? v->size : capacity;
    size_t kept_bytes = static_cast<size_t>(kept) * v->esize;
    if (kept_bytes)
        std::memcpy(data, v->data, kept_bytes);
    std::memset(static_cast<unsigned char *>(data) + kept_bytes, 0, new_bytes - kept_bytes);
    sm_ffree(v->data);
    v->data = data;
    v->capacity = capacity;
    v->size = kept;
    return 0;
}

int sm_vec_resize(SmVector *v, unsigned int size)
{
    if (!v)
        return -1;
    if (size > v->capacity) {
        unsigned int capacity = grown_capacity(v->capacity, size);
        if (capacity == 0 || sm_vec_set_capacity(v, capacity) != 0)
            return -1;
    } else if (size < v->size) {
        // Keep the tail zero so that growing the size again shows zeroed elements.
        std::memset(element_at(v, size), 0, static_cast<size_t>(v->size - size) * v->esize);
    }
    v->size = size;
    return 0;
}

int sm_vec_insert(SmVector *v, const void *element, unsigned int index)
{
    if (!v || index > v->size || v->size == UINT_MAX)
        return -1;
    // The element may lie inside this vector, and growing moves the data: copy it first (on
    // the stack when it is small, as pointers are: an insert allocates nothing else).
    unsigned char small[64];
    std::vector<unsigned char> large;
    const unsigned char *copy = small;
    if (v->esize <= sizeof small) {
        std::memcpy(small, element, v->esize);
    } else {
        large.assign(static_cast<const unsigned char *>(element), static_cast<const unsigned char *>(element) + v->esize);
        copy = large.data();
    }
    unsigned int old_size = v->size;
    if (sm_vec_resize(v, old_size + 1) != 0)
        return -1;
    std::memmove(element_at(v, index + 1), element_at(v, index),
                 static_cast<size_t>(old_size - index) * v->esize);
    std::memcpy(element_at(v, index), copy, v->esize);
    return 0;
}

int sm_vec_delete(SmVector *v, unsigned int index)
{
    if (!v || index >= v->size)
        return -1;
    std::memmove(element_at(v, index), element_at(v, index + 1),
                 static_cast<size_t>(v->size - index - 1) * v->esize);
    std::memset(element_at(v, v->size - 1), 0, v->esize);
    v->size--;
    return 0;
}

void sm_vec_each(SmVector *v, SmVecEachFn fn, void *user)
{
    if (!v || !fn)
        return;
    for (unsigned int i = 0; i < v->size; i++)
        fn(element_at(v, i), user);
}

int sm_vec_insert_ptr(SmVector *v, void *pointer, unsigned int index)
{
    if (!is_pointer_vector(v))
        return -1;
    return sm_vec_insert(v, &pointer, index);
}

int sm_vec_find_ptr(const SmVector *v, const void *pointer)
{
    if (!is_pointer_vector(v))
        return -1;
    for (unsigned int i = 0; i < v->size && i <= INT_MAX; i++)
        if (pointers(v)[i] == pointer)
            return static_cast<int>(i);
    return -1;
}

void *sm_vec_remove_ptr(SmVector *v, const void *pointer)
{
    int index = sm_vec_find_ptr(v, pointer);
    if (index < 0)
        return nullptr;
    void *found = pointers(v)[index];
    sm_vec_delete(v, static_cast<unsigned int>(index));
    return found;
}

int sm_vec_compact(SmVector *v)
{
    if (!is_pointer_vector(v))
        return -1;
    void **items = pointers(v);
    unsigned int kept = 0;
    for (unsigned int i = 0; i < v->size; i++) {
        if (!items[i])
            continue;
        if (i != kept) {
            items[kept] = items[i];
            items[i] = nullptr;
        }
        kept++;
    }
    v->size = kept;
    if (kept < v->capacity / 2.0) {
        unsigned int target = static_cast<unsigned int>(uint64_t(v->capacity) * 2 / 3);
        if (kept == 0 || target <= 16)
            target = 16;
        return sm_vec_set_capacity(v, target);
    }
    return 0;
}

void sm_vec_sort(SmVector *v, SmVecCmpFn cmp)
{
    if (!is_pointer_vector(v) || !cmp || v->size < 2)
        return;
    SmVecCmpFn saved = g_sort_cmp;
    g_sort_cmp = cmp;
    std::qsort(v->data, v->size, sizeof(void *), compare_pointed_records);
    g_sort_cmp = saved;
}

void *sm_vec_search(const SmVector *v, SmVecCmpFn cmp, const void *key)
{
    if (!is_pointer_vector(v) || !cmp)
        return nullptr;
    unsigned int low = 0, high = v->size;
    while (low < high) {
        unsigned int mid = low + (high - low) / 2;
        void *record = pointers(v)[mid];
        int r = cmp(key, record);
        if (r == 0)
            return record;
        if (r < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

void sm_vec_each_ptr(SmVector *v, SmVecEachPtrFn fn, void *user)
{
    if (!is_pointer_vector(v) || !fn)
        return;
    for (unsigned int i = 0; i < v->size; i++)
        if (pointers(v)[i])
            fn(pointers(v)[i], user);
}

} // extern "C"
