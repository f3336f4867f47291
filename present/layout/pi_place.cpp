// Placing windows and recording geometry (see pi_place.h).
//
// A window already where it belongs is not moved, and a grid-unit attribute whose text already
// converts to the pixel value is left alone, so that a second layout of an unchanged form sends
// nothing and keeps the units the designer wrote.
#include "present/layout/pi_place.h"

#include "screen/arrays/array_scroll.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/layout/pi_layout.h"
#include "present/layout/pi_placement.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

// The pixel attributes and the grid-unit ones (start and end column and row) describe the same
// edges differently. Start positions agree, but an end attribute in pixels holds the last pixel
// inside the object, while the grid-unit end is computed from the pixel after it.
constexpr int kAttrWidth = 39, kAttrHeight = 40, kAttrX = 41, kAttrY = 42, kAttrSpacing = 43;
constexpr int kAttrEndY = 46, kAttrEndX = 47, kAttrFitCount = 75;
constexpr int kAttrStartColumn = 15, kAttrStartRow = 16, kAttrEndRow = 37, kAttrEndColumn = 38;

// When the driver call fails, the outputs are left untouched, so a caller that ignores the result
// must preset them.
bool size_of(int operation, void *window, int *width, int *height)
{
    PiPairRecord size{window, 0, 0};
    if (pi_driver_call(operation, 0, &size) != 0)
        return false;
    *width = size.x;
    *height = size.y;
    return true;
}

// Moves a window unless it is already there.
void move_window(int ask, int move, void *window, int x, int y)
{
    // A failed position query falls through to the move, so a window whose position is unknown is
    // still placed.
    PiPairRecord at{window, 0, 0};
    if (pi_driver_call(ask, 0, &at) == 0 && at.x == x && at.y == y)
        return;
    // The record carries 16-bit coordinates, so x and y must fit that range or the cast changes
    // them.
    PiPairRecord to{window, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    pi_driver_call(move, 0, &to);
}

// Only the x part of the driver's answer is used, and callers apply it to both axes. A failed
// query counts as 0.
int field_origin(PiObject *obj)
{
    PiPairRecord origin{obj, 0, 0};
    return pi_driver_call(PI_OP_FIELD_ORIGIN, 0, &origin) == 0 ? origin.x : 0;
}

int frame_border(const PiFrame *frame) { return frame && frame->border_style ? 1 : 0; }

// The direction of an array is judged from its first two elements alone: different columns mean it
// runs across. The count test comes first because a single-element widget has no second element to
// read.
bool side_by_side(const SmWidget *widget)
{
    return widget->element_count > 1 && widget->first[0].col != widget->first[1].col;
}

} // namespace

// Asks the driver how many columns fit in the given pixel size and stores that count. A result of
// zero or less clears the attribute instead, so no count from an earlier size stays behind.
void pi_obj_fit_count(void *object, int reference_kind, void *window, int width, int height)
{
    PiCellFitRecord fit{window, width, height, 0, 0, reference_kind};
    pi_driver_call(PI_OP_POINT_TO_CELL, 0, &fit);
    if (fit.columns > 0)
        pi_attr_write_int(object, kAttrFitCount, fit.columns);
    else
        pi_flag_set(object, kAttrFitCount, 0, nullptr);
}

// Computes the box around the array's windows from their current driver positions, then widens it
// by f on each side. For windows at x 10 and 70, each 50 wide, with f = 3, left is 10 and right
// 120, so x becomes 7 and width 116. The outputs stay 0 when there is no frame owner, object or
// widget.
void pi_array_frame_extent(const PiFrame *frame, int *x, int *y, int *width, int *height)
{
    *x = *y = *width = *height = 0;
    PiArray *array = frame ? frame->owner : nullptr;
    if (!array || !array->objects || !array->widget)
        return;
    // An array shown in one window has its whole extent in object 0, so the other objects are not
    // queried.
    const int count = pi_obj_shows_array(&array->objects[0]) ? 1 : array->widget->element_count;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i = 0; i < count; i++) {
        PiPairRecord at{&array->objects[i], 0, 0}, size{&array->objects[i], 0, 0};
        if (pi_driver_call(PI_OP_FIELD_POSITION, 0, &at) != 0 || pi_driver_call(PI_OP_FIELD_SIZE, 0, &size) != 0)
            continue;
        left = std::min<int>(left, at.x);
        top = std::min<int>(top, at.y);
        right = std::max(right, at.x + size.x);
        bottom = std::max(bottom, at.y + size.y);
    }
    // No window gave both a position and a size, so the extremes are still at their start values
    // and must not enter the arithmetic below.
    if (left == INT_MAX)
        return;
    const int f = field_origin(&array->objects[0]) + frame_border(frame);
    *x = left - f;
    *y = top - f;
    *width = right - left + 2 * f;
    *height = bottom - top + 2 * f;
}

