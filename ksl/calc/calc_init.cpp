// The expression evaluator's start-up tables: its own resolver in the chain that turns an object
// name into an object id (property/core/obj_resolvers.h; each other resolver belongs to the
// module that knows its kind of object and is put in place when that module starts), and the
// KSL global-variable table. Start-up also checks the token table, whose rows the parser finds
// by position: a table out of order would parse every script wrongly.
#include "ksl/calls/ksl_engine.h"

#include <cstdio>
#include <cstdlib>

#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_startup.h"

namespace {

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

void calc_self_check(const CalcOpEntry *table, int count)
{
    int bad = calc_table_check(table, count);
    if (bad < 0)
        return;
    sm_reset_runtime();
    std::fprintf(stderr, "This port has gone bad (%.2s)\n", table[bad].text);
    std::exit(2);
}

void calc_init(void)
{
    calc_self_check(calc_op_table, CALC_ROW_COUNT);
    calc_table_index();
    calc_set_resolver(CALC_RESOLVE_APPLICATION, resolve_application);
    // References read through the script engine's field-reference reader from the start, so
    // that sm_calc called from C works before any KSL has run.
    if (!calc_reference_resolver())
        calc_set_reference_resolver(ksl_reference_resolver());
}

int ksl_globals_adopt(KslGlobalTable *table)
{
    if (global_table || !table)
        return -1;
    global_table = table;
    return 0;
}

KslGlobalTable *ksl_globals(void) { return global_table; }

} // extern "C"
