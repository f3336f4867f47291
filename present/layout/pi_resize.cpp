// Form resizing (see pi_resize.h).
#include "present/layout/pi_resize.h"

#include "present/objects/pi_array.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/layout/pi_viewport.h"
#include "present/sync/pi_formwin.h"
#include "present/objects/pi_grid.h"
#include "present/layout/pi_layout.h"
#include "present/layout/pi_place.h"
#include "present/layout/pi_placement.h"
#include "present/core/pi_screens.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_install.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <new>

namespace {

// Measures a form by the far edges of its objects, shrinks it to that size, and spreads a window's
// size change over the widgets and graphs marked as stretchable. Measuring walks the screen's
// objects and keeps the largest right and bottom edge. Stretching runs in a fixed order:
// pi_stretch_delta turns the window change into a form change, pi_stretch_items lists the
// stretchable objects from top to bottom, pi_stretch_row cuts that list into row bands, the share
// functions divide the change, and pi_stretch_apply writes the results. The band logic relies on
// the list being sorted by y, and it reads only the old sizes, so new sizes can be recomputed
// without disturbing the bands.
struct Extent {
    int width = 1, height = 1;
};

// Walk callback that widens the Extent passed in data to hold one more object. An object without
// usable bounds is skipped with 0, the same value a counted one returns, so a single failure does
// not turn into an error of the measurement.
int pi_extent_collect(int kind, void *object, void *data)
{
    Extent &extent = *static_cast<Extent *>(data);
    int x = 0, y = 0, w = 0, h = 0;
    switch (kind) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        PiArray *array = pi_widget_array(widget);
        const int presentation = qi_widget_kind(widget);
        if (!array || !array->objects || presentation == PI_KIND_NO_WINDOW || presentation == PI_KIND_GRID_COLUMN)
            return 0;
        if (pi_obj_window_bounds(SM_OBJ_WIDGET, widget, 1, &x, &y, &w, &h) != 0)
            return 0;
        break;
    }
    case SM_OBJ_LABEL:
        if (pi_obj_window_bounds(SM_OBJ_LABEL, object, 1, &x, &y, &w, &h) != 0)
            return 0;
        break;
    case SM_OBJ_AREA: {
        if (pi_obj_window_bounds(SM_OBJ_AREA, object, 1, &x, &y, &w, &h) != 0)
            return 0;
        // A band spans whatever width the form has: it never widens it.
        if (qi_graph_style(static_cast<SmArea *>(object)) == PI_GRAPH_LAYOUT)
            w = 0, x = 0;
        break;
    }
    default:
        return 0;
    }
    // The far edge counts, not the size alone: an object at x 30 and 50 wide needs a width of 80.
    // A layout band arrives here with x and w both 0, so it affects the height only.
    extent.width = std::max(extent.width, x + w);
    extent.height = std::max(extent.height, y + h);
    return 0;
}

} // namespace

// Returns -2 for a form that is absent, has no screen or is not yet created, and leaves both
// outputs untouched in that case. On success each output is at least 1, since Extent starts at 1
// by 1; pi_screen_extent relies on this when it subtracts 1 before dividing.
int pi_form_extent(PiForm *form, int *width, int *height)
{
    if (!form || !form->screen || !(form->state & PI_FORM_CREATED))
        return -2;
    Extent extent;
    screen_walk_objects(form->screen, pi_extent_collect, &extent);
    *width = extent.width;
    *height = extent.height;
    return 0;
}

// Converts the pixel extent to cells and raises the record's maxima to it. The maxima are never
// lowered, so values already in the record act as a floor. A null record or a screen without a
// form ends with the -2 of pi_form_extent, before the form is dereferenced.
int pi_screen_extent(PiScreenExtent *extent)
{
    PiForm *form = extent && extent->screen ? pi_screen_form(extent->screen) : nullptr;
    int width = 0, height = 0;
    if (const int status = pi_form_extent(form, &width, &height); status != 0)
        return status;
    // Rounds up to whole cells: with 8-pixel cells, 80 pixels give 79 / 8 + 1 = 10 columns and 81
    // give 80 / 8 + 1 = 11. A cell size of 0 is taken as 1 to avoid dividing by zero.
    const std::uint16_t columns = static_cast<std::uint16_t>((width - 1) / std::max<int>(form->cell_width, 1) + 1);
    const std::uint16_t lines = static_cast<std::uint16_t>((height - 1) / std::max<int>(form->cell_height, 1) + 1);
    extent->max_columns = std::max<std::int32_t>(extent->max_columns, columns);
    extent->max_lines = std::max<std::int32_t>(extent->max_lines, lines);
    return 0;
}

