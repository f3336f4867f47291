// The statement handlers of the executor: one per statement type, called with the context of
// the running statement. A handler answers 0 or a message number, which the executor shows
// with the statement; it may point errpos into the text first to mark the offending place.
#pragma once

#include "ksl/ksl_exec.h"

struct KslExecContext {
    KslFrame *frame = nullptr;
    KslResult *result = nullptr;
    const char *text = nullptr;   // the statement text being run (the expanded copy if any)
    const char *errpos = nullptr; // the offending position inside text, or null
    const char *cursor = nullptr; // the text behind the keyword, leading blanks skipped
    bool jumped = false;          // the handler set the next statement itself
    bool expanded = false;        // text is the colon-expanded copy
};

// Runs one statement: 0 or a message number.
int ksl_run_statement(KslExecContext *ctx, int type);
// Shows a run-time error for the context and ends the procedure; returns -1.
int ksl_exec_error(KslExecContext *ctx, int number);
