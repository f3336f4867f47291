// The grid window of a form's grid area (made for its PiGraph) and the grid class's driver
// requests on it: rows inserted and deleted, the view's top row, a cell's rectangle in the
// form, a column title repainted, and in-place editing started on the screen's current cell
// (never in a list-box column); a cell's text request repainting the cell; presses, double
// clicks, moves and releases over data cells becoming the screen manager's mouse events; the
// view reported as a column's shown rows; the form's colours and the area's change bits; the
// caret placed on a cell.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/manager/display_support.h"

#include "manager/grid/grid.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "platform/grid/grido32.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/input/wc_caret_rules.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/win32/wc_controls_win32.h"
#include "present/core/pi_ext.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_mouse.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_graph.h"
#include "screen/objects/open_screens.h"
#include "vnt/pi_changes.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_field.h"
#include "vnt/sm_grid.h"
#include "vnt/sm_install.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"

#include <vector>

using display_test::DisplayFixture;

namespace {

// Set by note_driver and read by the first test to learn which window the driver entry was told
// about. SetUp clears it before the grid is made, so a handle left by an earlier test cannot pass
// for the new one.
HWND noted_grid = nullptr;
// Stands in as the presentation driver while a test runs. It keeps the window handle carried by
// the PI_NOTE_GRID_WINDOW note and answers 0 to whatever else is asked, so the requests under test
// are called directly and not through an installed driver.
int note_driver(int operation, intptr_t argument, void *)
{
    if (operation == PI_NOTE_GRID_WINDOW)
        noted_grid = reinterpret_cast<HWND>(argument);
    return 0;
}

// The parent needs no behaviour of its own; the default procedure is enough for a window that just
// hosts the grid and takes the focus.
LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// Opens the form tgrid, finds its grid area and lets wc_graph_grid_window make the control for a
// hand-filled PiGraph. The graph, array and column records are linked by pointers into this
// fixture, so they must outlive the window; TearDown destroys the window while they still exist.
struct GridRequests : DisplayFixture {
    int library = -1;
    SmArea *area = nullptr;
    // The record by which the requests find the grid window. The lookup depends on this very
    // record: the tests pass a second, empty PiGraph to get the refusal -2.
    PiGraph graph{};
    PiArray array{};
    PiObject column{};
    HWND parent = nullptr, grid = nullptr;
    PiDriverProc old_driver = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tgrid"), 0);
        // There is no break, so with several grid areas on the form the last one would be taken;
        // the assertion below covers a form without one.
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_GRID)
                area = a;
        ASSERT_NE(area, nullptr);
        graph.object = area;
        graph.style = PI_GRAPH_GRID;
        // The overrides place the window in the parent's client area, and the first test checks
        // the position and width against these same numbers.
        graph.x_override = 16;
        graph.y_override = 24;
        graph.width_override = 420;
        graph.height_override = 180;
        // Shown columns count from 1, so this is the second one, the drug column that the tests
        // edit and click. The array has no objects yet; the mouse test hangs them on itself.
        array.widget = sm_grid_shown_column(area, 2);
        column.array = &array;
        column.kind = PI_KIND_GRID_COLUMN;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = instance;
        wc.lpszClassName = "gridrequeststestparent";
        // The result is not looked at because SetUp runs once for each test: from the second test
        // on the class already exists and registering it again fails, while the window can still
        // be made from the first registration.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "gridrequeststestparent", "grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400,
                                 nullptr, nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
        // The driver entry is shared by the whole program, so the old one is kept here for
        // TearDown to put back. The note driver has to be in place before the grid is made, since
        // the note is sent during that call.
        old_driver = pi_get_driver();
        pi_set_driver(note_driver);
        noted_grid = nullptr;
        ASSERT_EQ(wc_graph_grid_window(parent, &graph, &grid), 0);
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        // The driver goes back first, so nothing sent while the windows go down reaches
        // note_driver. Destroying the parent takes its child windows along, and that has to happen
        // before the screen and the library behind the grid are closed.
        pi_set_driver(old_driver);
        if (parent)
            DestroyWindow(parent);
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
};

} // namespace

