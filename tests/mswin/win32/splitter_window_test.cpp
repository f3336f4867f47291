// Splitter windows on Windows itself: frames read from screen-file records by the splitter
// module, a form record with a plain test window standing in for its form window, and the
// MS-Windows driver's splitter requests reached through the presentation layer's hook. A pane
// form keeps its cell whatever size and place its form asks for.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/windows/splitter.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_ext.h"
#include "present/core/pi_globals.h"
#include "present/layout/pi_splitter.h"
#include "present/layout/pi_splitter_facts.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_sync.h"
#include "property/core/pr_shared.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/manager/splitter_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_splitter.h"

namespace {

using splitter_test::edits;
using splitter_test::put_record;

// Global because form_window_of and the window procedure are plain callbacks that cannot reach the
// fixture. Null between tests.
HWND test_form_window = nullptr;
// Left clicks that reached the form window, in its client coordinates. SetUp empties it after the
// window is made.
std::vector<POINT> clicks;

LRESULT CALLBACK test_form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The casts keep the sign of each coordinate, since LOWORD and HIWORD give unsigned words and
    // a point left of or above the client area is negative.
    if (message == WM_LBUTTONDOWN)
        clicks.push_back(POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
    return DefWindowProcA(window, message, wparam, lparam);
}

// Answers with the one test window for whatever form it is asked about.
HWND form_window_of(void *) { return test_form_window; }

// Reads the n-th stored item of a key, counted from 1, up to its first NUL or its stored length. A
// missing item and an empty one both give an empty string.
std::string text_of_nth(SplitFrame *frame, int key, int n)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(frame->head.ext, key, -1, n, &length);
    return data ? std::string(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), length))
                : std::string();
}