// ---- Shrink to fit and the two script functions -------------------------------------------

int pi_widget_frame_width(PiObject *obj)
{
    PiFrame *frame = obj && obj->array ? obj->array->frame : nullptr;
    if (!frame)
        return 0;
    PiPairRecord origin{obj, 0, 0};
    const int offset = pi_driver_call(PI_OP_FIELD_ORIGIN, 0, &origin) == 0 ? origin.x : 0;
    return static_cast<std::int16_t>(offset + frame->margin_left + (frame->border_style ? 1 : 0));
}

// Unlike pi_form_extent, this asks the driver for the position and size of each object as it
// stands now, then sets the stored form size, the window size and finally the window's place. An
// empty form shrinks to 1 by 1.
void pi_form_shrink_to_fit(PiForm *form)
{
    if (!form || !form->screen)
        return;
    SmScreen *screen = form->screen;
    int width = 1, height = 1;
    auto grow = [&](int x, int y, int w, int h) {
        width = std::max(width, x + w);
        height = std::max(height, y + h);
    };
    for (int field = 1; field <= screen->element_count; field++) {
        PiObject *obj = screen->elements[field - 1] ? pi_obj_of_elem(screen->elements[field - 1]) : nullptr;
        if (!obj)
            continue;
        PiPairRecord at{obj, 0, 0}, size{obj, 0, 0};
        // A window that cannot say where it is or how large contributes nothing.
        if (pi_driver_call(PI_OP_FIELD_POSITION, 0, &at) != 0 || pi_driver_call(PI_OP_FIELD_SIZE, 0, &size) != 0)
            continue;
        const int frame = pi_widget_frame_width(obj);
        // The frame lies on both sides of the field, hence twice its width: a field at x 10, 100
        // wide, with a frame of 6, reaches to 122. The width found on the left is used for top and
        // bottom as well.
        grow(at.x, at.y, size.x + 2 * frame, size.y + 2 * frame);
    }
    for (SmLabel *label = screen->labels; label; label = label->next) {
        PiLabel *record = pi_label_of(label);
        PiPairRecord at{record, 0, 0}, size{record, 0, 0};
        if (record && pi_driver_call(PI_OP_LABEL_POSITION, 0, &at) == 0 && pi_driver_call(PI_OP_LABEL_SIZE, 0, &size) == 0)
            grow(at.x, at.y, size.x, size.y);
    }
    for (SmArea *area = screen->areas; area; area = area->next) {
        PiGraph *graph = qi_graph_presentable(area) ? pi_graph_of(area) : nullptr;
        PiGeometryRecord geometry{};
        geometry.object = graph;
        if (graph && pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, &geometry) == 0)
            grow(geometry.x, geometry.y, geometry.width, geometry.height);
    }
    PiPairRecord stored{form, 0, 0}, client{form, 0, 0};
    // Each size is set only when the driver reports a different one, which avoids needless
    // resizing. The client size is queried after the stored size has been set, so the second
    // comparison sees whatever the first call changed.
    if (pi_driver_call(PI_OP_FORM_STORED_SIZE, 0, &stored) == 0 && (stored.x != width || stored.y != height))
        pi_form_set_size(form, width, height);
    if (pi_driver_call(PI_OP_FORM_CLIENT_SIZE, 0, &client) == 0 && (client.x != width || client.y != height))
        pi_form_set_window_size(form, width, height);
    pi_form_place_window(form);
    form->form_width = static_cast<std::uint16_t>(width);
    form->form_height = static_cast<std::uint16_t>(height);
}

namespace {

// Adapts the shrink to the untyped callback signature. The pointer goes through pi_form_checked
// first, and a null result is harmless because pi_form_shrink_to_fit returns on it.
void shrink_routine(void *form) { pi_form_shrink_to_fit(pi_form_checked(form)); }
// The registry's callback record: its first word is the routine.
void (*const kShrinkRecord[1])(void *) = {shrink_routine};

} // namespace

