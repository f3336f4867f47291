// Slot of the Java bridge's event hook. The bridge fills it when it starts and empties it when
// it stops; until then every event is offered to nobody and answers 0, so callers go on with
// their own handling.
#include "vnt/sm_java.h"

namespace {
SmJavaEventHook sm_java_event_hook;
} // namespace

extern "C" SmJavaEventHook sm_java_event_hook_set(SmJavaEventHook hook)
{
    SmJavaEventHook previous = sm_java_event_hook;
    sm_java_event_hook = hook;
    return previous;
}

extern "C" int sm_java_event(int event, const SmJavaEvent *arguments)
{
    return sm_java_event_hook ? sm_java_event_hook(event, arguments) : 0;
}
