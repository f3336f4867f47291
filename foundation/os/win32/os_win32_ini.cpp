// Profile-string reads on Windows go to the system's own call, so a relative file name is looked
// for in the Windows directory and the system's cache and mapping of ini files apply. "$SMBASE"
// is expanded first, as for every other path the runtime is handed.
#include <string>

#include <windows.h>

#include "vnt/sm_os.h"

extern "C" int sm_read_ini_string(const char *section, const char *key, const char *default_value,
                                  char *buffer, int size, const char *file)
{
    if (!buffer || size <= 0)
        return 0;
    const char *expanded = sm_path_expand(file);
    std::string name = expanded ? expanded : "";
    return static_cast<int>(GetPrivateProfileStringA(section, key, default_value ? default_value : "",
                                                     buffer, static_cast<DWORD>(size),
                                                     name.empty() ? nullptr : name.c_str()));
}

extern "C" int sm_write_ini_string(const char *section, const char *key, const char *value,
                                   const char *file)
{
    const char *expanded = sm_path_expand(file);
    std::string name = expanded ? expanded : "";
    if (name.empty() || !section)
        return -1;
    return WritePrivateProfileStringA(section, key, value, name.c_str()) ? 0 : -1;
}
