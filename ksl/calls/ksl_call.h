// ksl/calls/ owns calls: call texts, procedure lookup, frames and their arguments, the engine's
// start-up services and call values (ksl_engine.h), the invoker of installed functions with
// its prototype path (ksl_invoke.h), and the calls that fill the screen model's script slots.
//
// The door into KSL: call texts, procedure lookup, call frames and their arguments, and the
// error reports of running KSL.
//
// One KslFrame per active call, linked to its caller; the newest is the current frame. A frame
// holds one use of the module entry it runs in, so a module unloaded while it runs stays until
// its last frame is popped (ksl_pop_frame frees it then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksl/calls/ksl_engine.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_calc.h"

struct KslVar;
struct KslBlock;

// Presence bitmap of variable name hashes: 256 bits.
#define KSL_VAR_BITMAP_BYTES 32

// The module variables and procedures of a screen or public module.
struct KslModuleScope {
    KslProc *procs = nullptr;
    unsigned char bitmap[KSL_VAR_BITMAP_BYTES] = {};
    KslVar *vars = nullptr;
};

// An entry of the loaded, public or screen-module list.
struct KslModule {
    KslModule *next = nullptr;
    KslProc *procs = nullptr;        // loaded module: its procedures
    KslModuleScope *scope = nullptr; // public and screen modules: their scope record
    unsigned short use = 0;          // low 15 bits: frames running in it; 0x8000 kept explicitly
    std::string name;
    int list = 0; // which list holds it (KSL_LIST_...)
};
#define KSL_MODULE_KEPT 0x8000
#define KSL_LIST_LOADED 1
#define KSL_LIST_PUBLIC 2
#define KSL_LIST_SCREEN 3

// Scope flags of a frame
#define KSL_SCOPE_OWN_VARS 0x1
#define KSL_SCOPE_SCREEN 0x2
#define KSL_SCOPE_EXPLICIT 0x4
#define KSL_SCOPE_PUBLIC 0x8
#define KSL_SCOPE_IN_NATIVE 0x10

#define KSL_MAX_ARGS 20
#define KSL_ARG_BYTES 2048
#define KSL_NAME_MAX 80
#define KSL_NO_FLAGS 4 // the context flags of a frame that nothing set

// A returned frame is kept for the next call and reset field by field (retire_frame in
// ksl_call.cpp): a field added here is reset there too.
struct KslFrame {
    KslFrame *caller = nullptr;
    short context_field = 0;
    short context_occurrence = 0;
    unsigned char context_flags = KSL_NO_FLAGS;
    unsigned char scope = 0;
    KslProc *module_procs = nullptr; // the procedure list of the module the procedure is in
    KslProc *proc = nullptr;
    KslStmt *current = nullptr;
    std::vector<std::string> args;
    short block_level = 0;
    KslBlock *blocks = nullptr;
    unsigned char local_bitmap[KSL_VAR_BITMAP_BYTES] = {};
    KslVar *locals = nullptr;
    unsigned char *module_bitmap = nullptr;
    KslVar **module_vars = nullptr;
    KslModule *module_entry = nullptr;
    unsigned char own_bitmap[KSL_VAR_BITMAP_BYTES] = {};
    KslVar *own_vars = nullptr;
    std::string module_name;
    bool has_return_target = false; // "retvar": call results also go to return_target
    RefSpec return_target{};
    // Changes (to a value never used before) whenever the frame's own variables come or go,
    // and when the frame is taken for another call: with the module variables' generation it
    // tells a lookup in this frame kept from before whether it still holds.
    std::uint64_t vars_stamp = 0;
    // vars_stamp just after the procedure's opening declarations made the frame's variables
    // (0: they did not): the same at the end, nothing else came or went, and the variables are
    // kept for the procedure's next frame.
    std::uint64_t prologue_stamp = 0;
};

// What a lookup found, and what the next frame gets from it.
struct KslLookup {
    KslProc *proc = nullptr;         // the procedure, or the module's first one
    KslProc *module_procs = nullptr; // the list it belongs to
    int scope = 0;
    KslModule *entry = nullptr; // the module entry whose use the frame takes
    KslModuleScope *module_scope = nullptr; // module variables of scopes 2 and 8
    std::string module_name;
    const char *rest = nullptr; // the text behind the name in the call text
};

// The current frame, null outside KSL.
KslFrame *ksl_current_frame();
// True while a frame runs KSL (it is not marked as running a native function).
bool ksl_executing();

// ksl_call flags
#define KSL_CALL_QUIET_MISSING 0x1 // a missing procedure or module is returned, not reported

int ksl_call(const char *text, KslResult *result, int flags, int field, int occurrence,
             int context_flags, const KslLookup *found);
// Whether the last ksl_call to end could not run at all: its procedure, or the module of that
// name, was not found (a missing or damaged script), as against a procedure that ran and failed.
bool ksl_last_call_missing();
int ksl_call_text(const char *text, KslResult *result);
int ksl_call_flags(const char *text, KslResult *result, int flags);
// A handler's call: the procedure named at the start of text gets the words of the text behind
// the name (ksl_split_words) as its argument values, whatever its parameters are written like,
// and nothing in the text is colon-expanded. 0 when it ran; -1 otherwise, with *missing true
// when no procedure or module has the name (the number in result).
int ksl_call_words(const char *text, KslResult *result, bool *missing);
// Calls with arguments already evaluated (the evaluator's calls of KSL procedures).
int ksl_call_with_values(const char *text, const std::vector<std::string> &values,
                         KslResult *result, int flags);
