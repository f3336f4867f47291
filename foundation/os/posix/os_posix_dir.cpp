// Directory listings (opendir/readdir), the drive list and changing directory. Drive letters
// mean nothing on POSIX hosts: the drive list is empty and a path that starts with a drive
// letter fails to change the drive.
#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
#include "foundation/os/os_path.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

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
    if (!listing->started) {
        listing->started = 1;
        listing->search = opendir(os_host_path(listing->path).c_str());
    }
    DIR *search = static_cast<DIR *>(listing->search);
    if (!search)
        return nullptr;
    while (struct dirent *entry = readdir(search)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        sm_ffree(listing->name);
        listing->name = sm_strdup(os_text_from_system(entry->d_name).c_str());
        if (!listing->name) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            return nullptr;
        }
        struct stat state;
        if (fstatat(dirfd(search), entry->d_name, &state, 0) == 0) {
            listing->is_dir = S_ISDIR(state.st_mode) ? 1 : 0;
            listing->size = static_cast<long>(state.st_size);
        } else {
            listing->is_dir = 0;
            listing->size = 0;
        }
        listing->is_hidden = entry->d_name[0] == '.' ? 1 : 0;
        return listing->name;
    }
    return nullptr;
}

int sm_dir_close(SmDirList *listing)
{
    if (!listing)
        return -1;
    if (listing->search)
        closedir(static_cast<DIR *>(listing->search));
    sm_ffree(listing->path);
    sm_ffree(listing->name);
    sm_ffree(listing);
    return 0;
}

int sm_make_dir(const char *path) { return mkdir(os_host_path(path).c_str(), 0777); }

int sm_remove_dir(const char *path) { return rmdir(os_host_path(path).c_str()); }

int sm_file_created(const char *path, long long *seconds)
{
    const std::string host = os_host_path(path);
    struct statx state;
    if (statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME | STATX_MTIME, &state) == 0) {
        // Not every file system keeps a birth time: the last change is the next best age.
        *seconds = (state.stx_mask & STATX_BTIME) ? state.stx_btime.tv_sec : state.stx_mtime.tv_sec;
        return 0;
    }
    if (errno != ENOSYS) // a kernel without statx still answers stat
        return -1;
    struct stat old_state;
    if (stat(host.c_str(), &old_state) != 0)
        return -1;
    *seconds = old_state.st_mtime;
    return 0;
}

int sm_drive_list(char **array)
{
    (void)array;
    return 0;
}

int sm_chdir(const char *path)
{
    if (!path || !*path)
        return 0;
    // A drive letter cannot be made current: there are no drives.
    if (sm_isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return -1;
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
    return chdir(os_host_path(copy).c_str());
}

} // extern "C"
