// Form layout (see pi_layout.h).
//
// One layout collects every item of the screen once into a collection array; each container
// (the form, then each region, nested) copies out the items that lie inside it and not inside
// one of its regions, runs the position algorithm on them and sizes itself. Regions are taken
// larger first, so that of two regions at one point the smaller nests in the larger.
#include "present/layout/pi_layout.h"

#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_viewport.h"
#include "present/objects/pi_array.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/layout/pi_place.h"
#include "present/layout/pi_placement_facts.h"
#include "present/layout/pi_position.h"
#include "present/layout/pi_resize.h"
#include "present/core/pi_screens.h"
#include "property/fset/fset.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>

namespace {

// Extension type looked up on the screen in pi_form_layout; a screen that has it takes the client
// size as its window size, whatever the form's size.
constexpr int kPaneExtension = 31;
// Marks a 16-bit size field of the form that holds no value yet.
constexpr std::uint16_t kNeverSet = 0xffff;

// The layout under way: the collection of all items and the nested contexts of the regions.
struct LayoutRun {
    // Filled by the form's context, read by the regions' contexts while they nest, and cleared
    // once the form has copied its share. It must not grow in between, since contexts hold
    // pointers into it.
    std::vector<PlacementItem> collected;
    // Owns the regions' contexts until pi_layout_free. An entry also marks its region as taken,
    // which keeps pi_region_place from laying it out twice.
    std::map<SmArea *, PlacementContext *> nested;
    // Set at the start of pi_form_layout; the write-back to cells moves labels and areas when it
    // is set.
    bool editor = false;
    bool moved = false; // the write-back moved a widget
};
// There is one run for all forms, so a layout must be freed before the next one starts; two cannot
// be interleaved.
LayoutRun run;

bool is_region(const PlacementItem &item) { return item.kind == PI_ITEM_REGION; }

// Regions by their requested start, top to bottom, then left to right; of two that start at one
// point the larger first.
bool pi_region_order(const PlacementItem &a, const PlacementItem &b)
{
    // Axis 1 is the vertical one and is compared first.
    for (int axis : {1, 0})
        if (a.axis[axis].requested_position != b.axis[axis].requested_position)
            return a.axis[axis].requested_position < b.axis[axis].requested_position;
    for (int axis : {1, 0})
        if (a.axis[axis].requested_size != b.axis[axis].requested_size)
            return a.axis[axis].requested_size > b.axis[axis].requested_size;
    // Two equal regions compare as neither before the other, as sorting requires; the stable sort
    // then keeps them in the order they were collected.
    return false;
}
// A split box is stored as four neighbouring items, one per side. Loops over items advance by this
// length, so the four must stay together and in order wherever they are copied.
int run_length(const PlacementItem &item) { return pi_item_is_side(item.kind) ? 4 : 1; }

// The request's cells of an item: both corners inside the region's rectangle, edges included.
bool pi_region_contains(const PlacementItem &region, const PlacementItem &item)
{
    // A region at 10 with size 20 spans 10 to 30: an item at 25 with size 5 ends at 30 and is
    // inside, one with size 6 is not. By this test a region also contains itself.
    for (int axis = 0; axis < 2; axis++) {
        const int start = region.axis[axis].requested_position;
        const int end = start + region.axis[axis].requested_size;
        const int first = item.axis[axis].requested_position;
        const int last = first + item.axis[axis].requested_size;
        if (first < start || first > end || last < start || last > end)
            return false;
    }
    return true;
}

// For a tab deck, the item must sit on one of the cards of that very deck. For other regions, item
// and region must share a card, or both have none.
bool pi_item_same_card(const PlacementItem &region, const PlacementItem &item)
{
    TabCard *card = obj_card(item.object);
    PiGraph *graph = pi_graph_of(static_cast<SmArea *>(region.object));
    if (graph && graph->style == PI_GRAPH_TAB_DECK)
        return card && card->deck && card->deck->area == region.object;
    return card == obj_card(region.object);
}

// Tests an item against the container first, then against the regions copied so far. The form's
// context has no region and so takes whatever its own regions do not claim. The second test relies
// on regions standing before other items in the collection: when an ordinary item comes up, the
// regions that could claim it are already copied.
bool pi_item_belongs_one(const PlacementContext *context, const PlacementItem &item)
{
    if (context->region && (!pi_region_contains(*context->container, item) || !pi_item_same_card(*context->container, item)))
        return false;
    for (int i = 0; i < context->item_count; i++) {
        const PlacementItem &copied = context->items[i];
        // A region contains itself, so its own copy must not count as a claim on it.
        if (is_region(copied) && copied.object != item.object && pi_region_contains(copied, item))
            return false;
    }
    return true;
}

// All four sides of a split box must belong.
bool pi_item_belongs(const PlacementContext *context, const PlacementItem *item)
{
    for (int i = 0; i < run_length(*item); i++)
        if (!pi_item_belongs_one(context, item[i]))
            return false;
    return true;
}

struct Policy {
    // A value of -1 asks for the default, which pi_layout_place fills in.
    int min_space[2];
    int region_margin[2];
    // A letter code per axis: 'D' lets a negative shift reduce the container's size, 'P' turns off
    // the resolve switch of the position algorithm.
    int shrink[2];
};

Policy policy_of(const PlacementContext *context)
{
    Policy policy{};
    if (context->region) {
        const PiGraph *graph = pi_graph_of(context->region);
        policy = Policy{{graph->min_horiz_space, graph->min_vert_space},
                        {graph->region_margin_h, graph->region_margin_v},
                        {graph->shrink_h, graph->shrink_v}};
    } else {
        const PiForm *form = context->form;
        policy = Policy{{form->min_horiz_space, form->min_vert_space},
                        {form->region_margin_h, form->region_margin_v},
                        {form->shrink_h, form->shrink_v}};
    }
    // A negative margin counts as 0 and an unset shrink code as 'D', so the code further on needs
    // no test for either.
    for (int axis = 0; axis < 2; axis++) {
        policy.region_margin[axis] = std::max(policy.region_margin[axis], 0);
        if (policy.shrink[axis] == 0)
            policy.shrink[axis] = 'D';
    }
    return policy;
}

const PlacementContext *outermost(const PlacementContext *context)
{
    while (context->parent)
        context = context->parent;
    return context;
}

// Prepares a container's items for the position algorithm: turns their requested positions from
// screen coordinates into coordinates of the container's content, and measures the room available
// and the smallest gap at each edge. pi_layout_extent depends on the overflow and mingap values
// left here.
void pi_layout_margins(PlacementContext *context, PositionParams *params)
{
    for (int axis = 0; axis < 2; axis++) {
        const PlacementAxis &box = context->container->axis[axis];
        int start_overflow = 0, end_overflow = 0;
        for (int i = 0; i < context->item_count; i++) {
            PlacementAxis &a = context->items[i].axis[axis];
            a.requested_position = static_cast<std::int16_t>(a.requested_position - box.requested_position);
            // An item that reaches into the border strip shows that the border was not kept free
            // on that side. The side is marked as overflowing and its margin is then left out of
            // all further sums.
            if (a.requested_position < context->margin[axis][0])
                start_overflow = 1;
            if (a.requested_position + a.requested_size > box.requested_size - context->margin[axis][1])
                end_overflow = 1;
        }
        context->overflow[axis][0] = start_overflow;
        context->overflow[axis][1] = end_overflow;
        // The margin comes off for all items or for none, so their distances to each other stay
        // the same.
        if (!start_overflow)
            for (int i = 0; i < context->item_count; i++) {
                PlacementAxis &a = context->items[i].axis[axis];
                a.requested_position = static_cast<std::int16_t>(a.requested_position - context->margin[axis][0]);
            }
        // With a size of 200 and margins of 8, the room is 184; if one side overflows it is 192.
        int available = box.requested_size;
        for (int side = 0; side < 2; side++)
            if (!context->overflow[axis][side])
                available -= context->margin[axis][side];
        params->available[axis] = static_cast<std::int16_t>(available);
        // In a container without items both gaps keep this starting value.
        int gap_start = 0x7fff, gap_end = 0x7fff;
        for (int i = 0; i < context->item_count; i++) {
            const PlacementAxis &a = context->items[i].axis[axis];
            gap_start = std::min<int>(gap_start, a.requested_position);
            gap_end = std::min(gap_end, available - (a.requested_position + a.requested_size));
        }
        context->mingap[axis][0] = gap_start;
        context->mingap[axis][1] = gap_end;
    }
}

// Turns the result of pi_position_run into the container's final size and the items' final places
// in it. It works on each axis alone: find the far end of the items, scale the old size to the new
// cell, raise it to what the items need, then spread the spare room. Positions stay relative to
// the container; the apply functions make them absolute.
void pi_layout_extent(PlacementContext *context, const Policy &policy, const PositionParams &params,
                   PiPositionMode position, PiSizeMode size)
{
    PiForm *form = context->form;
    // The nested contexts now belong to the regions' items in this context's array.
    for (int i = 0; i < context->item_count; i++)
        if (is_region(context->items[i]))
            if (auto found = run.nested.find(static_cast<SmArea *>(context->items[i].object)); found != run.nested.end())
                found->second->container = &context->items[i];
    // The context without a parent is the form's own.
    const bool own = context->parent == nullptr;
    const bool stretched = (form->state & PI_FORM_STRETCHED) != 0;
    for (int axis = 0; axis < 2; axis++) {
        PlacementAxis &box = context->container->axis[axis];
        long long far = 0;
        for (int i = 0; i < context->item_count; i++) {
            const PlacementAxis &a = context->items[i].axis[axis];
            far = std::max<long long>(far, static_cast<long long>(a.computed_position) + a.computed_size);
            // Both positions are still content coordinates here. Once the offset is added below
            // they can no longer be compared.
            if (a.computed_position != a.requested_position)
                context->changed = 1;
        }
        // The room kept after the last item is the region margin, or end_room where that is
        // smaller.
        far += std::min<int>(params.end_room[axis], policy.region_margin[axis]);
        int shift = params.shift[axis];
        // Under other codes than 'D' a container may grow by the shift but not lose size through
        // it.
        if (policy.shrink[axis] != 'D' && shift < 0)
            shift = 0;
        int margin_sum = 0, extra_sum = 0;
        for (int side = 0; side < 2; side++) {
            context->fit[axis][side] = 0;
            if (context->overflow[axis][side])
                continue;
            margin_sum += context->margin[axis][side];
            extra_sum += context->extra[axis][side];
            // An item that touched the edge in the cell grid gets some pixels of distance, limited
            // by the region margin. This happens just on the way from cells to pixels.
            if (size == PiSizeMode::pixels && position == PiPositionMode::cells && context->mingap[axis][side] == 0) {
                context->fit[axis][side] = std::min(margin_sum, policy.region_margin[axis]);
                extra_sum += context->fit[axis][side];
            }
        }
        // New cell over old cell: from 8 to 10 pixels gives 1.25, from 8 pixels to cells gives
        // 0.125.
        const double ratio = static_cast<double>(params.new_cell[axis]) / params.old_cell[axis];
        // If the border takes the same room before and after, the whole size is scaled: 200 at
        // 1.25 gives 250 plus the shift. Otherwise the old border is removed first and the new one
        // added unscaled: with margins of 16 and extras of 4, 184 * 1.25 + 4 gives 234 plus the
        // shift. When scaling down, the shift is divided by the ratio first, so that it enters the
        // rounding but still counts in full.
        long long measured;
        if (margin_sum == extra_sum)
            measured = static_cast<long long>(std::floor(box.requested_size * ratio)) + shift;
        else if (ratio < 1)
            measured = static_cast<long long>(std::floor((shift / ratio + box.requested_size - margin_sum) * ratio)) +
                       extra_sum;
        else
            measured = static_cast<long long>(std::floor((box.requested_size - margin_sum) * ratio)) + extra_sum + shift;
        // The items and the border must fit whatever the scaled size says, and the size is at
        // least 1.
        long long minimum = far + extra_sum;
        if (minimum < 2)
            minimum = 1;
        // A size requested for the window was put into computed_size by pi_layout_init. It
        // replaces the measured size and can still be raised to the minimum.
        const bool keeps_pending = own && size == PiSizeMode::pixels && form->requested_height != 0;
        if (!keeps_pending)
            box.computed_size = static_cast<std::int32_t>(measured);
        box.computed_size = static_cast<std::int32_t>(std::max<long long>(box.computed_size, minimum));
        const long long inner = box.computed_size - extra_sum;
        // Where the content begins: after the border and the fitted margin, or at the very edge on
        // an overflowing side.
        const int start = context->overflow[axis][0] ? 0 : context->extra[axis][0] + context->fit[axis][0];
        long long least_position = 0, least_room = 0;
        for (int i = 0; i < context->item_count; i++) {
            const PlacementAxis &a = context->items[i].axis[axis];
            const long long room = inner - (static_cast<long long>(a.computed_position) + a.computed_size);
            least_position = i == 0 ? a.computed_position : std::min<long long>(least_position, a.computed_position);
            least_room = i == 0 ? room : std::min(least_room, room);
        }
        // Spare room is shared out in the proportion of the old gaps. With old gaps of 10 and 30,
        // a least position of 5 and a least room of 35, the 40 spare units split into 10 and 30;
        // with start at 2 the offset is 10 + 2 - 5 = 7, and the first item lands at 12. Without
        // old gaps the items move up to the start.
        const long long g0 = std::max(context->mingap[axis][0], 0), g1 = std::max(context->mingap[axis][1], 0);
        long long offset = g0 + g1 == 0 ? 0 : (least_position + least_room) * g0 / (g0 + g1);
        offset += start - least_position;
        // In a stretched form the positions from the algorithm stand as they are, moved just past
        // the border.
        if (stretched)
            offset = start;
        for (int i = 0; i < context->item_count; i++)
            context->items[i].axis[axis].computed_position += static_cast<std::int32_t>(offset);
        // The form's margins are recorded from its first layout to pixels and kept from then on.
        if (own && size == PiSizeMode::pixels && !(form->state & PI_FORM_MARGINS_KEPT)) {
            std::uint16_t *recorded = axis == 0 ? form->margin_h : form->margin_v;
            // Starts from the full size and shrinks to the nearest item: in a box of 300 with
            // items from 12 to 280 the margins become 12 and 20. Without items both stay at the
            // full size.
            recorded[0] = recorded[1] = static_cast<std::uint16_t>(box.computed_size);
            for (int i = 0; i < context->item_count; i++) {
                const PlacementAxis &a = context->items[i].axis[axis];
                if (a.computed_position < recorded[0])
                    recorded[0] = static_cast<std::uint16_t>(a.computed_position);
                const long long end = box.computed_size - (static_cast<long long>(a.computed_position) + a.computed_size);
                if (end < recorded[1])
                    recorded[1] = static_cast<std::uint16_t>(end);
            }
        }
        // Takes back the margin that pi_layout_margins subtracted, so requested positions count
        // from the container's outer edge again.
        if (!context->overflow[axis][0])
            for (int i = 0; i < context->item_count; i++) {
                PlacementAxis &a = context->items[i].axis[axis];
                a.requested_position = static_cast<std::int16_t>(a.requested_position + context->margin[axis][0]);
            }
    }
    // Set after the loop: inside it, the flag would stop the vertical margins from being recorded.
    if (own && size == PiSizeMode::pixels)
        form->state |= PI_FORM_MARGINS_KEPT;
}

bool pi_region_is_collapsed(SmArea *area)
{
    // A collapsed region (hidden state 2) keeps no border cells.
    return sm_area_hidden(area, -1) == 2;
}

// Lays out one region, and through pi_layout_place the regions in it, before the parent copies the
// item; the copy then carries the region's computed size. Returns 0 when the region is already
// taken or memory ran out, and the parent then leaves the item out.
int pi_region_place(SmArea *area, PlacementContext *parent, PlacementItem *item, PiPositionMode position, PiSizeMode size)
{
    if (run.nested.count(area))
        return 0;
    auto *nested = new (std::nothrow) PlacementContext{};
    if (!nested)
        return 0;
    // Registered before the recursion. The region passes the containment test for its own context
    // and would otherwise be laid out inside itself without end.
    run.nested[area] = nested;
    nested->form = parent->form;
    nested->parent = parent;
    // For now this points into the collection; pi_layout_extent of the parent moves it to the
    // parent's copy.
    nested->container = item;
    nested->region = area;
    PiGeometryRecord geometry{};
    geometry.object = pi_graph_of(area);
    const int borders[2][2] = {{0, 0}, {0, 0}};
    int border[2][2];
    std::copy(&borders[0][0], &borders[0][0] + 4, &border[0][0]);
    // If the driver gives no geometry, the border stays at 0 pixels.
    if (pi_driver_call(PI_OP_GRAPH_GEOMETRY, 0, &geometry) == 0) {
        border[0][0] = geometry.margin_left;
        border[0][1] = geometry.margin_right;
        border[1][0] = geometry.margin_top;
        border[1][1] = geometry.margin_bottom;
    }
    std::uint16_t cell[2] = {1, 1};
    pi_form_cell_size(parent->form, &cell[0], &cell[1]);
    const bool collapsed = pi_region_is_collapsed(area);
    for (int axis = 0; axis < 2; axis++)
        for (int side = 0; side < 2; side++) {
            // The margin is the border as the request holds it, the extra the border as the result
            // will: pixels of the real border on a pixel side, one cell on a cell side. A
            // collapsed region gets no extra in cells.
            nested->margin[axis][side] = position == PiPositionMode::pixels ? border[axis][side] : cell[axis];
            nested->extra[axis][side] = size == PiSizeMode::pixels ? border[axis][side] : (collapsed ? 0 : 1);
        }
    pi_layout_place(nested, position, size);
    // Passed up level by level, so a change deep in a nested region reaches the form's context.
    if (nested->changed)
        parent->changed = 1;
    return 1;
}

bool pending_window_height(const PiForm *form) { return form->requested_height != 0; }

std::string text_of_int(int value)
{
    // Large enough for the longest 32-bit value, eleven characters with its sign, and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

} // namespace

void pi_attr_write_int(void *object, int item, int value) { pi_flag_set(object, item, 1, text_of_int(value).c_str()); }

// Stores a pixel size as a number of cells with two decimals: 100 pixels at a cell width of 8
// become "12.50". Axis 0 divides by the cell width, axis 1 by the height.
void pi_attr_write_grid(PiForm *form, void *object, int item, int pixels, int axis)
{
    const char *current = pi_flag_get(static_cast<SmObjHead *>(object)->ext, item, nullptr);
    if (current && pi_measure_pixels(form, current, axis) == pixels)
        return; // the text already says it, in its own unit
    std::uint16_t cell[2] = {1, 1};
    pi_form_cell_size(form, &cell[0], &cell[1]);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(pixels) / std::max<int>(cell[axis], 1));
    pi_flag_set(object, item, 1, text);
}

