// The grid control "GRIDO32" under Windows, with a test owner that answers its questions the
// way the runtime's grid layer does (a subclass of the grid window): cell texts "row,column"
// and a background per column, painted into a bitmap; created brushes freed; far rows and
// columns; column resize and move by posted mouse messages with their vetoes; entry vetoes;
// keyboard navigation; the in-place editor protocol; selections; rows inserted and removed;
// hidden columns and title row; a capture ended by WM_LBUTTONUP at (-1, -1).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/grid/grido32.h"

namespace {

// One message as the owner saw it. For GRIDM_EDIT_STARTED the wparam is replaced by the grid's
// editor handle, and lparam is stored as 0.
struct Asked {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// What the owner answers and what it has seen. A window procedure gets no pointer to the fixture,
// so owner_proc reaches this through the global pointer, which is valid only between SetUp and
// TearDown. The text and attr members back pointers returned to the grid, so they must outlive the
// call; each new question of the same kind overwrites them.
struct Owner {
    std::vector<Asked> asked; // vetoes, editing and notifications, in order
    std::vector<GridCell> text_cells;
    std::vector<HBRUSH> brushes;
    bool make_brushes = false;
    int32_t refuse_column = -1; // 0x48C
    bool refuse_resize = false, refuse_move = false;
    LRESULT user_layout = 1;
    HWND editor = nullptr;
    GridEditRecord edit{};
    std::string text;
    GridCellAttr attr{};
    WNDPROC grid_proc = nullptr;
} *owner;

// Neighbouring columns differ in colour, so a pixel tells which column was painted there. Column
// 13 gives RGB(53, 187, 225), since 13 * 37 = 481 and 481 % 256 = 225. The remainders keep each
// component within 0 to 255.
COLORREF column_colour(int32_t column) { return RGB(40 + column % 200, 200 - column % 150, (column * 37) % 256); }

size_t count(UINT message)
{
    size_t n = 0;
    for (const Asked &a : owner->asked)
        n += a.message == message;
    return n;
}

// Answers the latest record of a message, or an all-zero one when there is none, so a caller
// expecting zeros should check count() first.
Asked last(UINT message)
{
    Asked found{};
    for (const Asked &a : owner->asked)
        if (a.message == message)
            found = a;
    return found;
}

// Subclass procedure in front of the grid's own. A case that returns answers the grid itself; one
// that breaks goes on to grid_proc. Vetoable requests are recorded before the refusal is looked
// at, so count() includes refused ones.
LRESULT CALLBACK owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    Owner &o = *owner;
    switch (message) {
    case GRIDM_CELL_TEXT: {
        auto *cell = reinterpret_cast<GridCell *>(lparam);
        o.text_cells.push_back(*cell);
        o.text = std::to_string(cell->row) + "," + std::to_string(cell->column);
        return reinterpret_cast<LRESULT>(o.text.c_str());
    }
    case GRIDM_CELL_ATTR: {
        auto *cell = reinterpret_cast<GridCell *>(lparam);
        // Title and label cells get no attributes from the owner, so the column colours and
        // created brushes belong to data cells only.
        if (cell->row == 0 || cell->column == 0)
            return 0;
        o.attr = GridCellAttr{RGB(0, 0, 0), column_colour(cell->column), nullptr, nullptr, nullptr, 0, 0};
        if (o.make_brushes) {
            o.attr.background_brush = CreateSolidBrush(o.attr.background_color);
            // This flag hands the brush over to the grid for deletion; the handle is also kept so
            // that a test can ask later whether it still exists.
            o.attr.brush_created = 1;
            o.brushes.push_back(o.attr.background_brush);
        }
        return reinterpret_cast<LRESULT>(&o.attr);
    }
    case GRIDM_USER_LAYOUT: return o.user_layout;
    case GRIDM_ENTER_COLUMN:
        o.asked.push_back({message, wparam, lparam});
        if (int32_t(wparam) == o.refuse_column)
            return 0;
        break;
    case GRIDM_RESIZE_COLUMN:
    case GRIDM_MOVE_COLUMN:
        o.asked.push_back({message, wparam, lparam});
        if (message == GRIDM_RESIZE_COLUMN ? o.refuse_resize : o.refuse_move)
            return 0;
        break;
    case GRIDM_MAKE_EDITOR:
        o.asked.push_back({message, wparam, lparam});
        // The record is copied because the tests compare its position, parent and text after the
        // grid's call has returned.
        o.edit = *reinterpret_cast<GridEditRecord *>(lparam);
        o.editor = CreateWindowExA(0, "EDIT", o.edit.text, WS_CHILD | WS_VISIBLE, o.edit.left, o.edit.top,
                                   o.edit.width, o.edit.height, o.edit.parent, nullptr, nullptr, nullptr);
        return reinterpret_cast<LRESULT>(o.editor);
    case GRIDM_EDIT_STARTED:
        // The handle is asked for during the notification, which shows whether the grid already
        // knows its editor at that moment.
        o.asked.push_back({message, reinterpret_cast<WPARAM>(GRIDOGetEditHandle(hwnd)), 0});
        break;
    case GRIDM_SCROLLED:
    case GRIDM_EDIT_ENDED:
    case GRIDM_EDIT_CANCELLED:
    case GRIDM_CELL_PRESS:
    case GRIDM_CELL_DBLCLICK:
    case GRIDM_CELL_RELEASE: o.asked.push_back({message, wparam, lparam}); break;
    }
    return CallWindowProcA(o.grid_proc, hwnd, message, wparam, lparam);
}

// Dispatches until the thread's queue is empty, so posted input has been handled when this
// returns.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class GridWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = &o;
        ASSERT_EQ(GRIDORegisterClass(GetModuleHandleA(nullptr)), 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "GridTestParent";
        // The result is not checked: with several tests in one process the class already exists
        // from the second one on, and creating the window still works.
        RegisterClassA(&wc);
        // The parent has no WS_VISIBLE and is not shown later, so the grids stay off the screen
        // and the tests read pixels through WM_PRINTCLIENT instead.
        parent = CreateWindowExA(0, "GridTestParent", "grid", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        // The grid is destroyed with its parent and still receives messages through owner_proc, so
        // the owner pointer may be cleared only afterwards.
        DestroyWindow(parent);
        pump();
        owner = nullptr;
    }
    // A grid of rows x columns in a client of width x height, answered by the owner.
    HWND make(int32_t rows, int32_t columns, int width = 600, int height = 400, uint32_t style = 0)
    {
        GridCreateParams params{style, 0, rows, columns, {}, 0};
        HWND grid = CreateWindowExA(0, GRIDO32_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent,
                                    HMENU(intptr_t(-3)), GetModuleHandleA(nullptr), &params);
        EXPECT_NE(grid, nullptr);
        o.grid_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(owner_proc)));
        return grid;
    }
    // Paints the grid into a bitmap and answers the colour at a point.
    struct Picture {
        HDC dc;
        HBITMAP bitmap;
        HGDIOBJ old;
        ~Picture()
        {
            // A bitmap cannot be deleted while it is selected into a device context, so the former
            // one goes back in first.
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
        COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    };
    static void print(HWND grid, Picture &p)
    {
        // Whitens the whole bitmap so that pixels of an earlier print cannot pass for newly
        // painted ones.
        PatBlt(p.dc, 0, 0, 800, 600, WHITENESS);
        SendMessageA(grid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(p.dc), PRF_CLIENT);
    }
    // The caller owns the result. The bitmap is made compatible with the screen, not with the new
    // memory context, which starts out with a monochrome bitmap and would yield one too.
    static Picture *picture()
    {
        HDC screen = GetDC(nullptr);
        auto *p = new Picture{CreateCompatibleDC(screen), CreateCompatibleBitmap(screen, 800, 600), nullptr};
        ReleaseDC(nullptr, screen);
        p->old = SelectObject(p->dc, p->bitmap);
        return p;
    }
    // A failure is reported without ending the test, which then goes on with an empty rectangle.
    static RECT cell_rect(HWND grid, int32_t row, int32_t column)
    {
        RECT r{};
        EXPECT_EQ(GRIDOGetCellRect(grid, row, column, &r), 1) << row << "," << column;
        return r;
    }
    // Posts the message in client coordinates and pumps at once, so its effect can be checked on
    // the next line.
    void post_mouse(HWND grid, UINT message, int x, int y, WPARAM keys = 0)
    {
        PostMessageA(grid, message, keys, MAKELPARAM(x, y));
        pump();
    }
    Owner o;
    HWND parent = nullptr;
};

