// Extension chains: typed records hanging from every screen object. Records are unordered and
// new ones go to the head, so the newest record of a type is found first; that is what lets an
// edit list be replaced by linking the new list before freeing the old ones.
#include "screen/objects/ext_chain.h"

#include <utility>
#include <vector>

#include "screen/objects/obj_model.h"
#include "screen/objects/oprop.h"
#include "vnt/sm_memory.h"

ExtRecord *ext_new(int type, std::size_t size)
{
    if (size < sizeof(ExtRecord))
        return nullptr;
    auto *record = static_cast<ExtRecord *>(sm_zalloc(size));
    if (record)
        record->type = static_cast<std::uint16_t>(type);
    return record;
}

ExtRecord *ext_find(ExtRecord *chain, int type)
{
    for (ExtRecord *record = chain; record; record = record->next)
        if (record->type == type)
            return record;
    return nullptr;
}

void ext_push(ExtRecord **chain, ExtRecord *record)
{
    record->next = *chain;
    *chain = record;
}

ExtRecord *ext_unlink(ExtRecord **chain, int type, bool free_it)
{
    for (ExtRecord **link = chain; *link; link = &(*link)->next) {
        ExtRecord *record = *link;
        if (record->type != type)
            continue;
        *link = record->next;
        record->next = nullptr;
        if (!free_it)
            return record;
        ext_free(record);
        return nullptr;
    }
    return nullptr;
}

namespace {

// The widget mask tracks which extensions of 256 and up a widget carries.
void set_mask_bit(void *object, int type, bool on)
{
    if (type < 256 || type > 256 + 13 || obj_kind(object) != SM_OBJ_WIDGET)
        return;
    auto *widget = static_cast<SmWidget *>(object);
    auto bit = static_cast<std::uint16_t>(1u << (type - 256));
    widget->ext_mask = on ? widget->ext_mask | bit : widget->ext_mask & ~bit;
}

} // namespace

void ext_attach(void *object, ExtRecord *record)
{
    ext_push(&obj_chain(object), record);
    set_mask_bit(object, record->type, true);
}

ExtRecord *ext_detach(void *object, int type, bool free_it)
{
    ExtRecord *record = ext_unlink(&obj_chain(object), type, free_it);
    set_mask_bit(object, type, false);
    return record;
}

ExtRecord *ext_get_or_add(void *object, int type, std::size_t size)
{
    if (ExtRecord *record = ext_find(obj_chain(object), type))
        return record;
    ExtRecord *record = ext_new(type, size);
    if (record)
        ext_attach(object, record);
    return record;
}

namespace {

// The free functions registered by the layers above, by record type (a handful at most).
std::vector<std::pair<int, ExtFreeFunction>> &registered_frees()
{
    static std::vector<std::pair<int, ExtFreeFunction>> frees;
    return frees;
}

ExtFreeFunction registered_free(int type)
{
    for (const auto &[registered, free_function] : registered_frees())
        if (registered == type)
            return free_function;
    return nullptr;
}

} // namespace

void ext_free_register(int type, ExtFreeFunction free_function)
{
    auto &frees = registered_frees();
    for (auto it = frees.begin(); it != frees.end(); ++it)
        if (it->first == type) {
            if (free_function)
                it->second = free_function;
            else
                frees.erase(it);
            return;
        }
    if (free_function)
        frees.emplace_back(type, free_function);
}

void ext_free(ExtRecord *record)
{
    if (!record)
        return;
    if (ExtFreeFunction free_function = registered_free(record->type)) {
        free_function(record); // frees the record with what it owns
        return;
    }
    switch (record->type) {
    case EXT_CALLBACKS: obj_callbacks_free(record); return;
    case EXT_OPROP: oprop_free(reinterpret_cast<OpropList *>(record)); return;
    case EXT_SCROLL:
        // The store goes first; it also leaves the synchronised ring.
        sm_scroll_store_release(&reinterpret_cast<ScrollRecord *>(record)->store);
        sm_ffree(record);
        return;
    default: sm_ffree(record); return;
    }
}

void ext_free_chain(ExtRecord **chain)
{
    while (ExtRecord *record = *chain) {
        *chain = record->next;
        record->next = nullptr;
        ext_free(record);
    }
}
