// The MS-Windows layer's start-up, frame and event loop on Windows itself: the frame and its MDI
// client from the ini file, key messages turned into queue words, the frame's messages, the quit
// flag, GetMessageA failing, programs started and waited for, window properties, the saved
// placement and the exit handler. Start-up runs hidden (show command 0): nothing is drawn.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_statusctl_win32.h"
#include "mswin/win32/wc_win32.h"
#include "property/core/pr_shared.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_mouse.h"
#include "manager/mouse/mouse_support.h"
#include "tests/foundation/test_support.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_install.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_keys.h"

namespace {

std::vector<int> queued()
{
    std::vector<int> words;
    while (pi_inq_count() > 0)
        words.push_back(pi_inq_get());
    return words;
}

std::vector<int> exits;
void record_exit(int status) { exits.push_back(status); }

std::vector<int> notes;
int note_driver(int operation, intptr_t, void *)
{
    notes.push_back(operation);
    return 0;
}

class FrameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        pi_inq_reset();
        exits.clear();
        wc_event_set_exit(record_exit);
        ini = dir.file("layer.ini");
    }
    void TearDown() override
    {
        if (started)
            mw_shutdown();
        wc_event_set_exit(nullptr);
        wc_event_set_get_message(nullptr);
        pi_set_driver(nullptr);
        pi_inq_reset();
        wc_globals_reset();
    }
    void start(const std::string &options)
    {
        test_support::write_file(ini, "[Vantorell Options]\r\n" + options);
        ASSERT_EQ(wc_set_ini_name(ini.c_str()), 0);
        wc_globals()->show_command = 0; // hidden
        int argc = 1;
        char program[] = "vntrun32";
        char *vector[] = {program, nullptr};
        char **argv = vector;
        PiStartRecord record{&argc, &argv};
        ASSERT_EQ(mw_startup(&record), 0);
        started = true;
    }
    static void pump()
    {
        while (wc_event_flush(0)) {
        }
    }

    test_support::TempDir dir;
    std::string ini;
    bool started = false;
};

TEST_F(FrameWindow, StartUpMakesTheFrameAndItsSubclassedMdiClient)
{
    start("FrameTitle=Records\r\n");
    HWND frame = wc_frame_hwnd();
    HWND client = wc_client_hwnd();
    ASSERT_TRUE(IsWindow(frame));
    ASSERT_TRUE(IsWindow(client));
    char name[32] = "";
    GetClassNameA(frame, name, sizeof name);
    EXPECT_STREQ(name, "vntframe");
    GetClassNameA(client, name, sizeof name);
    EXPECT_STREQ(lstrlenA(name) ? CharLowerA(name) : name, "mdiclient");
    EXPECT_EQ(GetParent(client), frame);
    EXPECT_EQ(GetDlgCtrlID(client), 1);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(client, GWLP_WNDPROC)), wc_mdiclient_wndproc);
    char title[32] = "";
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_STREQ(title, "Records");
    // The first MDI child gets identifier 5000.
    MDICREATESTRUCTA create{"vntform", "child", GetModuleHandleA(nullptr), 0, 0, 100, 100, WS_CHILD, 0};
    HWND child = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    ASSERT_TRUE(child);
    EXPECT_EQ(GetDlgCtrlID(child), 5000);
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    // Atoms and properties: the atoms are global, so a property reads back under its own name
    // and under no other (a local atom's number can be another name's in the global table that
    // window properties are keyed by: the common controls' subclass data, say).
    EXPECT_TRUE(mw_set_prop(frame, 0, &notes));
    EXPECT_EQ(mw_get_prop(frame, 0), &notes);
    EXPECT_EQ(GetPropA(frame, "extoff"), &notes);
    EXPECT_EQ(GlobalFindAtomA("extoff"), wc_globals()->atoms[0]);
    EXPECT_EQ(mw_get_prop(frame, 2), nullptr);
    EXPECT_EQ(mw_remove_prop(frame, 0), &notes);
}

