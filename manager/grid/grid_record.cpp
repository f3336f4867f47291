// The grid record: creation from the stored settings (edit 93) or from the area's size, the
// settings record written back with the screen, copying and release, the row and width of the
// grid, and its synchronised group.
#include "manager/grid/grid.h"

#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display_texts.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Codes for tell_changed: the first is sent once the new row count has reached the area and its
// columns, the second once a new width has set the last column.
constexpr int kGridRowsChanged = 54;
constexpr int kGridWidthChanged = 55;

// Built on the stack in tell_changed and passed by address, so that address holds only for the
// length of the call.
struct WalkRecord {
    int kind;
    void *object;
    int spare;
};

// Does nothing unless a control hook is installed. Callers update the grid and the area first, so
// that the hook finds the new values in place.
void tell_changed(SmArea *area, int what)
{
    if (!pi_control_installed())
        return;
    WalkRecord record{SM_OBJ_AREA, area, 0};
    pi_control(PI_CTL_PROP_CHANGED_KIND, what, &record);
}

// Grid settings from the stored record (offsets from the length byte).
void read_settings(SmGrid *grid, const unsigned char *record)
{
    // The pointer is to the length byte, so settings start at offset 2. Offset 15 is skipped here
    // and left zero by sm_grid_settings_edit; the offsets of the two functions must stay in step.
    grid->onscreen_rows = record[2];
    grid->width = record[3];
    grid->hor_scroll_bar = record[4];
    // High byte first: 3 and 231 give 3 * 256 + 231 = 999. The writer caps the maximum at 32767,
    // so that value or more is read as no limit.
    int maximum = (record[5] << 8) | record[6];
    grid->max_occurrences = maximum >= 32767 ? GRID_UNLIMITED : maximum;
    grid->scroll_increment = record[7];
    grid->vert_scroll_bar = record[8];
    grid->circular = record[9];
    grid->focus_protection = record[10];
    grid->no_validation = record[11];
    grid->column_move_resize = record[12];
    grid->row_separators = record[13];
    grid->column_separators = record[14];
    grid->row_titles = record[16];
    grid->column_titles = record[17];
    grid->onscreen_columns = record[18];
    grid->frozen_columns = record[19];
    grid->stripe_current_row = record[20];
}

void default_settings(SmGrid *grid, const SmArea *area)
{
    // The rows between the top and bottom border: an area from row 2 to row 10 gives 10 - 2 - 1 =
    // 7. An area too small to have an inside still gets one row, and the width is worked out the
    // same way.
    grid->onscreen_rows = area->last_row > area->first_row + 1 ? area->last_row - area->first_row - 1 : 1;
    grid->width = area->last_col > area->first_col + 1 ? area->last_col - area->first_col - 1 : 1;
    grid->max_occurrences = 999;
    // One row less than is shown, so 7 rows scroll by 6; a grid of one row still moves by 1.
    grid->scroll_increment = std::max(1, grid->onscreen_rows - 1);
    grid->hor_scroll_bar = 1;
    grid->vert_scroll_bar = 1;
}

} // namespace