// Marks the current screen as adjusted before laying it out again, and passes on the result of the
// layout. Without a current screen it does nothing and returns 0.
extern "C" int sm_adjust_area(void)
{
    SmScreen *screen = pi_current_screen();
    if (!screen)
        return 0;
    pi_screen_mark_adjusted(screen);
    return pi_screen_relayout(screen);
}

// Does not shrink anything itself: it registers the shrink as a callback on the current form. The
// entry keeps a pointer to kShrinkRecord, which has static lifetime and therefore outlasts this
// call. The result is 0 whether or not an entry could be found.
extern "C" int sm_win_shrink(void)
{
    SmScreen *screen = pi_current_screen();
    PiForm *form = screen ? pi_screen_form(screen) : nullptr;
    if (!form)
        return 0;
    pi_reg_add(form, PI_REG_CALLBACK);
    if (PiRegEntry *entry = pi_reg_find(form, PI_REG_CALLBACK))
        entry->data = const_cast<void (**)(void *)>(kShrinkRecord);
    return 0;
}

// ---- Stretching ---------------------------------------------------------------------------

namespace {

constexpr int kNoMaximum = 0x7fff;

// Keeps a minimum between 1 and the present size: 0 becomes 1, and a minimum of 50 on an object 30
// wide becomes 30, so that an object already below its minimum is not forced to grow.
int limit_min(int minimum, int size) { return std::max(1, std::min(minimum, size)); }
// A maximum of zero or less means unlimited and becomes 0x7fff, the largest value the 16-bit size
// fields can hold.
int limit_max(int maximum) { return maximum > 0 ? maximum : kNoMaximum; }

struct StretchWalk {
    std::vector<StretchItem> items;
};

// Appends the widget if it stretches on at least one axis, is of one of four kinds and is not
// inside a grid. It is not a pure query: a size that is still unset is replaced by the natural
// size and written to the widget, so even pi_form_min_size can change the objects it measures.
int pi_stretch_widget(SmWidget *widget, StretchWalk &walk)
{
    PiArray *array = pi_widget_array(widget);
    if (!array || !array->objects || (!array->auto_horiz_resize && !array->auto_vert_resize))
        return 0;
    const int kind = qi_widget_kind(widget);
    if ((kind != PI_KIND_LIST_BOX && kind != PI_KIND_MULTILINE_TEXT && kind != PI_KIND_SINGLE_LINE_TEXT &&
         kind != PI_KIND_ACTIVEX) ||
        qi_widget_in_grid(widget))
        return 0;
    std::vector<void *> windows;
    for (int i = 0; i < widget->element_count; i++)
        windows.push_back(&array->objects[i]);
    int natural_width = 1, natural_height = 1;
    if (pi_widget_natural_size(windows.data(), pi_obj_shows_array(&array->objects[0]) ? 1 : widget->element_count,
                               &natural_width, &natural_height) != 0)
        return 0;
    // An override of 0 means that no size was given. The height has to be settled before the
    // width, because the fit call in the width branch passes height_override along.
    if (array->height_override == 0) {
        array->height_override = static_cast<std::int16_t>(natural_height);
        pi_attr_write_int(widget, 40, natural_height);
    }
    if (array->width_override == 0) {
        array->width_override = static_cast<std::int16_t>(natural_width);
        pi_attr_write_int(widget, 39, natural_width);
        pi_obj_fit_count(widget, PI_FIT_WIDGET, &array->objects[0], natural_width, array->height_override);
    }
    StretchItem item{};
    item.object = widget;
    item.kind = SM_OBJ_WIDGET;
    item.x = array->x_override;
    item.y = array->y_override;
    item.anchor_x = pi_anchor_code(array->horiz_anchor);
    item.anchor_y = pi_anchor_code(array->vert_anchor);
    item.width = array->width_override;
    item.height = array->height_override;
    item.min_width = limit_min(array->min_width, item.width);
    item.min_height = limit_min(array->min_height, item.height);
    item.max_width = limit_max(array->max_width);
    item.max_height = limit_max(array->max_height);
    item.stretch_h = array->auto_horiz_resize != 0;
    // Single-line text never stretches vertically. Its presence also makes pi_stretch_row report
    // the whole band as not vertical, so its neighbours in that band keep their heights too.
    item.stretch_v = array->auto_vert_resize != 0 && kind != PI_KIND_SINGLE_LINE_TEXT;
    walk.items.push_back(item);
    return 0;
}

// The counterpart of pi_stretch_widget for graphs; flag_157 enables horizontal and flag_158
// vertical stretching. Styles other than lines, grids, charts and tab decks are ignored, as is a
// graph whose geometry the driver cannot supply.
int pi_stretch_graph(SmArea *area, StretchWalk &walk)
{
    PiGraph *graph = pi_graph_of(area);
    if (!graph || (!graph->flag_157 && !graph->flag_158))
        return 0;
    const int style = graph->style;
    if (style != PI_GRAPH_HLINE && style != PI_GRAPH_VLINE && style != PI_GRAPH_GRID && style != PI_GRAPH_CHART &&
        style != PI_GRAPH_TAB_DECK)
        return 0;
    PiGeometryRecord geometry{};
    geometry.object = graph;
    if (pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, &geometry) != 0)
        return 0;
    const int border = pi_graph_border_width(graph);
    const bool grid = style == PI_GRAPH_GRID;
    // The size comes from a different place for each style: a line's thickness is its border
    // width, a grid has explicit size fields, and the rest are given by corners. Corners are
    // inclusive, hence the + 1: from y 10 to y 19 is a height of 10.
    int height = style == PI_GRAPH_HLINE ? border : grid ? graph->height_override : graph->y2_override - graph->y_override + 1;
    int width = style == PI_GRAPH_VLINE ? border : grid ? graph->width_override : graph->x2_override - graph->x_override + 1;
    if (height == 0) {
        height = geometry.height;
        pi_attr_write_int(area, 40, height);
    }
    if (width == 0) {
        width = geometry.width;
        pi_attr_write_int(area, 39, width);
        pi_obj_fit_count(area, PI_FIT_AREA, graph, width, height);
    }
    StretchItem item{};
    item.object = area;
    item.kind = SM_OBJ_AREA;
    item.x = graph->x_override;
    item.y = graph->y_override;
    item.anchor_x = pi_anchor_code(graph->horiz_anchor);
    item.anchor_y = pi_anchor_code(graph->vert_anchor);
    item.width = width;
    item.height = height;
    item.min_width = limit_min(graph->min_width, width);
    item.min_height = limit_min(graph->min_height, height);
    item.max_width = limit_max(graph->max_width);
    item.max_height = limit_max(graph->max_height);
    item.stretch_h = graph->flag_157 != 0;
    item.stretch_v = graph->flag_158 != 0;
    walk.items.push_back(item);
    return 0;
}