// Called once per element, but element 1 does most of the work: it records the array's geometry
// and, when the occurrences are chained by spacing, moves them all. Later elements then return
// early. The element must belong to its widget's own element array, because its number comes from
// pointer arithmetic.
void pi_widget_place(SmElement *element)
{
    SmWidget *widget = element ? element->widget : nullptr;
    PiArray *array = widget ? pi_widget_array(widget) : nullptr;
    if (!array || !array->objects)
        return;
    const int kind = qi_widget_kind(widget);
    if (kind == PI_KIND_NO_WINDOW || kind == PI_KIND_GRID_COLUMN)
        return;
    const int n = static_cast<int>(element - widget->first) + 1;
    const int count = widget->element_count;
    const bool one_window = pi_obj_shows_array(&array->objects[0]) != 0;
    // The sign carries the axis: -1 runs across, 1 runs down, 0 means a single element. With one
    // shared window or a negative spacing the step is 0, and no occurrence is positioned from the
    // one before it.
    const int direction = count > 1 ? (side_by_side(widget) ? -1 : 1) : 0;
    const int step = one_window || array->spacing < 0 ? 0 : direction;
    if (n > 1 && one_window)
        return; // its one window is element 1's
    int x = array->x, y = array->y;
    PiForm *form = array->form;
    if (n == 1) {
        std::vector<void *> windows;
        for (int i = 0; i < count; i++)
            windows.push_back(&array->objects[i]);
        int width = 1, height = 1;
        // A shared window is measured as one object, otherwise all occurrences are measured
        // together. If measuring fails, nothing is recorded or moved.
        if (pi_widget_natural_size(windows.data(), one_window ? 1 : count, &width, &height) != 0)
            return;
        array->x_override = static_cast<std::int16_t>(x);
        array->y_override = static_cast<std::int16_t>(y);
        pi_attr_write_int(widget, kAttrX, x);
        pi_attr_write_int(widget, kAttrY, y);
        array->width_override = static_cast<std::int16_t>(width);
        array->height_override = static_cast<std::int16_t>(height);
        pi_attr_write_int(widget, kAttrWidth, width);
        pi_attr_write_int(widget, kAttrHeight, height);
        pi_obj_fit_count(widget, PI_FIT_WIDGET, &array->objects[0], width, height);
    }
    pi_attr_write_grid(form, widget, kAttrStartColumn, x, 0);
    pi_attr_write_grid(form, widget, kAttrStartRow, y, 1);
    if (step != 0 && n > 1)
        return; // element 1 placed every occurrence
    if (n == 1 && array->frame) {
        // The frame's corner lies f pixels up and left of the first window. The driver is asked
        // about that corner first, and a nonzero answer ends the placement before any window or
        // the frame moves, though the attributes above are already written.
        const int f = field_origin(&array->objects[0]) + frame_border(array->frame);
        PiPairRecord query{&array->objects[0], static_cast<std::int16_t>(x - f), static_cast<std::int16_t>(y - f)};
        if (pi_driver_call(PI_OP_FIELD_PLACE_QUERY, 0, &query) != 0)
            return;
    }
    move_window(PI_OP_FIELD_POSITION, PI_OP_FIELD_MOVE, &array->objects[n - 1], x, y);
    // The running x or y carries over from one occurrence to the next. For windows 50 wide
    // starting at x 10 with spacing 4, they land at 10, 64 and 118. An occurrence whose size
    // cannot be read is skipped without advancing.
    if (step != 0)
        for (int occurrence = 2; occurrence <= count; occurrence++) {
            PiObject *obj = &array->objects[occurrence - 1];
            int width = 0, height = 0;
            if (!size_of(PI_OP_FIELD_SIZE, obj, &width, &height))
                continue;
            if (step < 0)
                x += width + array->spacing;
            else
                y += height + array->spacing;
            move_window(PI_OP_FIELD_POSITION, PI_OP_FIELD_MOVE, obj, x, y);
        }
    // The frame comes last because its extent is read back from where the windows now are. When
    // elements are placed one by one, this waits for the last of them.
    if (array->frame && (n == count || step != 0 || one_window)) {
        int fx = 0, fy = 0, fw = 0, fh = 0;
        pi_array_frame_extent(array->frame, &fx, &fy, &fw, &fh);
        PiRectRecord rect{array->frame, fx, fy, fx + fw, fy + fh};
        pi_driver_call(PI_OP_FIELD_GRAPH_RECT, 0, &rect);
    }
}

