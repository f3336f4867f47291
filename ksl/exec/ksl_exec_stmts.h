// The statement handlers of the executor: one per statement type, called with the context of
// the running statement. A handler answers 0 or a message number, which the executor shows
// with the statement; it may point errpos into the text first to mark the offending place.
#pragma once

#include "ksl/exec/ksl_exec.h"

struct KslFastCode;

struct KslExecContext {
    KslFrame *frame = nullptr;
    KslResult *result = nullptr;
    const char *text = nullptr;   // the statement text being run (the expanded copy if any)
    const char *errpos = nullptr; // the offending position inside text, or null
    const char *cursor = nullptr; // the text behind the keyword, leading blanks skipped
    bool jumped = false;          // the handler set the next statement itself
    bool handled = false;         // the handler dealt with the block stack itself
    bool expanded = false;        // text is the colon-expanded copy
};

// Runs one statement: 0 or a message number.
int ksl_run_statement(KslExecContext *ctx, int type);
// Runs one statement as the executor does: colon expansion, the database hook's check, the
// handler, and the error shown. False when the procedure stops on an error (the result is then
// -1). close_blocks: the finished blocks close after it; *jumped: the handler set the next
// statement itself.
bool ksl_exec_statement(KslFrame *frame, KslStmt *stmt, KslResult *result, bool close_blocks, bool *jumped);
// Shows a run-time error for the context and ends the procedure; returns -1.
int ksl_exec_error(KslExecContext *ctx, int number);

// Control blocks (ksl_exec_blocks.cpp).
// Closes the finished blocks at the frame's brace level after a statement: a loop goes back to
// its while statement, an if chain stays open for an else that follows. 0 or a message number.
int ksl_block_end(KslExecContext *ctx);
// Steps over the body that follows the current statement; the current statement becomes the
// last one skipped. 0, SM_RCURLY or SM_EOT.
int ksl_skip_body(KslFrame *frame);
int ksl_stmt_for(KslExecContext *ctx);
// A for statement's variable and start value: the variable is set, and noted in block. 0 or a
// message number.
int ksl_for_start(KslExecContext *ctx, KslBlock *block);
// A step statement's value: 0 or a message number.
int ksl_step_value(KslExecContext *ctx, double *step);
// Moves a for loop's variable on by its step (nothing for a while loop): 0 or a message number.
int ksl_loop_advance(const KslFrame *frame, KslBlock *block);
// The condition at the cursor: 1 true, 0 false, or a message number. code: the condition's
// compiled form when the caller keeps it.
int ksl_condition(KslExecContext *ctx, const KslFastCode *code = nullptr);
int ksl_stmt_step(KslExecContext *ctx);
int ksl_stmt_while(KslExecContext *ctx);
int ksl_stmt_if(KslExecContext *ctx);
int ksl_stmt_else_if(KslExecContext *ctx);
int ksl_stmt_else(KslExecContext *ctx);
int ksl_stmt_break(KslExecContext *ctx);
int ksl_stmt_next(KslExecContext *ctx);

// Statements over values (ksl_exec_values.cpp).
int ksl_stmt_cat(KslExecContext *ctx);
int ksl_stmt_length(KslExecContext *ctx);
int ksl_stmt_retvar(KslExecContext *ctx);
int ksl_stmt_atch(KslExecContext *ctx);
// Stores a call's result in the frame's return target when one is set: 0 or a message number.
int ksl_store_return_target(KslFrame *frame, const KslResult &value);
// The values written behind "cat" and "length", joined: 0, SM_NOARGS or SM_FNUM (errpos set).
int ksl_cat_values(const char *text, std::string *out, const char **errpos, std::size_t limit);

// Messages, commands, database, reports, bundles and transaction monitors
// (ksl_exec_service.cpp): the handlers of those statement types.
int ksl_run_service_statement(KslExecContext *ctx, int type);
// Hands a statement to the transaction monitor under its code: nothing while a screen is being
// designed, SM_TPI_NOT_INST without the middleware hook, else the answer goes to the return
// target; a positive answer ends the procedure with it, a negative one is the error returned.
int ksl_tp_forward(KslExecContext *ctx, int code, const char *text);
// The database hook's check before an "sql" or "dbms" statement runs, with the text it will
// run on: the status of the check (0 when no hook is installed); *keep_expanded is set when
// the statement is to run on exactly the text the hook saw.
int ksl_dbms_check(const char *text, bool *keep_expanded);
