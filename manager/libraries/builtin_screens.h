// Screen images the screen manager opens for itself: the one-cell marker of the window sizer
// and the one-element image of the zoom window. They are screen-file images made once by the
// screen writer, held in buffers as large as a memory image may be read, so that opening them
// goes through the same reader as any other screen.
#pragma once

// The marker: one row, one column, a label "*" in attribute 135. Null when memory ran out.
const void *sm_builtin_marker_image();
// The zoom screen: a 3 by 12 screen with one one-column element. Null when memory ran out.
const void *sm_builtin_zoom_image();
