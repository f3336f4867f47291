// The grid control "GRIDO32" of our own: a Win32 custom control that draws and edits a table of
// cells whose texts, colours and fonts it asks of whoever subclasses its window (the forms
// runtime's grid layer, or a test). It is linked into the runtime (no DLL to find); its model and
// arithmetic live in grid_model.h, portable; the window class and these functions in win32/.
//
// Rooms: grido32.h (this interface and the decisions below), grid_model.* (rows, columns,
// widths, selections, current cell, scrolling arithmetic), win32/grid_window.cpp (the class,
// painting, scroll bars), win32/grid_input.cpp (keyboard, mouse, column drags, notifications),
// win32/grid_api.cpp (the functions below and in-place editing).
//
// Every function takes the grid window first and control row and column numbers (row 0 the
// title row, column 0 the row-label column, data from 1). Functions answer int: 1 (or the value
// asked for) on success, 0 on a bad window, row, column or index; getters of pointers and
// windows answer null then.
//
// Messages the control sends to its own window (a subclass answers; the control's own answer
// is given in brackets). A cell is addressed by a pointer to a GridCell {row, column} in lParam,
// never packed into bits, so that rows and columns are full 32-bit numbers.
//   0x4C0  the view scrolled (top row or first scrolled column changed)            [0]
//   0x52D  cell text: lParam GridCell*; answer a char* (copied at once) or null    [null]
//   0x52E  a paint starts; non-zero paints no cell texts or attributes             [0]
//   0x52F  cell attributes: wParam the device context or 0, lParam GridCell*;
//          answer a GridCellAttr* or null (null: window colours, the grid font)    [null]
//   0x533  a press in a data cell may make it the current cell when non-zero       [1]
//   0x534  non-zero: inert (no editing, no selections by the user, no column drags; the
//          current cell still follows presses and keys), as in a screen editor     [0]
//   0x536  a capture must end (WM_CANCELMODE, focus lost during a drag)            [sends
//          itself WM_LBUTTONUP (-1, -1)]
//   0x537  create the in-place editor: wParam column, lParam GridEditRecord*;
//          answer its window, or null (then no editing starts)                     [null]
//   0x538  non-zero: the user may move and resize columns                          [0]
//   0x539  keyboard navigation is allowed when non-zero                            [1]
//   0x53B  non-zero: a double click in a data cell asks for its editing itself     [0]
//   0x53C  heading arrow direction of lParam column: 1 up, else down               [0]
//   0x53D  non-zero: no heading arrow in lParam column                             [1]
//   0x53E  WM_SETCURSOR over the cells (the owner sets its cursor)                 [arrow]
//   0x48C  entry into wParam column (current cell moving there); 0 refuses         [1]
//   0x48D  wParam column resized to lParam pixels (end of a drag); 0 refuses       [1]
//   0x490  column LOWORD(lParam) moved to HIWORD(lParam) (end of a drag); 0 refuses [1]
//   0x498 press, 0x499 double click, 0x49A move, 0x49B release over a cell: wParam bit 1
//          left, 2 right, 4 Shift, 8 Ctrl, bits 16-23 the character offset in the cell,
//          bits 24-31 the column (255 for 255 and above: GRIDOGetCellUnderPoint gives it
//          in full); lParam the row
//   0x464  the editor exists (GRIDOGetEditHandle answers it); 0x465 editing ended,
//          0x466 editing cancelled: sent before the control forgets the editor
// Messages it receives: 0x4C2 (lParam: a tooltip window; the grid is added as its tool with
// the text asked by TTN_NEEDTEXT of its parent), 0x535 (wParam column just bound: repainted),
// 0x4A0 wParam 4 (the last press starts a column move drag), WM_LBUTTONUP at (-1, -1) (ends
// any capture and drag without moving or resizing anything).
//
// Behaviour decided here: arrows move by one cell, Tab and Shift+Tab by column wrapping to
// the next or previous row, Home/End to the first or last column (with Ctrl: and the first
// or last row), Page Up/Down by the visible rows; hidden and fixed columns are never entered;
// the view follows the current cell. A press on a data cell makes it the current cell and the
// only selection; Shift extends selection 1 from the current cell, Ctrl adds a selection; a
// press on a row label selects the row. With 0x538 allowing it, a press within 3 pixels of a
// title cell's right edge resizes that column, elsewhere on a title cell (after 3 pixels of
// movement, or at once on 0x4A0 with 4) moves it. The wheel scrolls three rows.
//
// Brushes: when a 0x52F answer has brush_created set, the control deletes the brushes it
// names (bit 1: the background brush, bit 2: the text brush) after painting that cell.
#pragma once

