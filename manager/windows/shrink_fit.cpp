// Shrink to fit: compacts the current screen after its data is known. Arrays lose the elements
// past the occurrences in use, widgets with no data at all disappear, and the rows and columns
// that become empty are taken out of the screen, moving everything below and to the right up
// and left.
//
// Grids go first: one without data goes with its columns; one with data is resized to the rows
// in use and the width its columns need, and the strip it gives up becomes a candidate.
//
// Two maps, one byte per screen row and per column, record what may go: 0 untouched (kept),
// bit 1 a candidate for removal, bit 2 kept because something occupies it. A row or column
// goes only when it is a candidate and nothing keeps it; a blank column between two occupied
// cells of a row is kept, so texts on either side of it do not run together.
#include "manager/windows/shrink_fit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/input/arrow_keys.h"
#include "manager/grid/grid.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display_texts.h"
#include "manager/display/sm_display_image.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"

namespace {

constexpr unsigned char kCandidate = 1, kKept = 2;

struct Shrink {
    SmScreen *screen = nullptr;
    unsigned char rows[256] = {}, columns[256] = {};
    std::map<const SmWidget *, int> keep; // occurrences in use, per widget
};

// The last screen column an element covers: a grid column's cells end at its grid's inner
// edge, however long the column is.
int last_column_of(const SmElement *e)
{
    int last = e->col + e->widget->length - 1;
    if (SmArea *grid = sm_widget_grid(e->widget))
        last = std::min(last, grid->last_col - 1);
    return last;
}

bool covers(const SmElement *e, int row, int column)
{
    return e && e->widget && e->row == row && column >= e->col && column <= last_column_of(e);
}

bool element_occupies(Shrink &s, const SmElement *e, int row, int column)
{
    if (!covers(e, row, column))
        return false;
    int index = static_cast<int>(e - e->widget->first);
    auto found = s.keep.find(e->widget);
    int keep = found == s.keep.end() ? e->widget->element_count : found->second;
    return index < keep;
}

bool occupied(Shrink &s, int row, int column)
{
    SmScreen *screen = s.screen;
    if (row < 0 || column < 0 || row >= screen->rows || column >= screen->cols)
        return false;
    bool covered_by_element = false;
    for (int i = 0; i < screen->element_count; i++) {
        const SmElement *e = screen->elements[i];
        if (!covers(e, row, column))
            continue;
        covered_by_element = true;
        if (element_occupies(s, e, row, column))
            return true;
    }
    if (covered_by_element)
        return false;
    for (const SmArea *a = screen->areas; a; a = a->next)
        if (row >= a->first_row && row <= a->last_row && column >= a->first_col && column <= a->last_col)
            return true;
    for (const SmLabel *l = screen->labels; l; l = l->next)
        if (row == l->row && column >= l->col && column < l->col + l->length)
            return true;
    return false;
}

// Marks rows first_row..last_row and columns first_column..last_column as candidates; a row or
// column that something occupies is kept, and with it the other coordinate of that cell.
void sm_shrink_mark(Shrink &s, int first_row, int last_row, int first_column, int last_column)
{
    SmScreen *screen = s.screen;
    for (int r = std::max(first_row, 0); r <= last_row && r < screen->rows; r++) {
        unsigned char before = s.rows[r];
        s.rows[r] |= kCandidate;
        if (before & kKept)
            continue;
        for (int c = 0; c < screen->cols; c++)
            if (occupied(s, r, c)) {
                s.rows[r] = kKept | kCandidate;
                s.columns[c] |= kKept;
                break;
            }
    }
    for (int c = std::max(first_column, 0); c <= last_column && c < screen->cols; c++) {
        unsigned char before = s.columns[c];
        s.columns[c] |= kCandidate;
        if (before & kKept)
            continue;
        for (int r = 0; r < screen->rows; r++)
            if (occupied(s, r, c) || (occupied(s, r, c - 1) && occupied(s, r, c + 1))) {
                s.columns[c] |= kKept;
                s.rows[r] |= kKept;
                break;
            }
    }
}

bool goes(unsigned char value) { return value == kCandidate; }

std::vector<SmWidget *> widgets_of(SmScreen *screen)
{
    std::vector<SmWidget *> widgets;
    for (int i = 0; i < screen->element_count; i++)
        if (element_is_first(screen->elements[i]))
            widgets.push_back(screen->elements[i]->widget);
    return widgets;
}

int occurrences_in_use(SmWidget *widget)
{
    int most = 0;
    if (widget->scroll) {
        for (ScrollRecord *member : scroll_ring_members(widget->scroll))
            most = std::max(most, sm_num_occurs(widget_first_field(member->widget)));
    } else {
        most = sm_num_occurs(widget_first_field(widget));
    }
    return std::min(most, static_cast<int>(widget->element_count));
}

// How many elements a widget keeps: the trailing elements on rows and columns that go are
// dropped, never below the occurrences in use.
int elements_kept(Shrink &s, SmWidget *widget, int keep)
{
    int count = widget->element_count;
    int by_rows = count, by_columns = count;
    const SmElement *last = widget_last_element(widget);
    int unused_row = keep > 0 ? widget->first[keep - 1].row + 1 : widget->first->row;
    for (int r = last->row; r >= unused_row; r--)
        if (goes(s.rows[r]))
            while (by_rows > keep && widget->first[by_rows - 1].row >= r)
                by_rows--;
    int width = widget->length;
    int unused_column = keep > 0 ? widget->first[keep - 1].col + width : widget->first->col;
    for (int c = last->col + width - 1; c >= unused_column; c--)
        if (goes(s.columns[c]))
            while (by_columns > keep && widget->first[by_columns - 1].col + width - 1 >= c)
                by_columns--;
    return std::min(by_rows, by_columns);
}

void free_element_data(SmWidget *widget, int from)
{
    for (int i = from; i < widget->element_count; i++) {
        sm_ffree(widget->first[i].data);
        widget->first[i].data = nullptr;
    }
}

// Frees an area: its rows and columns are untouched again and its rectangle becomes a
// candidate, so that what it held may go.
void free_area(Shrink &s, SmArea *area)
{
    const int first_row = area->first_row, last_row = area->last_row;
    const int first_column = area->first_col, last_column = area->last_col;
    sm_area_free(area);
    for (int r = first_row; r <= last_row && r < 256; r++)
        s.rows[r] = 0;
    for (int c = first_column; c <= last_column && c < 256; c++)
        s.columns[c] = 0;
    sm_shrink_mark(s, first_row, last_row, first_column, last_column);
}

// The widgets the grids step removed, so that nothing remembered still points at them.
struct Removed {
    std::vector<const SmWidget *> widgets;
    bool has(const SmWidget *w) const { return std::find(widgets.begin(), widgets.end(), w) != widgets.end(); }
};

// Grids in the area list's order: one without columns, or whose first column holds no data,
// goes with its columns; another is made as small as its rows in use and its columns' width.
void shrink_grids(Shrink &s, Removed &removed)
{
    SmScreen *screen = s.screen;
    std::vector<SmArea *> grids;
    for (SmArea *a = screen->areas; a; a = a->next)
        if ((a->flags & AREA_GRID) && sm_grid_of(a))
            grids.push_back(a);
    for (SmArea *area : grids) {
        SmWidget *first = sm_grid_column(area, 1);
        const int in_use = first ? occurrences_in_use(first) : 0;
        if (!first || in_use == 0) {
            while (SmWidget *column = sm_grid_column(area, 1)) {
                removed.widgets.push_back(column);
                widget_remove(column);
            }
            screen_refresh_tables(screen);
            free_area(s, area);
            continue;
        }
        SmGrid *grid = sm_grid_of(area);
        const int needed_width = std::max(1, grid->total_width - 1);
        if (in_use >= grid->onscreen_rows && needed_width >= grid->width)
            continue;
        const int old_last_row = area->last_row, old_last_column = area->last_col;
        if (sm_grid_resize(area, std::min(in_use, grid->onscreen_rows), std::min(needed_width, grid->width)) != 0)
            continue;
        for (int r = area->first_row; r <= area->last_row; r++)
            s.rows[r] |= kKept;
        for (int c = area->first_col; c <= area->last_col; c++)
            s.columns[c] |= kKept;
        sm_shrink_mark(s, area->last_row + 1, old_last_row, area->last_col + 1, old_last_column);
    }
}

// Before anything moves, the presentation driver hears of every area, widget and label on a
// kept row that is going up.
void tell_rows_moving(SmScreen *screen, const int *new_row)
{
    for (int r = 0; r < screen->rows; r++) {
        if (new_row[r] < 0 || new_row[r] == r)
            continue;
        for (SmArea *a = screen->areas; a; a = a->next)
            if (a->first_row == r || a->last_row == r)
                pi_control(PI_CTL_GRAPH_FORM_CHANGED, 0, a);
        for (int i = 0; i < screen->element_count; i++)
            if (screen->elements[i]->row == r)
                pi_control(PI_CTL_GRAPH_FORM_CHANGED, 0, screen->elements[i]->widget);
        for (SmLabel *l = screen->labels; l; l = l->next)
            if (l->row == r)
                pi_control(PI_CTL_LABEL_FORM_CHANGED, 0, l);
    }
}

} // namespace

