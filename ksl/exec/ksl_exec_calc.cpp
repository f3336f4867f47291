// The script engine's side of expression evaluation: ksl_eval_expr hands expressions to the
// evaluator (calc_eval), and the reference resolver answers the evaluator's questions about the
// names only the engine knows: KSL variables (local, module, global), the script constants, and
// calls of installed native functions and KSL procedures with evaluated arguments. References
// are read through the field references of the screen objects (ksl_ref.cpp), so fields,
// qualified names, @-variables and KSL variables all resolve in one order.
#include <cstring>
#include <string_view>
#include <vector>

#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/calls/ksl_invoke.h"
#include "ksl/exec/ksl_ref.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

int fetch(RefSpec *ref, int, int occurrence, KslValue *out)
{
    // A variable of the frame is read where it holds its text (ksl_ref_get_amount's first way).
    int slot = 0;
    if (KslVar *var = ksl_ref_frame_variable(ref, &slot)) {
        std::string_view text = ksl_var_view(var, slot);
        if (calc_value_set_string(out, text.data(), static_cast<int>(text.size()), KSL_TEXT) != 0)
            return SM_MALLOC;
        out->amount_edit = nullptr;
        return 0;
    }
    RefSpec whole = *ref; // the evaluator applies the substring itself
    whole.substring_start = 0;
    whole.substring_length = -1;
    std::string text;
    const void *amount_edit = nullptr;
    if (int status = ksl_ref_get_other(&whole, occurrence, &text, &amount_edit))
        return status;
    if (calc_value_set_string(out, text.c_str(), static_cast<int>(text.size()), KSL_TEXT) != 0)
        return SM_MALLOC;
    // Numbers read from an amount field lose its currency symbol and separators.
    out->amount_edit = amount_edit;
    return 0;
}

int names_data(RefSpec *ref, int, int occurrence)
{
    return ksl_ref_names_data(ref, occurrence) ? 1 : 0;
}

KslResult result_of(const KslValue &value)
{
    KslResult r;
    switch (value.type) {
    case KSL_INTEGER:
    case KSL_TRUTH:
        r.type = KSL_TYPE_INT;
        r.integer = value.data.integer;
        break;
    case KSL_DOUBLE:
        r.type = KSL_TYPE_DOUBLE;
        r.number = value.data.real;
        break;
    case KSL_TEXT:
    case KSL_STRING:
        r.type = value.type == KSL_TEXT ? KSL_TYPE_TEXT : KSL_TYPE_STRING;
        r.text = value.data.text ? value.data.text : "";
        r.null_string = value.type == KSL_STRING && !value.data.text;
        break;
    default:
        break;
    }
    return r;
}

int value_of(const KslResult &r, KslValue *out)
{
    ksl_value_free(out);
    switch (r.type) {
    case KSL_TYPE_INT:
        out->type = KSL_INTEGER;
        out->data.integer = static_cast<int>(r.integer);
        return 0;
    case KSL_TYPE_DOUBLE:
        out->type = KSL_DOUBLE;
        out->data.real = r.number;
        return 0;
    case KSL_TYPE_TEXT:
    case KSL_TYPE_STRING:
        return calc_value_set_string(out, r.text.c_str(), static_cast<int>(r.text.size()),
                                     r.type == KSL_TYPE_TEXT ? KSL_TEXT : KSL_STRING) == 0
                   ? 0
                   : SM_MALLOC;
    default:
        out->type = KSL_INTEGER;
        out->data.integer = 0;
        return 0;
    }
}

// The argument mask of a function that takes the raw text of its call.
constexpr unsigned char kRawCallText = 254;

// The text of one call in an expression: the name and its parenthesised arguments, where
// call_text runs on to the end of the expression.
std::string own_call_text(const char *call_text)
{
    const char *open = call_text;
    while (*open && *open != '(')
        open++;
    const char *end = *open ? find_closing(open + 1, '(', ')') : nullptr;
    return end ? std::string(call_text, static_cast<std::size_t>(end - call_text)) : std::string(call_text, open);
}

int call(const char *name, const char *call_text, KslValue *args, int count, KslValue *result)
{
    std::vector<KslResult> values;
    for (int i = 0; i < count; i++)
        values.push_back(result_of(args[i]));
    FuncEntry *found = sm_find_function(SM_LIST_CONTROL, name);
    if (found && found->language == SM_LANG_C && found->function) {
        if (found->argument_mask & 0x80 && found->argument_mask != kRawCallText)
            return SM_SYNTAX;
        FuncEntry entry = *found; // the lookup result is shared with nested lookups
        // Without a prototype, in any list, the function takes the text of its call.
        if (entry.argument_mask == SM_ARGMASK_NONE)
            entry.argument_mask = kRawCallText;
        // A function without prototype reads the text of its call itself, as a statement
        // would hand it over (its arguments were evaluated above for their errors).
        std::string own_text;
        if (entry.argument_mask == kRawCallText && call_text) {
            own_text = own_call_text(call_text);
            entry.name = own_text.c_str();
        }
        KslResult r;
        // Native code runs outside KSL: the frame's variables are not its fields.
        int was_in_ksl = sm_set_inksl(0);
        int failed = ksl_call_native_values(&entry, values, &r);
        sm_set_inksl(was_in_ksl);
        if (failed != 0)
            return SM_MALLOC;
        return value_of(r, result);
    }
    std::vector<std::string> texts;
    for (const KslResult &v : values)
        texts.push_back(ksl_result_text(v));
    KslResult r;
    if (ksl_call_with_values(name, texts, &r, KSL_CALL_QUIET_MISSING) != 0)
        return static_cast<int>(r.integer);
    // A chain ended for its depth: the expression stops here without a message of its own.
    if (ksl_chain_ending())
        return -1;
    return value_of(r, result);
}

const CalcResolver kResolver = {fetch, names_data, call, ksl_strip_amount, nullptr, ksl_window_count};

} // namespace

const CalcResolver *ksl_reference_resolver() { return &kResolver; }

int ksl_eval_expr(KslResult *out, int want, const char **cursor, const char **errpos)
{
    return ksl_eval_expr_flags(out, want, cursor, errpos, 0);
}

int ksl_eval_expr_flags(KslResult *out, int want, const char **cursor, const char **errpos,
                        int flags)
{
    if (!calc_reference_resolver())
        calc_set_reference_resolver(&kResolver);
    KslValue value{};
    value.type = want;
    int field = 0, occurrence = 0;
    if (KslFrame *frame = ksl_current_frame()) {
        field = frame->context_field;
        occurrence = frame->context_occurrence;
    }
    const char *p = *cursor;
    const char *at = nullptr;
    int status = calc_eval(&value, field, occurrence, &p, flags, &at);
    if (status != 0 && status != 1) {
        ksl_value_free(&value);
        if (errpos)
            *errpos = at;
        return status;
    }
    *out = result_of(value);
    ksl_value_free(&value);
    *cursor = p;
    return 0;
}
