// What start-up and shut-down ask of the menu manager, which registers itself when it starts:
// unloading menu scripts, and taking over the menu-bar option in character mode.
#pragma once

struct SmMenuManager {
    // Unloads a menu script of a scope; (1, null) unloads all. 0 or non-zero on failure.
    int (*script_unload)(int scope, const char *file);
    // Reads the menu-bar option into the menu manager's state.
    void (*take_menubar_option)(void);
};

// Registers the menu manager (the record is copied; null removes it).
void sm_menu_manager_register(const SmMenuManager *manager);

extern "C" {

// Without a menu manager no menu script can be loaded, so there is nothing to unload: 0.
int sm_mnscript_unload(int scope, const char *file);

} // extern "C"

void sm_menu_take_menubar_option(void);

// Whether a menu manager sits in the menu hook (vnt/sm_menu.h).
bool sm_menu_manager_installed();
