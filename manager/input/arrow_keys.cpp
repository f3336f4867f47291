// The arrow keys between fields: UARR and DARR move between lines, occurrences and fields, LARR
// and RARR inside a field and then to the neighbouring field. How they search is set by the
// behaviour options IN_VARROW and IN_HARROW: free cursor motion, the nearest field by column,
// swath, line or weighted distance, or the tab order of the motion engine. The extend keys
// EXTD and EXTU move like DARR and UARR through array occurrences only.
//
// The exit processing of the field being left runs before the move; when it refuses, the key is
// consumed and the cursor stays.
#include <algorithm>
#include <climits>

#include "screen/arrays/array_scroll.h"
#include "manager/input/arrow_keys.h"
#include "foundation/options/manager_flags.h"
#include "manager/input/motion.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

// The numbers are the values of IN_VARROW and IN_HARROW and are compared directly, so they can't
// be renumbered. kColumn to kNextField must stay contiguous, because sm_key_vertical tests them as
// a range.
enum ArrowRule { kFree = 0, kBlock = 1, kColumn = 2, kSwath = 3, kNextLine = 4, kNextField = 5, kTab = 6, kTabNext = 7 };

// The index is zero-based, one less than the field number. Null covers an index out of range, an
// empty slot and an element without a widget, so the search loops need a single test before they
// use the widget.
SmElement *field_element(SmScreen *screen, int index)
{
    if (!screen || index < 0 || index >= screen->element_count)
        return nullptr;
    SmElement *element = screen->elements[index];
    return element && element->widget ? element : nullptr;
}

bool menu_mode(const SmScreen *screen) { return screen->flags & SCR_MENU_MODE; }
bool group_exit_pending(const SmScreen *screen) { return screen->current_group_no != 0; }
int option(int index) { return sm_option(index, SM_OPTION_QUERY); }

ShiftRecord *widget_shift(SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}
// A widget without a shift record counts as shifted by 0, so callers can add the result without
// asking first.
int shift_of(SmWidget *widget)
{
    ShiftRecord *shift = widget_shift(widget);
    return shift ? shift->offset : 0;
}
// Only a positive increment counts: a widget that has a shift record with increment 0 is handled
// as a fixed window.
bool shifting(SmWidget *widget)
{
    ShiftRecord *shift = widget_shift(widget);
    return shift && shift->increment > 0;
}

// The columns an element covers on its row.
void span_of(const SmElement *element, int *first, int *last)
{
    *first = element->col;
    *last = element->col + std::max(1, static_cast<int>(element->widget->length)) - 1;
    // A grid column is measured by its cell, not by its own text: an element at column 10 with
    // length 5 covers 10 to 14, but a cell record of 9 to 16 widens that to 9 to 16. A record
    // whose last column lies before its first is ignored.
    if (auto *cell = reinterpret_cast<GridColumnMember *>(ext_find(element->widget->head.ext, EXT_GRID_COLUMN));
        cell && cell->last_cell_col >= cell->first_cell_col) {
        *first = cell->first_cell_col;
        *last = cell->last_cell_col;
    }
}

// The exit processing of the current field before an arrow move: false when it refused.
bool leave_current_field(SmScreen *screen)
{
    // Without a current field there is nothing to run, and the move is allowed.
    if (!screen->current_element || !screen->current_field)
        return true;
    int result = field_run_exit(K_ARROW, option(IN_VALID));
    // Exit processing can change the current screen. The caller still works with the old screen
    // pointer, so such a change stops the move just as a negative result does.
    return result >= 0 && sm_cur_screen == screen;
}

// Such elements are the lines of one text: sm_key_vertical runs no exit processing when it starts
// from one, and sm_key_horizontal goes from line to line before it looks for another field.
bool wrapped_line_by_line(const SmElement *element)
{
    return element && attrs_wrapped(element->bits) && option(WW_COMPATIBLE) == 0;
}

// Enters the chosen field at a screen column (clamped into the field, plus its shift) and lets
// menu mode follow the kind of field entered.
int enter_at_column(SmScreen *screen, SmElement *element, int column)
{
    int first, last;
    span_of(element, &first, &last);
    // For a field covering 10 to 14, column 20 is clamped to 14 and gives offset 4. A grid cell
    // can start left of its element, which makes the difference negative; that is raised to 0
    // below.
    int offset = std::clamp(column, first, last) - element->col;
    if (offset < 0)
        offset = 0;
    // sm_off_gofield gets an offset into the data, so the shift is added to the window offset:
    // offset 4 in a field shifted by 3 becomes 7.
    int result = sm_off_gofield(element->field_no, offset + shift_of(element->widget));
    if (result == 0)
        sm_mnutogl((element->bits[1] & B1_MENU) ? 1 : 2);
    (void)screen;
    return result;
}

