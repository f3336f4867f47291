// The slots through which the screen model calls up into the screen manager: the display marks
// (screen/display/display_marks.h), the scrolling arrays' view (screen/arrays/array_slots.h) and
// the rest the model asks of the manager (screen/objects/manager_slots.h); and those through
// which the property layer does (property/core/manager_slots.h, with the chart properties'
// handlers, property/handlers/chart_props.h). They are filled as the display image is linked,
// before anything runs.
#pragma once

// Fills every slot of the model and of the property layer with the screen manager's functions.
void sm_model_slots_fill();
