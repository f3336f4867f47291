// The expression evaluator behind the script engine's value records.
#pragma once

#include "ksl/calc.h"
#include "ksl/ksl_engine.h"

// The resolver that reads KSL variables and script constants and calls installed functions and
// KSL procedures; a screen-aware resolver may wrap it.
const CalcResolver *calc_ksl_resolver(void);
// Evaluates the expression at *cursor in the running frame's field context, asking for a type
// (0 any value, 8 a string, 16 an integer, 2 a double): 0 with the value in out and the cursor
// behind the expression, else a message number with *errpos at the offending position. Uses
// the installed resolver, or calc_ksl_resolver when none is installed.
int calc_ksl_eval(KslResult *out, int want, const char **cursor, const char **errpos);