TEST_F(FrameWindow, FrameTitleIsSetAndRead)
{
    start("");
    char *caption = reinterpret_cast<char *>(1);
    EXPECT_EQ(wc_frame_title(0, &caption), 1);
    EXPECT_EQ(caption, nullptr); // no title yet
    EXPECT_EQ(wc_frame_title(1, const_cast<char *>("Orders")), 1);
    EXPECT_EQ(wc_frame_title(0, &caption), 1);
    EXPECT_STREQ(caption, "Orders");
    char text[32] = "";
    GetWindowTextA(wc_frame_hwnd(), text, sizeof text);
    EXPECT_STREQ(text, "Orders");
}

TEST_F(FrameWindow, StatusLineIsTheStatusControlOverTheNativeBar)
{
    start("[Vantorell StatusLine]\r\nShadowWidth=-3\r\nBackColor=0/0/128\r\n");
    HWND status = reinterpret_cast<HWND>(wc_globals()->status_window);
    ASSERT_TRUE(IsWindow(status));
    char name[32] = "";
    GetClassNameA(status, name, sizeof name);
    EXPECT_STREQ(CharLowerA(name), "msctls_statusbar32");
    EXPECT_EQ(GetDlgCtrlID(status), 0xE8FE);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(status, GWLP_WNDPROC)), wc_statusctl_proc);
    EXPECT_NE(GetWindowLongPtrA(status, GWLP_USERDATA), 0) << "its record";
    // The height it asks for: the font's and twice the shadow's width (its absolute value).
    TEXTMETRICA tm{};
    HDC dc = GetDC(status);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(status, dc);
    EXPECT_EQ(HIWORD(SendMessageA(status, WM_USER + 102, 0, 0)), tm.tmHeight + 6);
    // Its texts are the control's: owner-drawn panes, the whole text read back as set.
    int edges[] = {100, -1};
    SendMessageA(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    SetWindowTextA(status, "Ready to go");
    char text[32] = "";
    EXPECT_EQ(GetWindowTextA(status, text, sizeof text), 11);
    EXPECT_STREQ(text, "Ready to go");
    EXPECT_EQ(GetWindowTextLengthA(status), 11);
    EXPECT_EQ(GetWindowTextA(status, text, 6), 5);
    EXPECT_STREQ(text, "Ready");
    for (WPARAM pane : {0, 1})
        EXPECT_TRUE(HIWORD(SendMessageA(status, SB_GETTEXTLENGTHA, pane, 0)) & SBT_OWNERDRAW) << pane;
    // The frame hands the panes' drawing to it; a pane past the count is not drawn.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = 0xE8FE;
    item.hwndItem = status;
    item.hDC = GetDC(status);
    item.itemID = 1;
    EXPECT_EQ(SendMessageA(wc_frame_hwnd(), WM_DRAWITEM, 0xE8FE, reinterpret_cast<LPARAM>(&item)), 1);
    item.itemID = 5;
    EXPECT_EQ(SendMessageA(wc_frame_hwnd(), WM_DRAWITEM, 0xE8FE, reinterpret_cast<LPARAM>(&item)), 0);
    ReleaseDC(status, item.hDC);
    // A click on it is its control's report, no menu command.
    EXPECT_EQ(SendMessageA(wc_frame_hwnd(), WM_COMMAND, MAKEWPARAM(0xE8FE, 1), reinterpret_cast<LPARAM>(status)), 0);
}

std::vector<std::pair<WPARAM, HMENU>> menu_helps;
void record_menu_help(WPARAM item, HMENU menu) { menu_helps.push_back({item, menu}); }

