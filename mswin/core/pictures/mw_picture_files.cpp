// Picture files by name: the image-reader table, and the lookup of a name among the members of
// the open screen libraries and the files the runtime's file search finds. A reader with an
// extension also gets the name with that extension added when the name has none, so "logo"
// finds logo.bmp, then logo.gif. Members are copied into temporary files that are removed
// once read.
#include <cstdio>
#include <cstring>

#include "manager/windows/window_open.h"
#include "mswin/core/pictures/mw_bitmap.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

MwImageReaderSlot readers[MW_IMAGE_READER_SLOTS + 1] = {
    {mw_bitmap_read_bmp, "bmp"},
    {mw_gif_read, "gif"},
};

// The name with the reader's extension added when it has none; null when there is none to add.
char *alternative_name(const char *name, const char *extension)
{
    if (!extension || !*extension)
        return nullptr;
    return fname_make(name, nullptr, extension, FN_DEFAULT_EXT);
}

// A library member of that name read by the reader; the temporary copy is removed again.
MwGlobal read_member(MwImageReader reader, const char *name)
{
    char *copy = sm_l_tmpfile_of_member(name);
    if (!copy)
        return nullptr;
    MwGlobal block = reader(copy);
    sm_file_remove(copy);
    sm_ffree(copy);
    return block;
}

// The name as given, then as the file search finds it.
MwGlobal read_named_file(MwImageReader reader, const char *name)
{
    if (MwGlobal block = reader(name))
        return block;
    const char *found = sm_fi_path(name);
    if (found && std::strcmp(found, name) != 0)
        return reader(found);
    return nullptr;
}

bool readable(const char *path)
{
    FILE *stream = sm_fopen(path, SM_FM_RB);
    if (!stream)
        return false;
    sm_fclose(stream);
    return true;
}

} // namespace

extern "C" {

const MwImageReaderSlot *mw_image_readers(void) { return readers; }

MwGlobal mw_bitmap_read_with(const char *file_name, MwGlobal (*stream_reader)(FILE *stream))
{
    if (!file_name || !*file_name)
        return nullptr;
    FILE *stream = sm_fopen(file_name, SM_FM_RB);
    if (!stream)
        return nullptr;
    MwGlobal block = stream_reader(stream);
    sm_fclose(stream);
    return block;
}

int mw_bitmap_add_reader(MwImageReader reader, const char *extension)
{
    if (!reader)
        return -1;
    for (int i = 0; i < MW_IMAGE_READER_SLOTS; i++)
        if (!readers[i].reader) {
            readers[i].reader = reader;
            readers[i].extension = extension;
            return 0;
        }
    return -1;
}

void mw_bitmap_remove_reader(MwImageReader reader)
{
    int kept = 0;
    for (int i = 0; i < MW_IMAGE_READER_SLOTS; i++)
        if (readers[i].reader && readers[i].reader != reader)
            readers[kept++] = readers[i];
    for (int i = kept; i < MW_IMAGE_READER_SLOTS; i++)
        readers[i] = MwImageReaderSlot{nullptr, nullptr};
}

MwGlobal mw_bitmap_read_file(const char *name)
{
    if (!name || !*name)
        return nullptr;
    MwGlobal block = nullptr;

    // Library members, before any file: per reader the name, then its alternative name.
    char *member = sm_l_tmpfile_of_member(name);
    for (const MwImageReaderSlot *slot = readers; slot->reader && !block; slot++) {
        if (member)
            block = slot->reader(member);
        if (block)
            break;
        if (char *alternative = alternative_name(name, slot->extension)) {
            if (std::strcmp(alternative, name) != 0)
                block = read_member(slot->reader, alternative);
            sm_ffree(alternative);
        }
    }
    if (member) {
        sm_file_remove(member);
        sm_ffree(member);
    }
    if (block)
        return block;

    for (const MwImageReaderSlot *slot = readers; slot->reader && !block; slot++) {
        block = read_named_file(slot->reader, name);
        if (block)
            break;
        if (char *alternative = alternative_name(name, slot->extension)) {
            if (std::strcmp(alternative, name) != 0)
                block = read_named_file(slot->reader, alternative);
            sm_ffree(alternative);
        }
    }
    return block;
}

const char *mw_find_file_or_member(const char *name, const char *extension)
{
    int temporary = 0;
    return mw_find_file_or_member_copy(name, extension, &temporary);
}

const char *mw_find_file_or_member_copy(const char *name, const char *extension, int *temporary)
{
    int ignored = 0;
    if (!temporary)
        temporary = &ignored;
    *temporary = 0;
    // A name that does not fit is refused: cut short it would name another file.
    constexpr size_t kNameMax = 252, kExtensionMax = 4;
    static char buffer[256];
    if (!name || !*name || std::strlen(name) > kNameMax)
        return nullptr;
    const size_t extension_length = extension ? std::strlen(extension) : 0;
    const size_t name_length = std::strlen(name);
    for (int attempt = 0; attempt < 2; attempt++) {
        std::strcpy(buffer, name);
        if (attempt == 1) {
            // The name with its extension must fit with its NUL, or that try is passed by.
            if (extension_length == 0 || extension_length > kExtensionMax ||
                name_length + extension_length >= sizeof buffer)
                break;
            std::strcat(buffer, extension);
        }
        const char *found = sm_fi_path(buffer);
        const char *candidate = found ? found : buffer;
        if (readable(candidate))
            return candidate;
        if (char *member = sm_l_tmpfile_of_member(buffer)) {
            const bool fits = std::strlen(member) < sizeof buffer;
            if (fits)
                std::strcpy(buffer, member);
            else
                sm_file_remove(member);
            sm_ffree(member);
            if (fits) {
                *temporary = 1;
                return buffer;
            }
        }
    }
    return nullptr;
}

} // extern "C"
