// ksl/calc/ owns the expression evaluator: the token table and the operator-precedence
// parser, the operators, values and their pools, the conversions between value types and the
// numbers of KSL, references in expressions and the resolver that answers for them, the script
// constant table, the math assignment and the colon expansion of texts.
//
// Inside the expression evaluator: the token table, the evaluation context with its two
// stacks, the error reporter, the conversions between value types, and the resolver through
// which references, calls and amount edits reach the rest of the runtime.
//
// One evaluation is one CalcContext: an operator stack of token-table rows and an operand
// stack of values. Scan actions run when a token is read (literals, names), reduce actions when
// an operator leaves the stack (the operators, brackets, lists). Everything an evaluation
// allocates hangs off its context and is released by calc_context_free, also after an error.
#pragma once

#include <string>

#include "vnt/sm_calc.h"

struct FieldRef;

// Bits of CalcOpEntry::flags.
enum : unsigned {
    CALC_CLOSING = 0x01,       // a closing bracket
    CALC_AT_OPERATOR = 0x02,   // valid where an operator is expected
    CALC_AT_OPERAND = 0x04,    // valid where an operand is expected
    CALC_ENDS_TARGET = 0x08,   // ends a reference or an assignment target at top level
    CALC_ENDS_EXPR = 0x10,     // ends an expression at top level
    CALC_ROUND = 0x20,
    CALC_SQUARE = 0x40,
    CALC_DOUBLE_SQUARE = 0x80,
    CALC_BRACKET_CLASS = 0xe0,
};

// Mode flags of a context.
enum : unsigned {
    CALC_MODE_TARGET = 1,
    CALC_MODE_REFERENCE = 2,
    CALC_MODE_VALUE = 4,
    CALC_MODE_CHECK = 8,
    CALC_MODE_SPACE_ENDS = 16,
    CALC_MODE_RANGE = 32,
};

// Rows of the token table that the code names.
enum CalcRow {
    ROW_CLOSE_AT = 0,
    ROW_CLOSE = 1,
    ROW_CLOSE_EMPTY = 2,
    ROW_GROUP = 3,
    ROW_CALL = 4,
    ROW_SUBSTRING = 5,
    ROW_AT_CALL = 6,
    ROW_COMMA = 7,
    ROW_RANGE = 8,
    ROW_RANGE_DOT = 9,
    ROW_PARENT = 18,
    ROW_PROPERTY = 25,
    ROW_POWER = 32,
    ROW_CLOSE_ELEMENT = 35,
    ROW_CLOSE_SUBSCRIPT = 36,
    ROW_ELEMENT = 38,
    ROW_SUBSCRIPT = 39,
    ROW_NUMBER = 49,
    ROW_NAME = 50,
    ROW_END = 51,
    ROW_END_OPERAND = 52,
    ROW_CONCAT = 53,
    ROW_SEPARATOR = 54,
    CALC_ROW_COUNT = 55,
};

// Flags of an operand.
enum : unsigned {
    CALC_SIGNED = 0x8000,      // written with a sign: relative where a subscript takes it
    CALC_EMPTY_MARK = 0x4000,  // the empty subscript value of row 37
    CALC_PLACEHOLDER = 0x2000, // check mode: the type word is a set, nothing was computed
};

struct CalcOperand {
    KslValue value;
    CalcOperand *below;
    CalcOperand *next;    // next value of an argument list
    const char *position; // where the operand began
    int list_count;       // further values in the list
    unsigned flags;
};

struct CalcOpItem {
    CalcOpItem *next;
    const char *position;
    int row;
    int precedence;
};

struct CalcContext {
    const char **error_position;
    char *format;
    int field;
    int occurrence;
    unsigned terminator_mask;
    CalcOpItem *operators;
    CalcOperand *operands;
    const char *text_start;
    unsigned mode;
    int error;
    int default_row;
};

// Scan actions answer a row to handle as the operator now, CALC_SCAN_NEXT to go on expecting
// an operator, or -1 after an error was reported. Reduce actions answer 0 or -1.
constexpr int CALC_SCAN_NEXT = -2;
typedef int (*CalcScanAction)(CalcContext *context, const char **cursor);
typedef int (*CalcReduceAction)(CalcContext *context, CalcOpItem *item);

struct CalcOpEntry {
    char text[2];
    short length;
    short stack_precedence;
    short arrival_precedence;
    unsigned short flags;
    CalcReduceAction reduce;
    CalcScanAction scan;
    int id;
};

extern const CalcOpEntry calc_op_table[CALC_ROW_COUNT];

// The row whose id does not match its position, or -1 when the table is sound.
int calc_table_check(const CalcOpEntry *table, int count);
// The start-up check: a table out of order resets the display, says so on the error output and
// ends the program with status 2.
extern "C" void calc_self_check(const CalcOpEntry *table, int count);
// Builds the first-character index.
void calc_table_index(void);
// The row a token at `at` selects where an operand (or an operator) is expected, or null.
const CalcOpEntry *calc_token(const char *at, bool operand);

