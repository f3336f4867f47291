// Setting an environment variable: the C runtime keeps its own copy of the value.
#include <cstdlib>

#include "vnt/sm_os.h"

extern "C" int sm_setenv(const char *name, const char *value)
{
    if (!name || !*name || !value)
        return -1;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