// Sets up the form's context and its container for a run from pixels or cells to pixels or cells.
// Both records are overwritten, so a context used before must go through pi_layout_free first or
// its items are lost.
int pi_layout_init(PiForm *form, int from_pixels, int to_pixels, PlacementContext *context, PlacementItem *container)
{
    *context = PlacementContext{};
    context->form = form;
    context->container = container;
    SmScreen *screen = form->screen;
    const bool border = screen && !pi_screen_display_bit7_clear(screen);
    // Same pairing as in pi_region_place, except that the form's border takes no room on a pixel
    // side. In the request it is one cell measured in pixels, in a cell result it is the number 1.
    for (int side = 0; side < 2; side++) {
        context->margin[0][side] = !from_pixels && border ? form->cell_width : 0;
        context->margin[1][side] = !from_pixels && border ? form->cell_height : 0;
        context->extra[0][side] = context->extra[1][side] = !to_pixels && border ? 1 : 0;
    }
    *container = PlacementItem{};
    container->kind = PI_ITEM_REGION;
    // A stored cell that cannot be one is taken from the current cell, each dimension on its
    // own: a width of 0 would reach the position algorithm as a divisor.
    if (form->stored_cell_height == kNeverSet || form->stored_cell_height < 2) {
        form->stored_cell_width = form->cell_width;
        form->stored_cell_height = form->cell_height;
    }
    if (form->stored_cell_width == 0 || form->stored_cell_width == kNeverSet)
        form->stored_cell_width = form->cell_width;
    const int columns = screen ? screen->cols : 0, lines = screen ? screen->rows : 0;
    // A form that already has a size starts from it. Otherwise the size comes from the grid: 80
    // columns at a stored cell width of 8 give 640.
    if (from_pixels && form->form_height != kNeverSet) {
        container->axis[0].requested_size = static_cast<std::int16_t>(form->form_width);
        container->axis[1].requested_size = static_cast<std::int16_t>(form->form_height);
    } else {
        container->axis[0].requested_size = static_cast<std::int16_t>(columns * form->stored_cell_width);
        container->axis[1].requested_size = static_cast<std::int16_t>(lines * form->stored_cell_height);
    }
    // A requested window size has a meaning for a layout from pixels; one from cells discards it.
    if (!from_pixels)
        form->requested_width = form->requested_height = 0;
    // If one dimension was requested, the other is filled from the form, so later code can test
    // the height alone.
    if (form->requested_height && !form->requested_width)
        form->requested_width = form->form_width;
    if (form->requested_width && !form->requested_height)
        form->requested_height = form->form_height;
    // Stored as the computed size already now; pi_layout_extent keeps it while requested_height is
    // set.
    if (form->requested_height && to_pixels) {
        container->axis[0].computed_size = form->requested_width;
        container->axis[1].computed_size = form->requested_height;
    } else {
        container->axis[0].computed_size = container->axis[0].requested_size;
        container->axis[1].computed_size = container->axis[1].requested_size;
    }
    return 0;
}

