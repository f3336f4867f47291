// Slot of the transaction-monitor hook. The monitor itself is an outside component; the runtime
// asks it, where installed, before opening a library, and passes it monitor commands and the
// requests of database engines (vnt/sm_xa.h).
#include "vnt/sm_tmhook.h"

namespace {
SmTmHook monitor_hook;
} // namespace

extern "C" SmTmHook sm_tm_set_hook(SmTmHook hook)
{
    SmTmHook previous = monitor_hook;
    monitor_hook = hook;
    return previous;
}

extern "C" SmTmHook sm_tm_get_hook(void) { return monitor_hook; }