// The procedure a call from the running frame finds first: a procedure of the frame's own
// module of that name; null when the frame has none of the name (the full lookup then decides).
KslProc *ksl_module_proc(const char *name);
// Calls a procedure ksl_module_proc found, with arguments already evaluated, as
// ksl_call_with_values would call it.
int ksl_call_module_proc(KslProc *proc, const std::vector<std::string> &values, KslResult *result);
// The same, taking the argument texts over (values is left empty).
int ksl_call_module_proc_taking(KslProc *proc, std::vector<std::string> &&values, KslResult *result);
// An empty vector for a call's argument texts, with the buffers of an earlier call's.
std::vector<std::string> ksl_arg_texts();

// What a call site of a compiled expression found for its name, kept while what it depends on
// stays: the procedure list of the running module (freed lists change ksl_procs_generation) and
// the installed functions. Variables and fields of the name are looked for on every call.
struct KslCallSite {
    KslProc *module_procs = nullptr; // the list the procedure was sought in
    KslProc *proc = nullptr;         // what was found there, or null
    unsigned long long procs_generation = 0;
    std::uint64_t functions_generation = 0; // when the installed functions were asked
    bool native = false;                    // an installed native control function has the name
    int hash = -1;                          // the name's variable hash, once known
};
// True when a call by the name does not go to a KSL procedure: the name denotes a field or a
// variable for the occurrence (ksl_ref_names_data), or an installed native control function.
bool ksl_call_site_elsewhere(KslCallSite *site, const RefSpec *callee, const char *name, int occurrence);
// ksl_module_proc(name), remembered in the site.
KslProc *ksl_call_site_proc(KslCallSite *site, const char *name);

// A parameter list (or a "vars" list) read once: names with literal lengths and occurrences.
struct KslParamList {
    struct Param {
        std::string name;
        int hash = 0;
        int length = 0;
        int occurrences = 0;
    };
    const KslStmt *stmt = nullptr;
    const char *text = nullptr; // where in the statement's text it was read from
    bool usable = false;
    std::vector<Param> params;
};
// The declarations of a parameter list or "vars" statement text as the statement reads them;
// not usable when a part is no literal or the statement would fail (it then reports it).
std::shared_ptr<const KslParamList> ksl_read_declarations(const KslStmt *stmt, const char *text);

// Binds the arguments of a frame to the procedure's parameter list as the statement of the
// list would (text is its text, blanks skipped, not colon-expanded): true with *status (0 or a
// message) when done; false when the statement must run as written (a length or number of
// occurrences computed from an expression, or a list that does not read).
bool ksl_bind_param_list(KslFrame *frame, const KslStmt *stmt, const char *text, int *status);
// A KSL procedure standing in for an installed function of a kind (conventions of the invoker).
struct KslArgBlock;
int ksl_call_installed_or_proc(int kind, const char *name, int a, const void *b);
// A control function (list 17) when a native one is installed, else a KSL call that does not
// report a missing procedure; the result by the native entry's options.
int ksl_call_by_name(const char *text, KslResult *result);
// A field's or grid's attached KSL text (its edit list), read into a module for the one call and
// run as the field's or grid's function: the integer result, or -1.
int ksl_run_field_text(const unsigned char *edits, std::size_t size, int field, const char *text,
                       int occurrence, int flags);
int ksl_run_grid_text(const unsigned char *edits, std::size_t size, int field, int occurrence, int flags);
// Field, grid and tab-card functions: push a frame with the function's context and arguments.
int ksl_call_field_fn(const KslLookup &found, int field, const char *text, int occurrence, int flags);
int ksl_call_grid_fn(const KslLookup &found, int field, int occurrence, int flags);
int ksl_call_list30_fn(const KslLookup &found, int field, int card, int flags);

// Looks a procedure up by the name at the start of text: 0 or a message number.
int ksl_find_proc(const char *text, bool no_show, bool plain_form, KslLookup *found);
// The name at the start of text (quoted or plain, at most 80 characters) and the text behind it.
const char *ksl_split_proc_name(const char *text, std::string *name);

KslFrame *ksl_push_frame(const KslLookup &found);
void ksl_pop_frame(KslFrame *frame);
// Work done in a screen's script context outside any call (the values of a screen's presentation
// attributes): a fresh frame, no caller, over the module scope given (null: none), made current;
// the frame it replaced is kept in *saved. The pop makes *saved current again.
KslFrame *ksl_push_context_frame(KslModuleScope *scope, KslFrame **saved);
void ksl_pop_context_frame(KslFrame *frame, KslFrame *saved);
int ksl_run_frame(KslFrame *frame, KslResult *result);
// Appends an argument to the frame being prepared: 0, or SM_EOL when it does not fit.
int ksl_push_arg(KslFrame *frame, const std::string &text);
int ksl_eval_args(KslFrame *frame, const char *text);
int ksl_split_args(KslFrame *frame, const char *text);
// The words of an argument text as ksl_split_args takes them (blank or comma separated, quoted
// with "", '' or ``, a backslash taking the next character as it is; at most twenty): 0, or
// SM_QUOTE for a quote left open (the words before it are kept).
int ksl_split_words(const char *text, std::vector<std::string> *words);

// The module name that messages name, and the flag that reports errors outside a frame (KSL
// runs for an installed function or a module load).
const std::string &ksl_message_module();
void ksl_set_message_module(const std::string &name);
bool ksl_installed_call();
void ksl_set_installed_call(bool on);

// Error paths: both answer -1 from ksl_show_error, the number from ksl_report_error.
int ksl_report_error(int number, const char *mark, bool no_show, bool plain_form);
int ksl_show_error(int number);
// A message used as a format: "%s" and "%d" take the values in order, "%%" is "%"; other "%"
// sequences stay text, so a damaged message file never drives a printf.
std::string ksl_format_message(const char *format, const std::vector<std::string> &values);
