// Compiled statements (see ksl_fast.h). The simple forms are names of variables with an optional
// occurrence subscript, whole decimal literals, quoted literals, brackets, the arithmetic
// operators, "##", the comparisons, @length and @date of a name, with the precedences of the
// evaluator's token table; an assignment may have a number format before its target. The
// conversions and the way a value is written into a variable follow the full evaluator and the
// math assignment rule by rule, so a short cut gives the very texts the full path would give.
//
// A plain name that is no variable of the frame reads (and an assignment writes) the field of
// that name on the current screen, found as the field-reference builder finds it: the same
// lookup, the same field number, the same reference, and the math assignment's own store.
//
// The tree is kept with the statement together with the text it was made from; a statement
// whose text differs from that (it never should) is compiled again.
#include "ksl/compiled/ksl_fast.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/messages/yes_no_decimal.h"
#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "foundation/hooks/find_function.h"
#include "ksl/exec/ksl_ref.h"
#include "ksl/source/ksl_script.h"
#include "screen/objects/open_screens.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

#include "ksl/compiled/ksl_fast_tree.h"


namespace {

constexpr int kMaxDepth = 48;
constexpr std::size_t kMaxName = 31; // longer names are cut by the reference parser
constexpr int kAllPlaces = 257;      // the decimal places setting that keeps every place
// Below it a whole number is written as its digits alone, whatever its size ("%.15g" is exact).
constexpr double kDigitsLimit = 1000000000000000.0;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A character the reference parser takes into a name.
bool is_name_char(unsigned char c)
{
    if (c == '$' || c == '.' || c == '_')
        return true;
    return c && !is_blank(static_cast<char>(c)) && !sm_ispunct(c);
}

class Parser {
public:
    Parser(const char *text, KslFastCode *code) : p_(text), start_(text), code_(code) {}

    bool assignment()
    {
        blanks();
        if (*p_ == '\\') // the no-display marker: the full path
            return false;
        if (*p_ == '%' && !number_format())
            return false;
        code_->target_offset = static_cast<int>(p_ - start_);
        code_->target = variable();
        if (code_->target < 0 || code_->nodes[static_cast<std::size_t>(code_->target)].kind != NODE_VARIABLE)
            return false;
        blanks();
        if (*p_ != '=' || p_[1] == '=')
            return false;
        p_++;
        return whole_expression();
    }

    bool whole_expression()
    {
        code_->root = binary(0);
        if (code_->root < 0)
            return false;
        blanks();
        return *p_ == '\0';
    }

private:
    const char *p_;
    const char *start_;
    KslFastCode *code_;
    int depth_ = 0;

    void blanks()
    {
        while (is_blank(*p_))
            p_++;
    }

    // As the math assignment reads a format: "%", an optional "t", then everything up to white
    // space, a letter or the end, with "f" appended; blanks after it skipped.
    bool number_format()
    {
        const char *start = p_++;
        bool t = *p_ == 't';
        if (t)
            p_++;
        const char *body = p_;
        auto is_ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        while (*p_ && !is_blank(*p_) && !is_ascii_letter(*p_))
            p_++;
        if (t && p_ == body)
            return false; // the full path reports the format
        code_->format.assign(start, static_cast<std::size_t>(p_ - start));
        code_->format += 'f';
        blanks();
        return true;
    }

    int add(Node node)
    {
        code_->nodes.push_back(std::move(node));
        return static_cast<int>(code_->nodes.size()) - 1;
    }

    // A name of letters, digits and "_", then an optional "[expression]".
    int variable()
    {
        const char *start = p_;
        if (!is_letter(*p_))
            return -1;
        while (is_letter(*p_) || is_digit(*p_))
            p_++;
        if (is_name_char(static_cast<unsigned char>(*p_)) || static_cast<std::size_t>(p_ - start) > kMaxName)
            return -1;
        Node node;
        node.kind = NODE_VARIABLE;
        node.text.assign(start, static_cast<std::size_t>(p_ - start));
        if (*p_ == '(')
            return call(std::move(node), start);
        blanks();
        if (*p_ == '[') {
            if (p_[1] == '[')
                return -1;
            p_++;
            node.left = binary(0);
            if (node.left < 0)
                return -1;
            blanks();
            if (*p_ != ']' || p_[1] == ']')
                return -1;
            p_++;
        }
        return add(std::move(node));
    }

    // name(arguments): a call of a procedure, or a substring when the name turns out to be a
    // field or variable (the run decides, as the evaluator does).
    int call(Node node, const char *start)
    {
        node.kind = NODE_CALL;
        node.position = static_cast<int>(start - start_);
        auto ref = std::make_shared<RefSpec>();
        std::memset(ref.get(), 0, sizeof *ref);
        ref->kind = REF_NAME;
        std::memcpy(ref->name, node.text.c_str(), node.text.size() + 1);
        node.callee = std::move(ref);
        p_++;
        blanks();
        if (*p_ == ')') {
            p_++;
        } else {
            for (;;) {
                int arg = binary(0);
                if (arg < 0 || node.args.size() >= KSL_MAX_ARGS)
                    return -1;
                node.args.push_back(arg);
                blanks();
                if (*p_ == ')')
                    break;
                if (*p_ != ',')
                    return -1;
                p_++;
            }
            p_++;
        }
        if (*p_ == '@' || *p_ == '(' || *p_ == '[' || *p_ == '.')
            return -1;
        code_->calls = true;
        return add(std::move(node));
    }

    // An operand, with where it begins (a bracketed one begins where its first operand does).
    int operand()
    {
        blanks();
        const char *begin = p_;
        int index = bare_operand();
        if (index >= 0 && *begin != '(')
            code_->nodes[static_cast<std::size_t>(index)].start = static_cast<int>(begin - start_);
        return index;
    }

    // Whole decimal literals of up to fifteen digits, which a double holds exactly as the
    // evaluator reads them; hexadecimal, leading zeros, fractions and exponents go the full way.
    int number_literal(bool negative)
    {
        const char *start = p_;
        long long value = 0;
        while (is_digit(*p_) && p_ - start < 16)
            value = value * 10 + (*p_++ - '0');
        std::size_t length = static_cast<std::size_t>(p_ - start);
        if (length > 15 || (length > 1 && *start == '0') || is_decimal_point(static_cast<unsigned char>(*p_)) ||
            is_name_char(static_cast<unsigned char>(*p_)))
            return -1;
        Node node;
        node.kind = NODE_NUMBER;
        node.number = negative ? -static_cast<double>(value) : static_cast<double>(value);
        return add(std::move(node));
    }

    int bare_operand()
    {
        char c = *p_;
        if (c == '(') {
            p_++;
            int inner = binary(0);
            if (inner < 0)
                return -1;
            blanks();
            if (*p_ != ')' || p_[1] == '@')
                return -1;
            p_++;
            return inner;
        }
        if (c == '"' || c == '\'' || c == '`') {
            // As the evaluator reads a quoted literal: a backslash before one of "\"':\\`"
            // stands for that character.
            const char *q = p_ + 1;
            Node node;
            node.kind = NODE_STRING;
            for (; *q && *q != c; q++) {
                if (*q == '\\' && q[1] && std::strchr("\"':\\`", q[1]))
                    q++;
                node.text += *q;
            }
            if (*q != c)
                return -1;
            p_ = q + 1;
            return add(std::move(node));
        }
        if (c == '@' && std::strncmp(p_, "@length", 7) == 0 &&
            !is_name_char(static_cast<unsigned char>(p_[7]))) {
            // The built-in @length of one argument: the first row of its name always.
            p_ += 7;
            blanks();
            if (*p_ != '(')
                return -1;
            p_++;
            Node node;
            node.kind = NODE_LENGTH;
            node.left = binary(0);
            if (node.left < 0)
                return -1;
            blanks();
            if (*p_ != ')' || p_[1] == '@')
                return -1;
            p_++;
            return add(std::move(node));
        }
        if (c == '@' && std::strncmp(p_, "@date(", 6) == 0) {
            // @date of a plain name: the day number of the date that field holds. A date
            // literal ("@date(12/25/2024)") goes the full way.
            p_ += 6;
            blanks();
            if (!is_letter(*p_))
                return -1;
            Node node;
            node.kind = NODE_DATE;
            node.left = variable();
            if (node.left < 0 || code_->nodes[static_cast<std::size_t>(node.left)].kind != NODE_VARIABLE ||
                code_->nodes[static_cast<std::size_t>(node.left)].left >= 0)
                return -1;
            blanks();
            if (*p_ != ')' || p_[1] == '@')
                return -1;
            p_++;
            return add(std::move(node));
        }
        if (is_digit(c))
            return number_literal(false);
        // A minus before digits, as the evaluator reads it: the digits' number negated, where
        // no operator that binds tighter than the minus (a join, a power) follows them.
        if (c == '-' && p_[1] >= '1' && p_[1] <= '9') {
            p_++;
            int index = number_literal(true);
            const char *after = p_;
            while (*after == ' ' || *after == '\t')
                after++;
            if (*after == '#' || *after == '^')
                return -1;
            return index;
        }
        return variable();
    }

