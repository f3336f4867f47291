/* The expression evaluator of the script language: the value record every KSL value lives in,
 * evaluation of an expression text, number classification and the script constant table.
 *
 * Expressions stay text; each evaluation parses and computes in one pass. Numbers never follow
 * the process locale: the display decimal point comes from the message file (SM_DECIMAL), and
 * "." is always accepted as well. */
#ifndef VNT_SM_CALC_H
#define VNT_SM_CALC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Value types; a wanted set is a sum of them. */
#define KSL_EMPTY 0      /* owns nothing */
#define KSL_TEXT 1       /* text of a field or variable, number or string not yet settled */
#define KSL_DOUBLE 2
#define KSL_TRUTH 4      /* 0 or 1 */
#define KSL_STRING 8     /* owned text; null for the null string of "@NULL" */
#define KSL_INTEGER 16
#define KSL_REFERENCE 32 /* an owned RefSpec */
#define KSL_OBJECT 64    /* an owned RefSpec whose object id names a COM or Java object */
#define KSL_PLAIN 31     /* any plain value */
#define KSL_NUMBER 18    /* integer or double */

/* A capacity of this size marks a buffer of the shared string pool. */
#define KSL_POOL_BUFFER 256

/* A parsed reference: what the text says about a field, variable, object or property. */
typedef struct RefSpec {
    unsigned char kind;            /* 2 a name follows, 8 a field number */
    char name[32];                 /* cut to 31 characters */
    int field_number;              /* after "#" */
    int object_id;                 /* 0 until the reference names an object */
    unsigned char subscript_kind;  /* 0 none, 8 an occurrence, 2 empty; +1 element form */
    int occurrence;
    int substring_start;           /* 1-based; 0 none */
    int substring_length;          /* -1 to the end */
    unsigned char qualifier_kind;  /* 0, 2 "@name", 8 "@#n", 4 "@*", 18 "@@name", 20 "@@*",
                                      24 "@@#n" */
    char qualifier_name[260];
    int window_number;
    int property_id;
    int property_index;            /* -1 all items, 0 none */
    void *field_ref;               /* the field reference built when fetched or written */
    int range_end;                 /* second subscript value; INT_MAX for an open end */
} RefSpec;

#define REF_NAME 2
#define REF_FIELD_NUMBER 8

/* One KSL value. A value of type KSL_TEXT or KSL_STRING owns its buffer of `capacity` bytes;
 * a reference or object owns its RefSpec. Moving a value copies the record and sets the
 * source's type to KSL_EMPTY. */
typedef struct KslValue {
    union {
        char *text;
        double real;
        int integer;
        RefSpec *ref;
    } data;
    const void *amount_edit; /* the amount edit (key 47) of the field a text came from */
    int type;
    int capacity;
    int spare;
} KslValue;

/* Flags of calc_eval. */
#define CALC_SPACE_ENDS 0x01 /* a blank at top level ends the expression */
#define CALC_CONCAT 0x10     /* juxtaposed operands are joined as by "##" */
#define CALC_RANGE 0x40      /* ".." makes occurrence ranges inside subscripts */

/* Evaluates the expression at *text in the context of a field and occurrence. On entry
 * result->type names the wanted set: 0 any plain value, a set with bit 1 that set or any plain
 * value, another set that set alone; a null result asks for any plain value. Answers 1 when the
 * value is an integer or truth value other than 0, 0 for any other value, or a message number;
 * on success *text moves to where the expression ended, on failure *errpos (when given)
 * points at the offending position. A text value is settled: real, integer or string. */
int calc_eval(KslValue *result, int field, int occurrence, const char **text, int flags,
              const char **errpos);

/* Parses one reference (a field, variable, object or property written as text) at *text into
 * *ref without reading it; the reference ends before any operator. 0 with *text behind it, or
 * SM_NOARGS for an empty text, SM_FNUM for an occurrence of -1 or a text that is no reference,
 * another message number for a syntax error (*errpos at it). A substring without a length is
 * handed out with length 0. */
