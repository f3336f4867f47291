// Finding the files a screen names: the full path the runtime's file search gives a name
// (sm_fi_path, sm_fi_open) and whether a path lies in the working directory (sm_path_is_cwd).
//
// The search is the one screens are found by (memory-resident forms, open libraries, the
// name as given, the start-up path, SMPATH); its answer is the found object's own name with
// "$SMBASE" expanded, kept in one buffer that the next call reuses.
#include <cstdio>
#include <cstring>
#include <string>

#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kMessageNoWorkingDirectory = 33033;
constexpr size_t kMinimumBuffer = 258;

char *found_path;
size_t found_size;

// The directory part of a path, its separator included ("" without one).
std::string directory_of(const char *path)
{
    const char *end = nullptr;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            end = p + 1;
    return end ? std::string(path, static_cast<size_t>(end - path)) : std::string();
}

} // namespace

extern "C" {

const char *sm_fi_path(const char *name)
{
    if (!name || !*name)
        return nullptr;
    KFILE *file = kw_open_by_kind(name, -1, 0);
    if (!file)
        return nullptr;
    char *full = kw_name(file, 0, nullptr);
    kw_close(file, 0);
    if (!full)
        return nullptr;
    const char *expanded = sm_path_expand(full);
    std::string path = expanded ? expanded : full;
    sm_ffree(full);
    if (path.size() >= found_size) {
        size_t size = path.size() + 1 > kMinimumBuffer ? path.size() + 1 : kMinimumBuffer;
        char *grown = static_cast<char *>(sm_fmalloc(size));
        if (!grown)
            return nullptr;
        sm_ffree(found_path);
        found_path = grown;
        found_size = size;
    }
    std::memcpy(found_path, path.c_str(), path.size() + 1);
    return found_path;
}

FILE *sm_fi_open(const char *name)
{
    const char *path = sm_fi_path(name);
    return path ? sm_fopen(path, SM_FM_R) : nullptr;
}

int sm_path_is_cwd(char *path)
{
    if (!path)
        return 0;
    const std::string directory = directory_of(path);
    std::string current;
    if (char *cwd = sm_getcwd_dup()) {
        current = cwd;
        sm_ffree(cwd);
    } else {
        sm_quiet_err(sm_msg_get(kMessageNoWorkingDirectory));
    }
    if (directory != current && directory != current + "\\" && directory != current + "/")
        return 0;
    std::memmove(path, path + directory.size(), std::strlen(path + directory.size()) + 1);
    return 1;
}

} // extern "C"