    // The operator at the cursor, with its precedence and length; false for anything else.
    bool binary_operator(BinaryOp *op, int *precedence, int *length)
    {
        char c = p_[0], d = p_[1];
        *length = 1;
        switch (c) {
        case '+': *op = OP_ADD; *precedence = 17; return true;
        case '-':
            if (d == '>')
                return false;
            *op = OP_SUBTRACT;
            *precedence = 17;
            return true;
        case '*': *op = OP_MULTIPLY; *precedence = 18; return true;
        case '/': *op = OP_DIVIDE; *precedence = 18; return true;
        case '&':
        case '|':
            if (d == c)
                return false; // "&&" and "||": the full evaluator
            *op = c == '&' ? OP_BIT_AND : OP_BIT_OR;
            *precedence = c == '&' ? 10 : 8;
            return true;
        case '#':
            if (d != '#')
                return false;
            *op = OP_CONCAT;
            *precedence = 33;
            *length = 2;
            return true;
        case '=':
            *op = OP_EQUAL;
            *precedence = 12;
            *length = d == '=' ? 2 : 1;
            return true;
        case '!':
            if (d != '=')
                return false;
            *op = OP_NOT_EQUAL;
            *precedence = 12;
            *length = 2;
            return true;
        case '<':
            *op = d == '=' ? OP_LESS_EQUAL : OP_LESS;
            *precedence = 13;
            *length = d == '=' ? 2 : 1;
            return true;
        case '>':
            *op = d == '=' ? OP_GREATER_EQUAL : OP_GREATER;
            *precedence = 13;
            *length = d == '=' ? 2 : 1;
            return true;
        default: return false;
        }
    }

    // Operators of equal precedence group to the left, as the evaluator reduces them.
    int binary(int min_precedence)
    {
        if (++depth_ > kMaxDepth)
            return -1;
        int left = operand();
        while (left >= 0) {
            blanks();
            if (*p_ == '\0' || *p_ == ')' || *p_ == ']' || *p_ == ',')
                break;
            BinaryOp op;
            int precedence = 0, length = 0;
            if (!binary_operator(&op, &precedence, &length)) {
                left = -1;
                break;
            }
            if (precedence < min_precedence)
                break;
            p_ += length;
            int right = binary(precedence + 1);
            if (right < 0) {
                left = -1;
                break;
            }
            Node node;
            node.kind = NODE_BINARY;
            node.op = op;
            node.left = left;
            node.right = right;
            node.start = code_->nodes[static_cast<std::size_t>(left)].start;
            left = add(std::move(node));
        }
        depth_--;
        return left;
    }
};

bool has_call(const KslFastCode &code, int index)
{
    const Node &node = code.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case NODE_CALL: return true;
    case NODE_BINARY: return has_call(code, node.left) || has_call(code, node.right);
    case NODE_LENGTH: return has_call(code, node.left);
    case NODE_DATE: return false;
    case NODE_VARIABLE: return node.left >= 0 && has_call(code, node.left);
    default: return false;
    }
}

// A tree with calls runs them once it has begun: it must reach its end from there on as the
// evaluator would. So it holds only operations that cannot fail on what a call gives back, and
// reads variables only in arguments without calls, where the evaluator reads them at the same
// moment (elsewhere it reads a variable when the operator is reduced, after the calls).
bool calls_in_order(const KslFastCode &code, int index, bool variables)
{
    const Node &node = code.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case NODE_NUMBER:
    case NODE_STRING: return true;
    case NODE_VARIABLE: return variables && node.left < 0;
    case NODE_CALL:
        for (int arg : node.args)
            if (!calls_in_order(code, arg, !has_call(code, arg)))
                return false;
        return true;
    case NODE_BINARY:
        if (node.op != OP_ADD && node.op != OP_SUBTRACT && node.op != OP_MULTIPLY && node.op != OP_CONCAT)
            return false;
        return calls_in_order(code, node.left, variables) && calls_in_order(code, node.right, variables);
    default: return false;
    }
}

// Whether every call of a tree has the form of a substring, name(start) or name(start, length)
// with arguments that call nothing: when each name turns out to be a frame variable, the tree
// runs no calls at all, and its order does not matter.
bool substrings_only(const KslFastCode &code)
{
    for (const Node &node : code.nodes) {
        if (node.kind != NODE_CALL)
            continue;
        if (node.args.empty() || node.args.size() > 2)
            return false;
        for (int arg : node.args)
            if (has_call(code, arg))
                return false;
    }
    return true;
}

// Marks the nodes whose subtree is numbers alone; a node's operands come before it.
void mark_numeric(KslFastCode *code)
{
    for (Node &node : code->nodes) {
        auto numeric = [&](int index) { return index < 0 || code->nodes[static_cast<std::size_t>(index)].numeric; };
        switch (node.kind) {
        case NODE_NUMBER: node.numeric = true; break;
        case NODE_VARIABLE: node.numeric = numeric(node.left); break;
        case NODE_LENGTH: {
            const Node &measured = code->nodes[static_cast<std::size_t>(node.left)];
            node.numeric = measured.kind == NODE_VARIABLE && measured.numeric;
            break;
        }
        case NODE_BINARY: node.numeric = node.op != OP_CONCAT && numeric(node.left) && numeric(node.right); break;
        default: node.numeric = false; break;
        }
    }
}

KslFastCode *code_for(KslStmt *stmt, const char *text, bool assignment)
{
    KslFastCode *code = stmt->fast.get();
    if (!code || code->source != text) {
        auto fresh = std::make_shared<KslFastCode>();
        fresh->source = text;
        fresh->assignment = assignment;
        Parser parser(text, fresh.get());
        fresh->usable = assignment ? parser.assignment() : parser.whole_expression();
        if (fresh->usable && fresh->calls) {
            fresh->calls_ordered = calls_in_order(*fresh, fresh->root, false);
            if (!fresh->calls_ordered)
                fresh->usable = substrings_only(*fresh);
        }
        mark_numeric(fresh.get());
        if (!fresh->usable)
            fresh->nodes.clear();
        stmt->fast = std::move(fresh);
        code = stmt->fast.get();
    }
    return code->usable && code->assignment == assignment ? code : nullptr;
}

bool fast_enabled = true;

// Another resolver would answer names before the engine's: the full path asks it.
bool engine_resolves()
{
    const CalcResolver *installed = calc_reference_resolver();
    return !installed || installed == ksl_reference_resolver();
}

// ---------------------------------------------------------------------------------------------
// Values and their conversions, rule by rule as the evaluator converts (calc_convert.cpp).

struct Value {
    int type = KSL_EMPTY;
    int integer = 0;
    double real = 0.0;
    mutable std::string text; // see text_in
    bool read = false; // a text read from a variable: its reading says what it reads as
    // The reading is made when a number is first wanted of the text: a text that is only
    // joined or measured is never read as a number.
    mutable bool reading_known = false;
    mutable KslVarReading reading{};
    // A text read from a variable is copied only when its characters are wanted (text_in):
    // most reads want the number the reading holds.
    mutable const KslVar *source = nullptr;
    int source_occurrence = 0;
};

// The characters of a text value.
const std::string &text_in(const Value &v)
{
    if (v.source) {
        ksl_var_read(v.source, v.source_occurrence, &v.text);
        v.source = nullptr;
    }
    return v.text;
}

// The characters of a text value where they are: a variable's text is not copied.
std::string_view text_view(const Value &v)
{
    // (a variable's text holds no NUL; any other is read up to one, as strcmp reads it)
    return v.source ? ksl_var_view(v.source, v.source_occurrence) : std::string_view(v.text.c_str());
}

// A text brought to a string for a comparison alone: a variable's text stays where it is, as
// the comparison reads it through text_view.
void compared_as_string(Value *v)
{
    v->type = KSL_STRING;
    v->read = false;
}

