// Printable items: made zero-filled, freed with what their content owns. A platform bitmap goes
// back to the window system that made it; an image shared with a picture cache stays.
#include "report/core/rw_item.h"

#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"

namespace {

constexpr unsigned kReleaseBitmap = 9;

void free_image(RwImageContent *content)
{
    RwImage *image = content->image;
    if (image) {
        if (image->flags & 2) {
            if (rw_mw_gui_hook)
                rw_mw_gui_hook(kReleaseBitmap, 0, content);
        } else if (content->flags) {
            content->image = nullptr; // shared: the cache frees it
            image = nullptr;
        } else {
            sm_ffree(image->palette);
            sm_ffree(image->pixels);
        }
        sm_ffree(image);
    }
    sm_ffree(content->name);
}

} // namespace

RwItem *rw_item_new() { return static_cast<RwItem *>(sm_zalloc(sizeof(RwItem))); }

void rw_item_free(RwItem *item)
{
    if (!item)
        return;
    rw_webdata_free(item->webdata);
    if (item->content) {
        if (item->flags & RW_ITEM_TEXT) {
            auto *text = static_cast<RwTextContent *>(item->content);
            sm_ffree(text->text);
            sm_ffree(text->font_name);
        } else if (item->flags & RW_ITEM_FILE) {
            sm_ffree(static_cast<RwFileContent *>(item->content)->name);
        } else if (item->flags & RW_ITEM_IMAGE) {
            free_image(static_cast<RwImageContent *>(item->content));
        }
        sm_ffree(item->content);
    }
    sm_ffree(item);
}
