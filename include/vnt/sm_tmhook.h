/* The transaction-monitor hook: an optional routine of an outside transaction monitor. The
 * runtime asks it before it opens a library, so that the monitor may supply the library's file
 * or take the request over, and passes it the monitor commands of scripts and the requests of
 * database engines (vnt/sm_xa.h). Installed by the monitor's integration; absent by default. */
#ifndef VNT_SM_TMHOOK_H
#define VNT_SM_TMHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KFILE KFILE;

/* Request 108: open a library (data: SmTmOpenLibrary). */
#define SM_TM_OPEN_LIBRARY 108
/* Requests 123 and 124 (data: the text, not to be changed): a request text of a database
 * engine, a monitor command. The answer is the caller's result (see vnt/sm_xa.h). */
#define SM_TM_ENGINE_REQUEST 123
#define SM_TM_COMMAND 124
/* Request 130 (data: SmJniRegistration of vnt/sm_jni.h): the Java bridge starts; 0 accepts. */
#define SM_TM_JAVA_REGISTRATION 130

typedef struct SmTmOpenLibrary {
    const char *name;   /* library name or path */
    int mode;           /* open-mode bits of the file objects */
    int system_library; /* 1 for the system library, 0 from kw_lib_open */
    KFILE **file;       /* where the monitor may put the file to read the library from */
} SmTmOpenLibrary;

/* Answers for request 108: -1 the library cannot be had; 1 the monitor took the request over;
 * 0 go on with the file put in the block, or from the file system when none was put. */
typedef int (*SmTmHook)(int request, void *data);
SmTmHook sm_tm_set_hook(SmTmHook hook);
SmTmHook sm_tm_get_hook(void);

#ifdef __cplusplus
}
#endif

#endif