// Returns 0 at once for an area that already has its grid, so repeated calls change nothing. The
// settings are read first, then the record is attached, and only then are the columns joined,
// because the later steps look the grid up through the area.
int sm_grid_new(SmArea *area)
{
    if (!area)
        return -1;
    if (sm_grid_of(area))
        return 0;
    // Whoever frees the area's chain frees the position maps with the record.
    ext_free_register(EXT_GRID, sm_grid_record_free);
    auto *grid = reinterpret_cast<SmGrid *>(ext_new(EXT_GRID, sizeof(SmGrid)));
    if (!grid)
        return -1;
    grid->area = area;
    grid->current_occ = 1;
    int length = 0;
    const unsigned char *stored = edit_find_sub(area->head.ext, GRID_SETTINGS_EDIT, -1, &length);
    // The pointer found lies past the length and kind bytes. That is why the length is compared
    // with two less than the record size and read_settings is given the address two bytes back.
    if (stored && length >= GRID_SETTINGS_SIZE - 2) {
        read_settings(grid, stored - 2);
        grid->onscreen_rows = std::max(1, grid->onscreen_rows);
        grid->width = std::max(1, grid->width);
    } else {
        default_settings(grid, area);
    }
    // The record holds the settings from now on and is written in their place; a stored edit
    // too short to read would otherwise be written beside it.
    if (stored)
        edit_set(area, GRID_SETTINGS_EDIT, nullptr, 0);
    area->flags |= AREA_GRID;
    // Must come before the clamp below: sm_grid_max_onscreen_rows counts the title rows through
    // sm_grid_of, which needs the record on the area.
    ext_attach(area, &grid->ext);
    // Stored rows the screen cannot show are rows no column could take: the columns would stay
    // out of the grid's group, and the screen would not read back as it was written.
    grid->onscreen_rows = std::clamp(grid->onscreen_rows, 1, std::max(1, sm_grid_max_onscreen_rows(area)));
    // The columns the screen listed take the grid's rows and settings and its shared place,
    // one after the other: each joins the group of the columns before it, never that of a
    // column not yet vetted (its group, read from the file, may not be the grid's; the column
    // would leave it and the first read and the next differ).
    const int count = sm_grid_column_count(area);
    // The columns are collected while their records still name this grid, so the loops below need
    // no lookup by number after that link is cleared.
    std::vector<SmWidget *> columns;
    for (int n = 1; n <= count; n++)
        columns.push_back(sm_grid_column(area, n));
    for (SmWidget *widget : columns)
        reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN))->grid = nullptr;
    for (int n = 1; n <= count; n++)
        if (sm_grid_attach_column(area, columns[static_cast<size_t>(n - 1)], n) != 0) {
            // Columns not yet tried get their grid back. With five columns and a failure at the
            // third, indexes 3 and 4, the fourth and fifth columns, are restored; the third is not
            // touched here.
            for (size_t rest = static_cast<size_t>(n); rest < columns.size(); rest++)
                reinterpret_cast<GridColumnMember *>(ext_find(columns[rest]->head.ext, EXT_GRID_COLUMN))->grid = area;
            return -1;
        }
    return sm_grid_alloc_maps(area);
}

// Registered by sm_grid_new as the release function for grid records. The cast needs the ExtRecord
// to stay the first member of SmGrid. Unlike sm_grid_free, this frees the record as well as its
// maps.
void sm_grid_record_free(ExtRecord *record)
{
    auto *grid = reinterpret_cast<SmGrid *>(record);
    if (!grid)
        return;
    sm_ffree(grid->column_map);
    sm_ffree(grid->offset_map);
    sm_ffree(grid);
}

// Releases only the position maps; the record stays attached to the area with its settings.
void sm_grid_free(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return;
    sm_ffree(grid->column_map);
    sm_ffree(grid->offset_map);
    // Cleared so that sm_grid_record_free, which later frees the same two members, does not
    // release the blocks twice.
    grid->column_map = grid->offset_map = nullptr;
}

// Makes the target a grid first if it is not one yet. The source's current occurrence comes across
// with the settings, while the scroll position starts again at zero.
int sm_grid_copy(const SmArea *from, SmArea *to)
{
    SmGrid *source = sm_grid_of(from);
    if (!source || !to)
        return -1;
    if (!sm_grid_of(to) && sm_grid_new(to) != 0)
        return -1;
    SmGrid *target = sm_grid_of(to);
    // Taken after the target's grid exists and before the assignment overwrites it, as the choice
    // between new maps and a plain layout depends on it.
    const int old_width = target->width;
    // Every setting but the on-screen columns, which follow the target's own columns.
    int *column_map = target->column_map, *offset_map = target->offset_map;
    // The whole-record assignment would also replace the chain link, the owning area and the maps.
    // They are saved and put back, or two grids would own, and later free, the same maps.
    ExtRecord head = target->ext;
    SmArea *area = target->area;
    int onscreen_columns = target->onscreen_columns;
    *target = *source;
    target->ext = head;
    target->area = area;
    target->column_map = column_map;
    target->offset_map = offset_map;
    target->onscreen_columns = onscreen_columns;
    target->thumb = 0;
    target->h_offset = 0;
    return target->width != old_width ? sm_grid_alloc_maps(to) : sm_grid_layout(to);
}

void sm_screen_grids_new(SmScreen *screen)
{
    for (SmArea *area = screen ? screen->areas : nullptr; area; area = area->next)
        if (area->flags & AREA_GRID)
            sm_grid_new(area);
}