TEST_F(FrameWindow, MenuSelectionDropsAndPaletteMessagesReachTheirServices)
{
    start("");
    HWND frame = wc_frame_hwnd();
    menu_helps.clear();
    WcFrameMenuSlots slots{};
    slots.menu_help = record_menu_help;
    wc_frame_set_menu_slots(&slots);
    HMENU menu = CreatePopupMenu();
    SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(1005, MF_HILITE), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(SendMessageA(frame, WC_MSG_MENU_HELP, 2, 0), 0);
    ASSERT_EQ(menu_helps.size(), 1u);
    EXPECT_EQ(menu_helps[0].first, MAKEWPARAM(1005, MF_HILITE)) << "the remembered item word";
    EXPECT_EQ(menu_helps[0].second, menu);
    MSG posted{};
    EXPECT_TRUE(PeekMessageA(&posted, frame, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(posted.wParam, static_cast<WPARAM>(VK_MENU));
    wc_frame_set_menu_slots(nullptr);
    DestroyMenu(menu);

    notes.clear();
    pi_set_driver(note_driver);
    SendMessageA(frame, WM_DROPFILES, 0, 0);
    EXPECT_EQ(notes, std::vector<int>{PI_NOTE_FILES_DROPPED});
    pi_set_driver(nullptr);
    // Without a palette there is nothing to realise.
    EXPECT_EQ(SendMessageA(frame, WM_QUERYNEWPALETTE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(frame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(frame), 0), 0);
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(wc_globals()->tooltip_window))) << "made with the frame";
}

TEST_F(FrameWindow, CloseQueuesClappAndKeepsTheFrame)
{
    start("SaveStateOnExit=Yes\r\nNormalSize=300 200\r\n");
    SendMessageA(wc_frame_hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(wc_frame_hwnd()));
    EXPECT_EQ(queued(), std::vector<int>{CLAPP});
    // The placement was saved: NormalSize rewritten, NormalPosition not added.
    const std::string saved = test_support::read_file(ini);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(wc_frame_hwnd(), &placement));
    const RECT &r = placement.rcNormalPosition;
    const std::string size = "NormalSize=" + std::to_string(r.right - r.left) + " " +
                             std::to_string(r.bottom - r.top);
    EXPECT_NE(saved.find(size), std::string::npos) << saved;
    EXPECT_EQ(saved.find("NormalPosition"), std::string::npos) << saved;
}

TEST_F(FrameWindow, MenuCharQueuesAnAltLetterOnly)
{
    start("");
    HWND frame = wc_frame_hwnd();
    EXPECT_EQ(SendMessageA(frame, WM_MENUCHAR, MAKEWPARAM('a', MF_POPUP), 0), 0x10000);
    EXPECT_EQ(queued(), std::vector<int>{0x4103});
    SendMessageA(frame, WM_MENUCHAR, MAKEWPARAM('1', MF_POPUP), 0);
    EXPECT_EQ(queued(), std::vector<int>{});
}

// Key messages as the keyboard sends them, with the modifier keys held in the thread's state.
struct KeyCase {
    const char *name;
    std::vector<BYTE> held;
    UINT message;
    WPARAM key;
    LPARAM data;
    std::vector<int> words;
};

