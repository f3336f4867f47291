// Placement items of a shown screen (see pi_placement_facts.h).
//
// The builders read plain facts; here the facts are taken from the presentation records as
// they are, so that what a layout sees of an object is exactly what its records say. An object
// without its presentation record makes no item, whatever the screen manager knows of it: the
// window system does not show it.
#include "present/layout/pi_placement_facts.h"

#include "manager/display/sm_display_image.h"
#include "manager/windows/sm_object_state.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_grid.h"
#include "present/objects/pi_label.h"
#include "present/core/pi_units.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pr_compat.h"

#include <new>

namespace {

// Stored presentation attributes read here.
constexpr int kAttrTrimEnds = 67;
constexpr int kFlagKeepImageSize = 159;
// A hidden-state request that only asks.
constexpr int kHiddenAsk = -1;

// Reads the attribute as a number through the out parameter and ignores the returned text. `set`
// starts at 0, so the result is defined even if the call stores nothing. Widgets and labels both
// come through here, each with its own attribute chain.
int keep_image_size(ExtRecord *chain)
{
    int set = 0;
    pi_flag_get(chain, kFlagKeepImageSize, &set);
    return set;
}

// Raises 0 or a negative size to 1 and leaves others alone: 0 becomes 1, 12 stays 12.
// pi_collect_grid_of relies on it for the current cell.
int at_least_one(int value) { return value < 1 ? 1 : value; }

// The measure converter of a form: the units of pi_units on its cell and the driver.
int form_measure(const char *text, int axis, void *context, int *pixels)
{
    PiMeasure measure{};
    pi_parse_measure(&measure, text);
    // The cast is unchecked: the context must be the PiForm that the form-taking pi_measure_pixels
    // below hands over together with this converter.
    return pi_measure_to_pixels(static_cast<PiForm *>(context), nullptr, nullptr, &measure, axis, pixels);
}

PiObjSizeRef size_ref;

} // namespace

// Both outputs are reset before anything is tested, so after an early return the caller finds
// has_array false and a window count of 0, not values left from the widget before.
void pi_widget_facts(SmWidget *widget, PiWidgetFacts *facts, std::vector<void *> *windows)
{
    *facts = PiWidgetFacts{};
    windows->clear();
    facts->widget = widget;
    PiArray *array = widget ? pi_widget_array(widget) : nullptr;
    // A widget without elements is treated like one without a record, because the first and last
    // element are dereferenced below.
    if (!array || !widget->first || widget->element_count == 0)
        return;
    facts->has_array = true;
    facts->presentation_kind = qi_widget_kind(widget);
    facts->hidden_state = sm_widget_hidden(widget, kHiddenAsk);
    facts->anchor[0] = array->horiz_anchor;
    facts->anchor[1] = array->vert_anchor;
    facts->element_count = widget->element_count;
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    facts->first_line = first->row;
    facts->first_column = first->col;
    // The length belongs to the widget, so the first and the last element get the same one; only
    // their positions differ.
    facts->first_length = widget->length;
    facts->last_line = last->row;
    facts->last_column = last->col;
    facts->last_length = widget->length;
    const ElemBounds bounds = sm_fld_bounds(widget);
    facts->bounds_first_line = bounds.first_row;
    facts->bounds_first_column = bounds.first_col;
    facts->bounds_last_line = bounds.last_row;
    facts->bounds_last_column = bounds.last_col;
    // The count is tested first so that first[1] is read only when it exists. Just the first two
    // elements decide: columns 10 and 30 give true, columns 5, 5 and 40 give false.
    facts->side_by_side = widget->element_count > 1 && first[0].col != first[1].col;
    facts->shows_every_occurrence = pi_obj_shows_array(pi_array_first_obj(array)) != 0;
    facts->stored_x = array->x_override;
    facts->stored_y = array->y_override;
    facts->stored_width = array->width_override;
    facts->stored_height = array->height_override;
    facts->spacing = array->spacing;
    facts->position_given = (array->flags & PI_ARRAY_POSITION_GIVEN) != 0;
    facts->keep_image_size = keep_image_size(widget->head.ext);
    // Addresses of the record's own objects are collected, not copies, so they hold only while
    // array->objects stays in place. Without objects the list remains empty.
    if (array->objects) {
        windows->reserve(widget->element_count);
        for (int i = 0; i < widget->element_count; i++)
            windows->push_back(&array->objects[i]);
    }
    // Taken only once the vector is filled, since growth could move its storage; adding to it
    // afterwards would leave this pointer dangling. For an empty list rely on window_count, as
    // data() need not be null.
    facts->windows = windows->data();
    facts->window_count = static_cast<int>(windows->size());
}

