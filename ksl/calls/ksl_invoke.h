// The installed-function invoker: calls an installed native function with the argument
// convention of its hook or list kind, or runs the KSL procedure of the same name when no
// native function is installed. Every hook and function-list call of the screen manager goes
// through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ksl/calls/ksl_engine.h"
#include "foundation/hooks/find_function.h"
#include "screen/rules/script_slots.h"

// KslArgBlock, the argument block of kinds 4, 12, 15, 29 and 30, is the screen model's
// (screen/rules/script_slots.h), whose slots this engine fills.

// The function's integer result (a string or double result stays in the result slots and 0 is
// answered); 0 when nothing was called; -1 on failure.
int invoke_installed_fn(int kind, FuncEntry *entry, int a, const void *b);
// Invokes and answers the string result slot ("" for an entry with SM_FN_VOID).
const char *invoke_installed_fn_str(int kind, FuncEntry *entry, int a, const void *b);
// Invokes and answers the double result slot (0.0 for an entry with SM_FN_VOID).
double invoke_installed_fn_dbl(int kind, FuncEntry *entry, int a, const void *b);

// The prototype path: calls a native entry whose mask gives its argument types with the
// arguments written in the call text (from args_at on).
int invoke_proto_fn(FuncEntry *entry, const char *call_text, const char *args_at);
// Calls a native entry with evaluated values and stores its result: 0, or -1 (SM_MALLOC in
// result) when a string result cannot be kept.
int ksl_call_native_values(const FuncEntry *entry, std::vector<KslResult> &args, KslResult *result);

// The function name of the latest invocation (at most 31 characters), for messages.
const char *ksl_invoked_name();
// The result slots of the latest native call with a string or double result.
const std::string &ksl_string_slot();
double ksl_double_slot();

// Fills the screen model's script slots with this engine's calls; the engine does so as it is
// linked, before anything runs.
void ksl_fill_screen_slots();
