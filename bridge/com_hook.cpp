// Slot of the COM hook and the COM status. The OLE start-up of the object bridges installs the
// hook; the runtime tells it, where installed, that the runtime shuts down. Every COM operation
// of the runtime (the ActiveX properties among them) leaves its outcome in the status.
#include "vnt/sm_comhook.h"

namespace {
SmComHook com_hook;
int com_status;
} // namespace

extern "C" SmComHook sm_set_com_hook(SmComHook hook)
{
    SmComHook previous = com_hook;
    com_hook = hook;
    return previous;
}

extern "C" SmComHook sm_get_com_hook(void) { return com_hook; }

extern "C" void sm_com_set_status(int status) { com_status = status; }
extern "C" int sm_com_result(void) { return com_status; }
extern "C" int sm_ax_result(void) { return com_status; }
