// present/layout/ owns where things go: form layout, positioning on the form grid and its
// placement items, placing windows and reading back geometry, resizing, window viewports, and
// splitters.
//
// Form layout: every widget, label and graphics object of a shown screen becomes a placement
// item; the items are split into the form itself and its regions (boxes that lay out their own
// inside), the position algorithm runs on each container, the containers are sized, and the
// new pixel positions go into the presentation records and attributes. Then the windows are
// placed (pi_place.h) and the form and its window are sized. In the screen editor the result is
// also written back to the screen manager's lines and columns.
//
// Contexts and item arrays live only during one layout; a region's nested context is found
// from its object while the layout runs and is gone afterwards.
#pragma once

#include "present/objects/pi_form.h"
#include "present/layout/pi_placement.h"

#include <vector>

// One container being laid out: the form, or a region.
struct PlacementContext {
    PiForm *form;
    PlacementContext *parent;    // null for the form's own context
    PlacementItem *container;
    SmArea *region;              // the region object, null for the form
    int item_count;
    PlacementItem *items;        // owned
    int changed;
    int margin[2][2];            // [axis][side]: reserved space, requested units
    int extra[2][2];             // the container's border, computed units
    int overflow[2][2];          // an item lies inside that margin
    int mingap[2][2];            // least requested distance from each end
    int fit[2][2];
};

// Control request PI_CTL_FORM_LAYOUT: -2 without a screen or window; 1 when anything moved or
// had to be written back; 0, or -1 when memory ran out.
int pi_form_layout(PiForm *form);

int pi_layout_init(PiForm *form, int from_pixels, int to_pixels, PlacementContext *context, PlacementItem *container);
// 0, or -1 when memory ran out.
int pi_layout_place(PlacementContext *context, PiPositionMode position, PiSizeMode size);
void pi_layout_free(PlacementContext *context);
typedef void (*PiItemApply)(PlacementContext *context, PlacementItem *item);
void pi_layout_walk(PlacementContext *context, PiItemApply apply);
void pi_item_apply_pixels(PlacementContext *context, PlacementItem *item);
void pi_item_apply_cells(PlacementContext *context, PlacementItem *item);
// The box rebuilt from its four sides, in one static item that the next call overwrites.
PlacementItem *pi_item_box_join(const PlacementItem *first_side);
void pi_layout_to_cells(SmScreen *screen, PlacementContext *context);

// Every item of the form's screen in one list, regions first (as a layout collects them).
// 0, or -1 when memory ran out.
int pi_layout_collect(PiForm *form, PiPositionMode position, PiSizeMode size, std::vector<PlacementItem> *items);

// Sets the form's laid-out size (attributes 14 and 13, the driver's stored size) and asks for a
// placement; the registration's result.
int pi_form_set_size(PiForm *form, int width, int height);
// Sets the window's client size (fitted into the display; attributes 24 and 25).
int pi_form_set_window_size(PiForm *form, int width, int height);
// Places the window from its stored size when a placement is pending.
void pi_form_place_window(PiForm *form);

// Writes an attribute of an object as "%d" or "%.2f"; the grid-unit form only when the text it
// holds does not already convert to the same pixels.
void pi_attr_write_int(void *object, int item, int value);
void pi_attr_write_grid(PiForm *form, void *object, int item, int pixels, int axis);
