// ksl/slots/ owns the typed-slot engine: the program a procedure becomes (ksl_slots.h), its
// compiler, its text rules (ksl_slot_text.h) and its runner.
//
// Procedures run on typed slots: a compiled procedure whose every statement works on its own
// parameters and "vars" variables (assignments, formatted math, cat, comparisons, for and while
// loops, if chains, returns, calls of procedures of the same kind, with numbers and texts alike)
// runs with its variables kept in slots of its own, without variable records, and the calls it
// makes bind their arguments straight into the called procedure's slots, without frames or
// argument texts. A slot holds a whole number (its digits are the variable's text) or a text as
// the variable reads it; a number becomes a text, and a text a number, only where an operation
// wants the other kind, by the evaluator's own conversions. The records are in ksl_slots.h, the
// compiler in ksl_slot_compile.cpp, the text rules in ksl_slot_text.cpp, the runner in
// ksl_pure.cpp.
//
// Such a procedure changes nothing outside itself until it returns, so a run that meets anything
// the slots cannot do exactly as the statements would (an error the statements report, an
// argument past the room of a call, a loop variable that is no whole number, calls nested deeper
// than the stack surely holds) is dropped whole, and the procedure runs again the usual way from
// its first statement, which then does and shows what it always did. A procedure whose runs keep
// being dropped is no longer tried. ksl_pure_run (ksl_proc_ops.h) runs one.
#pragma once

#include <cstdint>

// Turns slot runs off (false) and on again (true, the default), for tests that compare.
void ksl_pure_enable(bool on);
// How many slot runs have completed so far, and how many were dropped.
std::uint64_t ksl_pure_completed();
std::uint64_t ksl_pure_dropped();