// Holds a form with a 2 by 3 splitter, grid, whose cell (0,0) contains a 2 by 1 splitter, inner.
// SetUp puts the real driver in place, reads both frames from records in a memory file and makes
// no splitter window yet; a test calls build() for that. The hook, driver and sync steps are
// process-wide, so SetUp saves them and TearDown puts them back.
class SplitterWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_steps = pi_sync_steps();
        saved_hook = sm_splitter_set_hook(nullptr);
        saved_driver = pi_get_driver();
        // The routine table is filled before the driver is made current, so that splitter requests
        // find their routines.
        wc_splitter_fill_win32(wc_driver_routines());
        pi_set_driver(wc_driver);
        wc_splitter_register_class(GetModuleHandleA(nullptr));
        WNDCLASSA wc{};
        wc.lpfnWndProc = test_form_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VntSplitterTestForm";
        // The class outlives each test, so from the second test on this call fails and the window
        // below uses the class already registered.
        RegisterClassA(&wc);
        test_form_window = CreateWindowExA(0, "VntSplitterTestForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(test_form_window, nullptr);
        clicks.clear();
        WcSplitterForms slots{};
        slots.form_window = form_window_of;
        wc_splitter_set_forms(&slots);
        // Both lookups cast the opaque pointer straight to PiForm, so each form handed to the
        // layers under test has to be one.
        pi_sync_steps().form_state = [](void *form) { return &static_cast<PiForm *>(form)->state; };
        pi_globals()->form_screen = [](void *form) { return static_cast<PiForm *>(form)->screen; };

        screen = screen_new("frames", 10, 40);
        form = reinterpret_cast<PiForm *>(pi_ext_new(PI_REC_FORM, sizeof(PiForm)));
        form->screen = screen;
        form->state = PI_FORM_CREATED;
        // The cell size turns grid units into pixels: a stored height of 2.50 is 2.5 * 16 = 40
        // pixels.
        form->cell_width = 8;
        form->cell_height = 16;
        qi_screen_ext_add(screen, &form->ext);

        KFILE *file = kw_mem_new();
        put_record(file, 2, 2, 3, edits("grid"));
        // This pane record, row 0 and column 0, names the splitter nested in it; the frame of that
        // name follows as the next record.
        put_record(file, 1, 0, 0, edits("p00", 17, "inner"));
        put_record(file, 2, 2, 1, edits("inner"));
        kw_seek(file, 0, SEEK_SET);
        const long size = kw_size(file);
        BinRecordHeader header{};
        // A seek by 0 from the current place returns the position, so the loop ends at the end of
        // the file or at a header that cannot be read.
        while (kw_seek(file, 0, SEEK_CUR) < size && kw_bin_read_header(file, &header) == 0) {
            SmSplitterFileArgs args{file, &header, screen};
            ASSERT_EQ(sm_splitter_get_hook()(SM_SPLITTER_READ_RECORD, 0, &args), 0);
            // Goes to the record's end by its header, so the next header is found however far the
            // hook has read.
            kw_seek(file, header.start + header.length, SEEK_SET);
        }
        kw_close(file, 0);
        // Sent once for the whole screen, after its last record and before the frame list is used.
        ASSERT_EQ(sm_splitter_get_hook()(3, 0, screen), 0);
        // Frames are listed in file order, and the pane record between them adds none, so inner
        // comes right after grid.
        grid = sm_splitter_list(screen, false)->first;
        inner = grid->next;
        ASSERT_NE(inner, nullptr);
        // Item 1 of key 117 is the height of row 0 in grid units. It is stored before any window
        // is built, so the first layout already uses it.
        ASSERT_EQ(pr_edit_put_item(grid, 117, -1, 1, "2.50"), 0);
        pi_splitter_install();
    }
    void TearDown() override
    {
        // The screen is freed first, while the splitter hook, the driver and the form window are
        // still in place.
        screen_free(screen);
        pi_splitter_uninstall();
        sm_splitter_set_hook(saved_hook);
        wc_splitter_set_forms(nullptr);
        // A test may already have destroyed the form window, as the last one does.
        if (IsWindow(test_form_window))
            DestroyWindow(test_form_window);
        test_form_window = nullptr;
        pi_globals()->form_screen = nullptr;
        pi_sync_steps() = saved_steps;
        pi_set_driver(saved_driver);
    }
    // Opens the form, which creates the windows of both splitters. grid_window() and
    // inner_window() need the driver objects this leaves behind.
    void build() { ASSERT_EQ(sm_splitter_get_hook()(PI_SPLIT_FORM_OPENED, 0, form), 0); }
    HWND grid_window() { return wc_splitter_window(pi_split_of(grid)->driver_object); }
    HWND inner_window() { return wc_splitter_window(pi_split_of(inner)->driver_object); }
    static std::string class_of(HWND window)
    {
        char name[64] = "";
        GetClassNameA(window, name, sizeof name);
        return name;
    }

    SmScreen *screen = nullptr;
    PiForm *form = nullptr;
    SplitFrame *grid = nullptr;
    SplitFrame *inner = nullptr;
    PiSyncSteps saved_steps{};
    SmSplitterHook saved_hook = nullptr;
    PiDriverProc saved_driver = nullptr;
};

