/* COM objects as the script engine sees them: an object id for each interface pointer the
 * runtime holds. The automation conversions ask for the IDispatch interface of an object id
 * and wrap interfaces that a call returned into new object ids. */
#ifndef VNT_SM_COMOBJ_H
#define VNT_SM_COMOBJ_H

#ifdef __cplusplus
extern "C" {
#endif

/* The IDispatch interface of a COM object by its id: 0 with *dispatch set, or -1 when the id
 * names no COM object, -2 when the object has no dispatch interface. */
int sm_com_query_dispatch(int object_id, void **dispatch);
/* Registers an IDispatch or IUnknown interface as a new COM object (the object holds its own
 * reference): 0 with *object_id set, non-zero on failure (null interface, no memory). */
int sm_com_obj_wrap(void *unknown, int *object_id);
/* Forgets a COM object and gives up its reference: 0, or -1 when the id names none. */
int sm_com_obj_release(int object_id);
/* QueryInterface on the object behind an id (iid points to an IID): the HRESULT, also left in
 * the COM status; E_NOINTERFACE for an id that names no COM object. Windows only. */
int sm_com_QueryInterface(int object_id, const void *iid, void **out);

#ifdef __cplusplus
}
#endif

#endif