// Checks the window made by SetUp from both ends: the handle noted by the driver and the one found
// again through the graph must be the one returned. An empty graph then has no area behind it, and
// neither lookup nor creation may yield a window.
TEST_F(GridRequests, TheGridWindowOfAGridAreaAtItsPlace)
{
    EXPECT_EQ(noted_grid, grid) << "the driver entry is told";
    EXPECT_EQ(wc_grid_window_of(&graph), grid);
    EXPECT_TRUE(IsWindowVisible(grid));
    RECT r{};
    GetWindowRect(grid, &r);
    // GetWindowRect answers in screen coordinates; mapping both corners at once turns them into
    // the parent's client coordinates, in which the overrides are given.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.top, 24);
    EXPECT_EQ(r.right - r.left, 420);
    EXPECT_EQ(GRIDOGetQelColumnPointer(grid, 2), sm_grid_shown_column(area, 2)) << "columns bound";
    PiGraph other{};
    EXPECT_EQ(wc_grid_window_of(&other), nullptr);
    HWND none = nullptr;
    EXPECT_EQ(wc_graph_grid_window(parent, &other, &none), -2) << "no grid behind the record";
    EXPECT_EQ(none, nullptr);
    // Destroyed here ahead of TearDown to show that the lookup from the graph does not hand out a
    // dead handle.
    DestroyWindow(grid);
    EXPECT_EQ(wc_grid_window_of(&graph), nullptr) << "a destroyed window is forgotten";
}

// The row count is checked relative to its start: 3 inserted and then 2 deleted leave rows + 1. A
// graph without a grid and a null request both give -2.
TEST_F(GridRequests, RowsAndTheViewFollowTheirRequests)
{
    const int32_t rows = GRIDOGetRows(grid);
    // The request is handed over by address, so this local struct has to keep the layout the
    // callee reads: the graph first, then the occurrence, here 2. The sign of the separate count
    // chooses between inserting and deleting.
    struct {
        PiGraph *grid;
        int occurrence;
    } request{&graph, 2};
    EXPECT_EQ(wc_grid_insert_delete_rows(3, &request), 0);
    EXPECT_EQ(GRIDOGetRows(grid), rows + 3);
    EXPECT_EQ(wc_grid_insert_delete_rows(-2, &request), 0);
    EXPECT_EQ(GRIDOGetRows(grid), rows + 1);
    PiGraph other{};
    request.grid = &other;
    EXPECT_EQ(wc_grid_insert_delete_rows(1, &request), -2);
    EXPECT_EQ(wc_grid_insert_delete_rows(1, nullptr), -2);

    EXPECT_EQ(wc_grid_scroll_to_row(3, &graph), 0);
    EXPECT_EQ(GRIDOGetTopRow(grid), 4) << "row 3 counted from 0 is control row 4";
    EXPECT_EQ(wc_grid_scroll_to_row(0, &other), -2);
}

// The control gives cell rectangles in its own client coordinates, while the request answers in
// the form's, so the expected values are the control's plus the grid's origin in the parent. The
// second half looks at the update region to see which cell a repaint request hits.
TEST_F(GridRequests, ACellsRectangleInTheFormAndATitleRepainted)
{
    RECT cell{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 2, 2, &cell), 1);
    PiRectRecord record{&column, 0, 0, 0, 0};
    EXPECT_EQ(wc_grid_cell_rect(2, &record), 0);
    RECT client{};
    GetClientRect(grid, &client);
    POINT origin{0, 0};
    MapWindowPoints(grid, parent, &origin, 1);
    EXPECT_EQ(record.left, cell.left + origin.x);
    EXPECT_EQ(record.top, cell.top + origin.y);
    // The right edge is cut at the grid's client area, so a column that runs past the visible part
    // does not give a rectangle reaching outside the grid.
    EXPECT_EQ(record.right, std::min(cell.right, client.right) + origin.x);
    EXPECT_EQ(record.bottom, cell.bottom + origin.y);
    // Filled with -1 so that any write would show. A record without a column is no error: the
    // answer is 0, not -2, and the rectangle stays as it was.
    PiRectRecord unbound{nullptr, -1, -1, -1, -1};
    EXPECT_EQ(wc_grid_cell_rect(2, &unbound), 0);
    EXPECT_EQ(unbound.left, -1) << "left alone without a column";

    // Painting what is pending and then validating the whole client area empties the update
    // region, so the rectangle read below comes from the request alone.
    UpdateWindow(grid);
    ValidateRect(grid, nullptr);
    EXPECT_EQ(wc_grid_invalidate_cell(&column), 0);
    RECT title{}, update{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 0, 2, &title), 1);
    ASSERT_TRUE(GetUpdateRect(grid, &update, FALSE));
    EXPECT_EQ(update.top, title.top) << "the title cell, not a data cell";
    EXPECT_EQ(update.bottom, title.bottom);
    EXPECT_EQ(update.left, title.left);
    // A copy that differs from the column in its kind alone, which shows that the kind is enough
    // to have the request refused.
    PiObject plain = column;
    plain.kind = PI_KIND_SINGLE_LINE_TEXT;
    EXPECT_EQ(wc_grid_invalidate_cell(&plain), -2);
    EXPECT_EQ(wc_grid_invalidate_cell(nullptr), -2);
}

