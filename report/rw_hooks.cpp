// Slot of the report writer's control hook.
#include "vnt/rw_hooks.h"

namespace {
// Control requests go through one shared hook, null until set; the setter returns the old hook so
// a caller can put it back.
RwCtrlHook ctrl_hook;
} // namespace

extern "C" {
int rw_preview_mode = 0;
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
    // With no hook, the caller chooses the answer: absent -1 gives -1.
    return ctrl_hook ? ctrl_hook(request, argument, data) : absent;
}