// Gathers the screen's items, regions first. Returns 1 when the collector reports a changed grid,
// 0 when not, and -1 when memory ran out.
int pi_layout_collect(PiForm *form, PiPositionMode position, PiSizeMode size, std::vector<PlacementItem> *items)
{
    try {
        PiCollector collector{};
        pi_collect_grid_of(form, &collector.grid);
        collector.position_mode = position;
        collector.size_mode = size;
        collector.items.reserve(form->screen->element_count + 16);
        screen_walk_objects(form->screen, pi_item_collect, &collector);
        std::vector<PlacementItem> regions, others;
        for (const PlacementItem &item : collector.items)
            (is_region(item) ? regions : others).push_back(item);
        std::stable_sort(regions.begin(), regions.end(), pi_region_order);
        // The order matters: pi_item_belongs_one recognises items claimed by a region because the
        // regions were copied earlier.
        items->assign(regions.begin(), regions.end());
        items->insert(items->end(), others.begin(), others.end());
        if (collector.grid.changed)
            return 1;
        return 0;
    } catch (const std::bad_alloc &) {
        // A partly filled list is dropped, so the caller gets all items or none.
        items->clear();
        return -1;
    }
}

// Runs one container: copy the items that belong to it, lay out its regions on the way, then
// margins, positions and extent. It calls itself through pi_region_place, so inner regions are
// finished before the container around them is measured. Returns -1 when memory for the collection
// or the copies runs out.
int pi_layout_place(PlacementContext *context, PiPositionMode position, PiSizeMode size)
{
    PiForm *form = context->form;
    const Policy policy = policy_of(context);
    PositionParams params{};
    std::uint16_t cell[2] = {1, 1};
    pi_form_cell_size(form, &cell[0], &cell[1]);
    const std::uint16_t stored[2] = {form->stored_cell_width, form->stored_cell_height};
    for (int axis = 0; axis < 2; axis++) {
        // Stored pixel positions were made with the stored cell, positions from the grid use the
        // current one. The lower limit of 1 matters because the size ratio divides by this value.
        params.old_cell[axis] = std::max<std::uint16_t>(position == PiPositionMode::pixels ? stored[axis] : cell[axis], 1);
        // A result in cells is a pixel size divided by the old cell, hence 1: 640 pixels at a cell
        // of 8 become 80.
        params.new_cell[axis] = size == PiSizeMode::pixels ? std::max<std::uint16_t>(cell[axis], 1) : 1;
        params.region_margin[axis] = static_cast<std::int16_t>(policy.region_margin[axis]);
        params.resolve[axis] = policy.shrink[axis] != 'P';
    }
    // The default spacing is one new cell between columns and nothing between lines.
    params.min_spacing[0] = static_cast<std::int16_t>(policy.min_space[0] == -1 ? params.new_cell[0] : policy.min_space[0]);
    params.min_spacing[1] = static_cast<std::int16_t>(policy.min_space[1] == -1 ? 0 : policy.min_space[1]);
    // Regions look at the outermost container as well, so the whole form follows the same rule on
    // an axis that grew beyond its requested size.
    if (form->state & PI_FORM_STRETCHED) {
        const PlacementItem *top = outermost(context)->container;
        for (int axis = 0; axis < 2; axis++)
            if (top->axis[axis].computed_size > top->axis[axis].requested_size)
                params.min_spacing[axis] = 0x7fff;
    }
    const bool own = context->parent == nullptr;
    // The regions' contexts work on the collection that the form's context gathered.
    if (own) {
        const int collected = pi_layout_collect(form, position, size, &run.collected);
        if (collected < 0)
            return -1;
        context->changed = collected;
    }
    std::vector<PlacementItem> &all = run.collected;
    // Count first, so that the context's array is allocated once.
    int count = 0;
    // No region has been copied yet, so items that a region will claim are counted too. The count
    // is an upper limit, not the final number.
    for (size_t i = 0; i < all.size(); i += run_length(all[i]))
        if (pi_item_belongs(context, &all[i]))
            count += run_length(all[i]);
    context->items = count ? new (std::nothrow) PlacementItem[count] : nullptr;
    if (count && !context->items) {
        // The collection belongs to the form's context; a nested one leaves it for the contexts
        // above, which are still reading it.
        if (own)
            all.clear();
        return -1;
    }
    context->item_count = 0;
    for (size_t i = 0; i < all.size(); i += run_length(all[i])) {
        if (!pi_item_belongs(context, &all[i]))
            continue;
        // Passes over the region whose context this is, as well as regions placed before, since
        // they are already registered.
        if (is_region(all[i]) &&
            !pi_region_place(static_cast<SmArea *>(all[i].object), context, &all[i], position, size))
            continue;
        // A run is copied whole and after any nested layout, so a region's copy has its new size.
        for (int k = 0; k < run_length(all[i]) && context->item_count < count; k++)
            context->items[context->item_count++] = all[i + k];
    }
    // The regions' containers still point into the collection here. Nothing may read through them
    // until pi_layout_extent has set them to the copies.
    if (own)
        all.clear();
    // The index counts within this context's array, not within the collection.
    for (int i = 0; i < context->item_count; i++)
        context->items[i].index = static_cast<std::int16_t>(i);
    // The three steps build on each other: the margins give the algorithm its coordinates and
    // room, and the extent needs its results.
    pi_layout_margins(context, &params);
    params.item_count = static_cast<std::int16_t>(context->item_count);
    params.items = context->items;
    pi_position_run(&params);
    pi_layout_extent(context, policy, params, position, size);
    return 0;
}

