// The screen-event slot (see sm_screen_event.h). The transaction manager fills it when it
// starts; a report puts its own function in while it runs and restores the previous one.
#include "vnt/sm_screen_event.h"

extern "C" {

SmScreenEventHook sm_screen_event_hook = nullptr;

int sm_screen_event(int operation, int a, int b, int c, void *data)
{
    return sm_screen_event_hook ? sm_screen_event_hook(operation, a, b, c, data) : 0;
}

} // extern "C"
