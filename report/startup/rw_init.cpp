// The report writer's start-up, run once by the program's start-up after the database engines
// registered. Without the writer's library the writer is not started at all: the reason is
// shown once, in the writer's own words, no hook is installed (so the application property
// has_rw reads 0 and the "rwrun" statement answers that the report writer is not installed),
// and the program may run on without reports.
#include "report/startup/rw_startup.h"

#include <cerrno>
#include <string>

#include "foundation/messages/msg_state.h"
#include "report/drivers/rw_driver.h"
#include "report/props/rw_props.h"
#include "report/services/rw_services.h"
#include "report/tree/rw_tree.h"
#include "report/viewer/rw_viewer.h"
#include "report/wizard/rw_wizard.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_rw.h"

namespace {

int say_nothing(const char *, int) { return 0; }

// Opens the library with the opener's own report held back: the writer says once, below, why
// it cannot start.
int open_library_quietly()
{
    const int suppressed = msg_set_suppressed(1);
    SmErrPrintHook printer = sm_err_print_hook(say_nothing);
    const int number = sm_l_open_syslib(kRwLibrary);
    sm_err_print_hook(printer);
    msg_set_suppressed(suppressed);
    return number;
}

// The reason in the runtime's words: a library that is not there, or one that cannot be read.
int failure_message()
{
    KFILE *file = sm_find_file_path(kRwLibrary, KW_KIND_ANY, 0);
    if (!file)
        return SM_NOFILE;
    kw_close(file, 0);
    return SM_FILEIO;
}

} // namespace

extern "C" int sm_rw_init(void)
{
    const int number = open_library_quietly();
    if (number < 0) {
        const std::string text = std::string(sm_msg_get(failure_message())) + " (" + kRwLibrary + ")";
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
