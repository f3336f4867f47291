// Slot of the COM hook. The OLE start-up of the object bridges installs the hook; the runtime
// tells it, where installed, that the runtime shuts down (operation 8), and the OLE shut-down
// empties it, after which every COM entry point fails with status -1.
#include "vnt/sm_axhook.h"
#include "vnt/sm_comhook.h"

namespace {
SmComHook com_hook;
} // namespace

extern "C" SmComHook sm_set_com_hook(SmComHook hook)
{
    SmComHook previous = com_hook;
    com_hook = hook;
    return previous;
}

extern "C" SmComHook sm_get_com_hook(void) { return com_hook; }

// Slot of the ActiveX hook (vnt/sm_axhook.h), installed beside the COM hook.
namespace {
SmAxHook ax_hook;
} // namespace

extern "C" SmAxHook sm_set_ax_hook(SmAxHook hook)
{
    SmAxHook previous = ax_hook;
    ax_hook = hook;
    return previous;
}

extern "C" SmAxHook sm_get_ax_hook(void) { return ax_hook; }

extern "C" int sm_ax_hook_call(int operation, AxHookRequest *request)
{
    return ax_hook ? ax_hook(operation, request) : -4;
}
