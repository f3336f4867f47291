// Names in expressions: what the text says about a reference (name, field number, screen
// qualifier, subscript, substring) is recorded in a RefSpec; what the name denotes is the
// business of the resolver that the rest of the runtime installs (calc_set_reference_resolver),
// which reads the value when an operator needs it, decides whether name(...) is a substring or
// a call, and makes the calls. The evaluator itself never looks a name up.
//
// The @-functions are in calc_at.cpp. Properties "->" name an object's property through the
// property system; the parent qualifier "!" looks the child up inside the parent's object.
#include <climits>
#include <cstring>
#include <vector>

#include "ksl/calc/calc.h"
#include "ksl/calls/ksl_engine.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_date.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

const CalcResolver *resolver;
constexpr int kMaxIndirection = 32;
int indirection_depth;

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_name_char(unsigned char c)
{
    if (c == '$' || c == '.' || c == '_')
        return true;
    return c && !is_blank(c) && !sm_ispunct(c);
}

// The end of the name at p; in range mode a name ends before "..".
const char *name_end(const CalcContext *context, const char *p)
{
    while (is_name_char(static_cast<unsigned char>(*p))) {
        if ((context->mode & CALC_MODE_RANGE) && p[0] == '.' && p[1] == '.')
            break;
        p++;
    }
    return p;
}

RefSpec *top_reference(const CalcContext *context)
{
    const CalcOperand *top = context->operands;
    return top && top->value.type == KSL_REFERENCE ? top->value.data.ref : nullptr;
}

int push_reference(CalcContext *context, const char *position, RefSpec **out)
{
    CalcOperand *operand = calc_push(context, position);
    if (!operand)
        return -1;
    RefSpec *ref = calc_refspec_new();
    if (!ref)
        return calc_report(context, SM_MALLOC, nullptr);
    operand->value.type = KSL_REFERENCE;
    operand->value.data.ref = ref;
    *out = ref;
    return 0;
}

int push_name(CalcContext *context, const char *from, const char *to)
{
    RefSpec *ref = nullptr;
    if (push_reference(context, from, &ref) != 0 || !ref)
        return -1;
    size_t length = static_cast<size_t>(to - from);
    if (length > sizeof ref->name - 1)
        length = sizeof ref->name - 1;
    std::memcpy(ref->name, from, length);
    ref->name[length] = '\0';
    ref->kind = REF_NAME;
    return 0;
}

bool has_target(const RefSpec *ref)
{
    return (ref->kind & (REF_NAME | REF_FIELD_NUMBER)) || ref->object_id;
}

// "@NULL" passes the null string to a call.
bool is_null_reference(const KslValue &value)
{
    if (value.type != KSL_REFERENCE)
        return false;
    const RefSpec *ref = value.data.ref;
    return ref->kind == REF_NAME && std::strcmp(ref->name, "@NULL") == 0 && !ref->subscript_kind &&
           !ref->qualifier_kind && !ref->object_id && !ref->substring_start && !ref->property_id;
}

// The values of an argument list as an array; the list operand keeps owning them until the
// array is filled, then the array does.
int take_arguments(CalcContext *context, CalcOperand *list, KslValue *args, int capacity,
                   int *count, bool plain)
{
    *count = 0;
    if (!list || (list->flags & CALC_EMPTY_MARK))
        return 0;
    for (CalcOperand *arg = list; arg; arg = arg->next) {
        if (*count == capacity)
            return calc_report(context, SM_SYNTAX, arg->position);
        KslValue &value = arg->value;
        if (is_null_reference(value)) {
            ksl_value_free(&value);
            value.type = KSL_STRING;
        } else if (value.type == KSL_REFERENCE && value.data.ref->kind == REF_NAME &&
                   !value.data.ref->name[0]) {
            // an omitted argument: the empty string
            ksl_value_free(&value);
            if (calc_value_set_string(&value, "", 0, KSL_STRING) != 0)
                return calc_report(context, SM_MALLOC, nullptr);
        } else if (plain && calc_want(context, arg, KSL_PLAIN, arg->position) != 0) {
            return -1;
        }
        calc_value_move(&args[(*count)++], &value);
    }
    return 0;
}