// Frees a context's items and, going down, the contexts of its regions. The context record itself
// stays with the caller. A context that was set up but not placed may be passed too: it has no
// items.
void pi_layout_free(PlacementContext *context)
{
    for (int i = 0; i < context->item_count; i++) {
        if (!is_region(context->items[i]))
            continue;
        auto found = run.nested.find(static_cast<SmArea *>(context->items[i].object));
        if (found == run.nested.end())
            continue;
        PlacementContext *nested = found->second;
        // The entry leaves the map before its context is deleted, so no lookup can find a freed
        // one.
        run.nested.erase(found);
        pi_layout_free(nested);
        delete nested;
    }
    delete[] context->items;
    context->items = nullptr;
    context->item_count = 0;
    // Regions laid out but left out of every copy (memory ran out) go with the form's context.
    if (!context->parent) {
        for (auto &entry : run.nested) {
            pi_layout_free(entry.second);
            delete entry.second;
        }
        run.nested.clear();
    }
}

// Hands each item, or the first of each split box, to the apply function. It runs once per layout,
// because the apply functions turn positions absolute in place and a second pass would add the
// container's position again.
void pi_layout_walk(PlacementContext *context, PiItemApply apply)
{
    for (int i = 0; i < context->item_count; i += run_length(context->items[i]))
        apply(context, &context->items[i]);
    // The positions written now belong to the current cell; the next layout from pixels uses this
    // as its old cell.
    context->form->stored_cell_width = context->form->cell_width;
    context->form->stored_cell_height = context->form->cell_height;
}

