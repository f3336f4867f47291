// The bitmap cache: one node per loaded name and kind, newest first, each with a reference
// count. Kind 0 shares one picture (a bitmap resource is used in place); kind 1 is a private
// copy whose colour table has the four 3-D greys replaced by the current system colours, as
// toolbar pictures need. A picture is freed when its count reaches 0.
#include <cstdlib>
#include <cstring>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "vnt/sm_memory.h"

namespace {

// Loads pictures by name and keeps them in one linked list, so that repeated loads of a name and
// kind answer the same record. A load searches the list, then asks the installed resource finder,
// then the file readers, and puts the new record at the head of the list. Lock, size and release
// branch on from_resource, since a resource handle belongs to the finder and a block to this
// module. Release finds the node by the record's address, and a record without a node is freed at
// its first release. Every successful load therefore needs exactly one release.
struct CacheNode {
    CacheNode *next;
    char *name;
    WcBitmap *bitmap;
    int count;
    int kind;
};

CacheNode *cache;
const MwBitmapResources *resources;
MwSysColorFn sys_colors;
// Stands in for a name that could not be copied. Release recognises it by address and does not
// free it; the node still counts references through its bitmap.
char empty_name[1];

constexpr int kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnText = 18, kColorBtnHighlight = 20;

struct ThreeDColor {
    uint32_t entry; // colour-table entry as a whole: blue, green, red, 0
    int index;
    WcColorRef standard;
};
constexpr ThreeDColor kThreeDColors[] = {
    {0x000000, kColorBtnText, WC_RGB(0, 0, 0)},
    {0x808080, kColorBtnShadow, WC_RGB(128, 128, 128)},
    {0xC0C0C0, kColorBtnFace, WC_RGB(192, 192, 192)},
    {0xFFFFFF, kColorBtnHighlight, WC_RGB(255, 255, 255)},
};

// Rewrites the colour table in place. The second loop condition stops at the end of the block even
// if the header promises more colours: with a 40-byte header and 16 colours the last entry ends at
// byte 104.
void map_3d_colors(unsigned char *dib, size_t size)
{
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    const uint64_t count = mw_dib_color_count(&header);
    unsigned char *quad = dib + header.size;
    for (uint64_t i = 0; i < count && header.size + (i + 1) * 4 <= size; i++, quad += 4) {
        // Read as one little-endian number, so the bytes C0 C0 C0 00 give 0xC0C0C0 and become the
        // button face colour. The fourth byte takes part: an entry where it is not 0 matches none
        // of the greys.
        const uint32_t entry = uint32_t(quad[0]) | uint32_t(quad[1]) << 8 | uint32_t(quad[2]) << 16 |
                               uint32_t(quad[3]) << 24;
        for (const ThreeDColor &grey : kThreeDColors)
            if (entry == grey.entry) {
                const WcColorRef colour = sys_colors ? sys_colors(grey.index) : grey.standard;
                quad[0] = WC_GET_B(colour);
                quad[1] = WC_GET_G(colour);
                quad[2] = WC_GET_R(colour);
                quad[3] = 0;
                break;
            }
    }
}

// A private copy of a resource's bytes in a new block; null when it cannot be made or is no
// sound DIB.
MwGlobal copy_resource(void *resource)
{
    // Resources is not tested here, because load calls this only with a handle that the installed
    // finder has just answered.
    const void *data = resources->lock ? resources->lock(resource) : nullptr;
    const size_t size = resources->size ? resources->size(resource) : 0;
    if (!data || size == 0 || mw_dib_check(data, size) != 0)
        return nullptr;
    MwGlobal block = mw_global_alloc(size, 0);
    void *copy = mw_global_lock(block);
    if (!copy) {
        mw_global_free(block);
        return nullptr;
    }
    std::memcpy(copy, data, size);
    mw_global_unlock(block);
    return block;
}

// Takes the handle rather than a record, so that load can also give it back when no record could
// be allocated.
void free_handle(int from_resource, void *handle)
{
    if (from_resource) {
        if (resources && resources->release)
            resources->release(handle);
    } else {
        mw_global_free(static_cast<MwGlobal>(handle));
    }
}

void free_picture(WcBitmap *bitmap)
{
    free_handle(bitmap->from_resource, bitmap->handle);
    sm_ffree(bitmap);
}

} // namespace

