// The executor's way into expression evaluation, colon expansion and the math assignment.
//
// Until the full evaluator takes over behind ksl_eval_expr, this file evaluates the part of the
// language that calls and returns need: integer, real and string literals, KSL variables (with
// an occurrence in brackets), calls of native functions and KSL procedures with evaluated
// arguments, unary and binary arithmetic, concatenation ("##"), comparisons and the logical
// operators, with parentheses. Anything else (field references, properties, @-functions) is
// refused with a message number, never guessed at. Colon expansion likewise replaces ":name"
// by a KSL variable's value and refuses a reference it cannot resolve.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ksl/ksl_exec.h"
#include "ksl/ksl_invoke.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

#ifndef SM_DZERO
#define SM_DZERO 32777
#endif

namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A text as a number: true when the whole text (blanks around allowed) is one.
bool parse_number(const std::string &text, bool *is_int, long *i, double *d)
{
    const char *s = text.c_str();
    while (is_blank(*s))
        s++;
    if (!*s)
        return false;
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(s, &end, 0);
    const char *after = end;
    while (is_blank(*after))
        after++;
    if (end != s && !*after && errno == 0) {
        *is_int = true;
        *i = n;
        *d = static_cast<double>(n);
        return true;
    }
    double x = std::strtod(s, &end);
    after = end;
    while (is_blank(*after))
        after++;
    if (end == s || *after)
        return false;
    *is_int = false;
    *d = x;
    return true;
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

void set_number(KslResult *v, const Number &n)
{
    *v = KslResult{};
    if (n.is_int) {
        v->type = KSL_TYPE_INT;
        v->integer = n.i;
    } else {
        v->type = KSL_TYPE_DOUBLE;
        v->number = n.d;
    }
}

bool truth(const KslResult &v)
{
    Number n;
    if (to_number(v, &n))
        return n.is_int ? n.i != 0 : n.d != 0.0;
    return !v.text.empty();
}

class Parser {
public:
    explicit Parser(const char *text) : p_(text) {}

    int expression(KslResult *out) { return logical_or(out); }
    const char *position() const { return p_; }
    const char *error_position() const { return errpos_; }

private:
    int fail(int number, const char *at)
    {
        errpos_ = at;
        return number;
    }

    void blanks()
    {
        while (is_blank(*p_))
            p_++;
    }

    // Matches an operator at the cursor (after blanks), not followed by any of not_next.
    bool take(const char *op, const char *not_next = "")
    {
        const char *save = p_;
        blanks();
        std::size_t n = std::strlen(op);
        if (std::strncmp(p_, op, n) == 0 && !(p_[n] && std::strchr(not_next, p_[n]))) {
            p_ += n;
            return true;
        }
        p_ = save;
        return false;
    }

    int logical_or(KslResult *out)
    {
        if (int s = logical_and(out))
            return s;
        while (take("||")) {
            KslResult right;
            if (int s = logical_and(&right))
                return s;
            bool r = truth(*out) || truth(right);
            ksl_result_set_int(out, r ? 1 : 0);
        }
        return 0;
    }

    int logical_and(KslResult *out)
    {
        if (int s = equality(out))
            return s;
        while (take("&&")) {
            KslResult right;
            if (int s = equality(&right))
                return s;
            bool r = truth(*out) && truth(right);
            ksl_result_set_int(out, r ? 1 : 0);
        }
        return 0;
    }

    static int compare(const KslResult &a, const KslResult &b)
    {
        Number x, y;
        if (to_number(a, &x) && to_number(b, &y)) {
            if (x.is_int && y.is_int)
                return x.i < y.i ? -1 : x.i > y.i;
            return x.d < y.d ? -1 : x.d > y.d;
        }
        int c = std::strcmp(ksl_result_text(a).c_str(), ksl_result_text(b).c_str());
        return c < 0 ? -1 : c > 0;
    }

    int equality(KslResult *out)
    {
        if (int s = relational(out))
            return s;
        for (;;) {
            int want;
            if (take("=="))
                want = 0;
            else if (take("!="))
                want = 1;
            else if (take("="))
                want = 0;
            else
                return 0;
            KslResult right;
            if (int s = relational(&right))
                return s;
            bool equal = compare(*out, right) == 0;
            ksl_result_set_int(out, (want == 0) == equal ? 1 : 0);
        }
    }

    int relational(KslResult *out)
    {
        if (int s = additive(out))
            return s;
        for (;;) {
            int op;
            if (take("<="))
                op = 0;
            else if (take(">="))
                op = 1;
            else if (take("<"))
                op = 2;
            else if (take(">"))
                op = 3;
            else
                return 0;
            KslResult right;
            if (int s = additive(&right))
                return s;
            int c = compare(*out, right);
            bool r = op == 0 ? c <= 0 : op == 1 ? c >= 0 : op == 2 ? c < 0 : c > 0;
            ksl_result_set_int(out, r ? 1 : 0);
        }
    }

    int arithmetic(KslResult *out, const KslResult &right, char op, const char *at)
    {
        Number x, y;
        if (!to_number(*out, &x) || !to_number(right, &y))
            return fail(SM_SYNTAX, at);
        Number r;
        if (x.is_int && y.is_int) {
            long v = 0;
            bool overflow = false;
            switch (op) {
            case '+': overflow = __builtin_add_overflow(x.i, y.i, &v); break;
            case '-': overflow = __builtin_sub_overflow(x.i, y.i, &v); break;
            case '*': overflow = __builtin_mul_overflow(x.i, y.i, &v); break;
            default:
                if (y.i == 0)
                    return fail(SM_DZERO, at);
                if (x.i % y.i == 0 && !(x.i == LONG_MIN && y.i == -1)) {
                    v = x.i / y.i;
                } else {
                    overflow = true;
                }
            }
            if (!overflow) {
                r.i = v;
                set_number(out, r);
                return 0;
            }
        }
        r.is_int = false;
        switch (op) {
        case '+': r.d = x.d + y.d; break;
        case '-': r.d = x.d - y.d; break;
        case '*': r.d = x.d * y.d; break;
        default:
            if (y.d == 0.0)
                return fail(SM_DZERO, at);
            r.d = x.d / y.d;
        }
        set_number(out, r);
        return 0;
    }

    int additive(KslResult *out)
    {
        if (int s = multiplicative(out))
            return s;
        for (;;) {
            char op;
            const char *at = p_;
            if (take("+"))
                op = '+';
            else if (take("-", ">"))
                op = '-';
            else
                return 0;
            KslResult right;
            if (int s = multiplicative(&right))
                return s;
            if (int s = arithmetic(out, right, op, at))
                return s;
        }
    }

    int multiplicative(KslResult *out)
    {
        if (int s = unary(out))
            return s;
        for (;;) {
            char op;
            const char *at = p_;
            if (take("*"))
                op = '*';
            else if (take("/", "*/"))
                op = '/';
            else
                return 0;
            KslResult right;
            if (int s = unary(&right))
                return s;
            if (int s = arithmetic(out, right, op, at))
                return s;
        }
    }

    int unary(KslResult *out)
    {
        const char *at = p_;
        if (take("-")) {
            if (int s = unary(out))
                return s;
            KslResult zero;
            ksl_result_set_int(&zero, 0);
            KslResult operand = std::move(*out);
            *out = zero;
            return arithmetic(out, operand, '-', at);
        }
        if (take("+"))
            return unary(out);
        if (take("!", "=")) {
            if (int s = unary(out))
                return s;
            ksl_result_set_int(out, truth(*out) ? 0 : 1);
            return 0;
        }
        return concatenation(out);
    }

    int concatenation(KslResult *out)
    {
        if (int s = primary(out))
            return s;
        while (take("##")) {
            KslResult right;
            if (int s = primary(&right))
                return s;
            std::string joined = ksl_result_text(*out) + ksl_result_text(right);
            *out = KslResult{};
            out->type = KSL_TYPE_STRING;
            out->text = std::move(joined);
        }
        return 0;
    }

    int string_literal(KslResult *out)
    {
        const char *start = p_;
        char quote = *p_++;
        std::string text;
        while (*p_ && *p_ != quote) {
            if (*p_ == '\\' && ksl_is_special_char(static_cast<unsigned char>(p_[1])))
                p_++;
            text += *p_++;
        }
        if (*p_ != quote)
            return fail(SM_QUOTE, start);
        p_++;
        *out = KslResult{};
        out->type = KSL_TYPE_STRING;
        out->text = std::move(text);
        return 0;
    }

    int number_literal(KslResult *out)
    {
        const char *start = p_;
        if (p_[0] == '0' && (p_[1] == 'x' || p_[1] == 'X')) {
            char *end = nullptr;
            errno = 0;
            long v = std::strtol(p_, &end, 16);
            p_ = end;
            if (errno == 0) {
                ksl_result_set_int(out, v);
                return 0;
            }
            return fail(SM_SYNTAX, start);
        }
        while (is_digit(*p_))
            p_++;
        bool real = false;
        if (*p_ == '.' && is_digit(p_[1])) {
            real = true;
            for (p_++; is_digit(*p_); p_++) {
            }
        }
        std::string text(start, static_cast<std::size_t>(p_ - start));
        errno = 0;
        long v = real ? 0 : std::strtol(text.c_str(), nullptr, 10);
        if (!real && errno == 0) {
            ksl_result_set_int(out, v);
            return 0;
        }
        *out = KslResult{};
        out->type = KSL_TYPE_DOUBLE;
        out->number = std::strtod(text.c_str(), nullptr);
        return 0;
    }

    int call(const std::string &name, const char *at, KslResult *out)
    {
        p_++; // "("
        std::vector<KslResult> args;
        blanks();
        if (*p_ == ')') {
            p_++;
        } else {
            for (;;) {
                KslResult value;
                blanks();
                if (*p_ == ',' || *p_ == ')') {
                    value.type = KSL_TYPE_STRING;
                } else if (int s = expression(&value)) {
                    return s;
                }
                args.push_back(std::move(value));
                blanks();
                if (*p_ == ',') {
                    p_++;
                    continue;
                }
                if (*p_ == ')') {
                    p_++;
                    break;
                }
                return fail(SM_MISSPARENS, p_);
            }
        }
        FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, name.c_str());
        if (entry && entry->language == SM_LANG_C && entry->function) {
            if (entry->argument_mask == SM_ARGMASK_NONE || entry->argument_mask == SM_ARGMASK_BAD)
                return fail(SM_NOFUNC, at);
            FuncEntry copy = *entry; // the lookup result is shared with nested lookups
            if (ksl_call_native_values(&copy, args, out) != 0)
                return fail(SM_MALLOC, at);
            return 0;
        }
        std::vector<std::string> texts;
        for (const KslResult &a : args)
            texts.push_back(ksl_result_text(a));
        KslResult result;
        if (ksl_call_with_values(name.c_str(), texts, &result, KSL_CALL_QUIET_MISSING) != 0)
            return fail(static_cast<int>(result.integer), at);
        *out = std::move(result);
        return 0;
    }

    int primary(KslResult *out)
    {
        blanks();
        const char *at = p_;
        if (*p_ == '"' || *p_ == '\'' || *p_ == '`')
            return string_literal(out);
        if (is_digit(*p_) || (*p_ == '.' && is_digit(p_[1])))
            return number_literal(out);
        if (*p_ == '(') {
            p_++;
            if (int s = expression(out))
                return s;
            blanks();
            if (*p_ != ')')
                return fail(SM_MISSPARENS, p_);
            p_++;
            return 0;
        }
        int n = ksl_ident_len(p_);
        if (n == 0)
            return fail(*p_ ? SM_SYNTAX : SM_NOARGS, at);
        std::string name(p_, static_cast<std::size_t>(n));
        p_ += n;
        if (*p_ == '(')
            return call(name, at, out);
        int occurrence = 1;
        if (*p_ == '[') {
            p_++;
            KslResult index;
            if (int s = expression(&index))
                return s;
            blanks();
            if (*p_ != ']')
                return fail(SM_SYNTAX, p_);
            p_++;
            Number number;
            if (!to_number(index, &number))
                return fail(SM_SYNTAX, at);
            double wanted = number.is_int ? static_cast<double>(number.i) : number.d;
            occurrence = wanted >= 1 && wanted <= 8388607 ? static_cast<int>(wanted) : 0;
        }
        KslVar *var = ksl_var_find(name);
        if (!var || occurrence < 1 || static_cast<std::size_t>(occurrence) > var->values.size())
            return fail(SM_FNUM, at);
        *out = KslResult{};
        out->type = KSL_TYPE_TEXT;
        out->text = ksl_var_get(var, occurrence);
        return 0;
    }

    const char *p_;
    const char *errpos_ = nullptr;
};

} // namespace

std::string ksl_format_double(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2147483648.0)
        return std::to_string(static_cast<long>(d));
    if (!std::isfinite(d))
        return std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf");
    int magnitude = d == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(d))));
    int decimals = 14 - magnitude;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 30)
        decimals = 30;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, d);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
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

int ksl_eval_expr(KslResult *out, int want, const char **cursor, const char **errpos)
{
    Parser parser(*cursor);
    KslResult value;
    int status = parser.expression(&value);
    if (status != 0) {
        if (errpos)
            *errpos = parser.error_position();
        return status;
    }
    if ((status = ksl_result_convert(&value, want)) != 0)
        return status;
    *out = std::move(value);
    *cursor = parser.position();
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
        if (p[0] == '\\' && p[1] == ':') {
            *out += "\\:"; // kept for the reader of the text, which takes the colon literally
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
