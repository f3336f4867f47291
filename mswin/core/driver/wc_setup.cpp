// Connecting the MS-Windows layer to the presentation layer: the driver entry and state, the
// error-print hook that keeps error texts for the output window, and the ini name an
// application may give.
#include "mswin/core/driver/wc_setup.h"

#include <cstring>

#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
#include "present/core/pi_globals.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_mswin.h"
#include "vnt/sm_startup.h"

int wc_err_print_hook(const char *text, int end_of_line)
{
    int written = 0;
    if (text && *text) {
        wc_output_defer(text);
        written = static_cast<int>(std::strlen(text));
    }
    if (end_of_line) {
        wc_output_defer("\n");
        written = 1;
    }
    return written;
}

int wc_set_ini_name(const char *name)
{
    if (!name || !*name)
        return -1;
    char *app_name = fname_make(name, nullptr, ".ini", FN_STRIP_EXT);
    char *ini_path = fname_make(name, nullptr, ".ini", FN_DEFAULT_EXT);
    if (!app_name || !ini_path) {
        sm_ffree(app_name);
        sm_ffree(ini_path);
        return -1;
    }
    WcGlobals *g = wc_globals();
    sm_ffree(g->app_name);
    g->app_name = app_name;
    // The runtime keeps the pointer: it is told the new path before the old one goes.
    char *old_path = g->ini_path;
    g->ini_path = ini_path;
    sm_set_ini_file_name(ini_path);
    sm_ffree(old_path);
    return 0;
}

void sm_pi_mw_setup(const char *name)
{
    sm_err_print_hook(wc_err_print_hook);
    if (pi_get_driver_state())
        return;
    WcGlobals *g = wc_globals();
    pi_set_driver_state(g);
    g->pi_globals = pi_globals();
    pi_set_driver(wc_driver);
    if (name && *name)
        wc_set_ini_name(name);
}