// The reading of a text read from a variable: the variable's own while its text is not copied
// yet, else made from the copy (the same text).
const KslVarReading &reading_of(const Value &v)
{
    if (!v.reading_known) {
        if (v.source) {
            v.reading = ksl_var_reading(v.source, v.source_occurrence);
        } else {
            v.reading = KslVarReading{};
            v.reading.text_kind = calc_text_number(v.text.c_str(), nullptr, false, &v.reading.integer, &v.reading.real);
            v.reading.numeric_kind = ksl_numeric_kind(v.text.c_str(), nullptr);
        }
        v.reading_known = true;
    }
    return v.reading;
}

// calc_text_number of a text value, from the variable's reading when there is one.
int text_number(const Value &v, int *integer, double *real)
{
    if (v.read) {
        const KslVarReading &reading = reading_of(v);
        *integer = reading.integer;
        *real = reading.real;
        return reading.text_kind;
    }
    return calc_text_number(v.text.c_str(), nullptr, false, integer, real);
}

int numeric_kind(const Value &v)
{
    return v.read ? reading_of(v).numeric_kind : ksl_numeric_kind(v.text.c_str(), nullptr);
}

void set_integer(Value *v, int type, int n)
{
    v->type = type;
    v->integer = n;
    v->read = false;
    v->source = nullptr;
}

void set_double(Value *v, double d)
{
    v->type = KSL_DOUBLE;
    v->real = d;
    v->read = false;
    v->source = nullptr;
}

bool double_to_integer(double d, int *out)
{
    if (!(std::fabs(d) <= 2147483647.01) || d != std::trunc(d))
        return false;
    *out = static_cast<int>(d);
    return true;
}

bool to_number(Value *v, int target)
{
    switch (v->type) {
    case KSL_TEXT: {
        int integer = 0;
        double real = 0.0;
        int kind = text_number(*v, &integer, &real); // no amount edit: nothing to strip
        if (kind == KSL_INTEGER) {
            if (target == KSL_DOUBLE)
                set_double(v, integer);
            else
                set_integer(v, KSL_INTEGER, integer);
            return true;
        }
        if (kind != KSL_DOUBLE)
            return false;
        if (target == KSL_INTEGER) {
            if (!double_to_integer(real, &integer))
                return false;
            set_integer(v, KSL_INTEGER, integer);
            return true;
        }
        set_double(v, real);
        return true;
    }
    case KSL_INTEGER:
    case KSL_TRUTH:
        if (target == KSL_DOUBLE)
            set_double(v, v->integer);
        else
            set_integer(v, KSL_INTEGER, v->integer);
        return true;
    case KSL_DOUBLE:
        if (target == KSL_INTEGER) {
            int integer = 0;
            if (!double_to_integer(v->real, &integer))
                return false;
            set_integer(v, KSL_INTEGER, integer);
        }
        return true;
    default:
        return false;
    }
}

bool to_truth(Value *v)
{
    switch (v->type) {
    case KSL_TEXT: {
        int integer = 0;
        double real = 0.0;
        int kind = text_number(*v, &integer, &real);
        if (kind == KSL_INTEGER) {
            set_integer(v, KSL_TRUTH, integer != 0);
        } else if (kind == KSL_DOUBLE) {
            set_integer(v, KSL_TRUTH, real != 0.0);
        } else {
            const char *yes = sm_yes_letters();
            auto first = static_cast<unsigned char>(text_in(*v).c_str()[0]);
            set_integer(v, KSL_TRUTH, first && (first == static_cast<unsigned char>(yes[0]) ||
                                                first == static_cast<unsigned char>(yes[1])));
        }
        return true;
    }
    case KSL_DOUBLE:
        set_integer(v, KSL_TRUTH, v->real != 0.0);
        return true;
    case KSL_INTEGER:
        set_integer(v, KSL_TRUTH, v->integer != 0);
        return true;
    default:
        return false;
    }
}

std::string text_of(const Value &v)
{
    std::string text;
    switch (v.type) {
    case KSL_TEXT:
    case KSL_STRING:
        return text_in(v);
    case KSL_INTEGER:
    case KSL_TRUTH:
        return std::to_string(v.integer);
    case KSL_DOUBLE:
        if (v.real == std::trunc(v.real) && std::fabs(v.real) < 2147483648.0) {
            // calc_format_double's integral form, without its buffer
            char digits[16];
            auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int>(v.real));
            return std::string(digits, written.ptr);
        }
        calc_format_double(v.real, text);
        return text;
    default:
        return text;
    }
}

bool to_string(Value *v)
{
    switch (v->type) {
    case KSL_TEXT:
        text_in(*v);
        v->type = KSL_STRING;
        v->read = false;
        return true;
    case KSL_INTEGER:
    case KSL_TRUTH:
    case KSL_DOUBLE:
        v->text = text_of(*v);
        v->type = KSL_STRING;
        v->read = false;
        return true;
    default:
        return false;
    }
}

bool want(Value *v, int wanted)
{
    if (v->type & wanted)
        return true;
    switch (calc_target_of(wanted)) {
    case KSL_DOUBLE:
    case KSL_INTEGER:
    case KSL_NUMBER:
        return to_number(v, calc_target_of(wanted));
    case KSL_TRUTH:
        return to_truth(v);
    case KSL_STRING:
        return to_string(v);
    default:
        return false;
    }
}

// Two values brought to one type for a comparison (calc_match_types).
bool match_types(Value *a, Value *b)
{
    int ta = a->type, tb = b->type;
    if (ta == tb && ta != KSL_TEXT)
        return true;
    if (ta == KSL_TEXT && tb == KSL_TEXT) {
        int ka = numeric_kind(*a);
        int kb = numeric_kind(*b);
        int target = ka == KSL_TEXT || kb == KSL_TEXT        ? KSL_STRING
                     : ka == KSL_INTEGER && kb == KSL_INTEGER ? KSL_INTEGER
                                                               : KSL_DOUBLE;
        if (target == KSL_STRING) {
            compared_as_string(a);
            compared_as_string(b);
            return true;
        }
        return want(a, target) && want(b, target);
    }
    if (ta == KSL_TEXT || tb == KSL_TEXT) {
        Value *text = ta == KSL_TEXT ? a : b;
        Value *typed = ta == KSL_TEXT ? b : a;
        if (typed->type == KSL_INTEGER) {
            if (!want(text, KSL_NUMBER))
                return false;
            return text->type != KSL_DOUBLE || want(typed, KSL_DOUBLE);
        }
        if (typed->type == KSL_STRING) {
            compared_as_string(text);
            return true;
        }
        return want(text, typed->type);
    }
    if (ta == KSL_STRING || tb == KSL_STRING)
        return false;
    int target = ta == KSL_TRUTH || tb == KSL_TRUTH ? KSL_TRUTH : KSL_DOUBLE;
    return want(a, target) && want(b, target);
}