// Free cursor motion by one row or column.
int free_move(SmScreen *screen, int rows, int columns)
{
    int row = screen->cursor_row + rows;
    int column = screen->cursor_col + columns;
    bool wrap = option(IN_WRAP) != 0;
    // Leaving a side edge also changes the row. With 80 columns, a step right from row 4, column
    // 79 lands on row 5, column 0. The row is checked afterwards, so a step right from the bottom
    // right corner ends at the top left.
    if (column < 0 || column >= screen->cols) {
        if (!wrap)
            return -1;
        column = column < 0 ? screen->cols - 1 : 0;
        row += columns < 0 ? -1 : 1;
    }
    if (row < 0 || row >= screen->rows) {
        if (!wrap)
            return -1;
        row = row < 0 ? screen->rows - 1 : 0;
    }
    // The answer is a field number counted from 1, hence the subtraction; zero or less means that
    // no field lies there.
    int found = sm_field_at_pos(screen, row, column);
    SmElement *target = found > 0 ? screen->elements[found - 1] : nullptr;
    // The exit chain runs only when the cursor would enter another element. Steps within the
    // current field or onto bare screen go straight to the placement.
    if (target && target != screen->current_element) {
        // A refusal returns 0, not -1: the key counts as handled although the cursor has not
        // moved.
        if (sm_exit_chain(K_ARROW, option(IN_VALID), target) != 0)
            return 0;
        if (sm_cur_screen != screen)
            return 0;
    }
    return sm_cursor_to_pos(row, column);
}

// The data offset of the cursor in the current field (shift plus window offset).
int data_offset(SmElement *element)
{
    // With a shift of 5 and the cursor on the fourth visible character, offset 3, the result is 8.
    // The value stays meaningful in another row of the same widget, which is why array_vertical
    // carries it along.
    return shift_of(element->widget) + element->widget->cursor_offset;
}

} // namespace

int sm_arrow_by_motion(int direction, int flags, int act, int wrap, int with_edits)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    SmElement *current = screen->current_element;
    if (!with_edits)
        flags |= MF_NO_EDITS;
    // The motion engine reads and updates the occurrence. Zero stands for a start outside a
    // scrolling array, and the code below relies on a positive value meaning that an occurrence
    // was chosen.
    int occurrence = current && current->widget->scroll ? element_shown_occurrence(current) : 0;
    int from = current ? current->field_no - 1 : -1;
    int found = sm_motion_next_field(from, &occurrence, flags, direction);
    if (found < 0)
        return -1;
    // Without wrap, a result on the far side of the start means that the engine went round: from
    // index 7 going forward, index 2 is refused. An equal index passes, since the move may be to
    // another occurrence of the same field.
    if (!wrap && from >= 0 && (direction > 0 ? found < from : found > from))
        return -1;
    if (!act)
        return 0;
    if (direction > 0)
        return sm_o_gofield(found + 1, occurrence);
    SmElement *target = field_element(screen, found);
    if (!target)
        return -1;
    // Going backward, the cursor belongs at the end of the text. The occurrence is entered first,
    // because that can scroll the array and show it on another element than the one found; the
    // last position is then taken from the element that is current afterwards.
    if (occurrence > 0 && sm_o_gofield(found + 1, occurrence) != 0)
        return -1;
    SmElement *shown = screen->current_element && occurrence > 0 ? screen->current_element : target;
    return sm_off_gofield(shown->field_no, sm_elem_last_pos(shown));
}

