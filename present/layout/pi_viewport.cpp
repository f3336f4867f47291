// Window geometry strategies of form windows (see pi_viewport.h).
#include "present/layout/pi_viewport.h"

#include "present/input/pi_keyfilter.h"

#include "present/objects/pi_array.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/layout/pi_layout.h"
#include "present/layout/pi_place.h"
#include "present/layout/pi_resize.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "manager/grid/grid.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_grid.h"
#include "present/layout/pi_placement_facts.h"
#include "present/objects/pi_props.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "present/sync/pi_formwin.h"
#include "vnt/sm_memory.h"
#include "property/fset/fset.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <cstdio>

// Asks the driver for the live window position and size, not the screen model. A widget's result
// is the box around its elements' windows: two of 80 by 18 at (10, 20) and (10, 40) give x 10, y
// 20, width 80, height 38. With all at 0 the first element that answers is enough. On -3 the four
// outputs are 0.
int pi_obj_window_bounds(int kind, void *object, int all, int *x, int *y, int *width, int *height)
{
    *x = *y = *width = *height = 0;
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        PiArray *array = widget ? pi_widget_array(widget) : nullptr;
        if (!array || !array->objects)
            return -3;
        // Left and top start at the largest signed 16-bit value, so the first window found
        // replaces them.
        int left = 0x7fff, top = 0x7fff, right = 0, bottom = 0;
        bool any = false;
        for (int i = 0; i < widget->element_count; i++) {
            PiPairRecord at{&array->objects[i], 0, 0}, size{&array->objects[i], 0, 0};
            // An element whose window the driver cannot report is passed over instead of failing
            // the whole widget.
            if (pi_driver_call(PI_OP_FIELD_SIZE, 0, &size) != 0 || pi_driver_call(PI_OP_FIELD_POSITION, 0, &at) != 0)
                continue;
            any = true;
            left = std::min<int>(left, at.x);
            top = std::min<int>(top, at.y);
            right = std::max(right, at.x + size.x);
            bottom = std::max(bottom, at.y + size.y);
            if (!all)
                break;
        }
        if (!any)
            return -3;
        *x = left;
        *y = top;
        *width = right - left;
        *height = bottom - top;
        return 0;
    }
    case SM_OBJ_LABEL: {
        PiLabel *record = object ? pi_label_of(static_cast<SmLabel *>(object)) : nullptr;
        PiPairRecord at{record, 0, 0}, size{record, 0, 0};
        if (!record || pi_driver_call(PI_OP_LABEL_SIZE, 0, &size) != 0 ||
            pi_driver_call(PI_OP_LABEL_POSITION, 0, &at) != 0)
            return -3;
        *x = at.x;
        *y = at.y;
        *width = size.x;
        *height = size.y;
        return 0;
    }
    case SM_OBJ_AREA: {
        PiGraph *graph = object ? pi_graph_of(static_cast<SmArea *>(object)) : nullptr;
        PiGeometryRecord geometry{};
        geometry.object = graph;
        if (!graph || pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, &geometry) != 0)
            return -3;
        *x = geometry.x;
        *y = geometry.y;
        *width = geometry.width;
        *height = geometry.height;
        return 0;
    }
    default:
        return -3;
    }
}

// The request code decides what data points to, and the casts are unchecked, so a code must come
// with the record type its case names. An unknown code gives PI_GEOMETRY_NOT_MINE, which tells it
// apart from the results of the handled ones.
int pi_geometry_request(int request, long, void *data)
{
    switch (request) {
    case PI_CTL_FORM_PLACEMENT:
        return pi_form_queue_placement(static_cast<const PiViewportRequest *>(data));
    case PI_CTL_FORM_VIEWPORT_CHANGED:
        return data ? pi_form_viewport_changed(*static_cast<SmScreen **>(data)) : -2;
    case PI_CTL_VIEW_GET:
        return pi_view_get(static_cast<std::intptr_t *>(data));
    case PI_CTL_VIEW_SET:
        return pi_view_set(static_cast<const std::intptr_t *>(data));
    case PI_CTL_VIEW_FREE:
        pi_view_free(data);
        return 0;
    case PI_CTL_PLACEMENT_MARK:
        return pi_placement_mark(static_cast<SmScreen *>(data));
    case PI_CTL_SCROLL_REQUEST:
        return pi_scroll_request(static_cast<const PiViewportRequest *>(data));
    case PI_CTL_WIDGET_EXTENT: {
        auto *rect = static_cast<ObjRect *>(data);
        int x = 0, y = 0, w = 0, h = 0;
        if (!rect)
            return -3;
        if (const int status = pi_obj_window_bounds(rect->kind, rect->object, 1, &x, &y, &w, &h); status != 0)
            return status;
        if (x == 0 && y == 0 && w == 0 && h == 0)
            return -4; // nothing shown yet
        // The last column and row are inclusive: x 10 with width 80 ends at 89.
        rect->pu_first_col = x;
        rect->pu_first_row = y;
        rect->pu_last_col = x + w - 1;
        rect->pu_last_row = y + h - 1;
        return 0;
    }
    // Only the first corner is used, the size stays, and the result is 0 even when nothing could
    // be moved.
    case PI_CTL_WIDGET_MOVE: {
        auto *rect = static_cast<ObjRect *>(data);
        if (rect)
            pi_obj_move_to_pixel(rect->kind, rect->object, rect->pu_first_col, rect->pu_first_row);
        return 0;
    }
    case PI_CTL_FORM_LAYOUT:
        return pi_form_layout(pi_form_checked(data));
    case PI_CTL_FORM_PLACE_WIDGETS:
        return pi_form_place_widgets(pi_form_checked(data));
    case PI_CTL_SCREEN_EXTENT:
        return pi_screen_extent(static_cast<PiScreenExtent *>(data));
    default:
        return PI_GEOMETRY_NOT_MINE;
    }
}

// ---- Objects moved and resized by the user ------------------------------------------------

namespace {

// The first margin stands for all four sides in the size and position sums below; without a frame
// it is 0.
int frame_margin(SmWidget *widget)
{
    PiArray *array = widget ? pi_widget_array(widget) : nullptr;
    int margins[4] = {0, 0, 0, 0};
    if (array && array->frame)
        pi_frame_margins(array->frame, margins);
    return margins[0];
}

// Keeps a pixel measure as a fraction of a cell, so that the exact size or position survives next
// to the whole-cell values of the screen model.
void write_grid_text(void *object, int item, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    pi_flag_set(object, item, 1, text);
}

PiForm *form_of_object(void *object)
{
    SmScreen *screen = object ? static_cast<SmObjHead *>(object)->owner : nullptr;
    return screen ? pi_screen_form(screen) : nullptr;
}

// Both results are at least 1, since callers divide by them.
void cells_of_form(PiForm *form, int *width, int *height)
{
    std::uint16_t w = 1, h = 1;
    pi_form_cell_size(form, &w, &h);
    *width = std::max<int>(w, 1);
    *height = std::max<int>(h, 1);
}

} // namespace

