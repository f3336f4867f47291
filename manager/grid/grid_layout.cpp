// The columns of a grid: their order, joining and leaving, the column layout with frozen
// columns and a horizontal offset, the position maps built from it, the screen columns where
// a cell shows, and the grid's current row.
#include "manager/grid/grid.h"

#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display_texts.h"
#include "foundation/hooks/pi_hooks.h"
#include "property/fset/fset_layout.h"
#include "screen/field/field_ref.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr unsigned kDeferredClear = 0x400;

GridColumnMember *membership(const SmWidget *widget)
{
    return widget ? reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN)) : nullptr;
}

int order_key(const GridColumnMember *member) { return member->order > 0 ? member->order : INT_MAX; }

// The columns of a grid in column order: the widgets whose membership names the area. Columns
// without a place yet (copied in, or made side by side) come after the others, left to right.
std::vector<SmWidget *> columns_of(const SmArea *area)
{
    std::vector<SmWidget *> columns;
    SmScreen *screen = area ? area->head.owner : nullptr;
    for (int i = 0; screen && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element->widget || !element_is_first(element))
            continue;
        if (GridColumnMember *member = membership(element->widget); member && member->grid == area)
            columns.push_back(element->widget);
    }
    std::stable_sort(columns.begin(), columns.end(), [](SmWidget *a, SmWidget *b) {
        GridColumnMember *ma = membership(a), *mb = membership(b);
        int ka = order_key(ma), kb = order_key(mb);
        if (ka != kb)
            return ka < kb;
        if (ma->first_cell_col != mb->first_cell_col)
            return ma->first_cell_col < mb->first_cell_col; // columns made side by side
        return a->first->field_no < b->first->field_no;
    });
    return columns;
}

bool is_hidden(const SmWidget *widget)
{
    SmScreen *screen = widget->head.owner;
    return (widget->ext_mask & WIDGET_HIDDEN_MASK) && !(screen && (screen->flags & SCR_EDITING));
}

// Shown columns: not hidden; in row-title mode 2 the first column is the title band.
std::vector<SmWidget *> shown_columns(const SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    std::vector<SmWidget *> all = columns_of(area), shown;
    for (std::size_t i = 0; i < all.size(); i++) {
        if (grid && grid->row_titles == 2 && i == 0)
            continue;
        if (!is_hidden(all[i]))
            shown.push_back(all[i]);
    }
    return shown;
}

int sm_grid_calc_row_title_width(const SmGrid *grid, const std::vector<SmWidget *> &columns)
{
    if (grid->row_titles == 1) {
        int digits = 0;
        for (long v = grid->max_occurrences; v > 0 && digits < 5; v /= 10)
            digits++;
        return std::max(1, digits);
    }
    if (grid->row_titles == 2)
        return columns.empty() ? 0 : columns.front()->length;
    return 0;
}

bool frozen(const SmGrid *grid, const GridColumnMember *member) { return member->start < grid->frozen_width; }

// Places a column on the grid's shared cells: the first data row, the first inner column, its
// elements one row below the other. A column read stopped at the last row had its elements on
// one row; moved as they were, they would stay on one row here and be numbered apart from the
// next read on, where the reader stacks them.
void sm_grid_place_column(SmArea *area, SmWidget *widget)
{
    int row = sm_grid_first_data_row(area);
    int col = area->first_col + 1;
    if (widget->first->row != row)
        fset_move(widget, FD_LINE, row, 1);
    if (widget->first->col != col)
        fset_move(widget, FD_COLM, col, 1);
    for (int i = 1; i < widget->element_count; i++)
        widget->first[i].row = static_cast<unsigned char>(std::min(widget->first->row + i, 255));
}

