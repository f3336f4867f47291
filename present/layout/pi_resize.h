// Form resizing outside an ordinary layout: the pixel and cell extent of a form's contents
// (control request PI_CTL_SCREEN_EXTENT), shrinking a form to fit its objects (sm_win_shrink),
// asking for a new layout (sm_adjust_area), the smallest size a form window may take, and the
// stretching of objects marked auto_horiz_resize or auto_vert_resize when the user resizes a
// form window.
#pragma once

#include "present/objects/pi_form.h"

#include <cstdint>
#include <cstddef>
#include <vector>

struct PiObject;

// Pixel extent of a shown form's objects: 0, or -2 without a form or before its window and
// widgets exist.
int pi_form_extent(PiForm *form, int *width, int *height);

// PI_CTL_SCREEN_EXTENT: raises the record's maxima to the form's extent in cells.
struct PiScreenExtent {
    SmScreen *screen;
    std::int32_t max_lines;
    std::int32_t max_columns;
};
int pi_screen_extent(PiScreenExtent *extent);

// Shrinks the form and its window to the extent of its objects' windows.
void pi_form_shrink_to_fit(PiForm *form);
// Frame margin of a presentation object: 0 when its array has no frame.
int pi_widget_frame_width(PiObject *obj);
// Smallest size the form may take: 0, -2 (no window yet) or -1 (memory).
int pi_form_min_size(PiForm *form, int *width, int *height);
// The user resized the form's window from the old to the new client size: objects marked to
// stretch share the change.
void pi_form_stretch(PiForm *form, int old_height, int old_width, int new_height, int new_width);
// The changes a stretch distributes, after the minimum size and the scroll state.
void pi_stretch_delta(PiForm *form, int old_height, int old_width, int new_height, int new_width, int *dh, int *dw);

// One object that can stretch.
struct StretchItem {
    void *object;
    int kind;                 // SM_OBJ_WIDGET or SM_OBJ_AREA
    int x, anchor_x, width, new_width;
    int y, anchor_y, height, new_height;
    int min_width, min_height;
    int max_width, max_height;
    int stretch_h, stretch_v;
};
// The stretch items of a screen, sorted by y, then x.
std::vector<StretchItem> pi_stretch_items(SmScreen *screen);
// The length of the regular row band starting at `start` (0: irregular); `all_vertical` tells
// whether every item of it stretches vertically.
int pi_stretch_row(const std::vector<StretchItem> &items, std::size_t start, bool *all_vertical);

extern "C" {
// Script functions: ask for a new layout of the current screen's form; shrink it to fit at the
// next synchronisation.
int sm_adjust_area(void);
int sm_win_shrink(void);
}
// Installs the two script functions (with a driver only).
