// What lies under the mouse pointer: the element of a window and the part of it that was hit
// (its data, an indicator beside it, its drop-down mark), in window-relative cells.
//
// The indicators are found where the display draws them (sm_display_indicators): scroll
// markers on the row above an array's first element and below its last, shift markers in the
// column before and after a shifting field, the drop-down mark after an option menu's or combo
// box's first element; the scroll bar in the column after an array, the shift bar on the row
// below a shifting field. Hidden widgets and widgets on hidden tab cards are never hit. A check
// box or radio button is hit on its mark and its text alike.
#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid_draw.h"
#include "manager/mouse/mouse_support.h"

#include "manager/input/motion.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_indicators.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"

namespace {

bool never_hit(const SmWidget *widget)
{
    return (widget->ext_mask & WIDGET_HIDDEN_MASK) || widget->type == WT_NO_POSITION ||
           obj_on_hidden_card(const_cast<SmWidget *>(widget));
}

// The display draws the shift bar only while the data is longer than the field.
bool shift_bar_drawn(const SmWidget *widget)
{
    auto *shift = reinterpret_cast<const ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    return shift && widget->length < shift->shift_length;
}

} // namespace

int sm_mouse_hit_type(SmElement *element, int row, int column)
{
    if (!element || !element->widget)
        return MOUSE_HIT_NONE;
    const SmWidget *widget = element->widget;
    if (never_hit(widget))
        return MOUSE_HIT_NONE;
    if (sm_widget_grid(widget)) // a grid cell is where the grid's layout shows it, on a row with an occurrence
        return row == element->row && sm_occ_display_no(element) <= motion_max_occurrence(widget) &&
                       sm_grid_cell_offset_at(element, column) >= 0
                   ? MOUSE_HIT_DATA
                   : MOUSE_HIT_NONE;
    const int first_col = element->col;
    int width = widget->length;
    // A check box or radio button takes a click anywhere it is drawn: its mark ("(x) ", drawn
    // whatever its length) and its text after the mark.
    if (widget->type == WT_CHECK_BOX || widget->type == WT_RADIO_BUTTON) {
        const ElemBounds drawn = sm_elem_bounds(element);
        width = drawn.last_col - first_col + 1;
    }
    const bool in_columns = column >= first_col && column < first_col + width;
    if (widget->type == WT_VERTICAL_SCALE && in_columns && row >= element->row &&
        row < element->row + scale_width(const_cast<SmWidget *>(widget)))
        return MOUSE_HIT_DATA; // a vertical scale stands on the rows below its element
    if (row == element->row) {
        if (in_columns)
            return MOUSE_HIT_DATA;
        if (column == first_col + width && sm_scroll_bar_beside(widget))
            return MOUSE_HIT_VSCROLL_BAR;
        if (element_is_first(element) && column == first_col + width &&
            (widget->type == WT_OPTION_MENU || widget->type == WT_COMBO_BOX))
            return MOUSE_HIT_DROP_BUTTON;
        if (sm_shift_indicators_on(widget)) {
            if (column == first_col - 1)
                return MOUSE_HIT_SHIFT_LEFT;
            if (column == first_col + width)
                return MOUSE_HIT_SHIFT_RIGHT;
        }
        return MOUSE_HIT_NONE;
    }
    if (in_columns && element == widget_last_element(widget) && row == element->row + 1 &&
        sm_shift_bar_below(widget) && shift_bar_drawn(widget))
        return MOUSE_HIT_HSCROLL_BAR;
    if (in_columns && sm_scroll_indicators_on(widget)) {
        if (element_is_first(element) && row == element->row - 1)
            return MOUSE_HIT_SCROLL_UP;
        if (element == widget_last_element(widget) && row == element->row + 1)
            return MOUSE_HIT_SCROLL_DOWN;
    }
    return MOUSE_HIT_NONE;
}

SmElement *sm_mouse_hit(SmScreen *window, int row, int column, int *hit_type)
{
    int hit = MOUSE_HIT_NONE;
    SmElement *found = nullptr;
    if (!window) {
        if (hit_type)
            *hit_type = hit;
        return nullptr;
    }
    const SmWidget *current = window->current_element ? window->current_element->widget : nullptr;
    for (int i = 0; i < window->element_count; i++) {
        SmElement *element = window->elements[i];
        if (!element || (current && element->widget == current))
            continue;
        int type = sm_mouse_hit_type(element, row, column);
        if (type != MOUSE_HIT_NONE) {
            found = element;
            hit = type;
        }
    }
    if (current) {
        for (int i = 0; i < current->element_count; i++) {
            SmElement *element = current->first + i;
            int type = sm_mouse_hit_type(element, row, column);
            if (type != MOUSE_HIT_NONE) {
                found = element;
                hit = type;
                break;
            }
        }
    }
    if (hit_type)
        *hit_type = hit;
    return found;
}
