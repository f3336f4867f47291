// Field timers (see field_timers.h).
#include "manager/widgets/field_timers.h"

#include <cstddef>
#include <vector>

#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "vnt/sm_keys.h"

namespace {

struct FieldTimer {
    int window;     // window number of the screen the field lies on
    int field_no;   // the element's field number
    int occurrence; // the occurrence the element showed when the timer was set
    int period;     // tenths of a second
    int remaining;
};

std::vector<FieldTimer> timers;

SmScreen *window_numbered(int window)
{
    for (SmScreen *s = sm_top_window; s; s = s->below)
        if (s->window_id == window)
            return s;
    return nullptr;
}

// Writes the empty text into the timer's occurrence; false when the field is gone.
bool fire(const FieldTimer &timer)
{
    SmScreen *screen = window_numbered(timer.window);
    if (!screen || timer.field_no < 1 || timer.field_no > screen->element_count ||
        !screen->elements[timer.field_no - 1])
        return false;
    FieldRef ref;
    if (!fref_of_element(&ref, screen->elements[timer.field_no - 1], timer.occurrence,
                         FREF_WRITE))
        return false;
    fref_put_text(&ref, "");
    fref_release(&ref, 0);
    return true;
}

} // namespace

void field_timers_arm()
{
    for (FieldTimer &timer : timers)
        timer.remaining = timer.period;
}

int field_timers_next()
{
    int result = -1;
    for (const FieldTimer &timer : timers) {
        int remaining = timer.remaining > 0 ? timer.remaining : 0;
        if (result < 0 || remaining < result)
            result = remaining;
    }
    return result;
}

void field_timers_run(int waited)
{
    // Firing writes a field, which may run code that sets or clears timers: walk by index
    // and look at the list afresh after each write.
    for (std::size_t i = 0; i < timers.size();) {
        FieldTimer &timer = timers[i];
        timer.remaining -= waited;
        if (timer.remaining > 0) {
            ++i;
            continue;
        }
        timer.remaining = timer.period;
        FieldTimer copy = timer;
        if (!fire(copy)) {
            // The window or field went away: nothing is left to refresh.
            if (i < timers.size() && timers[i].window == copy.window &&
                timers[i].field_no == copy.field_no)
                timers.erase(timers.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
}

void field_timers_forget() { timers.clear(); }

extern "C" {

int sm_fld_timer_set(int window, int field_no, int seconds)
{
    SmScreen *screen = window_numbered(window);
    if (!screen || field_no < 1 || field_no > screen->element_count ||
        !screen->elements[field_no - 1] || seconds <= 0)
        return -1;
    int occurrence = element_shown_occurrence(screen->elements[field_no - 1]);
    int period = seconds * 10;
    for (FieldTimer &timer : timers) {
        if (timer.window == window && timer.field_no == field_no) {
            timer.occurrence = occurrence;
            timer.period = period;
            timer.remaining = period;
            return 0;
        }
    }
    timers.push_back(FieldTimer{window, field_no, occurrence, period, period});
    return 0;
}

int sm_fld_timer_clear(int window, int field_no)
{
    std::size_t before = timers.size();
    std::erase_if(timers, [&](const FieldTimer &timer) {
        return timer.window == window && (field_no == 0 || timer.field_no == field_no);
    });
    return timers.size() < before ? 0 : -1;
}

} // extern "C"