TEST_F(GridWindowTest, CellsPaintedWhereTheirRectanglesSay)
{
    HWND grid = make(1000, 20);
    for (int32_t c = 1; c <= 20; ++c)
        GRIDOSetColumnWidth(grid, c, 40);
    for (int32_t r : {1, 5, 17})
        for (int32_t c : {0, 1, 7, 14}) {
            RECT rect = cell_rect(grid, r, c);
            GridCell cell{};
            // The bottom edge of a rectangle is exclusive, so bottom - 1 is the last pixel row of
            // the cell. Testing the corner catches a hit test that is off by one against the
            // rectangle.
            ASSERT_EQ(GRIDOGetCellUnderPoint(grid, rect.left, rect.bottom - 1, &cell), 1);
            EXPECT_EQ(cell.row, r);
            EXPECT_EQ(cell.column, c);
        }
    ASSERT_EQ(GRIDOScrollToRow(grid, 900), 1);
    EXPECT_EQ(GRIDOGetTopRow(grid), 900);
    std::unique_ptr<Picture> p(picture());
    print(grid, *p);
    // With a label column of 64 pixels and columns of 40, column 13 ends at 64 + 13 * 40 = 584,
    // still inside the client width of 600.
    for (int32_t c : {1, 6, 13}) {
        RECT rect = cell_rect(grid, 900, c);
        EXPECT_EQ(p->at(rect.right - 3, rect.top + 1), column_colour(c)) << c;
        GridCell cell{};
        GRIDOGetCellUnderPoint(grid, rect.right - 3, rect.top + 1, &cell);
        EXPECT_EQ(cell.row, 900);
    }
    bool asked = false;
    for (const GridCell &c : o.text_cells)
        asked |= c.row == 900 && c.column == 13;
    EXPECT_TRUE(asked) << "the text of a shown cell is asked";
    EXPECT_EQ(GRIDOGetCellRect(grid, 1001, 1, nullptr), 0);
}

