// Control blocks of the executor: for and while loops, if/else-if/else chains, break and next.
//
// A block is pushed by the statement that opens it and remembers the frame's brace level of
// that moment. After each statement the executor closes the blocks whose level the frame is
// back at (ksl_block_end): a loop goes back to its while statement, a chain stays open while an
// else follows. A body that must not run is stepped over as written (ksl_skip_body): one
// statement, or a braced run, with nested loops and chains skipped whole.
#include <charconv>
#include <cmath>
#include <cstring>

#include "ksl/exec/ksl_exec_stmts.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/exec/ksl_ref.h"
#include "foundation/messages/yes_no_decimal.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

bool is_loop(const KslBlock *block)
{
    return block->kind == KSL_BLOCK_FOR || block->kind == KSL_BLOCK_WHILE;
}

// The frame owns its blocks as a linked list, newest first, so `frame->blocks` is the innermost
// open one. The level is copied here because later braces change `frame->block_level`.
KslBlock *push_block(KslFrame *frame, int kind)
{
    auto *block = new KslBlock;
    block->kind = kind;
    block->level = frame->block_level;
    block->next = frame->blocks;
    frame->blocks = block;
    return block;
}

// Frees the innermost block, so a caller must copy what it still needs from it beforehand. An
// empty list is left alone.
void pop_block(KslFrame *frame)
{
    KslBlock *block = frame->blocks;
    if (!block)
        return;
    frame->blocks = block->next;
    delete block;
}

// A loop value as text: integral values without a decimal point, others as "%g" would write
// them, with the display decimal point (never the process locale's).
std::string loop_value_text(double value)
{
    char digits[64];
    std::to_chars_result written;
    // The bound keeps the cast to `long long` in range: 3.0 becomes "3", while 1e15 takes the
    // other branch and becomes "1e+15". The six significant digits there also drop binary noise,
    // so 0.30000000000000004 is written "0.3".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        written = std::to_chars(digits, digits + sizeof digits - 1, static_cast<long long>(value));
    else
        written = std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::general, 6);
    std::string text(digits, written.ptr);
    for (char &c : text)
        if (c == '.')
            c = static_cast<char>(sm_decimal_point());
    return text;
}

// Reads the variable as text and lets `ksl_result_convert` make the number, so text that is not a
// number counts by its leading digits: "5x" reads as 5.
int loop_value(const KslFrame *frame, const KslBlock *block, double *value)
{
    std::string text;
    if (int status = ksl_ref_get(&block->variable, frame->context_occurrence, &text))
        return status;
    KslResult v;
    v.type = KSL_TYPE_TEXT;
    v.text = text;
    if (ksl_result_convert(&v, KSL_TYPE_DOUBLE) != 0)
        return SM_MISMATCH;
    *value = v.number;
    return 0;
}

int store_loop_value(const KslFrame *frame, const KslBlock *block, double value)
{
    return ksl_ref_put(&block->variable, frame->context_occurrence, loop_value_text(value));
}

} // namespace

// Adds the step to the loop variable, directly in the frame variable when it holds a number,
// otherwise by reading and writing through the reference. Loops without a variable, such as a
// plain while, have nothing to advance and succeed.
int ksl_loop_advance(const KslFrame *frame, KslBlock *block)
{
    if (block->kind != KSL_BLOCK_FOR || !block->has_variable)
        return 0;
    std::uint64_t generation = ksl_var_scope_generation(frame);
    // The looked-up variable is reused only for the same frame and an unchanged scope generation;
    // otherwise the kept pointer could belong to another scope. With `KSL_SCOPE_IN_NATIVE` set,
    // the lookup is repeated on every pass. A lookup that finds nothing is remembered too and
    // leads to the slower path below.
    if (block->found_frame != frame || block->found_generation != generation ||
        (frame->scope & KSL_SCOPE_IN_NATIVE)) {
        block->found = ksl_ref_frame_variable(&block->variable, &block->found_occurrence);
        block->found_frame = frame;
        block->found_generation = generation;
    }
    if (KslVar *var = block->found) {
        // A frame variable that holds a number: its kept reading, and the digits it gets next.
        int slot = block->found_occurrence;
        const KslVarReading *kept = ksl_var_kept_reading(var, slot, sm_decimal_point());
        const KslVarReading &reading = kept ? *kept : ksl_var_reading(var, slot);
        if (reading.text_kind == KSL_INTEGER || reading.text_kind == KSL_DOUBLE) {
            // With "3" and a step of 1, next is 4 and is written as a whole number; with a step of
            // 0.5 it is 3.5 and goes through `loop_value_text`. The split uses the same test as
            // that function, so both paths store the same form.
            double next = (reading.text_kind == KSL_INTEGER ? reading.integer : reading.real) + block->step;
            if (next == std::trunc(next) && std::fabs(next) < 1e15) {
                ksl_var_write_whole(var, slot, static_cast<long long>(next));
                return 0;
            }
            ksl_var_write(var, slot, loop_value_text(next).c_str());
            return 0;
        }
    }
    // Reached when the reference is no frame variable, or when the variable's text is not a
    // number.
    double value = 0;
    if (int status = loop_value(frame, block, &value))
        return status;
    return store_loop_value(frame, block, value + block->step);
}