// Unlike a widget, a label takes its size from the driver as it stands; only the position comes
// from the record, and both are then copied to the overrides and attributes.
void pi_label_place(SmLabel *label)
{
    PiLabel *record = label ? pi_label_of(label) : nullptr;
    if (!record)
        return;
    move_window(PI_OP_LABEL_POSITION, PI_OP_LABEL_MOVE, record, record->x, record->y);
    int width = 0, height = 0;
    size_of(PI_OP_LABEL_SIZE, record, &width, &height);
    record->x_override = record->x;
    record->y_override = record->y;
    pi_attr_write_int(label, kAttrX, record->x);
    pi_attr_write_int(label, kAttrY, record->y);
    record->width_override = static_cast<std::int16_t>(width);
    record->height_override = static_cast<std::int16_t>(height);
    pi_attr_write_int(label, kAttrWidth, width);
    pi_attr_write_int(label, kAttrHeight, height);
    pi_obj_fit_count(label, PI_FIT_LABEL, record, width, height);
    pi_attr_write_grid(record->form, label, kAttrStartColumn, record->x, 0);
    pi_attr_write_grid(record->form, label, kAttrStartRow, record->y, 1);
}

void pi_graph_place(SmArea *object)
{
    PiGraph *graph = object ? pi_graph_of(object) : nullptr;
    if (!graph)
        return;
    // A grid keeps the size the driver reports, so only its position can call for a move. Other
    // styles derive their size from inclusive corners: x 10 to x2 59 is 50 pixels wide.
    const bool grid = graph->style == PI_GRAPH_GRID;
    PiGeometryRecord geometry{};
    geometry.object = graph;
    const bool known = pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, &geometry) == 0;
    const int width = grid ? geometry.width : graph->x2 - graph->x + 1;
    const int height = grid ? geometry.height : graph->y2 - graph->y + 1;
    if (!known || geometry.x != graph->x || geometry.y != graph->y || geometry.width != width || geometry.height != height) {
        // The rectangle's right and bottom are exclusive, hence x + width rather than x2.
        PiRectRecord rect{graph, graph->x, graph->y, graph->x + width, graph->y + height};
        pi_driver_call(PI_OP_GRAPH_RECT, graph->style, &rect);
    }
    graph->x_override = graph->x;
    graph->y_override = graph->y;
    pi_attr_write_int(object, kAttrX, graph->x);
    pi_attr_write_int(object, kAttrY, graph->y);
    if (!grid) {
        graph->x2_override = graph->x2;
        graph->y2_override = graph->y2;
        pi_attr_write_int(object, kAttrEndX, graph->x2);
        pi_attr_write_int(object, kAttrEndY, graph->y2);
    } else {
        graph->width_override = static_cast<std::int16_t>(width);
        graph->height_override = static_cast<std::int16_t>(height);
        pi_attr_write_int(object, kAttrWidth, width);
        pi_attr_write_int(object, kAttrHeight, height);
        pi_obj_fit_count(object, PI_FIT_AREA, graph, width, height);
    }
    pi_attr_write_grid(graph->form, object, kAttrStartColumn, graph->x, 0);
    pi_attr_write_grid(graph->form, object, kAttrStartRow, graph->y, 1);
    if (!grid) {
        // The end is passed as the pixel after the last one, so that an object ending at pixel 59
        // has its grid-unit edge at 60.
        pi_attr_write_grid(graph->form, object, kAttrEndColumn, graph->x2 + 1, 0);
        pi_attr_write_grid(graph->form, object, kAttrEndRow, graph->y2 + 1, 1);
    }
}

