// The layout changes of field settings: moving and re-spacing, resizing an array, changing the
// on-screen and data lengths, scale ends and the widget type. Each answers 0, or -1 with the
// field's data, current element and tables as they were.
#pragma once

#include "screen/objects/sm_screen.h"

int fset_move(SmWidget *widget, int code, int value, int internal);
int fset_resize(SmWidget *widget, int count, int internal);
int fset_length(SmWidget *widget, int length, int internal);
int fset_data_length(SmWidget *widget, int length);
int fset_scale_end(SmWidget *widget, int code, int value);
int fset_widget_type(SmWidget *widget, int type);
// A shift record of n + 15 indicator bytes with the increment and shift length; 0, -1.
int fset_attach_shift(SmWidget *widget, int shift_length, int increment);
// Positions are unsigned bytes: larger values stop at 255.
unsigned char fset_position_byte(long value);