// name(start) or name(start, length) on the reference below the argument list.
int apply_substring(CalcContext *context, CalcOperand *list, RefSpec *ref)
{
    int count = list && !(list->flags & CALC_EMPTY_MARK) ? 1 + list->list_count : 0;
    if (!has_target(ref) || ref->substring_start || count < 1 || count > 2)
        return calc_report(context, SM_SYNTAX, context->text_start);
    int start = 1;
    int length = -1;
    bool checking = context->mode & CALC_MODE_CHECK;
    if (calc_want(context, list, KSL_INTEGER, list->position) != 0)
        return -1;
    if (!checking)
        start = list->value.data.integer;
    if (count == 2) {
        if (calc_want(context, list->next, KSL_INTEGER, list->next->position) != 0)
            return -1;
        length = checking ? 0 : list->next->value.data.integer;
    }
    if (start < 1 || (count == 2 && length < 0))
        return calc_report(context, SM_SYNTAX, context->text_start);
    ref->substring_start = start;
    ref->substring_length = length;
    return 0;
}

int call_function(CalcContext *context, CalcOperand *list, CalcOperand *callee)
{
    if (context->mode & CALC_MODE_CHECK) {
        ksl_value_free(&callee->value);
        callee->value.type = KSL_DOUBLE | KSL_STRING | KSL_INTEGER;
        callee->flags |= CALC_PLACEHOLDER;
        return 0;
    }
    // Every level of a script's recursion passes through here: room for a few arguments on the
    // stack, a longer list on the heap, so that calls nest deep on a small stack.
    constexpr int kMaxArguments = 64;
    constexpr int kArgumentsInPlace = 8;
    int listed = 0;
    if (list && !(list->flags & CALC_EMPTY_MARK))
        for (CalcOperand *arg = list; arg && listed <= kMaxArguments; arg = arg->next)
            listed++;
    KslValue in_place[kArgumentsInPlace] = {};
    std::vector<KslValue> on_heap;
    KslValue *args = in_place;
    int capacity = kArgumentsInPlace;
    if (listed > kArgumentsInPlace) {
        capacity = listed < kMaxArguments ? listed : kMaxArguments;
        on_heap.assign(static_cast<std::size_t>(capacity), KslValue{});
        args = on_heap.data();
    }
    int count = 0;
    int status = take_arguments(context, list, args, capacity, &count, true);
    if (status == 0) {
        if (!resolver || !resolver->call) {
            status = calc_report(context, SM_NOFUNC, callee->position);
        } else {
            KslValue result{};
            result.type = KSL_TEXT;
            char name[sizeof callee->value.data.ref->name];
            std::memcpy(name, callee->value.data.ref->name, sizeof name);
            int message = resolver->call(name, callee->position, args, count, &result);
            if (message != 0) {
                ksl_value_free(&result);
                status = calc_report(context, message, callee->position);
            } else {
                ksl_value_free(&callee->value);
                calc_value_move(&callee->value, &result);
                callee->flags &= ~CALC_SIGNED;
            }
        }
    }
    for (int i = 0; i < count; i++)
        ksl_value_free(&args[i]);
    return status;
}

// The reference after a subscript's value or values, which are converted here.
int subscript_value(CalcContext *context, CalcOperand *value, int *out, bool *relative)
{
    bool checking = context->mode & CALC_MODE_CHECK;
    *relative = value->flags & CALC_SIGNED;
    if (calc_want(context, value, KSL_INTEGER, value->position) != 0)
        return -1;
    *out = checking ? 1 : value->value.data.integer;
    if (*relative && context->occurrence != 0)
        *out += context->occurrence;
    return 0;
}

} // namespace

