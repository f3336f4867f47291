/* The script language engine (KSL) as the rest of the runtime and outside libraries call it.
 *
 * A call text is a procedure name followed by its arguments, either in parentheses separated by
 * commas or as blank-separated words: "total(1+2, 4)" or "show first second". Procedures are
 * found in the calling procedure's module, the current screen's module, the public modules
 * (newest first), the loaded modules by module name, and last in a module of that name read for
 * the one call from a library member or a file along the search path. */
#ifndef VNT_SM_KSL_H
#define VNT_SM_KSL_H

#ifdef __cplusplus
extern "C" {
#endif

/* The procedure's integer result; 0 when it returned another type; -1 when the call failed. */
int sm_kslcall(const char *call_text);
/* The string result of a string procedure, in new memory that the caller frees with sm_ffree;
 * null for another result type or a failed call. */
char *sm_skslcall(const char *call_text);
/* The double result; 0.0 when the procedure returned another type; -1.0 when the call failed. */
double sm_dkslcall(const char *call_text);

/* Modules named in a blank-separated list. sm_kslload keeps each in memory, callable by its
 * module name (0 or a message number); sm_kslpublic also makes its procedures visible to every
 * call and runs its top-level statements (0, or -1 on any failure); sm_kslunload gives up the
 * hold on each (0 or a message number); a module still running stays until its procedures
 * return. */
int sm_kslload(const char *modules);
int sm_kslpublic(const char *modules);
int sm_kslunload(const char *modules);

/* Marks the current KSL frame as executing KSL (non-zero) or running a native function (0);
 * 1 when it was marked as executing before, 0 otherwise or without a frame. */
int sm_set_inksl(int flag);

/* Runs an operating-system command through the presentation interface's I/O hook, the screen
 * handed back to the terminal meanwhile; with wait set on a character terminal the user is
 * asked to press a key before the screens come back. The command's status; -1 when nothing
 * can run commands. Script "sm_shell(s,i)". */
int sm_shell(const char *command, int wait);

/* The script engine's debugger hook: a debugger installs it to follow what scripts run. It is
 * told (class, event, text, 0); the database manager tells class 10 of each DBMS and SQL
 * statement: event 1 when it begins (its text), 2 when it failed (the message's text), 4 when
 * a fetch found no more rows (the message's text) and 3 when it ends (its text). No part of the
 * runtime installs it. The setter answers the previous hook; null removes it. */
typedef int (*SmKslDebugHook)(int cls, int event, const char *text, int zero);
SmKslDebugHook sm_set_ksl_debug_hook(SmKslDebugHook hook);
/* Tells the hook, when one is installed. */
void sm_ksl_tell_debugger(int cls, int event, const char *text);

/* The two hooks of an outside transaction monitor or middleware server, through which the
 * transaction-monitor statements of KSL reach it. No part of the runtime installs them; without
 * them those statements fail with SM_TPI_NOT_INST. The middleware hook gets the statement's
 * code (its type number, 100 for "tpi") and its text; the argument hook a request
 * (SM_TP_ARGS_RECEIVE, SM_TP_ARGS_RETURN, SM_TP_ARGS_EXCEPTION, SM_TP_ARGS_LOG), 0 and a text.
 * Each setter answers the previous hook; null removes it. */
typedef int (*SmTpMiddlewareHook)(int code, const char *text);
typedef int (*SmTpArgumentHook)(int request, int zero, const char *text);
SmTpMiddlewareHook sm_set_tp_middleware_hook(SmTpMiddlewareHook hook);
SmTpArgumentHook sm_set_tp_argument_hook(SmTpArgumentHook hook);
#define SM_TP_ARGS_RECEIVE 1
#define SM_TP_ARGS_RETURN 2
#define SM_TP_ARGS_EXCEPTION 22
#define SM_TP_ARGS_LOG 23
#define SM_TP_TPI_CODE 100

/* Messages of the script engine (class 8) */
#define SM_DBI_NOT_INST 32912
#define SM_TPI_NOT_INST 32916
#define SM_RW_NOT_INST 32928
#define QM_HITSPACE 33219
#define SM_FNUM 32776
#define SM_NOFILE 32850
#define SM_ILLELSE 32866
#define SM_NUMBER 32867
#define SM_EOT 32868
#define SM_BREAK 32869
#define SM_NOARGS 32870
#define SM_BIGVAR 32871
#define SM_EXCESS 32872
#define SM_EOL 32873
#define SM_FILEIO 32874
#define SM_FOR 32875
#define SM_RCURLY 32877
#define SM_NONAME 32878
#define SM_1KSL_ERR 32880
#define SM_2KSL_ERR 32881
#define SM_3KSL_ERR 32882
#define SM_KSLATCH 32883
#define SM_MISSPARENS 32890
#define SM_ILLCLOSE_COMM 32891
#define SM_EQUALS 32893
#define SM_MISMATCH 32894
#define SM_QUOTE 32896
#define SM_SYNTAX 32897
#define SM_NEXT 32898
#define SM_VERB_UNKNOWN 32899
#define SM_KSLFORM 32900
#define SM_NOFUNC 32906
#define SM_KSL_DEPTH 32907 /* procedure calls nested too deeply */
#define SM_NOCOMPILE 32909
#define SM_UNCLOSED_COMM 33034

#ifdef __cplusplus
}
#endif

#endif