TEST_F(FrameWindow, PostedKeysBecomeQueueWords)
{
    start("");
    // Keys are translated for the runtime while the frame is the active window. Other programs
    // share the test display and may take the foreground for a moment, so activation is retried
    // and a case that lost it runs again.
    ShowWindow(wc_frame_hwnd(), SW_SHOWNORMAL);
    auto activate = [] {
        for (int tries = 0; tries < 100; ++tries) {
            SetForegroundWindow(wc_frame_hwnd());
            SetActiveWindow(wc_frame_hwnd());
            pump();
            if (GetActiveWindow() == wc_frame_hwnd())
                return true;
            Sleep(50);
        }
        return false;
    };
    ASSERT_TRUE(activate());
    const LPARAM alt = 0x20000000;
    const KeyCase cases[] = {
        {"Shift+A: the character", {VK_SHIFT}, WM_KEYDOWN, 'A', 0x1e0001, {'A'}},
        {"Ctrl+Shift+A", {VK_SHIFT, VK_CONTROL}, WM_KEYDOWN, 'A', 0x1e0001, {0, 0x41, 0x7}},
        {"Ctrl+Alt+A: not a virtual key", {VK_CONTROL, VK_MENU}, WM_KEYDOWN, 'A', 0x1e0001 | alt, {}},
        {"Ctrl+Space", {VK_CONTROL}, WM_KEYDOWN, VK_SPACE, 0x390001, {0, 0x20, 0x5}},
        {"F1", {}, WM_KEYDOWN, VK_F1, 0x3b0001, {0, 0x70, 0x1}},
        {"F17: nothing", {}, WM_KEYDOWN, VK_F17, 0x680001, {}},
        {"Caps Lock: nothing", {}, WM_KEYDOWN, VK_CAPITAL, 0x3a0001, {}},
        {"Alt+A: ALTA", {VK_MENU}, WM_SYSKEYDOWN, 'A', 0x1e0001 | alt, {0x4103}},
        {"F10", {}, WM_SYSKEYDOWN, VK_F10, 0x440001, {0, 0x79, 0x1}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> words;
        for (int attempt = 0; attempt < 5; ++attempt) {
            ASSERT_TRUE(activate());
            BYTE state[256] = {};
            for (BYTE key : c.held)
                state[key] = 0x80;
            SetKeyboardState(state);
            PostMessageA(wc_frame_hwnd(), c.message, c.key, c.data);
            pump();
            const bool kept = GetActiveWindow() == wc_frame_hwnd();
            BYTE none[256] = {};
            SetKeyboardState(none);
            pump();
            words = queued();
            if (kept)
                break;
        }
        EXPECT_EQ(words, c.words);
    }
}

TEST_F(FrameWindow, QuitFlagEndsTheProgramAfterTheDispatch)
{
    start("");
    PostMessageA(wc_frame_hwnd(), WM_NULL, 0, 0);
    wc_globals()->flags |= WC_FLAG_QUIT;
    EXPECT_EQ(wc_event_step(0), 1);
    EXPECT_EQ(exits, std::vector<int>{0});
    wc_globals()->flags &= ~WC_FLAG_QUIT;
}

BOOL WINAPI failing_get_message(LPMSG message, HWND, UINT, UINT)
{
    message->message = WM_CLOSE; // what a dispatch would act on if the answer were not tested
    message->hwnd = wc_frame_hwnd();
    return -1;
}

TEST_F(FrameWindow, GetMessageFailingSkipsTheStep)
{
    start("");
    wc_event_set_get_message(failing_get_message);
    EXPECT_EQ(wc_event_step(0), 0);
    wc_event_set_get_message(nullptr);
    EXPECT_EQ(queued(), std::vector<int>{}); // no WM_CLOSE reached the frame
}

// A control's own timer, then a key: the wait goes on past the timer to the key.
int control_timer_ticks = 0;
void CALLBACK control_timer_proc(HWND, UINT, UINT_PTR, DWORD) { ++control_timer_ticks; }
int messages_given = 0;
HWND timer_window = nullptr;
BOOL WINAPI timer_then_key(LPMSG message, HWND, UINT, UINT)
{
    *message = MSG{};
    if (messages_given++ == 0) {
        message->hwnd = timer_window;
        message->message = WM_TIMER;
        message->wParam = 1;
        message->lParam = reinterpret_cast<LPARAM>(control_timer_proc);
    } else {
        message->hwnd = wc_frame_hwnd();
        message->message = WM_KEYDOWN;
        message->wParam = VK_F5;
    }
    return TRUE;
}

TEST_F(FrameWindow, ControlsOwnTimerIsNoInputForABlockingWait)
{
    start("");
    timer_window = CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, 10, 10, wc_frame_hwnd(), nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(timer_window, nullptr);
    control_timer_ticks = messages_given = 0;
    wc_event_set_get_message(timer_then_key);
    EXPECT_EQ(wc_event_step(1), 1);
    wc_event_set_get_message(nullptr);
    EXPECT_EQ(control_timer_ticks, 1) << "the timer ran";
    EXPECT_EQ(messages_given, 2) << "the wait went on to the key";
    DestroyWindow(timer_window);
}

TEST_F(FrameWindow, StartedProgramsAreWaitedForAndTheFrameEnabledAgain)
{
    start("");
    char line[] = "cmd.exe /c exit 3";
    EXPECT_EQ(wc_spawn_command(line, 1), 3);
    EXPECT_TRUE(IsWindowEnabled(wc_frame_hwnd()));
    char missing[] = "no-such-program-here.exe";
    EXPECT_EQ(wc_spawn_command(missing, 1), -1);
    EXPECT_TRUE(IsWindowEnabled(wc_frame_hwnd()));
}

TEST_F(FrameWindow, ApplicationTimerExpiresThroughTheLoop)
{
    start("");
    WcGlobals *g = wc_globals();
    ASSERT_EQ(wc_app_timer_set(g->timer, g->timer_ops, 1), 0); // a tenth of a second
    EXPECT_TRUE(wc_app_timer_pending(g->timer));
    for (int i = 0; i < 100 && wc_app_timer_pending(g->timer); i++)
        wc_event_flush(1);
    EXPECT_FALSE(wc_app_timer_pending(g->timer));
}

// The application's end-session hook, a control function: what it was called with, and its answer.
std::string end_call;
int end_answer = 0;
int end_session_hook(const char *call)
{
    end_call = call;
    return end_answer;
}

// A Windows shutdown asks the application through its end-session settings: its own function
// may refuse (the session then does not end) or let it end, and hears that it is ending.
TEST_F(FrameWindow, AShutdownAsksTheApplicationsEndSessionSteps)
{
    start("");
    ASSERT_EQ(pr_builtin_install(), 0);
    static const FuncEntry hook{"vn_end_session", reinterpret_cast<SmFunc>(end_session_hook), SM_LANG_C, 0, 0, 0};
    int one = 1;
    ASSERT_NE(sm_install(SM_LIST_CONTROL, &hook, &one), nullptr);
    HWND frame = wc_frame_hwnd();
    const struct {
        const char *text;
        int hook_answer;
        LRESULT answer;
        const char *call;
    } cases[] = {
        {"", 0, TRUE, ""},                       // no setting: Windows may end
        {"PV_QUERYENDSESSION_YES", 0, TRUE, ""},
        {"vn_end_session", 0, FALSE, "vn_end_session 0 0"}, // the application refuses
        {"vn_end_session", 1, TRUE, "vn_end_session 0 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        end_call.clear();
        end_answer = c.hook_answer;
        ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_QUERYENDSESSION, c.text), 0);
        EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), c.answer);
        EXPECT_EQ(end_call, c.call);
    }
    end_call.clear();
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_ENDSESSION, "vn_end_session"), 0);
    SendMessageA(frame, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(end_call, "vn_end_session 1 0") << "the application hears the session end";
    sm_prop_set_str(PR_APPLICATION, PR_QUERYENDSESSION, "");
    sm_prop_set_str(PR_APPLICATION, PR_ENDSESSION, "");
    sm_install_forget_all();
    pr_props_reset();
}

