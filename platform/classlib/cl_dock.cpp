// Rows of docked bars and the drop site of a drag (see cl_dock.h).
#include "platform/classlib/cl_dock.h"

#include <algorithm>
#include <cstdlib>

int32_t cl_dock_layout(std::vector<ClDockItem> &items, bool horizontal, int32_t length)
{
    int32_t row_start = 0;     // across the dock: where the current row begins
    int32_t row_thickness = 0; // the thickest bar of the current row
    int32_t along = 0;         // along the dock: where the next bar goes
    bool row_empty = true;
    for (ClDockItem &item : items) {
        const int32_t item_length = horizontal ? item.size.cx : item.size.cy;
        const int32_t item_thickness = horizontal ? item.size.cy : item.size.cx;
        if (!row_empty && (item.new_row || along + item_length > length)) {
            row_start += row_thickness;
            row_thickness = 0;
            along = 0;
        }
        item.placed = horizontal ? ClRect{along, row_start, along + item_length, row_start + item_thickness}
                                 : ClRect{row_start, along, row_start + item_thickness, along + item_length};
        along += item_length;
        row_thickness = std::max(row_thickness, item_thickness);
        row_empty = false;
    }
    return row_empty ? 0 : row_start + row_thickness;
}

uint32_t cl_dock_drop_site(ClRect client, int32_t x, int32_t y, int32_t reach, uint32_t allowed)
{
    struct Edge {
        uint32_t align;
        int32_t distance;
    } const edges[] = {
        {CL_CBRS_ALIGN_TOP, std::abs(y - client.top)},
        {CL_CBRS_ALIGN_BOTTOM, std::abs(client.bottom - y)},
        {CL_CBRS_ALIGN_LEFT, std::abs(x - client.left)},
        {CL_CBRS_ALIGN_RIGHT, std::abs(client.right - x)},
    };
    // Outside the frame's client area (beyond the reach) the bar floats.
    if (x < client.left - reach || x > client.right + reach || y < client.top - reach || y > client.bottom + reach)
        return 0;
    uint32_t best = 0;
    int32_t best_distance = reach + 1;
    for (const Edge &e : edges)
        if ((allowed & e.align) && e.distance <= reach && e.distance < best_distance) {
            best = e.align;
            best_distance = e.distance;
        }
    return best;
}
