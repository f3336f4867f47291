// Toolbars on Windows itself: the layer started hidden with its frame, status line and class
// library; toolbar sets made through the toolbar operations, placed by the idle update as their
// settings say, pictures drawn from picture files made here, tooltips, and the edit buttons
// following the frame menu.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mswin/core/frame/mw_toolbar_rules.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "tests/foundation/test_support.h"

namespace {

// A 16 x 15 picture of one colour, as a 24-bit BMP file.
void write_bmp(const std::string &path, COLORREF colour)
{
    // BMP rows are padded to a multiple of 4 bytes. Here 16 * 3 = 48 already is one, so the file
    // is 54 + 48 * 15 = 774 bytes long.
    const int width = 16, height = 15, stride = (width * 3 + 3) & ~3;
    std::string bytes(54 + static_cast<size_t>(stride * height), '\0');
    // Writes a number lowest byte first, as the BMP headers need. Header fields that are not set
    // stay zero from the string's fill, which also means no compression.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    // Pixels start at 54: 14 bytes of file header and the 40 bytes of info header whose size is
    // written next.
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + static_cast<size_t>(y * stride + x * 3);
            // A 24-bit BMP stores blue, green, red. In the other order the red and blue files
            // would swap colours and the picture test would fail.
            bytes[at] = static_cast<char>(GetBValue(colour));
            bytes[at + 1] = static_cast<char>(GetGValue(colour));
            bytes[at + 2] = static_cast<char>(GetRValue(colour));
        }
    test_support::write_file(path, bytes);
}

// The high half is the button number, the low half the edit type. word(3) gives a button addressed
// as 1003; word(7, 23) gives one addressed by its edit type, 23.
uint32_t word(int index, int edit_type = 0) { return (static_cast<uint32_t>(1000 + index) << 16) | edit_type; }

class Toolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State outside the fixture is reset before the start as well as in TearDown, so a test
        // does not begin with toolbar records or globals of an earlier one.
        wc_globals_reset();
        pi_inq_reset();
        mw_toolbar_state_reset();
        ini = dir.file("layer.ini");
        test_support::write_file(ini, "[Vantorell Options]\r\n");
        // The ini name and the hidden show command must be in place before mw_startup, which would
        // otherwise start without them.
        ASSERT_EQ(wc_set_ini_name(ini.c_str()), 0);
        wc_globals()->show_command = 0; // hidden
        int argc = 1;
        char program[] = "vntrun32";
        char *vector[] = {program, nullptr};
        char **argv = vector;
        // The start record takes the addresses of argc and argv, hence the named variables; the
        // vector ends with a null as a real argv does.
        PiStartRecord record{&argc, &argv};
        ASSERT_EQ(mw_startup(&record), 0);
        // Set once startup has succeeded. TearDown runs even when an assertion in SetUp fails, and
        // must not shut down a layer that did not start.
        started = true;
        frame = wc_frame_hwnd();
        SetWindowPos(frame, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE);
        red = dir.file("red.bmp");
        blue = dir.file("blue.bmp");
        write_bmp(red, RGB(255, 0, 0));
        write_bmp(blue, RGB(0, 0, 255));
    }
    void TearDown() override
    {
        // The toolbars go first, while the layer and the frame they sit in still exist.
        if (set)
            mw_toolbar_destroy_set(set);
        if (started)
            mw_shutdown();
        mw_toolbar_state_reset();
        pi_inq_reset();
        wc_globals_reset();
    }
    // Three buttons (Find, Notes, Help), the middle without a picture of its own.
    void make_set()
    {
        // The separator takes position 1, so the buttons stand at 0, 2 and 3 while their ids are
        // 1001, 1002 and 1003. The last tooltip is 200 characters long for the test that cuts it.
        set = mw_toolbar_new_set();
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(mw_toolbar_add_action(set, "", 0, 1, 0, word(1), red.c_str(), nullptr, nullptr, nullptr, "Find",
                                        nullptr), 1);
        ASSERT_EQ(mw_toolbar_add_separator(set, "", 1, 0), 1);
        ASSERT_EQ(mw_toolbar_add_action(set, "", 2, 1, 0, word(2), nullptr, nullptr, nullptr, nullptr, "Notes",
                                        nullptr), 1);
        ASSERT_EQ(mw_toolbar_add_action(set, "", 3, 1, 0, word(3), blue.c_str(), nullptr, nullptr, nullptr,
                                        std::string(200, 't').c_str(), nullptr), 1);
        mw_toolbar_make_current(set);
        // Placing is the work of the idle update. Tests that change a setting call it again before
        // they look at the windows.
        mw_toolbar_idle_update();
    }
    HWND bar() { return mw_toolbar_window(set); }
    // Where the toolbar sits is read from the control id of its parent window: 0xE81B at the top,
    // 0xE81D right, 0xE81E at the bottom, 0xE81F floating.
    int dock_id() { return GetDlgCtrlID(GetParent(bar())); }
    RECT in_frame(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        // Maps the rectangle as two points from the screen to the frame's client area, so that
        // rectangles of different windows can be compared.
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }
    int32_t setting(int code)
    {
        // Starts at -1, so a call that reports success without writing a value shows up in the
        // comparison.
        int32_t value = -1;
        EXPECT_EQ(mw_toolbar_get_setting("", code, &value), MW_TB_DONE);
        return value;
    }
    void set_setting(int code, int32_t value) { EXPECT_EQ(mw_toolbar_set_setting("", code, &value), MW_TB_DONE); }

    test_support::TempDir dir;
    std::string ini, red, blue;
    bool started = false;
    HWND frame = nullptr;
    void *set = nullptr;
};

