/* The COM and ActiveX entry points of scripts and native code (the sm_com_ and sm_ax_ families).
 * Each parses its arguments, passes one request to the COM hook (vnt/sm_comhook.h) and reports
 * failure by its result, the reason in the COM status.
 *
 * Functions whose script form has no prototype receive the text of their call, with or without
 * their own name in front:
 *   sm_com_obj_create   PROGID | (PROGID) | "PROGID"            (a value, or the rest taken
 *                                                                literally when it is none)
 *   sm_com_call         [(] object-id , member [, arguments] [)]
 *   sm_com_call_method  the same
 * Syntax errors show their message (at the statement's position when KSL runs) and leave the
 * status SM_COM_E_INVALIDARG without asking the hook anything. */
#ifndef VNT_SM_COM_H
#define VNT_SM_COM_H

#ifdef __cplusplus
extern "C" {
#endif

/* E_INVALIDARG, the status of a call text or argument the bridge refuses. */
#define SM_COM_E_INVALIDARG ((int)0x80070057u)

/* Messages of the COM entry points. */
#define SM_COM_ERR_MESSAGE 33138 /* a status reported without handler: its hex and text */
#define SM_MISSARGS 33141        /* no value where one is needed */
#define SM_MISSCOMMA 33142       /* a "," or ")" is missing */
#define SM_MISSOBJECT 33144      /* no object id */
#define SM_MISSMETHOD 33145      /* no member */
#define SM_INVOBJECT 33146       /* the object id is not one */
#define SM_INVMETHOD 33147       /* the member is not one */

/* Creation: the new object id; -10 without hook or for a missing value, -1 for a syntax error,
 * -4 when the hook made no object. */
int sm_com_obj_create(const char *text);
int sm_c_com_obj_create(const char *class_id);
/* Releases a COM object (with flag set, its dispatch wrappers first) and deletes its id: 0. */
int sm_com_obj_destroy(int object_id, int flag);
/* sm_obj_delete_id under the COM family's name. */
int sm_com_delete_id(int object_id);

/* Properties by object id. An ActiveX widget's stored "ax_" property answers first; then the
 * live object through the hook. Text in a buffer of the bridge, null on failure. */
const char *sm_com_get_property(int object_id, const char *name);
const char *sm_com_get_prop(int object_id, const char *name);
const char *sm_ax_get_prop(int object_id, const char *name);
/* 0 when set, -1 on failure. */
int sm_com_set_property(int object_id, const char *name, const char *value);
int sm_com_set_prop(int object_id, const char *name, const char *value);
int sm_ax_set_prop(int object_id, const char *name, const char *value);

/* Member calls. The result text lives in a buffer of the bridge until the next COM call; null
 * on failure. sm_ax_call_method's member text carries its arguments. */
const char *sm_com_call(const char *text);
const char *sm_com_call_method(const char *text);
const char *sm_ax_call_method(int object_id, const char *member);

/* Binds a handler (a script or installed function) to an event of an object: the hook's
 * answer, -1 without hook. */
int sm_com_set_handler(int object_id, const char *event, const char *handler);
int sm_ax_set_handler(int object_id, const char *event, const char *handler);

/* Slot 2 of the COM component system: runs the record's destroy list (its object ids go), then
 * asks the hook to free it (operation 5). 0. */
int com_svc_destroy(void *record);

#ifdef __cplusplus
}
#endif

#endif