// Callback for the screen walk. Widget elements are visited in ascending order, which matters
// because element 1 records the geometry and may place the rest. Other object kinds are ignored.
int pi_obj_place(int kind, void *object, void *)
{
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        for (int i = 0; widget->first && i < widget->element_count; i++)
            pi_widget_place(&widget->first[i]);
        break;
    }
    case SM_OBJ_LABEL: pi_label_place(static_cast<SmLabel *>(object)); break;
    case SM_OBJ_AREA: pi_graph_place(static_cast<SmArea *>(object)); break;
    default: break;
    }
    return 0;
}

// Returns -2 without a form, screen or window. The driver is notified once, after the whole walk,
// rather than per object.
int pi_form_place_widgets(PiForm *form)
{
    if (!form || !form->screen || pi_driver_call(PI_OP_FORM_HAS_WINDOW, 0, form) == 0)
        return -2;
    screen_walk_objects(form->screen, pi_obj_place, nullptr);
    pi_driver_call(PI_OP_FORM_WIDGETS_PLACED, 1, form);
    return 0;
}

// Gives the arrays that scroll together the same pitch, meaning window size plus spacing along the
// array. The first pass finds the largest pitch and the second raises smaller ones to it; spacing
// is never reduced. With heights 20 and 30 and spacing 4 in both, the largest pitch is 34, so the
// first array's spacing becomes 14.
int pi_array_pitch_align(int kind, void *object, void *)
{
    if (kind != SM_OBJ_WIDGET || !object)
        return 0;
    auto *start = static_cast<SmWidget *>(object);
    if (start->element_count == 1 || !start->first)
        return 0;
    std::vector<SmWidget *> group;
    ScrollRecord *first = sm_elem_array(start->first);
    // The scroll records may form a ring, so the loop stops on coming back to the first one. The
    // size limit also bounds the group, and the search keeps a widget from being listed twice.
    for (ScrollRecord *member = first; member; member = qi_scroll_next(member)) {
        if (member->widget && std::find(group.begin(), group.end(), member->widget) == group.end())
            group.push_back(member->widget);
        if (qi_scroll_next(member) == first || group.size() > 255)
            break;
    }
    // A widget with no scroll records is still aligned by itself, since its own line distance can
    // require spacing.
    if (group.empty())
        group.push_back(start);
    // The starting widget's direction decides the axis for the whole group.
    const bool across = side_by_side(start);
    int vertical = 0, horizontal = 0;
    // Both passes use the same filter, leaving out widgets without objects and the kinds that have
    // no window of their own to space.
    auto usable = [](SmWidget *widget) -> PiArray * {
        PiArray *array = pi_widget_array(widget);
        if (!array || !array->objects)
            return nullptr;
        const int kind = qi_widget_kind(widget);
        return kind == PI_KIND_NO_WINDOW || kind == PI_KIND_GRID_COLUMN ? nullptr : array;
    };
    for (SmWidget *widget : group) {
        PiArray *array = usable(widget);
        if (!array)
            continue;
        pi_array_reread_attrs(array);
        int w = 0, h = 0;
        if (!size_of(PI_OP_FIELD_SIZE, &array->objects[0], &w, &h))
            continue;
        // A shared window sets its own pitch, for example 100 pixels over 5 elements gives 20. It
        // contributes to the maximum, but the second pass leaves it alone because it has no gaps
        // to widen.
        if (pi_obj_shows_array(&array->objects[0])) {
            vertical = std::max(vertical, h / std::max<int>(widget->element_count, 1));
        } else if (across) {
            horizontal = std::max(horizontal, w + array->spacing);
        } else {
            int rows = 1;
            if (array->spacing == 0 && widget->element_count > 1)
                rows = widget->first[1].row - widget->first[0].row;
            vertical = std::max(vertical, h * rows + array->spacing);
        }
    }
    for (SmWidget *widget : group) {
        PiArray *array = usable(widget);
        int w = 0, h = 0;
        if (!array || pi_obj_shows_array(&array->objects[0]) || !size_of(PI_OP_FIELD_SIZE, &array->objects[0], &w, &h))
            continue;
        if (!across && h + array->spacing < vertical)
            array->spacing = vertical - h;
        else if (across && w + array->spacing < horizontal)
            array->spacing = horizontal - w;
        else
            continue;
        if (array->spacing > 0)
            pi_attr_write_int(widget, kAttrSpacing, array->spacing);
    }
    return 0;
}

