// Placement items of widgets, labels and graphics objects, and their natural sizes (see
// pi_placement.h). Requested geometry is 16-bit in the items: values are clamped into it, so
// that a damaged stored position cannot wrap round to the other side of the form.
#include "present/layout/pi_placement.h"

#include "present/core/pi_globals.h"
#include "vnt/pi_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Side widths of a graphics object in split order.
struct Sides {
    int top, bottom, left, right;
};

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
std::int16_t to_short(long long v)
{
    return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

// Cell sizes are used as divisors here, so zero or a negative size counts as one pixel.
int positive_cell(int cell)
{
    return cell < 1 ? 1 : cell;
}

// Axis 0 is horizontal and axis 1 vertical. The caller computes in 64 bits and the clamp comes
// last, so a product of cells and pixels is still exact when it gets here. Position and size are
// clamped separately.
void set_axis(PlacementItem *item, int axis, long long position, long long size, double anchor)
{
    item->axis[axis].requested_position = to_short(position);
    item->axis[axis].requested_size = to_short(size);
    item->axis[axis].anchor = static_cast<std::int16_t>(pi_anchor_code(anchor));
}

// The item builders and the size functions share this test, so a widget that gets no item gets no
// size either.
bool widget_excluded(const PiWidgetFacts &w)
{
    return !w.has_array || w.presentation_kind == 11 || w.presentation_kind == 15;
}

// Kinds 3 and 4 show every occurrence of the field in one window.
bool shown_as_one(const PiWidgetFacts &w)
{
    return w.presentation_kind == 3 || w.presentation_kind == 4;
}

// Sides of a graphics object: the driver's border widths, or the line width on all four when it
// cannot say or the application wants plain widget sizes.
Sides graph_sides(const PiGraphFacts &g, int border, bool use_driver, PiGeometryRecord *geometry, bool *answered)
{
    *geometry = PiGeometryRecord{};
    // The driver is asked even when its border widths will not be used, because
    // pi_size_graph_pixels also takes the object's width and height from this record once the call
    // has succeeded.
    geometry->object = g.window;
    *answered = pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, geometry) == 0;
    if (!*answered || !use_driver)
        return Sides{border, border, border, border};
    return Sides{geometry->margin_top, geometry->margin_bottom, geometry->margin_left, geometry->margin_right};
}

// Natural size in cells: an object that keeps its image size takes its requested size in whole
// design cells, any other the cells its text fills.
int size_in_cells(const PiCollectGrid &grid, int keep_image_size, int width, int height, PlacementItem *item)
{
    // Reads the requested size, so the item must have been built before it is sized. With a design
    // cell of 8, a requested 100 pixels give (100 + 4) / 8 = 13 cells.
    if (keep_image_size > 0) {
        for (int i = 0; i < 2; i++)
            item->axis[i].computed_size = pi_pixels_to_cells(item->axis[i].requested_size, grid.design_cell[i]);
        return 1;
    }
    item->axis[0].computed_size = width;
    item->axis[1].computed_size = height;
    return 1;
}

// Of the styles that pi_graph_item_kind turns into a box, 3 to 6 stay one item, which leaves style
// 0 with flag bit 0 set as the one that becomes four sides.
bool splits(const PiGraphFacts &g, int kind)
{
    return kind == PI_ITEM_BOX && (g.style < 3 || g.style > 6);
}

} // namespace

// Doubles the fraction and cuts off the rest: 0.25 gives 0, 0.5 and 0.75 give 1, and 1.0 or more
// gives the end code.
int pi_anchor_code(double fraction)
{
    double doubled = fraction * 2;
    if (!(doubled >= 0)) // negative or not a number
        return PI_ANCHOR_START;
    // Tested before the cast, since converting a double too large for int is undefined.
    if (doubled >= 2)
        return PI_ANCHOR_END;
    return static_cast<int>(doubled);
}

// Rounds to the nearest cell, halves upwards, and gives at least 1. With a cell of 8, 11 pixels
// give 15 / 8 = 1 and 12 give 16 / 8 = 2; zero or negative pixels also give 1.
int pi_pixels_to_cells(int pixels, int design_cell)
{
    int cell = positive_cell(design_cell);
    int cells = static_cast<int>((static_cast<long long>(pixels) + cell / 2) / cell);
    return cells < 1 ? 1 : cells;
}

