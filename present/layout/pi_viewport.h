// Window geometry strategies of form windows: where a form window goes on the display when it
// opens or its viewport changes, how it scrolls to keep the field being edited in view, how a
// saved viewport is given back, and how an object the user moved or resized with the mouse
// records its new grid position and size.
#pragma once

#include "present/objects/pi_form.h"

#include <cstdint>

// Pixel bounds of an object's windows (kind 2 a widget, 3 a label, 4 a graphics object); with
// `all` every element of a widget, else the first that answers. 0, or -3 when nothing could
// be measured.
int pi_obj_window_bounds(int kind, void *object, int all, int *x, int *y, int *width, int *height);

// Results of pi_geometry_request for requests it does not serve.
constexpr int PI_GEOMETRY_NOT_MINE = -1001;
// The control requests of layout, placement, extents and viewports (0x302, 0x305-0x30A, 0x30F,
// 0x316, 0xB00, 0x1401, 0x1402); PI_GEOMETRY_NOT_MINE for any other.
int pi_geometry_request(int request, long argument, void *data);

// Sets an object's pixel size through the screen manager's geometry (cells that fit, rows of a
// list) and records it in attributes 13/14 (or 37/38 of an area). With `in_place` only what
// the window shows changes; `refresh` rebuilds the screen's derived tables.
void pi_obj_set_pixel_size(int kind, void *object, int x, int y, int width, int height, int refresh, int in_place,
                           int set_width, int set_height);
// PI_CTL_WIDGET_MOVE: moves an object to the cell under a pixel position and records it.
void pi_obj_move_to_pixel(int kind, void *object, int x, int y);
// Pixel bounds of an area: {x, last x, y, last y}.
void pi_area_pixel_bounds(SmArea *area, int in_place, int bounds[4]);

// A viewport request as the screen manager sends it (PI_CTL_FORM_PLACEMENT, PI_CTL_SCROLL_REQUEST):
// the screen and its former first and last line and column; 255 in all four: unknown.
struct PiViewportRequest {
    SmScreen *screen;
    int first_line, first_column, last_line, last_column;
};
// What waits in a form's placement entry (registry category 6).
struct PiPlacementRecord {
    std::int32_t below_window_id; // the screen below when queued, 0 none
    PiViewportRequest request;
    std::int32_t reposition;      // the form had a window (and was not being edited)
    std::int32_t centre;          // centre the window on the display
};
int pi_form_queue_placement(const PiViewportRequest *request);
int pi_placement_mark(SmScreen *screen);
int pi_form_viewport_changed(SmScreen *screen);
void pi_form_apply_placement(PiForm *form, PiPlacementRecord *record);
void pi_form_visible_range(PiForm *form, int recompute);

// Rectangles {left, top, right, bottom} of the form's scrollable area.
struct PiRect {
    int left, top, right, bottom;
};
// The change of the scroll offset that brings the target inside the visible rectangle: bit 0
// the horizontal offset changed, bit 1 the vertical one.
int pi_scroll_delta(int offset_x, int offset_y, int *new_x, int *new_y, const PiRect &visible, const PiRect &target);
void pi_scroll_clamp(PiForm *form, int *x, int *y);
void pi_form_scroll_to(PiForm *form, int x, int y);
void pi_scroll_arm();
// Forgets a pending scroll request of the screen's window (its window is going away or moves).
void pi_scroll_drop(SmScreen *screen);
int pi_scroll_request(const PiViewportRequest *request);
void pi_scroll_into_view();
// The scroll request's flags (bit 0 pending, 1 forced, 2 armed); tests and the caret read them.
int pi_scroll_flags();
void pi_viewport_reset();

// The seven-word viewport record of the form stack: {screen, window x, window y, client width,
// client height, scroll x, scroll y}.
int pi_view_get(std::intptr_t *record);
int pi_view_set(const std::intptr_t *record);
int pi_view_apply(PiForm *form);
void pi_view_free(void *record);

// Fills the synchronisation's placement and scrolling steps.
void pi_viewport_install();
