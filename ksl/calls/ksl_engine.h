// Start-up services of the script engine: the expression evaluator's object resolvers and its
// initialisation, and the table of KSL global variables that the screen manager's data set-up
// allocates and hands over.
#pragma once

#include "property/core/obj_resolvers.h" // the chain of object-name resolvers

extern "C" {

// Start-up of the evaluator's tables: the application resolver takes its place.
void calc_init(void);

// The KSL global variables: 512 hash-chain heads and a presence map, zero-filled at start.
#define KSL_GLOBAL_CHAINS 512
typedef struct KslGlobalTable {
    void *chains[KSL_GLOBAL_CHAINS];
    unsigned char present[KSL_GLOBAL_CHAINS];
} KslGlobalTable;
// The engine owns the table from the hand-over on; a second hand-over is refused (-1) and the
// caller keeps its table.
int ksl_globals_adopt(KslGlobalTable *table);
KslGlobalTable *ksl_globals(void);
// Frees every global variable and leaves the table empty (still owned by the engine): for the
// end of the process and for tests, which must not see one another's globals.
void ksl_globals_clear(void);

} // extern "C"

#ifdef __cplusplus
#include <string>

// A value as the KSL call machinery hands it on. The type codes are those of the evaluator's
// values: 0 empty, 1 text not yet settled as number or string, 2 double, 8 string, 16 integer.
struct KslResult {
    int type = 0;
    long integer = 0;
    double number = 0.0;
    std::string text;
    bool no_colon_expand = false; // the call text is already expanded
    bool null_string = false;     // "@NULL": a native string parameter gets a null pointer
};
#define KSL_TYPE_EMPTY 0
#define KSL_TYPE_TEXT 1
#define KSL_TYPE_DOUBLE 2
#define KSL_TYPE_STRING 8
#define KSL_TYPE_INT 16

// The way into the expression evaluator for the call machinery and the executor. Evaluates the
// expression at *cursor in the current frame's context, asking for a type (0 any value, 8 a
// string, 16 an integer, 2 a double). The expression ends at "," ")" ";" "}" outside brackets,
// or at the end. 0 with the value in out and the cursor behind the expression; otherwise a
// message number, with *errpos (when given) at the offending position.
int ksl_eval_expr(KslResult *out, int want, const char **cursor, const char **errpos);
// The same with flags of calc_eval (CALC_CONCAT for message texts).
int ksl_eval_expr_flags(KslResult *out, int want, const char **cursor, const char **errpos,
                        int flags);
// The math statement's assignment "destination = expression": 0 or a message number.
int ksl_eval_assign(const char *text, const char **errpos);
// Replaces the colon references of a text (":name", with "\:" a literal colon) by their values
// in the context of a field and occurrence: 0 with the new text in out, or a message number.
int ksl_expand_colons(const char *text, int field, int occurrence, std::string *out);
#endif