// The buffer must hold GRID_SETTINGS_SIZE bytes. Returns that size, or 0 with the buffer untouched
// when there is no grid or no buffer. Values outside 0 to 255 are clamped to fit their byte.
int sm_grid_settings_edit(const SmArea *area, unsigned char *out)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || !out)
        return 0;
    std::memset(out, 0, GRID_SETTINGS_SIZE);
    auto byte = [](int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
    out[0] = GRID_SETTINGS_SIZE;
    out[1] = GRID_SETTINGS_EDIT;
    out[2] = byte(grid->onscreen_rows);
    out[3] = byte(grid->width);
    out[4] = byte(grid->hor_scroll_bar);
    // 999 is written as 3 and 231; a maximum of 32767 or more becomes 127 and 255, which
    // read_settings turns back into no limit.
    int maximum = std::min(grid->max_occurrences, 32767);
    out[5] = static_cast<unsigned char>(maximum >> 8);
    out[6] = static_cast<unsigned char>(maximum & 0xff);
    out[7] = byte(grid->scroll_increment);
    out[8] = byte(grid->vert_scroll_bar);
    out[9] = byte(grid->circular);
    out[10] = byte(grid->focus_protection);
    out[11] = byte(grid->no_validation);
    out[12] = byte(grid->column_move_resize);
    out[13] = byte(grid->row_separators);
    out[14] = byte(grid->column_separators);
    out[16] = byte(grid->row_titles);
    out[17] = byte(grid->column_titles);
    out[18] = byte(grid->onscreen_columns);
    out[19] = byte(grid->frozen_columns);
    out[20] = byte(grid->stripe_current_row);
    return GRID_SETTINGS_SIZE;
}

// With the top border on row 2, data starts on row 3 without titles, on row 4 below a title row,
// and on row 5 when row separators add a rule under the titles.
int sm_grid_first_data_row(const SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || !grid->column_titles)
        return area->first_row + 1;
    return area->first_row + 2 + (grid->row_separators ? 1 : 0);
}

int sm_grid_extent(SmArea *area, int *last_row, int *last_column)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    // Two border rows, plus one for titles and one for the rule below them. Seven data rows from
    // row 2 end on row 10 without titles, 11 with titles and 12 with titles and rule.
    int height = grid->column_titles ? grid->onscreen_rows + 4 - (grid->row_separators ? 0 : 1) : grid->onscreen_rows + 2;
    if (last_row)
        *last_row = area->first_row + height - 1;
    if (last_column)
        *last_column = area->first_col + grid->width + 1;
    return 0;
}

// The reverse of sm_grid_extent: an area from row 2 to row 12 with titles and rule gives 10 - 3 =
// 7 rows. Both results are at least 1, and either pointer may be null.
int sm_grid_data_size(SmArea *area, int *rows, int *width)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    int span = area->last_row - area->first_row;
    int r = grid->column_titles ? span - 3 + (grid->row_separators ? 0 : 1) : span - 1;
    if (rows)
        *rows = std::max(1, r);
    if (width)
        *width = std::max(1, area->last_col - area->first_col - 1);
    return 0;
}

// The limit is the last row the bottom border may take. On a 24-row screen with data starting on
// row 3, 23 - 3 = 20 rows fit, on rows 3 to 22. The result can fall below 1, so sm_grid_new clamps
// it.
int sm_grid_max_onscreen_rows(SmArea *area)
{
    SmScreen *screen = area ? area->head.owner : nullptr;
    int limit = pi_control_installed() ? 255 : (screen ? screen->rows - 1 : 0);
    return limit - sm_grid_first_data_row(area);
}

// The first column stands for the whole grid; without columns, or when that column has no scroll
// record, the result is null.
SyncGroup *sm_grid_sync_group(SmArea *area)
{
    SmWidget *first = sm_grid_column(area, 1);
    return first && first->scroll ? first->scroll->sync : nullptr;
}

// Takes rows, maximum, increment and circular in that order, the same order as the numbers 1 to 4
// in sm_grid_set_sync_value. It sets this grid only and does not pass the values on to a group.
void sm_grid_apply_sync(SmArea *area, const int values[4])
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return;
    const int old_rows = grid->onscreen_rows;
    const int old_maximum = grid->max_occurrences;
    grid->onscreen_rows = values[0];
    grid->max_occurrences = values[1];
    grid->scroll_increment = values[2];
    grid->circular = values[3] ? 1 : 0;
    if (grid->max_occurrences != old_maximum)
        sm_grid_layout(area); // the row-number band follows the maximum's digits
    if (grid->onscreen_rows != old_rows) {
        int last_row = 0;
        // Marked while the area still has its old last row; the call at the end marks it again
        // with the new one.
        sm_area_mark_dirty(area);
        sm_grid_extent(area, &last_row, nullptr);
        area->last_row = static_cast<unsigned char>(std::clamp(last_row, 0, 255));
        sm_grid_move_columns(area);
        tell_changed(area, kGridRowsChanged);
    }
    sm_area_mark_dirty(area);
}