// The order is left, right, top, bottom, with inclusive ends: a grid at x 10 and 100 wide gives 10
// and 109. Unless in_place is set the graph is measured again first, so the answer follows a
// resize or move made just before. Without a graph the values come from a blank record.
void pi_area_pixel_bounds(SmArea *area, int in_place, int bounds[4])
{
    PiGraph none{};
    PiGraph *graph = area ? pi_graph_of(area) : nullptr;
    if (graph && !in_place)
        pi_graph_remeasure(graph);
    if (!graph)
        graph = &none;
    bounds[0] = graph->x;
    bounds[2] = graph->y;
    if (area && qi_area_is_grid(area)) {
        bounds[1] = graph->x + graph->width - 1;
        bounds[3] = graph->y + graph->height - 1;
    } else {
        bounds[1] = graph->x2;
        bounds[3] = graph->y2;
    }
}

// Sets a size in two forms: whole cells, as the driver says they fit the pixels, go into the
// screen model, and the exact pixels follow as cell fractions. in_place selects other field
// properties for widgets and lifts the screen limit for areas. set_width and set_height choose the
// directions to change. An object without a form is left alone.
void pi_obj_set_pixel_size(int kind, void *object, int x, int y, int width, int height, int refresh, int in_place,
                           int set_width, int set_height)
{
    PiForm *form = form_of_object(object);
    if (!object || !form)
        return;
    int cell_w = 1, cell_h = 1;
    cells_of_form(form, &cell_w, &cell_h);
    SmScreen *screen = form->screen;
    PiCellFitRecord fit{};
    // Each call replaces fit with how many rows and columns a window of w by h pixels holds. If
    // the driver leaves the record alone they stay 0, which the tests below take as no answer.
    auto ask = [&](void *window, int w, int h) {
        const int reference = kind == SM_OBJ_WIDGET ? PI_FIT_WIDGET : kind == SM_OBJ_LABEL ? PI_FIT_LABEL : PI_FIT_AREA;
        fit = PiCellFitRecord{window, w, h, 0, 0, reference};
        pi_driver_call(PI_OP_POINT_TO_CELL, 0, &fit);
    };
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        PiArray *array = pi_widget_array(widget);
        // A widget inside a grid is not sized here, and one without window objects has nothing to
        // measure against.
        if (qi_widget_in_grid(widget) || !array || !array->objects)
            return;
        // The size passed in includes the frame on both sides: 100 pixels with a margin of 3 leave
        // 94 for the field itself.
        const int margin = 2 * frame_margin(widget);
        width = std::max(width - margin, 1);
        height = std::max(height - margin, 1);
        ask(&array->objects[0], width, height);
        const int presentation = qi_widget_kind(widget);
        if (set_width) {
            // A scale for which the driver gives no columns is sized by its end column instead:
            // 120 pixels at 8 per cell, starting in column 5, end at 120 / 8 + 5 = 20.
            if (fit.columns > 0)
                fset_widget(widget, in_place ? FD_TLENG : FD_LENG, fit.columns);
            else if (presentation == PI_KIND_SCALE && widget->first)
                fset_widget(widget, FD_ECOLM, width / cell_w + widget->first->col);
        }
        if (set_height) {
            // Only list boxes and multiline texts turn height into a row count; the height of
            // other widgets lives in the fraction written below, and for a scale also in its end
            // line.
            const bool list = presentation == PI_KIND_LIST_BOX || presentation == PI_KIND_MULTILINE_TEXT;
            if (list && fit.rows > 0) {
                // In place, the rows are held to the widget's largest number of occurrences, but
                // to no less than 1.
                if (!in_place)
                    fset_widget(widget, FD_ASIZE, fit.rows);
                else
                    fset_widget(widget, FD_TASIZE, std::min<int>(fit.rows, std::max<int>(qi_widget_max_occurs(widget), 1)));
            } else if (presentation == PI_KIND_SCALE && widget->first) {
                fset_widget(widget, FD_ELINE, height / cell_h + widget->first->row);
            }
        }
        // The pixel width without the frame is kept here, so 94 pixels at 8 per cell become
        // "11.75" where the length above is a whole number.
        if (set_width) {
            write_grid_text(widget, 14, static_cast<double>(width) / cell_w);
            pi_prop_changed(14, SM_OBJ_WIDGET, widget);
        }
        if (set_height) {
            write_grid_text(widget, 13, static_cast<double>(height) / cell_h);
            pi_prop_changed(13, SM_OBJ_WIDGET, widget);
        }
        pi_array_attr_changed(array, 15);
        pi_array_attr_changed(array, 16);
        break;
    }
    case SM_OBJ_LABEL: {
        auto *label = static_cast<SmLabel *>(object);
        PiLabel *record = pi_label_of(label);
        ask(record, width, height);
        if (set_width && fit.columns > 0)
            sm_label_set_length(label, fit.columns);
        if (set_width) {
            write_grid_text(label, 14, static_cast<double>(width) / cell_w);
            pi_prop_changed(14, SM_OBJ_LABEL, label);
        }
        if (set_height) {
            write_grid_text(label, 13, static_cast<double>(height) / cell_h);
            pi_prop_changed(13, SM_OBJ_LABEL, label);
        }
        break;
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        PiGraph *graph = pi_graph_of(area);
        const int style = qi_graph_style(area);
        const bool grid = style == PI_GRAPH_GRID;
        ask(graph, width, height);
        int first_row = 0, first_col = 0, last_row = 0, last_col = 0;
        qi_graph_rect(area, &first_row, &first_col, &last_row, &last_col);
        int rows = 1, columns = 1;
        // Whatever part of the area does not show data keeps its rows: an area of 12 rows with 10
        // data rows that is to hold 15 becomes 12 + 15 - 10 = 17.
        if (grid && fit.rows > 0) {
            int data_rows = 0, data_width = 0;
            sm_grid_data_size(area, &data_rows, &data_width);
            rows = (last_row - first_row + 1) + fit.rows - data_rows;
        } else if (style == PI_GRAPH_HLINE) {
            // A horizontal line is one pixel high whatever height was asked for, and rows stays 1.
            // The vertical line below does the same with its width.
            height = 1;
        } else {
            rows = height / cell_h;
        }
        if (style == PI_GRAPH_VLINE)
            width = 1;
        else if (grid && fit.columns > 0)
            columns = fit.columns;
        else
            columns = width / cell_w;
        // An ordinary resize may not run past the screen: starting in column 70 of 80, at most 10
        // columns remain. In place this limit is not applied.
        if (!in_place) {
            rows = std::min(rows, screen->rows - first_row);
            columns = std::min(columns, screen->cols - first_col);
        }
        // This must follow the limit above, which can yield 0 or less for an area that starts at
        // the screen's edge.
        rows = std::max(rows, 1);
        columns = std::max(columns, 1);
        // A direction that was not asked for keeps its present count of cells, whatever the sums
        // above gave.
        if (!set_height)
            rows = last_row - first_row + 1;
        if (!set_width)
            columns = last_col - first_col + 1;
        // The area is resized before its bounds are taken, because those are measured afresh in
        // this mode. In place the order is the other way round: the bounds come from the graph as
        // it stands and the resize follows the writing.
        if (!in_place)
            sm_area_resize(area, rows, columns);
        int bounds[4] = {0, 0, 0, 0};
        pi_area_pixel_bounds(area, in_place, bounds);
        // A grid stores its width, another area its right edge: left 20 and width 100 at 8 pixels
        // per cell give 120 / 8, written as "15.00". Height and bottom edge work alike.
        if (set_width) {
            if (grid)
                write_grid_text(area, 14, static_cast<double>(width) / cell_w);
            else
                write_grid_text(area, 38, static_cast<double>(width + bounds[0]) / cell_w);
        }
        if (set_height) {
            if (grid)
                write_grid_text(area, 13, static_cast<double>(height) / cell_h);
            else
                write_grid_text(area, 37, static_cast<double>(height + bounds[2]) / cell_h);
        }
        // Property changes are announced only for an ordinary resize; in place, a grid is marked
        // for update instead.
        if (!in_place) {
            if (set_width)
                pi_prop_changed(grid ? 14 : 38, SM_OBJ_AREA, area);
            if (set_height)
                pi_prop_changed(grid ? 13 : 37, SM_OBJ_AREA, area);
        } else {
            if (grid)
                pi_graph_mark_dirty(area, PI_GRAPH_UPD_GRID);
            sm_area_resize(area, rows, columns);
        }
        break;
    }
    default:
        return;
    }
    (void)x;
    (void)y;
    // A changed size can alter the order of the fields, so the caller may ask for a new sort; when
    // sizing many objects it can leave this to the last one.
    if (refresh)
        screen_sort_fields(screen);
}