// Splits a pixel position in place: x and y come back as the offset inside the cell. With a width
// of 8, x = 19 gives column 2 and leaves x = 3. The division must come before the remainder
// overwrites the pixel value.
int pi_pixel_to_cell(int cell_width, int cell_height, int *x, int *y, int *line, int *column)
{
    int width = positive_cell(cell_width), height = positive_cell(cell_height);
    *column = *x / width;
    *x %= width;
    *line = *y / height;
    *y %= height;
    return 0;
}

int pi_pixel_to_cell(int cell_width, int cell_height, PiCellPoint *point)
{
    return pi_pixel_to_cell(cell_width, cell_height, &point->x, &point->y, &point->line, &point->column);
}

// A missing text, a missing converter and a failed conversion all give PI_PIXELS_NONE, so a caller
// has to test for that before using the result as a length.
std::int32_t pi_measure_pixels(const char *text, int axis, PiMeasureConverter convert, void *context)
{
    if (!text || !convert)
        return PI_PIXELS_NONE;
    int pixels = 0;
    if (convert(text, axis, context, &pixels) != 0)
        return PI_PIXELS_NONE;
    return pixels;
}

// Takes the largest width and the largest height over the windows, which may come from different
// windows. The result is at least 1 by 1, also for a count of 0. On -1 the outputs hold the
// maximum of the windows measured so far and should not be used.
int pi_widget_natural_size(void *const *windows, int count, int *width, int *height)
{
    *width = 1;
    *height = 1;
    for (int k = 0; k < count; k++) {
        PiPairRecord size{windows[k], 0, 0};
        if (pi_driver_call(PI_OP_FIELD_SIZE, 0, &size) != 0)
            return -1;
        *width = std::max<int>(*width, size.x);
        *height = std::max<int>(*height, size.y);
    }
    return 0;
}

// Bit 0 of the flags matters for styles 0, 4, 5 and 6, where it chooses between a box and a
// region. On -1 start_graph_item makes no item.
int pi_graph_item_kind(int style, unsigned flags)
{
    switch (style) {
    case 1:
        return PI_ITEM_HLINE;
    case 2:
        return PI_ITEM_VLINE;
    case 3:
        return PI_ITEM_BOX;
    case 0:
    case 4:
    case 5:
    case 6:
        return (flags & 1) ? PI_ITEM_BOX : PI_ITEM_REGION;
    default:
        return -1;
    }
}

// Falls back to one pixel when the driver cannot answer, so a line keeps a visible thickness.
int pi_graph_border_width(void *window)
{
    PiLineWidthRecord record{window, 0};
    if (pi_driver_call(PI_OP_GRAPH_BORDER, 0, &record) != 0)
        return 1;
    return record.width;
}

// The caller must provide room for four items, with the finished box in the first. The order top,
// bottom, left, right is fixed: the size functions address the sides by index.
void pi_item_box_split(PlacementItem *item, int top, int bottom, int left, int right)
{
    // Each side keeps the box along its length (centred on it) and takes its own thickness
    // across, at the box's start or far edge.
    struct Side {
        std::int16_t kind;
        int across;
        bool far;
        int thickness;
    } sides[4] = {
        {PI_ITEM_SIDE_TOP, 1, false, top},
        {PI_ITEM_SIDE_BOTTOM, 1, true, bottom},
        {PI_ITEM_SIDE_LEFT, 0, false, left},
        {PI_ITEM_SIDE_RIGHT, 0, true, right},
    };
    // A copy is needed because the first pass overwrites item[0], and the later sides are still
    // derived from the whole box.
    const PlacementItem box = item[0];
    for (int k = 0; k < 4; k++) {
        const Side &side = sides[k];
        const PlacementAxis &whole = box.axis[side.across];
        // Starting from the full box carries its object, flags and lengthwise geometry over to the
        // side; the lines below change what differs.
        item[k] = box;
        item[k].kind = side.kind;
        item[k].axis[1 - side.across].anchor = PI_ANCHOR_CENTRE;
        PlacementAxis &a = item[k].axis[side.across];
        // A far side is moved so that it ends where the box ends: a box at 10 with size 50 and a
        // bottom of 3 gives position 10 + 50 - 3 = 57.
        if (side.far)
            a.requested_position = to_short(whole.requested_position + whole.requested_size - side.thickness);
        a.requested_size = to_short(side.thickness);
        a.anchor = side.far ? PI_ANCHOR_END : PI_ANCHOR_START;
    }
}

