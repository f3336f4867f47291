// ksl/compiled/ owns compiled code: the expressions of the common statements parsed once into
// trees (ksl_fast.h, ksl_fast_tree.h) and procedures turned into operations with jumps (this
// header, ksl_proc_ops.h).
//
// Procedures run as compiled code: the statement list of a procedure turned, on its first run,
// into a list of operations with the loops, if chains, breaks and nexts resolved to jumps, so
// that the executor neither walks a block stack nor looks for the end of a body on every pass.
//
// Only procedures written in the plain structured forms are compiled: a for, while or if whose
// body is one statement or a braced run, with conditions that hold no colons, and none of the
// statements that load or unload modules. Every other statement still runs through the
// executor's own statement path (colon expansion, the database hook, its handler, its error
// message), one at a time, so a compiled procedure does and shows exactly what it did before.
#pragma once

#include "ksl/calls/ksl_call.h"

struct KslProcCode;

// Runs the frame's procedure from its first statement as compiled code: true when it ran (the
// result is set, errors shown as the executor shows them); false when the procedure is not in
// the compiled forms, and the executor runs it statement by statement.
bool ksl_proc_code_run(KslFrame *frame, KslResult *result);
// Takes over a returned frame's variables when they are just what its procedure's opening
// declarations made, for the procedure's next frame: true when it did (the frame has none left).
bool ksl_proc_code_keep_locals(KslFrame *frame);
