// The setup values the operating-system layer reads (search path, base directory, screen
// extension, print command, the ini table's user name, the start-up path and started flag).
// They belong to the setup-variable module and the start-up, which answer them through one
// hook; until a hook is installed the environment is the source, which is also the one the
// setup module ranks above the setup files.
#include "vnt/sm_os.h"

#include <cstdlib>

#include "foundation/os/os_charset.h"

namespace {
SmOsSettingHook setting_hook;
} // namespace

extern "C" SmOsSettingHook sm_os_setting_hook(SmOsSettingHook hook)
{
    SmOsSettingHook previous = setting_hook;
    setting_hook = hook;
    return previous;
}

extern "C" const char *sm_os_setting(int which)
{
    return setting_hook ? setting_hook(which) : sm_os_setting_default(which);
}

extern "C" const char *sm_os_setting_default(int which)
{
    switch (which) {
    case SM_OS_FEXTENSION:
        return os_getenv("SMFEXTENSION");
    case SM_OS_LPRINT:
        return os_getenv("SMLPRINT");
    case SM_OS_PATH:
        return os_getenv("SMPATH");
    case SM_OS_BASE: {
        const char *base = os_getenv("SMBASE");
        return base && *base ? base : "/vantorel";
    }
    default:
        return nullptr;
    }
}
