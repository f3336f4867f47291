/* Object ids: every object whose properties can be read or written is named by an integer id,
 * handed out on demand and remembered until the object is freed. */
#ifndef VNT_SM_PROP_ID_H
#define VNT_SM_PROP_ID_H

#ifdef __cplusplus
extern "C" {
#endif

#define PR_NULL_OBJID 0
#define PR_MAX_OBJID 2147483644
#define PR_CURSCREEN_OR_LDB 2147483645 /* the current screen; widget names fall back to the LDB */
#define PR_CURSCREEN 2147483646
#define PR_APPLICATION 2147483647
#define PR_E_OBJECT (-4)

/* Id flags: the id space in bits 0-1, the element flavour of a widget in 0x40. */
#define PR_ID_SPACE_MASK 0x3
#define PR_ID_ELEMENT 0x40

/* Each answers an id of space 0, or PR_E_OBJECT. */
int sm_prop_id(const char *text);
int sm_prop_id_app(void);
int sm_prop_id_screen(const char *name, int instance);
int sm_prop_id_screen_num(int n);
int sm_prop_id_widget(int screen, const char *name);
int sm_prop_id_widget_num(int screen, int n);
int sm_prop_id_element(int screen, const char *name);
int sm_prop_id_element_num(int screen, int n);

#ifdef __cplusplus
}
#endif

#endif