PlacementItem *pi_item_box_join(const PlacementItem *first)
{
    // One shared record: the result holds until the next call, so callers read it at once.
    static PlacementItem box;
    box = first[0];
    box.kind = PI_ITEM_BOX;
    // Sides: top, bottom, left, right. Axis 0 from the vertical sides, axis 1 from the
    // horizontal ones.
    const PlacementItem &top = first[0], &bottom = first[1], &left = first[2], &right = first[3];
    box.axis[0].computed_position = left.axis[0].computed_position;
    // From the start of the left side to the end of the right one: left at 10 and right at 90 with
    // size 2 give a width of 82.
    box.axis[0].computed_size = right.axis[0].computed_position + right.axis[0].computed_size - left.axis[0].computed_position;
    box.axis[1].computed_position = top.axis[1].computed_position;
    box.axis[1].computed_size = bottom.axis[1].computed_position + bottom.axis[1].computed_size - top.axis[1].computed_position;
    return &box;
}

namespace {

// Gives null for items that are not regions, which covers the sides of a split box.
PlacementContext *nested_of(const PlacementItem *item)
{
    if (!is_region(*item))
        return nullptr;
    auto found = run.nested.find(static_cast<SmArea *>(item->object));
    return found == run.nested.end() ? nullptr : found->second;
}

// Adds the container's position in place. A region must pass through here before its contents are
// walked, because their container is this same item.
void make_absolute(PlacementContext *context, PlacementItem *item, int count)
{
    for (int k = 0; k < count; k++)
        for (int axis = 0; axis < 2; axis++)
            item[k].axis[axis].computed_position += context->container->axis[axis].computed_position;
}

} // namespace

