// The synchronisation pass (see pi_sync.h).
//
// A pass may be entered again from inside a driver operation of an outer pass (a window
// procedure asks for a sync, a form update issues a control request). The outer pass marks the
// form it is working on; the inner pass must neither work on that form nor drop its entries, or
// an update or destroy registered meanwhile would be lost (a stale window, a window never
// destroyed). It defers them instead. Deferred entries go back to the head of their lists when
// the outermost pass ends, so an inner pass never feeds the pass it runs inside, and they run
// at the next pass before anything registered meanwhile.
#include "present/sync/pi_sync.h"

#include "manager/display/font_objects.h"
#include "present/core/pi_ext.h"
#include "present/input/pi_inq.h"
#include "present/core/pi_screens.h"
#include "vnt/sm_splitter.h"

namespace {

PiSyncSteps steps;
int depth;
bool deferred;

// Splitter hook code: a form's placement was applied.
constexpr int kSplitterPlaced = 205;

std::uint32_t no_state;

std::uint32_t &state_of(void *form)
{
    std::uint32_t *state = form && steps.form_state ? steps.form_state(form) : nullptr;
    if (state)
        return *state;
    no_state = 0;
    return no_state;
}

bool has(void *form, std::uint32_t bit) { return (state_of(form) & bit) != 0; }
bool live(void *form) { return form && has(form, PI_FORM_CREATED) && !has(form, PI_FORM_DETACHED); }

SmScreen *screen_of(void *form)
{
    PiGlobals *globals = pi_globals();
    return form && globals->form_screen ? globals->form_screen(form) : nullptr;
}

// Acts on one entry taken off its list. False when the form is gone afterwards.
bool act(int category, PiRegEntry *entry, void *form, bool *keep_entry)
{
    switch (category) {
    case PI_REG_HIDE:
        if (live(form) && steps.hide)
            steps.hide(form);
        return true;
    case PI_REG_UPDATE:
        if (!live(form))
            return true;
        if (has(form, PI_FORM_APPLYING)) {
            pi_reg_add_deferred(entry, category);
            *keep_entry = true;
            deferred = true;
        } else {
            pi_form_update(form);
        }
        return true;
    case PI_REG_OPEN: {
        if (!form || has(form, PI_FORM_DETACHED))
            return true;
        SmScreen *screen = screen_of(form);
        if (screen && !pi_screen_on_stack(screen)) {
            pi_forget_window_text(entry->window_id);
            if (steps.destroy)
                steps.destroy(form, entry->window_id);
            return false;
        }
        if (!has(form, PI_FORM_CREATED) && steps.open)
            steps.open(form);
        return true;
    }
    case PI_REG_MENUS:
        if ((!form || !has(form, PI_FORM_DETACHED)) && steps.install_menus)
            steps.install_menus(form);
        return true;
    case PI_REG_STATUS:
        if (live(form))
            pi_status_flush(form);
        return true;
    case PI_REG_PLACE:
        if (!live(form))
            return true;
        if (SmSplitterHook hook = sm_splitter_get_hook())
            hook(kSplitterPlaced, 0, form);
        if (steps.place)
            steps.place(form, entry->data);
        if (steps.fit_bands)
            steps.fit_bands(form);
        return true;
    case PI_REG_CALLBACK:
        if (live(form) && entry->data)
            if (auto routine = *static_cast<void (**)(void *)>(entry->data))
                routine(form);
        return true;
    case PI_REG_SHOW:
        if (live(form) && steps.show)
            steps.show(form);
        return true;
    case PI_REG_DESTROY:
        if (!form)
            return true;
        pi_forget_window_text(entry->window_id);
        if (steps.close)
            steps.close(form, entry->window_id);
        return false;
    default:
        return true;
    }
}

void run_category(int category)
{
    while (PiRegEntry *entry = pi_reg_first(category)) {
        pi_reg_remove(entry, category);
        void *form = entry->object;
        if (form && has(form, PI_FORM_IN_SYNC)) {
            // An outer pass is working on this form: its entry waits for the next pass.
            pi_reg_add_deferred(entry, category);
            deferred = true;
            return;
        }
        if (form)
            state_of(form) |= PI_FORM_IN_SYNC;
        bool keep_entry = false;
        const bool exists = act(category, entry, form, &keep_entry);
        if (exists && form)
            if (SmScreen *screen = screen_of(form))
                sm_screen_font_apply(screen);
        if (!keep_entry)
            pi_reg_free(entry, category);
        if (exists && form)
            state_of(form) &= ~PI_FORM_IN_SYNC;
    }
}

// Pumps waiting events until none is left; bounded, so that a driver that always has something
// cannot hold the runtime here. After each pump that handled something, `after` runs.
void pump_waiting_events(void (*after)())
{
    constexpr int kMostEvents = 10000;
    for (int i = 0; i < kMostEvents && pi_driver_call(PI_OP_EVENTS, 0, nullptr) > 0; i++)
        if (after)
            after();
}

} // namespace

