// Setting an environment variable: the environment keeps its own copy of the value.
#include <cstdlib>

#include "foundation/os/os_charset.h"
#include "vnt/sm_os.h"

extern "C" int sm_setenv(const char *name, const char *value)
{
    if (!name || !*name || !value)
        return -1;
    return setenv(name, os_text_to_system(value).c_str(), 1) == 0 ? 0 : -1;
}
