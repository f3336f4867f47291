// The chain of object-name resolvers (see obj_resolvers.h).
#include "property/core/obj_resolvers.h"

namespace {

// Keeps one slot for each kind of object name and asks the filled slots in index order until one
// gives an answer other than CALC_RESOLVE_PASS.
CalcObjectResolver resolvers[CALC_RESOLVER_COUNT];

} // namespace

extern "C" {

CalcObjectResolver calc_set_resolver(int kind, CalcObjectResolver resolver)
{
    // Null answers both a kind out of range and a slot that was empty.
    if (kind < 0 || kind >= CALC_RESOLVER_COUNT)
        return nullptr;
    CalcObjectResolver previous = resolvers[kind];
    resolvers[kind] = resolver;
    return previous;
}

int calc_resolve_object(int id_flags, int screen_id, const char *name)
{
    for (CalcObjectResolver resolver : resolvers) {
        if (!resolver)
            continue;
        int answer = resolver(id_flags, screen_id, name);
        if (answer != CALC_RESOLVE_PASS)
            return answer;
    }
    return CALC_RESOLVE_PASS;
}

} // extern "C"
