// Profile-string reads on POSIX hosts: the runtime's own ini reader stands in for the Windows
// call, with the same meaning of names, blanks, quotes and defaults.
#include "vnt/sm_ini.h"
#include "vnt/sm_os.h"

extern "C" int sm_read_ini_string(const char *section, const char *key, const char *default_value,
                                  char *buffer, int size, const char *file)
{
    return sm_ini_get_string(file, section, key, default_value, buffer, size);
}

extern "C" int sm_write_ini_string(const char *section, const char *key, const char *value,
                                   const char *file)
{
    return sm_ini_put_string(file, section, key, value);
}