#include <windows.h>

#include <cstdint>

#define GRIDO32_CLASS "GRIDO32"

enum : UINT {
    GRIDM_SCROLLED = 0x4C0, GRIDM_TOOLTIP = 0x4C2, GRIDM_DRAG_FROM_PRESS = 0x4A0,
    GRIDM_CELL_TEXT = 0x52D, GRIDM_PAINT_START = 0x52E, GRIDM_CELL_ATTR = 0x52F,
    GRIDM_PRESS_MAY_MOVE = 0x533, GRIDM_INERT = 0x534, GRIDM_COLUMN_BOUND = 0x535,
    GRIDM_END_CAPTURE = 0x536, GRIDM_MAKE_EDITOR = 0x537, GRIDM_USER_LAYOUT = 0x538,
    GRIDM_KEYS_MAY_MOVE = 0x539, GRIDM_DBLCLICK_EDITS = 0x53B, GRIDM_ARROW_UP = 0x53C,
    GRIDM_ARROW_HIDDEN = 0x53D, GRIDM_SET_CURSOR = 0x53E,
    GRIDM_ENTER_COLUMN = 0x48C, GRIDM_RESIZE_COLUMN = 0x48D, GRIDM_MOVE_COLUMN = 0x490,
    GRIDM_CELL_PRESS = 0x498, GRIDM_CELL_DBLCLICK = 0x499, GRIDM_CELL_MOVE = 0x49A,
    GRIDM_CELL_RELEASE = 0x49B,
    GRIDM_EDIT_STARTED = 0x464, GRIDM_EDIT_ENDED = 0x465, GRIDM_EDIT_CANCELLED = 0x466,
};

// Style and flag word bits (the flag word starts as the creation style flags).
enum : uint32_t {
    GRIDF_RULES = 0x20,            // a rule under the titles and a border box
    GRIDF_HSCROLL = 0x4000,        // horizontal scroll bar wanted; in the flag word: shown
    GRIDF_VSCROLL_WANTED = 0x8000, // vertical scroll bar wanted
    GRIDF_NUMBER_ROWS = 0x100000,  // row labels without a text show the row number
    GRIDF_VSCROLL_SHOWN = 0x80000000u,
    GRIDF_FRAME_3D = 4,            // frame flags: titles and labels drawn raised
};

struct GridCell {
    int32_t row, column;
};

// The creation parameter (CreateWindowEx's lpParam); null gives 1 row and 1 column shown.
struct GridCreateParams {
    uint32_t style;   // GRIDF_* bits and others kept for the owner (the flag word)
    uint32_t frame;   // 1 rule under titles, 2 border box, 4 3-D titles
    int32_t rows;     // rows made (at least 1)
    int32_t columns;  // columns made (at least 1)
    uint32_t reserved[4];
    uint32_t attribute; // kept for the owner
};

// The answer to 0x52F: handles are pointer-sized. Colours are used where no brush is given.
struct GridCellAttr {
    COLORREF text_color;
    COLORREF background_color;
    HFONT font;              // null: the grid's font
    HBRUSH background_brush; // fills the cell
    HBRUSH text_brush;       // kept for the owner (not drawn)
    int32_t brush_created;   // 1 background, 2 text brush: the control deletes it after use
    int32_t focus;           // 1: a focus rectangle inside the cell
};

// The cell attribute record of GRIDOModifyAttr and GRIDOModifyRectAttr (44 bytes). Fields
// mask: 1 flags, 0x400 max_length; flag mask: which flag bits are taken (so 0x401/0x80000003
// sets the maximum length and bits 1, 2 and 31; 1/3 sets bits 1 and 2 alone).
struct GridAttrRecord {
    uint32_t flags; // 1 read-only, 2 right-justified, others kept
    uint32_t reserved[9];
    uint16_t max_length; // offset 40; 0: no limit
    uint16_t pad;
};

