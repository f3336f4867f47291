// ksl/ is the script engine: KSL source, its modules, calls and their running, and the
// expression evaluator under them. Its rooms, each with the header that says what it owns:
//   source/    splitting source into procedures and statements, the text scanners (ksl_script.h)
//   modules/   reading and writing modules, includes, loaded, public and screen modules
//              (ksl_module.h)
//   calls/     call texts, frames, arguments, the engine's start-up services, the invoker of
//              installed functions and its prototype path (ksl_call.h)
//   exec/      the statement executor and its handlers, KSL variables, references read and
//              written, the screen manager's slots (ksl_exec.h)
//   compiled/  statements' expressions compiled into trees, procedures into operations
//              (ksl_proc_code.h)
//   slots/     procedures run on typed slots: their program, compiler, texts, runner (ksl_pure.h)
//   calc/      the expression evaluator, its values and conversions, the script constants, the
//              math assignment, colon expansion (calc.h)
//   builtins/  the @-functions, script file I/O, OLE Automation arguments (ksl_automation.h)
// This header declares nothing; include the header of the room you need.
#pragma once
