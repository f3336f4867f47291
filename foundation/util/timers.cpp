// The timer table: repeating timers kept in a list ordered by the time left until each is due.
//
// Records live in an IndexTable (5 per block, blocks given back below 20% use), so a timer's id
// is its record index and stays valid until the timer is removed. Remaining times are brought
// up to date lazily, against one tick reading per comparison, so the list order holds without
// touching every timer on every tick. Elapsed times are unsigned 32-bit differences: the tick
// count may wrap. Callbacks may add and remove timers, their own included: after a callback the
// dispatcher finds its timer again by id and creation tick, never through a kept pointer.
#include "vnt/sm_timer.h"

#include "foundation/os/os_ticks.h"
#include "foundation/messages/msg_state.h"
#include "foundation/options/manager_flags.h"

namespace {

constexpr int kTimersPerBlock = 5;
constexpr double kTimerTableFraction = 0.2;

IndexTable *g_table = nullptr;
TimerEntry g_head{}; // g_head.next is the timer due first; the first timer's previous is &g_head
SmTickSource g_tick_source = nullptr;

unsigned int tick_now()
{
    return g_tick_source ? g_tick_source() : os_tick_ms();
}

TimerEntry *find_timer(int id)
{
    return static_cast<TimerEntry *>(sm_itbl_get(g_table, id));
}

// Re-arms a timer and moves it to its new place, searching on from its predecessor: every timer
// before it was due no later, and re-arming only makes it due later.
void rearm_and_relink(TimerEntry *timer)
{
    TimerEntry *predecessor = timer->previous;
    sm_timer_arm(timer);
    sm_timer_unlink(timer);
    sm_timer_link(timer, predecessor);
}

// Armed during the dispatch that started at `start`: the armed tick lies between the start and
// now, taken modulo 2^32, which stays right when the tick count wraps.
bool armed_since(const TimerEntry *timer, unsigned int start, unsigned int now)
{
    return timer->armed_tick - start <= now - start;
}

} // namespace

extern "C" {

unsigned int sm_timer_now(void) { return tick_now(); }

SmTickSource sm_timer_tick_source(SmTickSource source)
{
    SmTickSource previous = g_tick_source;
    g_tick_source = source;
    return previous;
}

int sm_timer_table_init(void)
{
    if (!g_table)
        g_table = sm_itbl_new(kTimersPerBlock, sizeof(TimerEntry), kTimerTableFraction);
    return g_table ? 0 : -1;
}

void sm_timer_update(TimerEntry *timer, unsigned int now)
{
    unsigned int elapsed = now - timer->updated_tick;
    if (timer->remaining <= 0 || elapsed >= static_cast<unsigned int>(timer->remaining))
        timer->remaining = 0;
    else
        timer->remaining -= static_cast<int>(elapsed);
    timer->updated_tick = now;
}

void sm_timer_arm(TimerEntry *timer)
{
    unsigned int now = tick_now();
    timer->remaining = timer->interval > 0 ? timer->interval : 0;
    timer->armed_tick = now;
    timer->updated_tick = now;
}

int sm_timer_cmp(TimerEntry *a, TimerEntry *b)
{
    unsigned int now = tick_now();
    sm_timer_update(a, now);
    sm_timer_update(b, now);
    return a->remaining < b->remaining ? -1 : a->remaining > b->remaining ? 1 : 0;
}

void sm_timer_unlink(TimerEntry *timer)
{
    if (timer->previous)
        timer->previous->next = timer->next;
    if (timer->next)
        timer->next->previous = timer->previous;
    timer->next = nullptr;
    timer->previous = nullptr;
}

void sm_timer_link(TimerEntry *timer, TimerEntry *start)
{
    // Equal remaining times go behind each other, so such timers fire in the order linked.
    TimerEntry *node = start ? start : &g_head;
    while (node->next && sm_timer_cmp(node->next, timer) <= 0)
        node = node->next;
    timer->next = node->next;
    timer->previous = node;
    if (node->next)
        node->next->previous = timer;
    node->next = timer;
}

int sm_timer_add(int interval, int value, SmTimerFn callback)
{
    if (sm_timer_table_init() != 0 || !callback)
        return -1;
    int id = -1;
    auto *timer = static_cast<TimerEntry *>(sm_itbl_alloc(g_table, nullptr, &id));
    if (!timer)
        return -1;
    timer->interval = interval;
    timer->value = value;
    timer->callback = callback;
    timer->id = id;
    timer->created_tick = tick_now();
    sm_timer_arm(timer);
    sm_timer_link(timer, nullptr);
    return id;
}

int sm_timer_remove(int id)
{
    TimerEntry *timer = find_timer(id);
    if (!timer)
        return -1;
    sm_timer_unlink(timer);
    sm_itbl_release(g_table, id);
    return 0;
}

int sm_timer_next(int *milliseconds)
{
    if (!g_table || !g_head.next || sm_in_help || msg_in_error() || sm_in_zoom)
        return -1;
    sm_timer_update(g_head.next, tick_now());
    if (milliseconds)
        *milliseconds = g_head.next->remaining;
    return 0;
}

void sm_timer_dispatch(void)
{
    if (!g_table)
        return;
    unsigned int start = tick_now();
    for (;;) {
        // Timers armed during this dispatch are passed over: each fires at most once per call.
        unsigned int now = tick_now();
        TimerEntry *timer = g_head.next;
        while (timer && armed_since(timer, start, now))
            timer = timer->next;
        if (!timer)
            return;
        sm_timer_update(timer, tick_now());
        if (timer->remaining > 0)
            return; // the list is ordered: nothing later is due either

        rearm_and_relink(timer);
        int id = timer->id;
        unsigned int created = timer->created_tick;
        timer->callback(id, timer->value);
        if (!g_table)
            return; // the callback freed or swapped out the table

        // Count the next interval from the end of the callback, unless the callback removed the
        // timer (its id may now belong to a new timer, which keeps its own full interval).
        TimerEntry *again = find_timer(id);
        if (again && again->created_tick == created)
            rearm_and_relink(again);
    }
}

void sm_timer_free_all(void)
{
    sm_itbl_free(g_table);
    g_table = nullptr;
    g_head.next = nullptr;
}

void sm_timer_save(SmTimerSave *save)
{
    if (!save)
        return;
    save->table = g_table;
    save->first = g_head.next;
}

void sm_timer_restore(const SmTimerSave *save)
{
    g_table = save ? save->table : nullptr;
    g_head.next = save ? save->first : nullptr;
    if (g_head.next)
        g_head.next->previous = &g_head;
}

} // extern "C"
