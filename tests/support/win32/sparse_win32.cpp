// A sparse file on Windows: marked sparse where the file system takes it (NTFS; Wine passes the
// new length to the host's file system, which keeps a hole anyway), then its end set.
#include <string>

#include <windows.h>
#include <winioctl.h>

#include "tests/support/sparse_file.h"

namespace test_support {

namespace {
std::string system_error(DWORD code)
{
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
    return length > 0 ? std::string(text) + " (" + std::to_string(code) + ")" : "error " + std::to_string(code);
}
} // namespace

std::string grow_sparse(const std::string &path, std::uintmax_t size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return system_error(GetLastError());
    DWORD returned = 0;
    // Refused by file systems without sparse files (FAT): the end is then set all the same.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    std::string error;
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        error = system_error(GetLastError());
    CloseHandle(file);
    return error;
}

} // namespace test_support
