// Blocks handed over by the pointer into them, as the outside JPEG library hands its pictures:
// made locked, found again by pointer and freed.
#include "mswin/core/pictures/mw_global.h"

extern "C" {

void *mw_global_alloc_locked(size_t size)
{
    MwGlobal block = mw_global_alloc(size, 1);
    void *memory = mw_global_lock(block);
    if (!memory)
        mw_global_free(block);
    return memory;
}

void mw_global_free_locked(void *pointer)
{
    if (pointer)
        mw_global_free(mw_global_handle(pointer));
}

} // extern "C"