TEST_F(GridWindowTest, CreatedBrushesAreDeletedAfterPainting)
{
    HWND grid = make(1000, 20);
    o.make_brushes = true;
    std::unique_ptr<Picture> p(picture());
    // One print before the baseline, so that objects the grid or GDI creates once and keeps are
    // not counted as growth.
    print(grid, *p);
    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    size_t first = o.brushes.size();
    // Also keeps the loop below from running forever: without brushes from a print its count would
    // never reach 10000.
    ASSERT_GT(first, 0u);
    while (o.brushes.size() < 10000)
        print(grid, *p);
    DWORD after = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // GetGuiResources answers 0 on failure, and then there is no baseline to compare with.
    if (before) {
        EXPECT_LE(after, before + 2);
    }
    size_t alive = 0;
    // GetObjectType answers 0 for a handle that no longer names a GDI object, so this sum counts
    // the brushes left behind.
    for (HBRUSH b : o.brushes)
        alive += GetObjectType(b) != 0;
    EXPECT_EQ(alive, 0u);
}

TEST_F(GridWindowTest, FarRowAndColumnAddressedInFull)
{
    // Neither number fits a narrower field: 70000 cut to 16 bits is 4464, and 300 cut to 8 bits is
    // 44. Column 44 would also paint RGB(84, 156, 92) where column 300 has RGB(140, 200, 92).
    HWND grid = make(70000, 300);
    ASSERT_EQ(GRIDOGetRows(grid), 70000);
    ASSERT_EQ(GRIDOGetColumns(grid), 300);
    ASSERT_EQ(GRIDOShowCell(grid, 70000, 300), 1);
    RECT rect = cell_rect(grid, 70000, 300);
    std::unique_ptr<Picture> p(picture());
    print(grid, *p);
    EXPECT_EQ(p->at(rect.left + 1, rect.bottom - 3), column_colour(300));
    GridCell cell{};
    ASSERT_EQ(GRIDOGetCellUnderPoint(grid, rect.left + 1, rect.top + 1, &cell), 1);
    EXPECT_EQ(cell.row, 70000);
    EXPECT_EQ(cell.column, 300);
    bool asked = false;
    for (const GridCell &c : o.text_cells)
        asked |= c.row == 70000 && c.column == 300;
    EXPECT_TRUE(asked);
}

