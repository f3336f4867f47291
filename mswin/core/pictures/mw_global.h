/* Moveable memory blocks: the memory that holds every loaded picture. On Windows these are the
 * system's global memory blocks (GlobalAlloc and its family), because the outside JPEG library
 * hands its pictures over in such blocks and the clipboard and OLE take them as they are; the
 * native build has its own blocks with the same rules. A block is reached only through a lock,
 * and every lock is paired with an unlock. */
#ifndef VNT_MSWIN_MW_GLOBAL_H
#define VNT_MSWIN_MW_GLOBAL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MwGlobalBlock *MwGlobal;

/* A new block of size bytes (more than 0), cleared to zero when zero is non-zero; null when
 * the memory is not there. */
MwGlobal mw_global_alloc(size_t size, int zero);
/* The block's memory, or null for a null or unknown block. */
void *mw_global_lock(MwGlobal block);
/* Non-zero while the block stays locked. */
int mw_global_unlock(MwGlobal block);
/* Frees the block (null frees nothing). */
void mw_global_free(MwGlobal block);
/* The block's size in bytes; 0 for null. */
size_t mw_global_size(MwGlobal block);
/* The block whose memory starts at pointer (as a lock gave it), or null. */
MwGlobal mw_global_handle(const void *pointer);

/* A new zeroed block, already locked once: its memory, or null. Blocks handed over by pointer
 * (as the JPEG library's are) are made and freed this way. */
void *mw_global_alloc_locked(size_t size);
/* Frees the block whose memory starts at pointer. */
void mw_global_free_locked(void *pointer);

#ifdef __cplusplus
}
#endif

#endif
