// Slots of the report writer: its control hook, its two window-system callbacks, the preview
// mode word and the mark that a report is running.
#include "vnt/rw_hooks.h"

namespace {
RwCtrlHook ctrl_hook;
int report_running;
} // namespace

extern "C" {
int rw_preview_mode = 0;
RwGuiHook rw_mw_gui_hook = nullptr;
RwGuiHook rw_view_gui_hook = nullptr;
}

extern "C" RwCtrlHook sm_rw_set_ctrl_hook(RwCtrlHook hook)
{
    RwCtrlHook previous = ctrl_hook;
    ctrl_hook = hook;
    return previous;
}

extern "C" RwCtrlHook sm_rw_get_ctrl_hook(void) { return ctrl_hook; }

extern "C" int sm_rw_ctrl(int request, long argument, void *data, int absent)
{
    return ctrl_hook ? ctrl_hook(request, argument, data) : absent;
}

extern "C" int rw_run_mark(int running)
{
    const int previous = report_running;
    report_running = running ? 1 : 0;
    return previous;
}

extern "C" int rw_run_marked(void) { return report_running; }
