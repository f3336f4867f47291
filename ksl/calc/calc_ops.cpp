// The operators of KSL expressions: the reduce actions of the token table's operator rows.
// Each pops its right operand, converts both to the types it works on, and leaves its result
// in place of the left one. Both sides of "||" and "&&" have always been evaluated by the time
// the operator runs (scripts rely on calls on the right running), and in check mode an
// operator only checks and records the type of its result.
#include <cmath>
#include <cstring>

#include "ksl/calc/calc.h"

namespace {

// Operators ask this after their type conversions and before they read any data, so a type error
// is reported in both modes but no value is computed from a placeholder.
bool checking(const CalcContext *context) { return context->mode & CALC_MODE_CHECK; }

// The two operands of a binary operator, converted to `wanted`; the right one is popped and
// must be freed by the caller (finish).
struct Operands {
    // Still on the context's operand stack, which keeps owning it; the result is written into this
    // record.
    CalcOperand *left = nullptr;
    // Off the stack, so nothing but finish frees it; null when the stack was empty.
    CalcOperand *right = nullptr;
};

// Returns 0 with both operands ready, or -1 with the error reported. A failure can leave the right
// operand popped already, so callers go through finish on that path too. With `wanted` 0 the
// operands keep the types they came with, as relation needs.
int take_two(CalcContext *context, CalcOpItem *item, Operands &pair, int wanted)
{
    pair.right = calc_pop(context);
    pair.left = context->operands;
    if (!pair.right || !pair.left)
        return calc_report(context, SM_ORAND, item->position);
    // The left operand is converted first and a failure there skips the right one, so the error
    // kept is the leftmost. Each conversion reports at its own operand's position, not at the
    // operator's.
    if (wanted && (calc_want(context, pair.left, wanted, pair.left->position) != 0 ||
                   calc_want(context, pair.right, wanted, pair.right->position) != 0))
        return -1;
    return 0;
}

// Passes the status through so that every exit after take_two can free the right operand and
// return in one statement. A null right operand is fine, as calc_operand_free then does nothing.
int finish(Operands &pair, int status)
{
    calc_operand_free(pair.right);
    return status;
}

// Check mode: the result is only a type.
int placeholder(CalcOperand *operand, int type)
{
    ksl_value_free(&operand->value);
    operand->value.type = type;
    // A combined result no longer counts as written with a sign, even if its left operand did. The
    // unary operators therefore set CALC_SIGNED again after calling this.
    operand->flags = (operand->flags & ~CALC_SIGNED) | CALC_PLACEHOLDER;
    return 0;
}

// Frees the old value first because relation takes its operands unconverted, so the left one may
// still hold a text.
void set_truth(CalcOperand *operand, bool truth)
{
    ksl_value_free(&operand->value);
    operand->value.type = KSL_TRUTH;
    operand->value.data.integer = truth;
    operand->flags &= ~CALC_SIGNED;
}

// Needs no free: the callers have already had the operand converted to KSL_DOUBLE, so no text is
// overwritten here.
void set_double(CalcOperand *operand, double value)
{
    operand->value.type = KSL_DOUBLE;
    operand->value.data.real = value;
    operand->flags &= ~CALC_SIGNED;
}

enum class Arith { add, subtract, multiply, divide };

// Shared body of the four arithmetic operators. Both sides are converted to double whatever they
// were, so 7 / 2 gives 3.5 and not 3.
int arithmetic(CalcContext *context, CalcOpItem *item, Arith op)
{
    Operands pair;
    if (take_two(context, item, pair, KSL_DOUBLE) != 0)
        return finish(pair, -1);
    if (checking(context))
        return finish(pair, placeholder(pair.left, KSL_DOUBLE));
    double a = pair.left->value.data.real;
    double b = pair.right->value.data.real;
    double result = 0.0;
    switch (op) {
    case Arith::add:
        result = a + b;
        break;
    case Arith::subtract:
        result = a - b;
        break;
    case Arith::multiply:
        result = a * b;
        break;
    case Arith::divide:
        // Also catches negative zero, which calc_op_minus makes from 0. Check mode has returned by
        // now, so a zero divisor is reported only when the expression is really evaluated.
        if (b == 0.0)
            return finish(pair, calc_report(context, SM_DZERO, item->position));
        result = a / b;
        break;
    }
    set_double(pair.left, result);
    return finish(pair, 0);
}

enum class Logic { logical_or, logical_and, bit_or, bit_and };

int logic(CalcContext *context, CalcOpItem *item, Logic op)
{
    // Selects the operand type, which is also the result type: truth values for the logical pair,
    // integers for the bitwise pair. With 6 and 3 the bitwise results are 7 for "or" and 2 for
    // "and".
    bool truth = op == Logic::logical_or || op == Logic::logical_and;
    Operands pair;
    if (take_two(context, item, pair, truth ? KSL_TRUTH : KSL_INTEGER) != 0)
        return finish(pair, -1);
    if (checking(context))
        return finish(pair, placeholder(pair.left, truth ? KSL_TRUTH : KSL_INTEGER));
    int a = pair.left->value.data.integer;
    int b = pair.right->value.data.integer;
    int result = 0;
    switch (op) {
    case Logic::logical_or:
        result = a || b;
        break;
    case Logic::logical_and:
        result = a && b;
        break;
    case Logic::bit_or:
        result = a | b;
        break;
    case Logic::bit_and:
        result = a & b;
        break;
    }
    // Only the number changes; the conversion in take_two has already given the operand its result
    // type.
    pair.left->value.data.integer = result;
    pair.left->flags &= ~CALC_SIGNED;
    return finish(pair, 0);
}

enum class Relation { equal, not_equal, less, less_equal, greater, greater_equal };

// Compares two operands of possibly different types, leaving it to calc_compare to bring them
// together. That call runs in check mode as well, so operands that cannot be compared are reported
// there too.
int relation(CalcContext *context, CalcOpItem *item, Relation op)
{
    Operands pair;
    if (take_two(context, item, pair, 0) != 0)
        return finish(pair, -1);
    int order = 0;
    // A negative answer means failure; otherwise it tells whether the two are equal, and `order`
    // carries the sign that the four ordering relations test.
    int equal = calc_compare(context, pair.left, pair.right, item->position, &order);
    if (equal < 0)
        return finish(pair, -1);
    // Truth values can be equal or unequal but have no order, so "<" and its kin refuse them on
    // either side. The test precedes the check-mode exit so that checking a script finds this too.
    bool ordering = op != Relation::equal && op != Relation::not_equal;
    if (ordering && (pair.left->value.type == KSL_TRUTH || pair.right->value.type == KSL_TRUTH))
        return finish(pair, calc_report(context, SM_MISMATCH, item->position));
    if (checking(context))
        return finish(pair, placeholder(pair.left, KSL_TRUTH));
    bool truth = false;
    switch (op) {
    case Relation::equal:
        truth = equal;
        break;
    case Relation::not_equal:
        truth = !equal;
        break;
    case Relation::less:
        truth = order < 0;
        break;
    case Relation::less_equal:
        truth = order <= 0;
        break;
    case Relation::greater:
        truth = order > 0;
        break;
    case Relation::greater_equal:
        truth = order >= 0;
        break;
    }
    set_truth(pair.left, truth);
    return finish(pair, 0);
}

// The operand of a prefix operator, converted.
CalcOperand *take_one(CalcContext *context, CalcOpItem *item, int wanted)
{
    // The operand stays on the stack and is changed in place, so the prefix operators have nothing
    // to free and do not use finish.
    CalcOperand *operand = context->operands;
    if (!operand) {
        calc_report(context, SM_ORAND, item->position);
        return nullptr;
    }
    if (calc_want(context, operand, wanted, operand->position) != 0)
        return nullptr;
    return operand;
}

// Callers must have converted the value to a text first, since this reads the text member without
// looking at the type.
bool is_empty_text(const KslValue &value) { return !value.data.text || !value.data.text[0]; }

} // namespace