TEST_F(Toolbars, DockedAtTheTopWithTheMdiClientBelowThenRightAndBottomAsSettingsSay)
{
    make_set();
    ASSERT_NE(bar(), nullptr);
    char title[32] = "";
    GetWindowTextA(bar(), title, sizeof title);
    EXPECT_STREQ(title, "Toolbar");
    EXPECT_EQ(dock_id(), 0xE81B);
    // The style bit is tested because the frame is hidden: IsWindowVisible would be false for a
    // child of a hidden window whatever its own state.
    EXPECT_TRUE(GetWindowLongA(bar(), GWL_STYLE) & WS_VISIBLE);
    const RECT top = in_frame(bar()), client = in_frame(wc_client_hwnd());
    EXPECT_GT(top.bottom, top.top);
    EXPECT_GE(client.top, top.bottom);
    EXPECT_EQ(setting(MW_TB_CURRENT_SITE), 16);

    // The site values match the docks: 16 is the top, 128 the right, 64 the bottom. Setting one
    // moves the toolbar at the next idle update.
    set_setting(MW_TB_CURRENT_SITE, 128);
    mw_toolbar_idle_update();
    EXPECT_EQ(dock_id(), 0xE81D);
    EXPECT_EQ(setting(MW_TB_CURRENT_SITE), 128);
    EXPECT_LE(in_frame(wc_client_hwnd()).right, in_frame(bar()).left);

    // Docked at the bottom: the MDI client between toolbar and status line.
    set_setting(MW_TB_CURRENT_SITE, 64);
    mw_toolbar_idle_update();
    EXPECT_EQ(dock_id(), 0xE81E);
    EXPECT_EQ(setting(MW_TB_CURRENT_SITE), 64);
    const RECT bottom = in_frame(bar()), status = in_frame(reinterpret_cast<HWND>(wc_globals()->status_window));
    EXPECT_LE(in_frame(wc_client_hwnd()).bottom, bottom.top);
    EXPECT_LE(bottom.bottom, status.top);

    // Floated at a screen point.
    ASSERT_NE(mw_toolbar_set_floating("", 100, 120), nullptr);
    mw_toolbar_idle_update();
    EXPECT_EQ(dock_id(), 0xE81F);
    EXPECT_TRUE(setting(MW_TB_CURRENT_SITE) & PV_TOOLBAR_FLOAT);
    // The client reaches down to the status line again, so the room of the bottom dock was given
    // back. The status rectangle is the one measured before floating.
    EXPECT_EQ(in_frame(wc_client_hwnd()).bottom, status.top); // nothing docked any more
}