// Contexts.
void calc_context_init(CalcContext *context, int field, int occurrence, const char *text,
                       const char **error_position);
void calc_context_free(CalcContext *context);
// Records the first error and its position (null for none); always answers -1.
int calc_report(CalcContext *context, int message, const char *position);
// Runs the parse from *cursor; answers where it stopped. context->error tells success.
const char *calc_parse(CalcContext *context, const char *cursor);

// Objects: a reference made to name an object (its id stored, its name cleared), looked up
// inside a parent object (a space-0 id, 0 for none); 0 or -1 after a report. The parent id as
// the object-name resolvers take it.
int calc_resolve_ref_object(CalcContext *context, RefSpec *ref, const char *position, int parent);
int calc_parent_for_lookup(int parent);
// Takes the parent qualifier "!" pending on top of the operator stack, if any: true when one was
// taken (and freed).
bool calc_take_pending_parent(CalcContext *context);

// Operand stack.
CalcOperand *calc_push(CalcContext *context, const char *position);
CalcOperand *calc_pop(CalcContext *context);
void calc_operand_free(CalcOperand *operand);
// The empty name reference of an omitted argument.
int calc_push_empty_reference(CalcContext *context, const char *position);

// Values.
void calc_value_move(KslValue *to, KslValue *from);
int calc_value_copy(KslValue *to, const KslValue *from);
// Sets a string value from text of a given length (null text: the null string).
int calc_value_set_string(KslValue *value, const char *text, int length, int type);
RefSpec *calc_refspec_new(void);
void calc_refspec_free(RefSpec *ref);

// Conversions (calc_want) to a wanted set of types, for an operand of the stack; reports its
// errors at `position`. calc_value_want is the same for a lone value.
// The type a wanted set converts to; 0 when the set has no conversion.
int calc_target_of(int wanted);
int calc_want(CalcContext *context, CalcOperand *operand, int wanted, const char *position);
int calc_value_want(CalcContext *context, KslValue *value, unsigned operand_flags, int wanted,
                    const char *position);
// Brings two fetched plain values to a common type for a comparison.
int calc_match_types(CalcContext *context, CalcOperand *left, CalcOperand *right,
                     const char *position);
// 1 equal, 0 not, after matching; -1 on error.
int calc_compare(CalcContext *context, CalcOperand *left, CalcOperand *right,
                 const char *position, int *order);

// Numbers.
// Reads a text as a number (conversion rule 3): 16 integer, 2 real, 1 not a number.
int calc_text_number(const char *text, const void *amount_edit, bool strip, int *integer,
                     double *real);
// Reads a number literal at *cursor: sign, digits, decimal character, exponent.
double calc_parse_number(const char **cursor);
// The digits of a double without a format, with the display decimal point.
void calc_format_double(double value, std::string &out);
// Scans the number literal of row 49 (and a decimal character followed by a digit).
int calc_scan_number(CalcContext *context, const char **cursor);

// References, calls and amount edits, supplied by the modules that know fields, variables,
// procedures and edits. Every member may be null; what is missing reports SM_FNUM (a
// reference that cannot be read) or SM_NOFUNC (a call that cannot be made).
struct CalcResolver {
    // Reads what a reference names as a text value (KSL_TEXT) with the amount edit of its
    // field, if any: 0, or a message number.
    int (*fetch)(RefSpec *ref, int field, int occurrence, KslValue *out);
    // Non-zero when the reference names a field or variable: name(...) is then a substring.
    int (*names_data)(RefSpec *ref, int field, int occurrence);
    // Calls a procedure or installed function by name with evaluated arguments; `call_text`
    // is the expression text from the name on. The result goes into `result`: 0, or a message
    // number.
    int (*call)(const char *name, const char *call_text, KslValue *args, int count,
                KslValue *result);
    // Removes currency symbols, separators and sign forms of an amount text in place.
    void (*strip_amount)(char *text, const void *amount_edit);
    // Releases the field reference a fetch left in ref->field_ref.
    void (*release)(RefSpec *ref);
    // The number of open windows, for the qualifier "@#-n".
    int (*window_count)(void);
};
// Installs the resolver (null: none); answers the previous one.
const CalcResolver *calc_set_reference_resolver(const CalcResolver *resolver);
const CalcResolver *calc_reference_resolver(void);

// The math assignment's store of a value into a field reference made for writing (released
// here), the number format written before the target in `format` ("%.2f"; empty for none):
// 0 or a message number. Nothing is changed when the answer is SM_INVDATE or SM_MISMATCH.
int calc_store_field(FieldRef *ref, const KslValue &value, const std::string &format);

// Check mode: parses and type-checks the expression at *text without computing or fetching;
// *type gets the set of types the value may have. 0, or a message number.
int calc_check_expression(const char **text, int field, int flags, const char **errpos, int *type);

