// Positioning on the form grid: the units every layout uses and how widgets, labels and
// graphics objects become placement items.
//
// A layout pass builds its items in one position mode (cell geometry: the screen manager's
// lines and columns times the form's current cell; pixel geometry: the pixels stored in the
// presentation records, in pixels of the design cell) and one size mode (natural sizes in
// pixels as the window system shows the objects, or in whole cells). The builders here read
// what they need of an object from a plain facts record, so that they do not depend on how
// the presentation records hold it; natural sizes and border widths come from the installed
// driver.
#pragma once

#include "present/layout/pi_placement_item.h"

#include <cstdint>
#include <vector>

constexpr std::int32_t PI_PIXELS_NONE = 0x7fffffff; // a measure that gives no pixel value

enum class PiPositionMode { cells, pixels };
enum class PiSizeMode { cells, pixels };

// The grid of a collection: the form's current cell and the design cell its stored pixel
// geometry is in. `changed` is set when a widget's position was given in grid units, so that
// the layout writes the cell geometry back.
struct PiCollectGrid {
    int cell[2];
    int design_cell[2];
    int changed;
};

// Anchor code of an anchor fraction: 0 start edge, 1 centre, 2 end edge.
int pi_anchor_code(double fraction);
// A pixel size in whole cells of the design cell, rounded and at least 1.
int pi_pixels_to_cells(int pixels, int design_cell);

// A pixel point split into a cell and the pixel offset inside it.
struct PiCellPoint {
    int x, y;         // in: pixels; out: offset inside the cell
    int line, column; // out
};
int pi_pixel_to_cell(int cell_width, int cell_height, int *x, int *y, int *line, int *column);
int pi_pixel_to_cell(int cell_width, int cell_height, PiCellPoint *point);

// Pixels of a measure text for one axis through the converter of the form's units (0 on
// success); PI_PIXELS_NONE for a missing text or a failed conversion, which never equals a
// pixel value, so that callers comparing it rewrite the attribute.
typedef int (*PiMeasureConverter)(const char *text, int axis, void *context, int *pixels);
std::int32_t pi_measure_pixels(const char *text, int axis, PiMeasureConverter convert, void *context);

// Largest natural width and height over an array's windows (driver op PI_OP_FIELD_SIZE); both
// start at 1. 0, or -1 as soon as the driver fails for a window.
int pi_widget_natural_size(void *const *windows, int count, int *width, int *height);

// What the builders read of a widget.
struct PiWidgetFacts {
    void *widget;
    bool has_array;          // the widget has its presentation record
    int presentation_kind;   // kinds 11 and 15 take no part in layouts
    int hidden_state;        // 2 keeps the item fixed
    double anchor[2];
    int element_count;
    // Element 1, the last element (line, column, on-screen length), and the bounds of all.
    int first_line, first_column, first_length;
    int last_line, last_column, last_length;
    int bounds_first_line, bounds_first_column, bounds_last_line, bounds_last_column;
    bool side_by_side;            // more than one element, the first two in different columns
    bool shows_every_occurrence;  // one window shows every occurrence
    int stored_x, stored_y;       // design-cell pixels
    int stored_width, stored_height; // of one occurrence
    int spacing;                  // between occurrences
    bool position_given;          // position came in grid units
    int keep_image_size;
    void *const *windows;         // presentation objects of the elements, first one first
    int window_count;
};

struct PiLabelFacts {
    void *label;
    bool has_label;
    void *window;                 // what PI_OP_LABEL_SIZE is asked about
    double anchor[2];
    int line, column, length;
    int stored_x, stored_y, stored_width, stored_height;
    int keep_image_size;
};

struct PiGraphFacts {
    void *object;
    bool has_graph;
    void *window;                 // what the graphics driver operations are asked about
    int style;
    unsigned flags;               // bit 0: the stored region attribute (off: lay out its inside)
    bool grid;                    // a grid area
    double anchor[2];
    int start_line, start_column, end_line, end_column;
    const char *trim_ends;        // null when the attribute is absent
    int stored_x, stored_y, stored_end_x, stored_end_y, stored_width, stored_height;
    int x, y, end_x, end_y;       // current geometry
    int grid_lines, grid_columns; // cells a grid area covers
    bool widget_size_option;      // the application's widget-size option is on
};

// PI_OP_GRAPH_BORDER: the line width the driver fills in (its answer is 0 when it did).
struct PiLineWidthRecord {
    void *graph;
    std::int16_t width;
};

// Item kind of a graphics object, -1 for an unknown style.
int pi_graph_item_kind(int style, unsigned flags);
// Border width of a graphics object, 1 when the driver refuses.
int pi_graph_border_width(void *window);

// Item builders: the number of items written (0, 1, or 4 for a box drawn as sides; the item
// array then needs room for four).
int pi_item_widget_cells(const PiWidgetFacts &widget, PiCollectGrid &grid, PlacementItem *item);
int pi_item_widget_pixels(const PiWidgetFacts &widget, PiCollectGrid &grid, PlacementItem *item);
int pi_item_label_cells(const PiLabelFacts &label, PiCollectGrid &grid, PlacementItem *item);
int pi_item_label_pixels(const PiLabelFacts &label, PiCollectGrid &grid, PlacementItem *item);
int pi_item_graph_cells(const PiGraphFacts &graph, PiCollectGrid &grid, PlacementItem *item);
int pi_item_graph_pixels(const PiGraphFacts &graph, PiCollectGrid &grid, PlacementItem *item);

// Size builders, on the first item a builder wrote: 1, or 0 when the natural size is unknown.
int pi_size_widget_cells(const PiWidgetFacts &widget, const PiCollectGrid &grid, PlacementItem *item);
int pi_size_widget_pixels(const PiWidgetFacts &widget, PlacementItem *item);
int pi_size_label_cells(const PiLabelFacts &label, const PiCollectGrid &grid, PlacementItem *item);
int pi_size_label_pixels(const PiLabelFacts &label, PlacementItem *item);
int pi_size_graph_cells(const PiGraphFacts &graph, const PiCollectGrid &grid, PlacementItem *item);
int pi_size_graph_pixels(const PiGraphFacts &graph, const PiCollectGrid &grid, PiPositionMode mode,
                         PlacementItem *item);

// Turns the box item at `item` into four side items (the three places after it are written).
void pi_item_box_split(PlacementItem *item, int top, int bottom, int left, int right);

// A collection: the items built so far in one position and size mode. Each add builds the
// object's items and their natural size; a size that is unknown leaves the first item 1 by 1.
struct PiCollector {
    PiCollectGrid grid;
    PiPositionMode position_mode;
    PiSizeMode size_mode;
    std::vector<PlacementItem> items;
};
int pi_collect_widget(PiCollector &collector, const PiWidgetFacts &widget);
int pi_collect_label(PiCollector &collector, const PiLabelFacts &label);
int pi_collect_graph(PiCollector &collector, const PiGraphFacts &graph);
