// Loading and unloading message classes: sm_msgread and its per-source forms.
//
// A class is read completely before the list changes, so a failed load leaves an already
// loaded class of that base as it was. A class kept on disk (MSG_DSK) holds its file open; two
// such classes read from the file of the same name share one open file, which closes with the
// last of them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/messages/msg_files.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace {

constexpr int kNotFound = -1;
constexpr int kCannotOpen = -2;
constexpr int kNoMemory = -6;
constexpr int kBadRequest = -8;

// Images handed to sm_msg_read without a size are measured by their records; the walk stops at
// the end record or at this size, whichever comes first.
constexpr long kImageLimit = 16L << 20;

std::vector<MsgHeldFile *> held_files;

MsgHeldFile *held_by_name(const std::string &name)
{
    if (name.empty())
        return nullptr;
    for (MsgHeldFile *held : held_files)
        if (held->name == name)
            return held;
    return nullptr;
}

void prefix_letters(const char *prefix, unsigned char letters[2])
{
    letters[0] = letters[1] = 0;
    if (!prefix || !prefix[0] || prefix[0] == ' ')
        return;
    letters[0] = static_cast<unsigned char>(prefix[0]);
    letters[1] = static_cast<unsigned char>(prefix[1]);
}

// Links a read class into the list, replacing a loaded class of the same base in place.
void link_class(MsgClass *fresh)
{
    MsgClass **link = &msg_class_list();
    while (*link && (*link)->base > fresh->base)
        link = &(*link)->next;
    if (*link && (*link)->base == fresh->base) {
        MsgClass *old = *link;
        fresh->next = old->next;
        *link = fresh;
        msg_class_free(old); // releases its file unless the fresh class holds the same one
    } else {
        fresh->next = *link;
        *link = fresh;
    }
    msg_cache_forget(fresh->base);
}

// Reads one class from an open file, which this function owns from here on: it is closed
// unless the class keeps it. `name` is the name it was opened under (empty for images).
int sm_msg_read_class(const char *prefix, int msg_class, bool on_disk, KFILE *file,
               const std::string &name)
{
    auto *fresh = static_cast<MsgClass *>(sm_zalloc(sizeof(MsgClass)));
    if (!fresh) {
        kw_close(file, 0);
        return kNoMemory;
    }
    prefix_letters(prefix, fresh->prefix);
    fresh->base = static_cast<unsigned>(msg_class) << 12;
    fresh->on_disk = on_disk;

    // A file already held for an on-disk class is read through the held object.
    MsgHeldFile *held = held_by_name(name);
    KFILE *source = file;
    if (held) {
        kw_close(file, 0);
        source = held->file;
    }
    int status = msg_read_class_record(source, fresh);
    if (status == 0 && on_disk && !held) {
        try {
            held = new MsgHeldFile{source, name, 0};
            held_files.push_back(held);
        } catch (...) {
            delete held;
            held = nullptr;
            status = kNoMemory;
        }
    }
    if (status != 0) {
        if (source == file)
            kw_close(file, 0);
        sm_ffree(fresh);
        return status;
    }
    if (on_disk) {
        held->users++;
        fresh->held = held;
    } else if (source == file) {
        kw_close(file, 0);
    }
    link_class(fresh);
    if (msg_class == 8 && fresh->prefix[0] == 'S' && fresh->prefix[1] == 'M')
        msg_settings_refresh(0);
    return 0;
}

// A copy of a whole stream in a memory file, so that the caller keeps its stream.
KFILE *copy_of_stream(FILE *stream)
{
    if (std::fseek(stream, 0, SEEK_SET) != 0)
        return nullptr;
    KFILE *copy = kw_mem_new();
    if (!copy)
        return nullptr;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        if (kw_write(copy, buffer, static_cast<long>(got)) != static_cast<long>(got)) {
            kw_close(copy, 0);
            return nullptr;
        }
    }
    if (std::ferror(stream) || kw_seek(copy, 0, SEEK_SET) != 0) {
        kw_close(copy, 0);
        return nullptr;
    }
    return copy;
}

// The name of the main message file: the setup file variable SMMSGS (for this terminal), else
// the environment variable of that name.
const char *default_file_name()
{
    if (const char *value = sm_setup_value(sm_file_var_value(SI_MSGS), 1))
        if (*value)
            return value;
    const char *name = sm_getenv("SMMSGS");
    return name && *name ? name : nullptr;
}

int read_named_file(const char *prefix, int msg_class, bool on_disk, const char *name)
{
    if (!name || !*name)
        return kCannotOpen;
    KFILE *file = kw_disk_open(name, 0);
    if (!file)
        return kCannotOpen;
    return sm_msg_read_class(prefix, msg_class, on_disk, file, name);
}

