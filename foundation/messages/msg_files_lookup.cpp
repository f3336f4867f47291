// Message lookup: overrides, the middleware hook, then the loaded classes. A class kept on disk
// answers through a cache of five texts taken in turn, so a text handed out stays valid for
// five further on-disk reads; a slot remembers the class base and the index it was read for.
#include <cstdio>
#include <string>

#include "foundation/messages/msg_files.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_middleware.h"

// The override lookup lives with the override tree.
const char *msg_override_find(unsigned number);

namespace {

MsgClass *class_list = nullptr;

struct CacheSlot {
    char *text;
    unsigned base;
    unsigned index;
};
constexpr int kCacheSlots = 5;
CacheSlot cache[kCacheSlots];
int next_slot = kCacheSlots - 1; // slots are taken 5, 4, 3, 2, 1, 5, ...

const char *cache_find(unsigned base, unsigned index)
{
    for (const CacheSlot &slot : cache)
        if (slot.text && slot.base == base && slot.index == index)
            return slot.text;
    return nullptr;
}

const char *cache_store(unsigned base, unsigned index, const std::string &text)
{
    char *copy = sm_strdup(text.c_str());
    if (!copy)
        return nullptr;
    CacheSlot &slot = cache[next_slot];
    next_slot = next_slot == 0 ? kCacheSlots - 1 : next_slot - 1;
    sm_ffree(slot.text);
    slot = CacheSlot{copy, base, index};
    return copy;
}

} // namespace

MsgClass *&msg_class_list() { return class_list; }

MsgClass *msg_class_for(unsigned number)
{
    for (MsgClass *cls = class_list; cls; cls = cls->next)
        if (cls->base <= number)
            return cls;
    return nullptr;
}

void msg_cache_forget(unsigned base)
{
    for (CacheSlot &slot : cache) {
        if (slot.text && (base == ~0u || slot.base == base)) {
            sm_ffree(slot.text);
            slot = CacheSlot{};
        }
    }
}

const char *msg_disk_text(MsgClass *cls, unsigned index)
{
    if (const char *cached = cache_find(cls->base, index))
        return cached;
    std::string text;
    if (msg_read_disk_text(cls->held->file, cls->record_start, index, text) != 0)
        return nullptr;
    return cache_store(cls->base, index, text);
}

extern "C" const char *sm_msgfind(int number)
{
    auto key = static_cast<unsigned>(number);
    if (const char *text = msg_override_find(key))
        return text;
    if (SmMiddlewareHook hook = sm_get_middleware_hook()) {
        const char *text = nullptr;
        if (hook(SM_MW_MESSAGE_TEXT, number, &text) == 1 && text && *text)
            return text;
    }
    MsgClass *cls = msg_class_for(key);
    if (!cls)
        return nullptr;
    unsigned index = key - cls->base;
    if (index >= cls->count)
        return nullptr;
    return cls->on_disk ? msg_disk_text(cls, index) : cls->texts[index];
}

extern "C" const char *sm_msg_get(int number)
{
    const char *text = sm_msgfind(number);
    if (text && *text)
        return text;
    char *fallback = sm_scratch_buf();
    std::snprintf(fallback, SM_SCRATCH_SIZE, "<%d-%d>", SM_MSG_CLASS(number),
                  SM_MSG_INDEX(number));
    return fallback;
}

extern "C" int sm_msg_hastype(int msg_class)
{
    if (msg_class < 0 || msg_class > 15)
        return 0;
    auto base = static_cast<unsigned>(msg_class) << 12;
    for (MsgClass *cls = class_list; cls; cls = cls->next)
        if (cls->base == base)
            return 1;
    return 0;
}