namespace {

// The target of the vertical search of rules 2 to 5, null when there is none; *went_round tells
// that it lies on the other side of the cursor, reached by going round the screen.
SmElement *vertical_search_target(SmScreen *screen, int rule, int direction, int flags, bool *went_round)
{
    SmElement *current = screen->current_element;
    if (current && (current->bits[1] & B1_MENU))
        flags |= MF_MENU;
    const int count = screen->element_count;
    const bool wrap = option(IN_WRAP) != 0;
    // 0 to 255 places no limit on the columns. The column rule narrows it to the cursor's column
    // and the swath rule to the span of the current field; the swath rule without a current field
    // keeps the full range.
    int allowed_first = 0, allowed_last = 255;
    if (rule == kColumn)
        allowed_first = allowed_last = screen->cursor_col;
    else if (rule == kSwath && current)
        span_of(current, &allowed_first, &allowed_last);
    // Without a current field the scan starts just outside the table, so that its first step
    // reaches element 0 going down or the last element going up.
    int start = current ? current->field_no - 1 : (direction > 0 ? -1 : count);
    SmElement *best = nullptr;
    long best_t = LONG_MAX, best_v = LONG_MAX;
    for (int step = 1; step <= count; step++) {
        int i = start + direction * step;
        if (i < 0 || i >= count) {
            if (!wrap)
                break;
            // The remainder of a negative number is negative in C++, so count is added before the
            // second remainder: with 10 elements, -1 becomes 9.
            i = (i % count + count) % count;
        }
        if (current && i == current->field_no - 1)
            break;
        SmElement *element = field_element(screen, i);
        if (!element || (current && element->widget == current->widget && element == current))
            continue;
        // t counts rows in the direction of travel, so one comparison serves both keys. With wrap,
        // a row behind the cursor gets the screen height added: going down from row 20 of 24, row
        // 3 gives -17 + 24 = 7.
        long t = static_cast<long>(direction) * (element->row - screen->cursor_row);
        if (t < 0) {
            if (!wrap)
                continue;
            t += screen->rows;
        }
        // Fields on the cursor's own row are never a vertical target.
        if (t == 0)
            continue;
        int first, last;
        span_of(element, &first, &last);
        if (last < allowed_first || first > allowed_last)
            continue;
        if (sm_fld_can_enter(i, 0, flags) != 1)
            continue;
        // v is the column distance from the cursor to the nearest end of the span, and 0 when the
        // cursor's column lies inside it.
        long v = screen->cursor_col < first ? first - screen->cursor_col
                 : screen->cursor_col > last ? screen->cursor_col - last : 0;
        bool better;
        if (!best) {
            better = true;
        } else if (rule == kNextField) {
            // A candidate wins outright when it is no worse in both distances and better in one.
            // Otherwise the weighted squares decide, a row counting as much as two and a half
            // columns: 3 rows and 1 column (225 + 4 = 229) beat 1 row and 10 columns (25 + 400 =
            // 425).
            bool both = t <= best_t && v <= best_v && (t < best_t || v < best_v);
            bool one = t < best_t || v < best_v;
            better = both || (one && 25 * t * t + 4 * v * v < 25 * best_t * best_t + 4 * best_v * best_v);
        } else {
            // The nearest row wins and the column distance settles equal rows. A full tie keeps
            // the element met first in the scan.
            better = t < best_t || (t == best_t && v < best_v);
        }
        if (better) {
            best = element;
            best_t = t;
            best_v = v;
        }
    }
    // best_t can't tell this, since a wrapped distance has already been made positive; the sign is
    // worked out again from the rows.
    if (went_round)
        *went_round = best && static_cast<long>(direction) * (best->row - screen->cursor_row) < 0;
    return best;
}

// Whether two widgets scroll as one list: one array, or arrays of one synchronised ring.
bool one_list(SmWidget *a, SmWidget *b)
{
    if (a == b)
        return true;
    if (!a->scroll || !b->scroll)
        return false;
    // Synchronised arrays are separate widgets but scroll together, so reaching a neighbour in the
    // ring is the same as coming back into the current list.
    for (ScrollRecord *member : scroll_ring_members(a->scroll))
        if (member->widget == b)
            return true;
    return false;
}

} // namespace

int sm_arrow_search_vertical(int direction, int flags, int act)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int rule = option(IN_VARROW);
    // These rules have no geometric search here. Free and block still arrive from the key function
    // when menu mode, zoom or a pending group exit overrides them, and are then treated as plain
    // tab order. Only kTabNext keeps the edits.
    if (rule == kTab || rule == kTabNext || rule == kFree || rule == kBlock)
        return sm_arrow_by_motion(direction, flags | (rule == kTabNext ? 0 : MF_NO_EDITS), act, option(IN_WRAP), rule == kTabNext);
    SmElement *best = vertical_search_target(screen, rule, direction, flags, nullptr);
    if (!best)
        return -1;
    if (!act)
        return 0;
    return enter_at_column(screen, best, screen->cursor_col);
}

