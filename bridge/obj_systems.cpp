// The component-system registry: entry n-1 holds the table of system n, null where no system
// registered; numbers only grow the table. The current system chooses the table that creates
// objects when a script names no system.
#include "bridge/obj_systems.h"

#include <new>
#include <vector>

namespace {

std::vector<const ObjectServiceOps *> systems;
int current_system;

bool registered(int n)
{
    return n >= 1 && n <= static_cast<int>(systems.size()) && systems[static_cast<std::size_t>(n - 1)];
}

} // namespace

extern "C" int sm_obj_register_service(int n, const ObjectServiceOps *ops)
{
    if (n < 1)
        return -1;
    try {
        if (static_cast<std::size_t>(n) > systems.size())
            systems.resize(static_cast<std::size_t>(n), nullptr);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    systems[static_cast<std::size_t>(n - 1)] = ops;
    return n;
}

extern "C" int sm_obj_current_system(void) { return current_system; }

extern "C" int sm_obj_set_current_system(int n)
{
    if (!registered(n))
        return -1;
    current_system = n;
    return 0;
}

void sm_obj_systems_reset()
{
    systems.clear();
    current_system = 0;
}
