// The grid control's exported functions and its in-place editing. Each function checks that
// the window is a grid and its row, column or index is in range, changes the model, and
// repaints what changed; the editor is asked of the owner (0x537) and told of (0x464) and
// ended (0x465, 0x466) before the control destroys it.
#include "platform/grid/win32/grid_window.h"

#include <algorithm>

namespace {

// The RECT here holds cell numbers, not pixels: left and right are columns, top and bottom are
// rows, and both ends belong to the area. A RECT of {2, 5, 3, 7} covers columns 2 to 3 of rows 5
// to 7.
GridArea area(const RECT &r) { return GridArea{r.left, r.top, r.right, r.bottom}; }

// Takes only the flags and the maximum length; the reserved words of the record are ignored.
GridModelAttr model_attr(const GridAttrRecord &a) { return GridModelAttr{a.flags, a.max_length}; }

// Runs a change of the model and brings the view up to date.
template <typename Change> int change(HWND grid, Change body)
{
    GridWindow *w = grid_window(grid);
    if (!w)
        return 0;
    // The scroll position must be read before body runs, since grid_sync_view is given the old
    // values once the model holds the new ones.
    int32_t top = w->model.top_row, left = w->model.left_column;
    bool done = body(w);
    // A body that answers false gets no scrolling and no sync, so it must refuse before it changes
    // anything in the model.
    if (done) {
        // Both scroll functions are run on the positions already held, because body may have
        // removed rows or columns, or changed sizes, that those positions relied on.
        grid_scroll_to_row(w->model, w->model.top_row);
        grid_scroll_to_column(w->model, w->model.left_column);
        grid_sync_view(w, top, left);
    }
    return done ? 1 : 0;
}

// For calls that need no view update: nothing is scrolled or synced afterwards, so a body that
// changes what is drawn must invalidate it itself. T is deduced from none alone, which is why
// callers returning a pointer or handle pass a cast null: a bare nullptr would give the wrong
// type.
template <typename T, typename Get> T get(HWND grid, T none, Get body)
{
    GridWindow *w = grid_window(grid);
    return w ? body(w) : none;
}

// grid_columns is the number of the last column, not the size of the vectors. Column 0, the row
// labels, is valid too, so a column that passes can index widths and pointers directly.
bool column_in(GridWindow *w, int32_t column) { return column >= 0 && column <= grid_columns(w->model); }

// The tallest font among the answers for the row's shown cells, with room for the grid lines.
int32_t measured_height(GridWindow *w, int32_t row)
{
    HDC dc = GetDC(w->hwnd);
    int32_t height = 0;
    auto measure = [&](HFONT font) {
        // A null font is measured as the stock GUI font. The previous font is selected back after
        // each measurement, so no font of the owner stays selected in the device context.
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm))
            height = std::max<int32_t>(height, tm.tmHeight + 4);
        SelectObject(dc, old);
    };
    // The grid's own font comes first, so the result has a lower bound even when no cell answers
    // with attributes. With a tmHeight of 16 here and 20 in one cell, the row gets 24.
    measure(w->font);
    // Goes through the label column and every column that is not hidden, including those scrolled
    // out of view, so the height does not depend on the scroll position.
    for (int32_t c = 0; c <= grid_columns(w->model); ++c) {
        if (grid_column_hidden(w->model, c))
            continue;
        GridCell cell{row, c};
        auto *attr = reinterpret_cast<const GridCellAttr *>(
            grid_ask(w, GRIDM_CELL_ATTR, 0, reinterpret_cast<LPARAM>(&cell)));
        if (!attr)
            continue;
        measure(attr->font);
        // The owner may make brushes for each answer, and asking takes them over even though
        // nothing is painted here; without this, every measurement would leak them.
        if ((attr->brush_created & 1) && attr->background_brush)
            DeleteObject(attr->background_brush);
        // One handle may serve as both brushes; with brush_created 3 it has already been deleted
        // above and must not be deleted twice.
        if ((attr->brush_created & 2) && attr->text_brush && attr->text_brush != attr->background_brush)
            DeleteObject(attr->text_brush);
    }
    ReleaseDC(w->hwnd, dc);
    return height;
}

} // namespace

