// Directory listings (FindFirstFileA/FindNextFileA over "*.*"), the drive list and changing
// directory with its drive.
#include <cstring>
#include <new>
#include <string>

#include <direct.h>
#include <windows.h>

#include "foundation/os/os_host.h"
#include "foundation/os/os_path.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

// The open search of a listing: the search handle and the entry found but not yet handed out.
struct Search {
    HANDLE handle;
    WIN32_FIND_DATAA found;
    bool pending;
};

bool change_drive(char letter)
{
    char root[3] = {letter, ':', '\0'};
    // "X:" alone makes X current with the directory last used on it.
    return SetCurrentDirectoryA(root) != 0;
}

} // namespace

extern "C" {

SmDirList *sm_dir_open(const char *path)
{
    auto *listing = static_cast<SmDirList *>(sm_zalloc(sizeof(SmDirList)));
    if (listing)
        listing->path = sm_strdup(path && *path ? path : ".");
    if (!listing || !listing->path) {
        sm_ffree(listing);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    return listing;
}

char *sm_dir_next(SmDirList *listing)
{
    if (!listing)
        return nullptr;
    auto *search = static_cast<Search *>(listing->search);
    if (!listing->started) {
        listing->started = 1;
        search = new (std::nothrow) Search{};
        if (!search) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            return nullptr;
        }
        std::string pattern = os_host_path(listing->path);
        if (!pattern.empty() && !os_is_dir_sep(pattern.back()))
            pattern += '\\';
        pattern += "*.*";
        search->handle = FindFirstFileA(pattern.c_str(), &search->found);
        search->pending = search->handle != INVALID_HANDLE_VALUE;
        listing->search = search;
    }
    if (!search || search->handle == INVALID_HANDLE_VALUE)
        return nullptr;
    for (;;) {
        if (!search->pending && !FindNextFileA(search->handle, &search->found))
            return nullptr;
        search->pending = false;
        const WIN32_FIND_DATAA &entry = search->found;
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0)
            continue;
        sm_ffree(listing->name);
        listing->name = sm_strdup(entry.cFileName);
        if (!listing->name) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            return nullptr;
        }
        listing->is_dir = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
        listing->is_hidden = (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) ? 1 : 0;
        unsigned long long size = (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        listing->size = size > 0x7FFFFFFFull ? 0x7FFFFFFFL : static_cast<long>(size);
        return listing->name;
    }
}

int sm_dir_close(SmDirList *listing)
{
    if (!listing)
        return -1;
    auto *search = static_cast<Search *>(listing->search);
    if (search) {
        if (search->handle != INVALID_HANDLE_VALUE)
            FindClose(search->handle);
        delete search;
    }
    sm_ffree(listing->path);
    sm_ffree(listing->name);
    sm_ffree(listing);
    return 0;
}

int sm_make_dir(const char *path) { return _mkdir(os_host_path(path).c_str()); }

int sm_remove_dir(const char *path) { return _rmdir(os_host_path(path).c_str()); }

int sm_file_created(const char *path, long long *seconds)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(os_host_path(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    // 100-nanosecond intervals since 1601.
    unsigned long long ticks = (static_cast<unsigned long long>(data.ftCreationTime.dwHighDateTime) << 32) |
                               data.ftCreationTime.dwLowDateTime;
    *seconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
    return 0;
}

// Every drive that can be made current, as "X:" in new 3-byte blocks; the current directory is
// restored afterwards. The array has room for the 26 letters.
int sm_drive_list(char **array)
{
    if (!array)
        return 0;
    char *current = sm_getcwd_dup();
    DWORD present = GetLogicalDrives();
    int count = 0;
    for (int i = 0; i < 26; i++) {
        if (!(present & (1u << i)))
            continue;
        char letter = static_cast<char>('A' + i);
        UINT type = GetDriveTypeA((std::string(1, letter) + ":\\").c_str());
        if (type == DRIVE_NO_ROOT_DIR || !change_drive(letter))
            continue;
        char *text = static_cast<char *>(sm_fmalloc(3));
        if (!text)
            break;
        text[0] = letter;
        text[1] = ':';
        text[2] = '\0';
        array[count++] = text;
    }
    if (current) {
        SetCurrentDirectoryA(current);
        sm_ffree(current);
    }
    return count;
}

int sm_chdir(const char *path)
{
    if (!path || !*path)
        return 0;
    if (sm_isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        if (!change_drive(path[0]))
            return -1;
        path += 2;
        if (!*path)
            return 0;
    }
    size_t length = std::strlen(path);
    // The trimmed copy lives in a scratch buffer; a longer path is refused, never cut.
    if (length >= SM_SCRATCH_SIZE)
        return -1;
    size_t trimmed = length;
    while (trimmed > 0 && (path[trimmed - 1] == '/' || path[trimmed - 1] == '\\'))
        trimmed--;
    if (trimmed > 1) // a path of which only its first character would remain stays whole
        length = trimmed;
    char *copy = sm_scratch_buf();
    std::memcpy(copy, path, length);
    copy[length] = '\0';
    return _chdir(os_host_path(copy).c_str());
}

} // extern "C"