// First takes the object's extent in cells, then finds the cell under the pixel, holds it so that
// the object stays on the screen, and moves the object there. The exact pixel position is written
// last as cell fractions.
void pi_obj_move_to_pixel(int kind, void *object, int x, int y)
{
    PiForm *form = form_of_object(object);
    if (!object || !form)
        return;
    SmScreen *screen = form->screen;
    int columns = 1, lines = 1;
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        if (qi_widget_in_grid(widget))
            return;
        const ElemBounds bounds = sm_fld_bounds(widget);
        columns = bounds.last_col - bounds.first_col + 1;
        lines = bounds.last_row - bounds.first_row + 1;
        // The position given is the corner of the frame, and the field itself starts one margin
        // further in.
        x += frame_margin(widget);
        y += frame_margin(widget);
        break;
    }
    // A label is one line high, so only its length is needed.
    case SM_OBJ_LABEL:
        columns = static_cast<SmLabel *>(object)->length;
        break;
    case SM_OBJ_AREA: {
        int first_row = 0, first_col = 0, last_row = 0, last_col = 0;
        qi_graph_rect(static_cast<SmArea *>(object), &first_row, &first_col, &last_row, &last_col);
        columns = last_col - first_col + 1;
        lines = last_row - first_row + 1;
        break;
    }
    default:
        return;
    }
    // Coordinates are judged as signed 16-bit values: 65530, which is -6 in 16 bits, becomes 0 and
    // not a place far to the right.
    x = static_cast<std::int16_t>(x) < 0 ? 0 : x;
    y = static_cast<std::int16_t>(y) < 0 ? 0 : y;
    // The conversion works on copies, as x and y are still needed unchanged for the fractions
    // written at the end.
    int px = x, py = y, line = 0, column = 0;
    pi_pixel_to_cell(form, &px, &py, &line, &column);
    // An object 10 columns wide on a screen of 80 starts in column 70 at the latest. The outer
    // maximum covers an object wider than the screen, for which the limit would be negative.
    column = std::max(std::min(std::max(column, 0), screen->cols - columns), 0);
    line = std::max(std::min(std::max(line, 0), screen->rows - lines), 0);
    int cell_w = 1, cell_h = 1;
    cells_of_form(form, &cell_w, &cell_h);
    switch (kind) {
    case SM_OBJ_WIDGET:
        fset_widget(static_cast<SmWidget *>(object), FD_LINE, line);
        fset_widget(static_cast<SmWidget *>(object), FD_COLM, column);
        break;
    case SM_OBJ_LABEL:
        sm_label_move(static_cast<SmLabel *>(object), line, column);
        break;
    default: {
        auto *area = static_cast<SmArea *>(object);
        sm_area_move(area, line, column);
        // Such an area also stores its right and bottom edges, so they have to move along. With
        // bounds 10 to 109 and x 40 the right edge is 40 + 99 + 1 = 140, which is "17.50" at 8
        // pixels per cell.
        if (!qi_area_is_grid(area)) {
            int bounds[4] = {0, 0, 0, 0};
            pi_area_pixel_bounds(area, 0, bounds);
            // This style spans the stored width of the form from its left edge and is one cell
            // high, so the wanted x is given up.
            if (qi_graph_style(area) == PI_GRAPH_LAYOUT) {
                PiPairRecord stored{form, 0, 0};
                pi_driver_call(PI_OP_FORM_STORED_SIZE, 0, &stored);
                bounds[0] = 0;
                bounds[1] = stored.x - 1;
                bounds[3] = bounds[2] + cell_h;
                x = 0;
            }
            write_grid_text(area, 38, static_cast<double>(x + (bounds[1] - bounds[0]) + 1) / cell_w);
            write_grid_text(area, 37, static_cast<double>(y + (bounds[3] - bounds[2]) + 1) / cell_h);
            pi_prop_changed(37, SM_OBJ_AREA, area);
            pi_prop_changed(38, SM_OBJ_AREA, area);
        }
        break;
    }
    }
    write_grid_text(object, 15, static_cast<double>(x) / cell_w);
    write_grid_text(object, 16, static_cast<double>(y) / cell_h);
    pi_prop_changed(15, kind, object);
    pi_prop_changed(16, kind, object);
}

