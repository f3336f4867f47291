/* Repeating timers polled by the single-threaded runtime.
 *
 * Nothing interrupts the runtime: before waiting for input the screen manager asks
 * sm_timer_next how long it may wait at most, and after every wait it calls sm_timer_dispatch,
 * which runs the callbacks of the timers that have come due. Times come from a millisecond tick
 * count (the operating system's by default; tests install their own with sm_timer_tick_source). */
#ifndef VNT_SM_TIMER_H
#define VNT_SM_TIMER_H

#include "vnt/sm_containers.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*SmTimerFn)(int id, int value);
/* A millisecond tick count that wraps past 2^32 - 1. */
typedef unsigned int (*SmTickSource)(void);

/* One timer: a record of the timer table, linked into the list ordered by time remaining. */
typedef struct TimerEntry {
    int interval;                /* milliseconds */
    int value;                   /* handed to the callback */
    SmTimerFn callback;
    int id;                      /* the record's index in the table */
    unsigned int created_tick;   /* tells a re-added timer from the old one with the same id */
    unsigned int armed_tick;
    int remaining;               /* milliseconds until due, never below 0 */
    unsigned int updated_tick;   /* when remaining was last brought up to date */
    struct TimerEntry *next;
    struct TimerEntry *previous;
} TimerEntry;

/* The module state saved and restored by sm_timer_save / sm_timer_restore. */
typedef struct SmTimerSave {
    IndexTable *table;
    TimerEntry *first;
} SmTimerSave;

int sm_timer_add(int interval, int value, SmTimerFn callback);
int sm_timer_remove(int id);
/* 0 with the milliseconds until the first timer is due; -1 when there is none to wait for. */
int sm_timer_next(int *milliseconds);
void sm_timer_dispatch(void);
void sm_timer_free_all(void);
int sm_timer_table_init(void);
void sm_timer_save(SmTimerSave *save);
void sm_timer_restore(const SmTimerSave *save);

/* The ordered list, for the dispatcher and for tools that re-order timers. */
void sm_timer_link(TimerEntry *timer, TimerEntry *start);
int sm_timer_cmp(TimerEntry *a, TimerEntry *b);
void sm_timer_arm(TimerEntry *timer);
void sm_timer_unlink(TimerEntry *timer);
void sm_timer_update(TimerEntry *timer, unsigned int now);

/* The tick count now, from the installed source (the key reader measures its waits with it). */
unsigned int sm_timer_now(void);
/* Installs the tick source (null: the operating system's); answers the previous one. */
SmTickSource sm_timer_tick_source(SmTickSource source);

#ifdef __cplusplus
}
#endif

#endif