void pi_graph_facts(SmArea *object, PiGraphFacts *facts)
{
    *facts = PiGraphFacts{};
    facts->object = object;
    PiGraph *graph = object ? pi_graph_of(object) : nullptr;
    if (!graph)
        return;
    facts->has_graph = true;
    // The presentation record itself stands for the window here; labels do the same with their
    // PiLabel.
    facts->window = graph;
    facts->style = graph->style;
    facts->flags = graph->flags;
    facts->grid = graph->style == PI_GRAPH_GRID;
    facts->anchor[0] = graph->horiz_anchor;
    facts->anchor[1] = graph->vert_anchor;
    qi_graph_rect(object, &facts->start_line, &facts->start_column, &facts->end_line, &facts->end_column);
    // The text is kept by pointer, not copied, so it must not be used after the object's attribute
    // has changed or gone.
    facts->trim_ends = pi_flag_get(object->head.ext, kAttrTrimEnds, nullptr);
    // Two sets of pixel geometry are kept apart: the overrides fill the stored fields, while the
    // graph's plain x, y, x2 and y2 fill the current ones.
    facts->stored_x = graph->x_override;
    facts->stored_y = graph->y_override;
    facts->stored_end_x = graph->x2_override;
    facts->stored_end_y = graph->y2_override;
    facts->stored_width = graph->width_override;
    facts->stored_height = graph->height_override;
    facts->x = graph->x;
    facts->y = graph->y;
    facts->end_x = graph->x2;
    facts->end_y = graph->y2;
    // Other styles keep the 0 lines and 0 columns set by the reset above.
    if (facts->grid) {
        facts->grid_lines = qi_grid_rows_extent(object);
        facts->grid_columns = qi_grid_cols_extent(object);
    }
    facts->widget_size_option = (pr_qel7_word() & PR_QEL7_MIR420_WIDGET_SIZE) != 0;
}

void pi_label_facts(SmLabel *label, PiLabelFacts *facts)
{
    *facts = PiLabelFacts{};
    facts->label = label;
    PiLabel *record = label ? pi_label_of(label) : nullptr;
    if (!record)
        return;
    facts->has_label = true;
    facts->window = record;
    facts->anchor[0] = record->horiz_anchor;
    facts->anchor[1] = record->vert_anchor;
    // Position and length in cells come from the screen manager's label, the pixel geometry below
    // from the presentation record.
    facts->line = label->row;
    facts->column = label->col;
    facts->length = label->length;
    facts->stored_x = record->x_override;
    facts->stored_y = record->y_override;
    facts->stored_width = record->width_override;
    facts->stored_height = record->height_override;
    facts->keep_image_size = keep_image_size(label->head.ext);
}

void pi_collect_grid_of(PiForm *form, PiCollectGrid *grid)
{
    *grid = PiCollectGrid{};
    std::uint16_t width = 0, height = 0;
    pi_form_cell_size(form, &width, &height);
    grid->cell[0] = at_least_one(width);
    grid->cell[1] = at_least_one(height);
    // A form never laid out has no stored cell: its geometry is in the current one.
    grid->design_cell[0] = form && form->stored_cell_width ? form->stored_cell_width : grid->cell[0];
    // Each axis falls back by itself: with a stored cell 8 wide and 0 high and a current cell of
    // 10 by 20, the design cell becomes 8 by 20. The fallback has already been raised to at least
    // 1.
    grid->design_cell[1] = form && form->stored_cell_height ? form->stored_cell_height : grid->cell[1];
}

int pi_item_collect(int kind, void *object, void *collector)
{
    auto *c = static_cast<PiCollector *>(collector);
    if (!c || !object)
        return 0;
    try {
        switch (kind) {
        case SM_OBJ_WIDGET: {
            // Must live until pi_collect_widget returns, because facts.windows points into it.
            std::vector<void *> windows;
            PiWidgetFacts facts;
            pi_widget_facts(static_cast<SmWidget *>(object), &facts, &windows);
            // Called even when the widget has no record; has_array is then false, which tells the
            // builder so. The label and graphics cases work the same way.
            pi_collect_widget(*c, facts);
            break;
        }
        case SM_OBJ_LABEL: {
            PiLabelFacts facts;
            pi_label_facts(static_cast<SmLabel *>(object), &facts);
            pi_collect_label(*c, facts);
            break;
        }
        case SM_OBJ_AREA: {
            PiGraphFacts facts;
            pi_graph_facts(static_cast<SmArea *>(object), &facts);
            pi_collect_graph(*c, facts);
            break;
        }
        default:
            break;
        }
    } catch (const std::bad_alloc &) {
        // Out of memory: the object takes no part in this layout, the others still do.
    }
    return 0;
}

std::int32_t pi_measure_pixels(PiForm *form, const char *text, int axis)
{
    // Four arguments select the overload of pi_placement.h, so this is no recursion; the form
    // travels as the context that form_measure casts back.
    return pi_measure_pixels(text, axis, form_measure, form);
}

int pi_pixel_to_cell(PiForm *form, int *x, int *y, int *line, int *column)
{
    std::uint16_t width = 0, height = 0;
    pi_form_cell_size(form, &width, &height);
    return pi_pixel_to_cell(width, height, x, y, line, column);
}

int pi_pixel_to_cell(PiForm *form, PiCellPoint *point)
{
    // The point's x and y go in as pixels and are overwritten in place, so a caller that still
    // needs the original pixels must copy them first.
    return pi_pixel_to_cell(form, &point->x, &point->y, &point->line, &point->column);
}

PiObjSizeRef *pi_obj_ref_static(int kind, void *object)
{
    // Every call fills the same record, so a caller needing two references at once must copy the
    // first before asking for the second.
    size_ref = PiObjSizeRef{kind, 0, object};
    return &size_ref;
}
