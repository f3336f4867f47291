// The executor's way into expression evaluation, the math assignment and colon expansion.
//
// Expressions go to the expression evaluator (calc_eval) with the reference resolver of the
// script engine (ksl_exec_calc.cpp); the math assignment to calc_assign and colon expansion
// to colon_expand_range, both in the current frame's field and occurrence.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ksl/calc/calc.h"
#include "ksl/calc/colon_expand.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/calls/ksl_invoke.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

// A text as a number: true when the whole text (blanks around allowed) is one.
bool parse_number(const std::string &text, bool *is_int, long *i, double *d)
{
    int integer = 0;
    double real = 0.0;
    switch (calc_text_number(text.c_str(), nullptr, false, &integer, &real)) {
    case KSL_INTEGER:
        *is_int = true;
        *i = integer;
        *d = integer;
        return true;
    case KSL_DOUBLE:
        *is_int = false;
        *d = real;
        return true;
    default:
        return false;
    }
}

struct Number {
    bool is_int = true;
    long i = 0;
    double d = 0.0;
};

bool to_number(const KslResult &v, Number *n)
{
    switch (v.type) {
    case KSL_TYPE_INT:
        n->is_int = true;
        n->i = v.integer;
        n->d = static_cast<double>(v.integer);
        return true;
    case KSL_TYPE_DOUBLE:
        n->is_int = false;
        n->d = v.number;
        return true;
    case KSL_TYPE_TEXT:
    case KSL_TYPE_STRING:
        return parse_number(v.text, &n->is_int, &n->i, &n->d);
    default:
        return false;
    }
}

} // namespace

std::string ksl_format_double(double d)
{
    std::string text;
    calc_format_double(d, text);
    return text;
}

int ksl_result_convert(KslResult *value, int type)
{
    if (type == KSL_TYPE_EMPTY || type == value->type)
        return 0;
    if (type == KSL_TYPE_STRING || type == KSL_TYPE_TEXT) {
        std::string text = ksl_result_text(*value);
        *value = KslResult{};
        value->type = type;
        value->text = std::move(text);
        return 0;
    }
    Number n;
    if (!to_number(*value, &n)) {
        // Text that is no whole number converts by its leading number, 0 when it has none.
        std::string text = ksl_result_text(*value);
        n.is_int = true;
        n.i = std::strtol(text.c_str(), nullptr, 10);
        n.d = std::strtod(text.c_str(), nullptr);
        if (type == KSL_TYPE_DOUBLE)
            n.is_int = false;
    }
    if (type == KSL_TYPE_INT) {
        // A real out of the integer range has no integer value; it converts to 0.
        bool fits = n.d > static_cast<double>(LONG_MIN) && n.d < static_cast<double>(LONG_MAX);
        long i = n.is_int ? n.i : (fits ? static_cast<long>(n.d) : 0);
        ksl_result_set_int(value, i);
        return 0;
    }
    if (type == KSL_TYPE_DOUBLE) {
        double d = n.is_int ? static_cast<double>(n.i) : n.d;
        *value = KslResult{};
        value->type = KSL_TYPE_DOUBLE;
        value->number = d;
        return 0;
    }
    return 0;
}

int ksl_eval_assign(const char *text, const char **errpos)
{
    int field = 0, occurrence = 0;
    if (KslFrame *frame = ksl_current_frame()) {
        field = frame->context_field;
        occurrence = frame->context_occurrence;
    }
    if (!calc_reference_resolver())
        calc_set_reference_resolver(ksl_reference_resolver());
    return calc_assign(field, occurrence, text, errpos);
}

int ksl_expand_colons(const char *text, int field, int occurrence, std::string *out)
{
    char *expanded = nullptr;
    int status = colon_expand_range(&expanded, text, field, occurrence, -1, 0, nullptr);
    if (status != 0)
        return status;
    out->assign(expanded ? expanded : text);
    sm_ffree(expanded);
    return 0;
}
