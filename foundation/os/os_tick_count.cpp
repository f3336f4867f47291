// Milliseconds since an arbitrary fixed start, from the monotonic tick source.
#include "vnt/sm_os.h"

#include "foundation/os/os_ticks.h"

extern "C" unsigned long sm_tick_count(void)
{
    return static_cast<unsigned long>(os_tick_ms());
}