extern "C" {

const MwBitmapResources *mw_bitmap_set_resources(const MwBitmapResources *installed)
{
    const MwBitmapResources *previous = resources;
    // Records do not remember their finder: lock, size and release go through whichever is
    // installed at that moment. Pictures found through the old one should be released before it is
    // replaced.
    resources = installed;
    return previous;
}

MwSysColorFn mw_bitmap_set_sys_colors(MwSysColorFn colors)
{
    MwSysColorFn previous = sys_colors;
    // Colours are mapped once, at load. Pictures of kind 1 already in the cache keep the old ones
    // until their last release and a new load.
    sys_colors = colors;
    return previous;
}

WcBitmap *mw_bitmap_load(const char *name, int kind)
{
    if (!name || !*name)
        return nullptr;
    // The kind is part of the key, so one name loaded plain and with 3-D colours has two nodes
    // with separate counts. Names are compared with case.
    for (CacheNode *node = cache; node; node = node->next)
        if (node->kind == kind && std::strcmp(node->name, name) == 0) {
            node->count++;
            return node->bitmap;
        }

    void *resource = resources && resources->find ? resources->find(name) : nullptr;
    int from_resource = 0;
    void *handle = nullptr;
    if (resource && kind == MW_BITMAP_PLAIN) {
        from_resource = 1;
        handle = resource;
    } else if (resource) {
        // The copy has its own bytes, so the resource goes back at once, whether or not the copy
        // succeeded. If it failed, the load fails too and no picture file is tried.
        handle = copy_resource(resource);
        if (resources->release)
            resources->release(resource);
        if (!handle)
            return nullptr;
    } else {
        handle = mw_bitmap_read_file(name);
        if (!handle)
            return nullptr;
    }

    auto *bitmap = static_cast<WcBitmap *>(sm_fmalloc(sizeof(WcBitmap)));
    if (!bitmap) {
        free_handle(from_resource, handle);
        return nullptr;
    }
    bitmap->from_resource = from_resource;
    bitmap->handle = handle;

    // Mapping comes before the node is linked, so a later load cannot share an unmapped picture,
    // and a failed lock needs only the record and its block freed.
    if (kind == MW_BITMAP_3D) {
        auto *dib = static_cast<unsigned char *>(mw_bitmap_lock(bitmap));
        if (!dib) {
            free_picture(bitmap);
            return nullptr;
        }
        map_3d_colors(dib, mw_global_size(static_cast<MwGlobal>(handle)));
        mw_bitmap_unlock(bitmap);
    }

    // Without a node the picture still works, but the next load of the same name makes a second
    // one.
    auto *node = static_cast<CacheNode *>(sm_fmalloc(sizeof(CacheNode)));
    if (!node)
        return bitmap; // uncached: freed by its one release
    node->name = sm_strdup(name);
    if (!node->name)
        node->name = empty_name;
    node->bitmap = bitmap;
    node->count = 1;
    node->kind = kind;
    node->next = cache;
    cache = node;
    return bitmap;
}

void *mw_bitmap_lock(WcBitmap *bitmap)
{
    if (!bitmap)
        return nullptr;
    if (bitmap->from_resource)
        return resources && resources->lock ? const_cast<void *>(resources->lock(bitmap->handle)) : nullptr;
    return mw_global_lock(static_cast<MwGlobal>(bitmap->handle));
}

void mw_bitmap_unlock(WcBitmap *bitmap)
{
    // Resources have no unlock function, so for them this does nothing.
    if (bitmap && !bitmap->from_resource)
        mw_global_unlock(static_cast<MwGlobal>(bitmap->handle));
}

void mw_bitmap_release(WcBitmap *bitmap)
{
    if (!bitmap)
        return;
    // Walks the links rather than the nodes, so that the head and a middle node are taken out by
    // the same assignment.
    for (CacheNode **link = &cache; *link; link = &(*link)->next) {
        CacheNode *node = *link;
        if (node->bitmap != bitmap)
            continue;
        if (--node->count > 0)
            return;
        *link = node->next;
        if (node->name != empty_name)
            sm_ffree(node->name);
        sm_ffree(node);
        break;
    }
    // Reached with the count at 0 or with no node found, which covers uncached records and those
    // from mw_bitmap_from_block.
    free_picture(bitmap);
}

size_t mw_bitmap_bytes(WcBitmap *bitmap)
{
    if (!bitmap)
        return 0;
    if (bitmap->from_resource)
        return resources && resources->size ? resources->size(bitmap->handle) : 0;
    return mw_global_size(static_cast<MwGlobal>(bitmap->handle));
}

WcBitmap *mw_bitmap_from_block(MwGlobal block)
{
    auto *bitmap = static_cast<WcBitmap *>(sm_fmalloc(sizeof(WcBitmap)));
    if (bitmap) {
        bitmap->from_resource = 0;
        bitmap->handle = block;
    }
    return bitmap;
}

int mw_bitmap_cache_count(const WcBitmap *bitmap)
{
    for (CacheNode *node = cache; node; node = node->next)
        if (node->bitmap == bitmap)
            return node->count;
    return 0;
}

void wc_bitmap_get_size(WcBitmap *bitmap, int *width, int *height)
{
    int w = 0, h = 0;
    // A picture that cannot be locked leaves both sizes 0, and wc_bitmap_wallpaper_positions then
    // places nothing.
    if (const void *dib = mw_bitmap_lock(bitmap)) {
        WcBitmapInfoHeader header;
        mw_dib_read_header(dib, &header);
        w = header.width;
        // A top-down DIB's height is negative; its size is not.
        h = header.height < 0 ? -header.height : header.height;
        mw_bitmap_unlock(bitmap);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

int wc_bitmap_wallpaper_positions(const WcRect *rect, WcPoint offset, int width, int height, int centre,
                                  WcBitmapPlaceFn place, void *context)
{
    if (!rect || width <= 0 || height <= 0)
        return 0;
    if (centre) {
        int x = (rect->right - width) / 2, y = (rect->bottom - height) / 2;
        if (x < 0)
            x = 0;
        if (y < 0)
            y = 0;
        if (place)
            place(context, x, y);
        return 1;
    }
    // 64-bit sums keep the offset and the last step past the edge from overflowing. A rectangle
    // 100 by 50 at the origin with no offset and a 40 by 30 picture gives x 0, 40, 80 and y 0, 30,
    // so 6 places.
    const int64_t across = int64_t(rect->right) + offset.x - rect->left;
    const int64_t down = int64_t(rect->bottom) + offset.y - rect->top;
    int count = 0;
    for (int64_t y = 0; y < down; y += height)
        for (int64_t x = 0; x < across; x += width) {
            // Without a place function the positions are only counted.
            if (place)
                place(context, int(x), int(y));
            count++;
        }
    return count;
}

} // extern "C"
