/* The COM hook of the object bridges and the COM status.
 *
 * The hook is the one way into COM: installed by the OLE start-up, emptied by the OLE shut-down
 * (operation 8, which the runtime's reset sends). Every COM entry point (vnt/sm_com.h) and the
 * ActiveX properties fill a ComHookRequest and call it with an operation code; where no hook is
 * installed they fail with status -1 (E_INVALIDARG for sm_com_call), which is always so on a
 * system without OLE.
 *
 * The status is the last HRESULT or negative status of a COM operation with its text. A
 * negative status is reported as it is set: to the COM error handler (sm_com_onerror), else to
 * the generic object error handler (sm_obj_onerror), else in a message window; not while the
 * quiet flag is set or the screen editor runs. */
#ifndef VNT_SM_COMHOOK_H
#define VNT_SM_COMHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Operations of the hook (ComHookOp, its first argument), with the request words each uses.
 * Operations 0-3, 6 and 7 leave their HRESULT in the status; for 4, 6 and 7 the hook looks the
 * object id up itself (an id without object gives -1). */
#define SM_COM_GET_PROPERTY 0  /* object, text = property name; out value */
#define SM_COM_SET_PROPERTY 1  /* object, text, value */
#define SM_COM_CREATE_CLSID 2  /* text = class id text; out object_id (-4 when none made) */
#define SM_COM_CREATE_PROGID 3 /* text = program id; out object_id (-4 when none made) */
#define SM_COM_DESTROY 4       /* object_id: release every dispatch wrapper of a COM object */
#define SM_COM_FREE 5          /* header: free an object record of kind 13 or 14 */
#define SM_COM_CALL 6          /* object_id, text = member path, args; out value */
#define SM_COM_BIND_EVENT 7    /* object_id, text = event name, value = handler text */
#define SM_COM_SHUTDOWN 8      /* none: shut OLE down */
#define SM_COM_STATUS_TEXT 9   /* object_id = the status, buffer = SM_COM_TEXT_SIZE bytes to fill */
#define SM_COM_RELEASE_ALL 10  /* none: release every COM object */
typedef int ComHookOp;

/* Size of the buffer of operation 9, and the most a handler's call text holds. */
#define SM_COM_TEXT_SIZE 512

/* What the hook gets as its data, built by the caller (usually on its stack). The fields a
 * caller does not use stay null (0). */
typedef struct ComHookRequest {
    void *object;      /* registry node of the target object (ops 0, 1); on return from 0, 1
                        * and 6 a temporary dispatch wrapper already released, or null */
    const char *text;  /* property name, member path, creation text or event name */
    const char *args;  /* op 6: the argument text after the member path (null or "": none) */
    union {
        const char *value; /* in: value (op 1), handler text (op 7); out: the value read (ops 0,
                            * 6), in a buffer of the bridge that the caller copies before the
                            * next COM call */
        char *buffer;      /* op 9: the SM_COM_TEXT_SIZE bytes the hook writes the text into */
    };
    int object_id;     /* in: ops 4, 6, 7, the status for op 9; out: the new id of ops 2, 3 */
    void *header;      /* op 5: the object record to free */
} ComHookRequest;

/* OLE start-up (Windows; the window layer's start-up calls it): 0 when OLE runs, with the hook
 * installed and the COM component system (2) registered; 2 when OLE is too old or does not
 * start. The runtime's reset ends OLE through the hook (SM_COM_SHUTDOWN). */
int sm_com_ole_init(void);

/* The hook answers 0 when done and -1 when it failed (the reason is in the COM status). */
typedef int (*SmComHook)(int operation, long argument, void *data);
/* Installs the hook (null removes it); answers the previous one. */
SmComHook sm_set_com_hook(SmComHook hook);
SmComHook sm_get_com_hook(void);

/* Stores a status with its text (a copy; null asks the hook's operation 9 for one) and reports
 * a negative one as described above. A status of 0 while 0 and a text are stored changes
 * nothing, so the text of a success is asked for once. sm_com_set_status is the same with a
 * null text. */
void sm_com_set_status(int status);
void sm_com_set_status_text(int status, const char *text);
/* The quiet flag: while nonzero, negative statuses are stored and not reported (stored
 * control properties are restored under it). Answers the flag. */
int sm_com_set_quiet(int flag);
/* The status, 0 at start; sm_ax_result is the same under the ActiveX family's name. */
int sm_com_result(void);
int sm_ax_result(void);
/* The status text, null when none ("sm_com_result_msg()"). */
const char *sm_com_result_msg(void);
/* Names the script or installed function that hears of negative statuses, called as
 * "name status `0xhex` `text`"; a null or empty name clears it ("sm_com_onerror(s)"). */
void sm_com_onerror(const char *name);

#ifdef __cplusplus
}
#endif

#endif
