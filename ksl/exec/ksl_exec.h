// ksl/exec/ owns running statements: the executor and its statement handlers (blocks, values,
// the services of the rest of the system), the KSL variables, the engine's reads and writes of
// references, its way into the evaluator, and the screen manager's services that statements
// use through slots (ksl_screen_slots.h).
//
// The KSL statement executor and the KSL variables.
//
// The executor runs the statement records of the current frame's procedure one by one,
// colon-expanding each text that holds colons and handing it to the handler of its type. A
// failing statement shows its message with the procedure, line and statement, and ends its
// procedure with the result -1; the caller goes on.
//
// Variables live in three stores: a frame's local variables, the module variables of a module
// scope (or of a frame that owns them), and the global store. Each variable is found by a
// 12-bit name hash; a presence bitmap per store says which hashes may be there, so a miss
// usually costs no list walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ksl/calls/ksl_call.h"
#include "vnt/sm_calc.h"

// What an occurrence's text reads as (calc_text_number and ksl_numeric_kind of it), kept until
// the text changes so that a loop does not read the same digits again on every pass.
struct KslVarReading {
    int text_kind = 0;    // calc_text_number's answer; 0 not read yet
    int numeric_kind = 0; // ksl_numeric_kind's answer
    int integer = 0;
    double real = 0.0;
    int decimal_point = 0; // the decimal point it was read with
    // The occurrence holds the digits of the whole number real, not yet written into its text:
    // a number stored in a loop is turned into text only when something reads the text.
    bool text_pending = false;
};

struct KslVar {
    KslVar *next = nullptr;
    int length = 255; // characters per occurrence, 1 to 255
    int flags = 1;
    int hash = 0;
    // One text per occurrence, at most length characters; an occurrence whose reading has
    // text_pending gets its text on the first read (ksl_var_get, ksl_var_read).
    mutable std::vector<std::string> values;
    std::string name;
    // Parallel to values, grown when first asked; every store of a text forgets its entry.
    mutable std::vector<KslVarReading> readings;
};

// An open loop or if/else chain on a frame's block stack, newest on top.
struct KslBlock {
    KslBlock *next = nullptr;
    int kind = 0;  // KSL_BLOCK_...
    int level = 0; // the frame's brace level when it opened
    double step = 1.0;
    bool has_variable = false;
    RefSpec variable{}; // the loop variable of a for loop
    KslStmt *return_point = nullptr;
    // The frame variable the loop variable was last found as, while no variable came or went.
    const KslFrame *found_frame = nullptr;
    std::uint64_t found_generation = 0;
    KslVar *found = nullptr;
    int found_occurrence = 0;
};
#define KSL_BLOCK_FOR 1
#define KSL_BLOCK_WHILE 2
#define KSL_BLOCK_TAKEN 6
#define KSL_BLOCK_ELSE_TAKEN 7
#define KSL_BLOCK_NOT_TAKEN 8

#define KSL_VAR_MAX_LENGTH 255
#define KSL_VAR_MAX_BYTES 8388607L

// Lookup modes
#define KSL_VAR_FRAME 1  // the frame's local, then module variables
#define KSL_VAR_GLOBAL 2 // the global store

int ksl_var_hash(const char *name);
// The variable of a name in the current frame's scopes (mode 1) or the global store (mode 2).
KslVar *ksl_var_lookup(KslFrame *frame, const std::string &name, int mode, bool first_scope_only);
// The same for a name given as a C string (no copy is made).
KslVar *ksl_var_lookup_name(KslFrame *frame, const char *name, int mode = KSL_VAR_FRAME,
                            bool first_scope_only = false);
// A number that changes whenever a variable is made, replaced or freed: a variable found by name
// stays the one the name finds while it and the scope flags of the frame are unchanged.
std::uint64_t ksl_var_generation();
// What a lookup of a name in the frame depends on (its own variables, the module and global
// ones): a value that grows whenever any of them came or went, so a lookup kept with it holds
// while it is the same. Unlike ksl_var_generation, other frames' variables leave it alone.
std::uint64_t ksl_var_scope_generation(const KslFrame *frame);
// A fresh stamp for a frame taken for a call (KslFrame::vars_stamp).
void ksl_var_new_frame_stamp(KslFrame *frame);
// Local, module, then global: the variable a name in an expression denotes.
KslVar *ksl_var_find(const std::string &name);
// Creates a variable (an existing one of the name in that store is replaced): 0 or a message.
int ksl_var_create(KslFrame *frame, bool global, const std::string &name, int length,
                   int occurrences, KslVar **out);
// The same with the name's hash (ksl_var_hash) already known.
int ksl_var_create_hashed(KslFrame *frame, bool global, const std::string &name, int hash, int length,
                          int occurrences, KslVar **out);