TEST_F(GridWindowTest, ColumnResizeByMouseAndItsVeto)
{
    HWND grid = make(20, 5);
    // The refused pass comes first and leaves the width at 64, so the second starts from the same
    // layout. Each drag goes from right - 1 to right + 19, which is 20 pixels, and so proposes 64
    // + 20 = 84. The records add up over both passes.
    for (bool refuse : {true, false}) {
        o.refuse_resize = refuse;
        RECT rect = cell_rect(grid, 0, 2);
        post_mouse(grid, WM_LBUTTONDOWN, rect.right - 1, 5, MK_LBUTTON);
        EXPECT_EQ(GRIDOIsMoveResizing(grid), 1);
        post_mouse(grid, WM_MOUSEMOVE, rect.right + 19, 5, MK_LBUTTON);
        post_mouse(grid, WM_LBUTTONUP, rect.right + 19, 5);
        ASSERT_EQ(count(GRIDM_RESIZE_COLUMN), refuse ? 1u : 2u);
        EXPECT_EQ(last(GRIDM_RESIZE_COLUMN).wparam, 2u);
        EXPECT_EQ(last(GRIDM_RESIZE_COLUMN).lparam, 84);
        EXPECT_EQ(GRIDOGetColumnWidth(grid, 2), refuse ? 64 : 84);
        EXPECT_EQ(GRIDOIsMoveResizing(grid), 0);
    }
    // With the layout locked the same gesture over 31 pixels would give 95, but the width stays at
    // 84.
    o.user_layout = 0;
    RECT rect = cell_rect(grid, 0, 2);
    post_mouse(grid, WM_LBUTTONDOWN, rect.right - 1, 5, MK_LBUTTON);
    post_mouse(grid, WM_MOUSEMOVE, rect.right + 30, 5, MK_LBUTTON);
    post_mouse(grid, WM_LBUTTONUP, rect.right + 30, 5);
    EXPECT_EQ(GRIDOGetColumnWidth(grid, 2), 84) << "0x538 forbids";
}

