// Room left on a thread's stack on Windows: the stack is one reservation, whose base the memory
// query of any address inside it gives (asked once per thread).
#include "foundation/os/os_stack.h"

#include <cstdint>
#include <windows.h>

long os_stack_room(const void *here)
{
    static thread_local std::uintptr_t low = 0;
    if (low == 0) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(here, &info, sizeof info) == 0 || !info.AllocationBase)
            return -1;
        low = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
    }
    auto at = reinterpret_cast<std::uintptr_t>(here);
    // The guard pages at the far end are no room.
    constexpr std::uintptr_t kGuard = 3 * 4096;
    return at > low + kGuard ? static_cast<long>(at - low - kGuard) : 0;
}
