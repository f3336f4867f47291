// The named mutex of a data file (module smflock), for hosts whose byte-range locks cannot be
// shared: every process that locks the file waits for the same mutex first. The name is the
// file's full path with each backslash turned into a colon, because a backslash in a mutex name
// would name a kernel namespace. A full path longer than 260 characters falls back to the path
// as handed in, converted the same way, so the name is still valid.
#include <cstring>
#include <string>

#include <windows.h>

#include "vnt/sm_flock.h"

extern "C" char *sm_flock_mutex_name(const char *path, char *buffer, size_t size)
{
    if (!path || !buffer || size == 0)
        return nullptr;
    char full[261];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    std::string name = length > 0 && length < sizeof full ? std::string(full, length) : std::string(path);
    for (char &c : name)
        if (c == '\\')
            c = ':';
    if (name.size() + 1 > size)
        return nullptr;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

extern "C" void *sm_flock_mutex(const char *path)
{
    char name[600];
    if (!sm_flock_mutex_name(path, name, sizeof name))
        return nullptr;
    return CreateMutexA(nullptr, FALSE, name);
}
