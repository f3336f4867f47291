// The evaluator's resolver for the script engine: names read KSL variables (local, module, then
// global) and, failing those, the script constants; name(...) is a substring of a variable, or
// else a call of an installed native function or of a KSL procedure. calc_ksl_eval puts the
// evaluator behind the engine's value records (KslResult), in the running frame's field
// context. Fields of screens join the resolver when the screen manager can read them.
#include <cstring>
#include <string>
#include <vector>

#include "ksl/calc.h"
#include "ksl/calc_ksl.h"
#include "ksl/ksl_call.h"
#include "ksl/ksl_exec.h"
#include "ksl/ksl_find_function.h"
#include "ksl/ksl_invoke.h"
#include "vnt/sm_install.h"

namespace {

// The occurrence a reference reads: its subscript, else 1.
int occurrence_of(const RefSpec *ref)
{
    return (ref->subscript_kind & ~1) == 8 ? ref->occurrence : 1;
}

bool plain_name(const RefSpec *ref)
{
    return ref->kind == REF_NAME && ref->name[0] && !ref->qualifier_kind && !ref->object_id &&
           !ref->property_id;
}

int fetch(RefSpec *ref, int, int, KslValue *out)
{
    if (!plain_name(ref))
        return SM_FNUM;
    const char *text = nullptr;
    std::string held;
    if (KslVar *var = ksl_var_find(ref->name)) {
        int occurrence = occurrence_of(ref);
        if (occurrence < 1 || occurrence > static_cast<int>(var->values.size()))
            return SM_FNUM;
        held = ksl_var_get(var, occurrence);
        text = held.c_str();
    } else if (occurrence_of(ref) == 1) {
        // Constants are asked last, so that a variable of the same name hides one.
        text = ksl_const_lookup(ref->name);
    }
    if (!text)
        return SM_FNUM;
    if (calc_value_set_string(out, text, static_cast<int>(std::strlen(text)), KSL_TEXT) != 0)
        return SM_MALLOC;
    return 0;
}

int names_data(RefSpec *ref, int, int) { return plain_name(ref) && ksl_var_find(ref->name) != nullptr; }

KslResult to_result(const KslValue &value)
{
    KslResult result;
    switch (value.type) {
    case KSL_INTEGER:
    case KSL_TRUTH:
        result.type = KSL_TYPE_INT;
        result.integer = value.data.integer;
        break;
    case KSL_DOUBLE:
        result.type = KSL_TYPE_DOUBLE;
        result.number = value.data.real;
        break;
    case KSL_TEXT:
    case KSL_STRING:
        result.type = value.type == KSL_TEXT ? KSL_TYPE_TEXT : KSL_TYPE_STRING;
        result.text = value.data.text ? value.data.text : "";
        break;
    default:
        result.type = KSL_TYPE_STRING;
        break;
    }
    return result;
}

int from_result(const KslResult &result, KslValue *value)
{
    ksl_value_free(value);
    switch (result.type) {
    case KSL_TYPE_INT:
        value->type = KSL_INTEGER;
        value->data.integer = static_cast<int>(result.integer);
        return 0;
    case KSL_TYPE_DOUBLE:
        value->type = KSL_DOUBLE;
        value->data.real = result.number;
        return 0;
    default:
        return calc_value_set_string(value, result.text.c_str(), static_cast<int>(result.text.size()),
                                     result.type == KSL_TYPE_STRING ? KSL_STRING : KSL_TEXT) == 0
                   ? 0
                   : SM_MALLOC;
    }
}

int call(const char *name, const char *, KslValue *args, int count, KslValue *result)
{
    std::vector<KslResult> values;
    for (int i = 0; i < count; i++)
        values.push_back(to_result(args[i]));
    KslResult answer;
    FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, name);
    if (entry && entry->language == SM_LANG_C && entry->function) {
        if (entry->argument_mask == SM_ARGMASK_NONE || entry->argument_mask == SM_ARGMASK_BAD)
            return SM_NOFUNC;
        FuncEntry copy = *entry; // the lookup result is shared with nested lookups
        if (ksl_call_native_values(&copy, values, &answer) != 0)
            return SM_MALLOC;
    } else {
        std::vector<std::string> texts;
        for (const KslResult &value : values)
            texts.push_back(ksl_result_text(value));
        if (ksl_call_with_values(name, texts, &answer, KSL_CALL_QUIET_MISSING) != 0)
            return answer.integer ? static_cast<int>(answer.integer) : SM_NOFUNC;
    }
    return from_result(answer, result);
}

const CalcResolver kKslResolver = {fetch, names_data, call, nullptr, nullptr, nullptr};

} // namespace

const CalcResolver *calc_ksl_resolver(void) { return &kKslResolver; }

int calc_ksl_eval(KslResult *out, int want, const char **cursor, const char **errpos)
{
    const CalcResolver *previous = calc_reference_resolver();
    if (!previous)
        calc_set_reference_resolver(&kKslResolver);
    int field = 0, occurrence = 0;
    if (KslFrame *frame = ksl_current_frame()) {
        field = frame->context_field;
        occurrence = frame->context_occurrence;
    }
    KslValue value{};
    value.type = want;
    int answer = calc_eval(&value, field, occurrence, cursor, 0, errpos);
    if (!previous)
        calc_set_reference_resolver(nullptr);
    if (answer > 1) {
        ksl_value_free(&value);
        return answer;
    }
    *out = to_result(value);
    ksl_value_free(&value);
    return 0;
}