// Returns the number of items made, 0 or 1. The item's position and size come from the widget's
// character cells, multiplied by the grid's cell size in pixels.
int pi_item_widget_cells(const PiWidgetFacts &w, PiCollectGrid &grid, PlacementItem *item)
{
    if (widget_excluded(w))
        return 0;
    *item = PlacementItem{};
    item->kind = PI_ITEM_WIDGET;
    item->object = w.widget;
    int first_line, first_column, last_line, last_column;
    if (shown_as_one(w)) {
        first_line = w.first_line;
        first_column = w.first_column;
        last_line = w.last_line;
        // The last column is where the last occurrence starts, so its length is added to reach its
        // final cell: start 10 and length 5 end at 14.
        last_column = w.last_column + w.last_length - 1;
    } else {
        first_line = w.bounds_first_line;
        first_column = w.bounds_first_column;
        last_line = w.bounds_last_line;
        last_column = w.bounds_last_column;
    }
    long long cw = grid.cell[0], ch = grid.cell[1];
    // First and last cell both belong to the widget, hence the + 1. Columns 3 to 7 with 8-pixel
    // cells give position 24 and size 40.
    set_axis(item, 0, first_column * cw, (last_column - first_column + 1LL) * cw, w.anchor[0]);
    set_axis(item, 1, first_line * ch, (last_line - first_line + 1LL) * ch, w.anchor[1]);
    if (w.hidden_state == 2)
        item->flags |= PI_ITEM_FIXED;
    return 1;
}

int pi_item_widget_pixels(const PiWidgetFacts &w, PiCollectGrid &grid, PlacementItem *item)
{
    if (widget_excluded(w))
        return 0;
    *item = PlacementItem{};
    item->kind = PI_ITEM_WIDGET;
    item->object = w.widget;
    long long rows = 1, columns = 1;
    // A widget that shows every occurrence in its window keeps one row and one column, which also
    // makes the spacing terms below zero.
    if (!w.shows_every_occurrence) {
        if (w.side_by_side)
            columns = w.element_count;
        else
            rows = w.element_count;
    }
    // Spacing lies between elements, so there is one gap fewer than elements: three columns of 50
    // with spacing 4 take 150 + 8 = 158 pixels.
    set_axis(item, 0, w.stored_x, w.stored_width * columns + w.spacing * (columns - 1), w.anchor[0]);
    set_axis(item, 1, w.stored_y, w.stored_height * rows + w.spacing * (rows - 1), w.anchor[1]);
    if (w.hidden_state == 2)
        item->flags |= PI_ITEM_FIXED;
    // The grid is shared by the whole collection, so one widget with a given position marks it as
    // changed for all. The cell builder leaves this mark alone.
    if (w.position_given)
        grid.changed = 1;
    return 1;
}

int pi_item_label_cells(const PiLabelFacts &l, PiCollectGrid &grid, PlacementItem *item)
{
    if (!l.has_label)
        return 0;
    *item = PlacementItem{};
    item->kind = PI_ITEM_LABEL;
    item->object = l.label;
    long long cw = grid.cell[0], ch = grid.cell[1];
    set_axis(item, 0, l.column * cw, l.length * cw, l.anchor[0]);
    set_axis(item, 1, l.line * ch, ch, l.anchor[1]);
    return 1;
}

// The unnamed grid parameter is needed: collect takes the cell builder and the pixel builder as
// one type, so their signatures must match.
int pi_item_label_pixels(const PiLabelFacts &l, PiCollectGrid &, PlacementItem *item)
{
    if (!l.has_label)
        return 0;
    *item = PlacementItem{};
    item->kind = PI_ITEM_LABEL;
    item->object = l.label;
    set_axis(item, 0, l.stored_x, l.stored_width, l.anchor[0]);
    set_axis(item, 1, l.stored_y, l.stored_height, l.anchor[1]);
    return 1;
}

namespace {

// A graphics object's item of its kind, and its border width; -1 for an object that makes none.
int start_graph_item(const PiGraphFacts &g, PlacementItem *item, int *border)
{
    // The border is written after this check, so callers must test the returned kind before they
    // read it.
    int kind = g.has_graph ? pi_graph_item_kind(g.style, g.flags) : -1;
    if (kind < 0)
        return -1;
    *border = pi_graph_border_width(g.window);
    *item = PlacementItem{};
    item->kind = static_cast<std::int16_t>(kind);
    item->object = g.object;
    return kind;
}

} // namespace

