// The grid widget on Windows over the test library's grid (tgrid): the "GRIDO32" window made
// for the grid area with its columns bound, cell texts and colours answered from the screen,
// the cell brushes deleted by the control after painting, and an in-place edit stored back to
// its occurrence, a click on a column title asking for its sort (packet 4144) and a drag from
// a title moving the column instead; a grid whose columns are all hidden keeps one hidden column
// and a measured row height, and a grid made in the screen editor gets no tooltips.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/manager/display_support.h"

#include "manager/grid/grid.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/forms/wc_grid_cells.h"
#include "mswin/win32/wc_grid_win32.h"
#include "mswin/win32/wc_win32.h"
#include "platform/grid/grido32.h"
#include "present/input/pi_inq.h"
#include "screen/field/field_text.h"
#include "vnt/sm_grid.h"
#include "vnt/sm_install.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"

#include <memory>
#include <string>
#include <vector>

using display_test::DisplayFixture;

namespace {

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// An off-screen picture of the grid, so that colours can be read back with GetPixel whether or not
// the window is covered on the display.
struct Picture {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Picture()
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen's context: a fresh memory context holds a monochrome bitmap, and
        // one made to match it would have no colours.
        bitmap = CreateCompatibleBitmap(screen, 800, 600);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~Picture()
    {
        // The bitmap has to be selected out before it is deleted, and the context goes last.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void print(HWND grid)
    {
        // Blackened first, so a pixel the grid fails to paint does not keep the right colour from
        // an earlier print.
        PatBlt(dc, 0, 0, 800, 600, BLACKNESS);
        SendMessageA(grid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    }
};

// Makes the control straight from the grid area with wc_grid_create, without a presentation graph.
// The window reads its texts and colours from the open screen, so TearDown destroys it before the
// screen and library close.
struct GridWidget : DisplayFixture {
    int library = -1;
    SmArea *area = nullptr;
    HWND parent = nullptr, grid = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tgrid"), 0);
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_GRID)
                area = a;
        ASSERT_NE(area, nullptr);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = instance;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "gridwidgettestparent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "gridwidgettestparent", "grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400,
                                 nullptr, nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(wc_grid_create(parent, area, 12, 20, 400, 200, &grid), 0);
        ASSERT_NE(grid, nullptr);
        // Creation has already set the columns up, so asking again is answered with -14.
        EXPECT_EQ(wc_grid_column_setup(grid), -14);
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        pump();
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    // Clears the messages still queued for the thread so that they do not run into the next test.
    // The limit of 1000 keeps a window that goes on posting or repainting from hanging the
    // program.
    static void pump()
    {
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Asks the grid as the control does when it paints. A null answer becomes "<null>", which
    // keeps it apart from an empty text.
    std::string ask_text(int32_t row, int32_t column)
    {
        GridCell cell{row, column};
        auto *text = reinterpret_cast<const char *>(SendMessageA(grid, GRIDM_CELL_TEXT, 0, reinterpret_cast<LPARAM>(&cell)));
        return text ? std::string(text) : std::string("<null>");
    }
    // Reads the stored field from the screen and not from the control, so it shows what an edit
    // really saved. Note the order: column first here, row first in ask_text.
    std::string occurrence(int column, int row)
    {
        SmWidget *widget = sm_grid_shown_column(area, column);
        char buffer[256] = {};
        screen_getfield_by_number(buffer, widget->head.owner, widget->first->field_no, row);
        return buffer;
    }
};

} // namespace

TEST_F(GridWidget, AGridWindowAtTheAreaWithItsColumnsBound)
{
    char name[32] = {};
    GetClassNameA(grid, name, sizeof name);
    EXPECT_STREQ(name, GRIDO32_CLASS);
    EXPECT_EQ(GetDlgCtrlID(grid), WC_GRID_CONTROL_ID);
    RECT r{};
    GetWindowRect(grid, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(wc_grid_area(grid), area);
    EXPECT_EQ(wc_grid_area(parent), nullptr);
    const int shown = sm_grid_visible_columns(area);
    // The control may hold more columns than the area shows, so only the shown ones are compared,
    // one by one.
    ASSERT_GE(GRIDOGetColumns(grid), shown);
    for (int n = 1; n <= shown; n++)
        EXPECT_EQ(GRIDOGetQelColumnPointer(grid, n), sm_grid_shown_column(area, n)) << n;
    EXPECT_EQ(GRIDOGetRows(grid), sm_grid_of(area)->max_occurrences);
    EXPECT_GT(GRIDOGetRowHeight(grid, 0), 1) << "tgrid shows its titles";
    HWND none = nullptr;
    EXPECT_EQ(wc_grid_create(parent, nullptr, 0, 0, 10, 10, &none), -2);
    EXPECT_EQ(none, nullptr);
}

// Row 0 holds the titles and column 0 the row labels: their corner has no text, and label 7 is
// padded to two characters. The data texts are compared by their beginnings, as more may follow.
TEST_F(GridWidget, TheSubclassAnswersCellTextsFromTheScreen)
{
    EXPECT_EQ(ask_text(0, 0), "<null>");
    EXPECT_EQ(ask_text(1, 1).substr(0, 2), "A1");
    EXPECT_EQ(ask_text(2, 2).substr(0, 7), "codeine");
    EXPECT_EQ(ask_text(7, 0), " 7");
    std::string title = ask_text(0, 2);
    EXPECT_NE(title.find("Drug"), std::string::npos);
}

TEST_F(GridWidget, DataCellsPaintInWindowColourAndTheirBrushesAreDeleted)
{
    Picture p;
    p.print(grid);
    // Only the handle's value is kept here. Its object type must be 0 by now, because the control
    // deletes the brush when the cell is painted.
    HBRUSH brush = wc_grid_last_brush();
    ASSERT_NE(brush, nullptr) << "data cells got a brush of their own";
    EXPECT_EQ(GetObjectType(brush), 0u) << "deleted by the control after painting";
    RECT cell{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 2, 2, &cell), 1);
    // Taken close to the right edge and just under the top, where the cell's background shows and
    // not its text.
    EXPECT_EQ(GetPixel(p.dc, cell.right - 3, cell.top + 1), GetSysColor(COLOR_WINDOW));
    const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (int i = 0; i < 200; i++)
        p.print(grid);
    const DWORD after = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // A count of 0 means the system gave no figure, and then there is nothing to compare.
    // Otherwise a brush left over for each painted cell would add hundreds in 200 prints, far
    // beyond the 2 allowed.
    if (before) {
        EXPECT_LE(after, before + 2) << "no GDI object per painted cell";
    }
}

TEST_F(GridWidget, AnEditedCellIsStoredInItsOccurrence)
{
    ASSERT_EQ(GRIDOSetCurrentCell(grid, 3, 3), 1);
    ASSERT_EQ(GRIDOStartEditRequest(grid, 3, 3, ""), 1);
    HWND edit = GRIDOGetEditHandle(grid);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "5.4");
    // The argument 0 ends the edit and stores it; the 1 used further down cancels it.
    ASSERT_EQ(GRIDOEndEdit(grid, 0), 1);
    EXPECT_EQ(occurrence(3, 3), "5.4");
    EXPECT_EQ(ask_text(3, 3).substr(0, 3), "5.4");

