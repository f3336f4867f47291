// What the screen model asks of the script engine: running installed functions and the script
// texts of screens and fields, a field's calculation statements, the script variables that
// field references read and write, and colon expansion. The engine sits above the model and
// fills these slots when it starts; with a slot empty the model behaves as without scripts
// (nothing runs, no variable is found, no text is expanded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vnt/sm_install.h"

// The argument block that kinds 4, 12, 15, 29 and 30 receive: consecutive words holding
// integers or pointers (w1 of a field function is its field text).
struct KslArgBlock {
    std::intptr_t word[5];
};

// A script variable of the engine, only handed back to it.
struct KslVar;

struct ScreenScriptSlots {
    // An installed function, or the script procedure of its name (invoke_installed_fn).
    int (*invoke)(int kind, FuncEntry *entry, int a, const void *b);
    // Attaches the current screen's module from its edit list (ksl_screen_module).
    int (*screen_module)(const unsigned char *edits, std::size_t size);
    // A field's attached script text run as its function (ksl_run_field_text).
    int (*field_text)(const unsigned char *edits, std::size_t size, int field, const char *text,
                      int occurrence, int flags);
    // A field's calculation statements, field references read through the engine's
    // resolver (calc_assign): 0 or a message number.
    int (*field_calc)(int field, int occurrence, const char *statements);
    // The variable of that name: the current frame's (local, then module) or the global one.
    KslVar *(*var_find)(const char *name, bool in_frame);
    const std::string &(*var_get)(const KslVar *var, int occurrence);
    int (*var_put)(KslVar *var, int occurrence, const std::string &text);
    // The variable's occurrences (its values) and length.
    int (*var_occurrences)(const KslVar *var);
    int (*var_length)(const KslVar *var);
    // Colon expansion of a text (colon_expand).
    int (*colon_expand)(char **out, const char *text, int field, int occurrence, int count, int start);
    // A call text run as a KSL call with an integer result (ksl_call_text): 0 with the integer
    // in *value, non-zero when the call failed.
    int (*call_text)(const char *text, int *value);
};

// Fills the slots (a copy is kept); answers the slots filled before.
ScreenScriptSlots screen_script_slots_install(const ScreenScriptSlots &slots);

// The calls through the slots, each answering as without scripts when its slot is empty: 0,
// null, an empty text, -1 for a store.
int script_invoke(int kind, FuncEntry *entry, int a, const void *b);
int script_screen_module(const unsigned char *edits, std::size_t size);
int script_field_text(const unsigned char *edits, std::size_t size, int field, const char *text,
                      int occurrence, int flags);
int script_field_calc(int field, int occurrence, const char *statements);
KslVar *script_var_find(const char *name, bool in_frame);
const std::string &script_var_get(const KslVar *var, int occurrence);
int script_var_put(KslVar *var, int occurrence, const std::string &text);
int script_var_occurrences(const KslVar *var);
int script_var_length(const KslVar *var);
// *out gets a new text (free with sm_ffree) or null when nothing changed: 0 or a message number.
int script_colon_expand(char **out, const char *text, int field, int occurrence, int count, int start);
// Non-zero (the call failed) when the slot is empty.
int script_call_text(const char *text, int *value);
