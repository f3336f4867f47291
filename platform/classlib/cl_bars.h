// The class library's control-bar layout: bar records with their style bits and default size,
// a bar's share of its frame (the size-parent step), and the frame's re-laying of every bar in
// an id range (default and query mode). Portable arithmetic; the windows are placed by the
// caller from the rectangles given back.
#pragma once

#include <cstdint>
#include <vector>

// Messages and ids the frame and its bars exchange.
constexpr uint32_t CL_WM_SIZEPARENT = 0x0361;
constexpr uint32_t CL_WM_IDLEUPDATECMDUI = 0x0363;
constexpr uint32_t CL_WM_KICKIDLE = 0x036A;
constexpr uint32_t CL_AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr uint32_t CL_AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
constexpr uint32_t CL_AFX_IDW_STATUS_BAR = 0xE801;
constexpr uint32_t CL_AFX_IDW_PANE_FIRST = 0xE900;

// Bar style bits.
constexpr uint32_t CL_CBRS_ALIGN_LEFT = 0x1000;
constexpr uint32_t CL_CBRS_ALIGN_TOP = 0x2000;
constexpr uint32_t CL_CBRS_ALIGN_RIGHT = 0x4000;
constexpr uint32_t CL_CBRS_ALIGN_BOTTOM = 0x8000;
constexpr uint32_t CL_CBRS_ALIGN_ANY = 0xF000;
constexpr uint32_t CL_CBRS_ORIENT_HORZ = CL_CBRS_ALIGN_TOP | CL_CBRS_ALIGN_BOTTOM;
constexpr uint32_t CL_CBRS_ORIENT_VERT = CL_CBRS_ALIGN_LEFT | CL_CBRS_ALIGN_RIGHT;
// What of a window's style a bar keeps: the bar bits of the low word and dynamic sizing.
constexpr uint32_t CL_BAR_STYLE_MASK = 0x0040FFFF;

// Layout-mode bits handed to a bar's dynamic layout.
constexpr uint32_t CL_LM_STRETCH = 0x01;
constexpr uint32_t CL_LM_HORZ = 0x02;
constexpr uint32_t CL_LM_HORZDOCK = 0x10;
constexpr uint32_t CL_LM_VERTDOCK = 0x20;

// The widest or tallest a stretched bar asks for.
constexpr int32_t CL_STRETCH_SIZE = 32767;
// No explicit height given.
constexpr uint16_t CL_NO_HEIGHT = 0xFFFF;

struct ClRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ClRect &) const = default;
};

struct ClSize {
    int32_t cx = 0, cy = 0;
    bool operator==(const ClSize &) const = default;
};

// One control bar (a dialog bar when it has a default size of its own).
struct ClBar {
    uint32_t id = 0;          // child id of its window
    uint32_t style = 0;       // bar style bits (alignment)
    bool visible = true;      // its window is shown
    ClSize size_default;      // what the bar asks for
    uint16_t height = CL_NO_HEIGHT; // explicit height (the status line's WM_USER+8)
    ClSize window_size;       // the window's current size
    ClRect placed;            // where the last default-mode layout put it
};

// The running layout of one re-lay: the rectangle still free, the bars' total size, and
// whether the windows are moved (default mode) or only the rectangle wanted (query mode).
struct ClSizeParent {
    ClRect rect;
    ClSize total;
    bool stretch = true;
    bool place = true;
};

// Bar style for a window of the given style placed along the bottom (the status line).
uint32_t cl_bar_style_bottom(uint32_t window_style);

// A bar's size for the layout mode: the dialog bar's fixed layout, after the status bar's own
// update of its default size from the window (width always; height when none was given).
ClSize cl_bar_calc_dynamic_layout(ClBar &bar, uint32_t mode);

// A bar takes its share of the free rectangle: returns true and sets `where` when it is
// visible and aligned; the free rectangle shrinks by what it took.
bool cl_bar_size_parent(ClBar &bar, ClSizeParent &layout, ClRect *where);

// The bar message the status line takes: WM_USER+8 sets the explicit height.
void cl_bar_set_height(ClBar &bar, uintptr_t wparam);

// Re-lays the bars (in window order) whose ids lie in [first, last] over `client`. In default
// mode each bar's `placed` is set; in query mode nothing moves. Returns the free rectangle
// (stretch) or the bars' total size as a rectangle from 0,0.
ClRect cl_reposition_bars(std::vector<ClBar *> const &bars, uint32_t first, uint32_t last,
                          ClRect client, bool query, bool stretch);
