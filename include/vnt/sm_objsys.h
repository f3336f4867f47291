/* The object interface over outside component systems: scripts and native code create objects
 * from a text, call their members, read and set their properties, and name a function that hears
 * about errors, whatever system the object belongs to.
 *
 * Each component system (COM 2, Java 8, enterprise beans 9) registers a table of its operations
 * under its number. An object's system follows from its record kind (SmObjKind): an ActiveX
 * widget (kind 2, widget type 20) and kinds 13 and 14 are COM's, kind 15 belongs to system 4,
 * which nothing registers, kind 16 to Java or, with its bean flag, to enterprise beans. One
 * system is current: it creates objects when a script names none (application property
 * current_component_system). One may be the system the application runs in as a server
 * (application property in_server): the service-request functions of vnt/sm_xa.h go to it. */
#ifndef VNT_SM_OBJSYS_H
#define VNT_SM_OBJSYS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Component-system numbers. */
#define SM_OBJSYS_COM 2
#define SM_OBJSYS_UNREGISTERED 4
#define SM_OBJSYS_JAVA 8
#define SM_OBJSYS_EJB 9

/* Messages of the object interface. */
#define SM_PR_CURRENT_COMPONENT 33153 /* no current component system */

/* The operations of a component system; any slot may be null. Texts answered are the
 * system's own, valid until its next call. */
typedef struct ObjectServiceOps {
    const char *(*call)(const char *text);       /* call text as sm_obj_call got it, from "(" */
    int (*create)(const char *text);             /* creation text: object id, negative on failure */
    int (*destroy)(void *record);                /* the object's record (its header) */
    int (*receive_args)(const char *text);       /* service requests: their argument texts */
    int (*return_args)(const char *text);
    int (*log)(const char *text);
    const char *(*get_property)(int object_id, const char *name);
    int (*set_property)(int object_id, const char *name, const char *value); /* 0 done */
    int (*raise_exception)(int code, const char *text);
} ObjectServiceOps;

/* Registers (or replaces) the table of system n (n at least 1): n, or -1 for a number below 1
 * or when memory runs out. */
int sm_obj_register_service(int n, const ObjectServiceOps *ops);
/* The current system's number, 0 for none. sm_obj_set_current_system makes a registered system
 * current: 0, or -1 (and the current one stays) for a number that names no registered table. */
int sm_obj_current_system(void);
int sm_obj_set_current_system(int n);
/* The system the application runs in as a server, 0 for none (what in_server answers). An
 * integration with a middleware server sets it; the runtime never does. Answers the previous. */
int sm_obj_server_system(void);
int sm_obj_set_server_system(int n);

/* The table of an object record (by its kind as above), of the object behind an id, of the
 * current system (message SM_PR_CURRENT_COMPONENT when there is none) and of the server system;
 * null where there is none or its system is not registered. */
const ObjectServiceOps *sm_obj_kind_ops(void *record);
const ObjectServiceOps *sm_obj_id_ops(int object_id);
const ObjectServiceOps *sm_obj_current_ops(void);
const ObjectServiceOps *sm_obj_server_ops(void);
/* Frees a record of kinds 13-16 through its system's destroy slot: the slot's answer, or -10
 * when the system has no table or no such slot. sm_obj_delete_id reaches it. */
int sm_obj_node_destroy(void *record);

/* Script entry points. sm_obj_create and sm_obj_call receive their call text ("sm_obj_create
 * TEXT", "sm_obj_call(ID ...)", the name optional): the current system's new object id or -1;
 * the object's result text or null. */
int sm_obj_create(const char *text);
const char *sm_obj_call(const char *text);
/* A property through the object's system: its text or null; 0 when set, -10 without system. */
const char *sm_obj_get_property(int object_id, const char *name);
int sm_obj_set_property(int object_id, const char *name, const char *value);
/* Names the generic error handler, called as "name system status `text`" (null clears it);
 * answers the previous name in a scratch buffer, null when there was none. */
const char *sm_obj_onerror(const char *name);
/* Runs the generic error handler for an error of a system: 0 without handler, 1 when it ran,
 * -1 when its name finds nothing to run. */
int sm_obj_report_error(int system, int status, const char *text);

#ifdef __cplusplus
}
#endif

#endif
