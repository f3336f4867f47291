// Slot of the COM hook. The OLE start-up of the object bridges installs the hook; the runtime
// tells it, where installed, that the runtime shuts down (operation 8), and the OLE shut-down
// empties it, after which every COM entry point fails with status -1.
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
