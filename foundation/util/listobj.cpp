// PtrList: a minimal list of pointers embedded in its owner's record.
//
// Owners allocate the record zero-filled, which is a valid empty list; the items array grows
// five slots at a time. Only the items array belongs to this module: sm_list_free releases it
// and leaves the list empty and reusable, never the record itself.
#include "vnt/sm_containers.h"

#include <climits>
#include <cstring>

#include "vnt/sm_memory.h"

namespace {

constexpr int kGrowBy = 5;

bool valid_index(const PtrList *list, int index)
{
    return list && index >= 0 && index < list->length;
}

} // namespace

extern "C" {

void sm_list_init(PtrList *list)
{
    if (list)
        list->length = 0;
}

int sm_list_length(const PtrList *list)
{
    return list ? list->length : 0;
}

int sm_list_grow(PtrList *list)
{
    if (!list || list->capacity > INT_MAX - kGrowBy)
        return -1;
    int capacity = list->capacity + kGrowBy;
    auto **items = static_cast<void **>(sm_zalloc(sizeof(void *) * static_cast<size_t>(capacity)));
    if (!items)
        return -1;
    if (list->length > 0)
        std::memcpy(items, list->items, sizeof(void *) * static_cast<size_t>(list->length));
    sm_ffree(list->items);
    list->items = items;
    list->capacity = capacity;
    return 0;
}

int sm_list_insert(PtrList *list, void *pointer, int index)
{
    if (!list)
        return -1;
    if (list->length >= list->capacity && sm_list_grow(list) != 0)
        return -1;
    if (index < 0 || index > list->length)
        index = list->length;
    std::memmove(list->items + index + 1, list->items + index,
                 sizeof(void *) * static_cast<size_t>(list->length - index));
    list->items[index] = pointer;
    list->length++;
    return index;
}

int sm_list_append(PtrList *list, void *pointer)
{
    return sm_list_insert(list, pointer, -1);
}

int sm_list_delete(PtrList *list, int index)
{
    if (!valid_index(list, index))
        return -1;
    std::memmove(list->items + index, list->items + index + 1,
                 sizeof(void *) * static_cast<size_t>(list->length - index - 1));
    list->length--;
    list->items[list->length] = nullptr;
    return index;
}

int sm_list_find(const PtrList *list, const void *pointer)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->length; i++)
        if (list->items[i] == pointer)
            return i;
    return -1;
}

int sm_list_remove(PtrList *list, const void *pointer)
{
    return sm_list_delete(list, sm_list_find(list, pointer));
}

void *sm_list_get(const PtrList *list, int index)
{
    return valid_index(list, index) ? list->items[index] : nullptr;
}

void sm_list_free(PtrList *list)
{
    if (!list)
        return;
    sm_ffree(list->items);
    list->items = nullptr;
    list->length = 0;
    list->capacity = 0;
}

} // extern "C"
