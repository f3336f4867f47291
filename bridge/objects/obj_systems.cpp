// The component-system registry: entry n-1 holds the table of system n, null where no system
// registered; numbers only grow the table. The current system chooses the table that creates
// objects when a script names no system; the server system takes the service requests.
//
// Records of kinds 13-16 are their systems' own: the screen layer frees them through the slot
// that the first registration fills (no such record exists before a system is registered).
#include "bridge/objects/obj_systems.h"

#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_lifecycle.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

#include <new>
#include <vector>

namespace {

constexpr int kActiveXWidget = 20;
constexpr int kNoDestroy = -10;

std::vector<const ObjectServiceOps *> systems;
int current_system;
int server_system;

bool registered(int n)
{
    return n >= 1 && n <= static_cast<int>(systems.size()) && systems[static_cast<std::size_t>(n - 1)];
}

const ObjectServiceOps *table_of(int n)
{
    return registered(n) ? systems[static_cast<std::size_t>(n - 1)] : nullptr;
}

// The system of a record by its kind; 0 for records no system owns.
int system_of(void *record)
{
    auto *head = static_cast<SmObjHead *>(record);
    switch (head->kind) {
    case SM_OBJ_WIDGET:
        return static_cast<SmWidget *>(record)->type == kActiveXWidget ? SM_OBJSYS_COM : 0;
    case SM_OBJ_COM_DISPATCH:
    case SM_OBJ_COM_OBJECT:
        return SM_OBJSYS_COM;
    case SM_OBJ_FOREIGN:
        return SM_OBJSYS_UNREGISTERED;
    case SM_OBJ_JAVA:
        return static_cast<SmForeignObjHead *>(record)->bean ? SM_OBJSYS_EJB : SM_OBJSYS_JAVA;
    default:
        return 0;
    }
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
    obj_set_foreign_destroy(sm_obj_node_destroy);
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

extern "C" int sm_obj_server_system(void) { return server_system; }

extern "C" int sm_obj_set_server_system(int n)
{
    int previous = server_system;
    server_system = n < 0 ? 0 : n;
    return previous;
}

extern "C" const ObjectServiceOps *sm_obj_kind_ops(void *record)
{
    return record ? table_of(system_of(record)) : nullptr;
}

extern "C" const ObjectServiceOps *sm_obj_id_ops(int object_id)
{
    ObjIdNode *node = pr_id_lookup(0, object_id);
    return node && node->object ? sm_obj_kind_ops(node->object) : nullptr;
}

extern "C" const ObjectServiceOps *sm_obj_current_ops(void)
{
    if (const ObjectServiceOps *ops = table_of(current_system))
        return ops;
    sm_fqui_msg(SM_PR_CURRENT_COMPONENT, nullptr);
    return nullptr;
}

extern "C" const ObjectServiceOps *sm_obj_server_ops(void)
{
    // The application property, which an integration may answer for; it reads server_system.
    return table_of(sm_prop_get_int(PR_APPLICATION, PR_IN_SERVER));
}

extern "C" int sm_obj_node_destroy(void *record)
{
    const ObjectServiceOps *ops = sm_obj_kind_ops(record);
    return ops && ops->destroy ? ops->destroy(record) : kNoDestroy;
}

void sm_obj_systems_reset()
{
    systems.clear();
    current_system = 0;
    server_system = 0;
}