// Returns the number of items written: 0, 1, or 4 for a box split into sides. The caller must
// therefore have room for four.
int pi_item_graph_cells(const PiGraphFacts &g, PiCollectGrid &grid, PlacementItem *item)
{
    int border;
    int kind = start_graph_item(g, item, &border);
    if (kind < 0)
        return 0;
    const int start[2] = {g.start_column, g.start_line};
    const int end[2] = {g.end_column, g.end_line};
    for (int i = 0; i < 2; i++) {
        long long cell = grid.cell[i];
        long long position = start[i] * cell, size = (end[i] - start[i] + 1LL) * cell;
        // Trimming applies along the length of a line; its thickness and the other kinds keep
        // whole cells.
        bool along = (i == 0 && kind == PI_ITEM_HLINE) || (i == 1 && kind == PI_ITEM_VLINE);
        if (along && g.trim_ends && g.trim_ends[0]) {
            // '1' trims the first end to the middle of its cell, '2' the second, 'B' both.
            long long d = cell - border;
            // With a cell of 8, a border of 2 and a line of 40 pixels, d is 6. '1' moves the start
            // by 3 and leaves 37, '2' keeps the start and leaves 37, 'B' moves the start by 3 and
            // leaves 34, and 'N' changes nothing.
            char how = g.trim_ends[0];
            if (how == '1' || how == 'B')
                position += d / 2;
            if (how == 'B')
                size -= d;
            else if (how != 'N')
                size -= d / 2;
        }
        set_axis(item, i, position, size, g.anchor[i]);
    }
    if (!splits(g, kind))
        return 1;
    // The sides are one full cell thick here. When sizes are measured in pixels,
    // pi_size_graph_pixels thins them to the border afterwards.
    pi_item_box_split(item, grid.cell[1], grid.cell[1], grid.cell[0], grid.cell[0]);
    return 4;
}

int pi_item_graph_pixels(const PiGraphFacts &g, PiCollectGrid &, PlacementItem *item)
{
    int border;
    int kind = start_graph_item(g, item, &border);
    if (kind < 0)
        return 0;
    PiGeometryRecord geometry;
    bool answered;
    Sides sides = graph_sides(g, border, !g.widget_size_option, &geometry, &answered);
    // A line's thickness is its border whatever was stored. Grid objects use a stored size, others
    // their stored end points, which are inclusive: 10 to 59 is 50 pixels.
    long long height = kind == PI_ITEM_HLINE ? border : g.grid ? g.stored_height : g.stored_end_y - g.stored_y + 1LL;
    long long width = kind == PI_ITEM_VLINE ? border : g.grid ? g.stored_width : g.stored_end_x - g.stored_x + 1LL;
    set_axis(item, 0, g.stored_x, width, g.anchor[0]);
    set_axis(item, 1, g.stored_y, height, g.anchor[1]);
    if (!splits(g, kind))
        return 1;
    pi_item_box_split(item, sides.top, sides.bottom, sides.left, sides.right);
    return 4;
}

// The natural height is one line per occurrence when a single window shows them all, otherwise one
// line.
int pi_size_widget_cells(const PiWidgetFacts &w, const PiCollectGrid &grid, PlacementItem *item)
{
    if (widget_excluded(w))
        return 0;
    return size_in_cells(grid, w.keep_image_size, w.first_length, shown_as_one(w) ? w.element_count : 1, item);
}

int pi_size_widget_pixels(const PiWidgetFacts &w, PlacementItem *item)
{
    if (widget_excluded(w) || w.window_count < 1 || !w.windows || !w.windows[0])
        return 0;
    // Negative spacing counts as none in the natural size.
    long long spacing = std::max(w.spacing, 0);
    long long n = w.shows_every_occurrence ? 1 : w.element_count;
    long long rows = w.side_by_side ? 1 : n, columns = w.side_by_side ? n : 1;
    int width, height;
    // A widget that shows every occurrence is measured by its first window alone. Otherwise the
    // largest element sets the pitch for all.
    if (pi_widget_natural_size(w.windows, w.shows_every_occurrence ? 1 : w.window_count, &width, &height) != 0)
        return 0;
    // Adds a gap to each element and takes the last one off again: 3 * (50 + 4) - 4 = 158.
    item->axis[0].computed_size = static_cast<std::int32_t>(columns * (width + spacing) - spacing);
    item->axis[1].computed_size = static_cast<std::int32_t>(rows * (height + spacing) - spacing);
    return 1;
}

