// The statement executor: runs the statements of the current frame's procedure, colon-expanding
// texts that hold colons, dispatches each to the handler of its type (ksl_exec_stmts.cpp), and
// formats the run-time errors of KSL. A failing statement ends its procedure with the result -1;
// the statements after it do not run and the caller goes on.
#include <cstdio>

#include "foundation/os/os_stack.h"
#include "ksl/calc/colon_expand.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_exec_stmts.h"
#include "ksl/compiled/ksl_proc_code.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_startup.h"

namespace {

constexpr std::size_t kStatementShown = 1600;
constexpr std::size_t kStatementCut = 1580;
// Calls nest as deep as the stack allows: each level asks for this much room below it, for
// the statements it runs and the native code they call.
constexpr long kStackReserve = 512 * 1024;
// Where the host does not say how large its stack is, a depth that a small stack still holds.
constexpr int kUnsizedNesting = 1000;

int nesting_depth = 0;
// Set when a call went too deep: every procedure of the chain ends, none goes on with the
// value the refused call left.
bool chain_ending = false;

bool too_deep()
{
    long room = os_stack_room(os_stack_here());
    if (room < 0)
        return nesting_depth >= kUnsizedNesting;
    return room < kStackReserve;
}

// The result gets the type the procedure declares before anything runs.
int prepare_result(const KslProc *proc, KslResult *result)
{
    int kind = proc ? proc->kind : 0;
    if (kind & KSL_PROC_STRING) {
        if (result->type != KSL_TYPE_EMPTY && result->type != KSL_TYPE_STRING &&
            result->type != KSL_TYPE_TEXT) {
            ksl_result_set_int(result, SM_MISMATCH);
            return -1;
        }
        *result = KslResult{};
        result->type = KSL_TYPE_STRING;
    } else if (kind & KSL_PROC_DOUBLE) {
        *result = KslResult{};
        result->type = KSL_TYPE_DOUBLE;
    } else {
        ksl_result_set_int(result, 0);
    }
    return 0;
}

// The place of an error: the included module the procedure came from, or the frame's module,
// then the procedure when it is not the module's first.
std::string error_place(const KslFrame *frame)
{
    std::string place = !frame->proc->origin.empty() ? frame->proc->origin : frame->module_name;
    if (frame->proc != frame->module_procs && frame->proc->named)
        place += " (proc " + frame->proc->name + ") ";
    return place;
}

// The text of a run-time error in the running frame's statement (which a frame with a
// procedure has).
std::string error_text(KslFrame *frame, int number, const KslExecContext *ctx)
{
    std::string place = error_place(frame);
    const char *message = sm_msg_get(number);
    std::string text;
    KslStmt *stmt = frame->current;
    if (stmt) {
        std::string keyword = (stmt->type == KSL_MATH || stmt->type == KSL_ASSIGN) ? "" : ksl_stmt_keyword(stmt->type);
        std::string running = ctx && ctx->text ? ctx->text : stmt->text;
        if (running.size() > kStatementShown)
            running.resize(kStatementCut);
        std::string shown = keyword.empty() ? running : keyword + " " + running;
        std::string line = std::to_string(stmt->line);
        const char *errpos = ctx ? ctx->errpos : nullptr;
        std::size_t at = 0;
        if (errpos && ctx->text && errpos >= ctx->text &&
            static_cast<std::size_t>(errpos - ctx->text) <= running.size()) {
            at = static_cast<std::size_t>(errpos - ctx->text) + (keyword.empty() ? 0 : keyword.size() + 1);
            text = ksl_format_message(sm_msg_get(SM_3KSL_ERR),
                                      {message, line, place, shown.substr(0, at), shown.substr(at)});
        } else {
            text = ksl_format_message(sm_msg_get(SM_1KSL_ERR), {message, line, place, shown});
        }
    } else {
        text = ksl_format_message(sm_msg_get(SM_2KSL_ERR), {message, place});
    }
    return text;
}

// Builds and shows the text of a run-time error and ends the procedure.
void format_error(int number, const KslExecContext *ctx)
{
    KslFrame *frame = ksl_current_frame();
    if (number == -1 || !frame || !frame->proc) {
        ksl_unwind();
        return;
    }
    sm_qui_msg(error_text(frame, number, ctx).c_str());
    ksl_unwind();
}

// The context that marks the first place of mark in the current statement.
KslExecContext marked_context(KslFrame *frame, const char *mark)
{
    KslExecContext ctx{};
    if (frame && frame->current && mark && *mark) {
        ctx.text = frame->current->text.c_str();
        std::size_t at = frame->current->text.find(mark);
        if (at != std::string::npos)
            ctx.errpos = ctx.text + at;
    }
    return ctx;
}

// "\/*" in a database statement writes a "/*" that the compiler would have taken for a
// comment: the backslashes go before the statement first runs (once; offsets of the colons
// behind them move with the text).
void unescape_comment_starts(KslStmt *stmt)
{
    if (stmt->comments_unescaped)
        return;
    stmt->comments_unescaped = true;
    std::string &text = stmt->text;
    for (std::size_t at = text.find("\\/*"); at != std::string::npos; at = text.find("\\/*", at)) {
        text.erase(at, 1);
        if (stmt->last_colon > static_cast<short>(at))
            stmt->last_colon--;
        at += 2;
    }
}

} // namespace