// The order of two values (calc_compare): false when the full path must decide.
bool compare(Value *a, Value *b, int *order)
{
    if (!match_types(a, b))
        return false;
    bool integral_a = a->type == KSL_INTEGER || a->type == KSL_TRUTH;
    bool integral_b = b->type == KSL_INTEGER || b->type == KSL_TRUTH;
    if (a->type != b->type && !(integral_a && integral_b))
        return false;
    switch (a->type) {
    case KSL_STRING: {
        // As strcmp orders them: the texts hold no NUL.
        int c = text_view(*a).compare(text_view(*b));
        *order = c < 0 ? -1 : c > 0;
        return true;
    }
    case KSL_INTEGER:
    case KSL_TRUTH:
        *order = a->integer < b->integer ? -1 : a->integer > b->integer;
        return true;
    case KSL_DOUBLE: {
        double difference = a->real - b->real;
        *order = difference < 0 ? -1 : difference > 0;
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Running a tree.

void settle_text(Value *v);

class Runner {
public:
    Runner(const KslFastCode &code, KslFrame *frame) : code_(code), frame_(frame) {}

    // Set once a call ran: from then on the statement cannot be handed back to the full path,
    // and a failure is the statement's error (failed(), at the offset failed_at()).
    bool committed() const { return committed_; }
    int failed() const { return failed_; }
    int failed_at() const { return failed_at_; }

    // Every call of the tree goes to a KSL procedure of the running module, as the evaluator
    // would send it: checked before anything runs.
    // A tree whose every call names a frame variable takes substrings of them instead, and runs
    // no calls: the field-reference builder finds a frame variable before anything else.
    bool calls_resolve()
    {
        int substrings = 0, calls = 0;
        for (const Node &node : code_.nodes) {
            if (node.kind != NODE_CALL)
                continue;
            if (node.args.size() >= 1 && node.args.size() <= 2 && named_variable(node)) {
                substrings++;
                continue;
            }
            // a substring of a field or variable, or a native function
            if (ksl_call_site_elsewhere(&node.site, node.callee.get(), node.text.c_str(),
                                        frame_->context_occurrence))
                return false;
            if (!ksl_call_site_proc(&node.site, node.text.c_str()))
                return false;
            calls++;
        }
        if (substrings > 0 && calls > 0)
            return false; // the full path keeps the order of the two
        if (calls > 0 && !code_.calls_ordered)
            return false;
        substrings_ = substrings > 0;
        return true;
    }

    // frame_variable of a call's name: in a frame that no lookup of it saw yet, the bitmaps
    // usually say at once that no variable has the name.
    KslVar *named_variable(const Node &node)
    {
        std::uint64_t generation = ksl_var_scope_generation(frame_);
        if (node.found_frame == frame_ && node.found_generation == generation &&
            !(frame_->scope & KSL_SCOPE_IN_NATIVE))
            return node.found;
        if (node.site.hash < 0)
            node.site.hash = ksl_var_hash(node.text.c_str());
        if (ksl_var_hash_present(frame_, node.site.hash))
            return frame_variable(node);
        node.found_frame = frame_;
        node.found_generation = generation;
        node.found = nullptr;
        return nullptr;
    }

    // The frame variable a variable node's name names, or null.
    KslVar *frame_variable(const Node &node)
    {
        std::uint64_t generation = ksl_var_scope_generation(frame_);
        if (node.found_frame == frame_ && node.found_generation == generation &&
            !(frame_->scope & KSL_SCOPE_IN_NATIVE))
            return node.found;
        KslVar *var = frame_variable_of(frame_, node);
        node.found_frame = frame_;
        node.found_generation = generation;
        node.found = var;
        return var;
    }

    // The variable and occurrence a variable node names, as the field-reference builder finds
    // a frame variable; false for anything it would not find there (*var stays null when the
    // name is no frame variable at all).
    bool locate(int index, KslVar **var, int *occurrence)
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        *var = frame_variable(node);
        if (!*var)
            return false;
        int k = 0;
        Entry number{};
        if (node.left >= 0 && code_.nodes[static_cast<std::size_t>(node.left)].numeric &&
            number_of(node.left, &number) && number.tag != TAG_TRUTH) {
            // A subscript of numbers alone, read without values: the whole number it is.
            if (!double_to_integer(number.value, &k) || k < 0)
                return false;
        } else if (node.left >= 0) {
            Value subscript;
            if (!eval(node.left, &subscript) || !want(&subscript, KSL_INTEGER) ||
                subscript.type != KSL_INTEGER)
                return false;
            k = subscript.integer;
            if (k < 0)
                return false;
        }
        if (k == 0)
            k = 1;
        if (static_cast<std::size_t>(k) > (*var)->values.size())
            return false;
        *occurrence = k;
        return true;
    }

    // The widget a name finds on the current screen, as screen_widget_by_name finds it; an
    // answer got while the screen had a name index is kept until any index changes.
    SmWidget *named_widget(const Node &node, SmScreen *screen)
    {
        std::uint64_t generation = screen_name_index_generation();
        if (node.field_screen == screen && node.field_generation == generation && screen->name_index_count >= 0)
            return node.field_widget;
        SmWidget *widget = screen_widget_by_name(node.text.c_str(), screen);
        node.field_screen = screen->name_index_count >= 0 ? screen : nullptr;
        node.field_generation = generation;
        node.field_widget = widget;
        return widget;
    }

    // The field reference a plain name that is no frame variable makes, when it names a field
    // of the current screen: the reference the field-reference builder would make for it (the
    // same field number, the screen's binding to the local data block honoured). False for
    // anything else (groups, the local data block, global variables, constants) and for a field
    // of several occurrences where the statement runs for an occurrence: the full path then.
    bool field_ref(const Node &node, int mode, FieldRef *ref)
    {
        SmScreen *screen = sm_cur_screen;
        if (node.left >= 0 || !screen)
            return false;
        SmWidget *widget = named_widget(node, screen);
        if (!widget || !widget->first || widget->first->field_no <= 0)
            return false;
        if (!fref_make(ref, nullptr, widget->first->field_no, 0, 0, mode)) {
            fref_release(ref, 0);
            return false;
        }
        if (frame_->context_occurrence > 0 && fref_max_occurrences(ref) > 1) {
            fref_release(ref, 0);
            return false;
        }
        return true;
    }

    // Whether an assignment's target can be stored by the short cut: a field of the current
    // screen, the name being no frame variable. Checked before anything runs.
    bool field_target(int index)
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        if (frame_variable(node) || node.left >= 0 || !sm_cur_screen)
            return false;
        SmWidget *widget = named_widget(node, sm_cur_screen);
        return widget && widget->first && widget->first->field_no > 0;
    }

    // A field's text as the engine's fetch reads it; false for a field with an amount edit,
    // whose numbers the full path reads without the currency symbol and separators.
    bool read_field(const Node &node, Value *out)
    {
        FieldRef ref;
        if (!field_ref(node, FREF_READ, &ref))
            return false;
        char buffer[512];
        int length = fref_get_text(buffer, &ref);
        bool amount = ksl_field_amount_edit(&ref) != nullptr;
        fref_release(&ref, 0);
        if (length < 0 || amount)
            return false;
        out->type = KSL_TEXT;
        out->text.assign(buffer, static_cast<std::size_t>(length));
        out->read = false;
        out->source = nullptr;
        return true;
    }

    // @date of a field: its text read with the field's own date format, else the format of
    // date literals; false for what the full path must report (no such field, no valid date).
    bool date_of(const Node &node, Value *out)
    {
        const Node &arg = code_.nodes[static_cast<std::size_t>(node.left)];
        if (frame_variable(arg))
            return false;
        FieldRef ref;
        if (!field_ref(arg, FREF_READ, &ref))
            return false;
        char buffer[512];
        int length = fref_get_text(buffer, &ref);
        const char *text = length >= 0 ? buffer : "";
        const char *format = nullptr;
        if (const SmElement *element = fref_element(&ref)) {
            format = edit_text_raw(element->widget->head.ext, SDATETIME);
            if (!format)
                format = edit_text_raw(element->widget->head.ext, UDATETIME);
        }
        std::string kept_format = format ? format : "";
        fref_release(&ref, 0);
        if (kept_format.empty()) {
            const char *literal = sm_msgfind(SM_CALC_DATE);
            kept_format = literal && *literal ? literal : "%0m/%0d/%4y";
        }
        if (sm_date_parse(kept_format.c_str(), text) != 0 || sm_date_validate() != 0)
            return false;
        set_integer(out, KSL_INTEGER, static_cast<int>(sm_date_to_days(sm_date_state())));
        return true;
    }

    // A numeric node's value as a number: false when the evaluator's rules must decide.
    bool number_of(int index, Entry *out)
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        switch (node.kind) {
        case NODE_NUMBER:
            *out = Entry{node.number, TAG_NUMBER};
            return true;
        case NODE_VARIABLE: {
            KslVar *var = nullptr;
            int occurrence = 0;
            if (!locate(index, &var, &occurrence))
                return false;
            return reading_entry(ksl_var_reading(var, occurrence), out);
        }
        case NODE_LENGTH: {
            KslVar *var = nullptr;
            int occurrence = 0;
            if (!locate(node.left, &var, &occurrence))
                return false;
            static thread_local std::string measured;
            *out = Entry{static_cast<double>(ksl_var_read(var, occurrence, &measured)), TAG_INTEGER};
            return true;
        }
        case NODE_BINARY: {
            Entry right{};
            return number_of(node.left, out) && number_of(node.right, &right) && number_binary(node.op, out, right);
        }
        default:
            return false;
        }
    }

    bool eval(int index, Value *out)
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        switch (node.kind) {
        case NODE_NUMBER:
            set_double(out, node.number);
            return true;
        case NODE_STRING:
            out->type = KSL_STRING;
            out->text = node.text;
            out->source = nullptr;
            return true;
        case NODE_VARIABLE: {
            KslVar *var = nullptr;
            int occurrence = 0;
            if (!locate(index, &var, &occurrence))
                return !var && read_field(node, out);
            out->source = var;
            out->source_occurrence = occurrence;
            out->type = KSL_TEXT;
            out->read = true;
            out->reading_known = false;
            return true;
        }
        case NODE_LENGTH:
            if (code_.nodes[static_cast<std::size_t>(node.left)].kind == NODE_VARIABLE) {
                // A variable's text is measured where it is, not copied.
                KslVar *var = nullptr;
                int occurrence = 0;
                if (locate(node.left, &var, &occurrence)) {
                    static thread_local std::string measured;
                    set_integer(out, KSL_INTEGER, ksl_var_read(var, occurrence, &measured));
                    return true;
                }
                if (var)
                    return false;
                // no frame variable: a field, read below
            }
            if (!eval(node.left, out) || !want(out, KSL_STRING))
                return false;
            set_integer(out, KSL_INTEGER, static_cast<int>(std::strlen(out->text.c_str())));
            return true;
        case NODE_CALL:
            return substrings_ ? substring(index, out) : call(node, out);
        case NODE_DATE:
            return date_of(node, out);
        case NODE_BINARY:
            if (node.op == OP_CONCAT)
                return join(index, out);
            break;
        }
        if (node.numeric && node.numeric_misses < kNumericMisses) {
            // Numbers alone: worked out on doubles, without values; what that cannot decide
            // is worked out below (nothing was read that a second reading would change).
            Entry result{};
            if (number_of(index, &result)) {
                node.numeric_misses = 0;
                if (result.tag == TAG_TRUTH)
                    set_integer(out, KSL_TRUTH, result.value != 0.0);
                else
                    set_double(out, result.value);
                return true;
            }
            node.numeric_misses++;
        }
        Value right;
        if (!eval(node.left, out) || !eval(node.right, &right))
            return false;
        switch (node.op) {
        case OP_ADD:
        case OP_SUBTRACT:
        case OP_MULTIPLY:
        case OP_DIVIDE: {
            if (!want(out, KSL_DOUBLE))
                return mismatch(node.left);
            if (!want(&right, KSL_DOUBLE))
                return mismatch(node.right);
            double a = out->real, b = right.real;
            double result = node.op == OP_ADD        ? a + b
                            : node.op == OP_SUBTRACT ? a - b
                            : node.op == OP_MULTIPLY ? a * b
                            : b == 0.0               ? 0.0
                                                     : a / b;
            if (node.op == OP_DIVIDE && b == 0.0)
                return false; // the full path reports the division by zero
            set_double(out, result);
            return true;
        }
        case OP_BIT_OR:
        case OP_BIT_AND: {
            // A truth keeps its type through the conversion: the full path decides.
            if (out->type == KSL_TRUTH || right.type == KSL_TRUTH)
                return false;
            if (!want(out, KSL_INTEGER))
                return mismatch(node.left);
            if (!want(&right, KSL_INTEGER))
                return mismatch(node.right);
            set_integer(out, KSL_INTEGER,
                        node.op == OP_BIT_AND ? (out->integer & right.integer) : (out->integer | right.integer));
            return true;
        }
        case OP_CONCAT:
            if (!want(out, KSL_STRING))
                return false;
            if (right.type == KSL_TEXT) {
                // a variable's text joined where it is
                out->text += right.source ? text_view(right) : std::string_view(right.text);
            } else {
                if (!want(&right, KSL_STRING))
                    return false;
                out->text += right.text;
            }
            out->type = KSL_STRING;
            return true;
        default:
            break;
        }
        int order = 0;
        if (!compare(out, &right, &order))
            return false;
        bool ordering = node.op != OP_EQUAL && node.op != OP_NOT_EQUAL;
        if (ordering && (out->type == KSL_TRUTH || right.type == KSL_TRUTH))
            return false;
        bool truth = false;
        if (!comparison_holds(node.op, order, &truth))
            return false;
        set_integer(out, KSL_TRUTH, truth);
        return true;
    }