int pi_stretch_collect(int kind, void *object, void *data)
{
    auto &walk = *static_cast<StretchWalk *>(data);
    if (kind == SM_OBJ_WIDGET)
        return pi_stretch_widget(static_cast<SmWidget *>(object), walk);
    if (kind == SM_OBJ_AREA)
        return pi_stretch_graph(static_cast<SmArea *>(object), walk);
    return 0;
}

// Writes the new size into the object and resizes it in place.
void pi_stretch_apply(const StretchItem &item)
{
    // The current size and its override are set together, so that a later pass, which starts from
    // the overrides, continues from the stretched size. The on-screen resize comes last, once the
    // fields and attributes agree.
    if (item.kind == SM_OBJ_WIDGET) {
        PiArray *array = pi_widget_array(static_cast<SmWidget *>(item.object));
        array->width = array->width_override = static_cast<std::int16_t>(item.new_width);
        array->height = array->height_override = static_cast<std::int16_t>(item.new_height);
        // The array reads its geometry back from these when told that it moved.
        pi_attr_write_int(item.object, 39, item.new_width);
        pi_attr_write_int(item.object, 40, item.new_height);
    } else {
        PiGraph *graph = pi_graph_of(static_cast<SmArea *>(item.object));
        if (graph->style == PI_GRAPH_GRID) {
            graph->width = graph->width_override = static_cast<std::int16_t>(item.new_width);
            graph->height = graph->height_override = static_cast<std::int16_t>(item.new_height);
            pi_attr_write_int(item.object, 39, item.new_width);
            pi_attr_write_int(item.object, 40, item.new_height);
        } else {
            // A line keeps its thickness.
            if (graph->style != PI_GRAPH_VLINE) {
                // The corner is inclusive, the reverse of the + 1 used when the item was
                // collected: x 10 with a new width of 25 ends at 34.
                graph->x2 = graph->x2_override = static_cast<std::int16_t>(item.x + item.new_width - 1);
                pi_attr_write_int(item.object, 47, graph->x2);
            }
            if (graph->style != PI_GRAPH_HLINE) {
                graph->y2 = graph->y2_override = static_cast<std::int16_t>(item.y + item.new_height - 1);
                pi_attr_write_int(item.object, 46, graph->y2);
            }
        }
    }
    pi_obj_set_pixel_size(item.kind, item.object, item.x, item.y, item.new_width, item.new_height, 0, 1, 1, 1);
}