// The request answers 0 whether or not an editor opens, so each case is judged by the edit handle
// and not by the return value.
TEST_F(GridRequests, EditingStartsOnTheCurrentCellButNotInAListBoxColumn)
{
    SmWidget *drug = sm_grid_shown_column(area, 2);
    // Elements of a column follow each other from first, so first + 1 is occurrence 2 and the
    // editor is expected in row 2, whose text starts with "codeine".
    sm_cur_screen->current_element = drug->first + 1;
    EXPECT_EQ(wc_grid_start_edit(nullptr), 0);
    EXPECT_EQ(GRIDOGetEditHandle(grid), nullptr);

    // The widget's type is changed in place to turn the column into a list box for one request; it
    // has to be put back before the real edit is started.
    const unsigned char type = drug->type;
    drug->type = WT_LIST_BOX;
    EXPECT_EQ(wc_grid_start_edit(sm_cur_screen), 0);
    EXPECT_EQ(GRIDOGetEditHandle(grid), nullptr) << "no editor in a list-box column";
    drug->type = type;

    EXPECT_EQ(wc_grid_start_edit(sm_cur_screen), 0);
    HWND edit = GRIDOGetEditHandle(grid);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GRIDOGetCurrentColumn(grid), 2);
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text).substr(0, 7), "codeine") << "the cell's text to edit";
    // The argument 1 cancels the edit, so the occurrence keeps its text.
    GRIDOEndEdit(grid, 1);
}

