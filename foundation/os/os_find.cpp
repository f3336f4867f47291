// Finding a binary object by name and kind. The order decides which copy of a screen the user
// gets: a form linked into the application wins over a library member, which wins over a file
// on disk; on disk the name as given comes first, then the directories of the start-up path,
// then those of SMPATH. A file of the wrong kind is passed over, so a stray file of the same name
// never hides the right one further down the path.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/os/os_path.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"

namespace {

constexpr size_t SEARCH_NAME_MAX = 256;

const KwLibraryLayer *library_layer;

std::string with_ext(const char *name, int variant, int kind)
{
    if (kind == KW_KIND_SCREEN && sm_option(QEL5_COMPATIBLE, SM_OPTION_QUERY) == 1)
        variant = 1 - variant;
    if (variant == 0 || kind == KW_KIND_ANY)
        return name;
    char *made = fname_make(name, nullptr, kw_bin_kind_ext(kind), FN_DEFAULT_EXT);
    std::string result = made ? made : name;
    sm_ffree(made);
    return result;
}

// The variants to try, in order, without repeats.
std::vector<std::string> variants_of(const char *name, int kind)
{
    std::vector<std::string> variants{with_ext(name, 0, kind)};
    if (kind != KW_KIND_ANY) {
        std::string second = with_ext(name, 1, kind);
        if (second != variants[0])
            variants.push_back(second);
    }
    return variants;
}

// Accepts a file whose header kind suits the wanted kind; rewinds and names it.
KFILE *accept(KFILE *file, const std::string &name, int kind)
{
    if (!file)
        return nullptr;
    if (kind != KW_KIND_ANY) {
        BinFileHeader header;
        if (kw_bin_read_file_header(file, &header) != 0 || !kw_bin_kind_ok(header.kind, kind)) {
            kw_close(file, 0);
            return nullptr;
        }
    }
    if (kw_seek(file, 0, SEEK_SET) != 0) {
        kw_close(file, 0);
        return nullptr;
    }
    std::vector<char> stored(name.begin(), name.end());
    stored.push_back('\0');
    kw_name(file, 1, stored.data());
    return file;
}

void add_directories(std::vector<std::string> &out, const char *list, size_t name_length)
{
    if (!list)
        return;
    std::string text(list);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("|;", at);
        if (end == std::string::npos)
            end = text.size();
        std::string directory = text.substr(at, end - at);
        size_t first = directory.find_first_not_of(" \t");
        size_t last = directory.find_last_not_of(" \t\r\n");
        if (first != std::string::npos) {
            directory = directory.substr(first, last - first + 1);
            if (directory.size() + name_length > SEARCH_NAME_MAX)
                directory.resize(SEARCH_NAME_MAX > name_length ? SEARCH_NAME_MAX - name_length : 0);
            out.push_back(directory);
        }
        at = end + 1;
    }
}

} // namespace

extern "C" char *sm_name_with_ext(char *out, size_t size, const char *name, int variant, int kind)
{
    if (!out || !name)
        return nullptr;
    std::string made = with_ext(name, variant, kind);
    if (made.size() + 1 > size)
        return nullptr;
    std::memcpy(out, made.c_str(), made.size() + 1);
    return out;
}

extern "C" const KwLibraryLayer *kw_library_layer(const KwLibraryLayer *layer)
{
    const KwLibraryLayer *previous = library_layer;
    library_layer = layer;
    return previous;
}

extern "C" KFILE *sm_find_file_path(const char *name, int kind, int flags)
{
    if (!name || !*name)
        return nullptr;
    flags &= ~KF_CREATE; // looking for a file never creates or empties one
    const size_t name_length = std::strlen(name);
    std::vector<std::string> directories{""};
    bool absent = true;
    add_directories(directories, sm_os_setting(SM_OS_STARTUP_PATH), name_length);
    add_directories(directories, sm_os_setting(SM_OS_PATH), name_length);
    for (const std::string &directory : directories) {
        std::string joined = name;
        if (!directory.empty()) {
            joined = directory;
            if (!os_is_dir_sep(joined.back()))
                joined += OS_DIR_SEP;
            joined += name;
        }
        for (const std::string &variant : variants_of(joined.c_str(), kind)) {
            errno = 0;
            KFILE *opened = kw_disk_open(variant.c_str(), flags);
            if (opened || (errno != ENOENT && errno != ENOTDIR))
                absent = false;
            if (KFILE *file = accept(opened, variant, kind))
                return file;
        }
    }
    // Nothing of that name anywhere: a caller may spare itself another walk with other flags.
    if (absent)
        errno = ENOENT;
    else if (errno == ENOENT || errno == 0)
        errno = EACCES;
    return nullptr;
}

extern "C" KFILE *kw_open_by_kind(const char *name, int kind, int flags)
{
    if (!name || !*name)
        return nullptr;
    for (const std::string &variant : variants_of(name, kind)) {
        if (KFILE *file = accept(sm_formlist_open(variant.c_str()), variant, kind))
            return file;
        if (library_layer && library_layer->find_member) {
            KFILE *member = library_layer->find_member(variant.c_str(), kind, flags);
            if (member) {
                std::vector<char> stored(variant.begin(), variant.end());
                stored.push_back('\0');
                kw_name(member, 1, stored.data());
                return member;
            }
        }
    }
    return sm_find_file_path(name, kind, flags);
}

extern "C" int kw_with_bin_file(KwFileReader reader, const char *name, int kind, void *data)
{
    KFILE *file = kw_open_by_kind(name, kind, 0);
    if (!file)
        return -1;
    int result = reader(file, data);
    kw_close(file, 0);
    return result;
}

extern "C" int kw_with_mem_file(KwFileReader reader, SmBuffer *buffer, void *data)
{
    KFILE *file = kw_mem_from_buffer(buffer);
    if (!file)
        return -1;
    int result = reader(file, data);
    kw_close(file, 0); // the buffer stays the caller's
    return result;
}

extern "C" void *kw_lib_open_buffer(const void *buffer, long size)
{
    if (!library_layer || !library_layer->open_on_file)
        return nullptr;
    KFILE *file = kw_mem_open_buffer(buffer, size);
    if (!file)
        return nullptr;
    void *library = library_layer->open_on_file(file);
    if (!library)
        kw_close(file, 0);
    return library;
}

extern "C" void *kw_lib_open_copy(const char *name)
{
    if (!library_layer || !library_layer->open_on_file)
        return nullptr;
    KFILE *copy = kw_mem_new();
    if (!copy)
        return nullptr;
    if (name) {
        KFILE *source = sm_find_file_path(name, KW_KIND_LIBRARY, 0);
        int copied = source ? kw_copy_file(source, copy) : -1;
        if (source)
            kw_close(source, 0);
        if (copied != 0 || kw_seek(copy, 0, SEEK_SET) != 0) {
            kw_close(copy, 0);
            return nullptr;
        }
    }
    void *library = library_layer->open_on_file(copy);
    if (!library)
        kw_close(copy, 0);
    return library;
}
