// The operator-precedence parser shared by every entry of the expression evaluator, with the
// evaluation context it works in, the one error reporter, and the scan and reduce actions of
// brackets, lists and quoted literals.
//
// The parser alternates between expecting an operand and expecting an operator. A token with a
// scan action (literals, names) pushes an operand at once; an operator first reduces what waits
// on the operator stack with a stack precedence at least its own arrival precedence, then waits
// there itself. Only the first error of an evaluation is kept: the user sees the message and
// the position of what went wrong first, not of its consequences.
#include <cstring>
#include <new>

#include "ksl/calc/calc.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kOpPoolSize = 5;
CalcOpItem *op_pool[kOpPoolSize];
int op_pool_count;
// Operand records freed by earlier evaluations, for the next ones to take.
constexpr int kOperandPoolSize = 8;
CalcOperand *operand_pool[kOperandPoolSize];
int operand_pool_count;

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

CalcOpItem *op_item_new()
{
    if (op_pool_count > 0)
        return op_pool[--op_pool_count];
    return static_cast<CalcOpItem *>(sm_fmalloc(sizeof(CalcOpItem)));
}

void op_item_free(CalcOpItem *item)
{
    if (op_pool_count < kOpPoolSize)
        op_pool[op_pool_count++] = item;
    else
        sm_ffree(item);
}

CalcOpItem *pop_operator(CalcContext *context)
{
    CalcOpItem *item = context->operators;
    if (item)
        context->operators = item->next;
    return item;
}

// Pops the top operator and runs its reduce action.
int reduce_top(CalcContext *context)
{
    CalcOpItem *item = pop_operator(context);
    const CalcOpEntry &entry = calc_op_table[item->row];
    int status = entry.reduce ? entry.reduce(context, item) : 0;
    op_item_free(item);
    return status;
}

int push_operator(CalcContext *context, const CalcOpEntry &entry, const char *position)
{
    CalcOpItem *item = op_item_new();
    if (!item)
        return calc_report(context, SM_MALLOC, nullptr);
    item->next = context->operators;
    item->position = position;
    item->row = entry.id;
    item->precedence = entry.stack_precedence;
    context->operators = item;
    return 0;
}

} // namespace

void calc_context_init(CalcContext *context, int field, int occurrence, const char *text,
                       const char **error_position)
{
    std::memset(context, 0, sizeof *context);
    context->error_position = error_position;
    context->field = field;
    context->occurrence = occurrence;
    context->terminator_mask = CALC_ENDS_EXPR;
    context->text_start = text;
    context->mode = CALC_MODE_VALUE;
    context->default_row = ROW_SEPARATOR;
}

void calc_context_free(CalcContext *context)
{
    while (context->operands)
        calc_operand_free(calc_pop(context));
    while (context->operators)
        op_item_free(pop_operator(context));
    sm_ffree(context->format);
    context->format = nullptr;
}

int calc_report(CalcContext *context, int message, const char *position)
{
    if (context->error == 0) {
        context->error = message;
        if (context->error_position)
            *context->error_position = position;
    }
    return -1;
}

CalcOperand *calc_push(CalcContext *context, const char *position)
{
    CalcOperand *operand = nullptr;
    if (operand_pool_count > 0) {
        operand = operand_pool[--operand_pool_count];
        *operand = CalcOperand{};
    } else {
        operand = new (std::nothrow) CalcOperand{};
    }
    if (!operand) {
        calc_report(context, SM_MALLOC, nullptr);
        return nullptr;
    }
    operand->position = position;
    operand->below = context->operands;
    context->operands = operand;
    return operand;
}

bool calc_take_pending_parent(CalcContext *context)
{
    CalcOpItem *item = context->operators;
    if (!item || calc_op_table[item->row].reduce != calc_reduce_parent)
        return false;
    op_item_free(pop_operator(context));
    return true;
}

CalcOperand *calc_pop(CalcContext *context)
{
    CalcOperand *operand = context->operands;
    if (operand) {
        context->operands = operand->below;
        operand->below = nullptr;
    }
    return operand;
}

void calc_operand_free(CalcOperand *operand)
{
    while (operand) {
        CalcOperand *next = operand->next;
        ksl_value_free(&operand->value);
        if (operand_pool_count < kOperandPoolSize)
            operand_pool[operand_pool_count++] = operand;
        else
            delete operand;
        operand = next;
    }
}

int calc_push_empty_reference(CalcContext *context, const char *position)
{
    CalcOperand *operand = calc_push(context, position);
    if (!operand)
        return -1;
    RefSpec *ref = calc_refspec_new();
    if (!ref)
        return calc_report(context, SM_MALLOC, nullptr);
    ref->kind = REF_NAME;
    operand->value.type = KSL_REFERENCE;
    operand->value.data.ref = ref;
    return 0;
}

