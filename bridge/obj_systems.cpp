// The component-system registry: entry n-1 holds the table of system n, null where no system
// registered; numbers only grow the table. The current system chooses the table that creates
// objects when a script names no system.
#include "bridge/obj_systems.h"

#include "property/core/pr_request.h"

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

int pr_component_system_get(PropRequest *request)
{
    if (request->prop != PR_CURRENT_COMPONENT_SYSTEM)
        return PR_E_PROP;
    request->type = PR_TYPE_INT;
    request->ival = current_system;
    return 0;
}

int pr_component_system_set(PropRequest *request)
{
    if (request->prop != PR_CURRENT_COMPONENT_SYSTEM)
        return PR_E_PROP;
    if (!registered(request->ival))
        return PR_E_RANGE;
    current_system = request->ival;
    return 0;
}

void sm_obj_systems_reset()
{
    systems.clear();
    current_system = 0;
}
