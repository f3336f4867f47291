// Millisecond tick count on Windows: the system's count since start, which wraps past 2^32 - 1
// exactly as the users of the tick count expect.
#include "foundation/os/os_ticks.h"

#include <windows.h>

uint32_t os_tick_ms()
{
    return static_cast<uint32_t>(GetTickCount());
}