// The caret on a grid cell: a list-box column's grid takes the focus and shows no caret; a cell
// without its editor, or whose editor edits another row, is left to the edit request that
// follows; a plain editor keeps its own caret; an editor with the window layer's record (as a
// cell's text control has) takes the focus and the caret, a bar in insert mode and a block as
// wide as the character under the cursor in overtype mode.
TEST_F(GridRequests, TheCaretOnACell)
{
    if (!wc_globals()->atoms[0])
        mw_prop_atoms_create(); // shared with the other tests of the program
    // The routine table is shared by the program. It is emptied and given the caret routines so
    // that wc_driver finds the placing of a caret, and it is emptied again at the end for the
    // tests that follow.
    wc_driver_routines_reset();
    wc_driver_fill_caret(wc_driver_routines());
    SmWidget *drug = sm_grid_shown_column(area, 2);
    PiCaretPlacement placement{};
    placement.object = &column;
    placement.flags = WC_CARET_SHOWN | WC_CARET_INSERT;
    // Places the caret through the driver entry as the screen manager would, with the occurrence
    // counted from 1 and the offset from 0 characters. The flags are left as last set, so a case
    // changes them beforehand.
    auto place = [&](int occurrence, int offset) {
        placement.occurrence = occurrence;
        placement.offset = offset;
        return wc_driver(PI_OP_CARET_PLACE, PI_KIND_GRID_COLUMN, &placement);
    };
    // Reads the thread's caret window and rectangle from the system. The caret window is null when
    // no caret exists, which is how the list-box case is told from the others.
    auto caret = []() {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        return info;
    };

    // The focus is parked on the parent before the cases, so a placement that takes it and one
    // that leaves it alone can be told apart.
    SetFocus(parent);
    const unsigned char type = drug->type;
    drug->type = WT_LIST_BOX;
    EXPECT_EQ(place(2, 0), 0);
    EXPECT_EQ(GetFocus(), grid) << "a list-box column's grid";
    EXPECT_EQ(caret().hwndCaret, nullptr);
    drug->type = type;

    SetFocus(parent);
    EXPECT_EQ(place(2, 0), 0) << "no editor yet";
    EXPECT_EQ(GetFocus(), parent);

    sm_cur_screen->current_element = drug->first + 1;
    ASSERT_EQ(wc_grid_start_edit(sm_cur_screen), 0);
    HWND editor = GRIDOGetEditHandle(grid);
    ASSERT_NE(editor, nullptr);
    int32_t row = 0, edit_column = 0;
    // The edited row is asked from the control, so the calls below can name exactly that row and
    // the one after it.
    ASSERT_TRUE(wc_grid_edit_cell(grid, &row, &edit_column));
    SetFocus(parent);
    EXPECT_EQ(place(row + 1, 0), 0) << "another row's editor";
    EXPECT_EQ(place(row, 0), 0) << "a plain editor";
    EXPECT_EQ(GetFocus(), parent);

    // Hanging a field record on the editor is what turns it from a plain editor into one the layer
    // manages; the same placement that was ignored above now takes the focus.
    WcFieldRec record{};
    record.window = reinterpret_cast<uintptr_t>(editor);
    mw_set_prop(editor, 0, &record);
    column.element = drug->first; // the column's texts: "codeine" in the edited row
    SendMessageA(editor, EM_SETSEL, 0, 0); // no selection: the caret is the layer's
    EXPECT_EQ(place(row, 1), 0);
    EXPECT_EQ(GetFocus(), editor);
    GUITHREADINFO info = caret();
    EXPECT_EQ(info.hwndCaret, editor);
    EXPECT_EQ(info.rcCaret.right - info.rcCaret.left, GetSystemMetrics(SM_CXBORDER)) << "insert: a bar";
    // Without WC_CARET_INSERT the same place means overtype. The offset is 1, so the block has the
    // width of the second character of "codeine", which has to be more than the one border width
    // of the bar.
    placement.flags = WC_CARET_SHOWN;
    EXPECT_EQ(place(row, 1), 0);
    info = caret();
    EXPECT_EQ(info.hwndCaret, editor);
    EXPECT_GT(info.rcCaret.right - info.rcCaret.left, GetSystemMetrics(SM_CXBORDER)) << "overtype: a block";
    // The property points at a record on this function's stack, so it is removed while the editor
    // still exists and before the record goes away.
    mw_remove_prop(editor, 0);
    column.element = nullptr;

    // The cursor leaves the grid for a text field while the cell's editor has the focus: the
    // grid's edit ends and the field takes the focus.
    HWND text = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 440, 10, 120, 24, parent,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(text, nullptr);
    WcFieldRec text_record{};
    text_record.window = reinterpret_cast<uintptr_t>(text);
    PiObject text_object{};
    text_object.kind = PI_KIND_SINGLE_LINE_TEXT;
    text_object.driver_object = &text_record;
    SetFocus(editor);
    ASSERT_EQ(GetFocus(), editor);
    PiCaretPlacement elsewhere{};
    elsewhere.object = &text_object;
    elsewhere.occurrence = 1;
    elsewhere.flags = WC_CARET_KEEP_SELECTION; // no caret drawn: only the focus is looked at
    EXPECT_EQ(wc_driver(PI_OP_CARET_PLACE, PI_KIND_SINGLE_LINE_TEXT, &elsewhere), 0);
    EXPECT_EQ(GRIDOGetEditHandle(grid), nullptr) << "the grid's edit ended";
    EXPECT_EQ(GetFocus(), text);
    DestroyWindow(text);
    // Does nothing more when the edit has ended as expected; the checks above do not stop the
    // test, so this closes an editor that was left open.
    GRIDOEndEdit(grid, 1);
    wc_driver_routines_reset();
}

