// The frame's menu bar, pull-downs and popup menu on Windows menus: top menus built through the
// layer's callbacks, the built-in Edit and Window entries, real positions around the Window
// entries and a maximised child's system menu, nested submenus past the depth limit, changes and
// deletions, Tile on the MDI children, the Edit entries greyed for the current field, and a
// popup closed with nothing chosen. Items are small records of the test read through the prop
// callback; start-up runs hidden.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/input/pi_inq.h"
#include "tests/foundation/test_support.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_menu.h"

namespace {

// Builds real Windows menus from small trees of items and checks their texts, ids, positions and
// grey states through Win32 calls. wc_menu_insert_item reads an item through fake_prop and, for a
// submenu, has fake_build fill it from the item's link, which inserts further items and so works
// down the tree. MenuBar starts the driver hidden with these callbacks and shuts it down after
// each test. The trees hold plain pointers, so a test must keep its items alive while their menu
// is in use.
struct FakeMenu;

// The type decides what an item becomes: 1 a separator, 2 a submenu, 3 an ordinary entry whose
// command id is 1000 plus its index, 11 and 12 the Window entries, and 21 to 27 the Edit entries,
// which use the type itself as their id.
struct FakeItem {
    int type;
    std::string label;
    int index = 0;
    int active = 1;
    FakeMenu *submenu = nullptr;
    // Zero-based place of the letter that gets the "&", or -1 for none: 1 in "Exit" gives "E&xit".
    int mnemonic = -1;
};

struct FakeMenu {
    std::vector<FakeItem *> items;
    bool fail = false; // the fill fails
};

// Numbers and text pointers both travel through the one intptr_t. A label's pointer leads into the
// item's own string, so it holds only until that label is changed.
int fake_prop(void *item, int code, intptr_t *out)
{
    const auto *f = static_cast<const FakeItem *>(item);
    if (!f)
        return -2;
    switch (code) {
    case -11: *out = f->index; return 0;
    case MNI_TYPE: *out = f->type; return 0;
    case MNI_LABEL: *out = reinterpret_cast<intptr_t>(f->label.c_str()); return 0;
    case MNI_ACTIVE: *out = f->active ? 0x100 : 0; return 0;
    case MNI_MNEMONIC: *out = f->mnemonic; return 0;
    case MNI_ACCEL: *out = reinterpret_cast<intptr_t>(""); return 0;
    // Other properties succeed with 0, so the layer can ask for ones these items do not have.
    default: *out = 0; return 0;
    }
}

int builds = 0;
// Stops at the first insertion that fails and passes its code up. A menu marked to fail returns
// before anything is inserted, so it stays empty.
int fake_build(void *link, HMENU menu)
{
    builds++;
    auto *m = static_cast<FakeMenu *>(link);
    if (!m)
        return -2;
    if (m->fail)
        return -1;
    int position = 0;
    for (FakeItem *item : m->items) {
        PiMenuOp op{};
        op.item = item;
        op.link = item->submenu;
        // Counts items, not Windows entries. An item of type 11 fills three entries, so with one
        // at position 1 the item at position 2 lies at real position 4, and the layer has to
        // translate.
        op.position = position++;
        op.target = menu;
        const int r = wc_menu_insert_item(&op);
        if (r != 0)
            return r;
    }
    return 0;
}

// The popup callback is given only the menu handle, so the tree reaches it through this global,
// which must be set before the popup is shown.
FakeMenu *popup_tree = nullptr;
int fake_popup_build(HMENU popup) { return fake_build(popup_tree, popup); }

WcEditFacts facts{};
WcEditFacts fake_facts() { return facts; }

// Reads by position, so separators appear as empty strings and submenus are listed with the rest.
// The texts keep their "&" and the tab before an accelerator.
std::vector<std::string> texts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        char text[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(text);
    }
    return out;
}

// A lookup by command also searches the submenus, so the bar's handle is enough to find an entry
// of a pull-down.
bool greyed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