// The @-functions. A raw function (CALC_AT_RAW) gets the call record and does all the work;
// the others get (the context for CALC_AT_INTEGER, else null), the parent object id (0 for
// none) and the argument (a const int * or a const char *), and answer an object id,
// CALC_RESOLVE_PASS (-4) when the name is not theirs, or another negative property error.
typedef int (*AtFunctionPtr)(void *call, int parent, const void *argument);
struct AtFunction {
    const char *name; // without "@"
    AtFunctionPtr function;
    AtFunctionPtr resolver; // resolves object names of its kind; null for none
    unsigned short flags;
    unsigned short name_length; // set at registration
};
enum : unsigned short {
    CALC_AT_RAW = 1,
    CALC_AT_INTEGER = 2,
    CALC_AT_NO_ARGUMENT = 4,
};
// Appends n rows (the 14 built-in rows come first, registered on first use): 0, or n when n is
// below 1.
int calc_register_at_fn(const AtFunction *rows, int n);
// One row with flags 0 whose function also resolves names.
int calc_add_at_function(const char *name, AtFunctionPtr function);
// The row of a registered name (a leading "@" is ignored), or null.
const AtFunction *calc_at_find(const char *name);
// Asks the resolvers of the rows in registration order: an id, CALC_RESOLVE_PASS when none
// knows the name, or another negative property error.
int calc_at_resolve(int id_flags, int parent, const char *name);
// What the KSL-variable resolvers answer for a name that is a variable, never an object.
constexpr int CALC_RESOLVE_NOT_OBJECT = -5;

#ifndef SM_NOFUNC
#define SM_NOFUNC 32906
#endif

// Actions of the token table rows, by the file that holds them.
// calc_parse.cpp: brackets and literals.
int calc_scan_close_at(CalcContext *context, const char **cursor);
int calc_scan_close_empty(CalcContext *context, const char **cursor);
int calc_scan_string(CalcContext *context, const char **cursor);
int calc_scan_missing_operand(CalcContext *context, const char **cursor);
int calc_reduce_group(CalcContext *context, CalcOpItem *item);
int calc_reduce_list(CalcContext *context, CalcOpItem *item);
// calc_ops.cpp: the operators.
int calc_op_or(CalcContext *context, CalcOpItem *item);
int calc_op_and(CalcContext *context, CalcOpItem *item);
int calc_op_bit_or(CalcContext *context, CalcOpItem *item);
int calc_op_bit_and(CalcContext *context, CalcOpItem *item);
int calc_op_equal(CalcContext *context, CalcOpItem *item);
int calc_op_not_equal(CalcContext *context, CalcOpItem *item);
int calc_op_less_equal(CalcContext *context, CalcOpItem *item);
int calc_op_less(CalcContext *context, CalcOpItem *item);
int calc_op_greater_equal(CalcContext *context, CalcOpItem *item);
int calc_op_greater(CalcContext *context, CalcOpItem *item);
int calc_op_add(CalcContext *context, CalcOpItem *item);
int calc_op_subtract(CalcContext *context, CalcOpItem *item);
int calc_op_multiply(CalcContext *context, CalcOpItem *item);
int calc_op_divide(CalcContext *context, CalcOpItem *item);
int calc_op_power(CalcContext *context, CalcOpItem *item);
int calc_op_concat(CalcContext *context, CalcOpItem *item);
int calc_op_not(CalcContext *context, CalcOpItem *item);
int calc_op_plus(CalcContext *context, CalcOpItem *item);
int calc_op_minus(CalcContext *context, CalcOpItem *item);
int calc_op_bit_not(CalcContext *context, CalcOpItem *item);
// calc_ref.cpp: names, references, calls, subscripts, qualifiers, properties.
int calc_scan_name(CalcContext *context, const char **cursor);
int calc_scan_star(CalcContext *context, const char **cursor);
int calc_scan_field_number(CalcContext *context, const char **cursor);
int calc_scan_at_name(CalcContext *context, const char **cursor);
int calc_scan_call_open(CalcContext *context, const char **cursor);
int calc_scan_subscript(CalcContext *context, const char **cursor);
int calc_scan_empty_subscript(CalcContext *context, const char **cursor);
int calc_scan_range(CalcContext *context, const char **cursor);
int calc_scan_qualifier(CalcContext *context, const char **cursor);
int calc_reduce_call(CalcContext *context, CalcOpItem *item);
int calc_reduce_substring(CalcContext *context, CalcOpItem *item);
int calc_reduce_at_call(CalcContext *context, CalcOpItem *item);
int calc_reduce_range(CalcContext *context, CalcOpItem *item);
int calc_reduce_parent(CalcContext *context, CalcOpItem *item);
int calc_reduce_property(CalcContext *context, CalcOpItem *item);
int calc_reduce_subscript(CalcContext *context, CalcOpItem *item);
int calc_reduce_indirection(CalcContext *context, CalcOpItem *item);
// Reads what a reference operand names into a text value (check mode: a placeholder).
int calc_fetch(CalcContext *context, KslValue *value, unsigned operand_flags, int wanted,
               const char *position);
