// The interaction loop: while a report is produced, or its progress window is up, the user's
// keys still act. The loop is entered only when a key is waiting, and runs the runtime's own
// input loop re-entrantly until the input goes quiet for one interval: its timer then pushes
// back a key without a control string, which ends the loop (a run pays that interval once for
// each burst of keys typed while it works, never when nothing was typed). For the loop's
// duration the runtime's timers are replaced by that one, the screen-editor flag is off and
// EXIT and CLWIN are not remapped, so that they close the window they are pressed in;
// everything is put back afterwards.
#include "report/services/rw_services.h"

#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "foundation/options/manager_flags.h"
#include "manager/control/qel_mode.h"
#include "manager/display/sm_display.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_qel.h"

namespace {

// The window count when the innermost loop started: its tick acts only while no window was
// added. Loops nest when a control string run inside one runs a report.
bool looping;
int windows_at_start;

int timer(int event) { return rw_interaction_tick(event); }

// The loop's state put back on every way out.
class RuntimeStateKept {
public:
    explicit RuntimeStateKept(int interval)
        : editor_(sm_inquire(I_INXFORM)), exit_remap_(sm_keyoption(EXIT, KEY_XLATE, EXIT)),
          close_remap_(sm_keyoption(CLWIN, KEY_XLATE, CLWIN)), timers_(hooks_list_take(SM_LIST_TIMER))
    {
        sm_iset(I_INXFORM, 0);
        // Named "t": the interval is in tenths of a second, its high byte in the mask byte.
        FuncEntry tick{"t", SM_FUNC(timer), SM_LANG_C, 0, static_cast<unsigned char>(interval & 0xff),
                       static_cast<unsigned char>((interval >> 8) & 0xff)};
        int count = 1;
        sm_install(SM_LIST_TIMER, &tick, &count);
    }
    ~RuntimeStateKept()
    {
        hooks_list_put(SM_LIST_TIMER, timers_);
        sm_iset(I_INXFORM, editor_);
        sm_keyoption(EXIT, KEY_XLATE, exit_remap_);
        sm_keyoption(CLWIN, KEY_XLATE, close_remap_);
    }
    RuntimeStateKept(const RuntimeStateKept &) = delete;
    RuntimeStateKept &operator=(const RuntimeStateKept &) = delete;

private:
    SuppressFlagCleared suppress_;
    int editor_;
    int exit_remap_;
    int close_remap_;
    FuncList timers_;
};

const char *control_string(int key)
{
    const char *text = sm_getqctrl(key, 0);
    if (!text || !*text)
        text = sm_getqctrl(key, 1);
    return text && *text ? text : nullptr;
}

} // namespace

int rw_interaction_loop(int interval)
{
    if (interval < 1)
        interval = 1;
    if (!pi_control_installed())
        sm_flush();
    if (!sm_keyhit(0))
        return 0;
    const bool outer_looping = looping;
    const int outer_start = windows_at_start;
    const int start = sm_wcount();
    looping = true;
    windows_at_start = start;
    int key = 0;
    {
        RuntimeStateKept kept(interval);
        for (;;) {
            key = sm_cur_screen ? sm_input(0) : sm_getkey();
            if (key == ABORT)
                break;
            if (const char *text = control_string(key)) {
                qm_exec_ctrl(text);
            } else if (key == EXIT || key == CLWIN) {
                rw_report_screen_close(RW_OPEN_NO_TM_EVENTS);
            } else {
                break;
            }
            if (sm_wcount() < start)
                break;
        }
    }
    looping = outer_looping;
    windows_at_start = outer_start;
    if (!pi_control_installed())
        sm_flush();
    return key;
}

int rw_interaction_tick(int event)
{
    // Event 0: the interval passed while the runtime waited and no key came.
    if (event != 0 || !looping)
        return 0;
    if (sm_wcount() > windows_at_start || sm_mouse_deferred_click_holds() || sm_keyhit(0))
        return 0;
    sm_ungetkey(kRwTickKey);
    return -1;
}