// A widget leaving a grid stays on the screen: it must end inside the screen's width.
void back_into_layout(SmWidget *widget)
{
    SmScreen *screen = widget->head.owner;
    if (!screen)
        return;
    int right = widget->first->col + widget->length;
    if (right <= screen->cols)
        return;
    if (widget->length > screen->cols) {
        if (!(widget->ext_mask & 0x1))
            fset_attach_shift(widget, widget->length, 1);
        fset_length(widget, screen->cols, 1);
        fset_move(widget, FD_COLM, 0, 1);
        return;
    }
    fset_move(widget, FD_COLM, screen->cols - widget->length, 1);
}

// A column lies on the card its grid lies on, so that the card tests of fields find it hidden
// or shown with its grid.
void on_grids_card(SmArea *area, SmWidget *widget)
{
    TabCard *card = obj_card(area);
    if (!card) {
        ext_detach(widget, EXT_CARD_MEMBER, true);
        return;
    }
    if (auto *member = reinterpret_cast<CardMember *>(ext_get_or_add(widget, EXT_CARD_MEMBER, sizeof(CardMember))))
        member->card = card;
}

void push_settings(SmArea *area, SyncGroup *group)
{
    // The group hands each value back to the grid as it takes it: the grid's own are read first.
    const SmGrid own = *sm_grid_of(area);
    sm_sync_group_set(group, 1, own.onscreen_rows);
    sm_sync_group_set(group, 2, std::max(own.max_occurrences, own.onscreen_rows));
    sm_sync_group_set(group, 3, std::max(1, own.scroll_increment));
    sm_sync_group_set(group, 4, own.circular);
    // A group without members yet told no grid: the grid takes what the group keeps (a page
    // step of at most one less than its rows), or it would write a step its group never used.
    if (group->first_member)
        return;
    const int values[4] = {group->sync_words[0], group->sync_words[1], group->sync_words[2],
                           (group->sync_words[3] & SCROLL_CIRCULAR) != 0};
    sm_grid_apply_sync(area, values);
}

bool compatible(const SmGrid *grid, const SyncGroup *group)
{
    const ScrollRecord *first = group->first_member;
    if (!first || !first->widget)
        return false;
    return first->widget->element_count == grid->onscreen_rows && first->store.maximum == grid->max_occurrences &&
           first->increment == grid->scroll_increment &&
           ((first->store.flags & SCROLL_CIRCULAR) != 0) == (grid->circular != 0);
}

// Members of the group other than the widget that stay outside the grid: arrays that are not
// its columns. Columns the grid takes in while it is made (their membership names no grid until
// each is attached) are the grid's: a group the file lists for the grid's columns alone is the
// grid's group, kept with its name and members; left, it would be made anew at every load and
// saved empty.
bool has_members_outside(const SyncGroup *group, const SmWidget *widget, const SmArea *area)
{
    if (!group->first_member)
        return false;
    for (ScrollRecord *scroll : scroll_ring_members(group->first_member)) {
        if (scroll->widget == widget)
            continue;
        const GridColumnMember *member = membership(scroll->widget);
        if (!member || (member->grid && member->grid != area))
            return true;
    }
    return false;
}

void renumber(SmArea *area, SmWidget *widget, int n)
{
    std::vector<SmWidget *> columns = columns_of(area);
    columns.erase(std::remove(columns.begin(), columns.end(), widget), columns.end());
    std::size_t at = n <= 0 || n > static_cast<int>(columns.size()) ? columns.size() : static_cast<std::size_t>(n - 1);
    columns.insert(columns.begin() + static_cast<long>(at), widget);
    for (std::size_t i = 0; i < columns.size(); i++)
        membership(columns[i])->order = static_cast<int>(i) + 1;
}