std::vector<int> exits;
void record_exit(int status) { exits.push_back(status); }

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        pi_inq_reset();
        wc_event_set_exit(record_exit);
        builds = 0;
        facts = WcEditFacts{};
        WcMenuCallbacks callbacks{fake_build, fake_prop, fake_popup_build, fake_facts};
        wc_menu_set_callbacks(&callbacks);
        // Start-up gets a settings file of the test's own, holding one section with no entries.
        // The name has to be set before mw_startup runs.
        const std::string ini = dir.file("menus.ini");
        test_support::write_file(ini, "[Vantorell Options]\r\n");
        ASSERT_EQ(wc_set_ini_name(ini.c_str()), 0);
        // 0 is SW_HIDE; the tests that need a visible frame call ShowWindow themselves.
        wc_globals()->show_command = 0;
        int argc = 1;
        char program[] = "vntrun32";
        char *vector[] = {program, nullptr};
        char **argv = vector;
        PiStartRecord record{&argc, &argv};
        ASSERT_EQ(mw_startup(&record), 0);
    }
    void TearDown() override
    {
        mw_shutdown();
        wc_menu_set_callbacks(nullptr);
        wc_event_set_exit(nullptr);
        pi_set_driver(nullptr);
        pi_inq_reset();
        wc_globals_reset();
    }
    // An operation without item or target asks for the top menu. wc_menu_insert_item returns only
    // a status, so a wrapper around fake_build catches the handle: the bar's fill begins before
    // that of its submenus, which makes the first menu seen the bar.
    HMENU make_bar(FakeMenu *tree)
    {
        PiMenuOp op{};
        op.link = tree;
        // Cleared first, because the wrapper keeps a handle that is already set and would
        // otherwise return an earlier bar.
        made = nullptr;
        WcMenuCallbacks callbacks{[](void *link, HMENU menu) {
                                      if (!MenuBar::made)
                                          MenuBar::made = menu; // the top menu: the first filled
                                      return fake_build(link, menu);
                                  },
                                  fake_prop, fake_popup_build, fake_facts};
        wc_menu_set_callbacks(&callbacks);
        EXPECT_EQ(wc_menu_insert_item(&op), 0);
        HMENU bar = made;
        PiMenuBarSet set{nullptr, bar};
        wc_menu_set_menubar(&set);
        return bar;
    }
    // Static because the wrapper is passed as a plain function pointer, so it cannot capture the
    // fixture.
    static HMENU made;
    test_support::TempDir dir;
};
HMENU MenuBar::made = nullptr;

TEST_F(MenuBar, TheSampleShapeOfBarWithEditAndWindowMenus)
{
    FakeItem open{3, "Open", 1}, sep{1, ""}, quit{3, "Exit", 2, 1, nullptr, 1};
    FakeMenu file{{&open, &sep, &quit}};
    FakeItem cut{21, ""}, del{22, ""}, paste{23, ""}, all{24, ""}, copy{25, ""}, clear{26, ""}, special{27, ""};
    FakeMenu edit{{&cut, &del, &paste, &all, &copy, &clear, &special}};
    FakeItem windows{11, ""}, list{12, ""}, after{3, "Find", 3};
    FakeMenu window{{&windows, &list, &after}};
    FakeItem file_item{2, "File", 10, 1, &file, 0}, edit_item{2, "Edit", 11, 1, &edit, 0},
        window_item{2, "", 12, 1, &window};
    FakeMenu bar_tree{{&file_item, &edit_item, &window_item}};

    HMENU bar = make_bar(&bar_tree);
    ASSERT_TRUE(IsMenu(bar));
    EXPECT_EQ(GetMenu(wc_frame_hwnd()), bar);
    // The third item has an empty label and is shown as "MenuItem". Mnemonic 0 puts the "&" before
    // the first letter.
    EXPECT_EQ(texts(bar), (std::vector<std::string>{"&File", "&Edit", "MenuItem"}));
    HMENU file_menu = GetSubMenu(bar, 0);
    EXPECT_EQ(texts(file_menu), (std::vector<std::string>{"Open", "", "E&xit"}));
    EXPECT_EQ(GetMenuItemID(file_menu, 0), 1001u);
    // Edit entries of a pull-down carry their default accelerators.
    HMENU edit_menu = GetSubMenu(bar, 1);
    EXPECT_EQ(texts(edit_menu), (std::vector<std::string>{"Cu&t\tCtrl+X", "Delete\tDel", "&Paste\tCtrl+V",
                                                          "&Select All\tCtrl+A", "&Copy\tCtrl+C", "Clear",
                                                          "Paste &Special"}));
    EXPECT_EQ(GetMenuItemID(edit_menu, 0), 21u);
    // The Window entries show Cascade, Tile, Arrange Icons; the list marks the window menu.
    HMENU window_menu = GetSubMenu(bar, 2);
    std::vector<std::string> shown = texts(window_menu);
    // Only a minimum is asked for, since Windows can add the open MDI children to the end of the
    // window menu. The item of type 12 adds no text of its own before "Find".
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4),
              (std::vector<std::string>{"&Cascade", "&Tile", "Arrange &Icons", "Find"}));
    EXPECT_EQ(wc_menu_window_list(), window_menu);
    EXPECT_EQ(wc_menu_depth(), 0);
}

