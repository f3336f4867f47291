// Grid column lookups over the column records of a screen's widgets. A grid keeps no list of
// its own here: its columns are the widgets whose column record names it, ordered by their
// first cell column and, for equal columns, by field number.
#include "manager/grid_columns.h"

#include "screen/objects/ext_chain.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<SmWidget *> columns_of(SmArea *grid)
{
    std::vector<SmWidget *> columns;
    if (!grid)
        return columns;
    SmScreen *screen = grid->head.owner;
    SmWidget *last = nullptr;
    for (int i = 0; screen && i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        SmWidget *widget = element ? element->widget : nullptr;
        if (!widget || widget == last)
            continue;
        last = widget;
        if (sm_widget_grid(widget) == grid)
            columns.push_back(widget);
    }
    auto cell = [](SmWidget *widget) {
        auto *column = reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
        return column->first_cell_col;
    };
    std::stable_sort(columns.begin(), columns.end(), [&](SmWidget *a, SmWidget *b) { return cell(a) < cell(b); });
    return columns;
}

} // namespace

SmArea *sm_widget_grid(const SmWidget *widget)
{
    if (!widget)
        return nullptr;
    auto *column = reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
    return column ? column->grid : nullptr;
}

int sm_grid_column_count(SmArea *grid) { return static_cast<int>(columns_of(grid).size()); }

SmWidget *sm_grid_column(SmArea *grid, int n)
{
    std::vector<SmWidget *> columns = columns_of(grid);
    return n >= 1 && n <= static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(n - 1)] : nullptr;
}

int sm_widget_grid_column_no(const SmWidget *widget)
{
    SmArea *grid = sm_widget_grid(widget);
    std::vector<SmWidget *> columns = columns_of(grid);
    for (std::size_t i = 0; i < columns.size(); i++)
        if (columns[i] == widget)
            return static_cast<int>(i) + 1;
    return 0;
}

int sm_grid_column_type_ok(int type) { return type == WT_DYNAMIC_LABEL || type == WT_SINGLE_LINE_TEXT || type == WT_LIST_BOX ? 1 : 0; }
