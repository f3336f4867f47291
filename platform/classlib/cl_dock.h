// Docking arithmetic of the class library: the rows of bars a dock bar holds along one side of
// the frame, and the side a dragged bar is dropped on. Portable; the windows are placed by the
// caller from the rectangles given back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classlib/cl_bars.h"

// One bar in a dock bar: its size across the dock (its own width and height), whether it asks
// to start a new row, and where the layout put it in the dock bar's client area.
struct ClDockItem {
    ClSize size;
    bool new_row = false;
    ClRect placed;
};

// Lays the bars out in rows: along the dock's length (horizontal docks: left to right, rows
// stacked downwards; vertical: top to bottom, rows side by side), a bar that would pass the
// length starting a new row unless it is a row's first. Answers the dock bar's thickness: the
// sum of its rows' thicknesses (0 without bars).
int32_t cl_dock_layout(std::vector<ClDockItem> &items, bool horizontal, int32_t length);

// The side a bar dropped at (x, y) docks at: the alignment bit (CL_CBRS_ALIGN_...) of the edge
// of `client` that lies within `reach` pixels, among the allowed alignments, the nearest edge
// winning; 0 to float.
uint32_t cl_dock_drop_site(ClRect client, int32_t x, int32_t y, int32_t reach, uint32_t allowed);
