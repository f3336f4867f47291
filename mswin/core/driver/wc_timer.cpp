// The application timer's chunks: intervals over a minute are re-armed minute by minute.
#include "mswin/core/driver/wc_timer.h"

#include <cstdint>

int32_t wc_app_timer_set(WcAppTimer* timer, const WcTimerOps* ops, int32_t tenths)
{
    if (!timer || !ops)
        return -7;
    if (tenths < 0)
        return -2;
    if (tenths == 0) {
        if (timer->id != 0 && ops->stop)
            ops->stop(ops->context, timer->id);
        timer->id = 0;
        timer->remaining = 0;
        return 0;
    }
    const uint64_t ms = static_cast<uint64_t>(tenths) * 100u;
    if (ms > UINT32_MAX)
        return -2;
    // Worked out in locals: a refused start must not touch the running timer's remaining time.
    const uint32_t interval = static_cast<uint32_t>(ms);
    const uint32_t chunk = interval <= WC_TIMER_CHUNK_MS ? interval : WC_TIMER_CHUNK_MS;
    const uint32_t remaining = interval <= WC_TIMER_CHUNK_MS ? 0 : interval;
    if (timer->id != 0 || !ops->start)
        return -7;
    const uintptr_t id = ops->start(ops->context, 0, chunk);
    if (id == 0)
        return -7;
    timer->id = id;
    timer->remaining = remaining;
    return 0;
}

void wc_app_timer_expired(WcAppTimer* timer, const WcTimerOps* ops)
{
    if (!timer || !ops || timer->id == 0)
        return;
    if (timer->remaining > WC_TIMER_CHUNK_MS) {
        const uint32_t left = timer->remaining - WC_TIMER_CHUNK_MS;
        const uint32_t chunk = left >= WC_TIMER_CHUNK_MS ? WC_TIMER_CHUNK_MS : left;
        const uintptr_t id = ops->start ? ops->start(ops->context, timer->id, chunk) : 0;
        if (id != 0) {
            timer->id = id;
            timer->remaining = left >= WC_TIMER_CHUNK_MS ? left : 0;
            return;
        }
        // The timer could not be re-armed: the wait ends now rather than never.
    }
    if (ops->stop)
        ops->stop(ops->context, timer->id);
    timer->id = 0;
    timer->remaining = 0;
}

int32_t wc_app_timer_pending(const WcAppTimer* timer)
{
    return timer && timer->id != 0 ? 1 : 0;
}
