// ksl/source/ owns KSL source: the compiler that splits a text into procedures and statement
// records, and the small text scanners (numbers, words, quoted values, references) that the
// engine and its users share.
//
// KSL source split into procedures and statement records, and the small text scanners that the
// engine and its users share.
//
// KSL is compiled only as far as splitting: each statement keeps its text behind the keyword
// and a type number. The expressions of the common statements are compiled when the statement
// first runs and kept with it (ksl_fast.h); all others are evaluated from the text each time.
// A procedure list is created by one reader (the compiler or a module reader) and freed with
// ksl_free_procs; nothing else owns its records.
#pragma once

#include <functional>
#include <memory>
#include <string>

// Statement types. The numbers are stored in binary modules and in the pre-split form of
// screens: they never change.
enum KslStmtType {
    KSL_FOR = 1,
    KSL_WHILE = 2,
    KSL_STEP = 3,
    KSL_BREAK = 4,
    KSL_NEXT = 5,
    KSL_IF = 6,
    KSL_ELSE = 7,
    KSL_ELSE_IF = 8,
    KSL_SYSTEM = 9,
    KSL_ATCH = 10,
    KSL_CALL = 11,
    KSL_KSL = 12,
    KSL_LOAD = 13,
    KSL_UNLOAD = 14,
    KSL_CAT = 15,
    KSL_MATH = 16,
    KSL_RETURN = 17,
    KSL_PARMS = 18,
    KSL_RETVAR = 19,
    KSL_VARS = 20,
    KSL_MSG_FIRST = 21, // 22-28 are the mode words of "msg"
    KSL_SQL = 29,
    KSL_DBMS = 30,
    KSL_LBRACE = 31,
    KSL_RBRACE = 32,
    KSL_LENGTH = 33,
    KSL_FLUSH = 34,
    KSL_PUBLIC = 35,
    KSL_EMPTY_BRACES = 36,
    KSL_GLOBAL = 39,
    KSL_INCLUDE = 40,
    KSL_NOTHING = 41,
    KSL_ASSIGN = 42, // an assignment without keyword, as stored by some modules
    KSL_PARAM_LIST = 45,
    KSL_LAST_TYPE = 76,
    // Procedure headers: they make procedures, never statements.
    KSL_HDR_PROC = -1,
    KSL_HDR_STRING = -2,
    KSL_HDR_DOUBLE = -3,
};

// Procedure kinds
#define KSL_PROC_DOUBLE 0x2
#define KSL_PROC_STRING 0x8
#define KSL_PROC_HAS_PARMS 0x800

struct KslFastCode;
struct KslProcCode;
struct KslParamList;

struct KslStmt {
    KslStmt *next = nullptr;
    short type = 0;
    short line = 0;        // source line where the statement begins, from 1
    short last_colon = 0;  // offset of the last ":" in the text, 0 when none
    short colon_count = 0; // 0: colon expansion can be skipped
    std::string text;      // the text behind the keyword
    bool comments_unescaped = false; // "\/*" of a database statement already made "/*"
    // The statement's expressions compiled on its first run (ksl_fast.cpp), with the text they
    // were made from; shared so that a copied record keeps a valid one.
    std::shared_ptr<KslFastCode> fast;
};

struct KslProc {
    KslProc *next = nullptr;
    KslStmt *statements = nullptr;
    bool named = false; // false for the module's unnamed first procedure
    std::string name;   // header text behind "proc", with its parameter list when written
    std::string origin; // the included module it came from; empty for the module's own
    int kind = 0;
    // The procedure compiled on its first run (ksl_proc_code.h), with the statements it was
    // made from; shared so that a copied record keeps a valid one.
    std::shared_ptr<KslProcCode> code;
    // Its parameter list as the call machinery read it on the first call (ksl_call.cpp).
    std::shared_ptr<const KslParamList> params;
};

// Frees a procedure list with its statements.
void ksl_free_procs(KslProc *procs);
// A number that changes whenever a procedure list is freed: a list found at an address is the
// same list, with the same procedures, while the number is the same.
unsigned long long ksl_procs_generation();
// The procedure's name as lookups compare it: cut at "(" and stripped of trailing blanks.
std::string ksl_proc_bare_name(const KslProc *proc);

// A source of lines: fills line and answers 0, -1 at the end of the text, or a message number
// for a read error.
using KslLineReader = std::function<int(std::string &line)>;

// Compiles a whole source into a new procedure list. 0, or a message number with the line where
// compilation stopped and (when error_text is given) the offending statement, at most 1023
// characters. On error nothing is kept.
int ksl_compile(KslProc **out, int *line, const KslLineReader &reader, std::string *error_text);

// The keyword of a statement type for messages; empty for a type without one.
const char *ksl_stmt_keyword(int type);
// Counts the colons of a statement text and notes the last one.
void ksl_note_colons(KslStmt *stmt);

// Text scanners. They never report; failures are their results.
bool ksl_is_special_char(int c);
// Identifier length: not starting with a digit, up to white space, the end or punctuation
// other than "$", "." and "_".
int ksl_ident_len(const char *text);
// Length of a number literal (sign, "0x" hex, or decimal with one decimal point) followed by
// the end, a blank, ")", "," or "}"; 0 when the text is no number.
int ksl_number_len(const char *text);
// Blanks, sign, digits; a fraction is skipped. The cursor moves behind the number.
long scan_int(const char **cursor);
// As scan_int when the text starts with a sign or digit; otherwise a reference whose value is
// read and scanned (-1 when it does not resolve).
long scan_int_or_ref(const char **cursor);
// "(" optional, then up to max values separated by ","; a "+" or "-" before a value is reported
// in relative (1, -1, 0) and the value is its magnitude. The count, or -1 when "(" is not closed.
int parse_signed_int_list(const char **cursor, long *values, int *relative, int max);
// A run of non-white-space characters: its length; copied into out up to size less one.
int scan_word(const char *text, char *out, int size);
// A quoted string (escapes resolved) or a number literal, copied into out: the length of the
// text read, or -1. References are not literal values and answer -1 here.
int scan_text_value(const char *text, std::string *out);
// As scan_text_value, and else the value of a field or variable reference (at most 255
// characters) in the current frame's field and occurrence: the length of text read, or -1.
int ksl_scan_value(const char *text, std::string *out);
// A field or variable reference at *cursor (ending at a blank), resolved for the current
// frame's field and occurrence into *out: 1 with the cursor behind it, or 0. Release with
// fref_release(out, 0).
struct FieldRef;
int parse_field_ref(const char **cursor, FieldRef *out, int mode);
// The same into a new FieldRef (free with fref_release(ref, 1)), null when nothing resolves.
FieldRef *field_ref_from_text(const char *text, int mode);
FieldRef *new_field_ref(const char *text, int mode);
// The text of a FieldRef with its substring applied, at most 255 characters: its length, or -1.
int field_ref_text(const FieldRef *ref, std::string *out);
// A window token: "#n", "#-n" (counted back from the number of open windows), "*", or a name
// of up to 256 characters. The window number with an empty name, 0 with the name ("*" for
// the star), or -1.
int parse_window_token(const char **cursor, std::string *name);
// Occurrence token: "#n", "#+n"/"#-n" relative to base, "*" (0), "@name" (-2), a name (0);
// -1 for a bad token. The token's text, at most 31 characters, goes to token.
int parse_occurrence_token(const char **cursor, int base, std::string *token);