bool class_ok(int msg_class) { return msg_class >= 0 && msg_class <= 15; }

} // namespace

void msg_held_release(MsgHeldFile *held)
{
    if (!held || --held->users > 0)
        return;
    for (size_t i = 0; i < held_files.size(); i++) {
        if (held_files[i] == held) {
            held_files.erase(held_files.begin() + static_cast<long>(i));
            break;
        }
    }
    kw_close(held->file, 0);
    delete held;
}

void msg_class_free(MsgClass *cls)
{
    sm_ffree(cls->block);
    sm_ffree(cls->texts);
    if (cls->on_disk)
        msg_held_release(cls->held);
    sm_ffree(cls);
}

extern "C" int sm_msgread(const char *prefix, int msg_class, int flags, const char *name)
{
    int mode = flags & 7;
    bool on_disk = (flags & MSG_DSK) != 0;
    if (mode == MSG_DELETE)
        return sm_msg_del(msg_class);
    if (mode > MSG_FILEPTR || (mode == MSG_MEMORY && on_disk) || !class_ok(msg_class))
        return kBadRequest;
    if ((flags & MSG_NOREPLACE) && sm_msg_hastype(msg_class))
        return 1;
    switch (mode) {
    case MSG_DEFAULT: {
        const char *file_name = default_file_name();
        return file_name ? read_named_file(prefix, msg_class, on_disk, file_name) : kNotFound;
    }
    case MSG_ENVIRON: {
        const char *file_name = name ? sm_getenv(name) : nullptr;
        if (!file_name)
            return kNotFound;
        return read_named_file(prefix, msg_class, on_disk, file_name);
    }
    case MSG_FILENAME:
        return read_named_file(prefix, msg_class, on_disk, name);
    case MSG_MEMORY: {
        if (!name)
            return kCannotOpen;
        const auto *image = reinterpret_cast<const unsigned char *>(name);
        KFILE *file = kw_mem_open_buffer(image, kw_bin_image_length(image, kImageLimit));
        return file ? sm_msg_read_class(prefix, msg_class, false, file, "") : kNoMemory;
    }
    default: { // MSG_FILEPTR
        auto *stream = reinterpret_cast<FILE *>(const_cast<char *>(name));
        KFILE *file = stream ? copy_of_stream(stream) : nullptr;
        return file ? sm_msg_read_class(prefix, msg_class, on_disk, file, "") : kCannotOpen;
    }
    }
}

extern "C" int sm_msgread_script(const char *prefix, int msg_class, int flags, const char *name)
{
    int mode = flags & 7;
    if (mode == MSG_MEMORY || mode == MSG_FILEPTR)
        return kBadRequest; // a script's text is no file image and no stream
    return sm_msgread(prefix, msg_class, flags, name);
}

extern "C" int sm_n_msg_read(const char *prefix, int msg_class, int no_replace,
                             const char *file_name)
{
    if (!class_ok(msg_class))
        return kBadRequest;
    if (no_replace && sm_msg_hastype(msg_class))
        return 1;
    KFILE *file = kw_open_by_kind(file_name, KW_KIND_MESSAGES, 0);
    if (!file)
        return kNotFound;
    return sm_msg_read_class(prefix, msg_class, false, file, "");
}

extern "C" int sm_d_msg_read(const char *prefix, int msg_class, int no_replace)
{
    return sm_msgread(prefix, msg_class, MSG_DEFAULT | (no_replace ? MSG_NOREPLACE : 0),
                      nullptr);
}

extern "C" int sm_msg_read(const char *prefix, int msg_class, int no_replace, const char *image)
{
    return sm_msgread(prefix, msg_class, MSG_MEMORY | (no_replace ? MSG_NOREPLACE : 0), image);
}

extern "C" int sm_msg_read_image(const char *prefix, int msg_class, int no_replace,
                                 const void *image, size_t size)
{
    if (!class_ok(msg_class))
        return kBadRequest;
    if (no_replace && sm_msg_hastype(msg_class))
        return 1;
    if (!image || size == 0)
        return -4;
    KFILE *file = kw_mem_open_buffer(image, static_cast<long>(size));
    return file ? sm_msg_read_class(prefix, msg_class, false, file, "") : kNoMemory;
}

extern "C" int sm_msg_del(int msg_class)
{
    if (!class_ok(msg_class))
        return -1;
    auto base = static_cast<unsigned>(msg_class) << 12;
    for (MsgClass **link = &msg_class_list(); *link; link = &(*link)->next) {
        if ((*link)->base == base) {
            MsgClass *gone = *link;
            *link = gone->next;
            msg_class_free(gone);
            msg_cache_forget(base);
            return 0;
        }
    }
    return -1;
}
