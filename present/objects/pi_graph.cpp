// Graphics objects and charts (see pi_graph.h).
//
// A refused window-layer record or window leaves the PiGraph hung, so that later updates still
// reach the driver; a chart whose window cannot be made is flagged and reported once.
#include "present/objects/pi_graph.h"

#include "manager/display/graph_kinds.h"
#include "manager/windows/sm_object_state.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "present/core/pi_units.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"

#include <string>

namespace {

// The largest value the 16-bit geometry fields hold. pixels_or clamps to it, so 40000 pixels is
// stored as 32767 and does not wrap to -25536.
constexpr std::int16_t kMaxPixels = 0x7fff;
// Answered by qi_graph_kind when the object's kind name is absent, empty or unknown to the lookup.
constexpr int kNoKind = 11;
constexpr int kEditLabel = 70;
constexpr int kEditKind = 88;
constexpr int kEdit56 = 56;
// Indices into PiForm::graph_lists. Objects are queued here only on these two lists, but removal
// sweeps the whole array.
constexpr int kCreateList = 0;
constexpr int kUpdateList = 1;

// Shared by all grids and read while one is measured, so a new value shows in a grid only at its
// next pi_graph_measure.
int default_row_margin = PI_ROW_MARGIN_NONE;
// Optional: with no reader set, a colour update on a record that has colours is taken as a real
// change.
PiGraphColourReader colour_reader;

// Goes by the form's state bit, not by its driver pointer; a null form counts as having no window.
bool has_window(const PiForm *form) { return form && (form->state & PI_FORM_CREATED); }

PiForm *form_of_object(SmArea *object)
{
    return object && object->head.owner ? pi_screen_form(object->head.owner) : nullptr;
}

// A nonzero answer from the conversion selects `otherwise`. The upper clamp applies to both, but
// negative values pass through, so a fallback of -1 can still mean "not given" in the stored
// field.
std::int16_t pixels_or(PiGraph *graph, const PiMeasure &measure, int vertical, int otherwise)
{
    int pixels = 0;
    if (pi_measure_to_pixels(graph->form, nullptr, nullptr, &measure, vertical, &pixels) != 0)
        pixels = otherwise;
    return static_cast<std::int16_t>(pixels > kMaxPixels ? kMaxPixels : pixels);
}

// Releases memory only. The caller must first have told the driver and taken the object off the
// form's lists, and the record must no longer be reachable through the object's chain.
void free_graph(PiGraph *graph)
{
    pi_attr_free(graph->attrs);
    pi_colors_free(graph->colours);
    sm_ffree(graph);
}

// A PiGraph freed with its object (the object goes while still shown).
void free_class_record(ExtRecord *record)
{
    // The cast relies on the extension record lying at the very start of PiGraph, as it does in
    // pi_graph_of.
    auto *graph = reinterpret_cast<PiGraph *>(record);
    // The driver is called while the record is still whole, because it is handed the PiGraph
    // itself.
    pi_driver_call(PI_OP_GRAPH_DESTROY, 1, graph);
    pi_driver_call(PI_OP_GRAPH_DESTROY_2, 0, graph);
    // The lists hold plain object pointers. An entry left behind would make a later create or
    // update pass pop an object that has gone.
    if (graph->form)
        for (PiFormList &list : graph->form->graph_lists)
            pi_form_list_remove(&list, graph->object);
    free_graph(graph);
}

void drop_lists(PiForm *form) { pi_form_graph_lists_drop(form); }

// Runs at each pi_graph_create and each accepted show request, so the same functions are
// registered again and again. It has to come before a record is hung or an object queued, since
// the freeing of both goes through these hooks.
void register_class()
{
    pi_ext_class_free_register(PI_REC_GRAPH, free_class_record);
    pi_form_of_register(PI_FORM_OF_GRAPH, [](void *record) { return static_cast<PiGraph *>(record)->form; });
    pi_form_part_free_register(PI_FORM_PART_GRAPHS, drop_lists);
}

// Overwrites graph->attrs without freeing it, so each successful call must be paired with
// drop_attrs before the next one.
bool decode_attrs(PiGraph *graph)
{
    graph->attrs = pi_attr_new();
    if (!graph->attrs)
        return false;
    pi_attr_decode_object(graph->attrs, graph->object);
    return true;
}

// The pointer is cleared as well as freed: pi_graph_measure takes null as "not decoded", and
// free_graph passes the field to pi_attr_free again.
void drop_attrs(PiGraph *graph)
{
    pi_attr_free(graph->attrs);
    graph->attrs = nullptr;
}

} // namespace