namespace {

// Passed through the box walk's untyped data pointer to pi_band_fit, so it has to outlive the
// walk.
struct BandWidth {
    PiForm *form;
    int width; // W: the stored width less one pixel
};

// Stretches a layout-style area over the band width at one cell high, keeping the vertical
// position the driver reports. Areas of other styles are left alone.
int pi_band_fit(int kind, void *object, void *data)
{
    if (kind != SM_OBJ_AREA || !object)
        return 0;
    auto *area = static_cast<SmArea *>(object);
    if (qi_graph_style(area) != PI_GRAPH_LAYOUT)
        return 0;
    const BandWidth &band = *static_cast<const BandWidth *>(data);
    std::uint16_t cell[2] = {1, 1};
    pi_form_cell_size(band.form, &cell[0], &cell[1]);
    const int w = band.width;
    PiGraph *graph = pi_graph_of(area);
    // Without a presentation record there is no geometry to compare, so the horizontal attributes
    // are written each time.
    bool changed = graph == nullptr;
    int y = 0;
    if (graph) {
        PiGeometryRecord geometry{};
        geometry.object = graph;
        pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, &geometry);
        y = geometry.y;
        // The y position is not tested because it was just read from the driver. For w 640, y 40
        // and a cell height of 20, the inclusive corners become 639 and 59, while the rectangle
        // sent to the driver ends at 640 and 60.
        if (geometry.x != 0 || geometry.height != cell[1] || geometry.width != w) {
            graph->x = graph->x_override = 0;
            graph->y = graph->y_override = static_cast<std::int16_t>(y);
            graph->x2 = graph->x2_override = static_cast<std::int16_t>(w - 1);
            graph->y2 = graph->y2_override = static_cast<std::int16_t>(y + cell[1] - 1);
            PiRectRecord rect{graph, 0, y, w, y + cell[1]};
            pi_driver_call(PI_OP_GRAPH_RECT, graph->style, &rect);
            changed = true;
        }
    }
    if (!changed)
        return 0;
    // Edges as everywhere else: the last pixel in pixels, the pixel after it in grid units.
    pi_attr_write_int(area, kAttrX, 0);
    pi_flag_set(area, kAttrStartColumn, 1, "0.0");
    char text[32];
    // With w 640 and a cell width of 10 this yields "64.00", while the pixel attribute below gets
    // 639. The lower bound of 1 prevents a division by zero.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(w) / std::max<int>(cell[0], 1));
    pi_attr_write_int(area, kAttrEndX, w - 1);
    pi_flag_set(area, kAttrEndColumn, 1, text);
    // The vertical edges are known only from the driver's geometry, so without a record those
    // attributes keep their values.
    if (graph) {
        pi_attr_write_int(area, kAttrY, y);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(y) / std::max<int>(cell[1], 1));
        pi_flag_set(area, kAttrStartRow, 1, text);
        pi_attr_write_int(area, kAttrEndY, y + cell[1] - 1);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(y + cell[1]) / std::max<int>(cell[1], 1));
        pi_flag_set(area, kAttrEndRow, 1, text);
    }
    return 0;
}

// Adapts the array hook's signature to the walk-style callback, dropping the second argument.
void pitch_slot(PiArray *array, int)
{
    if (array && array->widget)
        pi_array_pitch_align(SM_OBJ_WIDGET, array->widget, nullptr);
}

// The step receives an untyped pointer, which is checked before use; a null form ends in the -2
// return, which is discarded here.
void bands_step(void *form) { pi_form_bands_fit(pi_form_checked(form)); }

} // namespace

// Returns -2 without a form, screen or window. The bands follow the driver's stored size, so that
// size must be up to date before this runs.
int pi_form_bands_fit(PiForm *form)
{
    if (!form || !form->screen || pi_driver_call(PI_OP_FORM_HAS_WINDOW, 0, form) == 0)
        return -2;
    PiPairRecord stored{form, 0, 0};
    pi_driver_call(PI_OP_FORM_STORED_SIZE, 0, &stored);
    BandWidth band{form, stored.x - 1};
    screen_walk_boxes(form->screen, pi_band_fit, &band);
    return 0;
}

// Fills two hooks through which other code reaches pitch alignment and band fitting; it has to run
// before either hook is relied on.
void pi_place_install()
{
    pi_array_neighbours().pitch_align = pitch_slot;
    pi_sync_steps().fit_bands = bands_step;
}