// The record of 0x537: the cell to edit and the editor's place in the parent's client pixels.
struct GridEditRecord {
    int32_t size; // of this record
    int32_t column;
    int32_t row;
    int32_t reserved;
    HWND parent; // the editor's parent (the grid)
    int32_t height, width, top, left;
    const char *text; // the initial text given to GRIDOStartEditRequest
};

extern "C" {
// Registers the class; the runtime calls it at start-up, before any grid window is made (later
// calls answer 1 again).
int GRIDORegisterClass(HINSTANCE instance);

int GRIDOSetRows(HWND grid, int32_t rows);
int32_t GRIDOGetRows(HWND grid);
int GRIDOInsertRowsAfter(HWND grid, int32_t after, int32_t count);
int GRIDORemoveRows(HWND grid, int32_t first, int32_t last);
int32_t GRIDOGetColumns(HWND grid);
int GRIDOInsertColumnsAfter(HWND grid, int32_t after, int32_t count);
int GRIDORemoveColumns(HWND grid, int32_t first, int32_t last);
int GRIDOAddQelColumnPointer(HWND grid, int32_t column, void *pointer);
int GRIDORemoveQelColumnPointer(HWND grid, int32_t column);
void *GRIDOGetQelColumnPointer(HWND grid, int32_t column);
int GRIDOSetFixedColumns(HWND grid, int32_t count);
int32_t GRIDOGetFixedColumns(HWND grid);
int GRIDOSetColumnWidth(HWND grid, int32_t column, int32_t pixels);
int32_t GRIDOGetColumnWidth(HWND grid, int32_t column);
int GRIDOSetRowHeight(HWND grid, int32_t row, int32_t pixels);
int32_t GRIDOGetRowHeight(HWND grid, int32_t row);
int32_t GRIDOUpdateRowHeight(HWND grid, int32_t row);
int GRIDOSetDefaultRowHeight(HWND grid, int32_t pixels);
int32_t GRIDOGetDefaultRowHeight(HWND grid);
int GRIDOModifyRectAttr(HWND grid, const RECT *cells, const GridAttrRecord *attr, uint32_t fields,
                        uint32_t flag_mask);
int GRIDOModifyAttr(HWND grid, int32_t row, int32_t column, const GridAttrRecord *attr, uint32_t fields,
                    uint32_t flag_mask);
int GRIDOSetOutsideColor(HWND grid, COLORREF color);
int GRIDOSetGridColor(HWND grid, COLORREF lines, COLORREF title_lines);
COLORREF GRIDOGetOutsideColor(HWND grid);
COLORREF GRIDOGetGridColor(HWND grid);
uint32_t GRIDOGetFlags(HWND grid);
int GRIDOSetFlags(HWND grid, uint32_t flags);
int32_t GRIDOGetTopRow(HWND grid);
int32_t GRIDOGetFullTopRow(HWND grid);
int32_t GRIDOGetVisibleRows(HWND grid);
int GRIDOScrollToRow(HWND grid, int32_t row);
int GRIDOShowCell(HWND grid, int32_t row, int32_t column);
int32_t GRIDOGetCurrentRow(HWND grid);
int32_t GRIDOGetCurrentColumn(HWND grid);
int GRIDOSetCurrentCell(HWND grid, int32_t row, int32_t column); // no veto asked
HWND GRIDOGetEditHandle(HWND grid);
int GRIDOInEdit(HWND grid);
int GRIDOEndEdit(HWND grid, int cancel); // 0: 0x465, else 0x466
int GRIDOStartEditRequest(HWND grid, int32_t row, int32_t column, const char *text);
int GRIDOTestColumnFullyVisible(HWND grid, int32_t column);
int GRIDOIsMoveResizing(HWND grid);
int32_t GRIDOGetSelectionSize(HWND grid);
int GRIDOGetSelection(HWND grid, RECT *cells, int32_t index);
int GRIDOChangeSelection(HWND grid, const RECT *cells, int32_t index);
int GRIDODelSelection(HWND grid, int32_t index);
int32_t GRIDOGetLabelRows(HWND grid);
int GRIDOGetCellUnderPoint(HWND grid, int32_t x, int32_t y, GridCell *cell);
int GRIDOGetCellRect(HWND grid, int32_t row, int32_t column, RECT *rect);
int GRIDOInvalidateAndEraseCell(HWND grid, int32_t row, int32_t column);
int GRIDOInvalidateAndEraseColumn(HWND grid, int32_t column);
}