// These wrappers give each operator its own function with the signature reduce_top calls through
// the token table. A nonzero return ends the parse.
int calc_op_add(CalcContext *context, CalcOpItem *item) { return arithmetic(context, item, Arith::add); }
int calc_op_subtract(CalcContext *context, CalcOpItem *item) { return arithmetic(context, item, Arith::subtract); }
int calc_op_multiply(CalcContext *context, CalcOpItem *item) { return arithmetic(context, item, Arith::multiply); }
int calc_op_divide(CalcContext *context, CalcOpItem *item) { return arithmetic(context, item, Arith::divide); }

int calc_op_or(CalcContext *context, CalcOpItem *item) { return logic(context, item, Logic::logical_or); }
int calc_op_and(CalcContext *context, CalcOpItem *item) { return logic(context, item, Logic::logical_and); }
int calc_op_bit_or(CalcContext *context, CalcOpItem *item) { return logic(context, item, Logic::bit_or); }
int calc_op_bit_and(CalcContext *context, CalcOpItem *item) { return logic(context, item, Logic::bit_and); }

int calc_op_equal(CalcContext *context, CalcOpItem *item) { return relation(context, item, Relation::equal); }
int calc_op_not_equal(CalcContext *context, CalcOpItem *item) { return relation(context, item, Relation::not_equal); }
int calc_op_less(CalcContext *context, CalcOpItem *item) { return relation(context, item, Relation::less); }
int calc_op_less_equal(CalcContext *context, CalcOpItem *item) { return relation(context, item, Relation::less_equal); }
int calc_op_greater(CalcContext *context, CalcOpItem *item) { return relation(context, item, Relation::greater); }
int calc_op_greater_equal(CalcContext *context, CalcOpItem *item) { return relation(context, item, Relation::greater_equal); }

