// Moveable memory blocks on Windows: the system's global memory, so that blocks made by the
// outside JPEG library and by this layer are one kind and are freed alike.
#include <windows.h>

#include "mswin/core/pictures/mw_global.h"

extern "C" {

MwGlobal mw_global_alloc(size_t size, int zero)
{
    if (size == 0)
        return nullptr;
    return reinterpret_cast<MwGlobal>(GlobalAlloc(GMEM_MOVEABLE | (zero ? GMEM_ZEROINIT : 0), size));
}

void *mw_global_lock(MwGlobal block)
{
    return block ? GlobalLock(reinterpret_cast<HGLOBAL>(block)) : nullptr;
}

int mw_global_unlock(MwGlobal block)
{
    return block ? GlobalUnlock(reinterpret_cast<HGLOBAL>(block)) != 0 : 0;
}

void mw_global_free(MwGlobal block)
{
    if (block)
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
}

size_t mw_global_size(MwGlobal block)
{
    return block ? GlobalSize(reinterpret_cast<HGLOBAL>(block)) : 0;
}

MwGlobal mw_global_handle(const void *pointer)
{
    return pointer ? reinterpret_cast<MwGlobal>(GlobalHandle(pointer)) : nullptr;
}

} // extern "C"