// The mouse packets of the input queue: (key, position, button bits); other words go to `others`.
struct MousePacket {
    int key, position, bits;
};
std::vector<MousePacket> mouse_packets(std::vector<int> &others)
{
    std::vector<MousePacket> out;
    while (pi_inq_count() > 0) {
        const int key = pi_inq_get();
        if (key != MOUS && key != MDBL) {
            others.push_back(key);
            continue;
        }
        int high = 0, low = 0, field = 0, position = 0, occurrence = 0, bits = 0, press = 0;
        pi_inq_get_words(7, &high, &low, &field, &position, &occurrence, &bits, &press);
        out.push_back({key, position, bits});
    }
    return out;
}

// The presentation layer's mouse, started as the driver starts it.
struct StartedMouse {
    StartedMouse()
    {
        pi_set_driver(note_driver);
        pi_mouse_install();
        started = pi_mouse_driver(MOUSE_REQ_START, nullptr) == 0;
    }
    ~StartedMouse()
    {
        pi_mouse_reset();
        pi_set_driver(nullptr);
    }
    bool started;
};

// A click on the status line reaches the screen manager as a mouse event on the status row
// (255) at the character under the pointer (left of the text the first, past it the last), and
// its release follows; it is no menu command and no key.
TEST_F(FrameWindow, AClickOnTheStatusLineIsAMouseEventOnTheStatusRow)
{
    start("");
    StartedMouse mouse;
    ASSERT_TRUE(mouse.started);
    HWND status = reinterpret_cast<HWND>(wc_globals()->status_window);
    ASSERT_TRUE(IsWindow(status));
    MoveWindow(status, 0, 0, 400, 24, FALSE);
    int edges[] = {-1};
    SendMessageA(status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(edges));
    SetWindowTextA(status, "Ready");
    std::vector<int> others;
    const struct {
        int x, column;
    } cases[] = {{1, 0}, {390, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        SendMessageA(status, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 12));
        SendMessageA(status, WM_LBUTTONUP, 0, MAKELPARAM(c.x, 12));
        const std::vector<MousePacket> got = mouse_packets(others);
        ASSERT_EQ(got.size(), 2u) << "the press and the release";
        EXPECT_EQ(got[0].key, MOUS);
        EXPECT_EQ(got[0].position, 255 << 8 | c.column);
        EXPECT_EQ(got[0].bits, PI_MOUSE_BUTTON_1);
        EXPECT_EQ(got[1].bits, 0) << "the release";
    }
    EXPECT_TRUE(others.empty());
}