bool ksl_chain_ending() { return chain_ending; }

int ksl_exec_nesting() { return nesting_depth; }

void ksl_unwind()
{
    if (KslFrame *frame = ksl_current_frame()) {
        ksl_exec_release_frame(frame);
        frame->current = nullptr;
    }
}

int ksl_exec_error(KslExecContext *ctx, int number)
{
    format_error(number, ctx);
    return -1;
}

int ksl_error_msg(int number, const char *mark)
{
    KslExecContext ctx = marked_context(ksl_current_frame(), mark);
    format_error(number, &ctx);
    return -1;
}

char *ksl_format_error(int number, const char *detail)
{
    KslFrame *frame = ksl_current_frame();
    if (!frame || !frame->proc || !frame->current)
        return nullptr;
    KslExecContext ctx = marked_context(frame, detail);
    return sm_strdup(error_text(frame, number, &ctx).c_str());
}

bool ksl_exec_statement(KslFrame *frame, KslStmt *stmt, KslResult *result, bool close_blocks, bool *jumped)
{
    KslExecContext ctx{};
    ctx.frame = frame;
    ctx.result = result;
    char *expanded = nullptr;
    ctx.text = stmt->text.c_str();
    // An else-if of a chain already taken is skipped unread: its colons are not expanded.
    bool chain_taken = stmt->type == KSL_ELSE_IF && frame->blocks &&
                       frame->blocks->kind == KSL_BLOCK_TAKEN;
    bool database = stmt->type == KSL_SQL || stmt->type == KSL_DBMS;
    if (database)
        unescape_comment_starts(stmt);
    bool checked = false;
    int check_status = 0;
    // The statement's colons expanded into *out; false (the error shown) when they cannot be.
    auto expand_colons = [&](char **out) {
        const char *at = nullptr;
        int status = colon_expand_range(out, ctx.text, frame->context_field, frame->context_occurrence,
                                        stmt->colon_count, stmt->last_colon, &at);
        if (status == 0)
            return true;
        ctx.errpos = at;
        ksl_exec_error(&ctx, status);
        ksl_result_set_int(result, -1);
        return false;
    };
    if (database && sm_db_hook()) {
        checked = true;
        bool keep = false;
        if (stmt->colon_count > 0) {
            char *trial = nullptr;
            if (!expand_colons(&trial))
                return false;
            if (trial) {
                check_status = ksl_dbms_check(trial, &keep);
                if (keep) {
                    expanded = trial;
                    ctx.text = expanded;
                    ctx.expanded = true;
                } else {
                    sm_ffree(trial);
                }
            }
        } else {
            check_status = ksl_dbms_check(ctx.text, &keep);
        }
        if (check_status != 0 || frame->has_return_target) {
            KslResult value;
            value.type = KSL_TYPE_INT;
            value.integer = check_status;
            ksl_store_return_target(frame, value);
        }
    }
    if (stmt->colon_count > 0 && !chain_taken && !expanded) {
        if (!expand_colons(&expanded))
            return false;
        if (expanded) {
            ctx.text = expanded;
            ctx.expanded = true;
        }
    }
    ctx.cursor = sm_skip_space(ctx.text);
    int status = ksl_run_statement(&ctx, stmt->type);
    if (status == 0 && close_blocks && !ctx.handled && frame->current)
        status = ksl_block_end(&ctx);
    if (status != 0) {
        ksl_exec_error(&ctx, status);
        sm_ffree(expanded);
        ksl_result_set_int(result, -1);
        return false;
    }
    sm_ffree(expanded);
    if (checked && check_status != 0) {
        // the database hook's check ends the procedure after the statement it checked
        ksl_result_set_int(result, check_status);
        ksl_unwind();
    }
    *jumped = ctx.jumped;
    return true;
}