    ASSERT_EQ(GRIDOSetCurrentCell(grid, 4, 3), 1);
    const std::string kept = occurrence(3, 4);
    ASSERT_EQ(GRIDOStartEditRequest(grid, 4, 3, ""), 1);
    SetWindowTextA(GRIDOGetEditHandle(grid), "9");
    ASSERT_EQ(GRIDOEndEdit(grid, 1), 1);
    EXPECT_EQ(occurrence(3, 4), kept) << "a cancelled edit stores nothing";
}

// A press on a title may become a click or a drag, so it is held back until the mouse has moved
// far enough or the button is released. Two pixels are still a click, four are a drag.
TEST_F(GridWidget, ATitleClickAsksForTheSortAndATitleDragMovesTheColumn)
{
    sm_grid_of(area)->column_move_resize = 1;
    pi_inq_reset();
    RECT title{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 0, 2, &title), 1);
    const int x = (title.left + title.right) / 2, y = (title.top + title.bottom) / 2;
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 0) << "the press is held back from the control";
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 2, y));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(x + 2, y));
    // The packet has four words: its kind, two that are not compared here, and the field number of
    // the column's first element.
    ASSERT_EQ(pi_inq_count(), 4);
    EXPECT_EQ(pi_inq_get(), PI_PKT_GRID_SORT);
    pi_inq_get();
    pi_inq_get();
    EXPECT_EQ(pi_inq_get(), sm_grid_shown_column(area, 2)->first->field_no);

    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 4, y));
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 1) << "four pixels start a column drag";
    // Released outside the grid, so the drag ends without a title under the mouse.
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 0);
    EXPECT_EQ(pi_inq_count(), 0) << "a drag is no click";

    RECT other{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 0, 3, &other), 1);
    // No move is sent between press and release, so this is not a drag; it queues nothing because
    // the release is not over the title that was pressed.
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM((other.left + other.right) / 2, y));
    EXPECT_EQ(pi_inq_count(), 0) << "released over another title";
    ReleaseCapture();
}