int sm_arrow_search_horizontal(int direction, int flags, int act)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int rule = option(IN_HARROW);
    if (rule == kTab || rule == kTabNext || rule == kFree || rule == kBlock)
        return sm_arrow_by_motion(direction, flags | (rule == kTabNext ? 0 : MF_NO_EDITS), act, option(IN_WRAP), rule == kTabNext);
    SmElement *current = screen->current_element;
    if (current && (current->bits[1] & B1_MENU))
        flags |= MF_MENU;
    const bool wrap = option(IN_WRAP) != 0;
    // Distances are measured from the side of the current field that faces the direction of
    // travel, so the width of that field does not count.
    int edge;
    if (current) {
        int first, last;
        span_of(current, &first, &last);
        edge = direction > 0 ? last : first;
    } else {
        edge = screen->cursor_col;
    }
    SmElement *best = nullptr;
    long best_v = LONG_MAX, best_w = LONG_MAX;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = field_element(screen, i);
        if (!element || element == current)
            continue;
        // The column and swath rules both mean the cursor's own row for a horizontal move.
        if ((rule == kColumn || rule == kSwath) && element->row != screen->cursor_row)
            continue;
        if (sm_fld_can_enter(i, 0, flags) != 1)
            continue;
        int first, last;
        span_of(element, &first, &last);
        // With the edge at 20 going right, a field at 25 to 30 is 5 away, one at 15 to 25 sticks
        // out past the edge and counts as 1, and one that ends at or before 20 gives -1, which
        // marks it as lying behind.
        long v;
        if (direction > 0)
            v = first > edge ? first - edge : (last > edge ? 1 : -1);
        else
            v = last < edge ? edge - last : (first < edge ? 1 : -1);
        if (v < 0) {
            if (!wrap)
                continue;
            // Going round adds the screen width: from edge 70 on 80 columns, a field starting at
            // column 5 is 5 - 70 + 80 = 15 away.
            v = direction > 0 ? first - edge + screen->cols : edge - last + screen->cols;
        }
        long w = std::abs(static_cast<int>(element->row) - static_cast<int>(screen->cursor_row));
        bool better;
        if (!best) {
            // A candidate must be strictly nearer in at least one distance, so a complete tie
            // keeps the lower field number.
            better = true;
        } else if (!(v < best_v || w < best_w)) {
            better = false;
        } else if (rule == kNextField) {
            better = (v <= best_v && w <= best_w) || 25 * w * w + 4 * v * v < 25 * best_w * best_w + 4 * best_v * best_v;
        } else if (rule == kNextLine) {
            // The weighting is the reverse of the vertical search: columns come first and the row
            // distance only breaks ties.
            better = v < best_v || (v == best_v && w < best_w);
        } else {
            better = v <= best_v;
        }
        if (better) {
            best = element;
            best_v = v;
            best_w = w;
        }
    }
    if (!best)
        return -1;
    if (!act)
        return 0;
    int first, last;
    span_of(best, &first, &last);
    // If the target overlaps the current field, the cursor goes on to the very next column: from
    // edge 20 into a field at 15 to 25 it enters at 21. Otherwise it enters at the target's nearer
    // end.
    int beyond = edge + direction;
    int column = (beyond >= first && beyond <= last) ? beyond : (direction > 0 ? first : last);
    return enter_at_column(screen, best, column);
}

// A scrolling array keeps the data offset while the cursor goes up or down its rows and through
// its occurrences. 0 moved, -1 nowhere to go in the array, 1 the exit refused.
static int array_vertical(SmElement *current, int direction, int flags)
{
    SmWidget *widget = current->widget;
    // The offset is read before any move, because both the scroll and the jump can change the
    // cursor and the current element.
    int offset = data_offset(current);
    int index = static_cast<int>(current - widget->first);
    // Rows already on the screen are tried first, skipping those that can't be entered; scrolling
    // starts only when none is left. The index arithmetic relies on a widget's elements lying next
    // to each other in memory.
    for (int i = index + direction; i >= 0 && i < widget->element_count; i += direction) {
        SmElement *element = widget->first + i;
        if (sm_fld_can_enter(element->field_no - 1, 0, flags) == 1)
            return sm_off_gofield(element->field_no, offset);
    }
    if (!widget->scroll)
        return -1;
    // Scrolling continues from the occurrence shown at the edge, not from the cursor's, since the
    // rows between them have just been ruled out.
    SmElement *edge = direction > 0 ? widget_last_element(widget) : widget->first;
    int count = motion_occurrence_count(widget);
    bool circular = widget->scroll->store.flags & SCROLL_CIRCULAR;
    int occurrence = element_shown_occurrence(edge);
    bool wrapped = false;
    for (int tries = 0; tries < count; tries++) {
        occurrence += direction;
        if (occurrence < 1 || occurrence > count) {
            // A circular array may pass its end once. A second pass would only repeat occurrences
            // already refused, so it ends the search, as does the limit of count tries.
            if (!circular || wrapped)
                return -1;
            wrapped = true;
            occurrence = occurrence < 1 ? count : 1;
        }
        if (sm_fld_can_enter(edge->field_no - 1, occurrence, flags | MF_OCCURRENCES) == 1) {
            // A wrap upward lands on the row that shows the wrapped occurrence.
            SmElement *target = edge;
            if (wrapped && direction < 0)
                target = widget_last_element(widget);
            // The occurrence has to be scrolled onto its row before the cursor can enter it. If
            // the bottom row shows 12, DARR scrolls 13 onto that row and then goes to it with the
            // old data offset.
            if (sm_ascroll(target->field_no, occurrence) < 0)
                return -1;
            return sm_o_off_gofield(widget_first_field(widget), occurrence, offset);
        }
    }
    return -1;
}