const char *calc_parse(CalcContext *context, const char *cursor)
{
    bool expect_operand = true;
    while (context->error == 0) {
        unsigned char c = static_cast<unsigned char>(*cursor);
        if (is_blank(c)) {
            if ((context->mode & CALC_MODE_SPACE_ENDS) && !context->operators)
                break;
            while (is_blank(static_cast<unsigned char>(*cursor)))
                cursor++;
            continue;
        }
        const CalcOpEntry *entry = calc_token(cursor, expect_operand);
        if (!entry && expect_operand) {
            expect_operand = false;
            if (is_decimal_point(c) && cursor[1] >= '0' && cursor[1] <= '9') {
                calc_scan_number(context, &cursor);
            } else if (c == ',') {
                calc_push_empty_reference(context, cursor);
            } else if (sm_ispunct(c) && c != '.') {
                calc_report(context, SM_ORAND, cursor);
                break;
            } else {
                calc_scan_name(context, &cursor);
            }
            continue;
        }
        if (!entry)
            entry = &calc_op_table[context->default_row];
        if (entry->scan) {
            int answer = entry->scan(context, &cursor);
            if (answer == -1 || context->error)
                break;
            expect_operand = false;
            if (answer == CALC_SCAN_NEXT)
                continue;
            entry = &calc_op_table[answer];
        }
        bool failed = false;
        while (context->operators &&
               context->operators->precedence >= entry->arrival_precedence) {
            if (reduce_top(context) != 0) {
                failed = true;
                break;
            }
        }
        if (failed || context->error)
            break;
        if (entry->flags & CALC_CLOSING) {
            if (!context->operators)
                break;
            const CalcOpEntry &open = calc_op_table[context->operators->row];
            unsigned want = open.flags & CALC_BRACKET_CLASS;
            int consumed = entry->length;
            if (entry->id == ROW_CLOSE_ELEMENT && open.id == ROW_SUBSCRIPT) {
                consumed = 1; // "a[b[1]]": the first "]" closes the inner "["
            } else if (want == 0 || want != (entry->flags & CALC_BRACKET_CLASS)) {
                calc_report(context, SM_SYNTAX, cursor);
                break;
            }
            cursor += consumed;
            if (reduce_top(context) != 0)
                break;
            expect_operand = false;
            continue;
        }
        if (!context->operators && (entry->flags & context->terminator_mask))
            break;
        if (push_operator(context, *entry, cursor) != 0)
            break;
        cursor += entry->length;
        if (entry->flags & CALC_AT_OPERATOR)
            expect_operand = true;
    }
    if (context->error == 0) {
        if (expect_operand)
            calc_report(context, SM_ORAND, cursor);
        else if (!context->operands)
            calc_report(context, SM_NOARGS, context->text_start);
        else if (context->operands->below)
            calc_report(context, SM_ORATOR, context->operands->position);
    }
    return cursor;
}

// ")" directly followed by "@": a substring of a reference that is itself qualified, as in
// name(1,2)@screen; a blank after the "@" leaves the call as it was.
int calc_scan_close_at(CalcContext *context, const char **cursor)
{
    const unsigned char after = static_cast<unsigned char>((*cursor)[2]);
    if (after && !is_blank(after)) {
        for (CalcOpItem *item = context->operators; item; item = item->next) {
            if (item->row == ROW_CALL) {
                item->row = ROW_SUBSTRING;
                break;
            }
        }
    }
    return ROW_CLOSE;
}

// ")" where an operand is expected: the empty argument list of a call.
int calc_scan_close_empty(CalcContext *context, const char **cursor)
{
    CalcOpItem *top = context->operators;
    if (top && (top->row == ROW_CALL || top->row == ROW_AT_CALL) && context->operands &&
        context->operands->position < top->position) {
        CalcOperand *operand = calc_push(context, *cursor);
        if (!operand)
            return -1;
        operand->flags |= CALC_EMPTY_MARK;
        return ROW_CLOSE;
    }
    return calc_report(context, SM_ILL_RIGHT, *cursor);
}

int calc_scan_missing_operand(CalcContext *context, const char **cursor)
{
    return calc_report(context, SM_ORAND, *cursor);
}

// A quoted literal runs to the next quote of the same kind; a backslash before a quote,
// colon, backslash or backquote stands for that character, before anything else it stays.
int calc_scan_string(CalcContext *context, const char **cursor)
{
    const char *open = *cursor;
    const char quote = *open;
    const char *p = open + 1;
    int length = 0;
    for (; *p && *p != quote; p++, length++) {
        if (*p == '\\' && p[1] && std::strchr("\"':\\`", p[1]))
            p++;
    }
    if (*p != quote)
        return calc_report(context, SM_QUOTE, open);
    CalcOperand *operand = calc_push(context, open);
    if (!operand)
        return -1;
    char *text = ksl_value_reserve(&operand->value, length + 1);
    if (!text)
        return calc_report(context, SM_MALLOC, nullptr);
    for (const char *q = open + 1; q < p; q++) {
        if (*q == '\\' && q[1] && std::strchr("\"':\\`", q[1]))
            q++;
        *text++ = *q;
    }
    *text = '\0';
    operand->value.type = KSL_STRING;
    *cursor = p + 1;
    return CALC_SCAN_NEXT;
}

// A grouping bracket gives the value inside it; a list there ("(1, 2)" or "(1 2)") is not a
// value.
int calc_reduce_group(CalcContext *context, CalcOpItem *item)
{
    CalcOperand *top = context->operands;
    if (!top)
        return calc_report(context, SM_ORAND, item->position);
    if (top->next)
        return calc_report(context, SM_SYNTAX, item->position);
    top->flags &= ~CALC_SIGNED;
    return 0;
}

// "," and the implicit separator: the right operand joins the list of the left one, directly
// inside a round bracket only.
int calc_reduce_list(CalcContext *context, CalcOpItem *item)
{
    CalcOpItem *open = context->operators;
    if (!open || !(calc_op_table[open->row].flags & CALC_ROUND))
        return calc_report(context, SM_SYNTAX, item->position);
    CalcOperand *right = calc_pop(context);
    CalcOperand *left = context->operands;
    if (!right || !left) {
        calc_operand_free(right);
        return calc_report(context, SM_ORAND, item->position);
    }
    CalcOperand *last = left;
    while (last->next)
        last = last->next;
    last->next = right;
    left->list_count += 1 + right->list_count;
    return 0;
}