private:
    const KslFastCode &code_;
    KslFrame *frame_;
    bool substrings_ = false; // the calls of the tree are substrings (calls_resolve)
    bool committed_ = false;

    // name(start[, length]) of a frame variable, as the evaluator fetches it: the variable's text
    // from character start (from 1), at most length characters of it; a text, read as a number
    // when one is wanted. False for what the full path reports (a start below 1, a negative
    // length, an argument that is no whole number).
    bool substring(int index, Value *out)
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        KslVar *var = nullptr;
        int occurrence = 0;
        if (!locate(index, &var, &occurrence))
            return false;
        int bounds[2] = {1, -1};
        for (std::size_t i = 0; i < node.args.size(); i++) {
            Value arg;
            if (!eval(node.args[i], &arg) || !want(&arg, KSL_INTEGER) || arg.type != KSL_INTEGER)
                return false;
            bounds[i] = arg.integer;
        }
        if (bounds[0] < 1 || (node.args.size() == 2 && bounds[1] < 0))
            return false;
        std::string_view text = ksl_var_view(var, occurrence);
        auto start = static_cast<std::size_t>(bounds[0]) - 1;
        text = start >= text.size() ? std::string_view() : text.substr(start);
        if (bounds[1] >= 0 && static_cast<std::size_t>(bounds[1]) < text.size())
            text = text.substr(0, static_cast<std::size_t>(bounds[1]));
        out->type = KSL_TEXT;
        out->text.assign(text.data(), text.size());
        out->read = false;
        out->reading_known = false;
        out->source = nullptr;
        return true;
    }
    int failed_ = 0;
    int failed_at_ = 0;

    // As the evaluator's call: each argument as a plain value, passed as its text; the result
    // typed as the procedure's kind gives it.
    bool call(const Node &node, Value *out)
    {
        std::vector<std::string> texts = ksl_arg_texts();
        texts.reserve(node.args.size());
        for (int arg : node.args) {
            Value value;
            if (!eval(arg, &value) || !want(&value, KSL_PLAIN))
                return false;
            // a text goes as it is (" 3", "3.0"), not as the number it reads as
            if (value.source) // a variable's text, copied once
                texts.emplace_back(text_view(value));
            else
                texts.push_back(text_of(value));
        }
        KslProc *proc = ksl_call_site_proc(&node.site, node.text.c_str());
        if (!proc)
            return fail(SM_NOFUNC, node);
        committed_ = true;
        KslResult result;
        if (ksl_call_module_proc_taking(proc, std::move(texts), &result) != 0)
            return fail(static_cast<int>(result.integer), node);
        if (ksl_chain_ending())
            return fail(-1, node); // the chain ends without a message of its own here
        switch (result.type) {
        case KSL_TYPE_INT:
            set_integer(out, KSL_INTEGER, static_cast<int>(result.integer));
            return true;
        case KSL_TYPE_DOUBLE:
            set_double(out, result.number);
            return true;
        case KSL_TYPE_TEXT:
        case KSL_TYPE_STRING:
            out->type = result.type == KSL_TYPE_TEXT ? KSL_TEXT : KSL_STRING;
            out->text = std::move(result.text);
            out->read = false;
            out->source = nullptr;
            return true;
        default:
            set_integer(out, KSL_INTEGER, 0);
            return true;
        }
    }

    // A join and the joins on its left, operand by operand in the evaluator's order (the left
    // operand is brought to a string once the right one is worked out, as the operator is
    // reduced); quoted texts and variables on the right are appended where they are, without
    // a value of their own.
    bool join(int index, Value *out)
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        if (node.kind != NODE_BINARY || node.op != OP_CONCAT)
            return eval(index, out);
        if (!join(node.left, out))
            return false;
        const Node &right = code_.nodes[static_cast<std::size_t>(node.right)];
        if (right.kind == NODE_STRING) {
            if (!want(out, KSL_STRING))
                return false;
            out->text += right.text;
            out->type = KSL_STRING;
            return true;
        }
        if (right.kind == NODE_VARIABLE) {
            KslVar *var = nullptr;
            int occurrence = 0;
            if (locate(node.right, &var, &occurrence)) {
                if (!want(out, KSL_STRING))
                    return false;
                out->text += ksl_var_view(var, occurrence);
                out->type = KSL_STRING;
                return true;
            }
        }
        Value value;
        if (!eval(node.right, &value) || !want(out, KSL_STRING))
            return false;
        if (value.type == KSL_TEXT) {
            out->text += value.source ? text_view(value) : std::string_view(value.text);
        } else {
            if (!want(&value, KSL_STRING))
                return false;
            out->text += value.text;
        }
        out->type = KSL_STRING;
        return true;
    }

    // An operand of arithmetic that is no number, once a call ran: the evaluator's message,
    // at the operand.
    bool mismatch(int index)
    {
        if (committed_ && failed_ == 0) {
            failed_ = SM_MISMATCH;
            failed_at_ = code_.nodes[static_cast<std::size_t>(index)].start;
        }
        return false;
    }

    bool fail(int message, const Node &node)
    {
        if (committed_ && failed_ == 0) {
            failed_ = message;
            failed_at_ = node.position;
        }
        return false;
    }
};