int pi_size_label_cells(const PiLabelFacts &l, const PiCollectGrid &grid, PlacementItem *item)
{
    if (!l.has_label)
        return 0;
    return size_in_cells(grid, l.keep_image_size, l.length, 1, item);
}

// Does not test has_label itself; in collect the item builder has already turned away labels
// without one.
int pi_size_label_pixels(const PiLabelFacts &l, PlacementItem *item)
{
    PiPairRecord size{l.window, 0, 0};
    if (pi_driver_call(PI_OP_LABEL_SIZE, 0, &size) != 0)
        return 0;
    item->axis[0].computed_size = size.x;
    item->axis[1].computed_size = size.y;
    return 1;
}

int pi_size_graph_cells(const PiGraphFacts &g, const PiCollectGrid &grid, PlacementItem *item)
{
    int kind = pi_graph_item_kind(g.style, g.flags);
    // A region reports success without being measured, so its computed size stays as the builder
    // left it and collect does not replace it with 1 by 1.
    if (kind == PI_ITEM_REGION)
        return 1;
    // Outside a grid the inclusive pixel extent is divided by the cell size and rounded down, so
    // 100 pixels in 8-pixel cells are 12 cells. The minimum of 1 below covers objects smaller than
    // a cell.
    int height = g.grid ? g.grid_lines : (g.end_y - g.y + 1) / positive_cell(grid.cell[1]);
    int width = g.grid ? g.grid_columns : (g.end_x - g.x + 1) / positive_cell(grid.cell[0]);
    height = std::max(height, 1);
    width = std::max(width, 1);
    // The kind of the first item shows whether the builder split the box. If it did, item must
    // point to the first of four consecutive sides.
    if (!pi_item_is_side(item->kind)) {
        item->axis[0].computed_size = width;
        item->axis[1].computed_size = height;
        return 1;
    }
    // The sides of a box: one cell thick, as long as the box.
    item[0].axis[0].computed_size = width;
    item[0].axis[1].computed_size = 1;
    item[1].axis[0].computed_size = width;
    item[1].axis[1].computed_size = 1;
    item[2].axis[0].computed_size = 1;
    item[2].axis[1].computed_size = height;
    item[3].axis[0].computed_size = 1;
    item[3].axis[1].computed_size = height;
    return 1;
}

// Must run after the item builder: besides the natural size it corrects requested geometry, and
// the position mode tells it whether that was built from cells or pixels.
int pi_size_graph_pixels(const PiGraphFacts &g, const PiCollectGrid &grid, PiPositionMode mode, PlacementItem *item)
{
    int kind = pi_graph_item_kind(g.style, g.flags);
    if (kind == PI_ITEM_REGION)
        return 1;
    int border = pi_graph_border_width(g.window);
    PiGeometryRecord geometry;
    bool answered;
    // The application's wish for plain widget sizes is ignored for grid objects here, which keep
    // the driver's border widths.
    Sides sides = graph_sides(g, border, !(g.widget_size_option && !g.grid), &geometry, &answered);
    long long width, height;
    if (g.grid && answered) {
        width = geometry.width;
        height = geometry.height;
    } else {
        height = kind == PI_ITEM_HLINE ? border : g.end_y - g.y + 1LL;
        width = kind == PI_ITEM_VLINE ? border : g.end_x - g.x + 1LL;
    }
    bool cells = mode == PiPositionMode::cells;
    int cw = positive_cell(grid.cell[0]), ch = positive_cell(grid.cell[1]);
    if (pi_item_is_side(item->kind)) {
        PlacementItem &top = item[0], &bottom = item[1], &left = item[2], &right = item[3];
        top.axis[1].computed_size = sides.top;
        bottom.axis[1].computed_size = sides.bottom;
        left.axis[0].computed_size = sides.left;
        right.axis[0].computed_size = sides.right;
        top.axis[0].computed_size = bottom.axis[0].computed_size = static_cast<std::int32_t>(width);
        left.axis[1].computed_size = right.axis[1].computed_size = static_cast<std::int32_t>(height);
        if (cells) {
            // Sides built one cell thick are thinned to their border; the far sides keep to the
            // far edge of their cells.
            for (int k = 0; k < 4; k++) {
                int across = k < 2 ? 1 : 0;
                PlacementAxis &a = item[k].axis[across];
                // Taking the minimum means a side is thinned but not widened: a 16-pixel cell with
                // a border of 3 becomes 3, while a border of 20 leaves it at 16.
                a.requested_size = to_short(std::min<long long>(a.requested_size, a.computed_size));
            }
            // Needs the thinned size from the loop above. A bottom side built at 160 in a 16-pixel
            // cell and thinned to 3 moves to 160 + 16 - 3 = 173, so its far edge stays at 176.
            bottom.axis[1].requested_position = to_short(bottom.axis[1].requested_position + ch - bottom.axis[1].requested_size);
            right.axis[0].requested_position = to_short(right.axis[0].requested_position + cw - right.axis[0].requested_size);
        }
        return 1;
    }
    item->axis[0].computed_size = static_cast<std::int32_t>(width);
    item->axis[1].computed_size = static_cast<std::int32_t>(height);
    // Style 3 is requested at its natural size, which replaces the size the builder took from
    // cells or stored pixels.
    if (g.style == 3)
        for (int i = 0; i < 2; i++)
            item->axis[i].requested_size = to_short(item->axis[i].computed_size);
    if (cells && (kind == PI_ITEM_HLINE || kind == PI_ITEM_VLINE)) {
        // A line built a cell thick is thinned to its border, in the middle of its cell.
        int across = kind == PI_ITEM_HLINE ? 1 : 0;
        int cell = across == 1 ? ch : cw;
        PlacementAxis &a = item->axis[across], &b = item->axis[1 - across];
        // A line as thick as its cell or thicker stays where it is. With a cell of 16 and a border
        // of 2, a thinner one moves by (16 - 2) / 2 = 7.
        if (a.computed_size < cell) {
            a.requested_size = to_short(a.computed_size);
            a.requested_position = to_short(a.requested_position + (cell - border) / 2);
        }
        // The natural length follows the requested one, so trimmed ends are kept instead of being
        // replaced by the length from the pixel end points.
        b.computed_size = b.requested_size;
    }
    return 1;
}

