// The login name of the process's user, from the password database.
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "foundation/os/os_host.h"

std::string os_login_name()
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found ||
        !found->pw_name)
        return "";
    return found->pw_name;
}