// The same window is asked the same questions with SCR_EDITING set and then cleared. The answers
// change without the grid being made anew, so the flag is looked up when a message arrives.
TEST_F(GridRequests, InTheScreenEditorTheGridIsInert)
{
    // Without this the current row would have the window colour in either state, and the check
    // that it is not inverted in the editor would prove nothing.
    sm_grid_of(area)->stripe_current_row = 1;
    sm_cur_screen->flags |= SCR_EDITING;
    EXPECT_NE(SendMessageA(grid, GRIDM_INERT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(grid, GRIDM_ENTER_COLUMN, 1, 0), 1) << "the frozen column too";
    EXPECT_EQ(SendMessageA(grid, GRIDM_ENTER_COLUMN, 0, 0), 0) << "not the row labels";
    ASSERT_EQ(GRIDOSetCurrentCell(grid, 2, 2), 1);
    // Row first, then column. The cell is the current one, so its colour depends on the stripe
    // setting and on whether the grid is inert.
    GridCell current{2, 2};
    auto *attr = reinterpret_cast<const GridCellAttr *>(SendMessageA(grid, GRIDM_CELL_ATTR, 0, reinterpret_cast<LPARAM>(&current)));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->background_color, GetSysColor(COLOR_WINDOW)) << "the current row is not inverted";
    EXPECT_EQ(attr->focus, 0);
    EXPECT_EQ(GRIDOStartEditRequest(grid, 2, 2, ""), 0);
    EXPECT_EQ(GRIDOGetEditHandle(grid), nullptr) << "no editor";
    sm_cur_screen->current_element = sm_grid_shown_column(area, 2)->first;
    EXPECT_EQ(wc_grid_start_edit(sm_cur_screen), 0);
    EXPECT_EQ(GRIDOGetEditHandle(grid), nullptr);

    sm_cur_screen->flags &= ~SCR_EDITING;
    EXPECT_EQ(SendMessageA(grid, GRIDM_INERT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(grid, GRIDM_ENTER_COLUMN, 1, 0), 0) << "frozen outside the editor";
    attr = reinterpret_cast<const GridCellAttr *>(SendMessageA(grid, GRIDM_CELL_ATTR, 0, reinterpret_cast<LPARAM>(&current)));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->background_color, GetSysColor(COLOR_HIGHLIGHT));
    // The bit says that a brush was created for this answer. While painting, the control deletes
    // it; asked for by hand like this, it is left to the caller.
    if (attr->brush_created & 1)
        DeleteObject(attr->background_brush);
    sm_grid_of(area)->stripe_current_row = 0;
}

// A scroll by the user must reach the screen manager as one packet of seven queue words, and a
// scroll that cannot move the view must queue nothing.
TEST_F(GridRequests, ScrollingTheGridScrollsItsArraysAndTellsTheScreen)
{
    pi_inq_reset();
    // With all rows in view, a line down could not move the top row from 1 to 2 and no packet
    // would come.
    ASSERT_GT(GRIDOGetRows(grid), GRIDOGetVisibleRows(grid));
    SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_EQ(GRIDOGetFullTopRow(grid), 2);
    ASSERT_EQ(pi_inq_count(), 7);
    EXPECT_EQ(pi_inq_get(), PI_PKT_SCROLL);
    pi_inq_get();
    pi_inq_get();
    // The packet names the grid by the field number of the first shown column's first element, not
    // by the column that was last used.
    EXPECT_EQ(pi_inq_get(), sm_grid_shown_column(area, 1)->first->field_no);
    EXPECT_EQ(pi_inq_get(), 0);
    EXPECT_EQ(pi_inq_get(), 2) << "the new top row";
    EXPECT_EQ(pi_inq_get() & 0xffff, 0xffff) << "mode -1, as a queue word";
    // The first line up brings the top row from 2 back to 1 and queues seven words; the second
    // finds the view at the top already, so the count stays at 7 and not 14.
    SendMessageA(grid, WM_VSCROLL, SB_LINEUP, 0);
    SendMessageA(grid, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(GRIDOGetFullTopRow(grid), 1);
    EXPECT_EQ(pi_inq_count(), 7) << "only the scroll that moved the view";
    pi_inq_reset();
}

// Arming is remembered for one window. Asking for another window answers 0 and leaves the timer
// armed, since the grid's own check right after still gives 1; that check uses it up.
TEST_F(GridRequests, APressArmsTheDoubleClickTimerForItsGrid)
{
    EXPECT_EQ(wc_grid_dblclick_check(grid), 0) << "not armed";
    RECT cell{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 2, 2, &cell), 1);
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 2, cell.top + 2));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 2, cell.top + 2));
    EXPECT_EQ(wc_grid_dblclick_check(parent), 0) << "armed for the grid only";
    EXPECT_EQ(wc_grid_dblclick_check(grid), 1);
    EXPECT_EQ(wc_grid_dblclick_check(grid), 0) << "the check stops it";
    // The press was sent without the system's mouse input behind it, so any capture it left is
    // given up before the next test.
    ReleaseCapture();
}