namespace {

// Builds an object's items in the collector's position mode, then the first item's natural
// size in its size mode; room is made for the largest number of items one object makes.
template <typename Facts, typename BuildItems, typename BuildSize>
int collect(PiCollector &c, const Facts &facts, BuildItems from_cells, BuildItems from_pixels, BuildSize size)
{
    // An index is kept rather than a pointer, because the resize may move the items already
    // collected.
    std::size_t at = c.items.size();
    c.items.resize(at + 4);
    BuildItems build = c.position_mode == PiPositionMode::cells ? from_cells : from_pixels;
    int made = build(facts, c.grid, &c.items[at]);
    // Gives back the unused slots; when nothing was made the list is as long as before.
    c.items.resize(at + static_cast<std::size_t>(made));
    if (made == 0)
        return 0;
    PlacementItem *first = &c.items[at];
    // An object that cannot be measured still takes part with a natural size of 1 by 1.
    if (size(facts, first) == 0)
        first->axis[0].computed_size = first->axis[1].computed_size = 1;
    return made;
}

} // namespace

int pi_collect_widget(PiCollector &c, const PiWidgetFacts &widget)
{
    // The position mode picks the builder and the size mode picks the measurement, independently,
    // so an item placed by cells can still be measured in pixels.
    return collect(c, widget, pi_item_widget_cells, pi_item_widget_pixels, [&c](const PiWidgetFacts &w, PlacementItem *item) {
        return c.size_mode == PiSizeMode::cells ? pi_size_widget_cells(w, c.grid, item) : pi_size_widget_pixels(w, item);
    });
}

int pi_collect_label(PiCollector &c, const PiLabelFacts &label)
{
    return collect(c, label, pi_item_label_cells, pi_item_label_pixels, [&c](const PiLabelFacts &l, PlacementItem *item) {
        return c.size_mode == PiSizeMode::cells ? pi_size_label_cells(l, c.grid, item) : pi_size_label_pixels(l, item);
    });
}

int pi_collect_graph(PiCollector &c, const PiGraphFacts &graph)
{
    return collect(c, graph, pi_item_graph_cells, pi_item_graph_pixels, [&c](const PiGraphFacts &g, PlacementItem *item) {
        // The position mode is passed on for graphics objects because sides and lines built a cell
        // thick still have to be thinned, while those built from pixels already have their border
        // thickness.
        return c.size_mode == PiSizeMode::cells ? pi_size_graph_cells(g, c.grid, item)
                                                : pi_size_graph_pixels(g, c.grid, c.position_mode, item);
    });
}
