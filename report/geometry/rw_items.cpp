// Items: what one printable thing on a line is, where it lies on the page, the segments a line
// or box item draws, and the colour of a picture's pixel. An item owns its content and web data;
// a picture taken from a report screen's picture cache is shared and stays with the cache.
#include "report/geometry/rw_geometry.h"

#include <cstdio>
#include <cstring>

#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"

namespace {

constexpr unsigned kGuiReleaseBitmap = 9;

void free_image_content(RwImageContent *content)
{
    RwImage *image = content->image;
    if (image && (image->flags & RW_IMAGE_PLATFORM)) {
        // Only the window layer can let a platform bitmap go; without it the bitmap stays.
        if (rw_mw_gui_hook) {
            rw_mw_gui_hook(kGuiReleaseBitmap, 0, image);
            sm_ffree(image);
        }
    } else if (image) {
        sm_ffree(image->palette);
        sm_ffree(image->pixels);
        sm_ffree(image);
    }
    sm_ffree(content->name);
    sm_ffree(content);
}

int horizontal(RwSegmentFn callback, void *context, int x, int y, int length)
{
    return callback(context, x, y, length, 1);
}

int vertical(RwSegmentFn callback, void *context, int x, int y, int length)
{
    return callback(context, x, y, length, 0);
}

} // namespace

RwItem *rw_item_new() { return static_cast<RwItem *>(rw_alloc(sizeof(RwItem))); }

void rw_item_free(RwItem *item)
{
    rw_item_release(item);
    sm_ffree(item);
}

void rw_item_release(RwItem *item)
{
    if (!item)
        return;
    rw_webdata_free(item->webdata);
    item->webdata = nullptr;
    if (void *content = item->content) {
        if (item->flags & RW_ITEM_TEXT) {
            auto *text = static_cast<RwTextContent *>(content);
            sm_ffree(text->text);
            sm_ffree(text->font);
            sm_ffree(text);
        } else if (item->flags & RW_ITEM_FILE) {
            auto *file = static_cast<RwFileContent *>(content);
            // The file is a temporary the item owns (a chart's dump or its conversion).
            if (file->name)
                std::remove(file->name);
            sm_ffree(file->name);
            sm_ffree(file);
        } else if (item->flags & RW_ITEM_IMAGE) {
            auto *image = static_cast<RwImageContent *>(content);
            // A shared picture belongs to its cache: the item only lets go of it.
            if (!image->flags)
                free_image_content(image);
        } else {
            sm_ffree(content);
        }
        item->content = nullptr;
    }
}

RwItem *rw_item_new_text(const char *text, int length, const char *font, std::uint32_t style, int size)
{
    RwItem *item = rw_item_new();
    auto *content = static_cast<RwTextContent *>(rw_alloc(sizeof(RwTextContent)));
    if (!item || !content) {
        sm_ffree(content);
        sm_ffree(item);
        return nullptr;
    }
    item->flags = RW_ITEM_TEXT;
    item->content = content;
    if (!text)
        text = "";
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    content->text = rw_strndup(text, length);
    content->font = font ? rw_strndup(font, -1) : nullptr;
    content->style = style;
    content->size = size;
    item->length = length;
    if (!content->text || (font && !content->font)) {
        rw_item_free(item);
        return nullptr;
    }
    return item;
}

RwItem *rw_item_new_line(int kind, int second)
{
    RwItem *item = rw_item_new();
    auto *content = static_cast<RwLineContent *>(rw_alloc(sizeof(RwLineContent)));
    if (!item || !content) {
        sm_ffree(content);
        sm_ffree(item);
        return nullptr;
    }
    item->flags = RW_ITEM_LINE;
    item->content = content;
    content->kind = kind;
    content->second = second;
    return item;
}

void rw_item_rect(const RwItem *item, RwRect *rect)
{
    rect->left = static_cast<int>(static_cast<long long>(item->x) * item->column_unit / 100);
    rect->top = static_cast<int>(static_cast<long long>(item->y % 100) * item->line_unit / 100);
    rect->width = static_cast<int>(static_cast<long long>(item->width) * item->column_unit / 100);
    rect->height = static_cast<int>(static_cast<long long>(item->height) * item->line_unit / 100);
}

int rw_line_segments(const RwItem *item, int base_y, RwSegmentFn callback, void *context)
{
    const auto *line = static_cast<const RwLineContent *>(item->content);
    if (!line || !(item->flags & RW_ITEM_LINE))
        return 1;
    RwRect rect;
    rw_item_rect(item, &rect);
    const int x = rect.left;
    const int y0 = base_y + rect.top;
    const int w = rect.width;
    const int h = rect.height;
    switch (line->kind) {
    case 3: return horizontal(callback, context, x, y0 + h, w);
    case 4:
    case 10:
    case 11: return vertical(callback, context, x, y0, h);
    case 6:
        horizontal(callback, context, x, y0, w);
        return vertical(callback, context, x + w, y0, h);
    case 7:
        horizontal(callback, context, x, y0, w);
        return vertical(callback, context, x, y0, h);
    case 8:
        horizontal(callback, context, x, y0 + h, w);
        return vertical(callback, context, x + w, y0, h);
    case 9:
        vertical(callback, context, x, y0, h);
        return horizontal(callback, context, x, y0 + h, w);
    default: return 1;
    }
}

long rw_image_min_stride(long width, int bits_per_pixel)
{
    return (width * bits_per_pixel + 7) / 8;
}

void rw_image_pixel(const RwImage *image, int x, int y, unsigned char rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0;
    // Every access stays inside the rows: the reader of stored pictures lets no picture through
    // whose rows are shorter than its width needs, and this check keeps callers to the picture.
    if (!image || !image->pixels || (image->flags & RW_IMAGE_PLATFORM) || x < 0 || y < 0 || x >= image->width ||
        y >= image->rows || image->bytes_per_row < rw_image_min_stride(image->width, image->bits_per_pixel))
        return;
    const unsigned char *row = image->pixels + static_cast<long>(y) * image->bytes_per_row;
    if (image->palette_entries <= 0 || !image->palette || image->bits_per_pixel > 8) {
        if (image->bits_per_pixel != 24)
            return;
        const unsigned char *pixel = row + static_cast<long>(x) * 3;
        std::memcpy(rgb, pixel, 3);
        return;
    }
    const int bits = image->bits_per_pixel;
    const long bit_offset = static_cast<long>(x) * bits;
    const unsigned byte = row[bit_offset / 8];
    const int index = static_cast<int>(((byte << (bit_offset % 8)) & 0xff) >> (8 - bits));
    if (index >= image->palette_entries)
        return;
    std::memcpy(rgb, image->palette + static_cast<long>(index) * 4, 3);
}