// ---- Placement of form windows ------------------------------------------------------------

namespace {

constexpr int kUnknown = 255;
constexpr int kKeepOnDisplay = 100; // pixels of a repositioned window that stay on the display
// A scroll runs only when pending and armed are both set: arming comes first, then the request,
// then the synchronisation step that scrolls.
constexpr int kScrollPending = 0x1, kScrollForced = 0x2, kScrollArmed = 0x4;

// One slot for all forms, so a newer request replaces the older. It names the window by its id and
// not by a pointer, so the screen is looked up again when the scroll runs. A field of 0 stands for
// the element under the cursor; other numbers count from 1.
struct PendingScroll {
    int flags = 0;
    std::int32_t window_id = 0;
    int field = 0;
    PiViewportRequest request{};
};
PendingScroll scroll;

// The view to restore at the next placement, again a single slot; window_id 0 means that none is
// waiting. The scroll values keep the sign the driver reports.
struct PendingView {
    std::int32_t window_id = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0, scroll_x = 0, scroll_y = 0;
};
PendingView pending_view;

// On failure the outputs keep what the caller put there, which is why callers set them to 0 first.
bool pair_of(int operation, PiForm *form, int *x, int *y, intptr_t argument = 0)
{
    PiPairRecord pair{form, 0, 0};
    if (pi_driver_call(operation, argument, &pair) != 0)
        return false;
    *x = pair.x;
    *y = pair.y;
    return true;
}

bool dialog_form(PiForm *form) { return pi_form_is_dialog(form) && pi_driver_call(PI_OP_MSGBOX_QUERY, 0, form) == 0; }

// Rounds up for the non-negative values used here: 7 over 2 gives 4. The wide type keeps a product
// of pixels and columns from overflowing, and a divisor of 0 gives 0.
int ceil_div(long long a, long long b) { return b > 0 ? static_cast<int>((a + b - 1) / b) : 0; }

void move_form(PiForm *form, int x, int y)
{
    PiPairRecord to{form, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    pi_driver_call(PI_OP_FORM_MOVE, 0, &to);
}

// The wanted scroll origin along one axis after a placement.
int wanted_origin(int stored, int client, int offset, int count, int cell)
{
    // The share of the contents in front of the first visible column: 800 pixels for 80 columns
    // with first column 20 give 200. The count must not be 0 for a useful result; callers pass at
    // least 1.
    int origin = ceil_div(static_cast<long long>(stored) * offset, count);
    if (stored - origin < client && origin > 0)
        origin = client - stored;
    if (origin < 0)
        origin = stored > client ? -origin : 0;
    // The first column's own cell position is the lower limit and is applied last, so it can
    // exceed the value found above. The result is then cut to whole cells, for which cell must not
    // be 0.
    origin = std::max(origin, cell * offset);
    return origin / cell * cell;
}

// Fits the placement to the untyped signature of the synchronisation slot.
void place_step(void *form, void *placement)
{
    pi_form_apply_placement(pi_form_checked(form), static_cast<PiPlacementRecord *>(placement));
}

// Finds the element whose cells cover the position: column 10 with length 5 covers 10 to 14. Only
// single-row spans are tested.
SmElement *element_at(SmScreen *screen, int row, int column)
{
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (element && element->widget && element->row == row && column >= element->col &&
            column < element->col + element->widget->length)
            return element;
    }
    return nullptr;
}

} // namespace

// Registers the form for placing and hangs the request on the registration entry, where the next
// synchronisation picks it up. Requests that arrive while the form is being applied are dropped
// with 0, so that applying a placement does not queue another.
int pi_form_queue_placement(const PiViewportRequest *request)
{
    PiForm *form = request && request->screen ? pi_screen_form(request->screen) : nullptr;
    if (!form || (form->state & PI_FORM_APPLYING))
        return 0;
    // Decided now and not when the record is applied: a window made in between still counts as
    // fresh and is fitted to the display as a new one.
    const int reposition = (form->state & PI_FORM_CREATED) && !pi_screen_in_editor(form->screen) ? 1 : 0;
    if (const int status = pi_reg_add(form, PI_REG_PLACE); status != 0)
        return status;
    PiRegEntry *entry = pi_reg_find(form, PI_REG_PLACE);
    auto *record = static_cast<PiPlacementRecord *>(sm_zalloc(sizeof(PiPlacementRecord)));
    if (entry && record) {
        SmScreen *below = pi_screen_next(request->screen);
        record->below_window_id = below ? pi_screen_window_id(below) : 0;
        record->request = *request;
        record->reposition = reposition;
        // The entry owns its record, so an earlier one is freed and the newest request wins. A
        // centre mark on the old record goes with it.
        sm_ffree(entry->data);
        entry->data = record;
    } else {
        sm_ffree(record); // the default placement applies
    }
    // The placement settles the view anew, so a scroll still waiting for this window would work
    // from an outdated request.
    pi_scroll_drop(request->screen);
    return 0;
}

// Marks a placement already queued, so it has to be called after pi_form_queue_placement. Without
// a queued record it does nothing and still returns 0.
int pi_placement_mark(SmScreen *screen)
{
    PiForm *form = screen ? pi_screen_form(screen) : nullptr;
    PiRegEntry *entry = form ? pi_reg_find(form, PI_REG_PLACE) : nullptr;
    if (entry && entry->data)
        static_cast<PiPlacementRecord *>(entry->data)->centre = 1;
    return 0;
}

// The relayout runs before the recorded form size is overwritten with 0xffff, and while the form
// is being applied that size is kept.
int pi_form_viewport_changed(SmScreen *screen)
{
    PiForm *form = screen ? pi_screen_form(screen) : nullptr;
    if (!form)
        return -2;
    const int result = pi_screen_relayout(screen);
    if (!(form->state & PI_FORM_APPLYING))
        form->form_width = form->form_height = 0xffff;
    return result;
}

