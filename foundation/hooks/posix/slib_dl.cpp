// Outside libraries on POSIX systems: dlopen, dlsym and dlclose. Libraries are opened with all
// their symbols bound at once (a missing symbol fails the load, not a later call) and kept
// local, so two libraries may export the same name without one hiding the other.
#include <cerrno>
#include <dlfcn.h>

#include "foundation/hooks/slib_os.h"

namespace {

void *dl_open(const char *file_name, int *error)
{
    errno = 0;
    void *module = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlopen reports through dlerror(); errno is set for missing or unreadable files only.
        *error = errno > 0 ? errno : ENOEXEC;
        dlerror();
    }
    return module;
}

void *dl_symbol(void *module, const char *name)
{
    void *address = dlsym(module, name);
    if (!address)
        dlerror();
    return address;
}

void dl_close(void *module)
{
    dlclose(module);
}

// The C library plays the part that the system libraries play on Windows.
const char *const kBuiltinNames[] = {"libc.so.6", nullptr};

const SlibOs kPlatform = {dl_open, dl_symbol, dl_close, kBuiltinNames};

} // namespace

const SlibOs *slib_os_platform()
{
    return &kPlatform;
}