void pi_item_apply_pixels(PlacementContext *context, PlacementItem *item)
{
    const int count = run_length(*item);
    // Must come before the nested walk below, which builds on the region's absolute position.
    make_absolute(context, item, count);
    const PlacementItem *placed = count == 4 ? pi_item_box_join(item) : item;
    const int x = placed->axis[0].computed_position, y = placed->axis[1].computed_position;
    const int width = placed->axis[0].computed_size, height = placed->axis[1].computed_size;
    switch (placed->kind) {
    case PI_ITEM_WIDGET: {
        auto *widget = static_cast<SmWidget *>(placed->object);
        if (PiArray *array = pi_widget_array(widget)) {
            // The override gets the same value as the position, and attribute items 41 and 42
            // repeat both as text.
            array->x = array->x_override = static_cast<std::int16_t>(x);
            array->y = array->y_override = static_cast<std::int16_t>(y);
            pi_attr_write_int(widget, 41, x);
            pi_attr_write_int(widget, 42, y);
        }
        return;
    }
    case PI_ITEM_LABEL: {
        auto *label = static_cast<SmLabel *>(placed->object);
        if (PiLabel *record = pi_label_of(label)) {
            record->x = record->x_override = static_cast<std::int16_t>(x);
            record->y = record->y_override = static_cast<std::int16_t>(y);
            pi_attr_write_int(label, 41, x);
            pi_attr_write_int(label, 42, y);
        }
        return;
    }
    // Regions and joined split boxes end here.
    default: {
        auto *area = static_cast<SmArea *>(placed->object);
        PiGraph *graph = pi_graph_of(area);
        if (!graph)
            return;
        if (PlacementContext *nested = nested_of(item))
            pi_layout_walk(nested, pi_item_apply_pixels);
        graph->x = graph->x_override = static_cast<std::int16_t>(x);
        graph->y = graph->y_override = static_cast<std::int16_t>(y);
        pi_attr_write_int(area, 41, x);
        pi_attr_write_int(area, 42, y);
        if (graph->style != PI_GRAPH_GRID) {
            // The second corner lies on the last pixel: a start of 10 and a width of 50 give 59.
            // Grids get no second corner.
            graph->x2 = graph->x2_override = static_cast<std::int16_t>(x + width - 1);
            graph->y2 = graph->y2_override = static_cast<std::int16_t>(y + height - 1);
            pi_attr_write_int(area, 47, x + width - 1);
            pi_attr_write_int(area, 46, y + height - 1);
        }
        return;
    }
    }
}