// Works in a fixed order: size the window, move it, scroll it, then bring the screen's view range
// into line. Each step uses the client size left by the one before. Without a record the default
// placement is used.
void pi_form_apply_placement(PiForm *form, PiPlacementRecord *record)
{
    if (!form || !form->screen)
        return;
    SmScreen *screen = form->screen;
    if (!record) {
        pi_form_place_window(form);
        return;
    }
    // A view waiting to be restored for this window takes precedence over the queued request.
    if (pending_view.window_id && pending_view.window_id == pi_screen_window_id(screen)) {
        pi_view_apply(form);
        return;
    }
    const bool dialog = dialog_form(form);
    // At least 1, since the scroll origins below divide by the cell size.
    const int cw = std::max<int>(form->cell_width, 1), ch = std::max<int>(form->cell_height, 1);
    const int voc = screen->view_first_col, vol = screen->view_first_row;
    const int ecol = screen->view_last_col, eline = screen->view_last_row;
    const int ncol = std::max<int>(screen->cols, 1), nline = std::max<int>(screen->rows, 1);
    PiShortPair origin{0, 0};
    pi_driver_call(PI_OP_DISPLAY_ORIGIN, 0, &origin);
    // View column 5 with a display offset of 10 and cells 8 pixels wide gives 8 * 15 = 120, to
    // which the display's origin is added.
    int target_x = cw * (screen->view_first_col + screen->display_col_offset) + origin.x;
    int target_y = ch * (screen->view_first_row + screen->display_row_offset) + origin.y;
    int window_w = 0, window_h = 0, client_w = 0, client_h = 0, stored_w = 0, stored_h = 0;
    const bool window_known = pair_of(PI_OP_FORM_WINDOW_SIZE, form, &window_w, &window_h);
    pair_of(PI_OP_FORM_CLIENT_SIZE, form, &client_w, &client_h);
    pair_of(PI_OP_FORM_STORED_SIZE, form, &stored_w, &stored_h);
    // What the window has beyond its client area, in both directions. If the window size is
    // unknown the frame counts as 0 instead of going negative.
    const int frame_w = window_known ? window_w - client_w : 0, frame_h = window_known ? window_h - client_h : 0;
    PiDisplaySize display{0, 0};
    pi_driver_call(PI_OP_DISPLAY_SIZE, dialog ? 1 : 0, &display);
    // -1, -1 tells that no work area bounds the window: the sizes are unsigned 16-bit values
    // there, so nothing is clipped to it.
    if (display.width < 0)
        display.width = 0xffff;
    if (display.height < 0)
        display.height = 0xffff;
    const bool fresh = !record->reposition;
    const PiViewportRequest &req = record->request;
    bool fitted = true;
    // The size is set when the requested span differs from the screen's present view, or when a
    // fresh window would fill or exceed the display. Only the length of the span counts, so a
    // request for columns 10 to 49 matches a view of 0 to 39.
    const bool resize = req.last_column - req.first_column != ecol - voc || req.last_line - req.first_line != eline - vol ||
                        (fresh && !dialog && (client_w + frame_w >= display.width || client_h + frame_h >= display.height));
    if (resize) {
        // The visible cells decide the size, up to that of the contents. When all columns are
        // visible the stored width is taken as it is, because contents may be wider than columns
        // times cell width.
        int width = std::min((ecol - voc + 1) * cw, stored_w);
        if (ecol - voc + 1 >= ncol)
            width = stored_w;
        int height = std::min((eline - vol + 1) * ch, stored_h);
        if (eline - vol + 1 >= nline)
            height = stored_h;
        // When the size follows the view range unclipped, that range is already right and is not
        // computed again at the end. Fitting a fresh window to the display may cut it, so there
        // the range has to be read back.
        fitted = false;
        if (fresh && !dialog) {
            // The outer window must fit: on a display 1024 wide with 8 pixels of frame, a client
            // width of 1020 is cut to 1016.
            if (width + frame_w >= display.width)
                width = display.width - frame_w;
            if (height + frame_h >= display.height)
                height = display.height - frame_h;
            fitted = true;
        }
        if (width != client_w || height != client_h || fresh) {
            pi_form_set_window_size(form, width, height);
            // The client size is read again because the window may not have taken exactly the size
            // asked for, and all later sums rest on it.
            pair_of(PI_OP_FORM_CLIENT_SIZE, form, &client_w, &client_h);
        }
    }
    // For a dialog the target counts from the client origin the driver reports, so that is added;
    // if the driver has no answer the target stays.
    if (dialog) {
        PiRectRecord client_origin{form, 0, 0, 0, 0};
        if (pi_driver_call(PI_OP_CLIENT_ORIGIN, 0, &client_origin) == 0) {
            target_x += client_origin.left;
            target_y += client_origin.top;
        }
    }
    int x = target_x, y = target_y;
    if (record->centre) {
        x = (display.width - client_w) / 2;
        y = (display.height - client_h) / 2;
    } else if (record->reposition) {
        // A window that is moved may hang over the right or bottom edge as long as 100 pixels stay
        // visible: on a display 1024 wide, x is at most 924.
        x = std::min(x, display.width - kKeepOnDisplay);
        y = std::min(y, display.height - kKeepOnDisplay);
        x = std::max(x, kKeepOnDisplay - client_w - frame_w);
        y = std::max(y, kKeepOnDisplay - client_h - frame_h);
    } else {
        // A fresh window is shifted until its far edge fits: 200 pixels wide at x 1000 on a
        // display of 1024 moves to 824.
        if (x + client_w + frame_w > display.width)
            x = display.width - client_w - frame_w;
        if (y + client_h + frame_h > display.height)
            y = display.height - client_h - frame_h;
    }
    // This holds for all three cases above and comes last. A window larger than the display got a
    // negative position there and now starts at the corner.
    x = std::max(x, 0);
    y = std::max(y, 0);
    move_form(form, x, y);
    if (!dialog) {
        int offset_x = 0, offset_y = 0;
        pair_of(PI_OP_FORM_SCROLL_OFFSET, form, &offset_x, &offset_y);
        const int want_x = wanted_origin(stored_w, client_w, voc, ncol, cw);
        const int want_y = wanted_origin(stored_h, client_h, vol, nline, ch);
        // The driver reports the scroll offset with the opposite sign of the origin, hence the
        // negation. Only a real difference scrolls, and that also clears the pending placement;
        // otherwise the default placing step runs.
        if (want_x != -offset_x || want_y != -offset_y) {
            pi_form_scroll_to(form, want_x, want_y);
            form->pending &= ~PI_FORM_PENDING_PLACEMENT;
        } else {
            pi_form_place_window(form);
        }
    }
    // The window did not land where the screen's own offsets put it, so the origin is brought into
    // line with the window.
    if (x != target_x || y != target_y)
        pi_form_sync_origin(form);
    if (dialog && (client_w > display.width || client_h > display.height)) {
        screen->view_last_col = static_cast<unsigned char>(std::max(0, ecol - 2));
    } else if (!dialog && fitted) {
        pi_form_visible_range(form, 1);
    }
}