// The last member of the text request is the occurrence, and occurrence 3 is shown in control row
// 3. A field without a grid column is refused with -2, so a caller can tell that nothing was
// repainted.
TEST_F(GridRequests, ACellsTextRequestRepaintsTheCell)
{
    UpdateWindow(grid);
    ValidateRect(grid, nullptr);
    PiTextOp op{&column, "5.4", 0, 2, 3};
    EXPECT_EQ(wc_grid_field_text(&op), 0);
    RECT cell{}, update{};
    ASSERT_EQ(GRIDOGetCellRect(grid, 3, 2, &cell), 1);
    ASSERT_TRUE(GetUpdateRect(grid, &update, FALSE));
    EXPECT_EQ(update.top, cell.top) << "occurrence 3's cell";
    EXPECT_EQ(update.left, cell.left);
    EXPECT_EQ(update.bottom, cell.bottom);
    PiObject plain{};
    PiTextOp none{&plain, "x", 0, 0, 1};
    EXPECT_EQ(wc_grid_field_text(&none), -2) << "no grid shows it";
    EXPECT_EQ(wc_grid_field_text(nullptr), -2);
}

TEST_F(GridRequests, CellPressesAndReleasesBecomeMouseEvents)
{
    // The column's presentation array, as the form's creation hangs it on the widget.
    SmWidget *drug = sm_grid_shown_column(area, 2);
    // One object for each element, in the same order, so object i stands for occurrence i + 1.
    std::vector<PiObject> objects(static_cast<std::size_t>(drug->element_count));
    for (int i = 0; i < drug->element_count; i++)
        objects[static_cast<std::size_t>(i)] = PiObject{drug->first + i, nullptr, &array, PI_KIND_GRID_COLUMN, nullptr};
    array.ext = ExtRecord{EXT_PRESENTATION, PI_REC_ARRAY, nullptr};
    array.objects = objects.data();
    // The widget now leads to the array, which is how a cell's column is turned into an object.
    // The array points into a local vector, so it is taken off the widget again before the test
    // returns.
    qi_widget_ext_add(drug, &array.ext);
    pi_mouse_state = PiMouseState{};
    pi_mouse_state.flags |= PI_MOUSE_ENABLED;
    WcGlobals *g = wc_globals();
    g->flags &= ~WC_FLAG_LEFT_PENDING;
    // A reference to the live state: after each message it shows the newest event without being
    // fetched again.
    const PiMouseEvent &last = pi_mouse_state.previous;
    // Packs a cell message's first parameter: buttons in the low word, character offset from bit
    // 16, control column from bit 24. For example bits(5, 3, 2) is 0x02030005: left button with
    // Shift, offset 3, column 2. The row travels in the second parameter.
    auto bits = [](int buttons, int offset, int control_column) {
        return static_cast<WPARAM>(buttons | (offset << 16) | (control_column << 24));
    };

    SendMessageA(grid, GRIDM_CELL_PRESS, bits(1 | 4, 3, 2), 4);
    EXPECT_EQ(last.object, &objects[0]) << "the column's first object";
    EXPECT_EQ(last.occurrence, 4);
    EXPECT_EQ(last.column, 4) << "the character offset counted from 1";
    EXPECT_EQ(last.button[0], 1);
    EXPECT_EQ(last.shift, 1);
    EXPECT_EQ(last.double_click, 0);
    EXPECT_NE(g->flags & WC_FLAG_LEFT_PENDING, 0u) << "a button is held in the grid";

    // Had this move been taken, offset 5 would have made the column 6; in an ordinary column it
    // stays at 4 from the press.
    SendMessageA(grid, GRIDM_CELL_MOVE, bits(1, 5, 2), 4);
    EXPECT_EQ(last.column, 4) << "moves only for list-box columns";
    SendMessageA(grid, GRIDM_CELL_RELEASE, bits(0, 3, 2), 4);
    EXPECT_EQ(last.button[0], 0);
    EXPECT_EQ(g->flags & WC_FLAG_LEFT_PENDING, 0u);

    SendMessageA(grid, GRIDM_CELL_DBLCLICK, bits(1, 0, 2), 5);
    EXPECT_EQ(last.double_click, 1);
    EXPECT_EQ(last.occurrence, 5);
    EXPECT_NE(g->flags & WC_FLAG_LEFT_PENDING, 0u);
    const unsigned char type = drug->type;
    drug->type = WT_LIST_BOX;
    SendMessageA(grid, GRIDM_CELL_MOVE, bits(1, 0, 2), 6);
    EXPECT_EQ(last.occurrence, 6) << "a list-box column hears moves while the button is held";
    SendMessageA(grid, GRIDM_CELL_MOVE, bits(0, 0, 2), 2);
    EXPECT_EQ(last.occurrence, 6) << "not without a button";
    drug->type = type;
    SendMessageA(grid, GRIDM_CELL_RELEASE, bits(0, 0, 2), 5);

    // A copy is needed here because last follows the live state and would compare equal to itself
    // whatever happened.
    const PiMouseEvent before = last;
    SendMessageA(grid, GRIDM_CELL_PRESS, bits(1, 0, 2), 0);
    // Row 0 above is the title. This cell is in column 3, and the test hung an array on column 2
    // alone, so there is no object to send an event for.
    SendMessageA(grid, GRIDM_CELL_PRESS, bits(1, 0, 3), 2);
    EXPECT_EQ(last.occurrence, before.occurrence) << "no event for a title or another column's cell";
    EXPECT_EQ(last.object, before.object);

    qi_widget_ext_remove(drug, &array.ext);
    pi_mouse_state = PiMouseState{};
    g->flags &= ~WC_FLAG_LEFT_PENDING;
}

