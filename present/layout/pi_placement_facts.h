// Placement items of a shown screen: the facts the builders of pi_placement.h read, taken from
// the presentation records of its widgets (PiArray), display texts (PiLabel) and graphics
// objects (PiGraph), and the callback through which the screen walk collects them. Also the
// form-taking forms of the grid conversions and the reference record of the size routines.
#pragma once

#include "present/layout/pi_placement.h"
#include "screen/objects/sm_screen.h"

#include <cstdint>
#include <vector>

struct PiForm;

// A widget's facts. The element windows are kept in `windows`, which the facts point into: it
// must outlive them. has_array is false for a widget without its presentation record.
void pi_widget_facts(SmWidget *widget, PiWidgetFacts *facts, std::vector<void *> *windows);
// A graphics object's facts; has_graph is false without its PiGraph.
void pi_graph_facts(SmArea *object, PiGraphFacts *facts);
// A display text's facts; has_label is false without its PiLabel.
void pi_label_facts(SmLabel *label, PiLabelFacts *facts);

// The grid of a collection on a form: its current cell and its stored (design) cell, the
// current one where none was stored; each at least 1.
void pi_collect_grid_of(PiForm *form, PiCollectGrid *grid);
// The screen walk's callback (screen_walk_objects): builds the items of widgets (kind 2),
// display texts (3) and graphics objects (4) into the PiCollector the data points to, with
// their natural sizes. Always 0, so that the walk goes on.
int pi_item_collect(int kind, void *object, void *collector);

// Pixels of a measure text along an axis of the form, PI_PIXELS_NONE for a missing text or a
// failed conversion.
std::int32_t pi_measure_pixels(PiForm *form, const char *text, int axis);
// A pixel point of the form split into its cell and the offset inside it; 0.
int pi_pixel_to_cell(PiForm *form, int *x, int *y, int *line, int *column);
int pi_pixel_to_cell(PiForm *form, PiCellPoint *point);

// The reference by which the size routines name an object: {kind, 0, object}. One static
// record, overwritten by the next call.
struct PiObjSizeRef {
    std::int32_t kind;
    std::int32_t spare;
    void *object;
};
PiObjSizeRef *pi_obj_ref_static(int kind, void *object);