// Power: exact repeated squaring for whole exponents, the C library for the rest; a negative
// base has no real root and 0 has no non-positive power.
int calc_op_power(CalcContext *context, CalcOpItem *item)
{
    Operands pair;
    if (take_two(context, item, pair, KSL_DOUBLE) != 0)
        return finish(pair, -1);
    if (checking(context))
        return finish(pair, placeholder(pair.left, KSL_DOUBLE));
    double base = pair.left->value.data.real;
    double exponent = pair.right->value.data.real;
    bool whole = exponent == std::trunc(exponent);
    // So -8 to the power 0.5 is refused while -2 to the power 3 goes on and gives -8. Refusing 0
    // with a non-positive exponent here also keeps the reciprocal below from dividing by zero.
    if ((base < 0 && !whole) || (base == 0 && exponent <= 0))
        return finish(pair, calc_report(context, SM_EXPONENT, item->position));
    double result;
    if (exponent == 0) {
        result = 1.0;
    } else if (base == 0) {
        // Only positive exponents get this far with a zero base.
        result = 0.0;
    } else if (std::fabs(exponent) > 2147483647.001 || !whole) {
        // Exponents beyond the 32-bit range, infinity included, must go this way, because the loop
        // below casts the exponent to unsigned long, which has only 32 bits on some platforms.
        result = std::pow(base, exponent);
    } else {
        // A negative exponent becomes a positive power of the reciprocal: 2 to the -3 is 0.5
        // cubed, 0.125.
        double factor = exponent < 0 ? 1.0 / base : base;
        unsigned long bits = static_cast<unsigned long>(std::fabs(exponent));
        result = 1.0;
        // Each turn uses one bit of the exponent, lowest first, while `factor` runs through base,
        // base squared, base to the fourth and so on. For 2 to the 5, bits 101: result 2, factor
        // 4; bit 0 skipped, factor 16; result 32.
        while (bits) {
            if (bits & 1)
                result *= factor;
            factor *= factor;
            bits >>= 1;
        }
    }
    set_double(pair.left, result);
    return finish(pair, 0);
}

// "##": the left text followed by the right; an empty or null side gives the other operand.
int calc_op_concat(CalcContext *context, CalcOpItem *item)
{
    Operands pair;
    if (take_two(context, item, pair, KSL_STRING) != 0)
        return finish(pair, -1);
    if (checking(context))
        return finish(pair, placeholder(pair.left, KSL_STRING));
    KslValue &left = pair.left->value;
    KslValue &right = pair.right->value;
    pair.left->flags &= ~CALC_SIGNED;
    // Tested before the left side, so two empty sides leave the left operand as it is, possibly
    // with a null text.
    if (is_empty_text(right))
        return finish(pair, 0);
    if (is_empty_text(left)) {
        // The left text may be empty yet still allocated, so it is released before the right value
        // takes its place.
        ksl_value_free(&left);
        calc_value_move(&left, &right);
        return finish(pair, 0);
    }
    size_t a = std::strlen(left.data.text);
    size_t b = std::strlen(right.data.text);
    // Grows the left text in place and relies on its first `a` characters surviving, since only
    // the right text is copied below. "ab" and "cde" need 2 + 3 + 1 = 6 bytes.
    char *text = ksl_value_reserve(&left, static_cast<int>(a + b + 1));
    if (!text)
        return finish(pair, calc_report(context, SM_MALLOC, nullptr));
    // The extra byte brings the right text's terminator along.
    std::memcpy(text + a, right.data.text, b + 1);
    return finish(pair, 0);
}

int calc_op_not(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *operand = take_one(context, item, KSL_TRUTH);
    if (!operand)
        return -1;
    if (checking(context))
        return placeholder(operand, KSL_TRUTH);
    // Gives exactly 0 or 1, whatever nonzero number stood for true.
    operand->value.data.integer = !operand->value.data.integer;
    operand->flags &= ~CALC_SIGNED;
    return 0;
}

int calc_op_bit_not(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *operand = take_one(context, item, KSL_INTEGER);
    if (!operand)
        return -1;
    if (checking(context))
        return placeholder(operand, KSL_INTEGER);
    // Flips every bit, so 5 becomes -6.
    operand->value.data.integer = ~operand->value.data.integer;
    operand->flags &= ~CALC_SIGNED;
    return 0;
}

// Unary signs make a double and mark the operand as written with a sign: a subscript [+1] or
// [-1] is relative to the current occurrence.
int calc_op_plus(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *operand = take_one(context, item, KSL_DOUBLE);
    if (!operand)
        return -1;
    if (checking(context))
        placeholder(operand, KSL_DOUBLE);
    // Must follow placeholder, which clears this flag; set earlier, the sign would be lost in
    // check mode.
    operand->flags |= CALC_SIGNED;
    return 0;
}

int calc_op_minus(CalcContext *context, CalcOpItem *item)
{
    // Converting to double first means the negation cannot overflow as it could for the smallest
    // integer.
    CalcOperand *operand = take_one(context, item, KSL_DOUBLE);
    if (!operand)
        return -1;
    if (checking(context))
        placeholder(operand, KSL_DOUBLE);
    else
        operand->value.data.real = -operand->value.data.real;
    operand->flags |= CALC_SIGNED;
    return 0;
}
