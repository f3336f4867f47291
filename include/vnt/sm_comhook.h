/* The COM hook of the object bridges, installed by the OLE start-up, and the COM status that
 * the bridges' operations leave behind. Absent by default; every caller tests that it is
 * installed. The runtime's shut-down sends it operation 8. */
#ifndef VNT_SM_COMHOOK_H
#define VNT_SM_COMHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Operations of the hook (its first argument). */
#define SM_COM_GET_PROPERTY 0
#define SM_COM_SET_PROPERTY 1
#define SM_COM_SHUTDOWN 8

/* What the hook gets as its data. The fields a caller does not use stay null (0). */
typedef struct ComHookRequest {
    void *object;       /* registry node of the target object (get and set property) */
    const char *text;   /* the property name or member path */
    const char *args;   /* further arguments of a member call */
    const char *value;  /* in: the value to set; out: the value read, in a buffer of the
                         * bridge that the caller copies before the next COM call */
    int object_id;
    void *header;
} ComHookRequest;

/* The hook answers 0 when done and -1 when it failed (the reason is in the COM status). */
typedef int (*SmComHook)(int operation, long argument, void *data);
/* Installs the hook (null removes it); answers the previous one. */
SmComHook sm_set_com_hook(SmComHook hook);
SmComHook sm_get_com_hook(void);

/* The last HRESULT or negative status of a COM operation, 0 at start. sm_ax_result is the
 * same status under the ActiveX family's name. */
void sm_com_set_status(int status);
int sm_com_result(void);
int sm_ax_result(void);

#ifdef __cplusplus
}
#endif

#endif
