// The entries of the expression evaluator: calc_eval, which evaluates an expression into a
// value, and the check-mode entry, which parses and type-checks without computing or reading
// anything. Both set up a context, run the parser, convert the single operand left to what the
// caller wants, and free the context, whatever happened.
#include <cstring>

#include "ksl/calc/calc.h"
#include "vnt/sm_memory.h"

namespace {

// The wanted set named by a result's type word.
int wanted_set(const KslValue *result)
{
    int word = result ? result->type : 0;
    if (word == 0)
        return KSL_PLAIN;
    if (word & KSL_TEXT)
        return word | KSL_PLAIN;
    return word;
}

// CALC_CONCAT has no mode bit here: the callers turn it into the context's default_row instead.
unsigned mode_of(int flags)
{
    unsigned mode = 0;
    if (flags & CALC_SPACE_ENDS)
        mode |= CALC_MODE_SPACE_ENDS;
    if (flags & CALC_RANGE)
        mode |= CALC_MODE_RANGE;
    return mode;
}

// A text value becomes what it reads as: a double, an integer or a string.
int settle_text(KslValue *value)
{
    // The number is read into locals before the text it comes from is freed. Both readers must
    // agree on the kind, otherwise the value becomes a string: "abc" is a KSL_TEXT kind and keeps
    // its characters, with only the type changed.
    int kind = ksl_numeric_kind(value->data.text, nullptr);
    int integer = 0;
    double real = 0.0;
    if (kind != KSL_TEXT && calc_text_number(value->data.text, nullptr, false, &integer, &real) == kind) {
        ksl_value_free(value);
        value->type = kind;
        if (kind == KSL_DOUBLE)
            value->data.real = real;
        else
            value->data.integer = integer;
        return 0;
    }
    value->type = KSL_STRING;
    value->amount_edit = nullptr;
    return 0;
}

// Hands the value over in one of two ways: a string that fits is copied into the buffer the result
// already has, so the caller's pointer stays valid; anything else replaces the result's old
// content. The result must not be null.
void deliver(KslValue *result, KslValue *value)
{
    bool owns_buffer = (result->type == KSL_TEXT || result->type == KSL_STRING) && result->data.text;
    // The strict comparison leaves room for the terminating zero: with capacity 10, a string of 9
    // characters is copied and one of 10 is moved.
    if (owns_buffer && value->type == KSL_STRING && value->data.text &&
        static_cast<int>(std::strlen(value->data.text)) < result->capacity) {
        std::strcpy(result->data.text, value->data.text);
        result->type = KSL_STRING;
        result->amount_edit = nullptr;
        ksl_value_free(value);
        return;
    }
    ksl_value_free(result);
    calc_value_move(result, value);
}

} // namespace

// The result's type on entry names the wanted types, so the caller must set it before the call.
// Returns the error code on failure; otherwise 1 for a nonzero integer or truth value and 0 for
// everything else. *text advances only on success.
extern "C" int calc_eval(KslValue *result, int field, int occurrence, const char **text,
                         int flags, const char **errpos)
{
    if (!text || !*text || !*sm_skip_space(*text)) {
        if (errpos)
            *errpos = nullptr;
        return SM_NOARGS;
    }
    if (occurrence == -1) {
        if (errpos)
            *errpos = nullptr;
        return SM_FNUM;
    }
    CalcContext context;
    calc_context_init(&context, field, occurrence, *text, errpos);
    context.mode = CALC_MODE_VALUE | mode_of(flags);
    context.default_row = (flags & CALC_CONCAT) ? ROW_CONCAT : ROW_SEPARATOR;
    const char *end = calc_parse(&context, *text);
    int answer = 0;
    if (context.error == 0) {
        CalcOperand *operand = context.operands;
        if (calc_want(&context, operand, wanted_set(result), operand->position) == 0) {
            KslValue &value = operand->value;
            // Taken before deliver, which empties the value. A double such as 2.5 gives 0 here, as
            // does a string.
            answer = (value.type == KSL_INTEGER || value.type == KSL_TRUTH) && value.data.integer != 0;
            *text = end;
            if (result) {
                if (value.type == KSL_TEXT)
                    settle_text(&value);
                deliver(result, &value);
            }
        }
    }
    // Checked after the conversion too, so an error recorded there replaces the answer.
    if (context.error)
        answer = context.error;
    calc_context_free(&context);
    return answer;
}