// A right click on the MDI client closes the drop-down list open in the focus window and asks
// the screen manager for its popup menu (the press, the release, then the popup key).
TEST_F(FrameWindow, ARightClickOnTheMdiClientClosesTheOpenDropDown)
{
    start("");
    StartedMouse mouse;
    ASSERT_TRUE(mouse.started);
    HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10,
                                 120, 100, holder, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(combo);
    for (const char *item : {"Check-up", "Follow-up"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SetFocus(combo);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list is down";
    pi_inq_reset();
    EXPECT_EQ(SendMessageA(wc_client_hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)), 0);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list closed";
    std::vector<int> others;
    const std::vector<MousePacket> got = mouse_packets(others);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bits, PI_MOUSE_BUTTON_2);
    EXPECT_EQ(got[1].bits, 0);
    EXPECT_EQ(others, std::vector<int>{POPUP_MENU});
    DestroyWindow(holder);
}

// The tooltip control shared with the class library counts the mouse messages relayed to it.
int relayed = 0;
WNDPROC tooltip_proc = nullptr;
LRESULT CALLBACK counting_tooltip(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == TTM_RELAYEVENT)
        relayed++;
    return CallWindowProcA(tooltip_proc, window, message, wparam, lparam);
}

// The class library's pre-translation: idle kicks and everything before it starts are consumed;
// a message for the layer's own windows (the frame, a child of it) is the layer's alone; any
// other window's mouse messages reach the library, which relays them to the shared tooltips.
TEST_F(FrameWindow, PreTranslationLeavesTheLayersWindowsAlone)
{
    MSG kick{nullptr, 0x036A, 0, 0, 0, {}};
    EXPECT_EQ(mw_pretranslate_filter(&kick), 1) << "not started";
    start("");
    EXPECT_EQ(mw_pretranslate_filter(&kick), 1);
    HWND tip = mw_tooltip_control();
    ASSERT_TRUE(tip);
    tooltip_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_tooltip)));
    relayed = 0;
    WNDCLASSA bar_class{};
    bar_class.lpfnWndProc = DefWindowProcA;
    bar_class.hInstance = GetModuleHandleA(nullptr);
    bar_class.lpszClassName = "AfxTestBar";
    RegisterClassA(&bar_class);
    HWND frame = wc_frame_hwnd();
    HWND in_frame = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExA(0, "AfxTestBar", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    HWND bar_button = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 5, 5, bar, nullptr, nullptr, nullptr);
    HWND stray = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const struct {
        HWND window;
        UINT message;
        int relays;
    } cases[] = {
        {frame, WM_MOUSEMOVE, 0},      {in_frame, WM_MOUSEMOVE, 0}, // the layer's own
        {bar_button, WM_MOUSEMOVE, 1}, {bar, WM_LBUTTONDOWN, 1},    // a class-library window stops the walk
        {stray, WM_MOUSEMOVE, 1},      {stray, WM_KEYDOWN, 0},      // only mouse messages are relayed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.message);
        relayed = 0;
        MSG message{c.window, c.message, 0, 0, 0, {}};
        EXPECT_EQ(mw_pretranslate_filter(&message), 0) << "never consumed";
        EXPECT_EQ(relayed, c.relays);
    }
    SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tooltip_proc));
    for (HWND window : {stray, bar, in_frame})
        DestroyWindow(window);
}

