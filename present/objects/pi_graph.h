// Graphics objects and charts: every presentable box, line, layout area, grid, chart and tab
// deck of a shown screen gets a PiGraph in its extension chain (type 4, record class
// PI_REC_GRAPH) with its geometry in pixels. Changes the screen manager makes are marked as
// update bits and applied at the form's update of the next synchronisation; charts are drawn
// through the driver when their data or colours changed. The frame record of a framed array is
// created and destroyed here too.
#pragma once

#include "present/objects/pi_attr.h"
#include "screen/objects/sm_screen.h"

#include <cstdint>

struct PiForm;
struct PiArray;
struct PiFrame;

// Style codes
enum PiGraphStyle : std::uint8_t {
    PI_GRAPH_BOX = 0,
    PI_GRAPH_HLINE = 1,
    PI_GRAPH_VLINE = 2,
    PI_GRAPH_LAYOUT = 3,
    PI_GRAPH_GRID = 4,
    PI_GRAPH_CHART = 5,
    PI_GRAPH_TAB_DECK = 6,
};

// Update bits, applied at the form's update
enum : std::uint32_t {
    PI_GRAPH_UPD_COLOURS = 1,
    PI_GRAPH_UPD_KIND = 2,
    PI_GRAPH_UPD_4 = 4,
    PI_GRAPH_UPD_8 = 8,
    PI_GRAPH_UPD_HIDDEN = 16,
    PI_GRAPH_UPD_32 = 32,
    PI_GRAPH_UPD_64 = 64,
    PI_GRAPH_UPD_128 = 128,
    PI_GRAPH_UPD_CHART_DATA = 2048,
    PI_GRAPH_UPD_CHART_DRAW = 4096,
    PI_GRAPH_UPD_GRID = 8192,
    PI_GRAPH_UPD_DECK = 0x4000,
};

// Flags of a PiGraph
enum : std::uint32_t {
    PI_GRAPH_NO_POSITION_REGION = 0x1, // laid out as one box, its inside with the form
    PI_GRAPH_CHART_CHANGED = 0x2, // the chart's data changed, or its window could not be made
};

// The default row margin of grids while none is set.
constexpr int PI_ROW_MARGIN_NONE = 9999;

struct PiGraph {
    ExtRecord ext;
    void *driver_object;
    SmArea *object;
    PiForm *form;
    PiAttrRecord *attrs;  // only while created or re-measured
    std::uint8_t kind;
    std::uint8_t style;
    std::int16_t x, y, x2, y2;
    float horiz_anchor, vert_anchor;
    std::int16_t min_horiz_space, min_vert_space, region_margin_h, region_margin_v; // -1 absent
    std::uint16_t shrink_h, shrink_v;
    void *colours;
    std::uint32_t update;
    std::uint32_t flags;
    std::int16_t x_override, y_override, x2_override, y2_override;
    std::int16_t width, height;
    std::int16_t width_override, height_override;
    std::int16_t flag_157, flag_158;
    std::int16_t min_width, min_height;
    std::int16_t max_width, max_height;
    std::uint16_t row_margin;
};

// Screen-manager data of graphics objects
SmArea *qi_screen_first_graph(SmScreen *screen);
SmArea *qi_graph_next(SmArea *object);
int qi_screen_graph_count(SmScreen *screen);
void qi_graph_rect(const SmArea *object, int *first_row, int *first_col, int *last_row, int *last_col);
int qi_graph_style(const SmArea *object);
int qi_graph_kind(SmArea *object);
int qi_graph_presentable(const SmArea *object);
const unsigned char *qi_graph_edit(SmArea *object, int key);
const char *qi_graph_label_text(SmArea *object);
int qi_graph_edit56(SmArea *object);
int qi_graph_hidden(SmArea *object);
int qi_graph_line_style(const SmArea *object);
int qi_area_is_chart(const SmArea *object);
int qi_area_is_grid(const SmArea *object);

// Records
int pi_graph_create(PiForm *form, SmArea *object);
void pi_graph_destroy(SmArea *object, int flag);
void pi_graph_measure(PiGraph *graph);
void pi_graph_remeasure(PiGraph *graph);
int pi_graph_window_create(PiGraph *graph);
int pi_chart_window_create(PiGraph *graph);
int pi_graph_mark_dirty(SmArea *object, std::uint32_t bit);
void pi_graph_attr_changed(PiGraph *graph, int attribute);

// Form-wide steps
int pi_form_graphs_new(PiForm *form);
int pi_form_graphs_show(PiForm *form);
int pi_form_graphs_create_pending(PiForm *form);
void pi_form_graphs_update(PiForm *form);
void pi_form_graphs_destroy(PiForm *form, int flag);
void pi_form_graph_lists_drop(PiForm *form);

// Charts
void pi_chart_draw(PiGraph *graph);
void pi_chart_mark_changed(PiGraph *graph);
void pi_chart_redraw(PiGraph *graph);

// Accessors for the driver
PiGraph *pi_graph_of(SmArea *object);
SmArea *pi_graph_object(const PiGraph *graph);
void *pi_graph_drvobj(const PiGraph *graph);
void pi_graph_set_drvobj(PiGraph *graph, void *driver_object);
int pi_graph_kind(const PiGraph *graph);
int pi_graph_style(const PiGraph *graph);
int pi_graph_is_hidden(const PiGraph *graph);
const char *pi_graph_attr_str(const PiGraph *graph, int code);
int pi_graph_has_update(const PiGraph *graph, std::uint32_t bit);
void pi_graph_size(const PiGraph *graph, int *width, int *height);

// Frames of framed arrays
int pi_frame_create(PiArray *array);
void pi_frame_destroy(PiArray *array, int flag);
void *pi_frame_drvobj(const PiFrame *frame);
void pi_frame_set_drvobj(PiFrame *frame, void *driver_object);
PiArray *pi_frame_owner(const PiFrame *frame);
int pi_frame_border_style(const PiFrame *frame);
const char *pi_frame_text(const PiFrame *frame, const char **second);
void pi_frame_margins(const PiFrame *frame, int margins[4]);

// The graphics requests of the control hook (3840-3853).
int pi_graph_request(int request, long argument, void *data);
// The default row margin (request 3853): set unless -1; the value in force.
int pi_graph_row_margin(int value);
// Re-reads a graphics object's colours into its colour record (the colour module fills it):
// true when they changed. Without it every colour mark counts as a change.
typedef int (*PiGraphColourReader)(PiGraph *graph);
void pi_graph_set_colour_reader(PiGraphColourReader reader);
// Fills the graphics steps of the form update: create the waiting objects, then apply the
// pending update bits.
void pi_graph_steps_install();
