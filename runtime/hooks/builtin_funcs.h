// The runtime's own script-callable functions (function list 20, installed by start-up): the
// table with its row count, and forgetting that it was installed (sm_install_forget_all tells
// it through the base's forget slot, so the next start-up installs it again).
#pragma once

#include "vnt/sm_install.h"

// Rows of the table by result kind: the prototype and the C function.
#define STR_FN(prototype, function) \
    {prototype, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS | SM_FN_STRING, 0, 0}
#define DBL_FN(prototype, function) \
    {prototype, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS | SM_FN_DOUBLE, 0, 0}
#define VOID_FN(prototype, function) \
    {prototype, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS | SM_FN_VOID, 0, 0}
#define INT_FN(prototype, function) {prototype, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}

const FuncEntry *hooks_lib_function_table(int *count);
// The rows of the table kept in script_functions.cpp and in bridge_functions.cpp, and their
// counts.
const FuncEntry *hooks_lib_function_rows(int *count);
const FuncEntry *hooks_bridge_function_rows(int *count);
void hooks_lib_functions_forget();
