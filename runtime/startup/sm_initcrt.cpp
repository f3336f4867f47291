// Start-up (sm_initcrt) and shut-down (sm_reset_runtime) of the runtime.
//
// The order of both is fixed, because the presentation interface, the hooks and the outside
// libraries see it: start-up installs the library readers, tells the I/O hook (request 6),
// settles setup and messages on the first call only, starts the display (requests 0 and 7),
// resets the line buffers and the message line, tells the control hook (513), sets the started
// flag and then installs the script-callable functions, the standard outside libraries and,
// last, the property sets.
// Shut-down undoes it in the opposite direction and ends with the scroll drivers.
//
// Every call into an optional part (hooks, drivers, the screen-library layer) first checks
// that the part is there.
#include <cstdlib>

#include "vnt/sm_pi_props.h"

#include "foundation/hooks/hooks_internal.h"
#include "foundation/setup/setup_slots.h"
#include "runtime/startup/sm_smdata.h"
#include "runtime/startup/startup_internal.h"
#include "ksl/calls/ksl_engine.h"
#include "manager/widgets/chart_callbacks.h"
#include "manager/display/colour_map_file.h"
#include "manager/input/edit_modes.h"
#include "foundation/options/manager_flags.h"
#include "manager/menu/menu_services.h"
#include "manager/display/screen_mode.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_bar.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/splitter.h"
#include "manager/windows/window_close.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "property/core/pr_shared.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_scroll.h"
#include "vnt/sm_setup.h"

namespace {

constexpr int kNormalAttribute = 7;
constexpr int kBusyAutomatic = 4;
constexpr int kDbShutdown = 6;
constexpr int kMouseStart = 0;
constexpr int kMouseStop = 1;
constexpr int kUnloadAllMenuScripts = 1;
constexpr int kCloseBaseFormToo = 1;
// QEL-mode start-ups free the file variables themselves after start-up.
constexpr int kKeepsFileVariables = SM_COMPONENT_QEL | 2;

using ScrollDriver = int (*)(void *request, int operation);
using StartupHook = int (*)(const char *terminal);
using ShutdownHook = int (*)(void);
using InsertModeHook = int (*)(int state);

// The mouse layer's callback, which sm_install keeps; it stays installed. result gets its
// answer when there is one to call.
void tell_mouse(int operation, int &result)
{
    SmMouseNotify notify = sm_install_mouse_notify(nullptr);
    sm_install_mouse_notify(notify);
    if (notify)
        result = notify(operation, nullptr);
}

void run_chart_cleanup() { sm_chart_callbacks().exit_cleanup(); }

void register_chart_cleanup()
{
    static bool registered = false;
    if (registered || !sm_chart_callbacks().exit_cleanup)
        return;
    registered = std::atexit(run_chart_cleanup) == 0;
}

// Steps done by the first start-up of the process only.
int first_start(StartupState &state)
{
    state.first_time_done = true;
    register_chart_cleanup();
    if (auto hook = reinterpret_cast<StartupHook>(sm_hook_function(SM_HOOK_STARTUP)))
        hook(sm_term_name());
    state.setup_result = sm_setup_init(nullptr);
    if (state.setup_result > 2) // the second setup file exists but cannot be read
        sm_init_error(-state.setup_result, "SMSETUP");
    if (int status = sm_init_msgs())
        return status;
    if (!(state.component_flags & kKeepsFileVariables))
        sm_free_setup_vars();
    sm_smdata_init();
    return 0;
}

// Closes every window; stops when the closer makes no progress, so a closer that cannot close
// the current window never holds shut-down in a loop.
void close_all_windows()
{
    while (sm_cur_screen) {
        SmScreen *before = sm_cur_screen;
        if (sm_close_windows(kCloseBaseFormToo) < 0 || sm_cur_screen == before)
            break;
    }
}

// Tells every scroll driver that the runtime stops; result gets the answer of the last one.
void stop_scroll_drivers(int &result)
{
    for (int type : {SM_HOOK_SCROLL_DEFAULT, SM_HOOK_SCROLL_SECOND})
        if (auto driver = reinterpret_cast<ScrollDriver>(sm_hook_function(type)))
            result = driver(nullptr, -1);
    result = sm_mbscroll(nullptr, -1);
    int count = -1;
    FuncEntry *drivers = sm_install(SM_LIST_SCROLL, nullptr, &count);
    for (int i = 0; drivers && i < count; i++)
        if (auto driver = reinterpret_cast<ScrollDriver>(drivers[i].function))
            result = driver(nullptr, -1);
}

} // namespace