// Occurrence i from 1; an occurrence past the end reads as "".
const std::string &ksl_var_get(const KslVar *var, int occurrence);
// Stores a text, cut to the variable's length: 0, or -1 for an occurrence outside the variable.
int ksl_var_put(KslVar *var, int occurrence, const std::string &text);
// The reading of occurrence i (from 1, inside the variable) as the evaluator reads its text.
const KslVarReading &ksl_var_reading(const KslVar *var, int occurrence);
// Writes the pending digits of an occurrence into its text (see KslVarReading).
void ksl_var_write_pending(const KslVar *var, std::size_t at);
inline void ksl_var_settle_text(const KslVar *var, int occurrence)
{
    // every read of a text asks: the answer is most often no
    auto at = static_cast<std::size_t>(occurrence) - 1;
    if (occurrence >= 1 && at < var->readings.size() && var->readings[at].text_pending)
        ksl_var_write_pending(var, at);
}
// The kept reading of occurrence i (from 1) while it is good for the decimal point; null when
// ksl_var_reading must read the text again.
inline const KslVarReading *ksl_var_kept_reading(const KslVar *var, int occurrence, int decimal_point)
{
    auto at = static_cast<std::size_t>(occurrence) - 1;
    if (at >= var->readings.size())
        return nullptr;
    const KslVarReading &reading = var->readings[at];
    return reading.text_kind != 0 && reading.decimal_point == decimal_point ? &reading : nullptr;
}
// The digits of a whole number as the math assignment writes them ("-" and no leading zero), at
// most that many: true with the number.
bool ksl_whole_digits(std::string_view text, std::size_t most, long long *n);
// Stores an argument's text as ksl_var_put does; a text that is the digits of a whole number
// gets that number's reading at once (ksl_var_note_whole).
void ksl_var_put_argument(KslVar *var, int occurrence, const std::string &text);
// Forgets the reading of an occurrence whose text changed.
void ksl_var_forget_reading(const KslVar *var, int occurrence);
// Notes the reading of an occurrence that now holds exactly the digits of n: what
// calc_text_number answers for them, without reading them again.
void ksl_var_note_whole(const KslVar *var, int occurrence, long long n);
void ksl_free_vars(KslVar *vars);
// A frame's variables taken away whole (the frame has none left), as ksl_free_frame_vars
// would free them: the list, in its order.
KslVar *ksl_take_frame_vars(KslFrame *frame);
// Gives a frame without variables the list as its own, each variable reset to what
// ksl_var_create made of it (texts empty, nothing read), as if made in the list's order; the
// hashes of the list are distinct.
void ksl_give_frame_vars(KslFrame *frame, KslVar *vars);
// Frees a frame's own variables (they are module or global ones to no other frame).
void ksl_free_frame_vars(KslFrame *frame);
// False when no variable of the hash exists in the global store nor among the frame's local and
// module variables (a frame may be null); true when one may.
bool ksl_var_hash_present(KslFrame *frame, int hash);

// Runs the current frame's statements until the procedure ends: 0, or -1 when it cannot start
// (a string procedure asked for another result type; the number is in result).
int ksl_exec(KslResult *result);
// How many runs of ksl_exec are open now, the running one included.
int ksl_exec_nesting();
// Ends the running procedure after the current statement.
void ksl_unwind();
// True while a call chain is being ended because a call nested deeper than the stack allows:
// whatever called KSL in the chain stops too rather than use the value the call left.
bool ksl_chain_ending();
// Shows a run-time error for the current frame, marking the first occurrence of mark in the
// statement; ends the procedure. Returns -1.
int ksl_error_msg(int number, const char *mark);
// The same text, not shown and the procedure left running, as a new text (sm_ffree); null when
// no statement runs.
char *ksl_format_error(int number, const char *detail);
// The KSL stop state: answers it, and sets it when value is not 0. It starts at -1.
int ksl_stop_state(int value);
// Releases the executor state a frame holds (its open blocks).
void ksl_exec_release_frame(KslFrame *frame);

// The evaluator's resolver of what the engine knows: KSL variables, script constants and calls.
// ksl_eval_expr installs it on first use when no resolver is installed; a resolver that also
// knows fields passes names it does not know on to this one.
struct CalcResolver;
const CalcResolver *ksl_reference_resolver();

// Value helpers shared by the evaluator bridge and the call machinery.
std::string ksl_result_text(const KslResult &value);
// Converts to an integer, a double or a string in place: 0 or a message number.
int ksl_result_convert(KslResult *value, int type);
void ksl_result_set_int(KslResult *value, long n);
