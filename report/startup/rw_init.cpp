// The report writer's start-up, run once by the program's start-up after the database engines
// registered. Without the writer's library the writer is not started at all: the opener says
// what it found, the writer adds its own line, no hook is installed (so the application property
// has_rw reads 0 and the "rwrun" statement answers that the report writer is not installed),
// and the program may run on without reports.
#include "report/startup/rw_startup.h"

#include <string>

#include "report/drivers/rw_driver.h"
#include "report/props/rw_props.h"
#include "report/services/rw_services.h"
#include "report/tree/rw_tree.h"
#include "report/viewer/rw_viewer.h"
#include "report/wizard/rw_wizard.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_rw.h"

namespace {

// The runtime's message for a failure of the library opener (which has said what it found).
int failure_message(int code)
{
    switch (code) {
    case -2: return SM_LIB_OPEN_READ;
    case -3: return SM_LIB_OPEN_UNUSABLE;
    case -4: return SM_MALLOC;
    default: return SM_FILEIO;
    }
}

} // namespace

extern "C" int sm_rw_init(void)
{
    const int number = sm_l_open_syslib(kRwLibrary);
    if (number < 0) {
        const std::string text = std::string(sm_msg_get(failure_message(number))) + " (" + kRwLibrary + ")";
        sm_qui_msg(text.c_str());
        return 2;
    }
    rw_library_number_set(number);
    rw_screen_ext_register();
    sm_rw_set_ctrl_hook(rw_ctrl_callback);
    rw_script_functions_install();
    rw_prop_register();
    rw_drv_register_all();
    rw_browse_startup();
    rw_view_startup();
    rw_print_startup();
    rw_viewer_functions_install();
    return 0;
}
