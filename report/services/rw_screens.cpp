// Report screens on the window stack. A report run opens its report screen as a window that the
// user does not see (unless asked to keep it visible), and steps it off the window stack while
// other screens run and back on when the report needs it again; the progress window is handled
// the same way. Opening can leave the transaction manager out of it, so that a report's screens
// raise no events of the application's transactions.
#include "report/services/rw_services.h"

#include "foundation/hooks/pi_hooks.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_screen_event.h"

namespace {

// Keeps the transaction manager's screen events away for a scope when asked to.
class ScreenEventsAway {
public:
    explicit ScreenEventsAway(bool away) : away_(away), saved_(sm_screen_event_hook)
    {
        if (away_)
            sm_screen_event_hook = nullptr;
    }
    ~ScreenEventsAway()
    {
        if (away_)
            sm_screen_event_hook = saved_;
    }
    ScreenEventsAway(const ScreenEventsAway &) = delete;
    ScreenEventsAway &operator=(const ScreenEventsAway &) = delete;

private:
    bool away_;
    SmScreenEventHook saved_;
};

int open_by_mode(const char *name, int mode)
{
    switch (mode) {
    case RW_OPEN_WINDOW: return sm_r_window(name, 0, 0);
    case RW_OPEN_RESIDENT: {
        KFILE *image = sm_formlist_open(name);
        if (!image)
            return -2;
        const int result = sm_window_from_file(image, 0, 0, name);
        kw_close(image, 0);
        return result;
    }
    case RW_OPEN_SELECT: return sm_n_wselect(name) >= 0 ? 0 : -1;
    default: return -1;
    }
}

} // namespace

int rw_report_screen_open(const char *name, int flags)
{
    const int mode = flags & 0xff;
    if (!name || mode > RW_OPEN_SELECT)
        return -1;
    ScreenEventsAway events(flags & RW_OPEN_NO_TM_EVENTS);
    // Report screens open as plain forms on a window system, never as dialogs; a window that is
    // only selected makes no form.
    // The request reads a word: 0 marks the next form, anything else takes the mark back, so
    // that a form the opening did not make is left as it comes.
    const bool tell_form = !(flags & (RW_OPEN_KEEP_DIALOG | RW_OPEN_SELECT));
    int not_dialog = 0, clear = 1;
    if (tell_form)
        pi_control(PI_CTL_NEXT_FORM_NOT_DIALOG, 0, &not_dialog);
    const int result = open_by_mode(name, mode);
    if (tell_form)
        pi_control(PI_CTL_NEXT_FORM_NOT_DIALOG, 0, &clear);
    if (result != 0)
        return result;
    if (flags & RW_OPEN_MARK_PLACEMENT)
        pi_control(PI_CTL_PLACEMENT_MARK, 0, sm_cur_screen);
    if (!(flags & RW_OPEN_VISIBLE) && !sm_inquire(I_INXFORM))
        sm_prop_set_int(PR_CURSCREEN, PR_HIDDEN, 1);
    return 0;
}

int rw_report_screen_close(int flags)
{
    ScreenEventsAway events(flags & RW_OPEN_NO_TM_EVENTS);
    // The fonts the screen caches belong to it and go when it is freed.
    return sm_close_screen();
}

SmScreen *rw_report_pop()
{
    SmScreen *top = sm_top_window;
    if (top)
        window_pop(top);
    return top;
}

void rw_report_push(SmScreen *screen)
{
    if (!screen)
        return;
    // The window keeps its number: the openings that wait for it to close know it by it.
    const int number = screen->window_id;
    window_push(screen);
    screen->window_id = number;
}