// ---- Screen-manager data ----------------------------------------------------------------

SmArea *qi_screen_first_graph(SmScreen *screen) { return screen ? screen->areas : nullptr; }
SmArea *qi_graph_next(SmArea *object) { return object ? object->next : nullptr; }
int qi_screen_graph_count(SmScreen *screen)
{
    int count = 0;
    for (SmArea *object = qi_screen_first_graph(screen); object; object = object->next)
        count++;
    return count;
}

// Each output is optional. With a null object nothing is written, so the caller must preset its
// variables.
void qi_graph_rect(const SmArea *object, int *first_row, int *first_col, int *last_row, int *last_col)
{
    if (!object)
        return;
    if (first_row)
        *first_row = object->first_row;
    if (first_col)
        *first_col = object->first_col;
    if (last_row)
        *last_row = object->last_row;
    if (last_col)
        *last_col = object->last_col;
}

// The first matching flag wins, so an object with both the box and the chart flag is a box. With
// none of the tested flags, or no object, the answer is a horizontal line.
int qi_graph_style(const SmArea *object)
{
    if (!object)
        return PI_GRAPH_HLINE;
    const std::uint32_t flags = object->flags;
    if (flags & AREA_BOX)
        return PI_GRAPH_BOX;
    if (flags & AREA_CHART)
        return PI_GRAPH_CHART;
    if (flags & AREA_GRID)
        return PI_GRAPH_GRID;
    if (flags & AREA_TAB_DECK)
        return PI_GRAPH_TAB_DECK;
    if (flags & AREA_LAYOUT)
        return PI_GRAPH_LAYOUT;
    if (flags & AREA_VLINE)
        return PI_GRAPH_VLINE;
    return PI_GRAPH_HLINE;
}

int qi_graph_kind(SmArea *object)
{
    const char *name = object ? edit_text_raw(object->head.ext, kEditKind) : nullptr;
    const int kind = name && *name ? sm_graph_kind_lookup(name) : -1;
    return kind >= 0 ? kind : kNoKind;
}
int qi_graph_presentable(const SmArea *object) { return object && !(object->flags & AREA_UNSAVED) ? 1 : 0; }
const unsigned char *qi_graph_edit(SmArea *object, int key) { return object ? edit_find(object->head.ext, key) : nullptr; }