TEST_F(GridWidget, DeletingRowsBelowTheViewKeepsTheLastRowAtTheBottom)
{
    const int32_t rows = GRIDOGetRows(grid), visible = GRIDOGetVisibleRows(grid);
    // Leaves more rows than fit in the view even after three are deleted, so the view still has to
    // be filled to its last line.
    ASSERT_GT(rows, visible + 3);
    // Puts the last row at the bottom. With 20 rows and 5 visible the top becomes 16; deleting
    // rows 18 to 20 leaves 17, and the top has to move to 13 for row 17 to end the view.
    ASSERT_EQ(GRIDOScrollToRow(grid, rows - visible + 1), 1);
    ASSERT_EQ(wc_grid_rows_changed(grid, rows - 2, -3), 0);
    EXPECT_EQ(GRIDOGetRows(grid), rows - 3);
    EXPECT_EQ(GRIDOGetTopRow(grid) + GRIDOGetVisibleRows(grid) - 1, rows - 3) << "the new last row ends the view";
    // Four more rows on top of rows - 3 give rows + 1; a change of 0 is accepted and alters
    // nothing.
    ASSERT_EQ(wc_grid_rows_changed(grid, 2, 4), 0);
    EXPECT_EQ(GRIDOGetRows(grid), rows + 1);
    EXPECT_EQ(wc_grid_rows_changed(grid, 1, 0), 0);
    EXPECT_EQ(GRIDOGetRows(grid), rows + 1);
    EXPECT_EQ(wc_grid_rows_changed(parent, 1, 1), -2);

    EXPECT_EQ(wc_grid_repaint_title(grid, sm_grid_shown_column(area, 2)), 0);
    EXPECT_EQ(wc_grid_repaint_title(grid, nullptr), -2);
    EXPECT_EQ(wc_grid_repaint_title(parent, sm_grid_shown_column(area, 2)), -2);
}

// The current cell is in column 3 but the colour is read in column 2, which shows that the whole
// row is inverted and not just the current cell.
TEST_F(GridWidget, TheCurrentRowOfAStripedGridPaintsInverted)
{
    sm_grid_of(area)->stripe_current_row = 1;
    ASSERT_EQ(GRIDOSetCurrentCell(grid, 2, 3), 1);
    Picture p;
    p.print(grid);
    RECT current{}, other{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 2, 2, &current), 1);
    ASSERT_EQ(GRIDOGetCellRect(grid, 3, 2, &other), 1);
    EXPECT_EQ(GetPixel(p.dc, current.right - 3, current.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(p.dc, other.right - 3, other.top + 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetObjectType(wc_grid_last_brush()), 0u);
    // The setting is looked up at each painting, so clearing it and printing again is enough to
    // bring the window colour back.
    sm_grid_of(area)->stripe_current_row = 0;
    p.print(grid);
    EXPECT_EQ(GetPixel(p.dc, current.right - 3, current.top + 1), GetSysColor(COLOR_WINDOW));
}

TEST_F(GridWidget, EscapeEndsAColumnDragWithoutMovingIt)
{
    sm_grid_of(area)->column_move_resize = 1;
    pi_inq_reset();
    // The pointer bound to column 2 identifies it: had the drag moved the column, another widget
    // would be found in its place.
    void *second = GRIDOGetQelColumnPointer(grid, 2);
    RECT title{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 0, 2, &title), 1);
    const int x = (title.left + title.right) / 2, y = (title.top + title.bottom) / 2;
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y));
    ASSERT_EQ(GRIDOIsMoveResizing(grid), 1);
    MSG other{grid, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_EQ(wc_grid_cancel_drag_on_escape(&other), 0) << "only the character ends it";
    MSG escape{grid, WM_CHAR, VK_ESCAPE, 0, 0, {}};
    // Escape ends the drag only while the grid has the mouse capture. On a display that gives
    // none, the drag is ended by a release outside the grid, so the checks below hold either way.
    if (GetCapture() == grid) {
        EXPECT_EQ(wc_grid_cancel_drag_on_escape(&escape), 1);
    } else {
        SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1)); // no capture under this display
    }
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 0);
    EXPECT_EQ(GRIDOGetQelColumnPointer(grid, 2), second) << "nothing moved";
    EXPECT_EQ(pi_inq_count(), 0);
    EXPECT_EQ(wc_grid_cancel_drag_on_escape(&escape), 0) << "no capture left";
}

