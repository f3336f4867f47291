// The expression evaluator's start-up tables: the resolvers that turn an object name into an
// object id, and the KSL global-variable table. Each resolver belongs to the module that knows
// its kind of object (widgets, screens, variables) and is put in place when that module starts;
// the application resolver is the evaluator's own.
#include "ksl/ksl_engine.h"

#include "vnt/sm_memory.h"

namespace {

CalcObjectResolver resolvers[CALC_RESOLVER_COUNT];
KslGlobalTable *global_table;

// The application object: an empty name or "@qel".
int resolve_application(int, int, const char *name)
{
    if (!name || !*name || sm_nistrcmp(name, "@qel", 5) == 0)
        return CALC_APPLICATION_ID;
    return CALC_RESOLVE_PASS;
}

} // namespace

extern "C" {

CalcObjectResolver calc_set_resolver(int kind, CalcObjectResolver resolver)
{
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

void calc_init(void) { resolvers[CALC_RESOLVE_APPLICATION] = resolve_application; }

int ksl_globals_adopt(KslGlobalTable *table)
{
    if (global_table || !table)
        return -1;
    global_table = table;
    return 0;
}

KslGlobalTable *ksl_globals(void) { return global_table; }

} // extern "C"