extern "C" int sm_shrink_to_fit(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    Shrink s;
    s.screen = screen;
    const bool pi = pi_control_installed();
    const int old_rows = screen->rows, old_columns = screen->cols;
    SmWidget *default_button = screen->default_button_field > 0 ? screen_widget_of_field(screen, screen->default_button_field) : nullptr;
    SmWidget *cancel_button = screen->cancel_button_field > 0 ? screen_widget_of_field(screen, screen->cancel_button_field) : nullptr;
    // The field the cursor is in is left first, with its group; what it runs may not take the
    // screen away.
    sm_exit_chain(K_OTHER, 0, nullptr);
    if (sm_cur_screen != screen)
        return -1;
    sm_win_mark_rect(screen);
    SmWidget *current_widget = screen->current_element ? screen->current_element->widget : nullptr;
    int current_occurrence = screen->current_element ? sm_occ_display_no(screen->current_element) : 0;
    screen->current_element = nullptr;
    screen->current_field = 0;

    Removed removed;
    shrink_grids(s, removed);
    sm_display_changed();
    // Indicators stay off while elements come and go; each one is drawn again afterwards.
    screen_groups_show();
    if (removed.has(current_widget))
        current_widget = nullptr;
    if (removed.has(default_button))
        default_button = nullptr;
    if (removed.has(cancel_button))
        cancel_button = nullptr;

    std::vector<SmWidget *> widgets = widgets_of(screen);
    for (SmWidget *w : widgets)
        s.keep[w] = occurrences_in_use(w);

    const int last_row = screen->rows - 1, last_column = screen->cols - 1;
    s.rows[0] |= kKept, s.rows[last_row] |= kKept, s.columns[0] |= kKept, s.columns[last_column] |= kKept;
    for (SmWidget *w : widgets) {
        int k = s.keep[w];
        for (int i = 0; i < k; i++) {
            const SmElement &e = w->first[i];
            s.rows[e.row] |= kKept;
            for (int c = e.col; c <= last_column_of(&e) && c <= last_column; c++)
                s.columns[c] |= kKept;
        }
        const SmElement *last = widget_last_element(w);
        int from_row = k > 0 ? w->first[k - 1].row + 1 : w->first->row;
        int from_column = k > 0 ? last_column_of(&w->first[k - 1]) + 1 : w->first->col;
        sm_shrink_mark(s, from_row, last->row, from_column, last_column_of(last));
    }

    // How many elements each widget keeps; a synchronised ring keeps one number for all.
    std::map<SmWidget *, int> kept;
    for (SmWidget *w : widgets)
        kept[w] = s.keep[w] < w->element_count ? elements_kept(s, w, s.keep[w]) : w->element_count;
    for (SmWidget *w : widgets) {
        if (!w->scroll)
            continue;
        std::vector<ScrollRecord *> ring = scroll_ring_members(w->scroll);
        if (ring.size() < 2)
            continue;
        int smallest = 0;
        for (ScrollRecord *m : ring)
            if (kept.count(m->widget) && kept[m->widget] > 0 && (smallest == 0 || kept[m->widget] < smallest))
                smallest = kept[m->widget];
        for (ScrollRecord *m : ring)
            if (kept.count(m->widget))
                kept[m->widget] = smallest;
    }

    // Elements past the kept count go; a widget keeping none goes whole, once the element table
    // no longer holds it (freeing it walks the screen's objects).
    std::vector<SmElement *> remaining;
    std::vector<SmWidget *> gone;
    for (SmWidget *w : widgets) {
        int k = kept[w];
        if (k == 0) {
            if (w == default_button)
                default_button = nullptr;
            if (w == cancel_button)
                cancel_button = nullptr;
            if (w == current_widget)
                current_widget = nullptr;
            gone.push_back(w);
            continue;
        }
        if (k < w->element_count) {
            if (w->scroll)
                sm_array_save_visible(w->scroll);
            free_element_data(w, k);
            if (pi)
                pi_control(PI_CTL_ARRAY_UNREGISTER, 1, w);
            w->element_count = static_cast<unsigned char>(k);
            if (w->scroll) {
                w->scroll->store.element_count = k;
                sm_sync_set_count(w->scroll, std::max(w->scroll->store.count, k));
            }
        }
        for (int i = 0; i < w->element_count; i++)
            remaining.push_back(w->first + i);
    }
    std::copy(remaining.begin(), remaining.end(), screen->elements);
    screen->element_count = static_cast<int>(remaining.size());
    sm_screen_sort_fields(screen);
    for (int i = 0; i < screen->element_count; i++)
        screen->elements[i]->field_no = i + 1;
    sm_sync_order_rings(screen);
    for (SmWidget *w : gone)
        widget_free(w);
    if (screen->element_count == 0) {
        sm_ffree(screen->elements);
        screen->elements = nullptr;
    }
    for (SmWidget *w : widgets_of(screen))
        if (w->scroll)
            w->scroll->store.field_number = widget_first_field(w);
    screen_build_groups(screen);
    screen_drop_name_index(screen);
    screen_build_name_index(screen);

    // Compacting: rows, then columns.
    int new_row[256], new_column[256];
    int j = 0;
    for (int r = 0; r < screen->rows; r++)
        new_row[r] = goes(s.rows[r]) ? -1 : j++;
    const int rows = j;
    j = 0;
    for (int c = 0; c < screen->cols; c++)
        new_column[c] = goes(s.columns[c]) ? -1 : j++;
    const int columns = j;
    if (pi)
        tell_rows_moving(screen, new_row);
    auto row_to = [&](int r) {
        while (r > 0 && new_row[r] < 0)
            r--;
        return std::max(new_row[r], 0);
    };
    auto column_to = [&](int c) {
        while (c > 0 && new_column[c] < 0)
            c--;
        return std::max(new_column[c], 0);
    };
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *e = screen->elements[i];
        e->row = static_cast<unsigned char>(row_to(e->row));
        e->col = static_cast<unsigned char>(column_to(e->col));
    }
    for (SmArea *a = screen->areas; a; a = a->next) {
        a->first_row = static_cast<unsigned char>(row_to(a->first_row));
        a->last_row = static_cast<unsigned char>(row_to(a->last_row));
        a->first_col = static_cast<unsigned char>(column_to(a->first_col));
        a->last_col = static_cast<unsigned char>(column_to(a->last_col));
    }
    for (SmLabel *l = screen->labels; l; l = l->next) {
        l->row = static_cast<unsigned char>(row_to(l->row));
        l->col = static_cast<unsigned char>(column_to(l->col));
    }
    screen->cursor_row = static_cast<unsigned char>(row_to(std::min<int>(screen->cursor_row, screen->rows - 1)));
    screen->cursor_col = static_cast<unsigned char>(column_to(std::min<int>(screen->cursor_col, screen->cols - 1)));
    const int display_row = screen->view_first_row + screen->display_row_offset;
    const int display_column = screen->view_first_col + screen->display_col_offset;
    const int shown_rows = screen->view_last_row - screen->view_first_row + 1;
    const int shown_columns = screen->view_last_col - screen->view_first_col + 1;
    const int border = (screen->style & 0x80) ? 1 : 0;
    const int first_row = screen->view_first_row, first_column = screen->view_first_col;
    screen->rows = static_cast<unsigned char>(std::max(rows, 1));
    screen->cols = static_cast<unsigned char>(std::max(columns, 1));
    if (screen->view_first_row != 255)
        sm_viewport_set(screen, display_row, display_column, shown_rows, shown_columns, first_row + border,
                        first_column + border);

    // The cursor back on the remembered field; the buttons' new field numbers.
    if (current_widget && current_widget->element_count > 0) {
        const int field = widget_first_field(current_widget);
        if (sm_o_gofield(field, std::max(current_occurrence, 1)) != 0)
            sm_gofield(field); // an occurrence the widget no longer shows
        if (screen->current_element)
            screen->current_field = screen->current_element->field_no;
    }
    auto field_of = [](SmWidget *w, int occurrence) {
        return w && occurrence <= w->element_count ? widget_first_field(w) : 0;
    };
    screen->default_button_field = field_of(default_button, screen->default_button_occ);
    screen->cancel_button_field = field_of(cancel_button, screen->cancel_button_occ);
    // Grids place their columns' cells again where their boxes now stand.
    for (SmArea *a = screen->areas; a; a = a->next)
        if (sm_grid_of(a))
            sm_grid_layout(a);
    sm_win_mark_rect(screen);
    sm_display_changed();
    const int shown = screen_groups_hide();
    if (!pi)
        return shown;
    sm_screen_forget_pi_layout(screen);
    return sm_screen_size_tell(screen, old_rows, old_columns);
}