TEST_F(Toolbars, DraggedToTheBottomItDocksThereAndTheSettingFollows)
{
    make_set();
    RECT separator{};
    // Item 1 is the separator. A press there hits no button, so it picks up the toolbar instead of
    // pushing something.
    ASSERT_TRUE(SendMessageA(bar(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&separator)));
    const int x = (separator.left + separator.right) / 2, y = (separator.top + separator.bottom) / 2;
    // Picked up on the separator, let go just above the frame's bottom edge.
    RECT client{};
    GetClientRect(frame, &client);
    POINT drop{client.right / 2, client.bottom - 4};
    // Mouse messages carry coordinates of the window that gets them, so the drop point is turned
    // from the frame's into the toolbar's.
    MapWindowPoints(frame, bar(), &drop, 1);
    SendMessageA(bar(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(bar(), WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
    // Checked before the idle update: letting go docks the toolbar at once. The setting is read
    // after the update.
    EXPECT_EQ(dock_id(), 0xE81E);
    mw_toolbar_idle_update();
    EXPECT_EQ(setting(MW_TB_CURRENT_SITE), 64);
    const RECT status = in_frame(reinterpret_cast<HWND>(wc_globals()->status_window));
    EXPECT_LE(in_frame(wc_client_hwnd()).bottom, in_frame(bar()).top);
    EXPECT_LE(in_frame(bar()).bottom, status.top);
    // Let go in the middle of the frame: it floats there.
    POINT middle{client.right / 2, client.bottom / 2};
    // Mapped afresh because the toolbar has moved. From the bottom dock the middle of the frame
    // lies above it, so y is negative, and MAKELPARAM keeps it as a signed 16-bit value.
    MapWindowPoints(frame, bar(), &middle, 1);
    SendMessageA(bar(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(bar(), WM_LBUTTONUP, 0, MAKELPARAM(middle.x, middle.y));
    EXPECT_EQ(dock_id(), 0xE81F);
    mw_toolbar_idle_update();
    EXPECT_EQ(setting(MW_TB_CURRENT_SITE), PV_TOOLBAR_FLOAT);
}

TEST_F(Toolbars, EveryButtonShowsItsOwnPicture)
{
    make_set();
    // Image indexes: a slot per button, 8 for the separator.
    std::vector<int> images;
    for (int i = 0; i < 4; ++i) {
        TBBUTTON button{};
        ASSERT_TRUE(SendMessageA(bar(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        images.push_back(button.iBitmap);
    }
    // For a separator iBitmap is a width in pixels, not an image index, so the 8 does not break
    // the run of 0, 1, 2.
    EXPECT_EQ(images, (std::vector<int>{0, 8, 1, 2}));
    auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(bar(), TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    HBITMAP target = CreateCompatibleBitmap(screen, 16, 15);
    HGDIOBJ old = SelectObject(dc, target);
    std::vector<COLORREF> seen;
    for (int i = 0; i < 3; ++i) {
        RECT all{0, 0, 16, 15};
        // Black before each draw, so that an image which draws nothing gives black, neither the
        // colour of the previous one nor the expected white.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ImageList_Draw(list, i, dc, 0, 0, ILD_NORMAL);
        seen.push_back(GetPixel(dc, 8, 7) & 0xFFFFFF);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(seen[0], RGB(255, 0, 0));
    EXPECT_EQ(seen[1], RGB(255, 255, 255)); // no picture: a white slot of its own
    EXPECT_EQ(seen[2], RGB(0, 0, 255));
}

TEST_F(Toolbars, TheRoomAroundTheButtonsIsPaintedOverWhatLayThere)
{
    make_set();
    // Pixels can be read back from a window on screen only, so the hidden frame is shown here,
    // without taking the activation.
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    mw_toolbar_idle_update();
    UpdateWindow(frame);
    ASSERT_TRUE(IsWindowVisible(bar()));
    // The toolbar's window covered with red, as stale pixels of a window that was there before.
    RECT outer{}, client{};
    GetWindowRect(bar(), &outer);
    GetClientRect(bar(), &client);
    MapWindowPoints(bar(), nullptr, reinterpret_cast<POINT *>(&client), 2);
    // A window DC has its origin at the window's top left corner, so both rectangles are shifted
    // there. The client goes first, since shifting outer sets the offsets it needs to zero.
    OffsetRect(&client, -outer.left, -outer.top);
    OffsetRect(&outer, -outer.left, -outer.top);
    // Without room outside the client the count below would be zero with nothing examined.
    ASSERT_LT(client.right - client.left, outer.right) << "the gripper takes room outside the client";
    HDC dc = GetWindowDC(bar());
    HBRUSH stale = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &outer, stale);
    DeleteObject(stale);
    ReleaseDC(bar(), dc);
    // RDW_FRAME asks for the non-client area to be painted too; the red outside the client, which
    // is what gets counted, lies there.
    RedrawWindow(bar(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    dc = GetWindowDC(bar());
    // An unreadable pixel gives CLR_INVALID, which is not red and would let the count pass.
    ASSERT_EQ(GetPixel(dc, outer.right / 2, outer.bottom / 2) == CLR_INVALID, false) << "the window is readable";
    int stale_pixels = 0;
    for (int y = 0; y < outer.bottom; ++y)
        for (int x = 0; x < outer.right; ++x) {
            const POINT at{x, y};
            if (!PtInRect(&client, at) && (GetPixel(dc, x, y) & 0xFFFFFF) == RGB(255, 0, 0))
                stale_pixels++;
        }
    ReleaseDC(bar(), dc);
    EXPECT_EQ(stale_pixels, 0);
}

TEST_F(Toolbars, AShownTipAsksTheFrameToShowItsButtonsHelpTextAndAGoneTipToTakeItBack)
{
    make_set();
    ASSERT_NE(GetMenu(frame), nullptr);
    MSG stale;
    // Menu messages left from the start are taken out, so that the one found below comes from the
    // notification.
    while (PeekMessageA(&stale, frame, WM_MENUSELECT, WM_MENUSELECT, PM_REMOVE)) {
    }
    // What the bar's tooltip sends the bar when the tip of the first button shows, then goes.
    HWND tip = reinterpret_cast<HWND>(SendMessageA(bar(), TB_GETTOOLTIPS, 0, 0));
    struct Case {
        UINT code;
        WPARAM item;
        // A shown tip expects the button's id with the frame's menu. A gone tip expects 0xFFFFFFFF
        // with no menu, the form in which Windows reports a closed menu.
        LPARAM menu;
    } cases[] = {{static_cast<UINT>(TTN_SHOW), 1001, reinterpret_cast<LPARAM>(GetMenu(frame))},
                 {static_cast<UINT>(TTN_POP), 0xFFFFFFFF, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        NMHDR header{tip, 1001, c.code};
        EXPECT_EQ(SendMessageA(bar(), WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&header)), 0)
            << "the tooltip places itself";
        MSG select{};
        // The request is posted to the frame, not sent, so it is looked for in the queue.
        ASSERT_TRUE(PeekMessageA(&select, frame, WM_MENUSELECT, WM_MENUSELECT, PM_REMOVE));
        EXPECT_EQ(select.wParam, c.item);
        EXPECT_EQ(select.lParam, c.menu);
        while (PeekMessageA(&select, frame, WM_MENUSELECT, WM_MENUSELECT, PM_REMOVE)) {
        }
    }
}

TEST_F(Toolbars, TooltipsAreCutAtEightyCharactersAndUnknownButtonsLeaveTheBuffer)
{
    make_set();
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_NEEDTEXTA;
    EXPECT_EQ(mw_toolbar_notify(1003, &info.hdr), 1);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::string(info.lpszText), std::string(80, 't'));
    NMTTDISPINFOA other{};
    other.hdr.code = TTN_NEEDTEXTA;
    other.lpszText = other.szText;
    // No button has this id. The notification still counts as handled, and the text pointer stays
    // where the caller set it.
    EXPECT_EQ(mw_toolbar_notify(4711, &other.hdr), 1);
    EXPECT_EQ(other.lpszText, other.szText);
    // The tooltip switch off: no text.
    mw_toolbar_store_flags(0);
    // info still points at the long text from above, so a null here shows that the pointer was
    // actively cleared.
    EXPECT_EQ(mw_toolbar_notify(1001, &info.hdr), 1);
    EXPECT_EQ(info.lpszText, nullptr);
    mw_toolbar_store_flags(1);
    NMHDR query{};
    query.code = TBN_QUERYDELETE;
    // For TBN_QUERYDELETE a nonzero result permits the deletion. NM_CLICK below gets 0, as a
    // notification not handled here.
    EXPECT_EQ(mw_toolbar_notify(0, &query), 1);
    query.code = NM_CLICK;
    EXPECT_EQ(mw_toolbar_notify(0, &query), 0);
}

TEST_F(Toolbars, PasteGreyedInTheFrameMenuDisablesItsButton)
{
    set = mw_toolbar_new_set();
    // Edit type 23 is also the id of the menu entry made below, which is what ties the button to
    // the entry's greyed state.
    ASSERT_EQ(mw_toolbar_add_action(set, "", 0, 1, 0, word(7, 23), red.c_str(), nullptr, nullptr, nullptr, "Paste",
                                    nullptr), 1);
    mw_toolbar_make_current(set);
    mw_toolbar_idle_update();
    EXPECT_TRUE(SendMessageA(bar(), TB_ISBUTTONENABLED, 23, 0));
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 23, "Paste");
    SetMenu(frame, menu);
    // The menus' own greying from the current field would decide the entry on WM_INITMENU: here
    // the entry's state is set by hand.
    WcFrameMenuSlots *slots = wc_frame_menu_slots();
    auto *init_menu = slots->init_menu;
    slots->init_menu = nullptr;
    mw_toolbar_idle_cmdui();
    EXPECT_FALSE(SendMessageA(bar(), TB_ISBUTTONENABLED, 23, 0));
    EnableMenuItem(menu, 23, MF_BYCOMMAND | MF_ENABLED);
    mw_toolbar_idle_cmdui();
    EXPECT_TRUE(SendMessageA(bar(), TB_ISBUTTONENABLED, 23, 0));
    // The slots are shared beyond this test, so the handler is put back. The checks since its
    // removal are EXPECTs, which do not leave the test early.
    slots->init_menu = init_menu;
    // Detached before it is destroyed, so the frame is not left with a dead menu handle.
    SetMenu(frame, nullptr);
    DestroyMenu(menu);
}

TEST_F(Toolbars, HiddenWhileDockedItFloatsHiddenAndAMinimisedFrameHidesAll)
{
    make_set();
    ASSERT_NE(mw_toolbar_set_visible("", 0), nullptr);
    mw_toolbar_idle_update();
    EXPECT_FALSE(GetWindowLongA(bar(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(dock_id(), 0xE81F); // left its dock for a hidden floating frame
    EXPECT_EQ(setting(MW_TB_HIDDEN), 1);
    mw_toolbar_set_visible("", 1);
    mw_toolbar_idle_update();
    EXPECT_TRUE(GetWindowLongA(bar(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(dock_id(), 0xE81B); // docked at its site again

    ShowWindow(frame, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(frame));
    mw_toolbar_idle_update();
    EXPECT_FALSE(GetWindowLongA(bar(), GWL_STYLE) & WS_VISIBLE);
    // Restored and hidden again, the frame is no longer minimised. The toolbar's own visible bit
    // returns although the frame is hidden, so it was the minimised state that took it away.
    ShowWindow(frame, SW_RESTORE);
    ShowWindow(frame, SW_HIDE);
    mw_toolbar_idle_update();
    EXPECT_TRUE(GetWindowLongA(bar(), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(Toolbars, NamedToolbarsJoinTheSetAndGoWithIt)
{
    set = mw_toolbar_new_set();
    ASSERT_EQ(mw_toolbar_add_action(set, "Records", 0, 1, 0, word(1), red.c_str(), nullptr, nullptr, nullptr, "R",
                                    nullptr), 1);
    // Adding a button under the name "Records" made a second toolbar, linked behind the first;
    // together they make the live count of 2.
    void *named = mw_toolbar_next(set);
    ASSERT_NE(named, nullptr);
    char title[32] = "";
    GetWindowTextA(mw_toolbar_window(named), title, sizeof title);
    EXPECT_STREQ(title, "Records");
    EXPECT_EQ(mw_toolbar_live_count(), 2);
    mw_toolbar_destroy_set(set);
    // Cleared so that TearDown does not destroy the set a second time.
    set = nullptr;
    EXPECT_EQ(mw_toolbar_live_count(), 0);
    // The records stay for the run.
    EXPECT_NE(mw_toolbar_state_find("Records"), nullptr);
}

} // namespace
