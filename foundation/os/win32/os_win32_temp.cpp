// Temporary files and the environment. A temporary name is never handed out before its file
// exists: the file is created with CREATE_NEW, which fails when the name is taken, so no other
// process can claim the name between its choice and its use. Names are "Vtl" (the runtime's
// mark), the process id and a counter in hexadecimal, in TMP, else TEMP, else the system's
// temporary directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

char *last_name;
bool environment_checked;
unsigned long name_counter;

std::string temp_directory()
{
    if (!environment_checked) {
        environment_checked = true;
        const char *tmp = std::getenv("TMP");
        const char *temp = std::getenv("TEMP");
        if (!tmp && temp) {
            std::string setting = std::string("TMP=") + temp;
            sm_putenv_copy(setting.c_str());
        }
    }
    for (const char *name : {"TMP", "TEMP"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    char system[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof system, system);
    return length > 0 && length < sizeof system ? std::string(system, length) : std::string(".");
}

// Creates the file; the name (with the suffix) or "" on failure.
std::string make_temp(const char *suffix)
{
    std::string directory = temp_directory();
    if (directory.back() != '\\' && directory.back() != '/')
        directory += '\\';
    for (int attempt = 0; attempt < 1000; attempt++) {
        char part[48];
        std::snprintf(part, sizeof part, "Vtl%lX%lX", GetCurrentProcessId(), ++name_counter);
        std::string name = directory + part + (suffix ? suffix : "");
        HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return "";
    }
    return "";
}

} // namespace

extern "C" char *sm_tmpnam(void)
{
    sm_ffree(last_name);
    last_name = nullptr;
    std::string name = make_temp(nullptr);
    if (!name.empty())
        last_name = sm_strdup(name.c_str());
    return last_name;
}

extern "C" char *sm_tmpnam_suffix(char *buffer, size_t size, const char *suffix)
{
    if (!buffer || size == 0)
        return nullptr;
    std::string name = make_temp(suffix);
    if (name.empty())
        return nullptr;
    if (name.size() + 1 > size) {
        DeleteFileA(name.c_str());
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

extern "C" int sm_putenv_copy(const char *text)
{
    if (!text || !*text)
        return -1;
    char *copy = sm_strdup(text);
    if (!copy)
        return -1;
    // The C runtime may keep the text as part of the environment: it is freed only when refused.
    if (_putenv(copy) != 0) {
        sm_ffree(copy);
        return -1;
    }
    return 0;
}
