// The native build's moveable memory blocks: plain heap blocks that never move, with a lock
// count, and a table from memory to block so that a pointer handed back by a reader finds its
// block again (what GlobalHandle does on Windows). An unknown pointer finds nothing.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "mswin/core/pictures/mw_global.h"

struct MwGlobalBlock {
    size_t size;
    int locks;
    unsigned char *memory;
};

namespace {

std::mutex table_lock;

std::unordered_map<const void *, MwGlobalBlock *> &blocks()
{
    static auto *table = new std::unordered_map<const void *, MwGlobalBlock *>();
    return *table;
}

bool known(MwGlobalBlock *block)
{
    return block && blocks().count(block->memory) && blocks()[block->memory] == block;
}

} // namespace

extern "C" {

MwGlobal mw_global_alloc(size_t size, int zero)
{
    if (size == 0)
        return nullptr;
    auto *block = static_cast<MwGlobalBlock *>(std::malloc(sizeof(MwGlobalBlock)));
    if (!block)
        return nullptr;
    block->memory = static_cast<unsigned char *>(zero ? std::calloc(1, size) : std::malloc(size));
    if (!block->memory) {
        std::free(block);
        return nullptr;
    }
    block->size = size;
    block->locks = 0;
    try {
        std::lock_guard<std::mutex> guard(table_lock);
        blocks()[block->memory] = block;
    } catch (...) {
        std::free(block->memory);
        std::free(block);
        return nullptr;
    }
    return block;
}

void *mw_global_lock(MwGlobal block)
{
    std::lock_guard<std::mutex> guard(table_lock);
    if (!known(block))
        return nullptr;
    block->locks++;
    return block->memory;
}

int mw_global_unlock(MwGlobal block)
{
    std::lock_guard<std::mutex> guard(table_lock);
    if (!known(block) || block->locks == 0)
        return 0;
    return --block->locks > 0;
}

void mw_global_free(MwGlobal block)
{
    {
        std::lock_guard<std::mutex> guard(table_lock);
        if (!known(block))
            return;
        blocks().erase(block->memory);
    }
    std::free(block->memory);
    std::free(block);
}

size_t mw_global_size(MwGlobal block)
{
    std::lock_guard<std::mutex> guard(table_lock);
    return known(block) ? block->size : 0;
}

MwGlobal mw_global_handle(const void *pointer)
{
    std::lock_guard<std::mutex> guard(table_lock);
    auto found = blocks().find(pointer);
    return found == blocks().end() ? nullptr : found->second;
}

} // extern "C"
