// Grid row validation and the column exemption that goes with it. The grids whose rows are
// being validated are kept in a short list, so that a row function that validates a cell (or
// triggers validation by writing one) does not validate its own row again.
#include "manager/grid_rows.h"

#include "manager/grid_columns.h"
#include "manager/window_stack.h"
#include "screen/field/field_array.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kValidationKey = 7;
std::vector<const SmArea *> rows_under_way;

bool under_way(const SmArea *grid)
{
    return std::find(rows_under_way.begin(), rows_under_way.end(), grid) != rows_under_way.end();
}

} // namespace

int grid_column_exempt(const SmElement *element)
{
    if (!element || !element->widget || rows_under_way.empty())
        return 0;
    SmArea *grid = sm_widget_grid(element->widget);
    return grid && under_way(grid) ? 1 : 0;
}

bool sm_grid_last_column(const SmWidget *widget)
{
    SmArea *grid = sm_widget_grid(widget);
    return grid && sm_grid_column(grid, sm_grid_column_count(grid)) == widget;
}

int sm_grid_row_validate(SmElement *element, int flags)
{
    if (!element || !element->widget)
        return 0;
    SmArea *grid = sm_widget_grid(element->widget);
    if (!grid || under_way(grid))
        return 0;
    const char *function = edit_text_raw(grid->head.ext, kValidationKey);
    if (!function || !*function)
        return 0;
    int occurrence = element_occ_no(element);
    char text[256] = "";
    SmScreen *previous = screen_set_current(grid->head.owner);
    sm_o_getfield(text, element->field_no, occurrence);
    rows_under_way.push_back(grid);
    int answer = rules_call_field_function(function, element->field_no, text, occurrence, flags);
    rows_under_way.pop_back();
    screen_set_current(previous);
    return answer != 0 ? -1 : 0;
}
