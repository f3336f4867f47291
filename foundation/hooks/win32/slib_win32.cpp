// Outside libraries on Windows: LoadLibraryA, GetProcAddress and FreeLibrary. The system's own
// search order finds a library named without a path; the system's error code is the error.
#include <windows.h>

#include "foundation/hooks/slib_os.h"

namespace {

void *win_open(const char *file_name, int *error)
{
    // No "insert the disk" or "entry point not found" boxes: a failure is an answer here.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(file_name);
    DWORD code = GetLastError();
    SetErrorMode(previous);
    if (!module)
        *error = code != 0 && code != static_cast<DWORD>(-1) ? static_cast<int>(code) : ERROR_MOD_NOT_FOUND;
    return reinterpret_cast<void *>(module);
}

void *win_symbol(void *module, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void win_close(void *module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

// The system libraries whose functions scripts install at once.
const char *const kBuiltinNames[] = {"KERNEL32.DLL", "USER32.DLL", nullptr};

const SlibOs kPlatform = {win_open, win_symbol, win_close, kBuiltinNames};

} // namespace

const SlibOs *slib_os_platform()
{
    return &kPlatform;
}
