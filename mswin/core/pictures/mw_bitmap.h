/* Pictures of the MS-Windows layer: every picture the layer shows is loaded here by name into a
 * packed DIB and shared through a reference-counted cache. A name is looked up among the bitmap
 * resources (through a finder the Win32 glue installs; none natively), then as a picture file
 * read by one of the registered image readers (BMP, GIF, and JPEG while its library is there),
 * in the open screen libraries first and then along the runtime's file search.
 *
 * Records are plain sm_fmalloc records owned by this module. Readers answer a moveable memory
 * block holding a checked packed DIB, or null; they never report. */
#ifndef VNT_MSWIN_MW_BITMAP_H
#define VNT_MSWIN_MW_BITMAP_H

#include <stdio.h>

#include "mswin/core/pictures/mw_global.h"
#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One loaded picture: a bitmap resource used in place (from_resource 1, handle the resource
 * handle of the finder), or a moveable block owned here (from_resource 0). */
typedef struct WcBitmap {
    int from_resource;
    void *handle;
} WcBitmap;

/* Image readers: a file name in, a block holding a packed DIB out, or null. */
typedef MwGlobal (*MwImageReader)(const char *file_name);

#define MW_IMAGE_READER_SLOTS 24

typedef struct MwImageReaderSlot {
    MwImageReader reader;
    const char *extension; /* without the separator; null for none */
} MwImageReaderSlot;

/* The table; the first slot without a reader ends it. */
const MwImageReaderSlot *mw_image_readers(void);
/* Puts the reader into the first empty slot: 0, or -1 when all are used. */
int mw_bitmap_add_reader(MwImageReader reader, const char *extension);
/* Takes every slot of the reader out of the table, the later slots moving up. */
void mw_bitmap_remove_reader(MwImageReader reader);

/* The two built-in readers; the _stream forms read an open binary stream from its position. */
MwGlobal mw_bitmap_read_bmp(const char *file_name);
MwGlobal mw_bitmap_read_bmp_stream(FILE *stream);
MwGlobal mw_gif_read(const char *file_name);
MwGlobal mw_gif_read_stream(FILE *stream);

/* Opens the file (binary) and runs the stream reader on it; null when it does not open. */
MwGlobal mw_bitmap_read_with(const char *file_name, MwGlobal (*stream_reader)(FILE *stream));

/* A picture file by name: library members first, then files, reader by reader. */
MwGlobal mw_bitmap_read_file(const char *name);
/* A readable file for the name, or the name with extension (".ico") appended, or a library
 * member of either name copied into a temporary file. The name is in a buffer that the next
 * call reuses; null when none. */
const char *mw_find_file_or_member(const char *name, const char *extension);
/* The same, *temporary set to 1 when the answer is a member's temporary copy, which the caller
 * removes once read. */
const char *mw_find_file_or_member_copy(const char *name, const char *extension, int *temporary);

/* Bitmap resources by name, installed by the Win32 glue: find answers a resource handle or
 * null; lock its packed DIB; size its bytes; release frees it. */
typedef struct MwBitmapResources {
    void *(*find)(const char *name);
    const void *(*lock)(void *resource);
    size_t (*size)(void *resource);
    void (*release)(void *resource);
} MwBitmapResources;
/* Installs the finder (null: no resources); answers the previous one. */
const MwBitmapResources *mw_bitmap_set_resources(const MwBitmapResources *resources);

/* The current system colour of an index (COLOR_BTNFACE 15 ...), for the 3-D colour map. */
typedef WcColorRef (*MwSysColorFn)(int index);
/* Installs the source of system colours (null: the standard defaults); answers the previous. */
MwSysColorFn mw_bitmap_set_sys_colors(MwSysColorFn colors);

#define MW_BITMAP_PLAIN 0
#define MW_BITMAP_3D 1

/* The cache. mw_bitmap_load: the picture of that name and kind, shared (count raised) or
 * loaded; kind 1 is a private copy with the 3-D colours mapped. Null when none loads. */
WcBitmap *mw_bitmap_load(const char *name, int kind);
/* The packed DIB, or null; every lock is paired with an unlock. */
void *mw_bitmap_lock(WcBitmap *bitmap);
void mw_bitmap_unlock(WcBitmap *bitmap);
/* Drops one reference; frees the picture at 0 (an uncached one at once). */
void mw_bitmap_release(WcBitmap *bitmap);
/* The bytes of the picture's packed DIB (0 when none): what a lock may be read to. */
size_t mw_bitmap_bytes(WcBitmap *bitmap);
/* A picture of a block already holding a packed DIB, outside the cache (its one release frees
 * the block): null when no record can be made, the block then still the caller's. */
WcBitmap *mw_bitmap_from_block(MwGlobal block);
/* The reference count the cache holds for the bitmap; 0 when it is not cached. */
int mw_bitmap_cache_count(const WcBitmap *bitmap);

/* Width and height of the picture; 0 and 0 when it cannot be locked. */
void wc_bitmap_get_size(WcBitmap *bitmap, int *width, int *height);

/* Wallpaper positions: centred, one place, (right - width) / 2 and (bottom - height) / 2 each
 * raised to 0; tiled, every (x, y) from (0, 0) stepping by the picture's size while x is inside
 * right + offset.x - left and y inside bottom + offset.y - top. Calls place for each; answers the
 * count (0 for a picture without size). */
typedef void (*WcBitmapPlaceFn)(void *context, int x, int y);
int wc_bitmap_wallpaper_positions(const WcRect *rect, WcPoint offset, int width, int height, int centre,
                                  WcBitmapPlaceFn place, void *context);

#ifdef __cplusplus
}
#endif

#endif