int calc_parse_ref(RefSpec *ref, const char **text, int field, int occurrence, int flags,
                   const char **errpos);
/* The same in check mode, nothing looked up: 0 when the text begins with a reference; the _all
 * form also answers SM_EXCESS when text follows it. */
int calc_check_ref(const char *text, int field, int flags, const char **errpos);
int calc_check_ref_all(const char *text, int field, int flags, const char **errpos);

/* The math assignment "[%format] target = expression [; ...]" in the context of a field and
 * occurrence: 0, or the message number of the first error (*errpos, when given, at it). The
 * assignments before a failing one stay done. */
int calc_assign(int field, int occurrence, const char *text, const char **errpos);
/* The same for scripts and applications ("sm_calc(i,i,s)"): 0, or -1 on any error. */
int sm_calc(int field, int occurrence, const char *text);

/* 1 not a number, 16 an integer, 2 a real number (always 2 with an amount edit). */
int ksl_numeric_kind(const char *text, const void *amount_edit);
/* True for the display decimal point, the C library's and ".". */
int is_decimal_point(int c);

/* Releases what a value owns; the type becomes KSL_EMPTY. */
void ksl_value_free(KslValue *value);
/* A string buffer of at least n bytes (a reference is released first, text is kept when the
 * buffer grows); null when memory runs out. */
char *ksl_value_reserve(KslValue *value, int n);
/* The rules of "=": 1 equal, 0 not, or a message number. The values are not changed. */
int ksl_value_equal(const KslValue *a, const KslValue *b);

/* The value text of a script constant, or null; the text belongs to the table. */
const char *ksl_const_lookup(const char *name);
/* The table itself, sorted by name in byte order, for listings and checks. */
typedef struct KslConstant {
    const char *name;
    const char *value;
} KslConstant;
const KslConstant *ksl_const_table(int *count);

/* Messages of the evaluator (class 8). */
#ifndef SM_MALLOC
#define SM_MALLOC 32769
#endif
#ifndef SM_FNUM
#define SM_FNUM 32776
#endif
#ifndef SM_DZERO
#define SM_DZERO 32777
#endif
#ifndef SM_EXPONENT
#define SM_EXPONENT 32778
#endif
#ifndef SM_INVDATE
#define SM_INVDATE 32779
#endif
#ifndef SM_OUTRANGE
#define SM_OUTRANGE 32799
#endif
#ifndef SM_ILL_RIGHT
#define SM_ILL_RIGHT 32865
#endif
#ifndef SM_NOARGS
#define SM_NOARGS 32870
#endif
#ifndef SM_EXCESS
#define SM_EXCESS 32872
#endif
#ifndef SM_ORAND
#define SM_ORAND 32887
#endif
#ifndef SM_ORATOR
#define SM_ORATOR 32888
#endif
#ifndef SM_MISSPARENS
#define SM_MISSPARENS 32890
#endif
#ifndef SM_MISMATCH
#define SM_MISMATCH 32894
#endif
#ifndef SM_QUOTE
#define SM_QUOTE 32896
#endif
#ifndef SM_SYNTAX
#define SM_SYNTAX 32897
#endif

#ifndef SM_FORMAT
#define SM_FORMAT 32884
#endif
#ifndef SM_DESTINATION
#define SM_DESTINATION 32885
#endif

#ifndef SM_BADPROP
#define SM_BADPROP 33078
#endif
#ifndef SM_PR_OBJID
#define SM_PR_OBJID 33083
#endif
#ifndef SM_PR_OBJECT
#define SM_PR_OBJECT 33084
#endif

#ifndef SM_CALC_DATE
#define SM_CALC_DATE 32975 /* the format of date literals, @date(...) */
#endif

#ifdef __cplusplus
}
#endif

#endif