// The order of stretched objects: by y, then x.
bool pi_stretch_order(const StretchItem &a, const StretchItem &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

} // namespace

// Returns the stretchable objects in the order pi_stretch_row needs; objects at the same position
// keep their walk order. A null screen gives an empty list. Running out of memory surfaces as
// std::bad_alloc, which the callers here catch.
std::vector<StretchItem> pi_stretch_items(SmScreen *screen)
{
    StretchWalk walk;
    if (screen)
        screen_walk_objects(screen, pi_stretch_collect, &walk);
    std::stable_sort(walk.items.begin(), walk.items.end(), pi_stretch_order);
    return walk.items;
}

// Returns how many items form the band beginning at start, or 0 at the end of the list or for an
// irregular band; all_vertical is written only on success. A nonzero result is at least 1, so a
// loop that advances by it always moves on.
int pi_stretch_row(const std::vector<StretchItem> &items, std::size_t start, bool *all_vertical)
{
    if (start >= items.size())
        return 0;
    const StretchItem &s = items[start];
    size_t end = start + 1;
    // The band takes in whatever starts above the bottom of its first item. With y 10 and height
    // 20, an item at y 30 opens the next band, while one at y 25 falls into this one and, because
    // its y differs, makes it irregular.
    while (end < items.size() && items[end].y < s.y + s.height)
        end++;
    bool vertical = true;
    for (size_t i = start; i < end; i++) {
        if (items[i].y != s.y || items[i].height != s.height || items[i].anchor_y != s.anchor_y)
            return 0;
        vertical = vertical && items[i].stretch_v;
    }
    if (all_vertical)
        *all_vertical = vertical;
    return static_cast<int>(end - start);
}

