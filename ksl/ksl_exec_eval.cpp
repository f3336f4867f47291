// The executor's way into expression evaluation, the math assignment and colon expansion.
//
// Expressions go to the expression evaluator (calc_eval) with the reference resolver of the
// script engine (ksl_exec_calc.cpp). The math assignment stores into KSL variables; colon
// expansion replaces ":name" by a KSL variable's value, and refuses a reference it cannot
// resolve, until field references join both.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ksl/calc.h"
#include "ksl/ksl_exec.h"
#include "ksl/ksl_invoke.h"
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
    const char *p = sm_skip_space(text);
    int n = ksl_ident_len(p);
    if (n == 0) {
        *errpos = p;
        return SM_FNUM;
    }
    std::string name(p, static_cast<std::size_t>(n));
    const char *target = p;
    p = sm_skip_space(p + n);
    int occurrence = 1;
    if (*p == '[') {
        p++;
        KslResult index;
        if (int s = ksl_eval_expr(&index, KSL_TYPE_INT, &p, errpos))
            return s;
        p = sm_skip_space(p);
        if (*p != ']') {
            *errpos = p;
            return SM_SYNTAX;
        }
        occurrence = static_cast<int>(index.integer);
        p = sm_skip_space(p + 1);
    }
    if (*p != '=' || p[1] == '=') {
        *errpos = p;
        return SM_EQUALS;
    }
    p++;
    KslResult value;
    if (int s = ksl_eval_expr(&value, KSL_TYPE_EMPTY, &p, errpos))
        return s;
    p = sm_skip_space(p);
    if (*p) {
        *errpos = p;
        return SM_EXCESS;
    }
    KslVar *var = ksl_var_find(name);
    if (!var || ksl_var_put(var, occurrence, ksl_result_text(value)) != 0) {
        *errpos = target;
        return SM_FNUM;
    }
    return 0;
}

int ksl_expand_colons(const char *text, int, int, std::string *out)
{
    out->clear();
    for (const char *p = text; *p; p++) {
        if ((p[0] == '\\' || p[0] == ':') && p[1] == ':') {
            *out += ':'; // "\\:" and "::" stand for a colon
            p++;
            continue;
        }
        int n = p[0] == ':' ? ksl_ident_len(p + 1) : 0;
        if (n == 0) {
            *out += *p;
            continue;
        }
        KslVar *var = ksl_var_find(std::string(p + 1, static_cast<std::size_t>(n)));
        if (!var)
            return SM_FNUM;
        *out += ksl_var_get(var, 1);
        p += n;
    }
    return 0;
}