void pi_item_apply_cells(PlacementContext *context, PlacementItem *item)
{
    const int count = run_length(*item);
    make_absolute(context, item, count);
    for (int k = 0; k < count; k++)
        for (int axis = 0; axis < 2; axis++) {
            PlacementAxis &a = item[k].axis[axis];
            // Sizes and end positions are held to 254: an item at 250 with size 10 moves back to
            // 244. The values change in place, so the contents of a region follow its limited
            // position.
            a.computed_size = std::min(a.computed_size, 254);
            if (a.computed_position + a.computed_size > 254)
                a.computed_position -= a.computed_position + a.computed_size - 254;
            a.computed_position = std::max(a.computed_position, 0);
        }
    const PlacementItem *placed = count == 4 ? pi_item_box_join(item) : item;
    const int x = placed->axis[0].computed_position, y = placed->axis[1].computed_position;
    const int width = placed->axis[0].computed_size, height = placed->axis[1].computed_size;
    void *object = placed->object;
    switch (placed->kind) {
    case PI_ITEM_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        PiArray *array = pi_widget_array(widget);
        if (!array || !widget->first)
            return;
        // Outside the editor a widget is written back just when its position was given, and the
        // flag is used up by that.
        if (!run.editor && !(array->flags & PI_ARRAY_POSITION_GIVEN))
            return;
        array->flags &= ~PI_ARRAY_POSITION_GIVEN;
        int line_offset = 0, column_offset = 0;
        const int kind = qi_widget_kind(widget);
        if (kind != PI_KIND_LIST_BOX && kind != PI_KIND_MULTILINE_TEXT) {
            const ElemBounds bounds = sm_fld_bounds(widget);
            line_offset = widget->first->row - bounds.first_row;
            column_offset = widget->first->col - bounds.first_col;
            // The distance between elements is judged by the first two; the same column means the
            // array runs downwards.
            if (widget->element_count > 1) {
                std::uint16_t cell[2] = {1, 1};
                pi_form_cell_size(context->form, &cell[0], &cell[1]);
                const SmElement &first = widget->first[0], &second = widget->first[1];
                if (first.col == second.col) {
                    // A row step counts the element's own line: a spacing of 32 pixels at a cell
                    // height of 16 gives a step of 3.
                    const int step = array->spacing / std::max<int>(cell[1], 1) + 1;
                    if (second.row - first.row != step)
                        fset_widget(widget, FD_VOFF, step);
                } else {
                    // The horizontal gap starts behind the element's length: 24 pixels at a cell
                    // width of 8 give 3.
                    const int gap = array->spacing / std::max<int>(cell[0], 1);
                    if (second.col - first.col - widget->length != gap)
                        fset_widget(widget, FD_HOFF, gap);
                }
            }
        }
        if (widget->first->row != y - line_offset || widget->first->col != x - column_offset) {
            fset_widget(widget, FD_LINE, y - line_offset);
            fset_widget(widget, FD_COLM, x - column_offset);
            // Tells pi_layout_to_cells that the fields need sorting again.
            run.moved = true;
        }
        break;
    }
    case PI_ITEM_LABEL:
        if (run.editor)
            sm_label_move(static_cast<SmLabel *>(object), y, x);
        break;
    default:
        // The contents are walked outside the editor too: the region stays where it is then, but
        // widgets in it may have to move.
        if (PlacementContext *nested = nested_of(item))
            pi_layout_walk(nested, pi_item_apply_cells);
        if (run.editor) {
            sm_area_move(static_cast<SmArea *>(object), y, x);
            sm_area_resize(static_cast<SmArea *>(object), height, width);
        }
        break;
    }
    if (run.editor) {
        int keep = 0;
        pi_flag_get(static_cast<SmObjHead *>(object)->ext, 159, &keep);
        // An object whose item 159 is above zero also gets its size in cells recorded, as items 68
        // and 69.
        if (keep > 0) {
            pi_attr_write_int(object, 68, height);
            pi_attr_write_int(object, 69, width);
        }
    }
}

// Writes a pixel layout back to the cell grid. The context must have been set up by pi_layout_init
// from pixels to cells.
void pi_layout_to_cells(SmScreen *screen, PlacementContext *context)
{
    run.moved = false;
    pi_layout_place(context, PiPositionMode::pixels, PiSizeMode::cells);
    pi_layout_walk(context, pi_item_apply_cells);
    const int columns = std::min(context->container->axis[0].computed_size, 254);
    const int lines = std::min(context->container->axis[1].computed_size, 254);
    // The editor also resizes the screen, within 1 and 254 cells each way.
    if (run.editor)
        pi_screen_call_current(screen, std::max(lines, 1), std::max(columns, 1));
    // Fields that moved take the field numbers of their new places.
    if (run.moved || run.editor)
        screen_sort_fields(screen);
}

// Sets the size of the form's contents in the form, in the screen's attributes and in the driver,
// then registers the form so that its window gets placed.
int pi_form_set_size(PiForm *form, int width, int height)
{
    form->form_width = static_cast<std::uint16_t>(width);
    form->form_height = static_cast<std::uint16_t>(height);
    if (form->screen) {
        pi_attr_write_grid(form, form->screen, 14, width, 0);
        pi_attr_write_grid(form, form->screen, 13, height, 1);
    }
    // The new size goes to the driver between the two PI_OP_FORM_WIDGETS_PLACED calls, 0 before
    // and 1 after; keep the three in this order.
    pi_driver_call(PI_OP_FORM_WIDGETS_PLACED, 0, form);
    PiPairRecord size{form, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    pi_driver_call(PI_OP_FORM_SET_STORED_SIZE, 0, &size);
    pi_driver_call(PI_OP_FORM_WIDGETS_PLACED, 1, form);
    form->pending |= PI_FORM_PENDING_PLACEMENT;
    return pi_reg_add(form, PI_REG_PLACE);
}

// Sets the window's size after the driver has fitted it. A dialog for which the message box query
// answers 0 uses the size stored in the driver instead of the one passed in; if that cannot be
// read, the passed size stands.
int pi_form_set_window_size(PiForm *form, int width, int height)
{
    const bool fit = pi_form_is_dialog(form) && pi_driver_call(PI_OP_MSGBOX_QUERY, 0, form) == 0;
    if (fit) {
        PiPairRecord stored{form, 0, 0};
        if (pi_driver_call(PI_OP_FORM_STORED_SIZE, 0, &stored) == 0) {
            width = stored.x;
            height = stored.y;
        }
    }
    PiFitRecord request{form, 0, 0, width, height};
    pi_driver_call(PI_OP_FORM_FIT_SIZE, 0, &request);
    // The driver writes the fitted size into the request record, so the values come from there and
    // not from the parameters.
    form->window_width = static_cast<std::uint16_t>(request.width);
    form->window_height = static_cast<std::uint16_t>(request.height);
    if (form->screen) {
        std::uint16_t cell[2] = {1, 1};
        pi_form_cell_size(form, &cell[0], &cell[1]);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(request.width) / std::max<int>(cell[0], 1));
        pi_flag_set(form->screen, 24, 1, text);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(request.height) / std::max<int>(cell[1], 1));
        pi_flag_set(form->screen, 25, 1, text);
    }
    // Such a dialog is not registered for placement by this function.
    if (fit)
        return 0;
    form->pending |= PI_FORM_PENDING_PLACEMENT;
    return pi_reg_add(form, PI_REG_PLACE);
}

// Acts on the pending mark that the two size functions set and then removes it, so several size
// changes lead to one placement.
void pi_form_place_window(PiForm *form)
{
    if (!form || !(form->pending & PI_FORM_PENDING_PLACEMENT))
        return;
    pi_driver_call(PI_OP_FORM_PLACE, 0, form);
    form->pending &= ~PI_FORM_PENDING_PLACEMENT;
}

