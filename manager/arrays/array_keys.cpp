// The page and edge keys on scrolling arrays (clearing an array is the model's, screen/arrays/).
//
// SPGU pages toward higher occurrence numbers and SPGD toward lower ones; DARR on the last
// element and UARR on the first scroll by one; NL on the last element goes to the next occurrence
// that can be entered. At either end a circular array wraps around; another one stays and says
// that there is no more data, for a moment: the message waits for no key, so the next key
// (another page key, a click) is not swallowed by it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/input/arrow_keys.h"
#include "manager/grid/grid_events.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_array.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kMoreData = 32834; // "No more data."
constexpr char kForAMoment[] = "%Mt(20)"; // shown two seconds, or until a key comes

// The element of a scrolling array nearest the cursor: the smallest 25 dy^2 + 4 dx^2, where
// the distances shrink by the element's span; later elements win ties.
SmElement *nearest_array_element(SmScreen *screen)
{
    SmElement *best = nullptr;
    long best_distance = LONG_MAX;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element->widget || !element->widget->scroll)
            continue;
        long dy = static_cast<long>(screen->cursor_row) - element->row;
        long dx = static_cast<long>(screen->cursor_col) - element->col;
        long span = element->widget->length;
        if (dx > 0)
            dx = dx < span ? 0 : dx - span + 1;
        long distance = 25 * dy * dy + 4 * dx * dx;
        if (distance <= best_distance) {
            best_distance = distance;
            best = element;
        }
    }
    return best;
}

// NL from the last row: the first occurrence after the window (up to one past those held) that
// some array of the ring can enter is scrolled to the bottom row and entered.
int array_new_line(SmScreen *screen, SmElement *element)
{
    SmWidget *widget = element->widget;
    if (element != widget_last_element(widget))
        return -1;
    ScrollRecord *scroll = widget->scroll;
    int rows = widget->element_count;
    int after = sm_last_displayed(scroll) + 1;
    int held = scroll->store.count;
    int maximum = scroll->store.maximum > 0 ? scroll->store.maximum : held + 1;
    int flags = MF_OCCURRENCES | ((screen->flags & SCR_MENU_MODE) ? MF_MENU : 0);
    std::vector<ScrollRecord *> ring = scroll_ring_members(scroll);
    if (scroll->sync && scroll->sync->first_member)
        ring = scroll_ring_members(scroll->sync->first_member);
    for (int k = after; k <= held + 1 && k <= maximum; k++) {
        for (ScrollRecord *member : ring) {
            SmWidget *array = member->widget;
            if (!array || !array->first || sm_fld_can_enter(widget_first_field(array) - 1, k, flags) != 1)
                continue;
            int first = k - rows + 1 < 1 ? 1 : k - rows + 1;
            if (sm_array_scroll_on(screen, widget_first_field(array), first, -1) < 0)
                return -1;
            return sm_o_gofield(widget_first_field(array), k) == 0 ? 0 : -1;
        }
    }
    return -1;
}

} // namespace

int sm_array_keys(int key)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    SmElement *element = screen->current_element;
    bool page = key == SPGU || key == SPGD;
    if (page && (!element || !element->widget || !element->widget->scroll) && sm_option(SCR_KEY_OPT, SM_OPTION_QUERY) == 0)
        element = nearest_array_element(screen);
    if (!element || !element->widget || !element->widget->scroll)
        return -1;
    SmWidget *widget = element->widget;
    ScrollRecord *scroll = widget->scroll;
    int top = scroll->store.first_displayed;
    int step = scroll->increment > 0 ? scroll->increment : 1;
    int rows = widget->element_count;
    int last_top = scroll->store.count - rows + 1 < 1 ? 1 : scroll->store.count - rows + 1;
    bool circular = scroll->store.flags & SCROLL_CIRCULAR;
    bool on_first = element == widget->first;
    bool on_last = element == widget_last_element(widget);

    if (key == NL)
        return array_new_line(screen, element);
    long target;
    switch (key) {
    case SPGU:
        target = static_cast<long>(top) + step;
        break;
    case SPGD:
        target = static_cast<long>(top) - step;
        break;
    case DARR:
        if (!on_last)
            return -1;
        target = static_cast<long>(top) + 1;
        break;
    case UARR:
        if (!on_first)
            return -1;
        target = static_cast<long>(top) - 1;
        break;
    default:
        return -1;
    }

    int cursor_occurrence = 0;
    if (target > last_top) {
        if (circular && top == last_top) {
            target = 1;
            cursor_occurrence = 1;
        } else {
            target = last_top;
        }
    } else if (target < 1) {
        if (circular && top == 1) {
            target = last_top;
            cursor_occurrence = scroll->store.count;
        } else {
            target = 1;
        }
    } else if (key == DARR) {
        cursor_occurrence = static_cast<int>(target) + rows - 1;
    }
    if (target == top) {
        if (key != DARR) {
            const char *text = sm_msgfind(kMoreData);
            if (text && *text)
                sm_err_reset((kForAMoment + std::string(text)).c_str());
        }
        return -2;
    }
    // The field the cursor stands in is left before its occurrence changes under it.
    if (field_exit_pending(screen, nullptr) == element->field_no &&
        (!(element->bits[1] & ATTR1_WRAP) || sm_option(WW_COMPATIBLE, SM_OPTION_QUERY) == 1)) {
        int reason = page ? K_OTHER : K_ARROW;
        if (field_run_exit(reason, sm_option(IN_VALID, SM_OPTION_QUERY)) < 0)
            return 0;
        if (sm_cur_screen != screen)
            return 0;
        // An occurrence scrolled out from under the cursor leaves its grid row too.
        int occurrence = sm_occ_display_no(element);
        bool leaves = occurrence < target || occurrence > target + rows - 1;
        if (leaves && (sm_grid_row_exit(reason) < 0 || sm_cur_screen != screen))
            return 0;
    }
    const bool cursor_in_array = screen->current_element && screen->current_element->widget == widget;
    const int offset = cursor_in_array ? std::max(sm_input_cursor_pos(), 0) : 0;
    if (sm_ascroll(widget_first_field(widget), static_cast<int>(target)) < 0)
        return -1;
    if (cursor_occurrence > 0 && sm_cur_screen == screen && screen->current_element &&
        screen->current_element->widget == widget)
        sm_o_off_gofield(widget_first_field(widget), cursor_occurrence, offset);
    return 0;
}

int sm_array_page_key(int key)
{
    SmScreen *screen = sm_cur_screen;
    const SmElement *was = screen ? screen->current_element : nullptr;
    bool in_array = was && was->widget && was->widget->scroll;
    int result = sm_array_keys(key);
    // The page may have brought an occurrence that cannot be entered under the cursor: it moves
    // on in the paging direction first (SPGD pages toward lower occurrences).
    if (in_array && sm_cur_screen == screen)
        sm_extend_select(key != SPGD);
    return result;
}
