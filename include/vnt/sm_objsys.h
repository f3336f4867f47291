/* Component systems of the object interface: each outside component system (COM 2, Java 8,
 * enterprise beans 9) registers a table of its operations under its number; one of them is the
 * current system, which the application property current_component_system reads and sets. */
#ifndef VNT_SM_OBJSYS_H
#define VNT_SM_OBJSYS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The operations of a component system; any slot may be null. */
typedef struct ObjectServiceOps {
    char *(*call)(const char *text);
    int (*create)(const char *text);
    int (*destroy)(void *record);
    int (*receive_args)(const char *text);
    int (*return_args)(const char *text);
    int (*log)(const char *text);
    char *(*get_property)(int object_id, const char *name);
    int (*set_property)(int object_id, const char *name, const char *value);
    int (*raise_exception)(int code, const char *text);
} ObjectServiceOps;

/* Registers (or replaces) the table of system n (n at least 1): n, or -1 for a number below 1
 * or when memory runs out. */
int sm_obj_register_service(int n, const ObjectServiceOps *ops);
/* The current system's number, 0 for none. sm_obj_set_current_system makes a registered system
 * current: 0, or -1 (and the current one stays) for a number that names no registered table. */
int sm_obj_current_system(void);
int sm_obj_set_current_system(int n);

#ifdef __cplusplus
}
#endif

#endif
