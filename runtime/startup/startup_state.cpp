// Process-wide values that start-up keeps and other subsystems hand around: the component
// flags, the runtime's ini file name, the database-interface hook, the two saved handles, the
// start-up path and the started flag as the operating-system layer reads them, and the
// screen-library layer's registration.
//
// The operating-system layer asks for the start-up path and the started flag through its
// setting hook. This module's answer is installed when the module is loaded, before anything
// else can install one, so it is always the last in the chain: the setup module's answer, once
// installed, passes on every question that is not its own, and tests that put their own answer
// in place restore this one.
#include <cstring>

#include "runtime/startup/startup_internal.h"
#include "foundation/options/manager_flags.h"
#include "vnt/sm_os.h"

namespace {

const char kDefaultIniName[] = "vanr4w32.ini";

const char *ini_file_name;
std::string default_ini_copy;
void *saved_ptr1;
void *saved_ptr2;
SmDbHook db_hook;

const char *answer_os_setting(int which)
{
    const StartupState &state = startup_state();
    switch (which) {
    case SM_OS_STARTUP_PATH:
        return state.startup_path_set ? state.startup_path.c_str() : nullptr;
    case SM_OS_STARTED:
        return sm_manager_running ? "1" : nullptr;
    default:
        return sm_os_setting_default(which);
    }
}

// Installed once at load time (see the header comment).
const bool os_answer_installed = (sm_os_setting_hook(answer_os_setting), true);

} // namespace

StartupState &startup_state()
{
    static StartupState state;
    return state;
}

extern "C" {

int sm_component_flags(void) { return startup_state().component_flags; }

int sm_component_flag_set(int bits)
{
    int previous = startup_state().component_flags;
    startup_state().component_flags |= bits;
    return previous;
}

int sm_is_initialised(void) { return sm_manager_running; }

int sm_set_db_hook(SmDbHook hook)
{
    if (hook)
        db_hook = hook;
    return 0;
}

SmDbHook sm_db_hook(void) { return db_hook; }

const char *sm_ini_file_name(void)
{
    if (!ini_file_name) {
        default_ini_copy = kDefaultIniName;
        ini_file_name = default_ini_copy.c_str();
    }
    return ini_file_name;
}

void sm_set_ini_file_name(const char *name) { ini_file_name = name; }

void sm_set_saved_ptr1(void *pointer) { saved_ptr1 = pointer; }
void *sm_saved_ptr1(void) { return saved_ptr1; }
void sm_set_saved_ptr2(void *pointer) { saved_ptr2 = pointer; }
void *sm_saved_ptr2(void) { return saved_ptr2; }

} // extern "C"

void sm_db_hook_forget(void) { db_hook = nullptr; }

void sm_startup_forget(void)
{
    (void)os_answer_installed;
    startup_state() = StartupState{};
    sm_manager_running = 0;
    ini_file_name = nullptr;
    saved_ptr1 = saved_ptr2 = nullptr;
    sm_db_hook_forget();
    sm_set_init_error_handler(nullptr);
    sm_set_init_error_print(nullptr);
}