int ksl_exec(KslResult *result)
{
    KslFrame *frame = ksl_current_frame();
    if (prepare_result(frame->proc, result) != 0)
        return -1;
    // A procedure that calls itself without end would overflow the program's stack.
    if (chain_ending || too_deep()) {
        if (!chain_ending)
            ksl_exec_error(nullptr, SM_KSL_DEPTH);
        chain_ending = nesting_depth > 0;
        ksl_unwind();
        ksl_result_set_int(result, -1);
        return 0;
    }
    struct Nesting {
        Nesting() { nesting_depth++; }
        ~Nesting()
        {
            if (--nesting_depth == 0)
                chain_ending = false;
        }
    } nesting;
    if (frame->proc && frame->current == frame->proc->statements && !frame->blocks &&
        ksl_proc_code_run(frame, result)) {
        if (chain_ending)
            ksl_result_set_int(result, -1);
        return 0;
    }
    while (KslStmt *stmt = frame->current) {
        if (chain_ending) {
            ksl_unwind();
            ksl_result_set_int(result, -1);
            break;
        }
        bool jumped = false;
        if (!ksl_exec_statement(frame, stmt, result, true, &jumped))
            break;
        if (!jumped && frame->current)
            frame->current = frame->current->next;
        if (!frame->current && frame->blocks) {
            // the statements ran out inside a loop or an if chain
            ksl_exec_release_frame(frame);
            ksl_exec_error(nullptr, SM_EOT);
            ksl_result_set_int(result, -1);
        }
    }
    if (chain_ending)
        ksl_result_set_int(result, -1);
    return 0;
}

int ksl_stop_state(int value)
{
    static int state = -1;
    int before = state;
    if (value != 0)
        state = value;
    return before;
}

extern "C" int sm_set_inksl(int flag)
{
    KslFrame *frame = ksl_current_frame();
    if (!frame)
        return 0;
    int before = (frame->scope & KSL_SCOPE_IN_NATIVE) ? 0 : 1;
    if (flag)
        frame->scope &= static_cast<unsigned char>(~KSL_SCOPE_IN_NATIVE);
    else
        frame->scope |= KSL_SCOPE_IN_NATIVE;
    return before;
}

// ---------------------------------------------------------------------------------------------
// Values

void ksl_result_set_int(KslResult *value, long n)
{
    *value = KslResult{};
    value->type = KSL_TYPE_INT;
    value->integer = n;
}

std::string ksl_format_double(double d);

std::string ksl_result_text(const KslResult &value)
{
    switch (value.type) {
    case KSL_TYPE_INT:
        return std::to_string(value.integer);
    case KSL_TYPE_DOUBLE:
        return ksl_format_double(value.number);
    case KSL_TYPE_TEXT:
    case KSL_TYPE_STRING:
        return value.text;
    default:
        return std::string();
    }
}
