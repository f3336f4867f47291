// Compiled statements: the expressions of the common statements (assignments, conditions,
// returns) parsed once into a small tree kept with the statement record, and run on plain
// values when every name in them is a variable of the running frame.
//
// The compiled form is only a short cut: a statement outside the simple forms, or a run that
// meets anything the tree does not decide alone (a name that is no frame variable, a text that
// is no number where one is wanted, an error), is left to the full evaluator, which then runs
// the statement as it always has. Nothing is changed before a short cut is sure to finish, so
// the full path never sees a half-run statement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ksl/calls/ksl_engine.h"
#include "vnt/sm_calc.h" // KslValue

struct KslFastCode;
struct KslFrame;
struct KslStmt;
struct KslVar;

// Runs a math assignment whose text (behind the keyword, blanks skipped) is text: true when it
// ran; false when the full evaluator must run it. A statement that called a procedure cannot
// be run again: when it fails after that, it answers true with the message in *failed (and
// the place in the text in *errpos); *failed is 0 otherwise.
bool ksl_fast_assign(KslStmt *stmt, const char *text, int *failed, const char **errpos);
// Evaluates the expression that is the whole of text into *out as ksl_eval_expr would for the
// wanted type: true when done (or failed after a call, as above); false when the full
// evaluator must run it.
bool ksl_fast_expr(KslStmt *stmt, const char *text, int want, KslResult *out, int *failed,
                   const char **errpos);
// The compiled form of a statement text, for a caller that keeps it with the statement (a
// compiled procedure, whose statement texts do not change): null when the text has none.
std::shared_ptr<KslFastCode> ksl_fast_code(KslStmt *stmt, const char *text, bool assignment);
// ksl_fast_assign and ksl_fast_expr on a kept compiled form of text.
bool ksl_fast_assign_code(const KslFastCode *code, const char *text, int *failed, const char **errpos);
bool ksl_fast_expr_code(const KslFastCode *code, const char *text, int want, KslResult *out, int *failed,
                        const char **errpos);
// The math assignment's store of a value into a variable (a frame's, found as the field
// reference finds it) with the number format written before the target ("%.2f"; empty for
// none): true when stored as that store would; false, with nothing written, for what the store
// itself must decide or report.
bool ksl_fast_store_variable(KslVar *var, int occurrence, const KslValue &value, const std::string &format);
// Turns the short cuts off (false) and on again (true, the default): with them off every
// statement runs through the full evaluator, which tests compare the short cuts with.
void ksl_fast_enable(bool on);
// Whether the short cuts may run now: on, and the engine's own reference resolver installed.
bool ksl_fast_ready();

// Simple short cuts for compiled procedures: a statement whose compiled tree is arithmetic and
// comparisons over numbers alone (literals, frame variables that hold numbers and @length of
// them, no calls), or an assignment of a join of frame variables and quoted texts.
// The compiled form of such a statement (an assignment, or an expression), which the caller
// keeps for the runs below; null when the statement is not of that form.
std::shared_ptr<KslFastCode> ksl_fast_simple_code(KslStmt *stmt, const char *text, bool assignment);
// What the simple short cuts depend on besides their statement: the frame, the decimal point,
// the variables' generation, the decimal places setting. Nothing a short cut does changes them,
// so a caller keeps one context for a run of short cuts and clears ready when it runs anything
// else; a short cut takes it afresh when it is not ready.
struct KslSimpleContext {
    bool ready = false;
    bool usable = false;
    KslFrame *frame = nullptr;
    int decimal_point = 0;
    std::uint64_t generation = 0;
    bool native = false;
    int places = 0;
};
// Runs an assignment of such a form (a join, or a whole number): true when it ran; false to run
// it the usual way (nothing was changed).
bool ksl_fast_simple_assign(KslFastCode *code, KslSimpleContext *context);
// A condition of such a form that is a comparison: 1 or 0; -1 to decide it the usual way.
int ksl_fast_simple_truth(KslFastCode *code, KslSimpleContext *context);
// The same for a condition that is the variable var (occurrence 1, just stored by a loop's
// step) compared with a number: 1 or 0; -1 when the condition is of another form.
int ksl_fast_loop_truth(KslFastCode *code, const KslVar *var, int occurrence, KslSimpleContext *context);
// Whether a simple short cut's condition is of that form (a variable against a number).
bool ksl_fast_loop_form(const KslFastCode *code);
