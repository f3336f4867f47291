// Pictures by name: the reader table, the files a name may stand for (library members of kind
// 254 first, then the file search, each reader with and without its extension), and the
// picture cache of a report screen, so that a picture printed on every row is read once.
//
// A cache entry owns its content for the life of the report screen; items only point at it
// (their content's flags are set). An entry whose picture could not be read stays, without an
// image, and is read again in place the next time: an item still pointing at it never sees it
// freed.
#include "report/pictures/rw_pictures.h"

#include <cstring>

#include "report/core/rw_core.h"
#include "report/nodes/rw_node.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kActivePixmapFlag = 28; // the active_pixmap presentation attribute
constexpr unsigned kGuiLoadPicture = 4;
constexpr int kPictureOpenFlag = 8192; // the report was opened for a driver that reads pictures

struct RwPictureEntry {
    RwPictureEntry *next;
    char *name;
    char *export_name;
    RwImageContent *content;
    int loaded;
};

const RwPictureReader kReaders[] = {
    {rw_bmp_read, "bmp"},
    {rw_gif_read, "gif"},
    {nullptr, nullptr},
};

// The name with the reader's extension when it has none (its folder kept); null when the
// extension changes nothing or memory runs out.
char *with_extension(const char *name, const char *extension)
{
    char *made = fname_make(name, nullptr, extension, FN_DEFAULT_EXT);
    if (made && std::strcmp(made, name) == 0) {
        sm_ffree(made);
        return nullptr;
    }
    return made;
}

// A member's temporary copy, tried and removed.
char **read_member_copy(RwPictureReaderFn read, const char *member)
{
    char *copy = sm_l_tmpfile_of_member(member);
    if (!copy)
        return nullptr;
    char **text = read(copy);
    std::remove(copy);
    sm_ffree(copy);
    return text;
}

char **read_members(const char *name)
{
    char *copy = sm_l_tmpfile_of_member(name);
    char **text = nullptr;
    for (const RwPictureReader *reader = kReaders; reader->read && !text; reader++) {
        if (copy)
            text = reader->read(copy);
        if (text)
            break;
        char *with_ext = with_extension(name, reader->extension);
        if (with_ext)
            text = read_member_copy(reader->read, with_ext);
        sm_ffree(with_ext);
    }
    if (copy) {
        std::remove(copy);
        sm_ffree(copy);
    }
    return text;
}

char **read_found(RwPictureReaderFn read, const char *name)
{
    if (char **text = read(name))
        return text;
    const char *path = sm_fi_path(name);
    if (!path || std::strcmp(path, name) == 0)
        return nullptr;
    // sm_fi_path's buffer is reused by the next search: the reader gets its own copy.
    char *found = sm_strdup(path);
    char **text = found ? read(found) : nullptr;
    sm_ffree(found);
    return text;
}

char **read_files(const char *name)
{
    for (const RwPictureReader *reader = kReaders; reader->read; reader++) {
        if (char **text = read_found(reader->read, name))
            return text;
        char *with_ext = with_extension(name, reader->extension);
        char **text = with_ext ? read_found(reader->read, with_ext) : nullptr;
        sm_ffree(with_ext);
        if (text)
            return text;
    }
    return nullptr;
}

void free_image(RwImage *image)
{
    if (!image)
        return;
    sm_ffree(image->palette);
    sm_ffree(image->pixels);
    sm_ffree(image);
}

// Reads the content's picture into it: 1 when it was read.
int fill_content(RwImageContent *content)
{
    char **text = rw_picture_read(content->name);
    if (!text)
        return 0;
    auto *image = static_cast<RwImage *>(sm_zalloc(sizeof(RwImage)));
    const int converted = image ? rw_picture_to_rgb(text, image) : -1;
    rw_picture_text_free(text);
    if (converted != 0) {
        free_image(image);
        return 0;
    }
    content->image = image;
    return 1;
}

RwImageContent *new_content(const char *name, void *screen)
{
    auto *content = static_cast<RwImageContent *>(sm_zalloc(sizeof(RwImageContent)));
    char *copy = sm_strdup(name);
    if (!content || !copy) {
        sm_ffree(copy);
        sm_ffree(content);
        return nullptr;
    }
    content->name = copy;
    content->screen = screen;
    return content;
}

RwPictureEntry *entry_of(const RwImageContent *content)
{
    if (!content || !content->flags || !content->screen)
        return nullptr;
    RwScreenExt *ext = rw_screen_ext(static_cast<SmScreen *>(content->screen));
    for (auto *entry = ext ? static_cast<RwPictureEntry *>(ext->picture_cache) : nullptr; entry; entry = entry->next)
        if (entry->content == content)
            return entry;
    return nullptr;
}

