// The runtime's own table of what DDE reaches of screens and fields: the window stack and the
// current screen of the presentation layer, the screen manager's field functions on the
// pseudo-selected screen, the message line and the input queue. Also the splitting of received
// data into a field, shared by the server's poke and the client's deliveries.
#include "mswin/core/exchange/mw_dde_fields.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "mswin/core/exchange/mw_clip_text.h"
#include "mswin/core/exchange/mw_dde_data.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"
#include "vnt/sm_qel.h"

namespace {

SmScreen *as_screen(void *screen) { return static_cast<SmScreen *>(screen); }

// Runs work with the screen pseudo-selected (null: the current screen as it is).
template <typename Work>
auto with_screen(void *screen, Work work)
{
    if (!screen)
        return work();
    sm_fake_wselect(as_screen(screen));
    auto result = work();
    sm_fake_wselect(nullptr);
    return result;
}

int rt_in_editor() { return sm_inquire(I_INXFORM) != 0; }

void *rt_find_topic(const char *topic_name)
{
    SmScreen *current = pi_current_screen();
    if (current && mw_dde_topic_matches(pi_screen_name(current), topic_name))
        return current;
    for (SmScreen *s = pi_window_stack_top(); s; s = pi_screen_next(s)) {
        if (mw_dde_topic_matches(pi_screen_name(s), topic_name)) {
            pi_screen_select(s);
            return s;
        }
    }
    return nullptr;
}

int rt_is_current(void *screen) { return screen && as_screen(screen) == pi_current_screen(); }

void *rt_current_screen() { return pi_current_screen(); }

int rt_open_topic(const char *topic_text, int as_window)
{
    return as_window ? sm_qwindow(topic_text) : sm_r_form(topic_text);
}

void *rt_screen_by_name(const char *name)
{
    std::vector<SmScreen *> stack;
    for (SmScreen *s = pi_window_stack_top(); s; s = pi_screen_next(s))
        stack.push_back(s);
    // Topics are base names everywhere else (a connect takes nothing more): compared the same.
    for (auto at = stack.rbegin(); at != stack.rend(); ++at) {
        const char *own = pi_screen_name(*at);
        if (own && name && mw_dde_topic_matches(own, name))
            return *at;
    }
    return nullptr;
}

int rt_on_stack(void *screen) { return screen && pi_screen_on_stack(as_screen(screen)); }

const char *rt_screen_name(void *screen)
{
    const char *name = screen ? pi_screen_name(as_screen(screen)) : nullptr;
    return name ? name : "";
}

int32_t rt_max_occurrences(void *screen, const char *field)
{
    return with_screen(screen, [&] {
        const int n = sm_n_max_occur(field);
        return n > 0 ? n : 0;
    });
}

int32_t rt_field_length(void *screen, const char *field)
{
    return with_screen(screen, [&] {
        const int shifting = sm_n_finquire(field, FD_SHLENG);
        return shifting > 0 ? shifting : sm_n_finquire(field, FD_LENG);
    });
}

int rt_get_occurrence(void *screen, const char *field, int32_t occurrence, char *buffer, size_t capacity)
{
    return with_screen(screen, [&] {
        // The scratch copy, cut to the caller's buffer: an item may name a field whose data is
        // longer than the length the caller sized for.
        const char *text = sm_i_fptr(field, occurrence);
        if (!text || capacity == 0)
            return -1;
        const size_t n = std::min(std::strlen(text), capacity - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        return 0;
    });
}

int rt_put_occurrence(void *screen, const char *field, int32_t occurrence, const char *text)
{
    return with_screen(screen, [&] { return sm_i_putfield(field, occurrence, text) < 0 ? -1 : 0; });
}

void rt_message(const char *text) { sm_d_msg_line(text, 10); }

// A refusal is told on the message line: an error message box would wait for the user inside the
// other program's transaction, which then times out.
int rt_queue_execute(const char *text)
{
    if (pi_pkt_4137_refused(text, PI_ORIGIN_OUTSIDE)) {
        sm_d_msg_line((std::string("A command sent by another program was refused: ") + text).c_str(), 10);
        return -3;
    }
    return pi_put_pkt_4137(text, PI_ORIGIN_OUTSIDE);
}

const MwDdeFields runtime_fields = {
    rt_in_editor,      rt_find_topic,     rt_is_current,     rt_current_screen, rt_open_topic,
    rt_screen_by_name, rt_on_stack,       rt_screen_name,    rt_max_occurrences,
    rt_field_length,   rt_get_occurrence, rt_put_occurrence, rt_message,
    rt_queue_execute,
};

const MwDdeFields *installed_fields = &runtime_fields;

struct PutTarget {
    void *screen;
    const char *field;
};

void put_piece(void *context, int32_t occurrence, const char *text)
{
    auto *target = static_cast<PutTarget *>(context);
    mw_dde_fields()->put_occurrence(target->screen, target->field, occurrence, text);
}

} // namespace

const MwDdeFields *mw_dde_fields(void) { return installed_fields; }

const MwDdeFields *mw_dde_fields_install(const MwDdeFields *fields)
{
    const MwDdeFields *previous = installed_fields;
    installed_fields = fields ? fields : &runtime_fields;
    return previous;
}

const MwDdeFields *mw_dde_fields_runtime(void) { return &runtime_fields; }

int32_t mw_dde_put_field_data(const char *data, size_t size, const char *field, void *screen)
{
    if (!data || !field)
        return 0;
    const int32_t most = mw_dde_fields()->max_occurrences(screen, field);
    if (most < 1)
        return 0;
    PutTarget target{screen, field};
    return mw_dde_split_data(data, size, most, put_piece, &target);
}