// A pane's id is 0xE900 + 16 * row + column, so cell (1,2) is 0xE912. The splitter window has
// 0xE900 too, but as a child of the form, so the two do not clash.
TEST_F(SplitterWindows, PanesOfATwoByThreeSplitterCarryTheirCellIds)
{
    build();
    HWND top = grid_window();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(GetParent(top), test_form_window);
    EXPECT_EQ(GetDlgCtrlID(top), 0xE900);
    EXPECT_EQ(class_of(top), "AfxSplitter");
    // Cell (0,0) holds the nested splitter, the other five blank panes.
    EXPECT_EQ(GetDlgItem(top, 0xE900), inner_window());
    for (int id : {0xE901, 0xE902, 0xE910, 0xE911, 0xE912}) {
        HWND pane = GetDlgItem(top, id);
        ASSERT_NE(pane, nullptr) << std::hex << id;
        EXPECT_EQ(class_of(pane), "SmSplitterBlankPane");
        EXPECT_TRUE(GetWindowLongA(pane, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    }
    // The nested splitter's own panes.
    EXPECT_NE(GetDlgItem(inner_window(), 0xE900), nullptr);
    EXPECT_NE(GetDlgItem(inner_window(), 0xE910), nullptr);
}

TEST_F(SplitterWindows, StoredGridUnitsBecomePixelsAndPixelsGoBackAsGridUnits)
{
    build();
    PiSplit *split = pi_split_of(grid);
    // "2.50" on 16-pixel cells.
    EXPECT_EQ(pi_split_stored_pixels(split, 1, 0), 40);
    // Row 0 covers pixels 0 to 39; 60 lies beyond the bar, in row 1.
    EXPECT_EQ(wc_splitter_row_at(split->driver_object, 39), 0);
    EXPECT_EQ(wc_splitter_row_at(split->driver_object, 60), 1);
    // The row made 48 pixels high, then the sizes written back.
    HWND top = grid_window();
    RECT pane{};
    // Cell (0,2) is measured because its height is that of row 0, and it holds a plain blank pane.
    GetWindowRect(GetDlgItem(top, 0xE902), &pane);
    EXPECT_EQ(pane.bottom - pane.top, 40);
    // SYNC writes the windows' sizes into the stored items; APPLY below goes the other way. Here
    // 40 / 16 is still 2.50, so the text stays.
    ASSERT_EQ(pi_driver_call(PI_OP_SPLITTER_SYNC, 0, split), 0);
    EXPECT_EQ(text_of_nth(grid, 117, 1), "2.50"); // unchanged: not rewritten
    // A row without a stored height gets one at the first sync.
    EXPECT_FALSE(text_of_nth(grid, 117, 2).empty());
    // 3.00 * 16 = 48 pixels, which the pane has only once APPLY has laid the splitter out again.
    ASSERT_EQ(pr_edit_put_item(grid, 117, -1, 1, "3.00"), 0);
    ASSERT_EQ(pi_driver_call(PI_OP_SPLITTER_APPLY, 0, split), 0);
    GetWindowRect(GetDlgItem(top, 0xE902), &pane);
    EXPECT_EQ(pane.bottom - pane.top, 48);
}

TEST_F(SplitterWindows, DraggingABarChangesTheStoredSizes)
{
    build();
    HWND top = grid_window();
    RECT first{};
    GetWindowRect(GetDlgItem(top, 0xE902), &first);
    // Mouse messages carry client coordinates of the splitter, so the screen rectangle is
    // converted as two points.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT *>(&first), 2);
    // The bar under row 0 starts at its bottom edge.
    const int x = first.left + 20, y = first.bottom + 1;
    SendMessageA(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // Moving 8 pixels down makes the row 40 + 8 = 48 pixels, and the sync then stores 48 / 16 =
    // 3.00.
    SendMessageA(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 8));
    SendMessageA(top, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 8));
    RECT after{};
    GetWindowRect(GetDlgItem(top, 0xE902), &after);
    EXPECT_EQ(after.bottom - after.top, 48);
    ASSERT_EQ(pi_driver_call(PI_OP_SPLITTER_SYNC, 0, pi_split_of(grid)), 0);
    EXPECT_EQ(text_of_nth(grid, 117, 1), "3.00");
}

TEST_F(SplitterWindows, AClickOnABlankPaneReachesTheFormBeneath)
{
    build();
    HWND pane = GetDlgItem(grid_window(), 0xE912);
    ASSERT_NE(pane, nullptr);
    POINT origin{0, 0};
    // The pane's own origin, seen from the form, is what the forwarded click must be shifted by.
    MapWindowPoints(pane, test_form_window, &origin, 1);
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].x, origin.x + 5);
    EXPECT_EQ(clicks[0].y, origin.y + 7);
    // Column 2 starts right of the form's edge, so a click passed on without conversion could not
    // match.
    EXPECT_GT(origin.x, 0);
}