// Works the screen's first and last visible column and line out of the window's client size and
// scroll offset. With recompute the origin is then synchronised from the window; without it, the
// origin is shifted by the change of the first cell.
void pi_form_visible_range(PiForm *form, int recompute)
{
    if (!form || !form->screen)
        return;
    SmScreen *screen = form->screen;
    int client_w = 0, client_h = 0, stored_w = 0, stored_h = 0, offset_x = 0, offset_y = 0;
    pair_of(PI_OP_FORM_CLIENT_SIZE, form, &client_w, &client_h);
    pair_of(PI_OP_FORM_STORED_SIZE, form, &stored_w, &stored_h);
    pair_of(PI_OP_FORM_SCROLL_OFFSET, form, &offset_x, &offset_y);
    auto range = [](int client, int stored, int scrolled, int count, int cell, int *first) {
        // Without a stored size nothing can be out of view.
        if (stored <= 0 || client >= stored) {
            *first = 0;
            return count;
        }
        // A client of 400 with cells of 10 shows 40 columns. Out of 80 columns in 800 pixels,
        // scrolled by 200, the first is 80 * 200 / 800 = 20, so the view is 20 to 59. At least one
        // column counts as shown, even in a tiny window.
        const int shown = std::clamp(client / std::max(cell, 1), 1, count);
        *first = std::clamp(static_cast<int>(static_cast<long long>(count) * scrolled / stored), 0, count - shown);
        return shown;
    };
    // The counts are at least 1, because clamping to a range whose upper end lies below its lower
    // end is undefined.
    const int ncol = std::max<int>(screen->cols, 1), nline = std::max<int>(screen->rows, 1);
    int first_col = 0, first_line = 0;
    const int columns = range(client_w, stored_w, -offset_x, ncol, form->cell_width, &first_col);
    const int lines = range(client_h, stored_h, -offset_y, nline, form->cell_height, &first_line);
    // Read before the view is overwritten, since the shift of the origin below needs the old
    // values. A first column going from 0 to 20 shifts it by -20.
    const int old_col = screen->view_first_col, old_line = screen->view_first_row;
    screen->view_first_col = static_cast<unsigned char>(first_col);
    screen->view_last_col = static_cast<unsigned char>(first_col + columns - 1);
    screen->view_first_row = static_cast<unsigned char>(first_line);
    screen->view_last_row = static_cast<unsigned char>(first_line + lines - 1);
    if (recompute)
        pi_form_sync_origin(form);
    else
        pi_screen_move_origin(screen, old_col - first_col, old_line - first_line);
}

// ---- Scrolling the current field into view ------------------------------------------------

int pi_scroll_delta(int offset_x, int offset_y, int *new_x, int *new_y, const PiRect &visible, const PiRect &target)
{
    // The result has bit 1 for a horizontal and bit 2 for a vertical change. The new positions are
    // both input and output: the caller starts them at the current origin, and a second call
    // carries on from the first.
    int changed = 0;
    const int offset[2] = {offset_x, offset_y};
    int *next[2] = {new_x, new_y};
    const int v_start[2] = {visible.left, visible.top}, v_end[2] = {visible.right, visible.bottom};
    const int t_start[2] = {target.left, target.top}, t_end[2] = {target.right, target.bottom};
    for (int axis = 0; axis < 2; axis++) {
        // The distance of the target's start from the visible start and, below, the room behind
        // its end, both for the new position. Negative means that the edge is out of view.
        const int o = t_start[axis] + offset[axis] - v_start[axis] - *next[axis];
        const int e = v_end[axis] + *next[axis] - t_end[axis] - offset[axis];
        const int before = *next[axis];
        // Moves only when one edge is out and the other has room, and by the smaller amount. With
        // 400 pixels visible from 0 and a target from 450 to 530 the distances are 450 and -130,
        // so the view moves by 130. A target overlapping both edges causes no move.
        if (o < 0 && e > 0)
            *next[axis] -= std::min(-o, e);
        else if (o > 0 && e < 0)
            *next[axis] += std::min(o, -e);
        if (*next[axis] != before)
            changed |= 1 << axis;
    }
    return changed;
}

// Holds a scroll position to the pixels of the view's first column and line. With 800 pixels for
// 80 columns and first column 20 the range is 200 up to but not including 210: 205 stays, while
// 230 becomes 200.
void pi_scroll_clamp(PiForm *form, int *x, int *y)
{
    SmScreen *screen = form->screen;
    int client_w = 0, client_h = 0, stored_w = 0, stored_h = 0;
    pair_of(PI_OP_FORM_CLIENT_SIZE, form, &client_w, &client_h);
    pair_of(PI_OP_FORM_STORED_SIZE, form, &stored_w, &stored_h);
    auto clamp = [](int *value, int stored, int client, int offset, int count) {
        const int lo = ceil_div(static_cast<long long>(stored) * offset, count);
        const int hi = ceil_div(static_cast<long long>(stored) * (offset + 1), count);
        if (*value < lo || *value >= hi)
            *value = lo;
        // Applied last, so contents larger than the window leave no empty strip behind their end:
        // 800 in a client of 400 scroll to 400 at most.
        if (stored > client && client + *value > stored)
            *value = stored - client;
    };
    clamp(x, stored_w, client_w, screen->view_first_col, std::max<int>(screen->cols, 1));
    clamp(y, stored_h, client_h, screen->view_first_row, std::max<int>(screen->rows, 1));
}

// Takes the distance into the contents, which is the reported scroll offset with its sign turned.
void pi_form_scroll_to(PiForm *form, int x, int y)
{
    PiScrollTo to{form, x, y};
    pi_driver_call(PI_OP_FORM_SCROLL_TO, 0, &to);
}

// Must come before pi_scroll_request, which ignores requests while nothing is armed.
void pi_scroll_arm() { scroll.flags |= kScrollArmed; }

// Only a request for this very window is dropped. The armed flag stays, so a later request is
// still accepted.
void pi_scroll_drop(SmScreen *screen)
{
    if ((scroll.flags & kScrollPending) && screen && scroll.window_id == pi_screen_window_id(screen)) {
        scroll.flags &= ~kScrollPending;
        scroll.window_id = 0;
    }
}
int pi_scroll_flags() { return scroll.flags; }