// Starts from the present extent and takes away what the stretchable objects can give up. Returns
// the status of pi_form_extent, or -1 when the items cannot be collected; the outputs are written
// only on success.
int pi_form_min_size(PiForm *form, int *width, int *height)
{
    int ew = 0, eh = 0;
    if (const int status = pi_form_extent(form, &ew, &eh); status != 0)
        return status;
    std::vector<StretchItem> items;
    std::vector<PlacementItem> placed;
    try {
        items = pi_stretch_items(form->screen);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (!items.empty()) {
        const bool laid_out = pi_screen_is_laid_out(form->screen) != 0;
        if (pi_layout_collect(form, laid_out ? PiPositionMode::pixels : PiPositionMode::cells, PiSizeMode::pixels,
                              &placed) < 0)
            return -1;
        for (PlacementItem &item : placed) {
            if (item.kind != PI_ITEM_BOX && item.kind != PI_ITEM_REGION)
                continue;
            PiGraph *graph = pi_graph_of(static_cast<SmArea *>(item.object));
            if (graph && graph->style != PI_GRAPH_GRID) {
                // A box or region would otherwise block shrinking across its entire span. It is
                // reduced to its two margins, so that its contents decide instead. Grids keep
                // their full size.
                item.axis[0].requested_size = static_cast<std::int16_t>(2 * std::max<int>(graph->region_margin_h, 0));
                item.axis[1].requested_size = static_cast<std::int16_t>(2 * std::max<int>(graph->region_margin_v, 0));
            }
        }
        // A stretching object can shrink no further than what does not stretch beside it.
        for (StretchItem &s : items)
            for (int axis = 0; axis < 2; axis++) {
                if (!(axis ? s.stretch_v : s.stretch_h))
                    continue;
                const int start = axis ? s.y : s.x, end = start + (axis ? s.height : s.width);
                int lowest = INT_MAX, highest = INT_MIN;
                for (const PlacementItem &p : placed) {
                    auto stretching = std::find_if(items.begin(), items.end(), [&](const StretchItem &o) {
                        return o.object == p.object && (axis ? o.stretch_v : o.stretch_h);
                    });
                    if (stretching != items.end())
                        continue;
                    // Each item that is fixed on this axis is clipped to the stretching object's
                    // span, and the hull of the clipped parts becomes the minimum. For a span of
                    // 10 to 110, items at 20 to 50 and 90 to 130 give 20 to 110, a minimum of 90.
                    // Clipping ensures that this never exceeds the object's present size.
                    const int first = std::max<int>(start, p.axis[axis].requested_position);
                    const int last = std::min(end, p.axis[axis].requested_position + p.axis[axis].requested_size);
                    if (first >= last)
                        continue;
                    lowest = std::min(lowest, first);
                    highest = std::max(highest, last);
                }
                int &minimum = axis ? s.min_height : s.min_width;
                if (lowest < end && highest > lowest && highest - lowest > minimum)
                    minimum = highest - lowest;
            }
        for (size_t start = 0; start < items.size();) {
            bool vertical = false;
            const int length = pi_stretch_row(items, start, &vertical);
            if (length == 0)
                break;
            int largest_min = 0;
            for (size_t i = start; i < start + length; i++) {
                if (items[i].stretch_h)
                    ew -= items[i].width - items[i].min_width;
                largest_min = std::max(largest_min, items[i].min_height);
            }
            // A vertical band can shrink only as far as its most demanding member: at height 60
            // with minimums of 20 and 35 it gives up 25. Bands with a member that does not stretch
            // vertically give up nothing.
            if (vertical)
                eh -= items[start].height - largest_min;
            start += length;
        }
    }
    *width = ew;
    *height = eh;
    return 0;
}

// Computes how much the form itself should change when its window does. If the minimum size cannot
// be determined, 0 is used as the minimum; if the scroll offset cannot be read, the form counts as
// not scrolled.
void pi_stretch_delta(PiForm *form, int old_height, int old_width, int new_height, int new_width, int *dh, int *dw)
{
    int mw = 0, mh = 0;
    if (pi_form_min_size(form, &mw, &mh) != 0)
        mw = mh = 0;
    PiPairRecord offset{form, 0, 0};
    pi_driver_call(PI_OP_FORM_SCROLL_OFFSET, 0, &offset);
    auto axis = [](int old_size, int new_size, int form_size, int minimum, int scrolled) {
        int change = new_size - old_size;
        if (scrolled == 0) {
            // When the window was smaller than the form, growth first uncovers the hidden part.
            // For a form of 100, a window going from 80 to 130 changes the form by 50 - 20 = 30,
            // while one going to 90 changes nothing. Reducing such a window never shrinks the form
            // in this branch.
            if (old_size < form_size)
                change = new_size < minimum ? 0 : std::max(change - (form_size - old_size), 0);
            else if (new_size < minimum)
                change += minimum - new_size;
        }
        // Holds on every path, scrolled or not: the form never ends below its minimum. For a form
        // of 100 with a minimum of 60, a change of -50 becomes -40.
        if (form_size + change < minimum)
            change = minimum - form_size;
        return change;
    };
    *dh = axis(old_height, new_height, form->form_height, mh, offset.y);
    *dw = axis(old_width, new_width, form->form_width, mw, offset.x);
}

namespace {

// One pass of the horizontal share over the row bands; false on an irregular band. In the
// first pass the limits correct the change for the second.
bool share_widths(std::vector<StretchItem> &items, int change, bool check, int *corrected)
{
    for (size_t start = 0; start < items.size();) {
        bool vertical = false;
        const int length = pi_stretch_row(items, start, &vertical);
        if (length == 0)
            return false;
        long long total = 0;
        for (size_t i = start; i < start + length; i++)
            if (items[i].stretch_h)
                total += items[i].width;
        long long remaining = change, left = total;
        for (size_t i = start; i < start + length; i++) {
            StretchItem &item = items[i];
            item.new_width = item.width;
            // An object of no width takes no share and sets no limit.
            if (!item.stretch_h || item.width <= 0 || left <= 0)
                continue;
            // Dividing what remains by the width still to be served carries the rounding forward,
            // so the shares add up exactly. A change of 10 over three widths of 30 gives 3, 3 and
            // 4.
            const long long share = item.width * remaining / left;
            item.new_width = static_cast<int>(item.width + share);
            left -= item.width;
            remaining -= share;
            if (!check)
                continue;
            // Works back from the object's limit to the band change that would just reach it. With
            // width 50, maximum 60 and a band total of 200, the change may be at most 10 * 200 /
            // 50 = 40. The minimum branch does the same with a negative sign for shrinking.
            if (item.new_width > item.max_width)
                *corrected = static_cast<int>(std::min<long long>(*corrected, (item.max_width - item.width) * total / item.width));
            else if (item.new_width < item.min_width)
                *corrected = static_cast<int>(std::max<long long>(*corrected, -((item.width - item.min_width) * total / item.width)));
        }
        start += length;
    }
    return true;
}

// Unlike widths, heights are shared between the bands, since these are stacked: bands of 40 and 60
// split a change of 50 into 20 and 30. Members of a band get the same share and so remain equally
// high. Only vertical bands count towards the total.
void share_heights(std::vector<StretchItem> &items, int change, bool check, int *corrected)
{
    long long total = 0;
    for (size_t start = 0; start < items.size();) {
        bool vertical = false;
        const int length = pi_stretch_row(items, start, &vertical);
        if (length == 0)
            break;
        if (vertical)
            total += items[start].height;
        start += length;
    }
    long long remaining = change, left = total;
    for (size_t start = 0; start < items.size();) {
        bool vertical = false;
        const int length = pi_stretch_row(items, start, &vertical);
        if (length == 0)
            break;
        const int band = items[start].height;
        for (size_t i = start; i < start + length; i++)
            items[i].new_height = items[i].height;
        if (vertical && band > 0 && left > 0) {
            const long long share = remaining * band / left;
            for (size_t i = start; i < start + length; i++) {
                StretchItem &item = items[i];
                item.new_height = static_cast<int>(item.height + share);
                if (!check)
                    continue;
                if (item.new_height > item.max_height)
                    *corrected = static_cast<int>(std::min<long long>(*corrected, (item.max_height - item.height) * total / item.height));
                else if (item.new_height < item.min_height)
                    *corrected = static_cast<int>(std::max<long long>(*corrected, -((item.height - item.min_height) * total / item.height)));
            }
            left -= band;
            remaining -= share;
        }
        start += length;
    }
}

} // namespace

// Entry point for a window size change. It leaves the form alone in the editor, when the computed
// change is zero on both axes, when nothing stretches, or when memory runs out while collecting.
void pi_form_stretch(PiForm *form, int old_height, int old_width, int new_height, int new_width)
{
    if (!form || !form->screen || pi_screen_in_editor(form->screen))
        return;
    int dh = 0, dw = 0;
    pi_stretch_delta(form, old_height, old_width, new_height, new_width, &dh, &dw);
    if (dh == 0 && dw == 0)
        return;
    std::vector<StretchItem> items;
    try {
        items = pi_stretch_items(form->screen);
    } catch (const std::bad_alloc &) {
        return;
    }
    if (items.empty())
        return;
    for (StretchItem &item : items) {
        item.new_width = item.width;
        item.new_height = item.height;
    }
    int corrected = dw;
    // Runs even when only the height changes, because it also checks that each band is regular.
    // Nothing has been applied yet at this point, so returning leaves the objects at their present
    // sizes.
    if (!share_widths(items, dw, true, &corrected))
        return; // an irregular row: nothing changes
    // The second pass starts again from the old widths with the corrected change, so the shares of
    // the first pass are replaced, not added to.
    if (corrected != dw)
        share_widths(items, corrected, false, &corrected);
    corrected = dh;
    share_heights(items, dh, true, &corrected);
    if (corrected != dh)
        share_heights(items, corrected, false, &corrected);
    for (StretchItem &item : items) {
        // Carried rounding can still push an object past its limit. Widths 10, 10 and 20 with a
        // maximum of 23 on the last allow a change of 6, which splits into 1, 1 and 4 and would
        // make the last one 24.
        item.new_width = std::min(std::max(item.new_width, item.min_width), item.max_width);
        item.new_height = std::min(std::max(item.new_height, item.min_height), item.max_height);
        pi_stretch_apply(item);
    }
    form->state &= ~PI_FORM_SIZE_FROM_ATTRS;
    form->state |= PI_FORM_STRETCHED;
}
