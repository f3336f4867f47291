// The menu manager's registration for start-up and shut-down (see menu_services.h).
#include "manager/menu/menu_services.h"

namespace {
// The record is held by value, and its function pointers stay null until a manager registers,
// which the calls below take as nothing to do.
SmMenuManager menu_manager;
} // namespace

void sm_menu_manager_register(const SmMenuManager *manager)
{
    menu_manager = manager ? *manager : SmMenuManager{};
}

extern "C" int sm_mnscript_unload_request(int location, const char *file);

extern "C" int sm_mnscript_unload(int scope, const char *file)
{
    // An installed menu hook takes precedence; the registered record is used only without one.
    if (sm_menu_manager_installed())
        return sm_mnscript_unload_request(scope, file);
    return menu_manager.script_unload ? menu_manager.script_unload(scope, file) : 0;
}

void sm_menu_take_menubar_option(void)
{
    if (menu_manager.take_menubar_option)
        menu_manager.take_menubar_option();
}