// The screen columns where a column's cells are visible, kept in its membership for lookups.
void note_cell_columns(SmArea *area, SmGrid *grid)
{
    std::vector<SmWidget *> all = columns_of(area);
    std::vector<SmWidget *> shown = shown_columns(area);
    for (SmWidget *widget : all) {
        GridColumnMember *member = membership(widget);
        member->first_cell_col = 1;
        member->last_cell_col = 0;
        int index = 0;
        if (grid->row_titles == 2 && widget == all.front()) {
            index = 1;
        } else {
            auto it = std::find(shown.begin(), shown.end(), widget);
            if (it == shown.end())
                continue;
            index = static_cast<int>(it - shown.begin()) + (grid->row_titles == 2 ? 2 : 1);
        }
        for (int p = 0; grid->column_map && p < grid->width; p++) {
            if (grid->column_map[p] != index || grid->offset_map[p] >= widget->length)
                continue;
            if (grid->row_titles != 2 || index != 1 || p < grid->row_title_width) {
                int column = area->first_col + 1 + p;
                if (member->last_cell_col < member->first_cell_col)
                    member->first_cell_col = column;
                member->last_cell_col = column;
            }
        }
    }
}

} // namespace

SmArea *sm_widget_grid(const SmWidget *widget)
{
    GridColumnMember *member = membership(widget);
    return member ? member->grid : nullptr;
}

int sm_grid_column_count(SmArea *area) { return static_cast<int>(columns_of(area).size()); }

SmWidget *sm_grid_column(SmArea *area, int n)
{
    std::vector<SmWidget *> columns = columns_of(area);
    return n >= 1 && n <= static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(n - 1)] : nullptr;
}

SmWidget *sm_grid_shown_column(SmArea *area, int n)
{
    std::vector<SmWidget *> shown = shown_columns(area);
    return n >= 1 && n <= static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(n - 1)] : nullptr;
}

int sm_grid_visible_columns(SmArea *area) { return static_cast<int>(shown_columns(area).size()); }

int sm_grid_column_position(const SmWidget *widget)
{
    std::vector<SmWidget *> columns = columns_of(sm_widget_grid(widget));
    auto it = std::find(columns.begin(), columns.end(), widget);
    return it == columns.end() ? 0 : static_cast<int>(it - columns.begin()) + 1;
}

int sm_grid_column_visible_index(const SmWidget *widget)
{
    std::vector<SmWidget *> shown = shown_columns(sm_widget_grid(widget));
    auto it = std::find(shown.begin(), shown.end(), widget);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin()) + 1;
}

int sm_grid_for_each_column(SmArea *area, int (*fn)(SmWidget *, int, void *), void *data)
{
    std::vector<SmWidget *> columns = columns_of(area);
    for (std::size_t i = 0; fn && i < columns.size(); i++)
        if (int answer = fn(columns[i], static_cast<int>(i) + 1, data))
            return answer;
    return 0;
}

int sm_grid_scroll_flags(SmArea *area)
{
    SmWidget *first = sm_grid_column(area, 1);
    return first && first->scroll ? first->scroll->store.flags : 0;
}

int sm_grid_focus_protected(const SmWidget *widget)
{
    SmArea *area = sm_widget_grid(widget);
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return 0;
    return grid->focus_protection || (grid->row_titles == 2 && sm_grid_column(area, 1) == widget) ? 1 : 0;
}

int sm_grid_row_select(const SmWidget *widget)
{
    const SmGrid *grid = sm_grid_of(sm_widget_grid(widget));
    return grid && grid->focus_protection ? 1 : 0;
}

int sm_grid_column_hidden(const SmWidget *widget) { return widget && is_hidden(widget) ? 1 : 0; }

int sm_grid_column_unavailable(const SmWidget *widget)
{
    return widget && (is_hidden(widget) || obj_on_hidden_card(const_cast<SmWidget *>(widget))) ? 1 : 0;
}

int sm_grid_column_blocked(const SmWidget *widget)
{
    SmArea *area = sm_widget_grid(widget);
    return area && ((area->flags & AREA_HIDDEN) || obj_on_hidden_card(area)) ? 1 : 0;
}

int sm_grid_has_current_field(SmArea *area)
{
    SmScreen *screen = area ? area->head.owner : nullptr;
    SmElement *element = screen ? screen->current_element : nullptr;
    return element && sm_widget_grid(element->widget) == area && !sm_grid_column_unavailable(element->widget) ? 1 : 0;
}

