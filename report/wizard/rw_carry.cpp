// The two values one output carries over to the next: the vertical position on the page where
// the last appending output stopped, and a copy of the format nodes its session used. Both live
// for the process; the list is the writer's own copy, freed when it is replaced.
#include "report/wizard/rw_wizard.h"

#include "report/nodes/rw_node.h"

namespace {

int carried_position;
RwNode *carried_nodes;

void free_nodes(RwNode *node)
{
    while (node) {
        RwNode *next = node->next;
        rw_node_free(node);
        node = next;
    }
}

// A copy of a node list: each node alone, linked as the original.
RwNode *copy_nodes(const RwNode *node)
{
    RwNode *first = nullptr;
    RwNode **link = &first;
    for (; node; node = node->next) {
        RwNode *copy = rw_node_copy(node, nullptr);
        if (!copy) {
            free_nodes(first);
            return nullptr;
        }
        *link = copy;
        link = &copy->next;
    }
    return first;
}

} // namespace

void *rw_carry_get(int slot)
{
    switch (slot) {
    case RW_CARRY_POSITION: return &carried_position;
    case RW_CARRY_NODES: return carried_nodes;
    default: return nullptr;
    }
}

int rw_carry_set(int slot, const void *value)
{
    switch (slot) {
    case RW_CARRY_POSITION:
        carried_position = value ? *static_cast<const int *>(value) : 0;
        return 0;
    case RW_CARRY_NODES: {
        const auto *list = static_cast<const RwNode *>(value);
        RwNode *copy = copy_nodes(list);
        if (list && !copy)
            return -1;
        free_nodes(carried_nodes);
        carried_nodes = copy;
        return 0;
    }
    default: return -1;
    }
}

void rw_carry_reset()
{
    free_nodes(carried_nodes);
    carried_nodes = nullptr;
    carried_position = 0;
}
