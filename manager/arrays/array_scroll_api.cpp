// The script-callable scrolling functions: whether a field scrolls, its maximum, relative and
// absolute scrolling.
#include "vnt/sm_array.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/input/arrow_keys.h"
#include "manager/input/input_loop.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_motion.h"

namespace {

SmWidget *field_widget(int field_no)
{
    return screen_widget_of_field(sm_cur_screen, field_no);
}

// Zero stands for a null name, no current screen, an unknown name or an object that is no widget;
// the sm_n_ functions here pass it on unchecked. An array's name gives its first element.
int field_of_name(const char *name)
{
    if (!name || !sm_cur_screen)
        return 0;
    void *object = screen_find_object(name, sm_cur_screen);
    if (!object || obj_kind(object) != SM_OBJ_WIDGET)
        return 0;
    return widget_first_field(static_cast<SmWidget *>(object));
}

} // namespace

// Going through the first field makes the occurrence the top row, unless the end of the array
// holds it lower. The field number is looked up again on the current screen, so the widget must
// belong to that screen.
int sm_widget_ascroll(SmWidget *widget, int occurrence)
{
    return widget ? sm_ascroll(widget_first_field(widget), occurrence) : -1;
}

extern "C" {

int sm_array_scroll(int field_no, int first, int shift)
{
    return sm_array_scroll_on(sm_cur_screen, field_no, first, shift) < 0 ? -1 : 0;
}

int sm_t_scroll(int field_no)
{
    SmWidget *widget = field_widget(field_no);
    return widget && widget->scroll ? 1 : 0;
}

// Answers the maximum really set, 0 when nothing was asked for or the field does not scroll, -1
// when the synchronized group refuses.
int sm_sc_max(int field_no, int maximum)
{
    SmWidget *widget = field_widget(field_no);
    if (maximum <= 0 || !widget || !widget->scroll)
        return 0;
    ScrollRecord *scroll = widget->scroll;
    // The maximum never drops below the occurrences held: with 40 held, a request for 25 sets 40.
    if (maximum < scroll->store.count)
        maximum = scroll->store.count;
    if (scroll->sync)
        return sm_sync_group_set(scroll->sync, 2, maximum) == 0 ? maximum : -1;
    for (ScrollRecord *member : scroll_ring_members(scroll))
        sm_array_set_maximum(member, maximum);
    return maximum;
}

int sm_n_sc_max(const char *name, int maximum)
{
    return sm_sc_max(field_of_name(name), maximum);
}

// Answers the signed number of rows moved; 0 also covers a field that does not scroll and a failed
// scroll.
int sm_rscroll(int field_no, int delta)
{
    SmWidget *widget = field_widget(field_no);
    if (!widget || !widget->scroll)
        return 0;
    ScrollRecord *scroll = widget->scroll;
    // Two occurrences are at most maximum - 1 apart: with a maximum of 10, a delta of 50 becomes 9
    // and -50 becomes -9.
    int limit = scroll->store.maximum - 1;
    if (delta > limit)
        delta = limit;
    if (delta < -limit)
        delta = -limit;
    int before = scroll->store.first_displayed;
    long target = static_cast<long>(before) + delta;
    // Forward scrolling stops at the last full page of occurrences held: with 20 held, 5 elements
    // and top 14, a delta of 5 aims at 19 and is cut to 16. Backward and circular targets go on
    // uncut.
    if (delta > 0 && !(scroll->store.flags & SCROLL_CIRCULAR)) {
        long last_top = static_cast<long>(scroll->store.count) - widget->element_count + 1;
        if (target > last_top)
            target = last_top < 1 ? 1 : last_top;
    }
    if (target > INT_MAX)
        target = INT_MAX;
    SmScreen *screen = sm_cur_screen;
    if (sm_array_scroll_on(screen, field_no, static_cast<int>(target), -1) < 0)
        return 0;
    // Read back from the store, since the scroll may end elsewhere than asked.
    int moved = scroll->store.first_displayed - before;
    // A cursor in the ring may now stand on an occurrence it cannot enter: it moves on, in the
    // scrolling direction first.
    SmElement *current = screen && sm_cur_screen == screen ? screen->current_element : nullptr;
    if (current && current->widget && current->widget->scroll) {
        // The cursor may stand in another array of the ring, so the whole ring is searched.
        std::vector<ScrollRecord *> ring = scroll_ring_members(scroll);
        if (std::find(ring.begin(), ring.end(), current->widget->scroll) != ring.end())
            sm_extend_select(delta > 0);
    }
    return moved;
}

int sm_n_rscroll(const char *name, int delta)
{
    return sm_rscroll(field_of_name(name), delta);
}

// Brings the occurrence to the element field_no names and answers the occurrence that element then
// shows, which differs from the one asked for when the top row was cut.
int sm_ascroll(int field_no, int occurrence)
{
    SmWidget *widget = field_widget(field_no);
    if (!widget || !widget->scroll)
        return -1;
    ScrollRecord *scroll = widget->scroll;
    if (occurrence < 1 || occurrence > scroll->store.maximum)
        return -1;
    // For the third element and occurrence 10, position is 3 and the top row 8. Occurrence 2 would
    // need top row 0; it is cut to 1, and the answer is 3.
    int position = field_no - widget_first_field(widget) + 1;
    long first = static_cast<long>(occurrence) - (position - 1);
    if (first < 1)
        first = 1;
    // The limit here is the maximum, not the count held as in sm_rscroll, so occurrences not yet
    // filled can be reached.
    long last_top = static_cast<long>(scroll->store.maximum) - widget->element_count + 1;
    if (first > last_top)
        first = last_top < 1 ? 1 : last_top;
    SmScreen *screen = sm_cur_screen;
    // A cursor on element n goes to occurrence k; one elsewhere in the array keeps its own
    // occurrence (the scroll moves it along).
    bool on_element = screen && screen->current_element && screen->current_element->field_no == field_no;
    // Taken before the scroll, which can move the cursor.
    const int offset = on_element ? std::max(sm_input_cursor_pos(), 0) : 0;
    if (sm_array_scroll_on(screen, field_no, static_cast<int>(first), -1) < 0)
        return -1;
    if (on_element && sm_cur_screen == screen && screen->current_element && screen->current_element->widget == widget)
        sm_o_off_gofield(field_no, occurrence, offset);
    return scroll->store.first_displayed + position - 1;
}

int sm_n_ascroll(const char *name, int occurrence)
{
    return sm_ascroll(field_of_name(name), occurrence);
}

// Answers field_no itself when there is no next array in the ring.
int sm_next_sync(int field_no)
{
    SmWidget *widget = field_widget(field_no);
    if (!widget || !widget->scroll || !widget->scroll->store.ring || !widget->scroll->store.ring->widget)
        return field_no;
    SmWidget *next = static_cast<SmWidget *>(widget->scroll->store.ring->widget);
    int position = field_no - widget_first_field(widget);
    // A next array with fewer elements has no matching row, so its first element is taken.
    if (position >= next->element_count)
        position = 0;
    return next->first[position].field_no;
}

} // extern "C"
