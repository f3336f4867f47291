// Millisecond tick count on POSIX systems, from CLOCK_MONOTONIC.
#include "foundation/os/os_ticks.h"

#include <ctime>

uint32_t os_tick_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncation to 32 bits is the wrap every user of the tick count expects.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}