int sm_grid_field_order(const SmElement *e1, const SmElement *e2)
{
    if (!e1 || !e2 || e1 == e2 || e1->widget == e2->widget)
        return 0;
    SmArea *a1 = sm_widget_grid(e1->widget);
    if (!a1 || a1 != sm_widget_grid(e2->widget))
        return 0;
    return order_key(membership(e1->widget)) < order_key(membership(e2->widget)) ? -1 : 1;
}

int sm_grid_columns_fitting(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return 0;
    int room = grid->width - grid->row_title_width - 1;
    int fitting = 0;
    for (SmWidget *widget : shown_columns(area)) {
        room -= widget->length + 1;
        if (room < -1)
            break;
        fitting++;
    }
    return fitting;
}

int sm_grid_attach_column(SmArea *area, SmWidget *widget, int n)
{
    if (!widget)
        return -1;
    SmScreen *screen = widget->head.owner;
    pi_control(PI_CTL_ARRAY_UNREGISTER, 1, widget);
    GridColumnMember *member = membership(widget);
    SmArea *old = member ? member->grid : nullptr;
    if (old && old != area) {
        sm_sync_remove_array(widget);
        member->grid = nullptr;
        if (screen)
            pi_control(PI_CTL_ARRAY_UNREGISTER, 1, widget);
        sm_grid_layout(old);
    }
    if (!area) {
        ext_detach(widget, EXT_GRID_COLUMN, true);
        back_into_layout(widget);
        return 0;
    }
    if (!sm_grid_of(area) && sm_grid_new(area) != 0)
        return -1;
    SmGrid *grid = sm_grid_of(area);
    if (!member) {
        member = reinterpret_cast<GridColumnMember *>(ext_get_or_add(widget, EXT_GRID_COLUMN, sizeof(GridColumnMember)));
        if (!member)
            return -1;
    }
    // Out of the order while its neighbours are found, then in at its place.
    member->grid = nullptr;
    SyncGroup *joined = sm_grid_sync_group(area);
    member->grid = area;
    sm_grid_place_column(area, widget);
    SyncGroup *own = widget->scroll ? widget->scroll->sync : nullptr;
    if (own && own != joined) {
        if (joined || (!compatible(grid, own) && has_members_outside(own, widget, area) && !(screen->flags & kDeferredClear))) {
            sm_sync_remove_array(widget);
        } else {
            joined = own;
            push_settings(area, joined);
        }
    }
    bool made = false;
    if (!joined) {
        joined = sm_sync_group_new(screen, nullptr);
        if (!joined)
            return -1;
        made = true;
        push_settings(area, joined);
    }
    if (!widget->scroll || widget->scroll->sync != joined) {
        const int added = sm_sync_add_array(joined, widget);
        if (added == -1)
            return -1;
        // A column that cannot take the grid's rows stays out of the group; a group made for
        // it alone goes again, rather than stay behind empty and be saved so.
        if (added != 0 && made && !joined->first_member)
            sm_sync_group_free(joined);
    }
    renumber(area, widget, n);
    // A column kept in a group the grid's settings do not match scrolls as the group does, as
    // the group's other members do (and as the screen builds again from its source).
    if (ScrollRecord *scroll = widget->scroll) {
        const bool circular = scroll->sync ? (scroll->sync->sync_words[3] & SCROLL_CIRCULAR) != 0 : grid->circular != 0;
        scroll->store.flags =
            static_cast<unsigned char>((scroll->store.flags & ~(0x01 | SCROLL_CIRCULAR)) | (circular ? SCROLL_CIRCULAR : 0));
    }
    grid->thumb = 0;
    on_grids_card(area, widget);
    return sm_grid_layout(area);
}