int pi_scroll_request(const PiViewportRequest *request)
{
    if (!(scroll.flags & kScrollArmed) || !request)
        return 0;
    scroll.flags |= kScrollPending;
    scroll.field = 0;
    scroll.window_id = request->screen ? pi_screen_window_id(request->screen) : 0;
    // The request is copied, so the caller's record need not outlive the call.
    scroll.request = *request;
    return 0;
}

namespace {

// The window rectangle of a field, grown by its frame's margin where the visible area holds it.
PiRect pi_field_visible_rect(PiObject *obj, int client_w, int client_h)
{
    PiPairRecord size{obj, 0, 0}, at{obj, 0, 0};
    pi_driver_call(PI_OP_FIELD_SIZE, 0, &size);
    pi_driver_call(PI_OP_FIELD_POSITION, 0, &at);
    PiRect rect{at.x, at.y, at.x + size.x, at.y + size.y};
    if (obj->array && obj->array->frame) {
        PiPairRecord origin{obj, 0, 0};
        // The field's offset inside its frame serves as the margin on all four sides; if the
        // driver does not answer there is none.
        const int m = pi_driver_call(PI_OP_FIELD_ORIGIN, 0, &origin) == 0 ? origin.x : 0;
        // The margin is left out only where the client holds the field but not the field with its
        // frame: 95 pixels and a margin of 4 need 103, too much for a client of 100.
        const bool plain_x = client_w >= size.x && client_w < size.x + 2 * m;
        const bool plain_y = client_h >= size.y && client_h < size.y + 2 * m;
        if (!plain_x)
            rect.left -= m, rect.right += m;
        if (!plain_y)
            rect.top -= m, rect.bottom += m;
    }
    // A field larger than the client cannot be shown whole, so in that direction the caret becomes
    // the target. If the caret is unknown the field's rectangle stays.
    if (client_w < size.x || client_h < size.y) {
        PiCaretRecord caret{};
        caret.object = obj;
        if (pi_driver_call(PI_OP_CARET_RECT, 0, &caret) == 0) {
            if (client_w < size.x)
                rect.left = caret.x, rect.right = caret.x + caret.width;
            if (client_h < size.y)
                rect.top = caret.y, rect.bottom = caret.y + caret.height;
        }
    }
    return rect;
}

} // namespace

// Carries out the waiting scroll request at the synchronisation. It finds the target rectangle of
// the current field, then scrolls an ordinary form just far enough, or moves a dialog's window.
void pi_scroll_into_view()
{
    if ((scroll.flags & (kScrollPending | kScrollArmed)) != (kScrollPending | kScrollArmed))
        return;
    // Cleared before the lookups, so the request is used up even when its screen has gone or has
    // no form.
    scroll.flags &= ~(kScrollPending | kScrollForced | kScrollArmed);
    SmScreen *screen = pi_find_screen(PI_FIND_BY_WINDOW_ID, scroll.window_id);
    PiForm *form = screen && !pi_screen_in_editor(screen) ? pi_screen_form(screen) : nullptr;
    if (!form)
        return;
    // pi_scroll_request sets the field to 0, so after it the element under the cursor is the one
    // chosen. The range check guards the array access for other numbers.
    SmElement *element = scroll.field > 0 && scroll.field <= screen->element_count
                             ? screen->elements[scroll.field - 1]
                             : element_at(screen, screen->cursor_row, screen->cursor_col);
    int client_w = 0, client_h = 0;
    pair_of(PI_OP_FORM_CLIENT_SIZE, form, &client_w, &client_h);
    PiRect target{0, 0, 0, 0};
    PiObject *obj = element ? pi_obj_of_elem(element) : nullptr;
    PiArray *array = obj ? obj->array : nullptr;
    PiObject *first = array && array->objects ? &array->objects[0] : nullptr;
    // A grid's cell is asked for through the column's first object and the number of the
    // occurrence, counted from 1: the third element passes 3.
    if (first && pi_obj_kind(first) == PI_KIND_GRID_COLUMN) {
        PiRectRecord cell{first, 0, 0, 0, 0};
        pi_driver_call(PI_OP_GRID_CELL_RECT, static_cast<intptr_t>(element - element->widget->first + 1), &cell);
        target = PiRect{cell.left, cell.top, cell.right, cell.bottom};
    } else if (first && pi_obj_kind(first) != PI_KIND_NO_WINDOW) {
        // When one window shows the whole array, the first object has that window and stands for
        // each element.
        target = pi_field_visible_rect(pi_obj_shows_array(first) ? first : obj, client_w, client_h);
    } else {
        // Without a window of its own the target is the cursor's cell: column 5 at 8 pixels per
        // cell gives 40 to 48, cut off at the end of the contents.
        const int cw = form->cell_width, ch = form->cell_height;
        int stored_w = 0, stored_h = 0;
        pair_of(PI_OP_FORM_STORED_SIZE, form, &stored_w, &stored_h);
        target = PiRect{cw * screen->cursor_col, ch * screen->cursor_row, std::min(cw * (screen->cursor_col + 1), stored_w),
                        std::min(ch * (screen->cursor_row + 1), stored_h)};
    }
    if (!dialog_form(form)) {
        int offset_x = 0, offset_y = 0;
        pair_of(PI_OP_FORM_SCROLL_OFFSET, form, &offset_x, &offset_y);
        const int ox = -offset_x, oy = -offset_y;
        int nx = ox, ny = oy;
        bool sent = false;
        // A rectangle with no right or bottom edge means that nothing usable was found. The other
        // branch then only aligns the form to its view's first column and line.
        if (element && target.right && target.bottom) {
            const PiRect visible{ox, oy, ox + client_w, oy + client_h};
            // The first round aligns a moved direction to the view's first column or line, which
            // can push the target out again. The second round adds what is then still needed,
            // without aligning.
            for (int round = 0; round < 2; round++) {
                const int moved = pi_scroll_delta(ox, oy, &nx, &ny, visible, target);
                if (!moved)
                    break;
                if (round == 0) {
                    int cx = nx, cy = ny;
                    pi_scroll_clamp(form, &cx, &cy);
                    if (moved & 1)
                        nx = cx;
                    else {
                        // A direction that needs no move takes its view range from the request.
                        screen->view_first_col = static_cast<unsigned char>(scroll.request.first_column);
                        screen->view_last_col = static_cast<unsigned char>(scroll.request.last_column);
                    }
                    if (moved & 2)
                        ny = cy;
                    else {
                        screen->view_first_row = static_cast<unsigned char>(scroll.request.first_line);
                        screen->view_last_row = static_cast<unsigned char>(scroll.request.last_line);
                    }
                }
            }
            if (nx != ox || ny != oy) {
                pi_form_scroll_to(form, nx, ny);
                sent = true;
            }
        } else {
            pi_scroll_clamp(form, &nx, &ny);
            pi_form_scroll_to(form, nx, ny);
            sent = true;
        }
        // After a scroll the origin is synchronised from the window; without one it is only
        // shifted by the change in the view.
        pi_form_visible_range(form, sent ? 1 : 0);
        return;
    }
    // A dialog moves instead, so that the target shows on the display.
    PiDisplaySize display{0, 0};
    pi_driver_call(PI_OP_DISPLAY_SIZE, 1, &display);
    int wx = 0, wy = 0;
    pair_of(PI_OP_FORM_POSITION, form, &wx, &wy, 0);
    // The shift that brings a span onto the display. A window at 900 with a target from 50 to 200
    // on a display of 1024 has 950 in front and 1024 - 900 - 200 = -76 behind, so it moves by -76.
    // The smaller amount is taken, so the start is not pushed off the display in turn.
    auto shift_of = [](int origin, int start, int end, int extent) {
        const int a = origin + start, b = extent - origin - end;
        if (a < 0 && b > 0)
            return std::min(-a, b);
        if (b < 0 && a > 0)
            return -std::min(-b, a);
        return 0;
    };
    const int sx = shift_of(wx, target.left, target.right, display.width);
    const int sy = shift_of(wy, target.top, target.bottom, display.height);
    if (sx || sy)
        move_form(form, wx + sx, wy + sy);
}

