// The font properties (font_name, point_size, bold, italic, underlined) of widgets, display
// texts, boxes and screens, read from and written to the object's font edits (98-100).
#pragma once

struct PropRequest;

// Getter and setter over a property request; 0 or a property error code.
int sm_font_prop_get(PropRequest *request);
int sm_font_prop_set(PropRequest *request);
// The same for boxes, lines and areas.
int sm_area_font_prop_get(PropRequest *request);
int sm_area_font_prop_set(PropRequest *request);
// The same for the application: its default font (font_name is the device face).
int sm_app_font_prop_get(PropRequest *request);
int sm_app_font_prop_set(PropRequest *request);
