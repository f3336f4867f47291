// Placing windows and recording geometry: after a layout each object has a computed pixel
// position in its presentation record. This module moves the windows there, reads back the
// sizes the window system gave them and records position and size in the object's attributes,
// in pixels ("%d": 39-42, 46, 47) and in grid units ("%.2f": 15, 16, 37, 38). The next layout
// starts from the pixels; the grid units are what gui_start_column and its kin show.
//
// Also here: the pitch alignment of synchronised arrays before a layout, the stretching of
// full-width bands over a resized form, and the fitting count (attribute 75).
#pragma once

#include "present/objects/pi_form.h"

struct PiArray;
struct PiFrame;

// Control request PI_CTL_FORM_PLACE_WIDGETS: -2 without a screen or window, else 0.
int pi_form_place_widgets(PiForm *form);
// Screen-walk callback: places a widget (all its elements), a label or a graphics object; 0.
int pi_obj_place(int kind, void *object, void *data);
void pi_widget_place(SmElement *element);
void pi_label_place(SmLabel *label);
void pi_graph_place(SmArea *object);
// The rectangle of an array's frame around its windows.
void pi_array_frame_extent(const PiFrame *frame, int *x, int *y, int *width, int *height);
// Asks the driver how many cells fit into the width; writes attribute 75, or removes it for 0.
void pi_obj_fit_count(void *object, int reference_kind, void *window, int width, int height);
// Screen-walk callback run before a layout: the synchronised arrays of a widget's group get one
// occurrence pitch. 0.
int pi_array_pitch_align(int kind, void *object, void *data);
// Category-6 step after a resize: bands (layout areas) span the form's stored width. -2 without
// a screen or window, else 0.
int pi_form_bands_fit(PiForm *form);

// Fills the array module's pitch slot and the synchronisation's band step.
void pi_place_install();
