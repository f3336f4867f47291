// Installation of the application's function lists, key hook and idle timers, once per
// process. The placeholder entries fill lists the runtime consults (field, screen, control,
// group, grid and tab-card functions, and the screen default hook) with functions answering 0,
// so that an application library naming them finds something to call.
#include "app/functions/app_functions.h"

#include "vnt/sm_install.h"

namespace {

int answer_zero() { return 0; }

bool installed = false;

void install_list(int kind, const FuncEntry *entries, int count)
{
    int n = count;
    sm_install(kind, entries, &n);
}

} // namespace

void app_install_forget()
{
    installed = false;
    app_key_timers_reset();
}

extern "C" void app_install_functions(void)
{
    if (installed)
        return;
    installed = true;

    const FuncEntry placeholders[] = {
        {"sdummy", SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0},
        {"gdummy", SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0},
        {"fdummy", SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0},
        {"cddummy", SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0},
        {"grdummy", SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0},
        {"cdummy", SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0},
    };
    const int placeholder_lists[] = {SM_LIST_SCREEN, SM_LIST_GROUP, SM_LIST_FIELD,
                                     SM_LIST_TAB_CARD, SM_LIST_GRID, SM_LIST_CONTROL};
    for (int i = 0; i < 6; i++)
        install_list(placeholder_lists[i], &placeholders[i], 1);

    constexpr unsigned char kEval = SM_FN_EVAL_ARGS;
    constexpr unsigned char kEvalText = SM_FN_EVAL_ARGS | SM_FN_STRING;
    const FuncEntry script_functions[] = {
        {"mkdirs(s)", SM_FUNC(mkdirs), SM_LANG_C, kEval, 0, 0},
        {"kvn_rmdir(s)", SM_FUNC(kvn_rmdir), SM_LANG_C, kEval, 0, 0},
        {"splitTif(s,s)", SM_FUNC(splitTif), SM_LANG_C, kEval, 0, 0},
        {"findExecutable(s)", SM_FUNC(findExecutable), SM_LANG_C, kEvalText, 0, 0},
        {"getEnvVar(s)", SM_FUNC(getEnvVar), SM_LANG_C, kEvalText, 0, 0},
        {"getIniVar(s,s)", SM_FUNC(getIniVar), SM_LANG_C, kEvalText, 0, 0},
        {"setIniVar(s,s,s)", SM_FUNC(setIniVar), SM_LANG_C, kEval, 0, 0},
        {"listDirectory(s,s)", SM_FUNC(listDirectory), SM_LANG_C, 0, 0, 0},
        {"cleanTempDirectory(s,s,i)", SM_FUNC(cleanTempDirectory), SM_LANG_C, 0, 0, 0},
        {"kvn_sleep(i)", SM_FUNC(kvn_sleep), SM_LANG_C, 0, 0, 0},
        {"getODBCDataSourceNames(s,s)", SM_FUNC(getODBCDataSourceNames), SM_LANG_C, kEval, 0, 0},
        {"get_current_key()", SM_FUNC(get_current_key), SM_LANG_C, kEval, 0, 0},
        {"kvn_CreateProcess(s,s)", SM_FUNC(kvn_CreateProcess), SM_LANG_C, kEval, 0, 0},
        {"int_to_ascii(i)", SM_FUNC(int_to_ascii), SM_LANG_C, kEvalText, 0, 0},
        {"kvn_WinHelp(s)", SM_FUNC(kvn_WinHelp), SM_LANG_C, kEvalText, 0, 0},
        {"modulus(i,i)", SM_FUNC(modulus), SM_LANG_C, kEval, 0, 0},
        {"pdummy(i)", SM_FUNC(pdummy), SM_LANG_C, kEval, 0, 0},
    };
    install_list(SM_LIST_PROTO, script_functions, 17);

    const FuncEntry key_hook = {nullptr, SM_FUNC(key_intercept_hook), SM_LANG_C, 0, 0, 0};
    sm_install(SM_HOOK_KEY_CHANGE, &key_hook, nullptr);

    // "m": the interval counts in minutes, so each timer runs once per idle minute.
    const FuncEntry timers[] = {
        {"m", SM_FUNC(timeout_lock_timer), SM_LANG_C, 0, 1, 0},
        {"m", SM_FUNC(message_check_timer), SM_LANG_C, 0, 1, 0},
    };
    install_list(SM_LIST_TIMER, timers, 2);

    const FuncEntry screen_default = {nullptr, SM_FUNC(answer_zero), SM_LANG_C, 0, 0, 0};
    sm_install(SM_HOOK_SCREEN_DEFAULT, &screen_default, nullptr);
}
