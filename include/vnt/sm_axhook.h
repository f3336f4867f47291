/* The ActiveX hook: how the COM side of the object bridges reaches the ActiveX control container
 * (a control site hosted in a widget of type 20), and the container's entry points that the
 * window layer calls. The hook is installed by the window layer's OLE start-up right after the
 * COM hook, and emptied by the OLE shut-down; where none is installed the COM side treats an
 * ActiveX widget as an object without a control. */
#ifndef VNT_SM_AXHOOK_H
#define VNT_SM_AXHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Operations (AxHookOp). An owner is an object header: a site's own header (third word zero)
 * or a widget record, whose container is then looked up. */
#define SM_AX_QUERY_INTERFACE 0 /* object_id, iid, out: QueryInterface on a widget's control; HRESULT */
#define SM_AX_SITE_INTERFACE 1  /* iid, out, owner: an interface of the site; HRESULT */
#define SM_AX_GET_FIRST 2       /* owner; out first: the site's first dispatch wrapper; 0 */
#define SM_AX_SET_FIRST 3       /* new_first, owner: sets it; 0 */
#define SM_AX_WRAP_VARIANT 4    /* variant, owner: the object id of an interface value, or -1 */
#define SM_AX_BIND_EVENT 5      /* node, name, handler: binds an event handler; HRESULT */
#define SM_AX_FIRE_EVENT 6      /* dispid, params, owner: runs the event's handler; its HRESULT */
#define SM_AX_SHUTDOWN 7        /* none: the OLE drop target released, the OLE clipboard flushed */
typedef int AxHookOp;

/* The words of a request, each pointer-sized; those an operation does not use stay null. */
typedef struct AxHookRequest {
    void *node;           /* a widget's registry node (op 5) */
    int object_id;        /* op 0 */
    const char *name;     /* the event name (op 5) */
    const void *iid;      /* an IID (ops 0, 1) */
    void **out;           /* the interface out (ops 0, 1) */
    const char *handler;  /* the handler text, null to clear (op 5) */
    void *first;          /* out: the first dispatch wrapper (op 2) */
    long dispid;          /* op 6 */
    void *params;         /* DISPPARAMS (op 6) */
    void *variant;        /* VARIANT (op 4) */
    void *new_first;      /* op 3 */
    void *owner;          /* ops 1-4, 6 */
} AxHookRequest;

typedef int (*SmAxHook)(int operation, AxHookRequest *request);
/* Installs the hook (null removes it); answers the previous one. */
SmAxHook sm_set_ax_hook(SmAxHook hook);
SmAxHook sm_get_ax_hook(void);

/* Calls the installed hook; -4 when none is installed (no container to ask). */
int sm_ax_hook_call(int operation, AxHookRequest *request);

/* The container (Windows). mw_ax_install fills the ActiveX widget kind's routines and adds its
 * window class to the layer's registration: the window layer's installation calls it. */
void mw_ax_install(void);
/* The hook the window layer's OLE start-up installs. */
int mw_ax_hook(int operation, AxHookRequest *request);
/* Its op 5: binds a handler to a named event of the widget's control; an HRESULT. */
int mw_ax_bind_handler(AxHookRequest *request);
/* The dialog message filter asks this first: 0 when the control translated the message, else 1. */
int mw_ax_pretranslate(void *msg);
/* A widget's colours changed (field record): the control hears its new ambient colours. */
void mw_ax_ambient_colors_changed(void *field_record);

/* QueryInterface on the control of an ActiveX widget by object id, else as sm_com_QueryInterface
 * (Windows): the HRESULT, also left in the COM status. */
int sm_ax_QueryInterface(int object_id, const void *iid, void **out);

#ifdef __cplusplus
}
#endif

#endif