extern "C" int sm_initcrt(const char *startup_path)
{
    StartupState &state = startup_state();

    kw_lib_install();
    sm_l_install();
    sm_setup_colmap_loader(sm_colmap_load);
    sm_setup_module_loader(sm_kslpublic);

    if (!pi_io_installed())
        sm_init_error(SM_INIT_NO_DISPLAY, nullptr);
    pi_io(PI_IO_STARTUP, 0, nullptr);

    try {
        state.startup_path = startup_path ? startup_path : "";
        state.startup_path_set = true;
    } catch (...) {
        sm_init_error(SM_INIT_MEMORY, "SMPATH");
    }

    if (!state.first_time_done) {
        if (int status = first_start(state))
            return status;
    }

    if (!sm_display_suppressed())
        pi_io(PI_IO_INIT, 0, nullptr);
    pi_io(PI_IO_TERMINAL, PI_TERM_ENTER, nullptr);
    sm_screen_mode_set(1);

    sm_smdata_start_display();
    sm_statbar_create();
    sm_msg_bottom("", kNormalAttribute);
    if (pi_control_installed())
        pi_control(PI_CTL_SYNC, 0, nullptr);

    sm_manager_running = 1;
    sm_display_set_active(1);
    sm_toggle_insert();
    sm_toggle_addmode();
    if (pi_control_installed())
        sm_delay_cursor(kBusyAutomatic);

    int ignored = 0;
    tell_mouse(kMouseStart, ignored);

    sm_install_lib_functions();
    if (!pi_control_installed())
        sm_menu_take_menubar_option();
    sm_slib_load_builtin();
    calc_init();
    if (sm_chart_callbacks().defaults_init)
        sm_chart_callbacks().defaults_init();
    // The built-in property set registers before the presentation interface adds its own.
    pr_builtin_install();
    // The splitter module answers first; a presentation layer may chain its own hook in front.
    sm_splitter_install();
    if (pi_control_installed())
        pi_install_widget_props();
    return 0;
}

extern "C" int sm_reset_runtime(void)
{
    int result = sm_rw_ctrl(RW_OP_SHUTDOWN, 0, nullptr, 0);
    if (!sm_manager_running)
        return pi_io_installed() ? pi_io(PI_IO_END, 0, nullptr) : result;

    sm_manager_running = 0;
    sm_display_set_active(0);
    close_all_windows();

    result = sm_mnscript_unload(kUnloadAllMenuScripts, nullptr);
    if (SmDbHook db = sm_db_hook())
        result = db(kDbShutdown, 0, nullptr);
    if (SmComHook com = sm_get_com_hook())
        result = com(SM_COM_SHUTDOWN, 0, nullptr);
    sm_slib_unload_all();
    tell_mouse(kMouseStop, result);

    SmLineBuffers &buffers = sm_line_buffers();
    if (buffers.work_lines[0])
        buffers.work_lines[0][0] = '\0';
    sm_display_suppress(0);
    buffers.default_attributes[0] = kNormalAttribute;
    sm_statbar_destroy(); // the application's panes end with it
    sm_msg_bottom("", kNormalAttribute);
    sm_statline_refresh();
    if (auto hook = reinterpret_cast<InsertModeHook>(sm_hook_function(SM_HOOK_INSERT_MODE)))
        result = hook(0);

    if (!sm_display_suppressed())
        result = pi_io(PI_IO_TERMINAL, PI_TERM_BEFORE_LEAVE, nullptr);
    sm_term_current_attr = kNormalAttribute;
    result = pi_io(PI_IO_TERMINAL, PI_TERM_LEAVE, nullptr);
    sm_screen_mode_set(0);
    result = pi_io(PI_IO_RESET_INPUT, 0, nullptr);
    result = pi_io(PI_IO_END, 0, nullptr);
    if (auto hook = reinterpret_cast<ShutdownHook>(sm_hook_function(SM_HOOK_SHUTDOWN)))
        result = hook();
    result = pi_io(PI_IO_FLUSH, 0, nullptr);
    if (sm_chart_callbacks().shutdown)
        result = sm_chart_callbacks().shutdown();
    if (pi_control_installed())
        result = pi_control(PI_CTL_QUIT, 0, nullptr);

    sm_smdata_free_line_table();

    stop_scroll_drivers(result);
    // The screen libraries close last; they report their own failures.
    sm_l_close_all();
    return result;
}

extern "C" int sm_resetcrt_core(void) { return sm_reset_runtime(); }