// Gives 0 or 1 for the truth of the text at the cursor, or the status of a failure. `ctx->cursor`
// itself is not moved. A caller holding compiled code passes it in; without it the fast evaluator
// works from the frame's current statement.
int ksl_condition(KslExecContext *ctx, const KslFastCode *code)
{
    const char *p = ctx->cursor;
    KslResult value;
    value.type = KSL_TYPE_INT;
    int failed = 0;
    if (!ctx->expanded && (code ? ksl_fast_expr_code(code, p, KSL_TYPE_INT, &value, &failed, &ctx->errpos)
                                : ksl_fast_expr(ctx->frame->current, p, KSL_TYPE_INT, &value, &failed, &ctx->errpos))) {
        if (failed)
            return failed;
        // The fast evaluator has dealt with the whole text, so moving to its end lets the check
        // for excess text below serve both paths.
        p += std::strlen(p);
    } else if (int status = ksl_eval_expr(&value, KSL_TYPE_INT, &p, &ctx->errpos))
        return status;
    p = sm_skip_space(p);
    if (*p) {
        ctx->errpos = p;
        return SM_EXCESS;
    }
    // Conversion to an integer cuts the fraction, so a result that arrives here as 0.5 counts as
    // false.
    if (int status = ksl_result_convert(&value, KSL_TYPE_INT))
        return status;
    return value.integer != 0 ? 1 : 0;
}

namespace {

// Runs the condition and either lets the body run or steps over it: 0, 1 (true) or a message
// number (>1).
int cond_or_skip(KslExecContext *ctx)
{
    int truth = ksl_condition(ctx);
    if (truth == 1) {
        ctx->handled = true;
        return 1;
    }
    if (truth != 0)
        return truth;
    // Skipping leaves the frame on the last statement of the body, not on the one after it.
    if (int status = ksl_skip_body(ctx->frame))
        return status;
    return 0;
}

// Keeps the truth values 0 and 1 of `cond_or_skip` from being returned by a statement handler as
// errors.
bool is_message(int status) { return status > 1; }

// Skips the body of the statement at the current position (a while, if, else or else-if).
int skip_from(KslFrame *frame);

// Steps to the next statement: SM_EOT when there is none.
int step(KslFrame *frame)
{
    if (!frame->current || !frame->current->next)
        return SM_EOT;
    frame->current = frame->current->next;
    return 0;
}

// Expects the frame on the last statement of the if's body. It looks at the next statement before
// moving, so a statement that does not belong to the chain stays unvisited and the frame ends on
// the last body skipped.
int skip_chain_rest(KslFrame *frame)
{
    // an if is followed by any number of else-ifs and one else, each with its body
    while (frame->current->next) {
        int type = frame->current->next->type;
        if (type != KSL_ELSE_IF && type != KSL_ELSE)
            break;
        frame->current = frame->current->next;
        if (int status = skip_from(frame))
            return status;
        if (type == KSL_ELSE)
            break;
    }
    return 0;
}

// Starts on the statement that owns the body and ends on the body's last statement. For "{ a b }"
// the depth goes to 1 at the brace, stays there for a and b, and returns to 0 at the closing
// brace, which ends the loop. A single statement leaves the depth at 0 and ends it after one
// round.
int skip_from(KslFrame *frame)
{
    int depth = 0;
    do {
        if (int status = step(frame))
            return status;
        KslStmt *s = frame->current;
        switch (s->type) {
        case KSL_FOR:
            // for, step, while: the body belongs to the while
            if (int status = step(frame))
                return status;
            if (int status = step(frame))
                return status;
            if (int status = skip_from(frame))
                return status;
            break;
        case KSL_WHILE:
            if (int status = skip_from(frame))
                return status;
            break;
        case KSL_IF:
            if (int status = skip_from(frame))
                return status;
            if (int status = skip_chain_rest(frame))
                return status;
            break;
        case KSL_LBRACE:
            depth++;
            break;
        case KSL_RBRACE:
            // A closing brace with none open means the owner has no body to skip.
            if (--depth < 0)
                return SM_RCURLY;
            break;
        default:
            break;
        }
    } while (depth > 0);
    return 0;
}

// The chain an else or else-if belongs to: the top block at this brace level.
KslBlock *chain_here(const KslExecContext *ctx)
{
    KslBlock *top = ctx->frame->blocks;
    // A top block from another brace level belongs to surrounding code, so an else here has no
    // chain to join.
    if (!top || top->level != ctx->frame->block_level)
        return nullptr;
    return top;
}

} // namespace

