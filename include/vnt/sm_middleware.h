/* The middleware hook, which the transaction-event hook of the object bridges is: an optional
 * routine of an outside middleware server or transaction monitor, asked (code, integer,
 * pointer) before the runtime acts on its own. Absent by default; installed by the integration.
 *
 * Message lookup asks it for a text before the message files (SM_MW_MESSAGE_TEXT with the number
 * and the address of a text pointer; it answers 1 when it stored a text there). The XA functions
 * (vnt/sm_xa.h) offer it their events first: an answer of 0 lets the runtime go on, 1 means
 * handled (the function answers 0), any other answer is the function's. */
#ifndef VNT_SM_MIDDLEWARE_H
#define VNT_SM_MIDDLEWARE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Codes, with the integer and the pointer each passes. */
#define SM_MW_JAVA_REGISTRATION 21 /* 0, SmJniRegistration *: the Java bridge starts; 0 accepts */
#define SM_MW_ENGINE_REQUEST 25   /* 0, the request text of a database engine */
#define SM_MW_JAVA_LOADER 35      /* loader kind, the loader record: <0 refuses, >0 takes it */
#define SM_MW_XA_BEGIN 26         /* 0, null */
#define SM_MW_XA_COMMIT 27        /* 0, null */
#define SM_MW_XA_ROLLBACK 28      /* 0, null */
#define SM_MW_XA_STATUS 29        /* 0, null: sm_xa_status and sm_xa_in_tran */
#define SM_MW_XA_ERR_MSG 31       /* 0, const char **: where the hook may put a text */
#define SM_MW_XA_MON_ERR_MSG 32   /* 0, const char **: the same for the monitor's message */
#define SM_MW_XA_COMMIT_RETURN 33 /* the commit return value, null */
#define SM_MW_XA_SET_TIMEOUT 34   /* the timeout, null */
#define SM_MW_MESSAGE_TEXT 36     /* the message number, const char **: where to put a text */
#define SM_MW_RUN_REPORT 121      /* 0, SmMwReportRun *: a report request the server runs */

/* Code 121: a report request ("remote", or a named service) handed to the middleware server.
 * The texts belong to the sender and live for the call. */
typedef struct SmMwReportRun {
    const char *service;        /* the service named, else "sm_run_report" */
    const char *request;        /* the request's first word as written */
    const char *output_options; /* the output options, each word after a blank, in order */
    const char *layout_options; /* the layout options, the same way */
    int async;                  /* 1: the caller does not wait for the report */
} SmMwReportRun;

typedef int (*SmMiddlewareHook)(int code, int number, void *data);
/* Installs the hook (null removes it); answers the previous one. */
SmMiddlewareHook sm_set_middleware_hook(SmMiddlewareHook hook);
SmMiddlewareHook sm_get_middleware_hook(void);

#ifdef __cplusplus
}
#endif

#endif