TEST_F(SplitterWindows, APaneFormGivesItsCellBackAndANestedSplitterItsOuterCell)
{
    build();
    HWND top = grid_window();
    // A pane form's window in cell (1,2), closed again.
    HWND old_blank = GetDlgItem(top, 0xE912);
    SmScreen *shown = screen_new("shown", 5, 10);
    // The attachment ties the screen to cell (1,2). It has to be linked before the pane form is
    // created, because the call gets nothing but the screen.
    auto *attach = reinterpret_cast<SplitAttachment *>(sm_zalloc(sizeof(SplitAttachment)));
    attach->ext.type = EXT_SPLIT_ATTACH;
    attach->pane = split_frame_pane(grid, 1, 2);
    qi_screen_ext_add(shown, &attach->ext);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "vntform";
    RegisterClassA(&wc);
    RECT cell{};
    // Measured now, since creating the pane form destroys the blank pane.
    GetWindowRect(old_blank, &cell);
    HWND pane_form = wc_splitter_create_pane_form(shown);
    ASSERT_NE(pane_form, nullptr);
    EXPECT_FALSE(IsWindow(old_blank));
    EXPECT_EQ(GetDlgItem(top, 0xE912), pane_form);
    // The form asks for the size and place its contents want: the pane stays its cell, and the
    // form is told the size it got.
    PiForm pane{};
    WcFormRec pane_record{};
    pane_record.form = &pane;
    pane_record.form_window = pane_record.outer_window = reinterpret_cast<uintptr_t>(pane_form);
    pane.driver_object = &pane_record;
    // Asks for 600 by 400, far more than the cell. The call overwrites width and height with the
    // size really given.
    PiFitRecord fit{&pane, 0, 0, 600, 400};
    EXPECT_EQ(mw_form_fit_size(&fit), 0);
    PiPairRecord to{&pane, 150, 120};
    EXPECT_EQ(mw_form_move(&to), 0);
    RECT shown_at{};
    GetWindowRect(pane_form, &shown_at);
    EXPECT_TRUE(EqualRect(&shown_at, &cell)) << "the cell " << cell.left << "," << cell.top << " " << cell.right << ","
                                             << cell.bottom << "; the pane form " << shown_at.left << "," << shown_at.top
                                             << " " << shown_at.right << "," << shown_at.bottom;
    EXPECT_EQ(fit.width, cell.right - cell.left);
    EXPECT_EQ(fit.height, cell.bottom - cell.top);
    // Returns 1 after putting a blank pane back in the cell, and 0 for a window that is no pane
    // form.
    EXPECT_EQ(wc_splitter_remove_pane_form(pane_form), 1);
    EXPECT_FALSE(IsWindow(pane_form));
    EXPECT_EQ(class_of(GetDlgItem(top, 0xE912)), "SmSplitterBlankPane");
    EXPECT_EQ(wc_splitter_remove_pane_form(test_form_window), 0); // no pane
    // The test allocated the attachment itself, so it unlinks and frees it before the screen goes.
    qi_ext_unlink(&obj_chain(shown), &attach->ext);
    sm_ffree(attach);
    screen_free(shown);
    // The nested splitter released: its cell gets a blank pane again.
    pi_splitter_release(inner, 0);
    EXPECT_EQ(class_of(GetDlgItem(top, 0xE900)), "SmSplitterBlankPane");
}

// The column takes one hex digit of a pane's id, so column 16 of row 0 would get 0xE910, the id of
// cell (1,0). The frame is built by hand and build() is not called, so the form window has no
// other children.
TEST_F(SplitterWindows, SeventeenColumnsAreRefusedAndNothingIsBuilt)
{
    SplitFrame wide{};
    wide.head.kind = SM_OBJ_SPLIT_FRAME;
    wide.rows = 1;
    wide.cols = 17;
    PiSplit split{};
    split.splitter = &wide;
    split.form = form;
    ASSERT_EQ(pi_driver_call(PI_OP_SPLITTER_CREATE, 0, &split), 0);
    EXPECT_EQ(pi_driver_call(PI_OP_SPLITTER_PANES, 0, &split), -1);
    EXPECT_EQ(GetWindow(test_form_window, GW_CHILD), nullptr);
    // Creation succeeded before the panes were refused, so the driver object still has to be
    // destroyed; that also clears the pointer.
    EXPECT_EQ(pi_driver_call(PI_OP_SPLITTER_DESTROY, 0, &split), 0);
    EXPECT_EQ(split.driver_object, nullptr);
}

TEST_F(SplitterWindows, ClosingTheFormWindowReleasesItsSplitter)
{
    build();
    HWND top = grid_window();
    // Windows destroys the child splitter along with the form. The driver must then clear
    // driver_object, or the frame would keep pointing at a window that is gone.
    DestroyWindow(test_form_window);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(pi_split_of(grid)->driver_object, nullptr);
}

} // namespace