const CalcResolver *calc_set_reference_resolver(const CalcResolver *installed)
{
    const CalcResolver *previous = resolver;
    resolver = installed;
    return previous;
}

const CalcResolver *calc_reference_resolver(void) { return resolver; }

int calc_scan_name(CalcContext *context, const char **cursor)
{
    const char *start = *cursor;
    const char *end = name_end(context, start);
    if (end == start)
        return calc_report(context, SM_FNUM, start);
    if (push_name(context, start, end) != 0)
        return -1;
    *cursor = end;
    return CALC_SCAN_NEXT;
}

int calc_scan_star(CalcContext *context, const char **cursor)
{
    if (push_name(context, *cursor, *cursor + 1) != 0)
        return -1;
    (*cursor)++;
    return CALC_SCAN_NEXT;
}

// "#n" a field number, "#+n" and "#-n" relative to the field the text runs for.
int calc_scan_field_number(CalcContext *context, const char **cursor)
{
    const char *hash = *cursor;
    const char *p = hash + 1;
    while (is_blank(static_cast<unsigned char>(*p)))
        p++;
    int sign = 0;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1 : 1;
    if (!is_digit(*p))
        return calc_report(context, SM_FNUM, hash);
    const char *digits = p;
    int radix = 10;
    long number = sm_stol_check(&p, &radix);
    if (p - digits == 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        p = digits + 1; // "#0x" without a hexadecimal digit is field 0 before a name "x"
    if (is_decimal_point(static_cast<unsigned char>(*p)) && p[1] == '0') {
        p++;
        while (*p == '0')
            p++;
    }
    if (sign != 0) {
        if (context->field <= 0)
            return calc_report(context, SM_FNUM, hash);
        number = context->field + sign * number;
    }
    RefSpec *ref = nullptr;
    if (push_reference(context, hash, &ref) != 0)
        return -1;
    ref->kind = REF_FIELD_NUMBER;
    ref->field_number = static_cast<int>(number);
    if (sign != 0)
        context->operands->flags |= CALC_SIGNED;
    *cursor = p;
    return CALC_SCAN_NEXT;
}

namespace {

// "@date(12/25/2024)": a date in the format of message SM_CALC_DATE, as its day number.
int scan_date_literal(CalcContext *context, const char *at, const char *open, const char **cursor)
{
    const char *start = open + 1;
    while (is_blank(static_cast<unsigned char>(*start)))
        start++;
    const char *close = std::strchr(start, ')');
    if (!close)
        return calc_report(context, SM_MISSPARENS, start + std::strlen(start));
    char date[20];
    size_t length = static_cast<size_t>(close - start);
    if (length > sizeof date - 1)
        length = sizeof date - 1;
    std::memcpy(date, start, length);
    date[length] = '\0';
    const char *format = sm_msgfind(SM_CALC_DATE);
    if (!format || !*format)
        format = "%0m/%0d/%4y";
    if (sm_date_parse(format, date) != 0 || sm_date_validate() != 0)
        return calc_report(context, SM_INVDATE, at);
    CalcOperand *operand = calc_push(context, at);
    if (!operand)
        return -1;
    operand->value.type = KSL_INTEGER;
    operand->value.data.integer = static_cast<int>(sm_date_to_days(sm_date_state()));
    *cursor = close + 1;
    return CALC_SCAN_NEXT;
}

} // namespace

// "@name": a name that keeps its "@" (the @-functions and "@NULL"), or a date literal.
int calc_scan_at_name(CalcContext *context, const char **cursor)
{
    const char *at = *cursor;
    const char *end = name_end(context, at + 1);
    if (end == at + 1)
        return calc_report(context, SM_FNUM, at);
    if (end - at == 5 && std::strncmp(at, "@date", 5) == 0) {
        const char *open = end;
        while (is_blank(static_cast<unsigned char>(*open)))
            open++;
        const char *first = open + 1;
        while (*open == '(' && is_blank(static_cast<unsigned char>(*first)))
            first++;
        if (*open == '(' && is_digit(*first))
            return scan_date_literal(context, at, open, cursor);
    }
    if (push_name(context, at, end) != 0)
        return -1;
    *cursor = end;
    return CALC_SCAN_NEXT;
}

// "(" after an operand: a call or substring after a reference, else the end of the expression.
int calc_scan_call_open(CalcContext *context, const char **)
{
    const RefSpec *ref = top_reference(context);
    if (!ref || ref->substring_start)
        return ROW_END;
    if (ref->kind == REF_NAME && ref->name[0] == '@' && calc_at_find(ref->name))
        return ROW_AT_CALL;
    return ROW_CALL;
}

// "[" or "[[": a subscript after a reference that has none yet, else the end of the expression.
int calc_scan_subscript(CalcContext *context, const char **cursor)
{
    const RefSpec *ref = top_reference(context);
    int row = (*cursor)[1] == '[' ? ROW_ELEMENT : ROW_SUBSCRIPT;
    if (!ref)
        return ROW_END;
    bool free_slot = ref->property_id ? ref->property_index == 0 : ref->subscript_kind == 0;
    return free_slot ? row : ROW_END;
}

// "]" where an operand is expected: an empty subscript value, or the open end of a range.
int calc_scan_empty_subscript(CalcContext *context, const char **cursor)
{
    CalcOperand *operand = calc_push(context, *cursor);
    if (!operand)
        return -1;
    operand->flags |= CALC_EMPTY_MARK;
    const CalcOpItem *open = context->operators;
    if ((*cursor)[1] == ']' && open && open->row == ROW_ELEMENT)
        return ROW_CLOSE_ELEMENT;
    return ROW_CLOSE_SUBSCRIPT;
}

// ".." (or "." after a number that took the first dot) makes a range in range mode only;
// elsewhere the dots begin a name.
int calc_scan_range(CalcContext *context, const char **cursor)
{
    if (!(context->mode & CALC_MODE_RANGE))
        return context->default_row;
    if ((*cursor)[1] == '.')
        return ROW_RANGE;
    bool after_number_dot = *cursor > context->text_start && is_decimal_point(static_cast<unsigned char>((*cursor)[-1]));
    return after_number_dot ? ROW_RANGE_DOT : context->default_row;
}

// "@screen", "@#n", "@#-n", "@*", "@@screen", "@@#n" (the local-data-block entry of handle n),
// "@@*" directly after a reference.
int calc_scan_qualifier(CalcContext *context, const char **cursor)
{
    const char *at = *cursor;
    if (at == context->text_start || is_blank(static_cast<unsigned char>(at[-1])))
        return context->default_row;
    RefSpec *ref = top_reference(context);
    if (!ref || ref->qualifier_kind || ref->object_id)
        return calc_report(context, SM_MISMATCH, at);
    bool second_form = at[1] == '@';
    const char *p = at + (second_form ? 2 : 1);
    if (*p == '*') {
        ref->qualifier_kind = second_form ? 20 : 4;
        p++;
    } else if (*p == '#' && second_form) {
        p++;
        if (!is_digit(*p))
            return calc_report(context, SM_SYNTAX, at);
        long n = sm_stol_base(&p, 10);
        ref->qualifier_kind = 24;
        ref->window_number = static_cast<int>(n);
    } else if (*p == '#') {
        p++;
        bool from_top = *p == '-';
        if (from_top)
            p++;
        if (!is_digit(*p))
            return calc_report(context, SM_SYNTAX, at);
        long n = sm_stol_base(&p, 10);
        if (from_top) {
            int windows = resolver && resolver->window_count ? resolver->window_count() : -1;
            if (windows < 0 || windows - n < 0)
                return calc_report(context, SM_SYNTAX, at);
            n = windows - n;
        }
        ref->qualifier_kind = 8;
        ref->window_number = static_cast<int>(n);
    } else {
        const char *end = name_end(context, p);
        if (end == p)
            return calc_report(context, SM_SYNTAX, at);
        size_t length = static_cast<size_t>(end - p);
        if (length > sizeof ref->qualifier_name - 1)
            length = sizeof ref->qualifier_name - 1;
        std::memcpy(ref->qualifier_name, p, length);
        ref->qualifier_name[length] = '\0';
        ref->qualifier_kind = second_form ? 18 : 2;
        p = end;
    }
    *cursor = p;
    return CALC_SCAN_NEXT;
}

// The ")" of name(...): a substring of a field or variable, or a call.
int calc_reduce_call(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *list = calc_pop(context);
    CalcOperand *callee = context->operands;
    int status;
    if (!list || !callee || callee->value.type != KSL_REFERENCE) {
        status = calc_report(context, SM_MISMATCH, item->position);
    } else {
        RefSpec *ref = callee->value.data.ref;
        const CalcOpItem *pending = context->operators;
        bool substring = item->row == ROW_SUBSTRING || ref->kind == REF_FIELD_NUMBER ||
                         (pending && pending->row == ROW_PROPERTY) ||
                         (!pending && (context->mode & (CALC_MODE_TARGET | CALC_MODE_REFERENCE)));
        if (!substring && !(context->mode & CALC_MODE_CHECK) && resolver && resolver->names_data)
            substring = resolver->names_data(ref, context->field, context->occurrence) != 0;
        status = substring ? apply_substring(context, list, ref) : call_function(context, list, callee);
    }
    calc_operand_free(list);
    return status;
}

int calc_reduce_substring(CalcContext *context, CalcOpItem *item)
{
    return calc_reduce_call(context, item);
}

// The bracket of a subscript closes: its value (or range) goes onto the reference below.
int calc_reduce_subscript(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *values = calc_pop(context);
    CalcOperand *target = context->operands;
    int status = -1;
    if (!values || !target || target->value.type != KSL_REFERENCE) {
        calc_report(context, SM_SYNTAX, item->position);
    } else {
        RefSpec *ref = target->value.data.ref;
        CalcOperand *second = values->next;
        bool empty = values->flags & CALC_EMPTY_MARK;
        int first_value = 0, end_value = 0;
        bool relative = false, end_relative = false;
        unsigned char kind = 8;
        if (empty && second) {
            calc_report(context, SM_SYNTAX, item->position);
        } else if (empty) {
            kind = 2;
            status = 0;
        } else if (subscript_value(context, values, &first_value, &relative) == 0) {
            status = 0;
            if (second && (second->flags & CALC_EMPTY_MARK))
                end_value = INT_MAX;
            else if (second && subscript_value(context, second, &end_value, &end_relative) != 0)
                status = -1;
            if (status == 0 && (first_value < 0 || (first_value == 0 && relative)))
                status = calc_report(context, SM_SYNTAX, item->position);
        }
        if (status == 0) {
            bool element = item->row == ROW_ELEMENT;
            if (!ref->property_id && has_target(ref) && !ref->subscript_kind) {
                ref->subscript_kind = static_cast<unsigned char>(kind + element);
                ref->occurrence = first_value;
                ref->range_end = end_value;
            } else if (ref->property_id && !ref->property_index) {
                ref->property_index = kind == 2 ? -1 : first_value;
                ref->range_end = end_value;
            } else {
                status = calc_report(context, SM_SYNTAX, item->position);
            }
        }
    }
    calc_operand_free(values);
    return status;
}

// A range joins its two single values into one list, directly inside a subscript only.
int calc_reduce_range(CalcContext *context, CalcOpItem *item)
{
    const CalcOpItem *open = context->operators;
    CalcOperand *right = calc_pop(context);
    CalcOperand *left = context->operands;
    if (!open || (open->row != ROW_SUBSCRIPT && open->row != ROW_ELEMENT) || !right || !left ||
        left->next || right->next) {
        calc_operand_free(right);
        return calc_report(context, SM_SYNTAX, item->position);
    }
    left->next = right;
    left->list_count = 1;
    return 0;
}

// ":" reads its operand as an expression of its own and gives that expression's value or
// reference.
int calc_reduce_indirection(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *operand = context->operands;
    if (!operand)
        return calc_report(context, SM_ORAND, item->position);
    if (context->mode & CALC_MODE_CHECK) {
        // nothing to read yet: it may stand for a value or a reference
        ksl_value_free(&operand->value);
        operand->value.type = KSL_PLAIN | KSL_REFERENCE;
        operand->flags |= CALC_PLACEHOLDER;
        return 0;
    }
    if (calc_want(context, operand, KSL_STRING, operand->position) != 0)
        return -1;
    // A text that leads back to itself (x holding ":x") would recurse without end.
    if (indirection_depth >= kMaxIndirection)
        return calc_report(context, SM_SYNTAX, operand->position);
    const char *text = operand->value.data.text ? operand->value.data.text : "";
    CalcContext inner;
    calc_context_init(&inner, 0, 0, text, nullptr);
    indirection_depth++;
    const char *end = calc_parse(&inner, text);
    indirection_depth--;
    int status = 0;
    if (inner.error) {
        status = calc_report(context, inner.error, operand->position);
    } else if (*end) {
        status = calc_report(context, SM_OUTRANGE, operand->position);
    } else {
        CalcOperand *result = calc_pop(&inner);
        ksl_value_free(&operand->value);
        calc_value_move(&operand->value, &result->value);
        calc_operand_free(result);
        operand->flags &= ~CALC_SIGNED;
    }
    calc_context_free(&inner);
    return status;
}

namespace {

// Makes a reference name an object: an id it holds already, or its name asked of the
// @-functions' resolvers, or its field number as a widget, inside the parent object when one
// is given (a space-0 id; 0 for none: the current screen).
int resolve_to_object(CalcContext *context, RefSpec *ref, const char *position, int parent = 0)
{
    if (ref->object_id > 0 && !ref->property_id)
        return 0;
    if (!(ref->kind & (REF_NAME | REF_FIELD_NUMBER)) || ref->qualifier_kind || ref->property_id)
        return calc_report(context, SM_MISMATCH, position);
    int id = 1;
    if (!(context->mode & CALC_MODE_CHECK)) {
        int flags = (ref->subscript_kind & 1) ? 1 | PR_ID_ELEMENT : 1;
        int inside = calc_parent_for_lookup(parent);
        if (ref->kind == REF_FIELD_NUMBER)
            id = pr_widget_id_by_num(flags, inside, ref->field_number);
        else
            id = calc_at_resolve(flags, inside, ref->name);
        if (id == CALC_RESOLVE_PASS && ref->kind == REF_NAME)
            return calc_report(context, SM_FNUM, position);
        if (id == CALC_RESOLVE_NOT_OBJECT)
            return calc_report(context, SM_PR_OBJID, position);
        if (id < 0)
            return calc_report(context, SM_PR_OBJECT, position);
        if (id != PR_APPLICATION)
            id = pr_id_convert(0, 1, id);
        if (id < 0)
            return calc_report(context, SM_PR_OBJECT, position);
    }
    ref->object_id = id;
    ref->kind = 0;
    ref->name[0] = '\0';
    return 0;
}

} // namespace

int calc_parent_for_lookup(int parent)
{
    // References hold space-0 ids; the resolvers take their parent in space 1.
    return parent > 0 && parent != PR_APPLICATION ? pr_id_convert(1, 0, parent) : parent;
}

int calc_resolve_ref_object(CalcContext *context, RefSpec *ref, const char *position, int parent)
{
    return resolve_to_object(context, ref, position, parent);
}

// "parent!child": the child reference is resolved to an object inside the parent's object,
// and takes the parent's place.
int calc_reduce_parent(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *right = calc_pop(context);
    CalcOperand *left = context->operands;
    int status = 0;
    if (!left || left->value.type != KSL_REFERENCE) {
        status = calc_report(context, SM_MISMATCH, left ? left->position : item->position);
    } else if (!right || right->value.type != KSL_REFERENCE) {
        status = calc_report(context, SM_MISMATCH, right ? right->position : item->position);
    } else if (resolve_to_object(context, left->value.data.ref, left->position) != 0) {
        status = -1;
    } else {
        RefSpec *parent = left->value.data.ref;
        RefSpec *child = right->value.data.ref;
        // A child that an @-function resolved already holds its id (made with its parent).
        if (child->object_id <= 0 && child->property_id == 0)
            status = resolve_to_object(context, child, right->position, parent->object_id);
        if (status == 0) {
            ksl_value_free(&left->value);
            calc_value_move(&left->value, &right->value);
        }
    }
    calc_operand_free(right);
    return status;
}

// "object->property": the left reference becomes a property reference of its object.
int calc_reduce_property(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *right = calc_pop(context);
    CalcOperand *left = context->operands;
    int status = 0;
    const RefSpec *r = right && right->value.type == KSL_REFERENCE ? right->value.data.ref : nullptr;
    bool from_at = r && r->property_id > 0 && r->kind == 0 && r->object_id == 0;
    if (!r || (!from_at && (r->kind != REF_NAME || (r->subscript_kind & 1) || r->object_id || r->qualifier_kind))) {
        status = calc_report(context, SM_BADPROP, right ? right->position : item->position);
    } else if (!left || left->value.type != KSL_REFERENCE || left->value.data.ref->property_id ||
               left->value.data.ref->substring_start) {
        status = calc_report(context, SM_SYNTAX, item->position);
    } else if (resolve_to_object(context, left->value.data.ref, left->position) == 0) {
        RefSpec *l = left->value.data.ref;
        int property = from_at ? r->property_id : 1;
        if (!from_at && !(context->mode & CALC_MODE_CHECK))
            property = sm_prop_name_to_id(r->name);
        if (property <= 0) {
            status = calc_report(context, SM_BADPROP, right->position);
        } else {
            l->property_id = property;
            if (from_at)
                l->property_index = r->property_index;
            else
                l->property_index = r->subscript_kind == 8 ? r->occurrence : r->subscript_kind == 2 ? -1 : 0;
            l->range_end = r->range_end;
            l->substring_start = r->substring_start;
            l->substring_length = r->substring_length;
        }
    } else {
        status = -1;
    }
    calc_operand_free(right);
    return status;
}

int calc_fetch(CalcContext *context, KslValue *value, unsigned, int wanted, const char *position)
{
    if (context->mode & CALC_MODE_CHECK) {
        ksl_value_free(value);
        value->type = (wanted & KSL_PLAIN) ? (wanted & KSL_PLAIN) : KSL_PLAIN;
        return 0;
    }
    if (!resolver || !resolver->fetch)
        return calc_report(context, SM_FNUM, position);
    RefSpec *ref = value->data.ref;
    KslValue text{};
    int message = resolver->fetch(ref, context->field, context->occurrence, &text);
    if (message != 0) {
        ksl_value_free(&text);
        return calc_report(context, message, position);
    }
    if ((text.type == KSL_TEXT || text.type == KSL_STRING) && ref->substring_start > 0) {
        const char *source = text.data.text ? text.data.text : "";
        size_t length = std::strlen(source);
        size_t start = static_cast<size_t>(ref->substring_start) - 1;
        size_t keep = start >= length ? 0 : length - start;
        if (ref->substring_length >= 0 && static_cast<size_t>(ref->substring_length) < keep)
            keep = static_cast<size_t>(ref->substring_length);
        if (start < length)
            std::memmove(text.data.text, source + start, keep);
        if (text.data.text)
            text.data.text[keep] = '\0';
    }
    if (!(wanted & (KSL_INTEGER | KSL_DOUBLE | KSL_TEXT)))
        text.amount_edit = nullptr;
    ksl_value_free(value);
    calc_value_move(value, &text);
    return 0;
}
