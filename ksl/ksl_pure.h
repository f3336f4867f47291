// Number-only procedures: a compiled procedure whose every statement works on whole numbers in
// its own parameters and "vars" variables (arithmetic, comparisons, for and while loops, if
// chains, returns, calls of procedures of the same kind) runs with its variables kept as numbers
// in slots of its own, without variable records, texts or frames for the calls it makes.
//
// Such a procedure changes nothing outside itself until it returns, so a run that meets anything
// the slots cannot hold exactly as the variables would (a number that is not whole or does not
// fit its variable, an empty variable read, a division by zero, a truth where a number is
// compared, calls nested deeper than the stack surely holds) is dropped whole, and the procedure
// runs again the usual way from its first statement, which then does and shows what it always
// did. A procedure whose runs keep being dropped is no longer tried. ksl_pure_run
// (ksl_proc_ops.h) runs one.
#pragma once

#include <cstdint>

// Turns number-only runs off (false) and on again (true, the default), for tests that compare.
void ksl_pure_enable(bool on);
// How many number-only runs have completed so far.
std::uint64_t ksl_pure_completed();
