/* The application timer of the MS-Windows layer: an interval in tenths of a second, run as
 * chunks of at most a minute over a timer the caller supplies (a thread timer in the Win32
 * glue, a recording fake in tests). */
#ifndef VNT_MSWIN_WC_TIMER_H
#define VNT_MSWIN_WC_TIMER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest chunk one timer start waits for. */
#define WC_TIMER_CHUNK_MS 60000u

/* The timer the chunks run on. start arms (id 0: a new timer) for the milliseconds given and
 * answers the timer's identifier, 0 when it cannot; stop kills the timer. */
typedef struct WcTimerOps {
    uintptr_t (*start)(void* context, uintptr_t id, uint32_t milliseconds);
    void (*stop)(void* context, uintptr_t id);
    void* context;
} WcTimerOps;

typedef struct WcAppTimer {
    uintptr_t id;       /* the running timer, 0 when none runs */
    uint32_t remaining; /* milliseconds of the interval beyond the current chunk */
} WcAppTimer;

/* Starts the timer for the interval, or stops it with 0: 0 on success, -2 for a negative interval
 * or one whose milliseconds do not fit 32 bits, -7 when a timer runs already or cannot be
 * started. A refused start leaves the running timer as it was. */
int32_t wc_app_timer_set(WcAppTimer* timer, const WcTimerOps* ops, int32_t tenths);

/* One chunk has ended: re-arms for the next chunk, or stops the timer after the last one. */
void wc_app_timer_expired(WcAppTimer* timer, const WcTimerOps* ops);

/* 1 while the interval has not ended. */
int32_t wc_app_timer_pending(const WcAppTimer* timer);

#ifdef __cplusplus
}
#endif

#endif