TEST_F(MenuBar, WindowItemsBetweenEntriesDeleteByTheirPositions)
{
    FakeItem a{3, "A", 1}, windows{11, ""}, b{3, "B", 2};
    FakeMenu pulldown{{&a, &windows, &b}};
    FakeItem holder{2, "Window", 5, 1, &pulldown};
    FakeMenu tree{{&holder}};
    HMENU bar = make_bar(&tree);
    HMENU menu = GetSubMenu(bar, 0);
    // Three items make five entries: A, the three Window entries, and B.
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    PiMenuOp op{};
    op.item = &b;
    // B is the third item but the fifth entry. It is deleted while the Window entries are still
    // there, so a position used untranslated would remove "&Tile" instead.
    op.position = 2;
    op.target = menu;
    wc_menu_delete_item(&op);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"A", "&Cascade", "&Tile", "Arrange &Icons"}));
    op.item = &windows;
    // One deletion at item position 1 has to take away all three entries that the item stands for.
    op.position = 1;
    wc_menu_delete_item(&op);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"A"}));
}

TEST_F(MenuBar, MaximisedChildsSystemMenuComesFirstAndSurvivesTheBar)
{
    FakeItem a{3, "A", 1};
    FakeMenu tree{{&a}};
    HMENU bar = make_bar(&tree);
    MDICREATESTRUCTA create{"vntform", "child", GetModuleHandleA(nullptr), 0, 0, 200, 150,
                            WS_CHILD | WS_VISIBLE | WS_SYSMENU | WS_CAPTION | WS_MAXIMIZEBOX | WS_MAXIMIZE, 0};
    HWND child = reinterpret_cast<HWND>(
        SendMessageA(wc_client_hwnd(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    ASSERT_TRUE(child);
    SendMessageA(wc_client_hwnd(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    // The rest depends on Windows having put the maximised child's system menu into the bar as its
    // first entry.
    if (!wc_menu_has_mdi_sysmenu(bar))
        GTEST_SKIP() << "this MDI puts no system menu into the bar";
    HMENU sysmenu = GetSubMenu(bar, 0);
    FakeItem b{3, "B", 2};
    PiMenuOp op{};
    op.item = &b;
    // Position 0 means the first of the layer's own items. B therefore lands at real position 1,
    // behind the system menu, and A moves on to 2.
    op.position = 0;
    op.target = bar;
    ASSERT_EQ(wc_menu_insert_item(&op), 0);
    EXPECT_EQ(GetSubMenu(bar, 0), sysmenu);
    EXPECT_EQ(GetMenuItemID(bar, 1), 1002u); // after the system menu
    // Destroying a menu in Windows destroys its submenus too. The system menu belongs to the child
    // window, so it has to be taken out of the bar first, and its handle is checked afterwards.
    wc_menu_destroy(1, bar);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_TRUE(IsMenu(sysmenu));
    EXPECT_EQ(wc_menu_bar(), nullptr);
    SendMessageA(wc_client_hwnd(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
}

TEST_F(MenuBar, ThirteenNestedSubmenusStopAtTheLimitAndAFailedFillLeavesNoSubmenu)
{
    std::vector<FakeMenu> menus(15);
    std::vector<FakeItem> items;
    // The menus keep pointers to elements of this vector, so it must not reallocate while the 14
    // items are added.
    items.reserve(15);
    // Item i sits in menus[i] and opens menus[i + 1], giving a chain in which the last menu has no
    // items.
    for (int i = 0; i < 14; i++) {
        items.push_back(FakeItem{2, "Level " + std::to_string(i + 1), 100 + i, 1, &menus[i + 1]});
        menus[i].items.push_back(&items.back());
    }
    HMENU bar = make_bar(&menus[0]);
    EXPECT_EQ(wc_menu_depth(), 0);
    HMENU at = bar;
    int level = 0;
    // Goes down through first entries while the submenu there has entries. menus[0] fills the bar
    // and menus[1] to menus[12] the twelve levels below, so the walk ends in the menu holding
    // "Level 13", whose own submenu is empty.
    while (GetSubMenu(at, 0) && GetMenuItemCount(GetSubMenu(at, 0)) > 0) {
        at = GetSubMenu(at, 0);
        level++;
    }
    // Twelve filled levels below the bar; the 13th entry is there, disabled, its menu empty.
    EXPECT_EQ(level, 12);
    ASSERT_TRUE(GetSubMenu(at, 0));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(at, 0)), 0);
    EXPECT_TRUE(GetMenuState(at, 0, MF_BYPOSITION) & MF_GRAYED);

    // A failed fill differs from the depth limit: the entry stays but has no submenu at all, where
    // the limit leaves an empty one. The insertion still answers 0, and the depth must return to 0
    // or later menus would reach the limit too early.
    FakeMenu failing{{}, true};
    FakeItem broken{2, "Broken", 300, 1, &failing};
    PiMenuOp op{};
    op.item = &broken;
    op.position = 1;
    op.target = bar;
    EXPECT_EQ(wc_menu_insert_item(&op), 0);
    EXPECT_EQ(wc_menu_depth(), 0);
    EXPECT_EQ(texts(bar).back(), "Broken");
    EXPECT_EQ(GetSubMenu(bar, GetMenuItemCount(bar) - 1), nullptr);
}

TEST_F(MenuBar, ChangesOfLabelActiveAndCheckMark)
{
    FakeItem a{3, "Alpha", 1}, b{3, "Beta", 2};
    FakeMenu pulldown{{&a, &b}};
    FakeItem holder{2, "Menu", 5, 1, &pulldown};
    FakeMenu tree{{&holder}};
    HMENU bar = make_bar(&tree);
    HMENU menu = GetSubMenu(bar, 0);
    PiMenuOp op{};
    op.item = &b;
    op.position = 1;
    op.target = menu;
    // The record is changed before the call, which reads the new value back through the prop
    // callback. op.property names the one property to bring up to date.
    b.label = "Gamma";
    op.property = MNI_LABEL;
    wc_menu_change_item(&op);
    b.active = 0;
    op.property = MNI_ACTIVE;
    wc_menu_change_item(&op);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
    // With position -1 the change is passed over, so the entry keeps "Gamma" although the item's
    // label is now different.
    op.position = -1;
    op.property = MNI_LABEL;
    b.label = "ignored";
    wc_menu_change_item(&op);
    EXPECT_EQ(texts(menu)[1], "Gamma");
}

TEST_F(MenuBar, EditEntriesGreyForTheCurrentField)
{
    FakeItem cut{21, ""}, del{22, ""}, paste{23, ""}, all{24, ""}, copy{25, ""}, clear{26, ""}, special{27, ""};
    FakeMenu edit{{&cut, &del, &paste, &all, &copy, &clear, &special}};
    FakeItem holder{2, "Edit", 5, 1, &edit};
    FakeMenu tree{{&holder}};
    HMENU bar = make_bar(&tree);
    // The cases run on one menu, so entries must be enabled again as well as greyed: "no data"
    // expects only 24 grey, right after a case that greyed 21, 22, 23 and 27. Facts left at their
    // defaults grey all seven.
    struct Case {
        const char *name;
        WcEditFacts facts;
        std::vector<UINT> grey;
    } const cases[] = {
        {"protected field", {true, true, true, true, false, true}, {21, 22, 23, 27}},
        {"no clipboard text", {true, false, true, false, false, true}, {23, 27}},
        {"selection in a protected field", {true, true, true, true, false, true}, {21, 22, 23, 27}},
        {"no data", {true, true, true, false, false, false}, {24}},
        {"no current field", {}, {21, 22, 23, 24, 25, 26, 27}},
    };
    for (const Case &c : cases) {
        facts = c.facts;
        // Windows sends WM_INITMENU before a menu opens, and the grey states are worked out then,
        // so the facts must be in place first.
        SendMessageA(wc_frame_hwnd(), WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        std::vector<UINT> grey;
        for (UINT id = 21; id <= 27; id++)
            if (greyed(bar, id))
                grey.push_back(id);
        EXPECT_EQ(grey, c.grey) << c.name;
    }
}

TEST_F(MenuBar, TilePlacesTheChildrenSideBySideAndUnknownIdsAreNotHandled)
{
    ShowWindow(wc_frame_hwnd(), SW_SHOWNOACTIVATE);
    // Tile divides the client area between the children, so the frame is given a definite size
    // before the command is sent.
    MoveWindow(wc_frame_hwnd(), 0, 0, 800, 600, TRUE);
    HWND children[2];
    for (HWND &child : children) {
        MDICREATESTRUCTA create{"vntform", "child", GetModuleHandleA(nullptr), 0, 0, 100, 100,
                                WS_CHILD | WS_CAPTION | WS_VISIBLE, 0};
        child = reinterpret_cast<HWND>(SendMessageA(wc_client_hwnd(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
        ASSERT_TRUE(child);
    }
    SendMessageA(wc_frame_hwnd(), WM_COMMAND, 101, 0);
    RECT a, b;
    GetWindowRect(children[0], &a);
    GetWindowRect(children[1], &b);
    // Equal tops with different left edges mean columns. The check below takes the smaller and
    // larger edges because either child may be on the left, and it allows an overlap of two
    // pixels.
    EXPECT_EQ(a.top, b.top);
    EXPECT_NE(a.left, b.left);
    // Side by side: the right one starts where the left one ends.
    EXPECT_GE(std::max(a.left, b.left), std::min(a.right, b.right) - 2);
    EXPECT_EQ(mw_menu_command(0xf060), 0);
    EXPECT_EQ(mw_menu_command(5000), 0); // no item of that index
    EXPECT_EQ(mw_menu_command(27), 0);
    for (HWND child : children)
        SendMessageA(wc_client_hwnd(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
}

// Runs from inside the popup's own message loop. The timer would repeat, so it is stopped first.
// EndMenu closes the menu even if the Escape key goes to another window.
void CALLBACK close_menu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    EndMenu();
}

TEST_F(MenuBar, PopupTracksAndEscapeChoosesNothing)
{
    FakeItem a{3, "Popup item", 1};
    FakeMenu tree{{&a}};
    popup_tree = &tree;
    ShowWindow(wc_frame_hwnd(), SW_SHOW);
    SetForegroundWindow(wc_frame_hwnd());
    // Set before the popup is shown, because that call does not return until the menu closes. The
    // timer has no window, so its id is the one Windows passes to close_menu.
    SetTimer(nullptr, 0, 200, close_menu);
    EXPECT_EQ(mw_popup_menu_show(1, &tree), 0);
    HMENU popup = reinterpret_cast<HMENU>(wc_globals()->popup_menu);
    ASSERT_TRUE(IsMenu(popup));
    EXPECT_EQ(texts(popup), (std::vector<std::string>{"Popup item"}));
    MSG msg;
    // A chosen item would arrive as WM_COMMAND at the frame, so the queue is emptied and searched
    // for one.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_FALSE(msg.message == WM_COMMAND && msg.hwnd == wc_frame_hwnd()) << "an item was chosen";
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(pi_inq_count(), 0);
    // Destroying the popup forgets it.
    wc_menu_destroy(0, popup);
    EXPECT_EQ(wc_globals()->popup_menu, 0u);
    // The tree is a local of this test, so the global must not keep its address.
    popup_tree = nullptr;
}

} // namespace
