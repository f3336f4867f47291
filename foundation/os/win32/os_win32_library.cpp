// Dynamic libraries on Windows: LoadLibraryA, GetProcAddress and FreeLibrary, each failure with
// GetLastError() and the system's text for it.
#include <windows.h>

#include "foundation/os/os_library.h"

namespace {

void take_last_error(OsLibError *error)
{
    // The code is read before anything else, since a later system call may replace it.
    DWORD number = GetLastError();
    if (!error)
        return;
    error->number = static_cast<int>(number);
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             number, 0, text, sizeof text, nullptr);
    // System messages end in a line break, which is cut off here so that the text can stand inside
    // a longer line. When no message is found, n is 0 and the text stays empty while the number is
    // still given.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = '\0';
    error->text = text;
}

} // namespace

void *os_library_open(const char *file_name, OsLibError *error)
{
    HMODULE module = file_name && *file_name ? LoadLibraryA(file_name) : nullptr;
    if (!module)
        take_last_error(error);
    return reinterpret_cast<void *>(module);
}

void *os_library_symbol(void *module, const char *name, OsLibError *error)
{
    // A null module or name skips the lookup and gives null.
    FARPROC address = module && name ? GetProcAddress(static_cast<HMODULE>(module), name) : nullptr;
    if (!address)
        take_last_error(error);
    return reinterpret_cast<void *>(address);
}

void os_library_close(void *module)
{
    // Closing null does nothing, so the result of a failed open may be passed here.
    if (module)
        FreeLibrary(static_cast<HMODULE>(module));
}