int sm_grid_insert_column(SmArea *area, SmWidget *widget, int n)
{
    if (n > 0) {
        SmWidget *at = sm_grid_shown_column(area, n);
        n = at ? sm_grid_column_position(at) : 0;
    }
    if (sm_grid_attach_column(area, widget, n) != 0)
        return -1;
    screen_refresh_tables(area->head.owner);
    return 0;
}

int sm_grid_move_columns(SmArea *area)
{
    if (!sm_grid_of(area))
        return -1;
    for (SmWidget *widget : columns_of(area))
        sm_grid_place_column(area, widget);
    screen_refresh_tables(area->head.owner);
    return sm_grid_layout(area);
}

int sm_grid_layout(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    std::vector<SmWidget *> columns = columns_of(area);
    grid->row_title_width = sm_grid_calc_row_title_width(grid, columns);
    int b = grid->row_titles == 1 ? grid->row_title_width + 1 : 0;
    int i = grid->row_titles == 2 ? -1 : 0;
    int last_width = 0;
    grid->frozen_width = 0;
    for (SmWidget *widget : columns) {
        GridColumnMember *member = membership(widget);
        if (is_hidden(widget) && i >= 0) {
            member->start = member->width = 0;
            continue;
        }
        if (i <= grid->frozen_columns)
            grid->frozen_width = b;
        member->start = b;
        member->width = widget->length;
        last_width = widget->length;
        b += member->width + 1;
        i++;
    }
    if (i <= grid->frozen_columns)
        grid->frozen_width = b;
    grid->scroll_width = grid->width - grid->frozen_width;
    grid->total_width = b;
    grid->max_offset = 0;
    if (grid->total_width > grid->width) {
        grid->max_offset = grid->total_width - grid->width;
        int spare = grid->scroll_width - (last_width + 1);
        if (spare > 0)
            grid->max_offset += spare;
    }
    grid->h_offset = std::clamp(grid->h_offset, 0, grid->max_offset);
    sm_grid_build_maps(area);
    return 0;
}

int sm_widget_grid_layout(SmWidget *widget) { return sm_grid_layout(sm_widget_grid(widget)); }

int sm_grid_alloc_maps(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    sm_ffree(grid->column_map);
    sm_ffree(grid->offset_map);
    grid->column_map = grid->offset_map = nullptr;
    if (grid->width > 0) {
        std::size_t size = sizeof(int) * static_cast<std::size_t>(grid->width);
        grid->column_map = static_cast<int *>(sm_fmalloc(size));
        grid->offset_map = static_cast<int *>(sm_fmalloc(size));
        if (!grid->column_map || !grid->offset_map) {
            sm_ffree(grid->column_map);
            sm_ffree(grid->offset_map);
            grid->column_map = grid->offset_map = nullptr;
            return -1;
        }
    }
    return sm_grid_layout(area);
}

void sm_grid_build_maps(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return;
    const int width = grid->width;
    if (grid->column_map) {
        for (int p = 0; p < width; p++) {
            grid->column_map[p] = 0;
            grid->offset_map[p] = p;
        }
        int band = grid->row_title_width ? std::min(width, grid->row_title_width + 1) : 0;
        for (int p = 0; p < band; p++)
            grid->column_map[p] = grid->row_titles == 2 ? 1 : 0;
        int k = grid->row_titles == 2 ? 2 : 1;
        for (SmWidget *widget : shown_columns(area)) {
            GridColumnMember *member = membership(widget);
            int position, first_offset = 0;
            if (frozen(grid, member)) {
                position = member->start;
            } else {
                int d = member->start - grid->frozen_width - grid->h_offset;
                if (d < 0) {
                    if (member->width + d < 0) {
                        k++;
                        continue;
                    }
                    first_offset = -d;
                    d = 0;
                }
                position = grid->frozen_width + d;
            }
            for (int offset = first_offset; offset <= member->width; offset++, position++) {
                if (position < 0 || position >= width)
                    continue;
                grid->column_map[position] = k;
                grid->offset_map[position] = offset;
            }
            k++;
        }
    }
    grid->last_followed_field = 0;
    note_cell_columns(area, grid);
    sm_area_mark_dirty(area);
}

