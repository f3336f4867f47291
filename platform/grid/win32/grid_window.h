// The grid window's own record and what the control's files share: the window class in
// grid_window.cpp (creation, painting, scroll bars), the user's input in grid_input.cpp, the
// exported functions in grid_api.cpp.
#pragma once

#include "platform/grid/grid_model.h"
#include "platform/grid/grido32.h"

#include <string>

enum class GridDragMode { none, pending_move, move, resize, select };

struct GridWindow {
    HWND hwnd = nullptr;
    GridModel model;
    uint32_t flags = 0, frame = 0, attribute = 0;
    COLORREF outside = GetSysColor(COLOR_APPWORKSPACE);
    COLORREF lines = RGB(192, 192, 192), title_lines = RGB(128, 128, 128);
    HFONT font = nullptr;
    HWND tooltip = nullptr;
    HWND editor = nullptr;
    GridCell edit_cell{};
    POINT editor_offset{}; // where the editor lies from its cell's corner, as its owner placed it
    GridDragMode drag = GridDragMode::none;
    int32_t drag_column = 0, drag_width = 0, drag_target = 0;
    POINT press{};
    WPARAM press_keys = 0;
    bool updating_bars = false;
};

GridWindow *grid_window(HWND grid); // null for a window that is no grid
LRESULT grid_ask(GridWindow *w, UINT message, WPARAM wparam, LPARAM lparam);

void grid_sync_view(GridWindow *w, int32_t old_top, int32_t old_left); // bars, repaint, 0x4C0
void grid_update_scroll_bars(GridWindow *w);
void grid_invalidate_cell(GridWindow *w, int32_t row, int32_t column);
void grid_paint(GridWindow *w, HDC dc, const RECT &clip);
std::string grid_cell_text(GridWindow *w, int32_t row, int32_t column);

// Moves the current cell (asking 0x48C when the column changes) and makes the view follow;
// false when refused or out of range.
bool grid_move_current(GridWindow *w, int32_t row, int32_t column);
bool grid_start_edit(GridWindow *w, int32_t row, int32_t column, const char *text);
bool grid_end_edit(GridWindow *w, bool cancel);
// The open editor goes with its cell when the view moves: at the cell while the cell is in view,
// hidden while it is not (its owner's text stays in it, typed into the cell it belongs to).
void grid_follow_editor(GridWindow *w);

// The user's input: true when the message was handled, its answer in result.
bool grid_input_message(GridWindow *w, UINT message, WPARAM wparam, LPARAM lparam, LRESULT &result);