int sm_key_vertical(int key, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int rule = option(IN_VARROW);
    if (rule == kBlock && !menu_mode(screen) && !group_exit_pending(screen))
        return -1;
    SmElement *current = screen->current_element;
    bool free = !current || (!menu_mode(screen) && !sm_in_zoom && rule == kFree);
    // Free motion is left out because free_move runs the exit chain itself once it knows the
    // target.
    if (current && !free && !wrapped_line_by_line(current)) {
        if (!leave_current_field(screen))
            return 0;
        // Exit processing can move the cursor, so the element is read again before it is used as
        // the start of the move.
        current = screen->current_element;
    }
    bool extend = key == EXTD || key == EXTU;
    int direction = (key == UARR || key == EXTU) ? -1 : 1;
    if (menu_mode(screen))
        flags |= MF_MENU;
    // A plain arrow looks through the rows here only in a scrolling array; the extend keys do so
    // in every field and give up below instead of going on to another one.
    if (current && (extend || current->widget->scroll)) {
        if (array_vertical(current, direction, flags) == 0)
            return 0;
    }
    if (extend)
        return -1;
    if (!free) {
        if (rule != kTabNext)
            flags |= MF_NO_EDITS;
        // At the end of a list the arrow stays: a search that goes round the screen would come
        // back into the same list, onto whatever row it shows at the other edge.
        if (current && current->widget->scroll && rule >= kColumn && rule <= kNextField) {
            bool went_round = false;
            SmElement *target = vertical_search_target(screen, rule, direction, flags, &went_round);
            if (target && went_round && one_list(target->widget, current->widget))
                return -1;
        }
        if (sm_arrow_search_vertical(direction, flags, 0) != 0)
            return -1;
        return sm_arrow_search_vertical(direction, flags, 1);
    }
    return free_move(screen, direction, 0);
}

