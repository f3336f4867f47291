/* The COM hook of the object bridges, installed by the OLE start-up. The runtime's shut-down
 * sends it operation 8. Absent by default; every caller tests that it is installed. */
#ifndef VNT_SM_COMHOOK_H
#define VNT_SM_COMHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

#define SM_COM_SHUTDOWN 8

typedef int (*SmComHook)(int operation, long argument, void *data);
/* Installs the hook (null removes it); answers the previous one. */
SmComHook sm_set_com_hook(SmComHook hook);
SmComHook sm_get_com_hook(void);

#ifdef __cplusplus
}
#endif

#endif
