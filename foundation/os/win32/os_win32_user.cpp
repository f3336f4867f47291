// The logon name of the process's user, from the system.
#include <string>

#include <windows.h>

#include "foundation/os/os_host.h"

std::string os_login_name()
{
    char name[257]; // the longest user name (256) and the NUL
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size))
        return "";
    return name;
}
