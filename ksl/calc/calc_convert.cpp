// Conversions between KSL value types, used by every operator: a reference is first read, then
// the value is brought into the wanted set of types; and the matching of two values for a
// comparison, which is where a field holding "10" and one holding "9" compare as numbers while
// "abc" and "abd" compare as strings.
//
// A text (type 1) is a value whose kind is not settled yet: it is a number when it reads as one
// and a string otherwise. A string (type 8) is always a string, so a quoted "10" is never a
// number. In check mode values carry sets of types and nothing is computed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "foundation/messages/yes_no_decimal.h"

namespace {

// "Match Type" stands as the position of a comparison between things that are no values.
const char kMatchType[] = "Match Type";

bool is_plain(int type) { return type != KSL_EMPTY && (type & ~KSL_PLAIN) == 0; }

// Whether a value of one type can become the target at all (check mode decides by types).
bool convertible(int type, int target)
{
    switch (type) {
    case KSL_TEXT:
        return true;
    case KSL_STRING:
        return target == KSL_STRING;
    case KSL_DOUBLE:
    case KSL_INTEGER:
    case KSL_TRUTH:
        return true;
    default:
        return false;
    }
}

int set_integer(KslValue *value, int type, int n)
{
    ksl_value_free(value);
    value->type = type;
    value->data.integer = n;
    return 0;
}

int set_double(KslValue *value, double d)
{
    ksl_value_free(value);
    value->type = KSL_DOUBLE;
    value->data.real = d;
    return 0;
}

// A double becomes an integer only when it is one and fits.
bool double_to_integer(double d, int *out)
{
    if (!(std::fabs(d) <= 2147483647.01) || d != std::trunc(d))
        return false;
    *out = static_cast<int>(d);
    return true;
}

int to_number(CalcContext *context, KslValue *value, int target, const char *position)
{
    int integer = 0;
    double real = 0.0;
    switch (value->type) {
    case KSL_TEXT: {
        int kind = calc_text_number(value->data.text, value->amount_edit, true, &integer, &real);
        if (kind == KSL_TEXT)
            return calc_report(context, SM_MISMATCH, position);
        if (kind == KSL_INTEGER) {
            if (target == KSL_DOUBLE)
                return set_double(value, integer);
            return set_integer(value, KSL_INTEGER, integer);
        }
        if (target == KSL_INTEGER) {
            if (!double_to_integer(real, &integer))
                return calc_report(context, SM_MISMATCH, position);
            return set_integer(value, KSL_INTEGER, integer);
        }
        return set_double(value, real);
    }
    case KSL_INTEGER:
    case KSL_TRUTH:
        if (target == KSL_DOUBLE)
            return set_double(value, value->data.integer);
        return set_integer(value, KSL_INTEGER, value->data.integer);
    case KSL_DOUBLE:
        if (target == KSL_INTEGER) {
            if (!double_to_integer(value->data.real, &integer))
                return calc_report(context, SM_MISMATCH, position);
            return set_integer(value, KSL_INTEGER, integer);
        }
        return 0;
    default:
        return calc_report(context, SM_MISMATCH, position);
    }
}

int to_truth(CalcContext *context, KslValue *value, const char *position)
{
    switch (value->type) {
    case KSL_TEXT: {
        int integer = 0;
        double real = 0.0;
        int kind = calc_text_number(value->data.text, value->amount_edit, true, &integer, &real);
        if (kind == KSL_INTEGER)
            return set_integer(value, KSL_TRUTH, integer != 0);
        if (kind == KSL_DOUBLE)
            return set_integer(value, KSL_TRUTH, real != 0.0);
        // Not a number: the first letter of the yes answer, in either case, is true.
        const char *yes = sm_yes_letters();
        unsigned char first = value->data.text ? static_cast<unsigned char>(value->data.text[0]) : 0;
        bool truth = first && (first == static_cast<unsigned char>(yes[0]) ||
                               first == static_cast<unsigned char>(yes[1]));
        return set_integer(value, KSL_TRUTH, truth);
    }
    case KSL_DOUBLE:
        return set_integer(value, KSL_TRUTH, value->data.real != 0.0);
    case KSL_INTEGER:
        return set_integer(value, KSL_TRUTH, value->data.integer != 0);
    default:
        return calc_report(context, SM_MISMATCH, position);
    }
}

int to_string(CalcContext *context, KslValue *value, const char *position)
{
    std::string digits;
    switch (value->type) {
    case KSL_TEXT:
        value->type = KSL_STRING;
        value->amount_edit = nullptr;
        return 0;
    case KSL_INTEGER:
    case KSL_TRUTH:
        digits = std::to_string(value->data.integer);
        break;
    case KSL_DOUBLE:
        calc_format_double(value->data.real, digits);
        break;
    default:
        return calc_report(context, SM_MISMATCH, position);
    }
    if (calc_value_set_string(value, digits.c_str(), static_cast<int>(digits.size()), KSL_STRING) != 0)
        return calc_report(context, SM_MALLOC, nullptr);
    return 0;
}

// Check mode: a placeholder takes the part of its set that is wanted, or the target type.
int want_placeholder(CalcContext *context, KslValue *value, int wanted, const char *position)
{
    if (value->type & wanted) {
        value->type &= wanted;
        return 0;
    }
    int target = calc_target_of(wanted);
    if (!target)
        return calc_report(context, SM_FNUM, position);
    for (int bit = 1; bit <= KSL_INTEGER; bit <<= 1) {
        if ((value->type & bit) && convertible(bit, target)) {
            value->type = target;
            return 0;
        }
    }
    return calc_report(context, SM_MISMATCH, position);
}

} // namespace