// Lays out a form: places its widgets in pixels, derives the form and window sizes, and writes the
// positions back to cells where needed. Returns -2 without a screen or window, 1 when the last
// layout run reported a change, and otherwise the result of placing.
int pi_form_layout(PiForm *form)
{
    SmScreen *screen = form ? form->screen : nullptr;
    if (!screen || pi_driver_call(PI_OP_FORM_HAS_WINDOW, 0, form) == 0)
        return -2;
    run.editor = pi_screen_in_editor(screen) != 0;
    const bool report = sm_rw_ctrl(RW_OP_REPORT_SCREEN, 0, screen, 0) != 0;
    // Read before the screen is marked as laid out below; it decides whether positions come from
    // pixels or from cells.
    const bool laid_out = pi_screen_is_laid_out(screen) != 0;
    screen_walk_objects(screen, pi_array_pitch_align, nullptr);
    PlacementContext context;
    PlacementItem container;
    pi_layout_init(form, laid_out, 1, &context, &container);
    int result = 0;
    bool placed = false;
    // Here the existing positions are taken as they are and the algorithm is skipped. Setting
    // changed still lets the write-back further down happen.
    if (((form->state & PI_FORM_SIZE_FROM_ATTRS) && laid_out) || report) {
        context.changed = 1;
    } else {
        result = pi_layout_place(&context, laid_out ? PiPositionMode::pixels : PiPositionMode::cells, PiSizeMode::pixels);
        if (result == 0) {
            placed = true;
            pi_layout_walk(&context, pi_item_apply_pixels);
        }
    }
    form->state |= PI_FORM_SIZE_FROM_ATTRS;
    pi_form_place_widgets(form);
    int width = container.axis[0].computed_size, height = container.axis[1].computed_size;
    int extent_width = 0, extent_height = 0;
    // Without a run, the container holds just the starting size, so it is enlarged to cover what
    // the form shows.
    if (!placed && pi_form_extent(form, &extent_width, &extent_height) == 0) {
        width = std::max(width, extent_width);
        height = std::max(height, extent_height);
    }
    if (!(form->state & PI_FORM_KEEP_SIZE_ONCE))
        pi_form_set_size(form, width, height);
    if (laid_out && (form->window_height || pending_window_height(form))) {
        if (pending_window_height(form)) {
            form->window_width = form->requested_width;
            form->window_height = form->requested_height;
        }
        PiPairRecord client{form, 0, 0};
        if (pi_driver_call(PI_OP_FORM_CLIENT_SIZE, 0, &client) == 0) {
            const int cw = client.x, ch = client.y;
            // A window smaller than both the client area and the form first grows to the form,
            // then the client size limits it. With a window of 300, a client of 500 and a form of
            // 640 it ends at 500; with a client of 700 it ends at 640.
            if (form->window_width < cw && form->window_width < form->form_width)
                form->window_width = form->form_width;
            if (form->window_height < ch && form->window_height < form->form_height)
                form->window_height = form->form_height;
            if (cw && cw < form->form_width)
                form->window_width = static_cast<std::uint16_t>(cw);
            if (ch && ch < form->form_height)
                form->window_height = static_cast<std::uint16_t>(ch);
            if (ext_find(screen->head.ext, kPaneExtension)) {
                form->window_width = static_cast<std::uint16_t>(cw);
                form->window_height = static_cast<std::uint16_t>(ch);
            }
        }
        width = form->window_width;
        height = form->window_height;
    } else {
        const int columns = std::max<int>(screen->cols, 1), lines = std::max<int>(screen->rows, 1);
        // Without a known window size, the window shows the viewport's share of the form: 40 of 80
        // columns at a width of 640 give 320.
        width = static_cast<std::uint16_t>(width * (screen->view_last_col - screen->view_first_col + 1) / columns);
        height = static_cast<std::uint16_t>(height * (screen->view_last_row - screen->view_first_row + 1) / lines);
    }
    if (form->state & PI_FORM_STRETCHED) {
        // One pixel short is taken as rounding, so 639 for a form of 640 becomes 640.
        if (width == form->form_width - 1)
            width = form->form_width;
        if (height == form->form_height - 1)
            height = form->form_height;
        // The form shrinks to the window if its contents fit the smaller size.
        if ((width < form->form_width || height < form->form_height) && !(form->state & PI_FORM_KEEP_SIZE_ONCE) &&
            pi_form_extent(form, &extent_width, &extent_height) == 0 && extent_width <= width && extent_height < height)
            pi_form_set_size(form, width, height);
    }
    // The flag spares the form's and the window's size for one layout and is used up here.
    if (form->state & PI_FORM_KEEP_SIZE_ONCE)
        form->state &= ~PI_FORM_KEEP_SIZE_ONCE;
    else
        pi_form_set_window_size(form, width, height);
    pi_screen_mark_laid_out(screen);
    // The first layout of a screen came from cells, so there is nothing to write back. Later ones
    // are written back when something changed; outside the editor, a report screen or a nonzero
    // I_INXFORM prevents it.
    if ((!report || run.editor) && context.changed && laid_out && (run.editor || sm_inquire(I_INXFORM) == 0)) {
        // Must come before the new setup: pi_layout_init overwrites the context, and regions still
        // registered would be skipped by the second run.
        pi_layout_free(&context);
        pi_layout_init(form, 1, 0, &context, &container);
        pi_layout_to_cells(screen, &context);
    }
    // The requested size and the stretched state hold for one layout.
    form->requested_width = form->requested_height = 0;
    form->state &= ~PI_FORM_STRETCHED;
    const int changed = context.changed;
    pi_layout_free(&context);
    sm_screen_recolor(screen);
    return changed ? 1 : result;
}
