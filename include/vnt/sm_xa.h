/* Running under a transaction monitor or inside a middleware server. The runtime holds no
 * monitor code of its own: XA transactions and monitor commands pass to the two hooks an
 * integration installs, and the arguments, exceptions and log of a service request to the
 * component system the application runs in as a server (vnt/sm_objsys.h).
 *
 *   the transaction-event hook   vnt/sm_middleware.h: (event code, integer, pointer); it
 *                                answers 0 to let the runtime go on, 1 when it handled the
 *                                event (the function answers 0), anything else is answered
 *                                by the function unchanged
 *   the transaction-monitor hook vnt/sm_tmhook.h: (request, text) with SM_TM_ENGINE_REQUEST
 *                                and SM_TM_COMMAND
 *
 * Without hooks the XA commands answer -1, sm_tp_exec -2, and the status inquiries read the
 * application properties below; without server system the service functions answer -1. No
 * function here shows a message. */
#ifndef VNT_SM_XA_H
#define VNT_SM_XA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Application properties of the transaction monitor (of object PR_APPLICATION): the monitor's
 * integration keeps them up to date; the XA functions read them. */
#define PR_TP_EXC_CODE 6149      /* integer: the exception code of the last command */
#define PR_TP_EXC_MSG 6150       /* text: its message */
#define PR_TP_MON_EXC_MSG 6152   /* text: the monitor's own message */
#define PR_TP_TRAN_STATUS 6158   /* integer: the transaction's status */
#define PR_TP_COMMIT_RETURN 6163 /* integer: what a commit returns */
#define PR_TP_TRAN_LEVEL 6166    /* integer: the transaction's nesting, 0 outside one */

/* A monitor command text ("sm_tp_exec(s)"): the monitor's answer, -2 without monitor hook. */
int sm_tp_exec(const char *text);
/* The XA commands: 0 done, -1 without monitor hook or on an exception without code, the
 * exception code (PR_TP_EXC_CODE) for monitor answers 3-9, a negative answer or one of 10 or
 * more unchanged. sm_xa_begin sends "XA_BEGIN TIMEOUT n" with the timeout set before. */
int sm_xa_begin(void);
int sm_xa_commit(void);
int sm_xa_rollback(void);
int sm_xa_command(int event, const char *text);
/* Sets PR_TP_COMMIT_RETURN: the setter's answer, or the event hook's code. */
int sm_xa_commit_return(int value);
/* Remembers the timeout of the next sm_xa_begin: 0, -1 without monitor hook (nothing kept). */
int sm_xa_set_timeout(int seconds);
/* The transaction's status, and whether one is open (1) or not (0), from the event hook or
 * from PR_TP_TRAN_STATUS and PR_TP_TRAN_LEVEL. */
int sm_xa_status(void);
int sm_xa_in_tran(void);
/* The text of the last exception and the monitor's message: from the event hook (at most 255
 * characters, in a scratch buffer) or PR_TP_EXC_MSG and PR_TP_MON_EXC_MSG; null when none. */
const char *sm_xa_err_msg(void);
const char *sm_xa_mon_err_msg(void);

/* Service requests, through the server system's slots: its answer, -1 without server system
 * or without the slot. */
int sm_receive_args(const char *text);
int sm_return_args(const char *text);
int sm_log(const char *text);
int sm_raise_exception(int code, const char *text);

/* Handed to database engine libraries in their globals block (vnt/dm_dll.h). A request text of
 * an engine: offered to the event hook (code 25), then to the monitor hook (request 123); 0
 * without either. */
int tp_engine_request(const char *text);
/* Two forwarders of engine libraries to slots an integration fills: the slot's answer, -1
 * while it is empty. The setters answer the previous slot; the runtime itself never sets one. */
typedef int (*SmTpForward3)(intptr_t a, intptr_t b, intptr_t c);
typedef int (*SmTpForward2)(intptr_t a, intptr_t b);
int tp_forward_3(intptr_t a, intptr_t b, intptr_t c);
int tp_forward_2(intptr_t a, intptr_t b);
SmTpForward3 sm_tp_set_forward_3(SmTpForward3 slot);
SmTpForward2 sm_tp_set_forward_2(SmTpForward2 slot);

#ifdef __cplusplus
}
#endif

#endif