// Answers null for a missing or empty label. Without display table 1 the result points at the
// stored text itself; otherwise it lies in the scratch buffer, so the caller must not free it and
// should use it before that buffer is filled again.
const char *qi_graph_label_text(SmArea *object)
{
    const char *text = object ? edit_text_raw(object->head.ext, kEditLabel) : nullptr;
    if (!text || !*text)
        return nullptr;
    const unsigned char *table = sm_xlate_get(1);
    if (!table)
        return text;
    char *copy = sm_scratch_buf();
    int i = 0;
    // Stops at 255 characters to leave room for the terminator. The index goes through unsigned
    // char, since a negative char would read in front of the table.
    for (; text[i] && i < 255; i++)
        copy[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    copy[i] = 0;
    return copy;
}

// The first data byte of the edit, or 0 when the edit is absent or empty; a stored 0 cannot be
// told from a missing one.
int qi_graph_edit56(SmArea *object)
{
    int length = 0;
    const unsigned char *data = object ? edit_find_sub(object->head.ext, kEdit56, -1, &length) : nullptr;
    return data && length > 0 ? data[0] : 0;
}

// Hidden by its screen, by its tab card or by itself. Only a positive answer of sm_area_hidden
// counts, so a negative one leaves the object shown.
int qi_graph_hidden(SmArea *object)
{
    if (!object)
        return 0;
    return pi_screen_is_hidden(object->head.owner) || obj_on_hidden_card(object) || sm_area_hidden(object, -1) > 0 ? 1 : 0;
}

// Bit 0x02 takes precedence: with both bits set (0x06) the answer is 1, not 2.
int qi_graph_line_style(const SmArea *object)
{
    if (!object)
        return 0;
    if (object->flags & 0x02)
        return 1;
    return (object->flags & 0x04) ? 2 : 0;
}

int qi_area_is_chart(const SmArea *object) { return object && (object->flags & AREA_CHART) ? 1 : 0; }
int qi_area_is_grid(const SmArea *object) { return object && (object->flags & AREA_GRID) ? 1 : 0; }

// ---- Records ----------------------------------------------------------------------------

PiGraph *pi_graph_of(SmArea *object)
{
    return object ? reinterpret_cast<PiGraph *>(pi_ext_find_class(object->head.ext, PI_REC_GRAPH)) : nullptr;
}

// Does not look for an existing record; callers check pi_graph_of first, or the object would carry
// two. A nonzero result does not tell whether a record was hung: for that, ask pi_graph_of
// afterwards, as pi_form_graphs_create_pending does.
int pi_graph_create(PiForm *form, SmArea *object)
{
    if (!object)
        return -1;
    register_class();
    auto *graph = reinterpret_cast<PiGraph *>(pi_ext_new(PI_REC_GRAPH, sizeof(PiGraph)));
    if (!graph)
        return -1;
    // These stay at -1 if the attributes cannot be decoded and the measuring below is skipped.
    graph->x = graph->y = -1;
    graph->object = object;
    graph->form = form;
    graph->kind = static_cast<std::uint8_t>(qi_graph_kind(object));
    graph->style = static_cast<std::uint8_t>(qi_graph_style(object));
    // Hung before the driver call, so pi_graph_of already finds the record while the driver makes
    // its own.
    qi_area_ext_add(object, &graph->ext);
    // Failing to decode is not fatal: the driver still gets the record, only without measured
    // geometry.
    if (decode_attrs(graph))
        pi_graph_measure(graph);
    const int result = pi_driver_call(PI_OP_GRAPH_CREATE, graph->style, graph);
    // Dropped only after the driver call, because pi_graph_attr_str reads the decoded attributes
    // and has them to offer only until this point.
    drop_attrs(graph);
    return result; // a refused record stays hung: later updates still reach the driver
}

// The order matters: driver first, then the form's lists, then the object's chain, and the memory
// last. Any PiGraph pointer the caller holds is dangling afterwards; the object itself stays.
void pi_graph_destroy(SmArea *object, int flag)
{
    PiGraph *graph = pi_graph_of(object);
    if (!graph)
        return;
    pi_driver_call(PI_OP_GRAPH_DESTROY, flag, graph);
    pi_driver_call(PI_OP_GRAPH_DESTROY_2, 0, graph);
    if (graph->form)
        for (PiFormList &list : graph->form->graph_lists)
            pi_form_list_remove(&list, object);
    qi_area_ext_remove(object, &graph->ext);
    free_graph(graph);
}

// Needs attributes decoded beforehand and returns without a change when there are none. Each place
// or size is kept twice: the measured value, and an override that takes the pixel attribute when
// that is not -1. pi_graph_attr_changed writes the measured values back, while pi_graph_size
// answers the overrides.
void pi_graph_measure(PiGraph *graph)
{
    if (!graph || !graph->attrs || !graph->object)
        return;
    const PiAttrRecord *attrs = graph->attrs;
    const SmArea *object = graph->object;
    // Both stay 0 without a form, so the fallbacks computed from cells become 0 too.
    std::uint16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(graph->form, &cell_width, &cell_height);
    const int style = graph->style;
    const bool grid = style == PI_GRAPH_GRID;

    // Without a usable start column the cell position decides: first_col 10 with cells 8 pixels
    // wide gives x = 80.
    graph->x = pixels_or(graph, attrs->start_column, 0, object->first_col * cell_width);
    graph->x_override = attrs->pixel_x != -1 ? attrs->pixel_x : graph->x;
    graph->y = pixels_or(graph, attrs->start_row, 1, object->first_row * cell_height);
    graph->y_override = attrs->pixel_y != -1 ? attrs->pixel_y : graph->y;

    // A line is one pixel thick unless the driver answers with success and a positive width. The
    // request record carries the graph in and the thickness out.
    int line_width = 1;
    if (style == PI_GRAPH_HLINE || style == PI_GRAPH_VLINE) {
        PiPairRecord request{graph, 0, 0};
        if (pi_driver_call(PI_OP_GRAPH_BORDER, 0, &request) == 0 && request.x > 0)
            line_width = request.x;
    }
    if (grid) {
        // The default stands in for a margin that is not given or does not convert; its "none"
        // reaches the driver as 0xffff.
        const int fallback = default_row_margin == PI_ROW_MARGIN_NONE ? 0xffff : default_row_margin;
        // Converted by hand because pixels_or would clamp the 0xffff fallback to 32767, and the
        // driver would no longer see "none".
        int pixels = 0;
        if (pi_measure_to_pixels(graph->form, nullptr, nullptr, &attrs->row_margin, 1, &pixels) != 0)
            pixels = fallback;
        else if (pixels > kMaxPixels)
            pixels = kMaxPixels;
        graph->row_margin = static_cast<std::uint16_t>(pixels);
    }

    // Ends are inclusive, hence the - 1. A vertical line at x = 100 that is 2 thick ends at 101; a
    // box whose last_col is 19 with 8-pixel cells ends at 20 * 8 - 1 = 159. A grid with no usable
    // end column gets 0 - 1 = -1.
    if (style == PI_GRAPH_VLINE)
        graph->x2 = static_cast<std::int16_t>(graph->x + line_width - 1);
    else
        graph->x2 = static_cast<std::int16_t>(
            pixels_or(graph, attrs->end_column, 0, grid ? 0 : (object->last_col + 1) * cell_width) - 1);
    // Attribute 47 reads 0 when never set: only an explicit -1 keeps the measured value.
    graph->x2_override = attrs->pixel_end_x != -1 ? attrs->pixel_end_x : graph->x2;
    // The same rule for rows: a horizontal line takes its thickness here, and its length came from
    // the columns above.
    if (style == PI_GRAPH_HLINE)
        graph->y2 = static_cast<std::int16_t>(graph->y + line_width - 1);
    else
        graph->y2 = static_cast<std::int16_t>(
            pixels_or(graph, attrs->end_row, 1, grid ? 0 : (object->last_row + 1) * cell_height) - 1);
    graph->y2_override = attrs->pixel_end_y != -1 ? attrs->pixel_end_y : graph->y2;

    // Width and height come from their own attributes and are 0 when not given; they are not
    // derived from the two corners.
    graph->width = pixels_or(graph, attrs->width, 0, 0);
    graph->height = pixels_or(graph, attrs->height, 1, 0);
    graph->width_override = attrs->pixel_width != -1 ? attrs->pixel_width : graph->width;
    graph->height_override = attrs->pixel_height != -1 ? attrs->pixel_height : graph->height;

    graph->horiz_anchor = attrs->horiz_anchor;
    graph->vert_anchor = attrs->vert_anchor;
    // A grid or chart is always laid out as one box; another box lays out its inside (a region)
    // unless its position_region property is off.
    const bool one_box = (attrs->flags & PI_ATTR_NO_POSITION_REGION) || grid || style == PI_GRAPH_CHART;
    // Set or cleared at each measuring, so a changed property takes effect and the other flag bits
    // survive.
    graph->flags = one_box ? graph->flags | PI_GRAPH_NO_POSITION_REGION : graph->flags & ~PI_GRAPH_NO_POSITION_REGION;
    graph->shrink_h = attrs->horiz_shrinking;
    graph->shrink_v = attrs->vert_shrinking;
    // For these four -1 means "not given", which keeps an explicit 0 distinct.
    graph->min_horiz_space = pixels_or(graph, attrs->min_horiz_space, 0, -1);
    graph->min_vert_space = pixels_or(graph, attrs->min_vert_space, 1, -1);
    graph->region_margin_h = pixels_or(graph, attrs->region_margin_h, 0, -1);
    graph->region_margin_v = pixels_or(graph, attrs->region_margin_v, 1, -1);
    graph->flag_157 = attrs->auto_horiz_resize;
    graph->flag_158 = attrs->auto_vert_resize;
    // Without attributes an object may shrink to one cell and grow up to the largest value the
    // field can hold.
    graph->min_width = pixels_or(graph, attrs->horiz_min_size, 0, cell_width);
    graph->min_height = pixels_or(graph, attrs->vert_min_size, 1, cell_height);
    graph->max_width = pixels_or(graph, attrs->horiz_max_size, 0, kMaxPixels);
    graph->max_height = pixels_or(graph, attrs->vert_max_size, 1, kMaxPixels);
}

// Refreshes the record from the object's present attributes. The driver is not told; that is left
// to the caller. If decoding fails, the previous geometry stays.
void pi_graph_remeasure(PiGraph *graph)
{
    if (!graph || !decode_attrs(graph))
        return;
    pi_graph_measure(graph);
    drop_attrs(graph);
}

// A chart's window: when the chart library cannot make it, the user is told.
int pi_chart_window_create(PiGraph *graph)
{
    const int result = pi_driver_call(PI_OP_GRAPH_WINDOW, graph->style, graph);
    if (result != 0) {
        // The flag outlives this failure: the next pi_chart_draw that gets as far as drawing
        // prepares the chart data again and passes 1 to the driver.
        graph->flags |= PI_GRAPH_CHART_CHANGED;
        sm_ChartWarning(1);
    }
    return result;
}

int pi_graph_window_create(PiGraph *graph)
{
    if (!graph)
        return -1;
    const int result = graph->style == PI_GRAPH_CHART ? pi_chart_window_create(graph)
                                                      : pi_driver_call(PI_OP_GRAPH_WINDOW, graph->style, graph);
    if (result != 0)
        return result;
    // An object on a tab card also changes its deck, so the deck is marked for update. The outcome
    // of that marking does not affect the result.
    if (TabCard *card = obj_card(graph->object); card && card->deck && card->deck->area)
        pi_graph_mark_dirty(card->deck->area, PI_GRAPH_UPD_DECK);
    return 0;
}

// Only records the update; pi_form_graphs_update does the work at the next synchronisation.
// Answers -2 without a form or when the bit does not suit the style, -1 when the object cannot be
// queued, and 0 when there is nothing to do; otherwise the result of registering the form.
int pi_graph_mark_dirty(SmArea *object, std::uint32_t bit)
{
    PiForm *form = form_of_object(object);
    if (!form)
        return -2;
    PiGraph *graph = pi_graph_of(object);
    if (!qi_graph_presentable(object) || !graph)
        return 0;
    // These three updates apply to boxes and layouts only.
    if ((bit & (PI_GRAPH_UPD_4 | PI_GRAPH_UPD_8 | PI_GRAPH_UPD_32)) && graph->style != PI_GRAPH_BOX &&
        graph->style != PI_GRAPH_LAYOUT)
        return -2;
    // While the form is not yet marked as created, a deck update is dropped, not kept for later.
    if (bit == PI_GRAPH_UPD_DECK && !has_window(form))
        return 0;
    // An exact comparison, so colours combined with other bits skip this branch. The reader runs
    // at once, and its answer decides whether anything is queued; for a chart, new colours become
    // a data update and so a full redraw.
    if (bit == PI_GRAPH_UPD_COLOURS) {
        if (!graph->colours)
            return 0; // no colour record: nothing to re-read
        if (colour_reader && !colour_reader(graph))
            return 0; // the same colours again: nothing to draw
        if (graph->style == PI_GRAPH_CHART)
            bit = PI_GRAPH_UPD_CHART_DATA;
    }
    // These chart updates are already waiting when all the requested bits are set, so the list and
    // the registration are left alone.
    if ((bit & (PI_GRAPH_UPD_CHART_DATA | PI_GRAPH_UPD_CHART_DRAW)) && (graph->update & bit) == bit)
        return 0;
    // Queued before the bit is set. If the bit came first and memory ran out, the test above would
    // take a chart as waiting although it is on no list.
    if (pi_form_list_add(&form->graph_lists[kUpdateList], object) != 0)
        return -1;
    graph->update |= bit;
    // The kind is read again here because pi_graph_measure does not refresh it.
    if (bit & PI_GRAPH_UPD_KIND)
        graph->kind = static_cast<std::uint8_t>(qi_graph_kind(object));
    return pi_reg_add(form, PI_REG_UPDATE);
}

// Measures first, so the cases below work with new values, then picks the cheapest reaction:
// nothing more, a new layout, a queued update, or dropping and recreating the object.
void pi_graph_attr_changed(PiGraph *graph, int attribute)
{
    if (!graph || (graph->style == PI_GRAPH_CHART && attribute == 4))
        return;
    pi_graph_remeasure(graph);
    auto relayout = [graph] { pi_form_mark_pending(graph->form, PI_FORM_PENDING_RELAYOUT); };
    // Each row gives the changed attribute, the flag to write and the measured field to take. For
    // attribute 38 with a measured x2 of 159, the text "159" is written under 47, which later
    // overrides the measured end.
    struct Written {
        int attribute, flag;
        std::int16_t PiGraph::*value;
    } constexpr kWritten[] = {
        {13, 40, &PiGraph::height}, {14, 39, &PiGraph::width}, {15, 41, &PiGraph::x},
        {16, 42, &PiGraph::y},      {37, 46, &PiGraph::y2},    {38, 47, &PiGraph::x2},
    };
    for (const Written &row : kWritten)
        if (row.attribute == attribute) {
            pi_flag_set(graph->object, row.flag, 0, std::to_string(graph->*row.value).c_str());
            // Measured a second time because the value just written is itself an attribute that
            // feeds the overrides.
            pi_graph_remeasure(graph);
            if (graph->style == PI_GRAPH_GRID)
                pi_graph_mark_dirty(graph->object, PI_GRAPH_UPD_GRID);
            relayout();
            return;
        }
    switch (attribute) {
    // The new measurements are enough here; the form only has to be laid out again.
    case 18: case 19: case 145: case 146:
        relayout();
        return;
    case 54:
        pi_graph_mark_dirty(graph->object, PI_GRAPH_UPD_64);
        relayout();
        return;
    case 55:
        pi_graph_mark_dirty(graph->object, PI_GRAPH_UPD_128);
        relayout();
        return;
    case 58:
        pi_graph_mark_dirty(graph->object, PI_GRAPH_UPD_CHART_DATA);
        return;
    // The record has been measured again above; no layout or update is queued for these.
    case 62: case 63: case 64: case 65: case 67: case 157: case 158:
        return;
    default:
        // The argument 1 asks for the object to be queued for creation again. If the form has its
        // window, the request frees this PiGraph, so `graph` must not be used after the call.
        pi_graph_request(PI_CTL_GRAPH_DROP, 1, graph->object);
        return;
    }
}

// ---- Form-wide steps --------------------------------------------------------------------

int pi_form_graphs_new(PiForm *form)
{
    // The first failure is answered, but the loop goes on, so one refused object does not keep the
    // others from being made. Objects that already have a record are passed over, so repeated
    // calls add no second one.
    int result = 0;
    for (SmArea *object = qi_screen_first_graph(pi_form_screen(form)); object; object = object->next)
        if (qi_graph_presentable(object) && !pi_graph_of(object))
            if (int created = pi_graph_create(form, object); created != 0 && result == 0)
                result = created;
    return result;
}

int pi_form_graphs_show(PiForm *form)
{
    int result = 0;
    // Boxes first: the other objects' windows lie on them.
    for (bool boxes : {true, false})
        for (SmArea *object = qi_screen_first_graph(pi_form_screen(form)); object; object = object->next) {
            PiGraph *graph = pi_graph_of(object);
            // Chooses the objects of the current pass: boxes in the first, everything else in the
            // second. Objects without a record are skipped in both.
            if (!graph || (graph->style == PI_GRAPH_BOX) != boxes)
                continue;
            if (int shown = pi_graph_window_create(graph); shown != 0 && result == 0)
                result = shown;
        }
    return result;
}

int pi_form_graphs_create_pending(PiForm *form)
{
    // Without a window the list is left as it is, so the waiting objects are not lost.
    if (!has_window(form))
        return 0;
    int created = 0;
    while (auto *object = static_cast<SmArea *>(pi_form_list_pop(&form->graph_lists[kCreateList]))) {
        // An entry can be out of date by now: the object may have become unpresentable or been
        // given a record since it was queued.
        if (!qi_graph_presentable(object) || pi_graph_of(object))
            continue;
        pi_graph_create(form, object);
        // Looks the record up instead of testing the creation result, since a refused record stays
        // hung and still gets its window attempt.
        if (PiGraph *graph = pi_graph_of(object))
            pi_graph_window_create(graph);
        // Counts attempts, including those the driver refused.
        created++;
    }
    return created;
}

void pi_form_graphs_update(PiForm *form)
{
    if (!form)
        return;
    while (auto *object = static_cast<SmArea *>(pi_form_list_pop(&form->graph_lists[kUpdateList]))) {
        PiGraph *graph = pi_graph_of(object);
        // Skips an entry whose record has gone or which has no update bits left.
        if (!graph || !graph->update)
            continue;
        // Measured before the apply call, so the driver finds current geometry in the record.
        pi_graph_remeasure(graph);
        pi_driver_call(PI_OP_GRAPH_APPLY, 0, graph);
        // A data update includes drawing, so when both bits are set the chart is drawn once,
        // through the fuller path.
        if (graph->update & PI_GRAPH_UPD_CHART_DATA)
            pi_chart_redraw(graph);
        else if (graph->update & PI_GRAPH_UPD_CHART_DRAW)
            pi_chart_draw(graph);
        // Cleared last, because pi_graph_has_update answers from these bits while the driver
        // applies them.
        graph->update = 0;
    }
}

// Walking on after each destroy works because only the record is freed; the object and its next
// link remain.
void pi_form_graphs_destroy(PiForm *form, int flag)
{
    for (SmArea *object = qi_screen_first_graph(pi_form_screen(form)); object; object = object->next)
        pi_graph_destroy(object, flag);
}

void pi_form_graph_lists_drop(PiForm *form)
{
    if (form)
        for (PiFormList &list : form->graph_lists)
            pi_form_list_drop(&list);
}

// ---- Charts -----------------------------------------------------------------------------

void pi_chart_draw(PiGraph *graph)
{
    // A chart on a card that is not up is drawn all the same: the driver keeps the drawing
    // and shows it once the card is raised.
    if (!graph || !graph->object || !sm_chart_active())
        return;
    SmScreen *owner = graph->object->head.owner;
    // Returns before the changed flag is cleared, so a change made while the chart is hidden is
    // still pending at the next visible draw. In the editor hidden charts are drawn too.
    if (!pi_screen_in_editor(owner) && (pi_screen_is_hidden(owner) || sm_area_hidden(graph->object, -1) > 0))
        return;
    pi_driver_call(PI_OP_CHART_PREPARE, 0, graph);
    const bool changed = (graph->flags & PI_GRAPH_CHART_CHANGED) != 0;
    // The data is prepared for a changed chart, and for an unchanged one when the driver answers
    // 0. For a changed chart the driver is not asked.
    if (changed || pi_driver_call(PI_OP_CHARTS_SUPPORTED, 0, nullptr) == 0)
        sm_chart_prepare(graph->object);
    pi_driver_call(PI_OP_CHART_DRAW, changed ? 1 : 0, graph);
    graph->flags &= ~PI_GRAPH_CHART_CHANGED;
}

// Only sets the flag; nothing is queued or drawn until something calls pi_chart_draw.
void pi_chart_mark_changed(PiGraph *graph)
{
    if (graph)
        graph->flags |= PI_GRAPH_CHART_CHANGED;
}

void pi_chart_redraw(PiGraph *graph)
{
    pi_chart_mark_changed(graph);
    pi_chart_draw(graph);
}

// ---- Accessors --------------------------------------------------------------------------

SmArea *pi_graph_object(const PiGraph *graph) { return graph ? graph->object : nullptr; }
void *pi_graph_drvobj(const PiGraph *graph) { return graph ? graph->driver_object : nullptr; }
// The record merely holds this pointer: free_graph does not release it.
void pi_graph_set_drvobj(PiGraph *graph, void *driver_object)
{
    if (graph)
        graph->driver_object = driver_object;
}
int pi_graph_kind(const PiGraph *graph) { return graph ? graph->kind : 0; }
int pi_graph_style(const PiGraph *graph) { return graph ? graph->style : 0; }
// Nothing counts as hidden while its screen is in the editor.
int pi_graph_is_hidden(const PiGraph *graph)
{
    if (!graph || !graph->object)
        return 0;
    return !pi_screen_in_editor(graph->object->head.owner) && qi_graph_hidden(graph->object) ? 1 : 0;
}
// The decoded attributes exist only between decode_attrs and drop_attrs; at other times
// pi_attr_str is handed a null record.
const char *pi_graph_attr_str(const PiGraph *graph, int code) { return graph ? pi_attr_str(graph->attrs, code) : nullptr; }
int pi_graph_has_update(const PiGraph *graph, std::uint32_t bit) { return graph && (graph->update & bit) ? 1 : 0; }
// Answers the override sizes, which equal the measured ones when no pixel attribute is given. Null
// outputs are skipped, and a null graph gives 0.
void pi_graph_size(const PiGraph *graph, int *width, int *height)
{
    if (width)
        *width = graph ? graph->width_override : 0;
    if (height)
        *height = graph ? graph->height_override : 0;
}

// ---- Frames -----------------------------------------------------------------------------

int pi_frame_create(PiArray *array)
{
    // A frame belongs to its array, so a missing array or frame is answered with -1 without
    // reaching the driver.
    return array && array->frame ? pi_driver_call(PI_OP_FIELD_GRAPH_CREATE, 0, array->frame) : -1;
}

void pi_frame_destroy(PiArray *array, int flag)
{
    if (array && array->frame)
        pi_driver_call(PI_OP_FIELD_GRAPH_DESTROY, flag, array->frame);
}

void *pi_frame_drvobj(const PiFrame *frame) { return frame ? frame->driver_object : nullptr; }
void pi_frame_set_drvobj(PiFrame *frame, void *driver_object)
{
    if (frame)
        frame->driver_object = driver_object;
}
PiArray *pi_frame_owner(const PiFrame *frame) { return frame ? frame->owner : nullptr; }
int pi_frame_border_style(const PiFrame *frame) { return frame ? frame->border_style : 0; }
const char *pi_frame_text(const PiFrame *frame, const char **second)
{
    // Cleared in every case, so the caller never reads a stale second text.
    if (second)
        *second = nullptr;
    return frame ? frame->text : nullptr;
}
void pi_frame_margins(const PiFrame *frame, int margins[4])
{
    if (!margins)
        return;
    // The order is left, top, right, bottom; without a frame all four are 0.
    margins[0] = frame ? frame->margin_left : 0;
    margins[1] = frame ? frame->margin_top : 0;
    margins[2] = frame ? frame->margin_right : 0;
    margins[3] = frame ? frame->margin_bottom : 0;
}

// ---- Control requests -------------------------------------------------------------------

void pi_graph_set_colour_reader(PiGraphColourReader reader) { colour_reader = reader; }

int pi_graph_row_margin(int value)
{
    // -1 only asks for the current value, so it cannot itself be set as the default. Grids already
    // measured keep their margin until they are measured again.
    if (value != -1)
        default_row_margin = value;
    return default_row_margin;
}

// Entry point for control requests. `data` is taken as an SmArea for the object requests, while
// the row margin request uses only `argument`. Unknown requests answer 0.
int pi_graph_request(int request, long argument, void *data)
{
    auto *object = static_cast<SmArea *>(data);
    switch (request) {
    case PI_CTL_GRAPH_SHOW: {
        PiForm *form = form_of_object(object);
        if (!form)
            return -2;
        // Nothing needs queuing before the window exists: pi_form_graphs_new walks all the
        // screen's objects itself.
        if (!has_window(form))
            return 0;
        // An object can wait on the list before any PiGraph was made, so the hook that drops the
        // form's lists must be registered by now.
        register_class();
        if (pi_form_list_add(&form->graph_lists[kCreateList], object) != 0)
            return -1;
        return pi_reg_add(form, PI_REG_UPDATE);
    }
    case PI_CTL_GRAPH_DROP: {
        PiForm *form = form_of_object(object);
        if (!form)
            return -2;
        if (has_window(form)) {
            pi_graph_destroy(object, 0);
            // pi_graph_destroy returns early for an object without a record, so one still waiting
            // for creation is taken off the lists here.
            for (PiFormList &list : form->graph_lists)
                pi_form_list_remove(&list, object);
        }
        // Queued again only after the sweep above, which would otherwise remove the new entry.
        return argument ? pi_graph_request(PI_CTL_GRAPH_SHOW, 0, object) : 0;
    }
    case PI_CTL_GRAPH_DIRTY_1: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_COLOURS);
    case PI_CTL_GRAPH_DIRTY_2: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_KIND);
    case PI_CTL_GRAPH_DIRTY_4: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_4);
    case PI_CTL_GRAPH_DIRTY_8: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_8);
    case PI_CTL_GRAPH_DIRTY_20: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_32);
    case PI_CTL_GRAPH_DIRTY_10: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_HIDDEN);
    case PI_CTL_GRAPH_DIRTY_800: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_CHART_DATA);
    case PI_CTL_GRAPH_DIRTY_1000: return pi_graph_mark_dirty(object, PI_GRAPH_UPD_CHART_DRAW);
    case PI_CTL_GRAPH_LIMIT: return pi_graph_row_margin(static_cast<int>(argument));
    default: return 0;
    }
}

// Hooks the two steps into the synchronisation pass. The pass hands out plain pointers, and
// pi_form_checked turns one that is not a form into null, which both step functions accept.
void pi_graph_steps_install()
{
    PiSyncSteps &steps = pi_sync_steps();
    steps.update[PI_UPD_CREATE_GRAPHS] = [](void *form) {
        return pi_form_graphs_create_pending(pi_form_checked(form));
    };
    steps.update[PI_UPD_GRAPHS] = [](void *form) {
        pi_form_graphs_update(pi_form_checked(form));
        return 0;
    };
}