// Columns count their first shown row from 0 and the control its top row from 1: scrolled to 3,
// the control's top is 4 and the array must be told 3.
TEST_F(GridRequests, TheViewOfAColumnIsReportedAsItsShownRows)
{
    WcDriverRoutines routines{};
    wc_grid_fill_routines(&routines);
    ASSERT_NE(routines.wc_field_sync_scroll_pos, nullptr);
    const int32_t visible = GRIDOGetVisibleRows(grid);
    ASSERT_GT(visible, 0);
    // The order goes down and back up, so the report is checked after the view has moved in both
    // directions.
    for (const int32_t top : {0, 3, 1}) {
        ASSERT_EQ(wc_grid_scroll_to_row(top, &graph), 0);
        // An impossible row, so a routine that answered 0 without writing would be caught.
        array.first_shown_row = -1;
        EXPECT_EQ(routines.wc_field_sync_scroll_pos(PI_KIND_GRID_COLUMN, &column), 0);
        EXPECT_EQ(array.first_shown_row, GRIDOGetTopRow(grid) - 1) << top;
        EXPECT_EQ(array.first_shown_row, top);
        EXPECT_EQ(array.shown_row_count, visible);
    }
    PiObject text{};
    text.array = &array;
    text.kind = PI_KIND_SINGLE_LINE_TEXT;
    EXPECT_EQ(wc_grid_report_view(&text), -2) << "no grid column";
    EXPECT_EQ(wc_grid_report_view(nullptr), -2);
}

