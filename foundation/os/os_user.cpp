// The user name (at most 8 characters, found once per run). Writable libraries record the user
// name, so a name is always produced when the system knows one: a longer login name is cut to 8
// characters like every other source.
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/os/os_host.h"
#include "vnt/sm_os.h"

namespace {
constexpr size_t USER_NAME_MAX = 8;
std::string cached_name;
bool name_known;
} // namespace

extern "C" const char *sm_user_name(void)
{
    if (name_known)
        return cached_name.c_str();
    std::string name;
    const char *ini_user = sm_os_setting(SM_OS_INI_USER);
    if (ini_user && *ini_user) {
        name = ini_user;
    } else {
        for (const char *variable : {"SMUSER", "LOGNAME", "USER", "USERNAME"}) {
            const char *value = std::getenv(variable);
            if (value && *value) {
                name = value;
                break;
            }
        }
    }
    if (name.empty())
        name = os_login_name();
    if (name.empty())
        return nullptr;
    cached_name = name.substr(0, USER_NAME_MAX);
    name_known = true;
    return cached_name.c_str();
}

extern "C" void sm_user_name_reset(void)
{
    cached_name.clear();
    name_known = false;
}
