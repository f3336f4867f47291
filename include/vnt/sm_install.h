/* Installation of hooks and function lists, and outside libraries of script-callable functions.
 *
 * The runtime never calls application, window-system or optional code directly: that code
 * registers itself here. A single hook type holds at most one entry; a function list holds any
 * number of named entries of one kind (the script-callable functions are list 20, each named by
 * its script prototype such as "sm_msg_get(i)"). sm_install copies what it is given, so an
 * installer's table may be static or temporary. */
#ifndef VNT_SM_INSTALL_H
#define VNT_SM_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

/* The stored function pointer (void(void) casts to and from any function type without a
 * warning); callers cast it back to the signature of the hook or list kind. */
typedef void (*SmFunc)(void);
#define SM_FUNC(f) ((SmFunc)(f))

/* The unit of every installation. */
typedef struct FuncEntry {
    const char *name;             /* name, or script prototype in list 20; may be null for hooks */
    SmFunc function;              /* null disables the entry */
    unsigned char language;       /* SM_LANG_C, SM_LANG_KSL, or another language */
    unsigned char options;        /* SM_FN_... bits; hook 13: its time-out in ticks */
    unsigned char interval;       /* list 21 only: timer interval, unit given by the name */
    unsigned char argument_mask;  /* computed from the prototype; list 21 keeps the installer's */
} FuncEntry;

/* Language byte */
#define SM_LANG_C 0
#define SM_LANG_KSL 255 /* no function: the name runs as a KSL procedure */

/* Option bits */
#define SM_FN_NO_EDITOR 0x02     /* not called while the screen editor runs */
#define SM_FN_STRING 0x04        /* returns a string */
#define SM_FN_EVAL_ARGS 0x08     /* call-text arguments are expressions to evaluate */
#define SM_FN_DOUBLE 0x10        /* returns a double */
#define SM_FN_VOID 0x20          /* returns nothing */
#define SM_FN_NO_COLON 0x40      /* skip colon expansion of the next call */
#define SM_FN_LEFT_TO_RIGHT 0x80 /* arguments pushed first to last */

/* Argument masks with a meaning of their own */
#define SM_ARGMASK_NONE 0      /* no prototype: arguments unchecked */
#define SM_ARGMASK_BAD 255     /* malformed prototype or more than six arguments */

/* Single hook types */
#define SM_HOOK_STARTUP 1
#define SM_HOOK_SHUTDOWN 2
#define SM_HOOK_OUTPUT 3
#define SM_HOOK_CHECK_DIGIT 4
#define SM_HOOK_KEY_CHANGE 5
#define SM_HOOK_INSERT_MODE 6
#define SM_HOOK_PLAYBACK 7
#define SM_HOOK_RECORD 8
#define SM_HOOK_PLAYBACK_AVAIL 9
#define SM_HOOK_MESSAGE 12
#define SM_HOOK_TIMEOUT 13
#define SM_HOOK_STATUS_LINE 14
#define SM_HOOK_FIELD_DEFAULT 100
#define SM_HOOK_SCREEN_DEFAULT 101
#define SM_HOOK_SCROLL_DEFAULT 102
#define SM_HOOK_GROUP_DEFAULT 103
#define SM_HOOK_SCROLL_SECOND 104
#define SM_HOOK_HELP 105
#define SM_HOOK_WORD_WRAP_DEFAULT 106

/* Function list types (15-30) */
#define SM_LIST_FIELD 15
#define SM_LIST_SCREEN 16
#define SM_LIST_CONTROL 17
#define SM_LIST_SCROLL 18
#define SM_LIST_GROUP 19
#define SM_LIST_PROTO 20
#define SM_LIST_TIMER 21
#define SM_LIST_MOUSE 24
#define SM_LIST_SOURCE_CONTROL 26
#define SM_LIST_GRID 29
#define SM_LIST_TAB_CARD 30
#define SM_LIST_FIRST 15
#define SM_LIST_LAST 30

/* sm_slib_install conventions and result kinds */
#define SLIB_PASCAL 0
#define SLIB_C 1
#define SLIB_INTFNC 0
#define SLIB_STRFNC 1
#define SLIB_DBLFNC 2
#define SLIB_ZROFNC 3

/* Messages of the scroll-driver initialisation call */
#ifndef SM_INSTDEFSCRL
#define SM_INSTDEFSCRL 32831
#endif
#ifndef SM_INSTSCROLL
#define SM_INSTSCROLL 32832
#endif

/* Installs, removes or queries a single hook, or merges into / queries a function list.
 * Hooks: *count 0 removes, -1 queries, anything else (or a null count) installs; the result is
 * a copy of the previous entry in a static buffer (null when there was none) and *count gets
 * 1 or 0, or -1 when memory ran out (the previous hook then stays).
 * Lists: *count new entries are merged (-1 queries, null counts as 0); *count gets the new
 * count and the result is the list's array, ended by a terminator entry. When memory runs out
 * the list keeps its old entries, *count gets -1 and the result is null.
 * Other types (10, 11, 31-99 and the rest) answer null and change nothing. */
FuncEntry *sm_install(int type, const FuncEntry *entries, int *count);

/* Installs a single hook made of the function alone (a null function removes the hook);
 * -1 when a hook of that type was installed before or memory ran out, else 0. Types that are
 * no single hook with a slot answer 0 and change nothing. */
int sm_install_one(int type, SmFunc function);

/* The function of the installed single hook of that type, or null; the runtime's own callers
 * use it to call a hook without copying its entry. */
SmFunc sm_hook_function(int type);

/* The list-20 function of that name when it takes exactly one int and returns an int. */
typedef int (*SmIntFunc)(int);
SmIntFunc sm_c_function_of(const char *name);

/* Merges the runtime's own script-callable functions into list 20; once per process. */
void sm_install_lib_functions(void);

/* Outside libraries */
typedef void *(*SmSlibVisitor)(const char *library_name, void *module, int reserved, void *data);

int sm_slib_load(const char *file_name);
int sm_slib_error(void);
void *sm_slib_proc(const char *name);
void *sm_slib_each(SmSlibVisitor visitor, void *data);
int sm_slib_install(const char *prototype, int convention, int result_kind);
void sm_slib_load_builtin(void);
void sm_slib_unload_all(void);

#ifdef __cplusplus
}
#endif

#endif
