// The graphics-kind table (see graph_kinds.h). The numbers are those the window system's
// border drawing is keyed by; 11 is the plain look every object has without a kind.
#include "manager/display/graph_kinds.h"

#include "vnt/sm_memory.h"

namespace {

struct KindName {
    const char *name;
    int kind;
};

constexpr KindName kKinds[] = {
    {"default", 11}, {"etched in", 12}, {"etched out", 13}, {"single", 14},
    {"dash", 15},    {"dot", 16},       {"dashdot", 17},    {"dashdotdot", 18},
    {"in", 19},      {"out", 20},       {"double", 21},     {"double dash", 22},
    {"raised", 25},  {"sunken", 26},
};

} // namespace

int sm_graph_kind_lookup(const char *name)
{
    if (!name)
        return -1;
    for (const KindName &row : kKinds)
        if (sm_nistrcmp(row.name, name, -1) == 0)
            return row.kind;
    return -1;
}