TEST_F(GridWindowTest, ColumnMoveAndColumnEntryVetoes)
{
    HWND grid = make(20, 5);
    // Only the addresses matter, as marks that travel with the columns. Six entries let the index
    // equal the column number, which starts at 1.
    int tags[6];
    for (int c = 1; c <= 5; ++c)
        GRIDOAddQelColumnPointer(grid, c, &tags[c]);
    for (bool refuse : {true, false}) {
        o.refuse_move = refuse;
        RECT from = cell_rect(grid, 0, 2), to = cell_rect(grid, 0, 4);
        post_mouse(grid, WM_LBUTTONDOWN, (from.left + from.right) / 2, 5, MK_LBUTTON);
        post_mouse(grid, WM_MOUSEMOVE, (to.left + to.right) / 2, 5, MK_LBUTTON);
        post_mouse(grid, WM_LBUTTONUP, (to.left + to.right) / 2, 5);
        ASSERT_EQ(count(GRIDM_MOVE_COLUMN), refuse ? 1u : 2u);
        EXPECT_EQ(last(GRIDM_MOVE_COLUMN).lparam, MAKELPARAM(2, 4));
        // Moving column 2 to place 4 turns the order 1 2 3 4 5 into 1 3 4 2 5, so place 2 then
        // holds mark 3 and place 4 holds mark 2.
        EXPECT_EQ(GRIDOGetQelColumnPointer(grid, 2), refuse ? &tags[2] : &tags[3]);
        EXPECT_EQ(GRIDOGetQelColumnPointer(grid, 4), refuse ? &tags[4] : &tags[2]);
    }
    ASSERT_EQ(GRIDOSetCurrentCell(grid, 3, 1), 1);
    o.refuse_column = 2;
    SendMessageA(grid, WM_KEYDOWN, VK_RIGHT, 0);
    // A total of one also shows that GRIDOSetCurrentCell above moved the cell without asking the
    // owner.
    EXPECT_EQ(count(GRIDM_ENTER_COLUMN), 1u);
    EXPECT_EQ(GRIDOGetCurrentRow(grid), 3);
    EXPECT_EQ(GRIDOGetCurrentColumn(grid), 1) << "entry refused: the current cell stays";
    // The press aims at another row as well as the refused column; the row staying at 3 shows that
    // a refusal drops the whole move, not just its column part.
    RECT rect = cell_rect(grid, 5, 2);
    post_mouse(grid, WM_LBUTTONDOWN, rect.left + 3, rect.top + 3, MK_LBUTTON);
    post_mouse(grid, WM_LBUTTONUP, rect.left + 3, rect.top + 3);
    EXPECT_EQ(GRIDOGetCurrentRow(grid), 3) << "a press is refused alike";
    o.refuse_column = -1;
    SendMessageA(grid, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(GRIDOGetCurrentColumn(grid), 2);
}

TEST_F(GridWindowTest, KeysMoveTheCurrentCellAndTheViewFollows)
{
    // Room for eleven rows of 18 pixels: the title row and ten data rows.
    HWND grid = make(100, 4, 400, 18 * 11);
    ASSERT_EQ(GRIDOGetVisibleRows(grid), 10);
    GRIDOSetCurrentCell(grid, 1, 1);
    struct Case {
        // The steps build on each other, each starting from the cell the previous one reached.
        // Home stops at column 1, not at the label column 0.
        WPARAM key;
        int32_t row, column;
    } cases[] = {{VK_RIGHT, 1, 2}, {VK_TAB, 1, 3}, {VK_DOWN, 2, 3}, {VK_LEFT, 2, 2}, {VK_END, 2, 4}, {VK_HOME, 2, 1}};
    for (const Case &c : cases) {
        SendMessageA(grid, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(GRIDOGetCurrentRow(grid), c.row) << c.key;
        EXPECT_EQ(GRIDOGetCurrentColumn(grid), c.column) << c.key;
    }
    GRIDOSetCurrentCell(grid, 10, 1); // the last visible row
    // A page is ten rows: the current row goes from 10 to 20 and the top row from 1 to 11. Rows 11
    // to 20 are then in view, so one more step down to 21 moves the top to 12.
    SendMessageA(grid, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(GRIDOGetCurrentRow(grid), 20);
    EXPECT_EQ(GRIDOGetTopRow(grid), 11);
    SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(GRIDOGetTopRow(grid), 12);
}

TEST_F(GridWindowTest, ScrollBarsAndWheelMoveTheTopRow)
{
    HWND grid = make(100, 30, 400, 18 * 11, GRIDF_VSCROLL_WANTED | GRIDF_HSCROLL);
    EXPECT_NE(GRIDOGetFlags(grid) & GRIDF_VSCROLL_SHOWN, 0u);
    // Read from the grid, not assumed to be ten, because a horizontal scroll bar takes part of the
    // client height.
    int32_t page = GRIDOGetVisibleRows(grid);
    ASSERT_GT(page, 1);
    SendMessageA(grid, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(GRIDOGetTopRow(grid), 1 + page);
    EXPECT_EQ(count(GRIDM_SCROLLED), 1u) << "told once the view moved";
    SendMessageA(grid, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(GRIDOGetTopRow(grid), page);
    // One notch towards the user moves three rows down. With a page of 9, for example, the top row
    // goes 1, 10, 9, 12 and then, at the bottom, 92, which shows rows 92 to 100.
    SendMessageA(grid, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(GRIDOGetTopRow(grid), page + 3);
    SendMessageA(grid, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GRIDOGetTopRow(grid), 100 - page + 1) << "the last row shows last";
    size_t told = count(GRIDM_SCROLLED);
    SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(count(GRIDM_SCROLLED), told) << "nothing moved, nothing told";
    SendMessageA(grid, WM_HSCROLL, SB_LINEDOWN, 0);
    // Row 100 is used because the view is still at the bottom.
    RECT rect = cell_rect(grid, 100, 2);
    EXPECT_EQ(rect.left, 64) << "column 2 first after the label column";
    EXPECT_EQ(GRIDOTestColumnFullyVisible(grid, 1), 0);
    EXPECT_EQ(GRIDOTestColumnFullyVisible(grid, 2), 1);
    int32_t height = GRIDOUpdateRowHeight(grid, 1);
    EXPECT_GT(height, 4);
    EXPECT_EQ(GRIDOGetRowHeight(grid, 1), height);
    // A size of 1 means hidden, for rows as for columns, so measuring must not replace it with a
    // real height.
    GRIDOSetRowHeight(grid, 0, 1);
    EXPECT_EQ(GRIDOUpdateRowHeight(grid, 0), 0);
    EXPECT_EQ(GRIDOGetRowHeight(grid, 0), 1) << "a hidden title row stays hidden";
}

TEST_F(GridWindowTest, InPlaceEditorProtocol)
{
    HWND grid = make(20, 4);
    EXPECT_EQ(GRIDOInEdit(grid), 0);
    EXPECT_EQ(GRIDOEndEdit(grid, 0), 0) << "nothing to end";
    ASSERT_EQ(GRIDOStartEditRequest(grid, 3, 2, "abc"), 1);
    // Exactly two messages, the request for an editor and then the notice that it started; opening
    // it recorded no column entry question.
    ASSERT_EQ(o.asked.size(), 2u);
    EXPECT_EQ(o.asked[0].message, UINT(GRIDM_MAKE_EDITOR));
    EXPECT_EQ(o.asked[0].wparam, 2u);
    EXPECT_EQ(o.asked[1].message, UINT(GRIDM_EDIT_STARTED));
    EXPECT_EQ(o.asked[1].wparam, reinterpret_cast<WPARAM>(o.editor)) << "the editor exists at 0x464";
    RECT rect = cell_rect(grid, 3, 2);
    EXPECT_EQ(o.edit.row, 3);
    EXPECT_EQ(o.edit.parent, grid);
    EXPECT_EQ(o.edit.left, rect.left);
    EXPECT_EQ(o.edit.top, rect.top);
    EXPECT_STREQ(o.edit.text, "abc");
    EXPECT_EQ(GRIDOGetEditHandle(grid), o.editor);
    // The refusal comes from the grid itself: the count of GRIDM_MAKE_EDITOR below stays at 1, so
    // the owner was not asked again.
    EXPECT_EQ(GRIDOStartEditRequest(grid, 4, 2, "x"), 0) << "one editor at a time";
    ASSERT_EQ(GRIDOEndEdit(grid, 0), 1);
    EXPECT_EQ(o.asked.back().message, UINT(GRIDM_EDIT_ENDED));
    EXPECT_EQ(count(GRIDM_MAKE_EDITOR), 1u);
    EXPECT_EQ(GRIDOGetEditHandle(grid), nullptr);
    EXPECT_FALSE(IsWindow(o.editor));
    ASSERT_EQ(GRIDOStartEditRequest(grid, 4, 2, "x"), 1);
    // The second argument chooses the outcome: 0 ends the edit and 1 cancels it, each with its own
    // notification.
    ASSERT_EQ(GRIDOEndEdit(grid, 1), 1);
    EXPECT_EQ(o.asked.back().message, UINT(GRIDM_EDIT_CANCELLED));
}

TEST_F(GridWindowTest, SelectionsRowsAndTheCurrentCell)
{
    HWND grid = make(10, 4);
    // These rectangles hold cell numbers, not pixels: left and right are columns, top and bottom
    // are rows. So a covers columns 1 to 2 in rows 6 to 8, and b is the single cell in row 1,
    // column 3.
    RECT a{1, 6, 2, 8}, b{3, 1, 3, 1}, got{};
    EXPECT_EQ(GRIDOChangeSelection(grid, &a, 0), 0);
    ASSERT_EQ(GRIDOChangeSelection(grid, &a, 1), 1);
    // Selections are numbered from 1, and the number just past the last one adds a new selection;
    // 0 is refused by the calls here.
    ASSERT_EQ(GRIDOChangeSelection(grid, &b, 2), 1);
    EXPECT_EQ(GRIDOGetSelectionSize(grid), 2);
    EXPECT_EQ(GRIDOGetSelection(grid, &got, 0), 0);
    ASSERT_EQ(GRIDOGetSelection(grid, &got, 2), 1);
    EXPECT_TRUE(EqualRect(&got, &b));
    GRIDOSetCurrentCell(grid, 7, 2);
    // Three rows go in after row 5, so everything below shifts by 3: the current row from 7 to 10
    // and the first selection from 6-8 to 9-11.
    ASSERT_EQ(GRIDOInsertRowsAfter(grid, 5, 3), 1);
    EXPECT_EQ(GRIDOGetCurrentRow(grid), 10);
    GRIDOGetSelection(grid, &got, 1);
    EXPECT_EQ(got.top, 9);
    EXPECT_EQ(got.bottom, 11);
    // The arguments are the first and last row, both removed: rows 2 to 4 are three rows, which
    // leaves 13 - 3 = 10 and shifts the current row and the selection back by 3.
    ASSERT_EQ(GRIDORemoveRows(grid, 2, 4), 1);
    EXPECT_EQ(GRIDOGetRows(grid), 10);
    EXPECT_EQ(GRIDOGetCurrentRow(grid), 7);
    GRIDOGetSelection(grid, &got, 1);
    EXPECT_EQ(got.top, 6);
    EXPECT_EQ(got.bottom, 8);
    EXPECT_EQ(GRIDODelSelection(grid, 0), 0);
    ASSERT_EQ(GRIDODelSelection(grid, 1), 1);
    EXPECT_EQ(GRIDOGetSelectionSize(grid), 1);
}

TEST_F(GridWindowTest, HiddenColumnAndTitleRowNeitherPaintedNorHit)
{
    HWND grid = make(10, 4);
    ASSERT_EQ(GRIDOSetColumnWidth(grid, 2, 1), 1);
    ASSERT_EQ(GRIDOSetRowHeight(grid, 0, 1), 1);
    EXPECT_EQ(GRIDOGetLabelRows(grid), 0);
    std::unique_ptr<Picture> p(picture());
    print(grid, *p);
    for (const GridCell &c : o.text_cells) {
        EXPECT_NE(c.column, 2);
        EXPECT_NE(c.row, 0);
    }
    RECT r{};
    EXPECT_EQ(GRIDOGetCellRect(grid, 1, 2, &r), 0);
    RECT one = cell_rect(grid, 1, 1), three = cell_rect(grid, 1, 3);
    // The hidden column takes no width at all, not even the 1 pixel it was set to; the title row
    // likewise leaves row 1 starting at 0.
    EXPECT_EQ(one.right, three.left);
    EXPECT_EQ(one.top, 0);
    GridCell cell{};
    // Every pixel from the label column to the end of column 3 is tried, so even a one-pixel strip
    // of the hidden column would be hit.
    for (int x = 0; x < three.right; ++x) {
        ASSERT_EQ(GRIDOGetCellUnderPoint(grid, x, 0, &cell), 1);
        EXPECT_NE(cell.column, 2);
        EXPECT_EQ(cell.row, 1);
    }
    SendMessageA(grid, WM_KEYDOWN, VK_RIGHT, 0); // enters column 1
    SendMessageA(grid, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(GRIDOGetCurrentColumn(grid), 3) << "the hidden column is skipped";
}

TEST_F(GridWindowTest, ReleaseAtMinusOneEndsTheDragUnmoved)
{
    HWND grid = make(10, 4);
    int tag;
    GRIDOAddQelColumnPointer(grid, 1, &tag);
    RECT from = cell_rect(grid, 0, 1), to = cell_rect(grid, 0, 3);
    post_mouse(grid, WM_LBUTTONDOWN, (from.left + from.right) / 2, 5, MK_LBUTTON);
    post_mouse(grid, WM_MOUSEMOVE, (to.left + to.right) / 2, 5, MK_LBUTTON);
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 1);
    EXPECT_EQ(GetCapture(), grid);
    // The point (-1, -1) marks a capture being ended, not a drop. The drag is abandoned, with
    // neither a move request nor a cell release told to the owner.
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 0);
    EXPECT_NE(GetCapture(), grid);
    EXPECT_EQ(count(GRIDM_MOVE_COLUMN), 0u);
    EXPECT_EQ(count(GRIDM_CELL_RELEASE), 0u);
    EXPECT_EQ(GRIDOGetQelColumnPointer(grid, 1), &tag);
    // The owner ends a capture the same way when asked to (0x536).
    post_mouse(grid, WM_LBUTTONDOWN, (from.left + from.right) / 2, 5, MK_LBUTTON);
    SendMessageA(grid, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GRIDOIsMoveResizing(grid), 0);
    // A replayed press told to drag (0x4A0 with 4) moves without the slack of a first move.
    post_mouse(grid, WM_LBUTTONDOWN, (from.left + from.right) / 2, 5, MK_LBUTTON);
    SendMessageA(grid, GRIDM_DRAG_FROM_PRESS, 4, 0);
    // No mouse move comes between the press and this release, so the release position alone
    // decides the target, column 3.
    post_mouse(grid, WM_LBUTTONUP, (to.left + to.right) / 2, 5);
    ASSERT_EQ(count(GRIDM_MOVE_COLUMN), 1u);
    EXPECT_EQ(last(GRIDM_MOVE_COLUMN).lparam, MAKELPARAM(1, 3));
    EXPECT_EQ(GRIDOGetQelColumnPointer(grid, 3), &tag);
}

TEST_F(GridWindowTest, CellNotificationsCarryButtonsColumnAndRow)
{
    HWND grid = make(10, 4);
    RECT rect = cell_rect(grid, 3, 2);
    post_mouse(grid, WM_LBUTTONDOWN, rect.left + 2, rect.top + 2, MK_LBUTTON | MK_SHIFT);
    // The release carries only the shift key, because the button is already up in its key state;
    // this is why the low byte is 1 | 4 = 5 on the press and 4 here.
    post_mouse(grid, WM_LBUTTONUP, rect.left + 2, rect.top + 2, MK_SHIFT);
    ASSERT_EQ(count(GRIDM_CELL_PRESS), 1u);
    Asked pressed = last(GRIDM_CELL_PRESS), released = last(GRIDM_CELL_RELEASE);
    EXPECT_EQ(pressed.wparam & 0xff, 1u | 4u);
    // The column sits in the top byte of wparam and the key state in the lowest; the row has
    // lparam to itself. The shift binds tighter than the mask, so the top byte is moved down
    // before it is cut out.
    EXPECT_EQ(pressed.wparam >> 24 & 0xff, 2u);
    EXPECT_EQ(pressed.lparam, 3);
    EXPECT_EQ(released.wparam & 0xff, 4u);
    EXPECT_EQ(GRIDOGetCurrentRow(grid), 3);
    EXPECT_EQ(GRIDOGetSelectionSize(grid), 1);
    EXPECT_EQ(GRIDOGetCellUnderPoint(nullptr, 0, 0, nullptr), 0) << "no grid";
}

} // namespace