// The picture as the window layer loads it (any file its bitmap loader reads), for a report
// not opened for a driver that reads pictures itself: a content of the item's own, outside the
// cache. Null when there is no window layer or the report's drivers read the pictures.
RwImageContent *platform_content(const char *name, SmScreen *screen)
{
    if (!rw_mw_gui_hook)
        return nullptr;
    RwScreenExt *ext = screen ? rw_screen_ext(screen) : nullptr;
    if (ext && (ext->open_flags & kPictureOpenFlag))
        return nullptr;
    RwImageContent *content = new_content(name, screen);
    auto *image = content ? static_cast<RwImage *>(sm_zalloc(sizeof(RwImage))) : nullptr;
    if (!image) {
        if (content) {
            sm_ffree(content->name);
            sm_ffree(content);
        }
        return nullptr;
    }
    content->image = image;
    RwImagePicture picture{nullptr, content};
    rw_mw_gui_hook(kGuiLoadPicture, 0, &picture);
    image->flags = RW_IMAGE_PLATFORM;
    return content;
}

} // namespace

const RwPictureReader *rw_picture_readers() { return kReaders; }

char **rw_picture_read(const char *name)
{
    if (!name || !*name)
        return nullptr;
    if (char **text = read_members(name))
        return text;
    return read_files(name);
}

RwImageContent *rw_picture_load(void *object)
{
    if (!object)
        return nullptr;
    const char *name = pi_flag_get(obj_head(object)->ext, kActivePixmapFlag, nullptr);
    if (!name || !*name)
        return nullptr;
    SmScreen *screen = obj_head(object)->owner;
    auto *entry = [&]() -> RwPictureEntry * {
        RwScreenExt *known = screen ? rw_screen_ext(screen) : nullptr;
        auto *found = known ? static_cast<RwPictureEntry *>(known->picture_cache) : nullptr;
        while (found && std::strcmp(found->name, name) != 0)
            found = found->next;
        return found;
    }();
    if (entry && entry->loaded)
        return entry->content;
    if (RwImageContent *content = platform_content(name, screen))
        return content;
    RwScreenExt *ext = screen ? rw_screen_ext_make(screen) : nullptr;
    if (!ext) {
        // Nothing to cache it in: the item owns its content.
        RwImageContent *content = new_content(name, screen);
        if (content)
            fill_content(content);
        return content;
    }
    if (entry) {
        entry->loaded = fill_content(entry->content);
        return entry->content;
    }
    entry = static_cast<RwPictureEntry *>(sm_zalloc(sizeof(RwPictureEntry)));
    RwImageContent *content = entry ? new_content(name, screen) : nullptr;
    if (entry && content)
        entry->name = sm_strdup(name);
    if (!entry || !content || !entry->name) {
        if (content) {
            sm_ffree(content->name);
            sm_ffree(content);
        }
        sm_ffree(entry ? entry->name : nullptr);
        sm_ffree(entry);
        return nullptr;
    }
    content->flags = 1;
    entry->content = content;
    entry->loaded = fill_content(content);
    entry->next = static_cast<RwPictureEntry *>(ext->picture_cache);
    ext->picture_cache = entry;
    return content;
}

void rw_picture_cache_free(void *list)
{
    auto *entry = static_cast<RwPictureEntry *>(list);
    while (entry) {
        RwPictureEntry *next = entry->next;
        if (entry->content) {
            free_image(entry->content->image);
            sm_ffree(entry->content->name);
            sm_ffree(entry->content);
        }
        sm_ffree(entry->name);
        sm_ffree(entry->export_name);
        sm_ffree(entry);
        entry = next;
    }
}

const char *rw_picture_export_name(const RwImageContent *content)
{
    const RwPictureEntry *entry = entry_of(content);
    return entry ? entry->export_name : nullptr;
}

int rw_picture_set_export_name(const RwImageContent *content, const char *name)
{
    RwPictureEntry *entry = entry_of(content);
    if (!entry)
        return -1;
    char *copy = name ? sm_strdup(name) : nullptr;
    if (name && !copy)
        return -1;
    sm_ffree(entry->export_name);
    entry->export_name = copy;
    return 0;
}

void *rw_item_content(int type, void *object)
{
    if (type == 12)
        return rw_picture_load(object);
    if (type == 13)
        return rw_chart_dump(object);
    return nullptr;
}
