// The script engine's slots of the screen model (see script_slots.h).
#include "screen/rules/script_slots.h"

namespace {

// One table of function pointers stands between the callers of these wrappers and the engine that
// fills it. Each wrapper tests its own slot on every call and forwards its arguments unchanged, so
// a table may be filled in part. A null slot yields a fixed neutral answer instead of a call.
ScreenScriptSlots script_slots;

} // namespace

// Replaces the whole table, so a slot left null in the new one falls back to its default rather
// than keeping the old function. The returned copy lets the caller put the former table back.
ScreenScriptSlots screen_script_slots_install(const ScreenScriptSlots &slots)
{
    ScreenScriptSlots previous = script_slots;
    script_slots = slots;
    return previous;
}

int script_invoke(int kind, FuncEntry *entry, int a, const void *b)
{
    return script_slots.invoke ? script_slots.invoke(kind, entry, a, b) : 0;
}

int script_screen_module(const unsigned char *edits, std::size_t size)
{
    return script_slots.screen_module ? script_slots.screen_module(edits, size) : 0;
}

int script_field_text(const unsigned char *edits, std::size_t size, int field, const char *text,
                      int occurrence, int flags)
{
    return script_slots.field_text ? script_slots.field_text(edits, size, field, text, occurrence, flags) : 0;
}

int script_field_calc(int field, int occurrence, const char *statements)
{
    return script_slots.field_calc ? script_slots.field_calc(field, occurrence, statements) : 0;
}

KslVar *script_var_find(const char *name, bool in_frame)
{
    return script_slots.var_find ? script_slots.var_find(name, in_frame) : nullptr;
}

const std::string &script_var_get(const KslVar *var, int occurrence)
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return script_slots.var_get ? script_slots.var_get(var, occurrence) : none;
}

int script_var_put(KslVar *var, int occurrence, const std::string &text)
{
    // Without an engine nothing is stored, hence -1 rather than 0.
    return script_slots.var_put ? script_slots.var_put(var, occurrence, text) : -1;
}

int script_var_occurrences(const KslVar *var)
{
    return script_slots.var_occurrences ? script_slots.var_occurrences(var) : 0;
}

int script_var_length(const KslVar *var)
{
    return script_slots.var_length ? script_slots.var_length(var) : 0;
}

int script_colon_expand(char **out, const char *text, int field, int occurrence, int count, int start)
{
    if (script_slots.colon_expand)
        return script_slots.colon_expand(out, text, field, occurrence, count, start);
    // Clears the caller's pointer so that it doesn't stay uninitialised when nothing was expanded.
    if (out)
        *out = nullptr;
    return 0;
}

int script_call_text(const char *text, int *value)
{
    // With no slot the answer is -1 and *value is left untouched.
    return script_slots.call_text ? script_slots.call_text(text, value) : -1;
}