int sm_key_horizontal(int key, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int rule = option(IN_HARROW);
    int direction = key == LARR ? -1 : 1;
    SmElement *current = screen->current_element;
    bool free = !current || (!menu_mode(screen) && !sm_in_zoom && rule == kFree);
    if (current) {
        SmWidget *widget = current->widget;
        bool text_kind = widget->type == WT_SINGLE_LINE_TEXT || widget->type == WT_MULTILINE_TEXT ||
                         widget->type == WT_COMBO_BOX || widget->type == WT_TAB_CARD || widget->type == WT_NO_POSITION ||
                         (widget->type == WT_FIELD && !menu_mode(screen) && !screen->current_group);
        int field_no = current->field_no;
        if (text_kind && !screen_occ_protected(screen, field_no, 0, PROT_TAB)) {
            // A shifting field can be walked over its whole data length, any other only over the
            // part that fits its window: with a window of 10 and data of 30 the limits are 30 and
            // 10.
            int limit = shifting(widget) ? widget_length(widget) : std::min<int>(widget->length, widget_length(widget));
            int position = data_offset(current) + direction;
            // Positions for which element_char_ok answers non-zero are passed over. If the run
            // leaves the text, the key goes on to the search for a neighbouring field.
            while (position >= 0 && position < limit && element_char_ok(current, position) != 0)
                position += direction;
            if (position >= 0 && position < limit) {
                // The window is shifted until it shows the position. With a window of 10,
                // increment 5 and shift 0, position 10 needs one shift to 5, and the cursor then
                // stands at window offset 5. The loop also stops when a shift changes nothing.
                if (ShiftRecord *shift = widget_shift(widget); shift && shift->increment > 0) {
                    for (int guard = 0; guard < 256; guard++) {
                        int visible_first = shift->offset;
                        if (position < visible_first) {
                            if (sm_oshift(field_no, -shift->increment) == 0)
                                break;
                        } else if (position >= visible_first + widget->length) {
                            if (sm_oshift(field_no, shift->increment) == 0)
                                break;
                        } else {
                            break;
                        }
                    }
                }
                motion_place_cursor(screen, current, position - shift_of(widget));
                return 0;
            }
        } else if (shifting(widget) && sm_field_shift_key(key)) {
            // A field whose text can't be walked uses the arrow to shift its contents. Once the
            // shift no longer changes, the key moves on between fields.
            return 0;
        }
    }
    // This comes after the movement inside the field, so the block rule still lets LARR and RARR
    // move through text and stops them only at its ends.
    if (rule == kBlock && !menu_mode(screen) && !group_exit_pending(screen))
        return -1;
    if (!free) {
        if (rule != kTabNext)
            flags |= MF_NO_EDITS;
        if (menu_mode(screen))
            flags |= MF_MENU;
        if (wrapped_line_by_line(current)) {
            // Word-wrapped text: RARR to the start of the next line, LARR to the end of the
            // previous one.
            SmWidget *widget = current->widget;
            int index = static_cast<int>(current - widget->first) + direction;
            if (index >= 0 && index < widget->element_count) {
                SmElement *line = widget->first + index;
                return direction > 0 ? sm_off_gofield(line->field_no, 0) : sm_off_gofield(line->field_no, sm_elem_last_pos(line));
            }
            if (array_vertical(current, direction, flags) == 0) {
                SmElement *now = screen->current_element;
                return direction > 0 ? sm_off_gofield(now->field_no, 0) : sm_off_gofield(now->field_no, sm_elem_last_pos(now));
            }
        }
        // The search is first tried without acting, so that a key with nowhere to go does not run
        // the exit processing of the current field. The second search starts afresh from the state
        // which that processing leaves.
        if (sm_arrow_search_horizontal(direction, flags, 0) != 0)
            return -1;
        if (current && !leave_current_field(screen))
            return 0;
        return sm_arrow_search_horizontal(direction, flags, 1);
    }
    return free_move(screen, 0, direction);
}

int sm_elem_shift_key(SmElement *element, int key)
{
    // sm_oshift and the cursor placement below work on the current screen, so an element of any
    // other screen is turned away.
    if (!element || !sm_cur_screen || element->widget->head.owner != sm_cur_screen)
        return 0;
    SmWidget *widget = element->widget;
    ShiftRecord *shift = widget_shift(widget);
    if (!shift || shift->increment == 0)
        return 0;
    // LSHF and RARR raise the offset and bring later text into view; RSHF and LARR lower it.
    int amount = (key == LSHF || key == RARR) ? shift->increment : -shift->increment;
    int old_shift = shift->offset;
    int changed = sm_oshift(widget_first_field(widget), amount);
    if (changed == 0)
        return 0;
    // The shift keys move only the contents. The arrows go on to place the cursor on the
    // neighbouring character.
    if (key == LSHF || key == RSHF)
        return 1;
    SmScreen *screen = sm_cur_screen;
    if (!screen_occ_protected(screen, element->field_no, 0, PROT_TAB)) {
        int direction = key == RARR ? 1 : -1;
        // Subtracting the change in shift keeps the cursor on the same character, and the
        // direction then steps to the next one. With window offset 9, a shift from 0 to 5 and
        // RARR, this gives 9 - 5 + 1 = 5, which is data position 10 after 9.
        int offset = widget->cursor_offset - (shift->offset - old_shift) + direction;
        offset = std::clamp(offset, 0, std::max(0, widget->length - 1));
        while (offset >= 0 && offset < widget->length && element_char_ok(element, offset + shift->offset) != 0)
            offset += direction;
        // The loop can run one position past either end of the window when no character there is
        // accepted, so the offset is brought back inside.
        offset = std::clamp(offset, 0, std::max(0, widget->length - 1));
        motion_place_cursor(screen, element, offset);
    }
    return 1;
}

int sm_field_shift_key(int key)
{
    SmScreen *screen = sm_cur_screen;
    return screen ? sm_elem_shift_key(screen->current_element, key) : 0;
}