// First the form's colours are carried over to the control, then the area's change bits are
// applied one at a time. Each bit is tested by first upsetting the control or the area and then
// asking for the bit's work alone.
TEST_F(GridRequests, FormColoursAndTheAreasChangeBitsReachTheControl)
{
    WcDriverRoutines routines{};
    wc_driver_fill_graphs(&routines);
    WcGraphRec record{};
    record.graph = &graph;
    record.style = WC_GRAPH_GRID;
    record.child_window = reinterpret_cast<uintptr_t>(grid);
    // The graph must lead to this record for the colours to be found. The record is local, so the
    // link is cut at the end of the test.
    pi_graph_set_drvobj(&graph, &record);

    // The control's own line colour, read before anything is changed: a form without a pen colour
    // has to leave it as it is.
    const COLORREF lines = GRIDOGetGridColor(grid);
    // The first four members are what the record is given; the last two are what the control must
    // show afterwards.
    struct Colours {
        int hollow;
        COLORREF fill, pen;
        int has_pen;
        COLORREF outside, grid_lines;
    };
    const Colours colours[] = {
        {1, 0, 0, 0, GetSysColor(COLOR_WINDOW), lines},                               // nothing of its own
        {0, RGB(200, 10, 10), RGB(0, 0, 255), 1, RGB(200, 10, 10), RGB(0, 0, 255)}, // fill and pen
    };
    for (const Colours &c : colours) {
        record.fill_hollow = c.hollow;
        record.fill_color = c.fill;
        record.pen_color = c.pen;
        record.has_pen_color = c.has_pen;
        wc_grid_form_colors(parent);
        EXPECT_EQ(GRIDOGetOutsideColor(grid), c.outside) << c.hollow;
        EXPECT_EQ(GRIDOGetGridColor(grid), c.grid_lines) << c.hollow;
    }

    SmGrid *g = sm_grid_of(area);
    const int32_t rows = GRIDOGetRows(grid), height = GRIDOGetRowHeight(grid, 1);
    // The disturbing step is a plain function pointer, which a lambda can become only without
    // captures, so the grid and its data are passed in.
    struct Change {
        uint32_t bits;
        void (*disturb)(HWND grid, SmGrid *g);
    };
    const Change changes[] = {
        {64, [](HWND grid, SmGrid *) { GRIDORemoveRows(grid, 2, GRIDOGetRows(grid)); }},
        {256, [](HWND grid, SmGrid *) { GRIDOInsertRowsAfter(grid, GRIDOGetRows(grid), 30); }},
        {128, [](HWND, SmGrid *g) { g->frozen_columns = 1; }},
        {512, [](HWND, SmGrid *g) { g->frozen_columns = 0; }},
        {1024, [](HWND grid, SmGrid *) { GRIDOSetRows(grid, 1); }},
        {8192, [](HWND grid, SmGrid *) {
             GRIDOSetRowHeight(grid, -1, 3);
             GRIDOSetDefaultRowHeight(grid, 3);
             GRIDOSetRows(grid, 1);
         }},
    };
    for (const Change &change : changes) {
        change.disturb(grid, g);
        // Assigned and not added, so that bits of an earlier turn cannot do the work of the one
        // under test.
        graph.update = change.bits;
        EXPECT_EQ(routines.wc_graph_apply_changes(&graph), 0);
        // This turn leaves the control with one row. The entry for 8192 comes after it and has to
        // bring back the rows as well as the height, so the order of the table matters.
        if (change.bits == 1024) {
            EXPECT_EQ(GRIDOGetRows(grid), 1) << "bit 1024 does nothing";
            continue;
        }
        EXPECT_EQ(GRIDOGetRows(grid), rows) << change.bits;
        // The control also counts the row labels as a fixed column, hence one more than the area's
        // frozen columns: 1 frozen gives 2 fixed, 0 gives 1.
        EXPECT_EQ(GRIDOGetFixedColumns(grid), g->frozen_columns + 1) << change.bits;
        EXPECT_EQ(GRIDOGetRowHeight(grid, 1), height) << change.bits;
    }
    RECT outer{};
    GetWindowRect(grid, &outer);
    EXPECT_EQ(outer.right - outer.left, 420) << "the area's own size kept";
    graph.update = 0;
    pi_graph_set_drvobj(&graph, nullptr);
}