// No conversion follows the parse, so *type receives the operand's type as parsed, which in check
// mode can be a set of several types. *type and *text are written only on success.
int calc_check_expression(const char **text, int field, int flags, const char **errpos, int *type)
{
    if (!text || !*text || !*sm_skip_space(*text)) {
        if (errpos)
            *errpos = nullptr;
        return SM_NOARGS;
    }
    CalcContext context;
    calc_context_init(&context, field, 0, *text, errpos);
    context.mode = CALC_MODE_VALUE | CALC_MODE_CHECK | mode_of(flags);
    context.default_row = (flags & CALC_CONCAT) ? ROW_CONCAT : ROW_SEPARATOR;
    const char *end = calc_parse(&context, *text);
    int answer = context.error;
    if (answer == 0) {
        *text = end;
        if (type)
            *type = context.operands->value.type;
    }
    calc_context_free(&context);
    return answer;
}

namespace {

// Parses one reference at *text in reference mode: a reference ends before any operator.
int parse_reference(RefSpec *ref, const char **text, int field, int occurrence, int flags,
                    const char **errpos, bool check, bool whole)
{
    if (errpos)
        *errpos = nullptr;
    if (!text || !*text || !*sm_skip_space(*text))
        return SM_NOARGS;
    if (occurrence == -1)
        return SM_FNUM;
    CalcContext context;
    calc_context_init(&context, field, occurrence, *text, errpos);
    context.mode = CALC_MODE_REFERENCE | mode_of(flags) | (check ? unsigned{CALC_MODE_CHECK} : 0u);
    context.terminator_mask = CALC_ENDS_TARGET;
    context.default_row = (flags & CALC_CONCAT) ? ROW_CONCAT : ROW_SEPARATOR;
    const char *end = calc_parse(&context, *text);
    int answer = context.error;
    if (answer == 0) {
        const KslValue &value = context.operands->value;
        // The parse must leave exactly one operand and it must be a reference; otherwise the error
        // position is the first operand's.
        if (value.type != KSL_REFERENCE || context.operands->next) {
            answer = SM_FNUM;
            if (errpos)
                *errpos = context.operands->position;
        } else if (whole && *sm_skip_space(end)) {
            // Spaces may follow the reference, but other text is an error when the whole input
            // must be used.
            answer = SM_EXCESS;
            if (errpos)
                *errpos = end;
        } else {
            if (ref) {
                *ref = *value.data.ref;
                // The struct copy also takes the field_ref pointer, which is cleared so that the
                // caller's copy does not carry it beyond the context freed below. A substring
                // length of -1 is handed out as 0.
                ref->field_ref = nullptr;
                if (ref->substring_length == -1)
                    ref->substring_length = 0;
            }
            *text = end;
        }
    }
    // The reference is copied out above because the operand holding it belongs to this context.
    calc_context_free(&context);
    return answer;
}

} // namespace

extern "C" int calc_parse_ref(RefSpec *ref, const char **text, int field, int occurrence,
                              int flags, const char **errpos)
{
    return parse_reference(ref, text, field, occurrence, flags, errpos, false, false);
}

extern "C" int calc_check_ref(const char *text, int field, int flags, const char **errpos)
{
    // Here text is a local copy, so the caller's position does not move, and text after the
    // reference is accepted.
    return parse_reference(nullptr, &text, field, 0, flags, errpos, true, false);
}

extern "C" int calc_check_ref_all(const char *text, int field, int flags, const char **errpos)
{
    return parse_reference(nullptr, &text, field, 0, flags, errpos, true, true);
}