int ksl_skip_body(KslFrame *frame) { return skip_from(frame); }

int ksl_block_end(KslExecContext *ctx)
{
    KslFrame *frame = ctx->frame;
    // One statement can end several blocks: when an unbraced if is the whole body of a loop, the
    // if is popped first and the loop below it then advances and jumps back.
    while (KslBlock *block = frame->blocks) {
        if (block->level != frame->block_level || !frame->current)
            return 0;
        if (is_loop(block)) {
            if (int status = ksl_loop_advance(frame, block))
                return status;
            frame->current = block->return_point;
            ctx->jumped = true;
            return 0;
        }
        // A chain whose else has run closes even if another else follows, because that one belongs
        // to an enclosing if. In "if a if b x else y else z", finishing y pops the inner chain and
        // keeps the outer one for "else z". Statement type 49 keeps a chain open just as an else
        // does.
        if (block->kind != KSL_BLOCK_ELSE_TAKEN) {
            const KslStmt *after = frame->current->next;
            if (after && (after->type == KSL_ELSE_IF || after->type == KSL_ELSE || after->type == 49))
                return 0;
        }
        pop_block(frame);
    }
    return 0;
}

void ksl_exec_release_frame(KslFrame *frame)
{
    while (frame->blocks)
        pop_block(frame);
    frame->block_level = 0;
}

// Parses "variable = start" and stores the start value. The block gets its variable only after the
// start expression has been evaluated; the step and return point come later from `ksl_stmt_step`.
int ksl_for_start(KslExecContext *ctx, KslBlock *block)
{
    const char *p = ctx->cursor;
    RefSpec variable{};
    const char *at = nullptr;
    if (calc_parse_ref(&variable, &p, ctx->frame->context_field, ctx->frame->context_occurrence,
                       0, &at) != 0 || variable.substring_start != 0) {
        ctx->errpos = at ? at : ctx->cursor;
        return SM_FNUM;
    }
    p = sm_skip_space(p);
    // A doubled equals sign is a comparison, not the assignment a for needs.
    if (*p != '=' || p[1] == '=') {
        ctx->errpos = p;
        return SM_FOR;
    }
    p = sm_skip_space(p + 1);
    if (!*p) {
        ctx->errpos = p;
        return SM_FOR;
    }
    KslResult start;
    start.type = KSL_TYPE_DOUBLE;
    if (int status = ksl_eval_expr(&start, KSL_TYPE_DOUBLE, &p, &ctx->errpos))
        return status;
    if (*sm_skip_space(p)) {
        ctx->errpos = sm_skip_space(p);
        return SM_EXCESS;
    }
    if (int status = ksl_result_convert(&start, KSL_TYPE_DOUBLE))
        return status;
    block->variable = variable;
    block->has_variable = true;
    if (store_loop_value(ctx->frame, block, start.number) != 0) {
        ctx->errpos = ctx->cursor;
        return SM_FNUM;
    }
    return 0;
}

int ksl_stmt_for(KslExecContext *ctx)
{
    // The block is already on the frame's list if the header then fails, and it stays there until
    // it is popped or `ksl_exec_release_frame` runs.
    KslBlock *block = push_block(ctx->frame, KSL_BLOCK_FOR);
    if (int status = ksl_for_start(ctx, block))
        return status;
    ctx->handled = true;
    return 0;
}

int ksl_step_value(KslExecContext *ctx, double *step)
{
    const char *p = ctx->cursor;
    KslResult value;
    value.type = KSL_TYPE_DOUBLE;
    if (int status = ksl_eval_expr(&value, KSL_TYPE_DOUBLE, &p, &ctx->errpos))
        return status;
    p = sm_skip_space(p);
    if (*p) {
        ctx->errpos = p;
        return SM_EXCESS;
    }
    if (int status = ksl_result_convert(&value, KSL_TYPE_DOUBLE))
        return status;
    *step = value.number;
    return 0;
}

