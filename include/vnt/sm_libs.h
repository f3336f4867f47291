/* Screen libraries: the library interface of applications, scripts and the rest of the runtime.
 *
 * sm_l_open and its family open library files by name along the runtime's search path, hand out
 * library numbers (positive, in opening order, never reused while the process runs), tell
 * ordinary libraries from system libraries (such as the runtime's own vntrun4.lib), fall back
 * to read-only where a library cannot be written, check a library's configuration-management
 * routine, fetch members into temporary files, store files as members, and report every problem
 * to the user: in a message box while the screen manager's display is active, else printed
 * through sm_err_print.
 *
 * A library already open under a name answers its number when it is asked for again in the same
 * role; asked for in the other role (ordinary against system) the request is refused with -1 and
 * the open library stays as it is.
 *
 * Opening screens stored in libraries (sm_l_window, sm_l_at_cur, sm_l_form) needs the screen
 * reader and is not offered here yet. */
#ifndef VNT_SM_LIBS_H
#define VNT_SM_LIBS_H

#include "vnt/sm_library.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Messages of the screen libraries (class 8). */
#ifndef SM_NOFILE
#define SM_NOFILE 32850
#endif
#define SM_REOPEN_AS_SLIB 33101
#define SM_REOPEN_THE_SLIB 33102
#define SM_ERRLIB 33103
#define SM_WARNLIB 33104
#define SM_LIB_DOWNGRADE 33105
#define SM_OLDER 33106
#define SM_NEWER 33107
#define SM_UPGRADE 33108
#define SM_LIB_READONLY 33109
#define SM_LOPEN_ERR 33110
#define SM_LOPEN_WARN 33111
#define SM_MLOPEN_CREAT 33112
#define SM_MLOPEN_INIT 33113
#define SM_LIB_ERR 33114
#define SM_LIB_ISOLATE 33115
#define SM_LIB_BADCM 33131
/* What an opener's answer -2 and -3 mean, in a caller's own line (the report writer's start-up). */
#define SM_LIB_OPEN_READ 32914
#define SM_LIB_OPEN_UNUSABLE 32915

/* User state bits of a library (kw_lib_state) that this layer keeps. */
#define SM_L_SYSTEM 0x01      /* a system library */
#define SM_L_DOWNGRADED 0x04  /* opened read-only because of its format */
#define SM_L_OLDER 0x08       /* ... an older one (with SM_L_DOWNGRADED) */
#define SM_L_WRITABLE 0x10    /* the library's file is writable */
#define SM_L_MANAGED 0x20     /* under configuration management */
#define SM_L_MARKED_RO 0x40   /* marked read-only in its file (format 8) */

/* The size of the buffer sm_l_error_text fills. */
#define SM_L_TEXT_SIZE 1024

/* Opening and closing. Answers of the openers: the library number; -1 an error (reported),
 * -3 the file is no usable library (reported), -6 the transaction monitor took the request. */
int sm_l_open(const char *name);
int sm_l_open_syslib(const char *name);
/* A library held in memory (read-only, never found by name); system: non-zero for a system
 * library. The number or -1. The image must outlive the library. */
int sm_l_open_memlib(const void *address, long length, int system);
/* 0, or -2 when no library has that number. */
int sm_l_close(int number);
int sm_l_close_all(void);

/* The worker of both openers; system: non-zero for a system library. */
int sm_l_open_core(const char *name, int system);
/* The open library stored under the name (exact comparison), or null; its number, or -1. */
KLIB *sm_l_find_open(const char *name);
int sm_l_number_of(const char *name);
/* The not-found text of a library: 33103, the name, a line break and 32850. buffer holds
 * SM_L_TEXT_SIZE bytes. */
char *sm_l_error_text(const char *name, char *buffer);
/* User state bits SM_L_WRITABLE and SM_L_MANAGED from the library's state; by number: 0, or -2
 * when no library has that number. */
void sm_l_sync_flags(KLIB *library);
int sm_l_apply_flags(int number);
/* Reports the library's recorded error (clearing a recoverable one): -1, or 0 when none. */
int sm_l_report_error(KLIB *library);
/* The configuration-management check of a library: one that carries a command whose routine
 * cannot be attached is made read-only, with a warning. sm_l_check_all checks every open
 * library and from then on every library opened here. */
void sm_l_check(KLIB *library);
void sm_l_check_all(void);

/* A copy of the first member of that name in the open libraries whose kind suits, in a new
 * temporary file: its name (the caller removes the file and frees the name with sm_ffree), or
 * null. sm_l_tmpfile_of_member looks for a member that is no container file (kind 254). */
char *sm_l_member_to_tmpfile(const char *name, int kind);
char *sm_l_tmpfile_of_member(const char *name);
/* Stores a file (found by name and kind) as a member, which ends released. 0; -4 no such
 * library or another library error; -1 the file cannot be opened; -2 the library is read-only
 * because of its older format; -3 it is read-only for another reason. */
int sm_l_put_member(int number, const char *member, const char *file_name, int kind);

/* Makes sm_l_open the opener of the libraries that the setup variable SMFLIBS names. This
 * module does it when the program starts; the runtime's start-up may call it again. */
void sm_l_install(void);

#ifdef __cplusplus
}
#endif

#endif
