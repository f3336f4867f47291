/* Start-up and shut-down of the runtime, and the process-wide values handed around by them.
 *
 * sm_initcrt brings the runtime from nothing to a state in which screens can be opened: library
 * readers, setup, message classes, video and key files, the screen manager's line buffers, the
 * runtime's script-callable functions and the standard outside libraries. It needs the
 * presentation interface's I/O hook (pi_set_io_hook) installed first. Anything essential that
 * is missing is an initialisation error: the initialisation-error handler reports it and the
 * process ends with exit status 2. Setup, message, video and key files are read only by the
 * first sm_initcrt of the process. sm_reset_runtime is the counterpart at the end of the run. */
#ifndef VNT_SM_STARTUP_H
#define VNT_SM_STARTUP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Initialisation-error codes (the message reported, or the built-in text without it) */
#define SM_INIT_NO_VARIABLE (-1) /* "%s: Environment variable missing" */
#define SM_INIT_NO_SECTION (-2)  /* SM_NOSECTN, "section '%2.2s' not found" */
#define SM_INIT_NO_FILE (-3)     /* SM_NOFILE */
#define SM_INIT_READ (-4)        /* SM_FREAD */
#define SM_INIT_FORMAT (-5)      /* SM_FFORMAT, "%s: Bad file format" */
#define SM_INIT_MEMORY (-6)      /* SM_MALLOC, "Insufficient memory" */
#define SM_INIT_VERSION (-7)     /* SM_FILVER, "%s: File version number not current" */
#define SM_INIT_NO_DISPLAY (-8)  /* no presentation I/O hook: no display path */
#define SM_INIT_ARGUMENT (-9)    /* SM_FMODE, "Bad argument" */
#define SM_INIT_NO_LIBRARY (-10) /* SM_NOFILE, "%s: Cannot find library" */

/* Component flags: parts of the program present before start-up. */
#define SM_COMPONENT_QEL 1 /* the QEL-mode start-up runs */
#define SM_COMPONENT_DBMS 8 /* the database manager started: message class 13 is loaded too */

/* Start-up and shut-down. sm_initcrt answers 0 (or a non-zero result of the message loading
 * when the error handler returns); a fatal error ends the process. sm_reset_runtime answers the
 * value of the last call it made; sm_resetcrt_core forwards to it. */
int sm_initcrt(const char *startup_path);
int sm_reset_runtime(void);
int sm_resetcrt_core(void);
/* The started flag (the global parameter I_BSNESS). */
int sm_is_initialised(void);

/* The component flags: sm_component_flag_set ORs bits in; answers the flags before. */
int sm_component_flags(void);
int sm_component_flag_set(int bits);

/* Initialisation errors. sm_init_error reports through the handler and ends the process with
 * exit status 2. The texts: the code's message followed by " (name)", else the built-in text
 * formatted with the name, else null; in a static buffer overwritten by the next call. */
typedef void (*SmInitErrorHandler)(int code, const char *name);
typedef void (*SmInitErrorPrint)(const char *text, const char *name);
void sm_init_error(int code, const char *name);
const char *sm_init_error_text(int code, const char *name);
/* The name of a component bit: 8 "SMMSGS", 16 "SMVIDEO", 32 "SMKEY", else none. */
const char *sm_init_file_error_text(int component_bit, int code);
/* The default handler: the print routine when installed, else one line on the error output. */
void sm_init_error_print(int code, const char *name);
/* Both answer the previous routine; a null handler restores the default. */
SmInitErrorPrint sm_set_init_error_print(SmInitErrorPrint print);
SmInitErrorHandler sm_set_init_error_handler(SmInitErrorHandler handler);

/* The database-interface hook (request, argument, data), installed by the database manager's
 * start-up; null changes nothing. Always 0. */
typedef int (*SmDbHook)(int request, long argument, void *data);
int sm_set_db_hook(SmDbHook hook);
SmDbHook sm_db_hook(void);

/* The runtime's ini file name: the name set (the pointer is kept, not copied), else
 * "vanr4w32.ini". */
const char *sm_ini_file_name(void);
void sm_set_ini_file_name(const char *name);

/* Two handles kept for the whole run and read by engine libraries: (1) the program entry's
 * arguments, (2) the MDI client window handle. */
void sm_set_saved_ptr1(void *pointer);
void *sm_saved_ptr1(void);
void sm_set_saved_ptr2(void *pointer);
void *sm_saved_ptr2(void);

/* The screen manager's line buffers: allocated on the first call, reset on every call (start-up
 * and after a display resize). */
void sm_smdata_init(void);


#ifdef __cplusplus
}
#endif

#endif