PiSyncSteps &pi_sync_steps() { return steps; }

int pi_sync_depth() { return depth; }

void pi_sync()
{
    depth++;
    for (int category = 0; category < PI_REG_CATEGORIES; category++)
        run_category(category);
    if (steps.flush_menus)
        steps.flush_menus();
    pi_driver_call(PI_OP_TOOLBAR_IDLE, 0, nullptr);
    pi_status_flush(nullptr);
    if (steps.show_message_box && pi_inq_count() == 0)
        steps.show_message_box();
    if (steps.activate_top)
        steps.activate_top();
    if (steps.scroll_into_view)
        steps.scroll_into_view();
    if (steps.caret_update)
        steps.caret_update();
    depth--;
    if (depth == 0 && deferred) {
        deferred = false;
        pi_reg_merge_deferred();
    }
}

void pi_sync_and_pump()
{
    pi_sync();
    pi_driver_call(PI_OP_TOP_FORM, 0, pi_screen_form(pi_window_stack_top()));
    pump_waiting_events(pi_sync);
}

void pi_flush_events()
{
    pi_sync();
    pump_waiting_events(pi_sync);
}

void pi_form_update(void *form)
{
    if (!form)
        return;
    pi_driver_call(PI_OP_FORM_BATCH, 1, form);
    state_of(form) |= PI_FORM_APPLYING;
    int relayout_wanted = 0;
    for (int step = 0; step < PI_UPD_STEPS; step++)
        if (steps.update[step]) {
            const int count = steps.update[step](form);
            const bool creates = step == PI_UPD_CREATE_GRAPHS || step == PI_UPD_CREATE_LABELS ||
                                 step == PI_UPD_CREATE_ARRAYS;
            if (creates && count > 0)
                relayout_wanted = 1;
        }
    if (steps.relayout)
        steps.relayout(form, relayout_wanted);
    pi_driver_call(PI_OP_FORM_BATCH, 0, form);
    state_of(form) &= ~PI_FORM_APPLYING;
    if (steps.free_attributes)
        steps.free_attributes(form);
}

void pi_status_flush(void *form)
{
    PiStatusRange *status = form ? (steps.form_status ? steps.form_status(form) : nullptr)
                                  : &pi_globals()->present->status;
    if (!status || status->pending <= 0)
        return;
    PiStatusTextRequest request{form, status};
    if (pi_driver_call(PI_OP_STATUS_TEXT, form ? 1 : 0, &request) == 0) {
        // The driver has shown the change; the snapshot stays as the base of the next one.
        status->first = 0;
        status->pending = 0;
    }
}

int pi_update_now()
{
    while (PiRegEntry *entry = pi_reg_first(PI_REG_STATUS)) {
        pi_reg_remove(entry, PI_REG_STATUS);
        if (live(entry->object))
            pi_status_flush(entry->object);
        pi_reg_free(entry, PI_REG_STATUS);
    }
    pi_status_flush(nullptr);
    if (pi_globals()->options->flags & PI_OPT_FORM_STATUS_LINE)
        for (SmScreen *screen = pi_window_stack_top(); screen; screen = pi_screen_next(screen)) {
            void *form = pi_screen_form(screen);
            if (live(form))
                pi_driver_call(PI_OP_STATUS_PAINT, 0, form);
        }
    return pi_driver_call(PI_OP_STATUS_PAINT, 0, nullptr);
}
