/* The Java bridge: a Java virtual machine inside the runtime's process, started only when a
 * caller outside the runtime's own start-up asks for it (vntrun32 --java).
 *
 * Its event hook is a slot the bridge fills when it starts and empties when it stops. The
 * screen manager offers it events (screen, field, group, grid and card events, a double click,
 * a pressed push button, keys before the control loop looks them up); with the slot empty every
 * caller goes on as if the bridge had not taken the event. */
#ifndef VNT_SM_JAVA_H
#define VNT_SM_JAVA_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the bridge (the library of setup variable SMJAVALIBRARY, the class tag factory of
 * SMJAVAFACTORY): 0 when it runs (also when it ran already), -1 otherwise, after a message for
 * a configured library, entry point, class or method that is missing. */
int sm_java_init(void);
/* Ends the bridge; a virtual machine the program made itself keeps running. Always 0. */
int sm_java_end(void);

/* Java objects and enterprise beans from scripts (component systems 8 and 9), by their texts:
 * "[name] [(] class-or-bean [descriptor] [, args] [)]" and "[name] [(] id, method [descriptor]
 * [, args] [)]". The new object's id or a negative code; the result text (null on failure). */
int sm_java_obj_create(const char *text, int bean);
const char *sm_java_call(const char *text);
int sm_ejb_obj_create(const char *text);
const char *sm_ejb_call(const char *text);

/* Events offered to the bridge */
#define SM_JAVA_EV_SCREEN_ENTRY 0
#define SM_JAVA_EV_SCREEN_EXIT 1
#define SM_JAVA_EV_FIELD_ENTRY 2
#define SM_JAVA_EV_FIELD_EXIT 3
#define SM_JAVA_EV_FIELD_VALIDATE 4
#define SM_JAVA_EV_GROUP_ENTRY 5
#define SM_JAVA_EV_GROUP_EXIT 6
#define SM_JAVA_EV_GROUP_VALIDATE 7
#define SM_JAVA_EV_GRID_ENTRY 8
#define SM_JAVA_EV_GRID_EXIT 9
#define SM_JAVA_EV_ROW_VALIDATE 10
#define SM_JAVA_EV_ROW_ENTRY 11
#define SM_JAVA_EV_ROW_EXIT 12
#define SM_JAVA_EV_BUTTON 13
#define SM_JAVA_EV_DOUBLE_CLICK 14
#define SM_JAVA_EV_CARD_ENTRY 15
#define SM_JAVA_EV_CARD_EXPOSE 16
#define SM_JAVA_EV_CARD_EXIT 17
#define SM_JAVA_EV_CARD_HIDE 18
#define SM_JAVA_EV_KEY 19
#define SM_JAVA_EV_WEB_ENTER 20
#define SM_JAVA_EV_WEB_EXIT 21
#define SM_JAVA_EV_LAST 21

/* The arguments of an event; what each event fills is listed with its caller (the rest 0). */
typedef struct SmJavaEvent {
    void *object;   /* screen, group, grid area or card */
    void *element;  /* the element the event is about */
    int occurrence; /* validation: the occurrence; a pressed button: the value */
    int flags;
    int key;
} SmJavaEvent;

typedef int (*SmJavaEventHook)(int event, const SmJavaEvent *arguments);

/* Fills the slot (null empties it); answers the hook it held. */
SmJavaEventHook sm_java_event_hook_set(SmJavaEventHook hook);
/* Offers an event: the hook's answer, 0 while the slot is empty. */
int sm_java_event(int event, const SmJavaEvent *arguments);

#ifdef __cplusplus
}
#endif

#endif
