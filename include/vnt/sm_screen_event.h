/* The screen-event slot: the one function through which the screen manager reports changes of
 * windows, occurrences and fields to the transaction manager (which fills it at its start-up)
 * or to a running report. Every caller tests it first; empty, nothing is reported. */
#ifndef VNT_SM_SCREEN_EVENT_H
#define VNT_SM_SCREEN_EVENT_H

#ifdef __cplusplus
extern "C" {
#endif

/* (operation, three integers, pointer) */
typedef int (*SmScreenEventHook)(int operation, int a, int b, int c, void *data);

/* Operations */
#define SM_EVENT_TEXT_SAVED 1      /* (length, stored flags, occurrence, stored occurrence) */
#define SM_EVENT_FIELD_CHANGING 2  /* (0, 0, 0, the element's data) */
#define SM_EVENT_COUNT_REDUCED 3   /* (occurrences lost, field number, new count, null) */
#define SM_EVENT_OCCURRENCES 4     /* (count, field number, occurrence, element) */
#define SM_EVENT_WINDOW 5          /* (context, 0, 0, window name) */
#define SM_EVENT_VALIDATE 6        /* (validation flags, field number, occurrence, element) */
#define SM_EVENT_ASK 7             /* (key 288 or 289, field number, occurrence, element) */
#define SM_EVENT_FIELD_ENTRY 8     /* (entry flags, field number, occurrence, element) */
#define SM_EVENT_CONNECTION_OPENED 9 /* (0, 0, 0, the connection's name) */
#define SM_EVENT_CONNECTION_CLOSED 10 /* (0, 0, 0, the connection's name) */
#define SM_EVENT_MENU_SHOWN 11      /* (0, 0, 0, null): a menu bar is about to be shown */
#define SM_EVENT_SCREEN_ENTRY 12  /* before a screen's entry processing, skipped on non-zero */
#define SM_EVENT_SORT_WRITING 14   /* (record size, direction, count, SmSortEvent) */
#define SM_EVENT_SORT_WRITTEN 15   /* (the answer to 14, 0, 0, null) */

/* A sort about to write an array's occurrences back: the array's field reference, the record
 * pointers in sorted order and the records (count of the given size, each the occurrence's text
 * and, in its last byte, its validated 0x20 and modified 0x40 marks). Occurrence i takes the
 * record at sorted position i - 1 when ascending (direction 1), count - i when descending. */
typedef struct SmSortEvent {
    void *reference;
    unsigned char **order;
    unsigned char *records;
} SmSortEvent;

extern SmScreenEventHook sm_screen_event_hook;

/* Calls the slot when it is filled; 0 when empty. */
int sm_screen_event(int operation, int a, int b, int c, void *data);

#ifdef __cplusplus
}
#endif

#endif