// The status line's font and height from the ini file: a stock font by name in any case, and a
// height as a measure (pixels, lines of its font, inches); DEFAULT the control's own.
TEST_F(FrameWindow, TheStatusLineTakesItsFontAndHeightFromTheIni)
{
    const struct {
        const char *font, *height;
        int stock;
        int lines, pixels, inches_quarter;
    } cases[] = {
        {"DEFAULT_GUI_FONT", "DEFAULT", DEFAULT_GUI_FONT, 0, 0, 0},
        {"ansi_var_font", "30p", ANSI_VAR_FONT, 0, 30, 0},
        {"SYSTEM_FIXED_FONT", "2", SYSTEM_FIXED_FONT, 2, 0, 0},
        {"OEM_FIXED_FONT", "0.25in", OEM_FIXED_FONT, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.height);
        start(std::string("[Vantorell StatusLine]\r\nShadowWidth=2\r\nFont=") + c.font + "\r\nHeight=" + c.height +
              "\r\n");
        HWND status = reinterpret_cast<HWND>(wc_globals()->status_window);
        ASSERT_TRUE(IsWindow(status));
        const HFONT font = reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0));
        EXPECT_EQ(font, GetStockObject(c.stock));
        TEXTMETRICA tm{};
        HDC dc = GetDC(status);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextMetricsA(dc, &tm);
        const int per_inch = GetDeviceCaps(dc, LOGPIXELSY);
        SelectObject(dc, old);
        ReleaseDC(status, dc);
        int expected = tm.tmHeight + 4; // the font and the shadow above and below
        if (c.pixels)
            expected = c.pixels;
        else if (c.lines)
            expected = c.lines * tm.tmHeight;
        else if (c.inches_quarter)
            expected = (per_inch + 2) / 4;
        EXPECT_EQ(HIWORD(SendMessageA(status, WM_USER + 102, 0, 0)), expected) << "the height it asks for";
        // Laid out in the frame, a height given is the status line's, along the frame's bottom
        // (DEFAULT leaves it to the native bar); the MDI client ends where it starts.
        SendMessageA(wc_frame_hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 400));
        RECT placed{}, area{}, client{};
        GetWindowRect(status, &placed);
        MapWindowPoints(nullptr, wc_frame_hwnd(), reinterpret_cast<POINT *>(&placed), 2);
        GetClientRect(wc_frame_hwnd(), &area);
        GetWindowRect(wc_client_hwnd(), &client);
        MapWindowPoints(nullptr, wc_frame_hwnd(), reinterpret_cast<POINT *>(&client), 2);
        if (std::string(c.height) != "DEFAULT") {
            EXPECT_EQ(placed.bottom - placed.top, expected);
        }
        EXPECT_EQ(placed.bottom, area.bottom);
        EXPECT_EQ(client.bottom, placed.top);
        mw_shutdown();
        started = false;
        wc_globals_reset();
    }
}

TEST_F(FrameWindow, ExitHandlerTakesTheLayerDownAndTellsTheDriver)
{
    start("");
    HWND frame = wc_frame_hwnd();
    notes.clear();
    pi_set_driver(note_driver);
    mw_shutdown();
    started = false;
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(wc_frame_hwnd(), nullptr);
    EXPECT_EQ(notes, std::vector<int>{PI_NOTE_SHUTDOWN});
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_QUIT, 0u);
}

} // namespace