// A text value settles as the number it reads as, else as a string (calc_eval).
void settle_text(Value *v)
{
    int kind = numeric_kind(*v);
    int integer = 0;
    double real = 0.0;
    if (kind != KSL_TEXT && text_number(*v, &integer, &real) == kind) {
        if (kind == KSL_DOUBLE)
            set_double(v, real);
        else
            set_integer(v, kind, integer);
        return;
    }
    text_in(*v);
    v->type = KSL_STRING;
}

bool as_double(const Value &v, double *out)
{
    switch (v.type) {
    case KSL_DOUBLE:
        *out = v.real;
        return true;
    case KSL_INTEGER:
    case KSL_TRUTH:
        *out = v.integer;
        return true;
    case KSL_TEXT:
    case KSL_STRING: {
        int integer = 0;
        double real = 0;
        int kind = v.type == KSL_TEXT ? text_number(v, &integer, &real)
                                       : calc_text_number(v.text.c_str(), nullptr, false, &integer, &real);
        if (kind == KSL_INTEGER)
            *out = integer;
        else if (kind == KSL_DOUBLE)
            *out = real;
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

// The text the math assignment writes into a variable for a value (no format, no edits): false
// when it would fail, which the full path then reports. *whole is set when the text is the
// digits of a whole number, which it then holds.
// (kept inline in the compiled assignment, the hot one of its two callers)
[[gnu::always_inline]] inline bool stored_text(const Value &v, std::string *out, bool *is_whole, long long *whole)
{
    int kind = v.type;
    if (kind == KSL_TEXT)
        kind = numeric_kind(v);
    bool is_string = v.type == KSL_STRING || (v.type == KSL_TEXT && kind == KSL_TEXT);
    *is_whole = false;
    if (is_string) {
        *out = text_in(v);
    } else if (kind == KSL_DOUBLE) {
        double number = v.real;
        if (v.type != KSL_DOUBLE && !as_double(v, &number))
            return false;
        int places = sm_option(DECIMAL_PLACES, SM_OPTION_QUERY);
        if ((places == 0 || places == kAllPlaces) && std::fabs(number) < kDigitsLimit &&
            number == std::floor(number)) {
            // format_number's whole-number form without decimals: the digits alone
            *is_whole = true;
            *whole = static_cast<long long>(number);
        } else {
            const char *made = format_number(number, nullptr, places, 0, nullptr);
            if (!made)
                return false;
            out->assign(made);
        }
    } else if (kind == KSL_INTEGER || kind == KSL_TRUTH) {
        double number = 0;
        if (v.type == KSL_INTEGER || v.type == KSL_TRUTH) {
            *is_whole = true;
            *whole = v.integer;
        } else if (as_double(v, &number)) {
            *is_whole = true;
            *whole = static_cast<long long>(number);
        } else {
            *out = text_of(v);
        }
    } else {
        *out = text_of(v);
    }
    if (*is_whole) {
        char digits[32];
        auto written = std::to_chars(digits, digits + sizeof digits, *whole);
        out->assign(digits, written.ptr);
    }
    return true;
}

// The text the math assignment writes into a variable through a number format ("%.2f"): any
// value that reads as a number, formatted as a variable (which has no edits) takes it; false
// for what the full path reports.
bool formatted_text(const Value &v, const std::string &format, std::string *out)
{
    double number = 0;
    if (!as_double(v, &number))
        return false;
    const char *made = format_number(number, format.c_str(), sm_option(DECIMAL_PLACES, SM_OPTION_QUERY), 0, nullptr);
    if (!made)
        return false;
    out->assign(made);
    return true;
}

// The value as the math assignment's store takes it; a text's characters stay the value's.
KslValue borrowed(const Value &v)
{
    KslValue value{};
    value.type = v.type;
    switch (v.type) {
    case KSL_INTEGER:
    case KSL_TRUTH: value.data.integer = v.integer; break;
    case KSL_DOUBLE: value.data.real = v.real; break;
    case KSL_TEXT:
    case KSL_STRING: value.data.text = const_cast<char *>(text_in(v).c_str()); break;
    default: break;
    }
    return value;
}

// A value's text is taken over: the value is not used again.
void deliver(Value &v, KslResult *out)
{
    *out = KslResult{};
    switch (v.type) {
    case KSL_INTEGER:
    case KSL_TRUTH:
        out->type = KSL_TYPE_INT;
        out->integer = v.integer;
        break;
    case KSL_DOUBLE:
        out->type = KSL_TYPE_DOUBLE;
        out->number = v.real;
        break;
    case KSL_TEXT:
    case KSL_STRING:
        out->type = v.type == KSL_TEXT ? KSL_TYPE_TEXT : KSL_TYPE_STRING;
        if (v.source)
            out->text.assign(text_view(v));
        else
            out->text = std::move(v.text);
        break;
    default:
        break;
    }
}

} // namespace

namespace {

// Writes the text an assignment stores into a variable, and notes a whole number's digits as
// that number (as ksl_fast_assign_code does).
void write_stored(KslVar *var, int occurrence, const std::string &stored, int type, bool is_whole,
                  long long whole)
{
    int kept = ksl_var_write(var, occurrence, stored.c_str());
    if (static_cast<std::size_t>(kept) == stored.size() &&
        (is_whole || (type != KSL_INTEGER && type != KSL_DOUBLE && ksl_whole_digits(stored, 9, &whole))))
        ksl_var_note_whole(var, occurrence, whole);
}

// Runs an assignment to a field (see ksl_fast_assign): the value computed, then stored by the
// math assignment's own store. A store that fails has done what the full path would have done
// before failing, so its message is the statement's, at the target as the full path gives it.
bool assign_field(Runner &runner, const KslFastCode &code, const char *text, int *failed, const char **errpos)
{
    Value value;
    if (!runner.eval(code.root, &value))
        return false;
    FieldRef ref;
    if (!runner.field_ref(code.nodes[static_cast<std::size_t>(code.target)], FREF_WRITE, &ref))
        return false;
    if (int status = calc_store_field(&ref, borrowed(value), code.format)) {
        *failed = status;
        *errpos = text + code.target_offset;
    }
    return true;
}

} // namespace

void ksl_fast_enable(bool on) { fast_enabled = on; }

bool ksl_fast_ready() { return fast_enabled && engine_resolves(); }

std::shared_ptr<KslFastCode> ksl_fast_code(KslStmt *stmt, const char *text, bool assignment)
{
    if (!stmt || !text || !code_for(stmt, text, assignment))
        return nullptr;
    return stmt->fast;
}

bool ksl_fast_assign(KslStmt *stmt, const char *text, int *failed, const char **errpos)
{
    *failed = 0;
    if (!fast_enabled || !stmt || !text)
        return false;
    KslFastCode *code = code_for(stmt, text, true);
    return code && ksl_fast_assign_code(code, text, failed, errpos);
}

bool ksl_fast_assign_code(const KslFastCode *code, const char *text, int *failed, const char **errpos)
{
    *failed = 0;
    KslFrame *frame = ksl_current_frame();
    if (!fast_enabled || !frame || !engine_resolves())
        return false;
    // The math assignment refuses this occurrence before anything else.
    if (frame->context_occurrence == -1)
        return false;
    Runner runner(*code, frame);
    if (code->calls && !runner.calls_resolve())
        return false;
    KslVar *var = nullptr;
    int occurrence = 0;
    Value value;
    static thread_local std::string stored; // kept: most texts fit the room of the last
    bool is_whole = false;
    long long whole = 0;
    if (!runner.locate(code->target, &var, &occurrence)) {
        // A field of the current screen, in a statement without calls (nothing it runs can
        // change what the name finds between the check and the store).
        if (var || code->calls || !runner.field_target(code->target))
            return false;
        return assign_field(runner, *code, text, failed, errpos);
    }
    if (!code->format.empty() && code->calls)
        return false; // a formatted number that may fail after a call: the full path
    bool done = runner.eval(code->root, &value);
    // A call may have made or freed variables: the target is found again.
    if (done && runner.committed())
        done = runner.locate(code->target, &var, &occurrence);
    if (code->format.empty())
        done = done && stored_text(value, &stored, &is_whole, &whole);
    else
        done = done && formatted_text(value, code->format, &stored);
    if (!done) {
        if (!runner.committed())
            return false;
        *failed = runner.failed() ? runner.failed() : SM_MISMATCH;
        *errpos = text + runner.failed_at();
        return true;
    }
    int kept = ksl_var_write(var, occurrence, stored.c_str());
    // A text of a whole number's digits (a procedure's text result) is noted as that number
    // too, as an argument is: the next reading of it need not read the text.
    if (static_cast<std::size_t>(kept) == stored.size() &&
        (is_whole || (value.type != KSL_INTEGER && value.type != KSL_DOUBLE && ksl_whole_digits(stored, 9, &whole))))
        ksl_var_note_whole(var, occurrence, whole);
    return true;
}

bool ksl_fast_store_variable(KslVar *var, int occurrence, const KslValue &value, const std::string &format)
{
    Value v;
    v.type = value.type;
    switch (value.type) {
    case KSL_INTEGER:
    case KSL_TRUTH: v.integer = value.data.integer; break;
    case KSL_DOUBLE: v.real = value.data.real; break;
    case KSL_TEXT:
    case KSL_STRING:
        if (value.data.text)
            v.text.assign(value.data.text);
        break;
    default: return false;
    }
    static thread_local std::string stored;
    bool is_whole = false;
    long long whole = 0;
    if (format.empty() ? !stored_text(v, &stored, &is_whole, &whole) : !formatted_text(v, format, &stored))
        return false;
    write_stored(var, occurrence, stored, v.type, is_whole, whole);
    return true;
}

bool ksl_fast_expr(KslStmt *stmt, const char *text, int want_type, KslResult *out, int *failed,
                   const char **errpos)
{
    *failed = 0;
    if (!fast_enabled || !stmt || !text)
        return false;
    KslFastCode *code = code_for(stmt, text, false);
    return code && ksl_fast_expr_code(code, text, want_type, out, failed, errpos);
}

bool ksl_fast_expr_code(const KslFastCode *code, const char *text, int want_type, KslResult *out,
                        int *failed, const char **errpos)
{
    *failed = 0;
    KslFrame *frame = ksl_current_frame();
    if (!fast_enabled || !frame || !engine_resolves())
        return false;
    Runner runner(*code, frame);
    if (code->calls && !runner.calls_resolve())
        return false;
    Value value;
    int wanted = want_type == 0 ? KSL_PLAIN : (want_type & KSL_TEXT) ? (want_type | KSL_PLAIN) : want_type;
    if (!runner.eval(code->root, &value) || !want(&value, wanted)) {
        if (!runner.committed())
            return false;
        *failed = runner.failed() ? runner.failed() : SM_MISMATCH;
        *errpos = text + runner.failed_at();
        return true;
    }
    if (value.type == KSL_TEXT)
        settle_text(&value);
    deliver(value, out);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Numeric short cuts (ksl_fast.h): the tree flattened into a program over a stack of numbers.
// An entry remembers whether it is a variable's reading, a number the tree made, or a truth:
// the evaluator brings two variables to a common type before it compares them and compares
// truths by rules of their own, so what the program cannot decide goes back to the caller.


struct KslNumProgram {
    std::vector<NumOp> ops;
    std::size_t target_ops = 0; // an assignment's first ops compute its target's occurrence
    // An assignment of a join ("##") of variables and quoted texts to a variable: its parts, a
    // variable by its node or a quoted text. Empty for the numeric programs.
    struct Part {
        int node = -1;
        std::string text;
    };
    std::vector<Part> join;
};

namespace {

// Appends the postfix program of a tree: false for anything other than numbers, variables and
// the arithmetic and comparison operators.
bool flatten(const KslFastCode &code, int index, std::vector<NumOp> *ops, int depth, int *deepest)
{
    const Node &node = code.nodes[static_cast<std::size_t>(index)];
    if (depth >= kStackDepth)
        return false;
    if (depth + 1 > *deepest)
        *deepest = depth + 1;
    NumOp op;
    switch (node.kind) {
    case NODE_NUMBER:
        op.kind = NUM_CONST;
        op.number = node.number;
        break;
    case NODE_VARIABLE:
        if (node.left >= 0 && !flatten(code, node.left, ops, depth, deepest))
            return false;
        op.kind = NUM_VAR;
        op.subscript = node.left >= 0;
        op.node = index;
        break;
    case NODE_LENGTH: {
        const Node &measured = code.nodes[static_cast<std::size_t>(node.left)];
        if (measured.kind != NODE_VARIABLE)
            return false;
        if (measured.left >= 0 && !flatten(code, measured.left, ops, depth, deepest))
            return false;
        op.kind = NUM_LENGTH;
        op.subscript = measured.left >= 0;
        op.node = node.left;
        break;
    }
    case NODE_BINARY: {
        if (node.op == OP_CONCAT || !flatten(code, node.left, ops, depth, deepest))
            return false;
        const Node &right = code.nodes[static_cast<std::size_t>(node.right)];
        if (right.kind == NODE_NUMBER) {
            op.kind = NUM_BINARY_CONST;
            op.number = right.number;
        } else if (flatten(code, node.right, ops, depth + 1, deepest)) {
            op.kind = NUM_BINARY;
        } else {
            return false;
        }
        op.op = node.op;
        break;
    }
    default:
        return false;
    }
    ops->push_back(op);
    return true;
}

// The parts of a join of variables without subscripts and quoted texts, in order.
bool join_parts(const KslFastCode &code, int index, std::vector<KslNumProgram::Part> *parts)
{
    const Node &node = code.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case NODE_BINARY:
        return node.op == OP_CONCAT && join_parts(code, node.left, parts) && join_parts(code, node.right, parts);
    case NODE_STRING:
        parts->push_back({-1, node.text});
        return true;
    case NODE_VARIABLE:
        if (node.left >= 0)
            return false;
        parts->push_back({index, std::string()});
        return true;
    default:
        return false;
    }
}

const KslNumProgram *numeric_program(KslFastCode *code)
{
    if (!code->numeric_tried) {
        code->numeric_tried = true;
        auto program = std::make_shared<KslNumProgram>();
        int deepest = 0;
        bool made = true;
        const Node *target = code->assignment ? &code->nodes[static_cast<std::size_t>(code->target)] : nullptr;
        if (target) {
            if (target->left >= 0)
                made = flatten(*code, target->left, &program->ops, 0, &deepest);
            program->target_ops = program->ops.size();
        }
        made = made && flatten(*code, code->root, &program->ops, 0, &deepest);
        if (!made && target && target->left < 0) {
            // A join is a string: it is stored as its characters, never read as a number.
            const Node &root = code->nodes[static_cast<std::size_t>(code->root)];
            program->ops.clear();
            program->target_ops = 0;
            made = root.kind == NODE_BINARY && root.op == OP_CONCAT && join_parts(*code, code->root, &program->join);
        }
        if (made)
            code->numeric = std::move(program);
    }
    return code->numeric.get();
}

// An occurrence as the evaluator takes a subscript: a whole number, 0 for the first.
bool occurrence_of(const Entry &entry, const KslVar *var, int *occurrence)
{
    int k = 0;
    if (entry.tag == TAG_VAR_TEXT || !double_to_integer(entry.value, &k) || k < 0)
        return false;
    if (k == 0)
        k = 1;
    if (static_cast<std::size_t>(k) > var->values.size())
        return false;
    *occurrence = k;
    return true;
}

class NumberRunner {
public:
    NumberRunner(const KslFastCode &code, const KslSimpleContext &context)
        : code_(code), frame_(context.frame), decimal_point_(context.decimal_point),
          generation_(context.generation), native_(context.native)
    {
    }

    // The frame variable of a variable node, found again only when variables came or went.
    KslVar *variable(int index) const
    {
        const Node &node = code_.nodes[static_cast<std::size_t>(index)];
        if (node.found_frame != frame_ || node.found_generation != generation_ || native_) {
            node.found = frame_variable_of(frame_, node);
            node.found_frame = frame_;
            node.found_generation = generation_;
        }
        return node.found;
    }

    // Runs ops [from, to) onto the stack: false when the caller must decide.
    bool run(const KslNumProgram &program, std::size_t from, std::size_t to)
    {
        Entry *top = stack_ + size_; // the next free entry
        const NumOp *op = program.ops.data() + from;
        const NumOp *end = program.ops.data() + to;
        for (; op != end; op++) {
            switch (op->kind) {
            case NUM_CONST:
                *top++ = Entry{op->number, TAG_NUMBER};
                break;
            case NUM_VAR:
            case NUM_LENGTH: {
                KslVar *var = variable(op->node);
                if (!var)
                    return false;
                int k = 1;
                if (op->subscript) {
                    if (!occurrence_of(*--top, var, &k))
                        return false;
                } else if (var->values.empty()) {
                    return false;
                }
                if (op->kind == NUM_LENGTH) {
                    // the length of what ksl_var_read would copy
                    *top++ = Entry{static_cast<double>(ksl_var_view(var, k).size()), TAG_INTEGER};
                    break;
                }
                const KslVarReading *kept = ksl_var_kept_reading(var, k, decimal_point_);
                const KslVarReading &reading = kept ? *kept : ksl_var_reading(var, k);
                if (!reading_entry(reading, top)) {
                    if (reading.numeric_kind != KSL_TEXT)
                        return false;
                    top->tag = TAG_VAR_TEXT;
                    top->value = 0.0;
                }
                read_from_[top - stack_] = {var, k};
                top++;
                break;
            }
            case NUM_BINARY: {
                --top;
                if (top[-1].tag == TAG_VAR_TEXT || top->tag == TAG_VAR_TEXT) {
                    if (!text_comparison(op->op, top - 1))
                        return false;
                } else if (!number_binary(op->op, top - 1, *top)) {
                    return false;
                }
                break;
            }
            case NUM_BINARY_CONST:
                if (top[-1].tag == TAG_VAR_TEXT || !number_binary(op->op, top - 1, Entry{op->number, TAG_NUMBER}))
                    return false;
                break;
            }
        }
        size_ = static_cast<int>(top - stack_);
        return true;
    }

    Entry pop() { return stack_[--size_]; }

private:
    // Two variables compared where one of them holds no number: both are brought to strings
    // and ordered as strcmp orders them (calc_match_types, calc_compare). Anything else (a
    // text against a number the tree made, arithmetic on a text) is the evaluator's to decide.
    bool text_comparison(BinaryOp op, Entry *a)
    {
        const Entry &b = a[1];
        bool variables = (a->tag == TAG_VAR_TEXT || a->tag == TAG_VAR_INTEGER || a->tag == TAG_VAR_DOUBLE) &&
                         (b.tag == TAG_VAR_TEXT || b.tag == TAG_VAR_INTEGER || b.tag == TAG_VAR_DOUBLE);
        if (!variables)
            return false;
        const ReadFrom &x = read_from_[a - stack_];
        const ReadFrom &y = read_from_[a - stack_ + 1];
        int c = ksl_var_view(x.var, x.occurrence).compare(ksl_var_view(y.var, y.occurrence));
        bool truth = false;
        if (!comparison_holds(op, c < 0 ? -1 : c > 0, &truth))
            return false;
        *a = Entry{truth ? 1.0 : 0.0, TAG_TRUTH};
        return true;
    }

    const KslFastCode &code_;
    KslFrame *frame_;
    int decimal_point_;
    std::uint64_t generation_;
    bool native_;
    Entry stack_[kStackDepth];
    // Where each variable's reading on the stack came from (set when it is pushed; a
    // comparison of texts reads them there). No initialisers: made for every statement run.
    struct ReadFrom {
        const KslVar *var;
        int occurrence;
    };
    ReadFrom read_from_[kStackDepth];
    int size_ = 0;
};

} // namespace

std::shared_ptr<KslFastCode> ksl_fast_simple_code(KslStmt *stmt, const char *text, bool assignment)
{
    if (!stmt || !text)
        return nullptr;
    KslFastCode *code = code_for(stmt, text, assignment);
    // A number format before the target is the math assignment's to apply.
    if (!fast_enabled || !code || code->calls || !code->format.empty() || !numeric_program(code))
        return nullptr;
    return stmt->fast;
}

namespace {

// The context is taken when it is not ready; false when the short cuts cannot run at all.
bool context_ready(KslSimpleContext *context)
{
    if (!context->ready) {
        context->frame = ksl_current_frame();
        context->usable = fast_enabled && context->frame && engine_resolves();
        if (context->usable) {
            context->decimal_point = sm_decimal_point();
            context->generation = ksl_var_scope_generation(context->frame);
            context->native = (context->frame->scope & KSL_SCOPE_IN_NATIVE) != 0;
            context->places = sm_option(DECIMAL_PLACES, SM_OPTION_QUERY);
        }
        context->ready = true;
    }
    return context->usable;
}

} // namespace

namespace {
bool simple_assign(KslFastCode *code, KslSimpleContext *context);
} // namespace

bool ksl_fast_simple_assign(KslFastCode *code, KslSimpleContext *context)
{
    if (code->simple_misses >= kNumericMisses)
        return false;
    if (simple_assign(code, context)) {
        code->simple_misses = 0;
        return true;
    }
    code->simple_misses++;
    return false;
}

namespace {

bool simple_assign(KslFastCode *code, KslSimpleContext *context)
{
    // The math assignment refuses this occurrence before anything else.
    if (!context_ready(context) || context->frame->context_occurrence == -1)
        return false;
    const KslNumProgram *program = code->numeric.get();
    NumberRunner runner(*code, *context);
    KslVar *var = runner.variable(code->target);
    if (!var || var->values.empty())
        return false;
    if (!program->join.empty()) {
        static thread_local std::string joined;
        joined.clear();
        for (const KslNumProgram::Part &p : program->join) {
            if (p.node < 0) {
                joined += p.text;
                continue;
            }
            KslVar *source = runner.variable(p.node);
            if (!source || source->values.empty())
                return false;
            joined += ksl_var_view(source, 1);
        }
        ksl_var_write(var, 1, joined.c_str());
        return true;
    }
    int occurrence = 1;
    if (program->target_ops > 0) {
        if (!runner.run(*program, 0, program->target_ops) || !occurrence_of(runner.pop(), var, &occurrence))
            return false;
    }
    if (!runner.run(*program, program->target_ops, program->ops.size()))
        return false;
    Entry value = runner.pop();
    // The texts the math assignment writes: the digits of a truth, or of a whole number when
    // no decimal places are set; anything else is formatted by the usual way.
    long long whole = 0;
    if (value.tag == TAG_TRUTH || value.tag == TAG_INTEGER) {
        whole = static_cast<long long>(value.value);
    } else if (value.tag == TAG_NUMBER) {
        int places = context->places;
        if ((places != 0 && places != kAllPlaces) || !(std::fabs(value.value) < kDigitsLimit) ||
            value.value != std::floor(value.value))
            return false;
        whole = static_cast<long long>(value.value);
    } else {
        return false;
    }
    ksl_var_write_whole(var, occurrence, whole);
    return true;
}

} // namespace

int ksl_fast_simple_truth(KslFastCode *code, KslSimpleContext *context)
{
    if (code->simple_misses >= kNumericMisses || !context_ready(context))
        return -1;
    const KslNumProgram *program = code->numeric.get();
    NumberRunner runner(*code, *context);
    if (!runner.run(*program, 0, program->ops.size())) {
        code->simple_misses++;
        return -1;
    }
    Entry value = runner.pop();
    if (value.tag != TAG_TRUTH) {
        code->simple_misses++;
        return -1;
    }
    code->simple_misses = 0;
    return value.value != 0.0 ? 1 : 0;
}

bool ksl_fast_loop_form(const KslFastCode *code)
{
    const KslNumProgram *program = code->numeric.get();
    return program && !code->assignment && program->ops.size() == 2 && program->ops[0].kind == NUM_VAR &&
           !program->ops[0].subscript && program->ops[1].kind == NUM_BINARY_CONST;
}

int ksl_fast_loop_truth(KslFastCode *code, const KslVar *var, int occurrence, KslSimpleContext *context)
{
    const KslNumProgram *program = code->numeric.get();
    if (occurrence != 1 || code->simple_misses >= kNumericMisses || !ksl_fast_loop_form(code) ||
        !context_ready(context))
        return -1;
    NumberRunner runner(*code, *context);
    const KslVarReading *kept = ksl_var_kept_reading(var, 1, context->decimal_point);
    Entry value{};
    if (runner.variable(program->ops[0].node) != var || !kept || !reading_entry(*kept, &value) ||
        !number_binary(program->ops[1].op, &value, Entry{program->ops[1].number, TAG_NUMBER}) ||
        value.tag != TAG_TRUTH)
        return -1;
    return value.value != 0.0 ? 1 : 0;
}
