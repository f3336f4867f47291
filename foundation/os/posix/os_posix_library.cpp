// Dynamic libraries on POSIX systems: dlopen with every symbol bound at once (a library that
// needs a missing symbol fails to load, not at a later call) and kept local, so that two engine
// libraries may export the same names.
#include <cerrno>
#include <dlfcn.h>

#include "foundation/os/os_library.h"

namespace {

void take_dlerror(int number, OsLibError *error)
{
    const char *text = dlerror();
    if (error) {
        error->number = number;
        error->text = text ? text : "";
    }
}

} // namespace

void *os_library_open(const char *file_name, OsLibError *error)
{
    dlerror();
    errno = 0;
    void *module = file_name && *file_name ? dlopen(file_name, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!module)
        take_dlerror(errno > 0 ? errno : ENOEXEC, error);
    return module;
}

void *os_library_symbol(void *module, const char *name, OsLibError *error)
{
    dlerror();
    void *address = module && name ? dlsym(module, name) : nullptr;
    if (!address)
        take_dlerror(ENOENT, error);
    return address;
}

void os_library_close(void *module)
{
    if (module)
        dlclose(module);
}
