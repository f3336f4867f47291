/* Setup variables and setup files.
 *
 * The runtime is configured by named setup variables: 23 option strings (sm_soption), 22 file
 * variables, the 92 behaviour options of sm_option, and a 22-row table that the window-system
 * layer fills from the ini section "Vantorell Options". Every value is kept in list form: one or
 * more NUL-terminated strings ended by an empty one. A string may be terminal-qualified:
 * "(vt100|xterm)text" applies only on those terminals, "()text" and an unqualified string on
 * every terminal.
 *
 * Sources in rising priority: defaults, a setup image, the setup file named by SMVARS, the one
 * named by SMSETUP, the environment, the ini table. After a setup image fails to read, a later
 * source only fills what is still unset. */
#ifndef VNT_SM_SETUP_H
#define VNT_SM_SETUP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Option strings (sm_soption) */
#define SO_FEXTENSION 0
#define SO_LPRINT 1
#define SO_PATH 2
#define SO_EDITOR 3
#define SO_LDBLIBNAME 4
#define SO_LDBNAME 5
#define SO_VIEWER 6
#define SO_STARTSCREEN 7
#define SO_TPMONLIST 8
#define SO_TPCLIPFILE 9
#define SO_REXTENSION 10
#define SO_RBHOST 11
#define SO_RBPORT 12
#define SO_RBCONFIG 13
#define SO_JAVAFACTORY 15
#define SO_JAVAEDITOR 16
#define SO_JAVALIBRARY 17
#define SO_JAVACOMPILE 18
#define SO_COMPONENTPREFIX 19
#define SO_IBMVJAVA 20
#define SO_TPINIT 21
#define SO_IBMWSADMIN 22
#define SM_SO_COUNT 23

/* File variables */
#define SI_SETUP 0
#define SI_TERM 1
#define SI_MSGS 2
#define SI_KEY 3
#define SI_VIDEO 4
#define SI_FLIBS 5
#define SI_DICNAME 6
#define SI_INICTRL 7
#define SI_UNITS 9
#define SI_SMMSGS 10
#define SI_FMMSGS 11
#define SI_QMMSGS 12
#define SI_QXMSGS 13
#define SI_UTMSGS 14
#define SI_DMMSGS 15
#define SI_TPMSGS 16
#define SI_TPSIF 17
#define SI_COLMAP 18
#define SI_REM 20
#define SI_KSLMODS 21
#define SM_SI_COUNT 22

/* Rows of the ini table (the window-system layer uses the same numbers) */
#define SM_INI_SMBASE 0
#define SM_INI_SMTERM 1
#define SM_INI_SMPATH 2
#define SM_INI_SMVARS 3
#define SM_INI_SMUSER 4
#define SM_INI_ROWS 22

/* Results of the setup routines beyond the readers' codes */
#define SM_SETUP_NO_TERMINAL (-9) /* a value needed the terminal type and none could be asked */

/* Option string index (0-22): the previous value's first string (at most 255 characters) in a
 * scratch buffer, the slot then holding a copy of the new value; null or "" clears the slot.
 * Null for an index out of range (nothing changes) or when the copy fails (the slot is then
 * empty). */
const char *sm_soption(int index, const char *value);

/* Read access without change: the stored value in list form, or null when unset. */
const char *sm_soption_value(int index);
const char *sm_file_var_value(int index);

/* The ini table: stores a copy of value in list form in row 0-21 (null clears); -1 for a bad
 * row or no memory. */
int sm_set_setup_var(int row, const char *value);
const char *sm_env_var_value(int row);

/* The variable name of an option string (table 0) or file variable (table 1), null for slots
 * without one; and the slot of a variable name (-1 when none). */
const char *sm_setup_var_name(int table, int index);
int sm_setup_var_index(const char *name, int *table);

/* The base directory: the ini row SMBASE, else the environment variable SMBASE, else
 * "/vantorel"; worked out once. */
const char *sm_smbase(void);

/* Environment access through a replaceable function (default: the C library's getenv). */
typedef char *(*SmGetenvHook)(const char *name);
char *sm_getenv(const char *name);
SmGetenvHook sm_set_getenv_hook(SmGetenvHook hook);

/* The first string of a value that applies to the current terminal, leading white space
 * skipped; null for a null or empty value or when no string applies. Without no_prompt the user
 * may be asked for the terminal type on the console. */
const char *sm_setup_value(const char *value, int no_prompt);

/* Loading and applying the setup (see the header comment). image: a setup file held in memory
 * or null; sm_load_setup_image takes its size. */
int sm_load_setup(const void *image);
int sm_load_setup_image(const void *image, size_t size);
int sm_setup_init(const void *image);
int sm_setup_apply(void);
int sm_load_init_ksl(void);
/* Calls fn for each name of a "|" or ";" separated list (white space around names dropped,
 * empty names skipped); the text is changed while it runs and restored. The last non-zero
 * result. */
int sm_each_in_list(char *text, int (*fn)(const char *name));
void sm_free_setup_vars(void);
int sm_close_last_ok(void);

/* The terminal name (at most 29 characters; empty until known) and the version text. */
#define SM_TERM_NAME_MAX 29
const char *sm_term_name(void);
void sm_term_name_set(const char *name);
#define SM_VERSION_TEXT_MAX 31
const char *sm_version_text(void);
void sm_version_text_set(const char *text);

/* Libraries named by SMFLIBS are opened through the library layer's opener, which it installs
 * when it starts (0 or a negative code per library). Without one every library fails with -1.
 * Answers the previous opener. */
typedef int (*SmLibraryOpener)(const char *name);
SmLibraryOpener sm_setup_library_opener(SmLibraryOpener opener);

/* The console on which the terminal type is asked. interactive answers non-zero when a person
 * can answer; read_line answers 0 with a line (its end removed) or -1 at end of input; quit ends
 * the program. A null console puts back the process's own standard input and output. */
typedef struct SmSetupConsole {
    int (*interactive)(void);
    int (*read_line)(char *buffer, int size);
    void (*write)(const char *text);
    void (*quit)(int status);
} SmSetupConsole;
void sm_setup_set_console(const SmSetupConsole *console);

/* Writing setup files (file kind 9): collect values, then write the whole file. Values are
 * given in list form with their length (all strings and the final empty one). */
typedef struct SmSetupWriter SmSetupWriter;
SmSetupWriter *sm_setupw_new(void);
void sm_setupw_free(SmSetupWriter *writer);
int sm_setupw_option(SmSetupWriter *writer, int index, unsigned value);
/* table 0: option strings (record 11), 1: file variables (record 12) */
int sm_setupw_value(SmSetupWriter *writer, int table, int slot, const char *list, size_t length);
/* The version word and kind of the file header (defaults: the runtime's version, kind 9). */
void sm_setupw_header(SmSetupWriter *writer, int version, int kind);
struct KFILE;
int sm_setupw_write(SmSetupWriter *writer, struct KFILE *out);

/* The setup-file compiler: a text source (see data/setup/) into a setup file. 0, or -1 with a
 * "line N: reason" text in error. */
int sm_setup_compile(const char *source, size_t length, struct KFILE *out, char *error,
                     int error_size);

/* Forgets every setup value, the terminal name and the once-only state (shut-down, tests). */
void sm_setup_reset(void);

#ifdef __cplusplus
}
#endif

#endif