bool grid_start_edit(GridWindow *w, int32_t row, int32_t column, const char *text)
{
    GridModel &m = w->model;
    // Only one editor exists at a time, and the title row and label column cannot be edited. The
    // owner is asked last, so it gets the inert question only for a cell that could be edited.
    if (w->editor || row < 1 || row > m.rows || column < 1 || column > grid_columns(m) ||
        grid_column_hidden(m, column) || grid_ask(w, GRIDM_INERT, 0, 0))
        return false;
    int32_t top = m.top_row, left = m.left_column;
    // Scrolling must come before grid_cell_rect, whose answer depends on the top row and the first
    // scrolled column.
    grid_show_cell(m, row, column);
    grid_sync_view(w, top, left);
    GridArea a;
    if (!grid_cell_rect(m, row, column, a))
        return false;
    // The last pixel row and column of the rectangle are grid lines, so the editor is offered one
    // pixel less each way: a cell 64 wide and 18 high gives 63 by 17. The record lives on this
    // stack frame, so the owner must take what it needs from it while answering.
    GridEditRecord record{int32_t(sizeof record), column, row, 0, w->hwnd,
                          a.bottom - a.top - 1, a.right - a.left - 1, a.top, a.left, text ? text : ""};
    auto editor = reinterpret_cast<HWND>(grid_ask(w, GRIDM_MAKE_EDITOR, WPARAM(column), reinterpret_cast<LPARAM>(&record)));
    if (!editor || !IsWindow(editor))
        return false;
    // Stored before GRIDM_EDIT_STARTED is sent, so that GRIDOGetEditHandle already answers the
    // editor while the owner handles that message.
    w->editor = editor;
    w->edit_cell = GridCell{row, column};
    RECT placed{};
    GetWindowRect(editor, &placed);
    // Turns the two corners of the screen rectangle into client pixels of the grid. The owner may
    // have placed the editor away from the cell's corner, and that distance is kept: an editor at
    // (66, 20) for a cell at (64, 18) gives an offset of (2, 2).
    MapWindowPoints(nullptr, w->hwnd, reinterpret_cast<POINT *>(&placed), 2);
    w->editor_offset = POINT{placed.left - a.left, placed.top - a.top};
    grid_ask(w, GRIDM_EDIT_STARTED, 0, 0);
    return true;
}