// The event loop's key step gives Escape to a column drag first: the drag ends and no key is
// queued; without a drag the same character is a key again.
TEST_F(GridWidget, EscapeThroughTheKeyStepEndsAColumnDragAndIsNoKey)
{
    sm_grid_of(area)->column_move_resize = 1;
    pi_inq_reset();
    RECT title{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 0, 2, &title), 1);
    const int x = (title.left + title.right) / 2, y = (title.top + title.bottom) / 2;
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y));
    ASSERT_EQ(GRIDOIsMoveResizing(grid), 1);
    SetCapture(grid); // as the drag holds it on a display that gives it
    MSG escape{grid, WM_CHAR, VK_ESCAPE, 1, 0, {}};
    // The step answers 1 for the drag's Escape and for an ordinary one alike, so the queue has to
    // tell them apart: empty after the first, one word after the second.
    EXPECT_EQ(wc_translate_key_message(&escape), 1);
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(pi_inq_count(), 0) << "the Escape that ended the drag is no key";
    EXPECT_EQ(wc_translate_key_message(&escape), 1);
    ASSERT_EQ(pi_inq_count(), 1);
    EXPECT_EQ(pi_inq_get(), VK_ESCAPE);
}

// Makes two more grids over the same area, one with every column hidden and one with the screen in
// the editor, and counts the tools of a tooltip window of its own. The fixture's grid was made
// before that window was set, so it is not in the count.
TEST_F(GridWidget, AGridWithoutColumnsAndAGridMadeInTheScreenEditor)
{
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tips, nullptr);
    const uintptr_t kept_tips = wc_globals()->tooltip_window;
    wc_globals()->tooltip_window = reinterpret_cast<uintptr_t>(tips);
    auto tools = [&] { return SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0); };
    // The height of a normal grid's row, which the grid without columns has to match.
    const int32_t height = GRIDOGetRowHeight(grid, 1);

    // Every column hidden: one hidden column, the row height measured as with a column.
    std::vector<SmWidget *> columns;
    // The widgets are collected before any is hidden, because the lookup counts shown columns and
    // would skip them afterwards, leaving no way to unhide them.
    for (int n = 1; SmWidget *widget = sm_grid_shown_column(area, n); n++)
        columns.push_back(widget);
    for (SmWidget *widget : columns)
        widget->ext_mask |= WIDGET_HIDDEN_MASK;
    HWND empty = nullptr;
    ASSERT_EQ(wc_grid_create(parent, area, 12, 240, 200, 100, &empty), 0);
    EXPECT_EQ(wc_grid_column_setup(empty), -14);
    EXPECT_EQ(GRIDOGetQelColumnPointer(empty, 1), nullptr);
    EXPECT_EQ(GRIDOGetColumnWidth(empty, 1), 1) << "the one column hidden";
    EXPECT_EQ(GRIDOGetRowHeight(empty, 1), height) << "measured at width 14";
    EXPECT_EQ(tools(), 1) << "the grid is a tool of the tooltips";
    // Shown again before the next grid is made, so that one differs from an ordinary grid by the
    // editor flag alone.
    for (SmWidget *widget : columns)
        widget->ext_mask &= ~WIDGET_HIDDEN_MASK;

    // In the screen editor: no tooltips.
    sm_cur_screen->flags |= SCR_EDITING;
    HWND edited = nullptr;
    ASSERT_EQ(wc_grid_create(parent, area, 220, 240, 200, 100, &edited), 0);
    EXPECT_EQ(tools(), 1) << "no tool for a grid in the screen editor";
    sm_cur_screen->flags &= ~SCR_EDITING;
    // The old tooltip window goes back into the shared globals before the test's own is destroyed,
    // so they do not keep a dead handle.
    wc_globals()->tooltip_window = kept_tips;
    DestroyWindow(edited);
    DestroyWindow(empty);
    DestroyWindow(tips);
}
