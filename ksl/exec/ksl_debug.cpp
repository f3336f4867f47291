// The debugger hook: one slot a debugger fills to follow the statements scripts run. The
// runtime only tells it; nothing here depends on what it answers.
#include "vnt/sm_ksl.h"

namespace {

SmKslDebugHook debug_hook = nullptr;

} // namespace

extern "C" {

SmKslDebugHook sm_set_ksl_debug_hook(SmKslDebugHook hook)
{
    SmKslDebugHook previous = debug_hook;
    debug_hook = hook;
    return previous;
}

void sm_ksl_tell_debugger(int cls, int event, const char *text)
{
    if (debug_hook)
        debug_hook(cls, event, text ? text : "", 0);
}

} // extern "C"