// Keeps the editor over its cell after the layout or scroll position changes. An editor whose cell
// leaves the view is only hidden, so editing goes on and the window returns with the cell.
void grid_follow_editor(GridWindow *w)
{
    if (!w->editor || !IsWindow(w->editor))
        return;
    const GridModel &m = w->model;
    const int32_t row = w->edit_cell.row, column = w->edit_cell.column;
    GridArea a;
    // The row test is needed because grid_cell_rect also gives rectangles for rows above the top
    // row. With top row 5 and 10 visible rows, rows 5 to 14 pass. The rectangle comes last and is
    // filled in whenever the whole test holds.
    const bool in_view = row >= m.top_row && row < m.top_row + grid_visible_rows(m) &&
                         grid_column_fully_visible(m, column) && grid_cell_rect(m, row, column, a);
    if (!in_view) {
        ShowWindow(w->editor, SW_HIDE);
        return;
    }
    // Moves and shows the editor without changing its size, so a new column width or row height
    // does not resize it.
    SetWindowPos(w->editor, nullptr, a.left + w->editor_offset.x, a.top + w->editor_offset.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool grid_end_edit(GridWindow *w, bool cancel)
{
    if (!w->editor)
        return false;
    HWND editor = w->editor;
    // Sent while w->editor is still set, so the owner can reach the editor and read its contents
    // before it goes.
    grid_ask(w, cancel ? GRIDM_EDIT_CANCELLED : GRIDM_EDIT_ENDED, 0, 0);
    // Cleared before the window is destroyed, so a call to grid_end_edit made during the
    // destruction finds no editor and returns false. The owner may also have destroyed the window
    // while answering, hence the IsWindow test.
    w->editor = nullptr;
    if (IsWindow(editor))
        DestroyWindow(editor);
    grid_invalidate_cell(w, w->edit_cell.row, w->edit_cell.column);
    return true;
}

int GRIDOSetRows(HWND grid, int32_t rows)
{
    // The setter returns nothing, so the comma expression supplies the true; a negative count is
    // refused before the model is touched. Other setters below use the same form.
    return change(grid, [&](GridWindow *w) { return rows >= 0 && (grid_set_rows(w->model, rows), true); });
}
int32_t GRIDOGetRows(HWND grid) { return get(grid, 0, [](GridWindow *w) { return w->model.rows; }); }
int GRIDOInsertRowsAfter(HWND grid, int32_t after, int32_t count)
{
    return change(grid, [&](GridWindow *w) { return grid_insert_rows(w->model, after, count); });
}
int GRIDORemoveRows(HWND grid, int32_t first, int32_t last)
{
    return change(grid, [&](GridWindow *w) { return grid_remove_rows(w->model, first, last); });
}
int32_t GRIDOGetColumns(HWND grid) { return get(grid, 0, [](GridWindow *w) { return grid_columns(w->model); }); }
int GRIDOInsertColumnsAfter(HWND grid, int32_t after, int32_t count)
{
    return change(grid, [&](GridWindow *w) { return grid_insert_columns(w->model, after, count); });
}
int GRIDORemoveColumns(HWND grid, int32_t first, int32_t last)
{
    return change(grid, [&](GridWindow *w) { return grid_remove_columns(w->model, first, last); });
}

int GRIDOAddQelColumnPointer(HWND grid, int32_t column, void *pointer)
{
    // The pointer is not drawn, so no view update is needed.
    return get(grid, 0, [&](GridWindow *w) {
        if (!column_in(w, column))
            return 0;
        w->model.pointers[size_t(column)] = pointer;
        return 1;
    });
}
int GRIDORemoveQelColumnPointer(HWND grid, int32_t column) { return GRIDOAddQelColumnPointer(grid, column, nullptr); }
void *GRIDOGetQelColumnPointer(HWND grid, int32_t column)
{
    return get(grid, static_cast<void *>(nullptr), [&](GridWindow *w) {
        // Null means a bad column as well as a column without a pointer.
        return column_in(w, column) ? w->model.pointers[size_t(column)] : nullptr;
    });
}

int32_t GRIDOGetFixedColumns(HWND grid) { return get(grid, int32_t(0), [](GridWindow *w) { return w->model.fixed; }); }
int GRIDOSetFixedColumns(HWND grid, int32_t count)
{
    // At least one column stays fixed, because column 0 holds the row labels.
    return change(grid, [&](GridWindow *w) { return count >= 1 && (grid_set_fixed(w->model, count), true); });
}

int GRIDOSetColumnWidth(HWND grid, int32_t column, int32_t pixels)
{
    return change(grid, [&](GridWindow *w) {
        // Widths 0 and 1 are accepted and hide the column.
        if (!column_in(w, column) || pixels < 0 || pixels > GRID_MAX_SIZE)
            return false;
        w->model.widths[size_t(column)] = pixels;
        return true;
    });
}
int32_t GRIDOGetColumnWidth(HWND grid, int32_t column)
{
    return get(grid, 0, [&](GridWindow *w) { return column_in(w, column) ? w->model.widths[size_t(column)] : 0; });
}

int GRIDOSetRowHeight(HWND grid, int32_t row, int32_t pixels)
{
    // The row is not checked here, since -1 is a valid request that sets every data row.
    return change(grid, [&](GridWindow *w) { return grid_set_row_height(w->model, row, pixels); });
}
int32_t GRIDOGetRowHeight(HWND grid, int32_t row)
{
    return get(grid, 0, [&](GridWindow *w) { return grid_row_height(w->model, row); });
}
int32_t GRIDOUpdateRowHeight(HWND grid, int32_t row)
{
    int32_t height = 0;
    // The height leaves through the captured variable because change answers only 1 or 0; it stays
    // 0 for a bad window, a bad row or a hidden title row.
    change(grid, [&](GridWindow *w) {
        if (row < 0 || row > w->model.rows || (row == 0 && w->model.title_height <= 1))
            return false; // a hidden title row stays hidden
        height = measured_height(w, row);
        return grid_set_row_height(w->model, row, height);
    });
    return height;
}
int GRIDOSetDefaultRowHeight(HWND grid, int32_t pixels)
{
    return change(grid, [&](GridWindow *w) { return pixels >= 0 && pixels <= GRID_MAX_SIZE && (w->model.default_height = pixels, true); });
}
int32_t GRIDOGetDefaultRowHeight(HWND grid)
{
    return get(grid, 0, [](GridWindow *w) { return w->model.default_height; });
}

int GRIDOModifyRectAttr(HWND grid, const RECT *cells, const GridAttrRecord *attr, uint32_t fields, uint32_t flag_mask)
{
    return change(grid, [&](GridWindow *w) {
        if (!cells || !attr)
            return false;
        grid_modify_attr(w->model, area(*cells), model_attr(*attr), fields, flag_mask);
        return true;
    });
}
int GRIDOModifyAttr(HWND grid, int32_t row, int32_t column, const GridAttrRecord *attr, uint32_t fields,
                    uint32_t flag_mask)
{
    return change(grid, [&](GridWindow *w) {
        if (!attr || row < 0 || row > w->model.rows || !column_in(w, column))
            return false;
        // GridArea takes columns before rows, so one cell is {column, row, column, row}.
        grid_modify_attr(w->model, GridArea{column, row, column, row}, model_attr(*attr), fields, flag_mask);
        return true;
    });
}

int GRIDOSetOutsideColor(HWND grid, COLORREF color)
{
    return change(grid, [&](GridWindow *w) { return w->outside = color, true; });
}
int GRIDOSetGridColor(HWND grid, COLORREF lines, COLORREF title_lines)
{
    return change(grid, [&](GridWindow *w) { return w->lines = lines, w->title_lines = title_lines, true; });
}
COLORREF GRIDOGetOutsideColor(HWND grid) { return get(grid, COLORREF(0), [](GridWindow *w) { return w->outside; }); }
COLORREF GRIDOGetGridColor(HWND grid) { return get(grid, COLORREF(0), [](GridWindow *w) { return w->lines; }); }
uint32_t GRIDOGetFlags(HWND grid) { return get(grid, 0u, [](GridWindow *w) { return w->flags; }); }
int GRIDOSetFlags(HWND grid, uint32_t flags)
{
    // The shown bars are the control's to say: the bit that only reports them is kept.
    return change(grid, [&](GridWindow *w) {
        // The caller's value for the reporting bit is dropped and the present one kept: passing
        // 0x80004000 while the bit is clear stores 0x4000, and passing 0x20 while it is set stores
        // 0x80000020.
        return w->flags = (flags & ~GRIDF_VSCROLL_SHOWN) | (w->flags & GRIDF_VSCROLL_SHOWN), true;
    });
}

int32_t GRIDOGetTopRow(HWND grid) { return get(grid, 0, [](GridWindow *w) { return w->model.top_row; }); }
int32_t GRIDOGetFullTopRow(HWND grid)
{
    // Rows scroll whole: the top row is always the first one shown in full.
    return GRIDOGetTopRow(grid);
}
int32_t GRIDOGetVisibleRows(HWND grid)
{
    return get(grid, 0, [](GridWindow *w) { return grid_visible_rows(w->model); });
}
int GRIDOScrollToRow(HWND grid, int32_t row)
{
    return change(grid, [&](GridWindow *w) { return grid_scroll_to_row(w->model, row), true; });
}
int GRIDOShowCell(HWND grid, int32_t row, int32_t column)
{
    return change(grid, [&](GridWindow *w) { return grid_show_cell(w->model, row, column), true; });
}

int32_t GRIDOGetCurrentRow(HWND grid) { return get(grid, 0, [](GridWindow *w) { return w->model.current_row; }); }
int32_t GRIDOGetCurrentColumn(HWND grid)
{
    return get(grid, 0, [](GridWindow *w) { return w->model.current_column; });
}
int GRIDOSetCurrentCell(HWND grid, int32_t row, int32_t column)
{
    return change(grid, [&](GridWindow *w) {
        GridModel &m = w->model;
        if (row < 1 || row > m.rows || column < 1 || column > grid_columns(m))
            return false;
        // The old cell must be invalidated before the fields are overwritten, as its position is
        // known only from them.
        grid_invalidate_cell(w, m.current_row, m.current_column);
        m.current_row = row;
        m.current_column = column;
        return true;
    });
}

HWND GRIDOGetEditHandle(HWND grid)
{
    return get(grid, static_cast<HWND>(nullptr), [](GridWindow *w) {
        // Drops a stale handle on the way, so GRIDOInEdit, which relies on this, also answers 0
        // once the owner has destroyed the editor.
        if (w->editor && !IsWindow(w->editor))
            w->editor = nullptr; // destroyed by its owner
        return w->editor;
    });
}
int GRIDOInEdit(HWND grid) { return GRIDOGetEditHandle(grid) ? 1 : 0; }
int GRIDOEndEdit(HWND grid, int cancel)
{
    return get(grid, 0, [&](GridWindow *w) { return grid_end_edit(w, cancel != 0) ? 1 : 0; });
}
int GRIDOStartEditRequest(HWND grid, int32_t row, int32_t column, const char *text)
{
    return get(grid, 0, [&](GridWindow *w) { return grid_start_edit(w, row, column, text) ? 1 : 0; });
}
int GRIDOTestColumnFullyVisible(HWND grid, int32_t column)
{
    return get(grid, 0, [&](GridWindow *w) { return grid_column_fully_visible(w->model, column) ? 1 : 0; });
}
int GRIDOIsMoveResizing(HWND grid)
{
    return get(grid, 0, [](GridWindow *w) {
        // A pending move counts as well, so the answer can be 1 before the column has started to
        // move.
        return w->drag == GridDragMode::move || w->drag == GridDragMode::resize || w->drag == GridDragMode::pending_move ? 1 : 0;
    });
}

int32_t GRIDOGetSelectionSize(HWND grid)
{
    return get(grid, 0, [](GridWindow *w) { return int32_t(w->model.selections.size()); });
}
int GRIDOGetSelection(HWND grid, RECT *cells, int32_t index)
{
    return get(grid, 0, [&](GridWindow *w) {
        GridArea a;
        if (!cells || !grid_get_selection(w->model, index, a))
            return 0;
        *cells = RECT{a.left, a.top, a.right, a.bottom};
        return 1;
    });
}
int GRIDOChangeSelection(HWND grid, const RECT *cells, int32_t index)
{
    // The null test must stay first, because area dereferences the pointer.
    return change(grid, [&](GridWindow *w) { return cells && grid_change_selection(w->model, area(*cells), index); });
}
int GRIDODelSelection(HWND grid, int32_t index)
{
    return change(grid, [&](GridWindow *w) { return grid_delete_selection(w->model, index); });
}

int32_t GRIDOGetLabelRows(HWND grid)
{
    return get(grid, 0, [](GridWindow *w) { return w->model.title_height > 1 ? 1 : 0; });
}
int GRIDOGetCellUnderPoint(HWND grid, int32_t x, int32_t y, GridCell *cell)
{
    return get(grid, 0, [&](GridWindow *w) {
        GridCell found{-1, -1};
        bool hit = grid_cell_at(w->model, x, y, found.row, found.column);
        // The cell is written on a miss too, with -1 in both fields; a caller that only wants the
        // hit test may pass null.
        if (cell)
            *cell = found;
        return hit ? 1 : 0;
    });
}
int GRIDOGetCellRect(HWND grid, int32_t row, int32_t column, RECT *rect)
{
    return get(grid, 0, [&](GridWindow *w) {
        GridArea a;
        if (!rect || !grid_cell_rect(w->model, row, column, a))
            return 0;
        *rect = RECT{a.left, a.top, a.right, a.bottom};
        return 1;
    });
}
int GRIDOInvalidateAndEraseCell(HWND grid, int32_t row, int32_t column)
{
    return get(grid, 0, [&](GridWindow *w) {
        GridArea a;
        // The rectangle itself is not used; asking for it turns a hidden or out-of-range cell into
        // a 0.
        if (!grid_cell_rect(w->model, row, column, a))
            return 0;
        grid_invalidate_cell(w, row, column);
        return 1;
    });
}
int GRIDOInvalidateAndEraseColumn(HWND grid, int32_t column)
{
    return get(grid, 0, [&](GridWindow *w) {
        int32_t x, width;
        if (!grid_column_span(w->model, column, x, width))
            return 0;
        // Covers the full client height, so the title cell and the space below the last row are
        // repainted too.
        RECT r{x, 0, x + width, w->model.client_height};
        InvalidateRect(w->hwnd, &r, TRUE);
        return 1;
    });
}