int ksl_stmt_step(KslExecContext *ctx)
{
    KslBlock *block = ctx->frame->blocks;
    if (!block || block->kind != KSL_BLOCK_FOR)
        return SM_FOR;
    if (int status = ksl_step_value(ctx, &block->step))
        return status;
    // This is the while statement of the for. `ksl_stmt_while` compares it with the current
    // statement to recognise the loop's existing block.
    block->return_point = ctx->frame->current->next;
    ctx->handled = true;
    return 0;
}

int ksl_stmt_while(KslExecContext *ctx)
{
    KslFrame *frame = ctx->frame;
    KslBlock *top = frame->blocks;
    // A jump back finds its own block on top and reuses it. A while reached for the first time,
    // also inside another loop, does not match the top's return point and gets a new block.
    if (!top || !is_loop(top) || top->return_point != frame->current) {
        top = push_block(frame, KSL_BLOCK_WHILE);
        top->return_point = frame->current;
    }
    int status = cond_or_skip(ctx);
    if (status == 0) {
        // the loop is over: it opened at this statement's brace level
        frame->block_level = static_cast<short>(top->level);
        pop_block(frame);
    }
    return is_message(status) ? status : 0;
}

int ksl_stmt_if(KslExecContext *ctx)
{
    // Starting as not taken means a false condition needs no further change for a following else
    // to run.
    KslBlock *block = push_block(ctx->frame, KSL_BLOCK_NOT_TAKEN);
    int status = cond_or_skip(ctx);
    if (status == 1)
        block->kind = KSL_BLOCK_TAKEN;
    return is_message(status) ? status : 0;
}

int ksl_stmt_else_if(KslExecContext *ctx)
{
    KslBlock *block = chain_here(ctx);
    if (!block)
        return SM_ILLELSE;
    // Once a branch has run, later conditions are not even evaluated, so their side effects do not
    // happen.
    if (block->kind == KSL_BLOCK_TAKEN)
        return ksl_skip_body(ctx->frame);
    if (block->kind != KSL_BLOCK_NOT_TAKEN)
        return SM_ILLELSE;
    int status = cond_or_skip(ctx);
    if (status == 1)
        block->kind = KSL_BLOCK_TAKEN;
    return is_message(status) ? status : 0;
}

int ksl_stmt_else(KslExecContext *ctx)
{
    KslBlock *block = chain_here(ctx);
    if (!block)
        return SM_ILLELSE;
    if (block->kind == KSL_BLOCK_TAKEN)
        return ksl_skip_body(ctx->frame);
    // Catches an else after the chain's else has been taken, and one whose top block is a loop.
    if (block->kind != KSL_BLOCK_NOT_TAKEN)
        return SM_ILLELSE;
    block->kind = KSL_BLOCK_ELSE_TAKEN;
    ctx->handled = true;
    return 0;
}

int ksl_stmt_break(KslExecContext *ctx)
{
    KslFrame *frame = ctx->frame;
    const char *p = ctx->cursor;
    // Without a number, one loop is left. A count larger than the nesting leaves the outermost
    // loop: "break 5" inside two loops ends both.
    long wanted = *p ? scan_int(&p) : 1;
    KslBlock *loop = nullptr;
    long seen = 0;
    for (KslBlock *b = frame->blocks; b; b = b->next) {
        if (!is_loop(b))
            continue;
        loop = b; // the outermost so far
        if (++seen == wanted)
            break;
    }
    if (!loop)
        return SM_BREAK;
    // Both values are copied because popping the loop deletes its block.
    KslStmt *point = loop->return_point;
    int level = loop->level;
    while (frame->blocks != loop)
        pop_block(frame);
    pop_block(frame);
    frame->block_level = static_cast<short>(level);
    if (!point)
        return SM_BREAK;
    // Going back to the while statement lets `ksl_skip_body` step over the whole body from its
    // start, wherever inside it the break stood.
    frame->current = point;
    return ksl_skip_body(frame);
}

int ksl_stmt_next(KslExecContext *ctx)
{
    KslFrame *frame = ctx->frame;
    KslBlock *loop = frame->blocks;
    while (loop && !is_loop(loop))
        loop = loop->next;
    if (!loop || !loop->return_point)
        return SM_NEXT;
    // Chains opened inside the loop are dropped, since their remaining statements will not be
    // reached.
    while (frame->blocks != loop)
        pop_block(frame);
    if (int status = ksl_loop_advance(frame, loop))
        return status;
    // The jump passes over closing braces between here and the end of the body, so the level must
    // be put back by hand.
    frame->block_level = static_cast<short>(loop->level);
    frame->current = loop->return_point;
    ctx->jumped = true;
    ctx->handled = true;
    return 0;
}