// ---- Viewports ----------------------------------------------------------------------------

int pi_view_get(std::intptr_t *record)
{
    // Slot 0 names the screen and is input; 1 and 2 receive the window position, 3 and 4 the
    // client size, 5 and 6 the scroll offset.
    if (!record)
        return -12;
    auto *screen = reinterpret_cast<SmScreen *>(record[0]);
    PiForm *form = screen ? pi_screen_form(screen) : nullptr;
    // The defaults are 0, with a size of 1 by 1, so the record is filled even when there is no
    // window to ask.
    for (int i = 1; i < 7; i++)
        record[i] = (i == 3 || i == 4) ? 1 : 0;
    if (!form || !(form->state & PI_FORM_CREATED))
        return -12;
    // One failed query makes the result -12, but the others are still made and their values
    // stored.
    int result = 0, a = 0, b = 0;
    if (pair_of(PI_OP_FORM_POSITION, form, &a, &b, 1))
        record[1] = a, record[2] = b;
    else
        result = -12;
    if (pair_of(PI_OP_FORM_CLIENT_SIZE, form, &a, &b))
        record[3] = a, record[4] = b;
    else
        result = -12;
    if (pair_of(PI_OP_FORM_SCROLL_OFFSET, form, &a, &b))
        record[5] = a, record[6] = b;
    else
        result = -12;
    return result;
}

// Keeps the view twice: on the form, if there is one, and in the shared slot for the next
// placement. The form's copy survives when another window takes the slot.
int pi_view_set(const std::intptr_t *record)
{
    auto *screen = record ? reinterpret_cast<SmScreen *>(record[0]) : nullptr;
    if (!screen)
        return -2;
    if (PiForm *form = pi_screen_form(screen))
        form->viewport = PiViewport{screen,
                                    static_cast<std::int32_t>(record[1]),
                                    static_cast<std::int32_t>(record[2]),
                                    static_cast<std::int32_t>(record[3]),
                                    static_cast<std::int32_t>(record[4]),
                                    static_cast<std::int32_t>(record[5]),
                                    static_cast<std::int32_t>(record[6])};
    // The slot holds 16-bit values, so larger numbers in the record are cut.
    pending_view = PendingView{pi_screen_window_id(screen),         static_cast<std::int16_t>(record[1]),
                               static_cast<std::int16_t>(record[2]), static_cast<std::int16_t>(record[3]),
                               static_cast<std::int16_t>(record[4]), static_cast<std::int16_t>(record[5]),
                               static_cast<std::int16_t>(record[6])};
    return 0;
}

// Returns 1 when a view was applied and 0 when none was waiting for this form.
int pi_view_apply(PiForm *form)
{
    if (!form || !form->screen)
        return 0;
    const std::int32_t id = pi_screen_window_id(form->screen);
    // The slot belongs to another window or to none, so it is filled again from the form's own
    // copy. That discards what waited there for the other window, which can still fall back on its
    // form's copy.
    if (pending_view.window_id != id) {
        if (form->viewport.screen) {
            const PiViewport &saved = form->viewport;
            // The values are copied out first, because pi_view_set overwrites the viewport that
            // saved refers to.
            const std::intptr_t record[7] = {reinterpret_cast<std::intptr_t>(saved.screen), saved.window_x, saved.window_y,
                                             saved.client_width, saved.client_height, saved.scroll_x, saved.scroll_y};
            pi_view_set(record);
            form->viewport.screen = nullptr; // it serves once
        }
        if (pending_view.window_id != id)
            return 0;
    }
    // Emptied before the window is touched, so the view is not applied a second time.
    pending_view.window_id = 0;
    move_form(form, pending_view.x, pending_view.y);
    // A width or height of 0 leaves the window's size as it is.
    if (pending_view.width && pending_view.height)
        pi_form_set_window_size(form, pending_view.width, pending_view.height);
    // The view holds the offset as the driver reported it, so the sign is turned: -200 scrolls to
    // 200.
    pi_form_scroll_to(form, -pending_view.scroll_x, -pending_view.scroll_y);
    form->pending &= ~PI_FORM_PENDING_PLACEMENT;
    return 1;
}

// The record must come from the sm_memory allocator; afterwards the caller's pointer is dead.
void pi_view_free(void *record) { sm_ffree(record); }

// Forgets the waiting scroll, its armed flag and the shared view. The copies kept on forms are not
// touched.
void pi_viewport_reset()
{
    scroll = PendingScroll{};
    pending_view = PendingView{};
}

// Until this has run, queued placements and scroll requests are recorded but these steps are not
// there to carry them out.
void pi_viewport_install()
{
    pi_sync_steps().place = place_step;
    pi_sync_steps().scroll_into_view = pi_scroll_into_view;
    // The key filter and the caret arm scrolling into view through the key filter's slot.
    pi_key_filter_steps().arm_scroll = pi_scroll_arm;
}
