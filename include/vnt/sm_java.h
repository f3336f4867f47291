/* The Java bridge's event hook: a slot the bridge fills when it starts and empties when it
 * stops. The screen manager offers it events (a double click, a pressed push button, grid and
 * card events, keys before the control loop looks them up); with the slot empty every caller
 * goes on as if the bridge had not taken the event. */
#ifndef VNT_SM_JAVA_H
#define VNT_SM_JAVA_H

#ifdef __cplusplus
extern "C" {
#endif

/* Events offered to the bridge */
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

/* The arguments of an event; what each event fills is listed with its caller (the rest 0). */
typedef struct SmJavaEvent {
    void *object;   /* screen, grid area or card */
    void *element;  /* the element the event is about */
    int occurrence;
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