int calc_value_want(CalcContext *context, KslValue *value, unsigned operand_flags, int wanted,
                    const char *position)
{
    if (value->type == KSL_REFERENCE && !(wanted & KSL_REFERENCE)) {
        if (calc_fetch(context, value, operand_flags, wanted, position) != 0)
            return -1;
        if (context->mode & CALC_MODE_CHECK)
            return 0;
    }
    if ((operand_flags & CALC_PLACEHOLDER) || ((context->mode & CALC_MODE_CHECK) && !is_plain(value->type) &&
                                               (value->type & KSL_PLAIN)))
        return want_placeholder(context, value, wanted, position);
    if (value->type & wanted)
        return 0;
    int target = calc_target_of(wanted);
    int status;
    switch (target) {
    case KSL_DOUBLE:
    case KSL_INTEGER:
    case KSL_NUMBER:
        status = to_number(context, value, target, position);
        break;
    case KSL_TRUTH:
        status = to_truth(context, value, position);
        break;
    case KSL_STRING:
        status = to_string(context, value, position);
        break;
    default:
        return calc_report(context, SM_FNUM, position);
    }
    if (status == 0)
        value->amount_edit = nullptr;
    return status;
}

int calc_want(CalcContext *context, CalcOperand *operand, int wanted, const char *position)
{
    if (!operand)
        return calc_report(context, SM_ORAND, position);
    if (operand->value.type == KSL_REFERENCE && (context->mode & CALC_MODE_CHECK) &&
        !(wanted & KSL_REFERENCE))
        operand->flags |= CALC_PLACEHOLDER;
    return calc_value_want(context, &operand->value, operand->flags, wanted, position);
}

int calc_match_types(CalcContext *context, CalcOperand *left, CalcOperand *right,
                     const char *position)
{
    if (calc_want(context, left, KSL_PLAIN, position) != 0 ||
        calc_want(context, right, KSL_PLAIN, position) != 0)
        return -1;
    KslValue *a = &left->value;
    KslValue *b = &right->value;
    if (!(a->type & KSL_PLAIN) || !(b->type & KSL_PLAIN) || (a->type & ~KSL_PLAIN) ||
        (b->type & ~KSL_PLAIN))
        return calc_report(context, SM_SYNTAX, kMatchType);
    if ((left->flags | right->flags) & CALC_PLACEHOLDER)
        return 0; // check mode: the types are sets, the comparison gives a truth value anyway
    int ta = a->type, tb = b->type;
    if (ta == tb && ta != KSL_TEXT)
        return 0;
    if (ta == KSL_TEXT && tb == KSL_TEXT) {
        int ka = ksl_numeric_kind(a->data.text, a->amount_edit);
        int kb = ksl_numeric_kind(b->data.text, b->amount_edit);
        int target = ka == KSL_TEXT || kb == KSL_TEXT        ? KSL_STRING
                     : ka == KSL_INTEGER && kb == KSL_INTEGER ? KSL_INTEGER
                                                               : KSL_DOUBLE;
        if (calc_value_want(context, a, 0, target, position) != 0 ||
            calc_value_want(context, b, 0, target, position) != 0)
            return -1;
        return 0;
    }
    if (ta == KSL_TEXT || tb == KSL_TEXT) {
        KslValue *text = ta == KSL_TEXT ? a : b;
        KslValue *typed = ta == KSL_TEXT ? b : a;
        if (typed->type == KSL_INTEGER) {
            if (calc_value_want(context, text, 0, KSL_NUMBER, position) != 0)
                return -1;
            if (text->type == KSL_DOUBLE)
                return calc_value_want(context, typed, 0, KSL_DOUBLE, position);
            return 0;
        }
        return calc_value_want(context, text, 0, typed->type, position);
    }
    if (ta == KSL_STRING || tb == KSL_STRING)
        return calc_report(context, SM_MISMATCH, position);
    int target = ta == KSL_TRUTH || tb == KSL_TRUTH ? KSL_TRUTH : KSL_DOUBLE;
    if (calc_value_want(context, a, 0, target, position) != 0 ||
        calc_value_want(context, b, 0, target, position) != 0)
        return -1;
    return 0;
}

int calc_compare(CalcContext *context, CalcOperand *left, CalcOperand *right,
                 const char *position, int *order)
{
    *order = 0;
    if (calc_match_types(context, left, right, position) != 0)
        return -1;
    if ((left->flags | right->flags) & CALC_PLACEHOLDER)
        return 0;
    const KslValue &a = left->value;
    const KslValue &b = right->value;
    switch (a.type) {
    case KSL_STRING: {
        int c = std::strcmp(a.data.text ? a.data.text : "", b.data.text ? b.data.text : "");
        *order = c < 0 ? -1 : c > 0;
        break;
    }
    case KSL_INTEGER:
    case KSL_TRUTH:
        *order = a.data.integer < b.data.integer ? -1 : a.data.integer > b.data.integer;
        break;
    case KSL_DOUBLE: {
        double difference = a.data.real - b.data.real;
        *order = difference < 0 ? -1 : difference > 0;
        break;
    }
    default:
        return calc_report(context, SM_SYNTAX, kMatchType);
    }
    return *order == 0;
}

int calc_target_of(int wanted)
{
    if (wanted == KSL_DOUBLE)
        return KSL_DOUBLE;
    if (wanted == KSL_TRUTH)
        return KSL_TRUTH;
    if (wanted == KSL_INTEGER || wanted == (KSL_INTEGER | KSL_TRUTH))
        return KSL_INTEGER;
    if (wanted == KSL_NUMBER)
        return KSL_NUMBER;
    if (wanted & KSL_STRING)
        return KSL_STRING;
    return 0;
}
