// The engine's calls that fill the screen model's script slots (screen/rules/script_slots.h).
#include "ksl/calls/ksl_invoke.h"

#include "ksl/calc/calc.h"
#include "ksl/calc/colon_expand.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/modules/ksl_module.h"
#include "vnt/sm_calc.h"

namespace {

// Field references in the statements are read through the engine's resolver, as its own
// assignments install it on first use.
int run_field_calc(int field, int occurrence, const char *statements)
{
    // A resolver that is already installed stays; only an empty place is filled, and before
    // calc_assign has names to look up.
    if (!calc_reference_resolver())
        calc_set_reference_resolver(ksl_reference_resolver());
    return calc_assign(field, occurrence, statements, nullptr);
}

// The flag picks exactly one scope: a name missing from the frame is not tried as a global, and
// without a running frame the answer is null.
KslVar *find_variable(const char *name, bool in_frame)
{
    if (!in_frame)
        return ksl_var_lookup(nullptr, name, KSL_VAR_GLOBAL, false);
    KslFrame *frame = ksl_current_frame();
    return frame ? ksl_var_lookup(frame, name, KSL_VAR_FRAME, false) : nullptr;
}

int variable_occurrences(const KslVar *var) { return static_cast<int>(var->values.size()); }

int variable_length(const KslVar *var) { return var->length; }

// Returns 0 or -1 as status and leaves *value untouched on failure. A result that is not an
// integer still succeeds but gives 0, so a text "12" yields 0, not 12.
int call_text(const char *text, int *value)
{
    KslResult result;
    result.type = KSL_TYPE_INT;
    if (ksl_call_text(text, &result) != 0)
        return -1;
    *value = result.type == KSL_TYPE_INT ? static_cast<int>(result.integer) : 0;
    return 0;
}

} // namespace

void ksl_fill_screen_slots()
{
    // The braces give any slot not assigned below a defined value instead of garbage.
    ScreenScriptSlots slots{};
    slots.invoke = invoke_installed_fn;
    slots.screen_module = ksl_screen_module;
    slots.field_text = ksl_run_field_text;
    slots.field_calc = run_field_calc;
    slots.var_find = find_variable;
    slots.var_get = ksl_var_get;
    slots.var_put = ksl_var_put;
    slots.var_occurrences = variable_occurrences;
    slots.var_length = variable_length;
    slots.colon_expand = colon_expand;
    slots.call_text = call_text;
    // Comes last, so that the table is handed over complete.
    screen_script_slots_install(slots);
}