int sm_grid_cell_column(const SmElement *element, int offset)
{
    SmWidget *widget = element ? element->widget : nullptr;
    SmArea *area = sm_widget_grid(widget);
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return element ? element->col + offset : -1;
    GridColumnMember *member = membership(widget);
    int c = member->start + offset;
    if (!frozen(grid, member)) {
        c -= grid->h_offset;
        if (c < grid->frozen_width)
            c = grid->frozen_width - 1;
    }
    if (c < 0)
        return element->col - 1;
    c = std::min(c, grid->width);
    return c + element->col;
}

int sm_grid_cursor_column(const SmElement *element, int wanted)
{
    SmWidget *widget = element ? element->widget : nullptr;
    SmGrid *grid = sm_grid_of(sm_widget_grid(widget));
    if (!grid)
        return element ? element->col : -1;
    GridColumnMember *member = membership(widget);
    int wanted_offset = 0;
    if (wanted >= 0) {
        wanted_offset = wanted - element->col;
        if (wanted_offset < 0)
            return element->col;
    }
    if (wanted_offset > grid->width)
        return element->col;
    int c = member->start;
    if (!frozen(grid, member)) {
        c -= grid->h_offset;
        if (c < grid->frozen_width) {
            if (wanted_offset >= c && wanted_offset < c + member->width)
                c = wanted_offset;
            else
                c = grid->row_title_width && !pi_control_installed()
                        ? grid->row_title_width + grid->frozen_width + 1
                        : grid->frozen_width;
        }
    }
    return std::min(c, grid->width) + element->col;
}

void sm_grid_set_current_occ(SmArea *area, SmWidget *column, int occurrence)
{
    (void)column;
    SmGrid *grid = sm_grid_of(area);
    if (!grid || grid->current_occ == occurrence)
        return;
    grid->current_occ = occurrence;
    if (grid->stripe_current_row)
        sm_area_mark_dirty(area);
    // Other grids over the same rows follow.
    SyncGroup *group = sm_grid_sync_group(area);
    SmScreen *screen = area->head.owner;
    for (SmArea *other = screen ? screen->areas : nullptr; group && other; other = other->next) {
        SmGrid *g = other != area ? sm_grid_of(other) : nullptr;
        if (!g || sm_grid_sync_group(other) != group || g->current_occ == occurrence)
            continue;
        g->current_occ = occurrence;
        if (g->stripe_current_row)
            sm_area_mark_dirty(other);
    }
}

void sm_grid_current_occ_from_element(const SmElement *element)
{
    SmArea *area = element ? sm_widget_grid(element->widget) : nullptr;
    if (area)
        sm_grid_set_current_occ(area, element->widget, element_shown_occurrence(element));
}

void sm_grid_occ_shift(SmWidget *member, int at, int count)
{
    if (!member || !member->scroll)
        return;
    for (ScrollRecord *scroll : scroll_ring_members(member->scroll)) {
        SmArea *area = scroll->widget ? sm_widget_grid(scroll->widget) : nullptr;
        SmGrid *grid = sm_grid_of(area);
        if (!grid)
            continue;
        if (grid->current_occ >= at)
            grid->current_occ = std::max(at, grid->current_occ + count);
        return;
    }
}

int sm_grid_sync_compatible(SmArea *area, SyncGroup *group)
{
    const SmGrid *grid = sm_grid_of(area);
    if (!grid || !group)
        return 0;
    SyncGroup *own = sm_grid_sync_group(area);
    if (own && own != group)
        return 0;
    return compatible(grid, group) ? 1 : 0;
}

int sm_grid_sync_ok(SmArea *area, SyncGroup *group) { return sm_grid_sync_compatible(area, group); }

void sm_grid_push_sync(SmArea *area, SyncGroup *group)
{
    if (sm_grid_of(area) && group)
        push_settings(area, group);
}
