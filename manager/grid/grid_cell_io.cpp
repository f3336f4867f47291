// Cell texts of a grid as plain bytes (see grid_cell_io.h).
#include "manager/grid/grid_cell_io.h"

#include "manager/grid/grid.h"
#include "manager/grid/grid_draw.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "vnt/sm_grid.h"

#include <algorithm>
#include <cstring>

// Copies a cell's text out through the same routine that drawing uses, and stores text into a data
// cell through the field number of the column's first element, with the grid row as the
// occurrence.
int sm_grid_cell_copy(SmArea *area, int row, int column, char *out, std::size_t size)
{
    if (!out || size == 0)
        return -1;
    out[0] = 0;
    FieldRef ref;
    if (!sm_grid_cell_text(&ref, area, row, column))
        return -1;
    const std::size_t n = ref.data ? strnlen(ref.data, std::min<std::size_t>(ref.length, size - 1)) : 0;
    if (n)
        std::memcpy(out, ref.data, n);
    out[n] = 0;
    fref_release(&ref, 0);
    return static_cast<int>(n);
}

int sm_grid_cell_store(SmArea *area, int row, int column, const char *text)
{
    if (!sm_grid_of(area) || row < 1 || column < 1 || !text)
        return -1;
    SmWidget *widget = sm_grid_shown_column(area, column);
    // A grid whose maximum is 0 still accepts row 1; the titles, row 0 or column 0, were already
    // turned down above.
    if (!widget || !widget->first || row > std::max(1, sm_grid_of(area)->max_occurrences))
        return -1;
    return screen_putfield_by_number(widget->head.owner, widget->first->field_no, row, text) < 0 ? -1 : 0;
}