int sm_grid_set_sync_value(SmArea *area, int what, int value)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || what < 1 || what > 4)
        return -1;
    // A grid with a group takes the values back from the group, which tells every grid of its
    // members once.
    if (SyncGroup *group = sm_grid_sync_group(area))
        return sm_sync_group_set(group, what, value) != 0 ? -1 : 0;
    // Without a group, the current values are taken and one is replaced: what 2 with value 500
    // changes only the maximum.
    int values[4] = {grid->onscreen_rows, grid->max_occurrences, grid->scroll_increment, grid->circular};
    values[what - 1] = value;
    sm_grid_apply_sync(area, values);
    return 0;
}

int sm_grid_resize(SmArea *area, int rows, int width)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || rows <= 0 || width <= 0)
        return -1;
    // Rows go first and through the group, so the other grids of a group follow. If they are
    // refused, the width is still unchanged.
    if (rows != grid->onscreen_rows && sm_grid_set_sync_value(area, 1, rows) != 0)
        return -1;
    const int old_width = grid->width;
    grid->thumb = 0;
    grid->width = width;
    if (sm_grid_alloc_maps(area) != 0)
        return -1;
    int last_column = 0;
    sm_grid_extent(area, nullptr, &last_column);
    area->last_col = static_cast<unsigned char>(std::clamp(last_column, 0, 255));
    sm_area_mark_dirty(area);
    // The maps are rebuilt even for an equal width, but the hook is told only of a real change.
    if (width != old_width)
        tell_changed(area, kGridWidthChanged);
    return 0;
}

int sm_objkind_group_widget(int kind) { return kind == 1 || kind == 2 || kind == 9 ? 1 : 0; }

// These getters return 0 for an area without a grid, so a caller cannot tell that from a setting
// that is off.
int sm_grid_row_separators(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->row_separators : 0; }
int sm_grid_column_separators(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->column_separators : 0; }
int sm_grid_stripe_current_row(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->stripe_current_row : 0; }
int sm_grid_hscroll(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->hor_scroll_bar : 0; }
int sm_grid_vscroll(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->vert_scroll_bar : 0; }
int sm_grid_column_move_resize(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->column_move_resize : 0; }
// A new grid starts at occurrence 1, while 0 is the answer for an area without a grid.
int sm_grid_current_occ(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->current_occ : 0; }
int sm_grid_has_titles(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->column_titles : 0; }
int sm_grid_row_titles(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->row_titles : 0; }
int sm_grid_onscreen_rows(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->onscreen_rows : 0; }
int sm_grid_row_title_width(SmArea *area) { SmGrid *g = sm_grid_of(area); return g ? g->row_title_width : 0; }

SmWidget *sm_grid_column_at(SmArea *area, int n) { return sm_grid_shown_column(area, n); }
int sm_grid_column_index(const SmWidget *widget) { return sm_grid_column_visible_index(widget); }
// Every grid is drawn in its box.
int sm_grid_has_border(SmArea *area) { return sm_grid_of(area) ? 1 : 0; }
// The rule needs both titles and row separators, the same condition under which
// sm_grid_first_data_row and sm_grid_extent add their extra row.
int sm_grid_title_rule(SmArea *area)
{
    SmGrid *g = sm_grid_of(area);
    return g && g->column_titles && g->row_separators ? 1 : 0;
}

// Adds up column lengths until the first number without a shown column; separators and row titles
// are not counted.
int sm_grid_shown_chars(SmArea *area)
{
    int chars = 0;
    for (int n = 1; SmWidget *column = sm_grid_shown_column(area, n); n++)
        chars += column->length;
    return chars;
}

// Null unless the screen's current element is a widget belonging to this very grid; a current
// field in another grid does not count.
SmWidget *sm_grid_current_column(SmArea *area)
{
    SmScreen *screen = area ? area->head.owner : nullptr;
    SmElement *element = screen ? screen->current_element : nullptr;
    SmWidget *widget = element ? element->widget : nullptr;
    return widget && sm_widget_grid(widget) == area ? widget : nullptr;
}
