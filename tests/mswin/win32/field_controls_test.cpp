// Field controls under their subclass procedure: a click becomes a press and a release on the
// input queue with the column the control put its caret at, a right click a posted click and
// the popup key, a double click one press marked double and nothing for its release, a press
// whose release went elsewhere is released at the idle check, and every wheel turn over a
// multi-line text reports the new top once and queues the end-of-scroll packet. The caret is
// never placed while another thread's window has the focus, a text request never writes into
// the caller's buffer, an option menu's drop-down list takes the field's colours, and a click on
// the status control is an event on its part.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_mouse.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "tests/mswin/mltext_support.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_keys.h"

using namespace mltext_test;

namespace {

// Sends field controls the messages Windows would send them, then empties the input queue and
// checks the packets that came out. The fixture builds the records and the form window,
// make_control puts a control under the subclass procedure, and drain sorts the queue into mouse
// packets and other words. The queue, the mouse state and the pending flag outlive a test, so they
// are reset before and after it. The form's own procedure adds nothing: whatever a control asks it
// gets the default answer.
LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// Both halves are non-zero and differ, 1 and 2, so a packet that lost or swapped its 16-bit words
// would give another number.
constexpr int32_t kWindowId = 0x10002;

// What the queue holds: each mouse packet as its key and the words of its position and buttons,
// other words as they are.
struct Queued {
    // The first three vectors run in parallel: index i is the same mouse packet in each of them.
    std::vector<int> keys;
    std::vector<int> columns;
    std::vector<int> bits;
    std::vector<int> words; // words that open no mouse packet
};

// Empties the queue, so a second call sees only what was queued since. A packet that is not a
// mouse packet comes out word by word: a scroll packet adds seven entries to words, its key and
// the six words after it.
Queued drain()
{
    Queued out;
    while (pi_inq_count() > 0) {
        const int key = pi_inq_get();
        if (key == MOUS || key == MDBL) {
            int high = 0, low = 0, field = 0, position = 0, occurrence = 0, bits = 0, press = 0;
            // All seven words must be taken with the key; any left behind would be read as keys on
            // the next turn of the loop.
            pi_inq_get_words(7, &high, &low, &field, &position, &occurrence, &bits, &press);
            out.keys.push_back(key);
            // The column is the low byte of the position word.
            out.columns.push_back(position & 0xff);
            out.bits.push_back(bits);
        } else {
            out.words.push_back(key);
        }
    }
    return out;
}

// The records are members, so they outlive the windows that point at them: TearDown destroys the
// form window, and with it the child controls, before the fixture goes away.
class FieldControls : public testing::Test {
protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        // Success is 0 here but non-zero for the class registration below. Both run again for each
        // test in the same process, so a repeated call must succeed too.
        ASSERT_EQ(mw_prop_atoms_create(), 0);
        ASSERT_NE(wc_mltext_register(instance), 0);
        // A form window of our own: its word 0 holds the form record of a screen.
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        // Reserves the room that SetWindowLongPtrA writes at offset 0 further down; without it
        // that call would fail.
        wc.cbWndExtra = sizeof(void *);
        wc.hInstance = instance;
        wc.lpszClassName = "vntform";
        // The result is not checked because from the second test on the class already exists, with
        // the same procedure.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "vntform", "fields", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
        // The window leads to the form record, that to the form, the form to the screen, and the
        // screen holds the window id expected in the scroll packet.
        screen.window_id = kWindowId;
        form.screen = &screen;
        form_record.form = &form;
        form_record.form_window = reinterpret_cast<uintptr_t>(parent);
        SetWindowLongPtrA(parent, 0, reinterpret_cast<LONG_PTR>(&form_record));
        pi_inq_reset();
        pi_mouse_state = PiMouseState{};
        pi_mouse_state.flags |= PI_MOUSE_ENABLED;
        // A press left pending by an earlier test would otherwise be released into this test's
        // queue.
        wc_globals()->flags &= ~WC_FLAG_LEFT_PENDING;
        wc_driver_routines_reset();
        wc_driver_fill_fields(wc_driver_routines());
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        pi_inq_reset();
        pi_mouse_state = PiMouseState{};
        wc_globals()->flags &= ~WC_FLAG_LEFT_PENDING;
        wc_driver_routines_reset();
    }
    // A text control of the kind, subclassed as the layer subclasses a field's window.
    HWND make_control(int kind, int visible_lines = 1)
    {
        WcMltextCreate create{};
        // The index of the last line, not a count: 30 lines give 29. The size is made an int
        // before 1 is taken off, so an empty text gives -1 and then 0 instead of wrapping round.
        create.initial_last_line = std::max<int>(0, int(owner.lines.size()) - 1);
        create.fetch = fetch;
        create.read = read;
        create.context = &owner;
        create.chars_per_line = 10;
        create.options = kind == PI_KIND_MULTILINE_TEXT ? (1 << WC_MLOPT_VBAR_SHIFT) : 0;
        const DWORD style = kind == PI_KIND_MULTILINE_TEXT ? ES_MULTILINE | ES_AUTOHSCROLL : ES_AUTOHSCROLL;
        // The height allows 20 pixels for each line and 4 more: 24 for one line, 104 for five.
        HWND control = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 200,
                                       visible_lines * 20 + 4, parent, reinterpret_cast<HMENU>(3),
                                       GetModuleHandleA(nullptr), &create);
        if (!control)
            return nullptr;
        object.kind = kind;
        object.driver_object = &field;
        field.object = &object;
        field.form_record = &form_record;
        field.window = reinterpret_cast<uintptr_t>(control);
        // The property and the record are complete before the procedure is swapped, so the
        // subclass procedure can find its field from its first message on.
        mw_set_prop(control, 0, &field);
        // The control's previous procedure is kept in the record, where messages can be passed on
        // to it.
        field.saved_proc = static_cast<uintptr_t>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc)));
        return control;
    }
    // Two pixels into the character cell, so the point is clearly inside the column and not on the
    // border between two; y 5 is in the first line.
    static LPARAM at_column(int column) { return MAKELPARAM(kCharWidth * column + 2, 5); }

    Owner owner;
    HWND parent = nullptr;
    SmScreen screen{};
    PiForm form{};
    WcFormRec form_record{};
    WcFieldRec field{};
    PiObject object{};
};

TEST_F(FieldControls, ClickIsAPressAndAReleaseAtTheCaretsColumn)
{
    owner.lines = {"Flat 2    "};
    HWND control = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(control, nullptr);
    // The test clicks at a fixed x and asks the control where its caret went, so the expected
    // column does not depend on the width of this font.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), 0);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
    int32_t line = 0;
    // The caret offset counts from 0 and the packet's column from 1, hence the + 1 below.
    const int caret = static_cast<int>(SendMessageA(control, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)));
    EXPECT_GT(caret, 0) << "the click moved the control's caret";
    const Queued q = drain();
    ASSERT_EQ(q.keys, (std::vector<int>{MOUS, MOUS}));
    EXPECT_EQ(q.columns[0], caret + 1) << "the column the control put its caret at, from 1";
    EXPECT_TRUE(q.bits[0] & PI_MOUSE_BUTTON_1) << "press";
    EXPECT_FALSE(q.bits[1] & PI_MOUSE_BUTTON_1) << "release";
    EXPECT_TRUE(q.words.empty());
    // The press sets this flag and the release clears it, so that the idle check has nothing more
    // to send.
    EXPECT_FALSE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
}

TEST_F(FieldControls, RightClickIsPostedWithThePopupKeyAndItsReleaseSwallowed)
{
    owner.lines = {"abc"};
    HWND control = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, at_column(1));
    // The release is answered with 0. Passed on to DefWindowProc, it would raise WM_CONTEXTMENU
    // beside the popup key.
    EXPECT_EQ(SendMessageA(control, WM_RBUTTONUP, 0, at_column(1)), 0);
    const Queued q = drain();
    EXPECT_EQ(q.keys.size(), 2u) << "press and release";
    EXPECT_EQ(q.words, (std::vector<int>{POPUP_MENU}));
    EXPECT_FALSE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
}

TEST_F(FieldControls, DoubleClickIsOnePressMarkedDoubleAndNothingOnItsRelease)
{
    owner.lines = {"word word"};
    HWND control = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at_column(1));
    SendMessageA(control, WM_LBUTTONUP, 0, at_column(1));
    // Windows sends a double click as press, release, double-click message, release. The first
    // pair is an ordinary click and is thrown away here, so that only the second pair is judged.
    drain();
    SendMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at_column(1));
    SendMessageA(control, WM_LBUTTONUP, 0, at_column(1));
    const Queued q = drain();
    ASSERT_EQ(q.keys, (std::vector<int>{MDBL}));
    EXPECT_TRUE(q.bits[0] & PI_MOUSE_DOUBLE);
}

TEST_F(FieldControls, PressWhoseReleaseWentElsewhereIsReleasedAtIdle)
{
    owner.lines = {"abc"};
    HWND control = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at_column(1));
    // Takes the press off the queue, so whatever is found later came from the idle check.
    drain();
    ASSERT_TRUE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
    ReleaseCapture(); // the release went to another window; the button is up
    // The first call sends the release and clears the pending flag; the second must find nothing
    // left to do.
    wc_mouse_release_pending();
    wc_mouse_release_pending();
    const Queued q = drain();
    ASSERT_EQ(q.keys.size(), 1u) << "one release synthesised";
    EXPECT_FALSE(q.bits[0] & PI_MOUSE_BUTTON_1);
    EXPECT_FALSE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
}

TEST_F(FieldControls, EveryWheelTurnReportsTheNewTopOnceAndEndsTheScroll)
{
    for (int i = 0; i < 30; i++)
        owner.lines.push_back("line" + std::to_string(i));
    HWND control = make_control(PI_KIND_MULTILINE_TEXT, 5);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, EM_LINESCROLL, 0, 10);
    // The top row is read before and after the turn because the number of lines for one wheel step
    // is a user setting.
    const int before = static_cast<int>(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0));
    // A turn down without Ctrl: the low word of wparam holds no key.
    SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    const int after = static_cast<int>(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0));
    ASSERT_GT(after, before);
    // The layer's own answer for the field must agree with the control after the turn.
    EXPECT_EQ(wc_control_first_row(&field, PI_KIND_MULTILINE_TEXT), after);
    // The scroll packet: window id, field, the new first row + 1, and -1.
    const Queued q = drain();
    std::vector<std::vector<int>> packets;
    // A scroll packet is its key and six words, so i + 6 must still be inside: with seven words
    // only i = 0 is tried. Adding on the left avoids a subtraction that would wrap for a short
    // queue.
    for (size_t i = 0; i + 6 < q.words.size(); i++)
        if (q.words[i] == PI_PKT_SCROLL)
            packets.push_back(std::vector<int>(q.words.begin() + i + 1, q.words.begin() + i + 7));
    ASSERT_EQ(packets.size(), 1u) << "one end of scroll for one turn";
    // 32-bit values travel as two words, high half first: 1 << 16 | 2 is 0x10002.
    EXPECT_EQ(packets[0][0] << 16 | packets[0][1], kWindowId);
    EXPECT_EQ(packets[0][3] << 16 | packets[0][4], after + 1);
    // The cast makes the word -1 whether the queue hands it back signed or as 0xFFFF.
    EXPECT_EQ(static_cast<int16_t>(packets[0][5]), -1);
    // A scroll-bar line step is no end of scroll; its end is.
    SendMessageA(control, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(drain().words.empty());
    SendMessageA(control, WM_VSCROLL, SB_ENDSCROLL, 0);
    // Exactly one scroll packet: the key and its six words.
    EXPECT_EQ(drain().words.size(), 7u);
}

TEST_F(FieldControls, CaretNeverTakesTheFocusFromAnotherThreadsWindow)
{
    owner.lines = {"abc"};
    HWND control = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(control, nullptr);
    // Another thread's window, its input joined to ours, holds the focus.
    struct Other {
        HWND window = nullptr;
        // Both events are manual-reset, so they stay set once signalled. The first tells that the
        // window exists, the second ends the other thread's loop.
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    } other;
    DWORD thread_id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID data) -> DWORD {
            auto *o = static_cast<Other *>(data);
            o->window = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 50, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
            SetEvent(o->ready);
            MSG msg;
            // The thread has to keep taking messages: SetFocus from our thread sends messages to
            // this window and would wait for ever if nobody handled them.
            while (WaitForSingleObject(o->done, 0) != WAIT_OBJECT_0) {
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&msg);
                Sleep(5);
            }
            // Only the thread that created a window can destroy it.
            DestroyWindow(o->window);
            return 0;
        },
        &other, 0, &thread_id);
    ASSERT_NE(thread, nullptr);
    // other.window may be read only after this event. The time limit turns a stuck thread into a
    // failure instead of a hang.
    ASSERT_EQ(WaitForSingleObject(other.ready, 60000), WAIT_OBJECT_0);
    // Joined threads share one focus. Without this, SetFocus could not reach the other thread's
    // window and GetFocus would not report it.
    ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), thread_id, TRUE));
    SetFocus(other.window);
    const HWND focus = GetFocus();
    if (focus == other.window) {
        PiCaretPlacement placement{};
        placement.flags = PI_CARET_PLACE_SHOWN;
        placement.object = &object;
        placement.offset = 1;
        // The answer is -1 because the placement was refused; the focus is then checked as well,
        // since a refusal could come after the focus had already moved.
        EXPECT_EQ(wc_driver(PI_OP_CARET_PLACE, PI_KIND_SINGLE_LINE_TEXT, &placement), -1);
        EXPECT_EQ(GetFocus(), other.window) << "the focus stays where it was";
    } else {
        // Not a fatal assertion: returning here would skip the steps below while the other thread
        // still uses the local struct.
        ADD_FAILURE() << "the other thread's window did not take the focus";
    }
    AttachThreadInput(GetCurrentThreadId(), thread_id, FALSE);
    SetEvent(other.done);
    // The thread reads the local struct until it ends, so it must be finished before the events
    // are closed and the struct goes out of scope.
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    CloseHandle(other.ready);
    CloseHandle(other.done);
}

TEST_F(FieldControls, CaretPlacementFocusesTheControlAtTheColumn)
{
    owner.lines = {"Flat 2"};
    HWND control = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(control, nullptr);
    // The focus starts elsewhere, so finding it on the control shows that the placement moved it.
    SetFocus(parent);
    PiCaretPlacement placement{};
    placement.flags = PI_CARET_PLACE_SHOWN | PI_CARET_PLACE_INSERT | PI_CARET_PLACE_INSERT_CHANGE;
    placement.object = &object;
    placement.offset = 4;
    EXPECT_EQ(wc_driver(PI_OP_CARET_PLACE, PI_KIND_SINGLE_LINE_TEXT, &placement), 0);
    EXPECT_EQ(GetFocus(), control);
    int32_t line = -1;
    // The placement offset counts from 0, like the control's own caret: 4 goes in and 4 comes
    // back.
    EXPECT_EQ(SendMessageA(control, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 4);
    EXPECT_EQ(wc_edit_has_selection(control, PI_KIND_SINGLE_LINE_TEXT), 0);
    // These two requests are made with a null argument and must still answer 0.
    EXPECT_EQ(wc_driver(PI_OP_CARET_DESTROY, 0, nullptr), 0);
    EXPECT_EQ(wc_driver(PI_OP_CARET_STATE, 1, nullptr), 0);
}

TEST_F(FieldControls, SelectionCollapsesOnlyWhenAnotherControlTakesTheFocus)
{
    owner.lines = {"Flat 2"};
    HWND first = make_control(PI_KIND_SINGLE_LINE_TEXT);
    ASSERT_NE(first, nullptr);
    // A second field control, subclassed the same way.
    WcFieldRec other_field{};
    PiObject other_object{};
    other_object.kind = PI_KIND_SINGLE_LINE_TEXT;
    other_object.driver_object = &other_field;
    other_field.object = &other_object;
    WcMltextCreate create{};
    create.fetch = fetch;
    create.context = &owner;
    create.chars_per_line = 10;
    HWND second = CreateWindowExA(0, WC_MLTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 60, 200, 24,
                                  parent, reinterpret_cast<HMENU>(4), GetModuleHandleA(nullptr), &create);
    ASSERT_NE(second, nullptr);
    other_field.window = reinterpret_cast<uintptr_t>(second);
    // As in make_control, the property comes before the swapped procedure.
    mw_set_prop(second, 0, &other_field);
    other_field.saved_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(second, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc)));

    SetFocus(first);
    SendMessageA(first, EM_SETSEL, 1, 4);
    // WM_KILLFOCUS names the window that gains the focus: here the form, which carries no field
    // record, and further down a second field control.
    SetFocus(parent); // not a field control: the selection stays
    SetFocus(first);
    EXPECT_EQ(wc_edit_has_selection(first, PI_KIND_SINGLE_LINE_TEXT), 1) << "back to the same field";
    SetFocus(second);
    EXPECT_EQ(wc_edit_has_selection(first, PI_KIND_SINGLE_LINE_TEXT), 0) << "another field took the focus";
    // Destroyed here and not left to TearDown, because its property points at other_field, a local
    // that is gone once the test returns.
    DestroyWindow(second);
    EXPECT_EQ(other_field.window, 0u) << "the record lets go of its window";
    EXPECT_EQ(mw_get_prop(second, 0), nullptr);
}

TEST_F(FieldControls, ListPartOfAnOptionMenuTakesTheFieldsColours)
{
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 120, 100,
                                 parent, reinterpret_cast<HMENU>(5), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    object.kind = PI_KIND_OPTION_MENU;
    object.driver_object = &field;
    field.object = &object;
    field.form_record = &form_record;
    field.window = reinterpret_cast<uintptr_t>(combo);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    // The brush is what the colour message must return and the colour goes with it. The test owns
    // the brush, so it deletes it itself at the end.
    field.background_pair.exact_brush = reinterpret_cast<uintptr_t>(red);
    field.background_pair.exact.color = RGB(200, 0, 0);
    field.foreground_pair.exact_brush = reinterpret_cast<uintptr_t>(GetStockObject(WHITE_BRUSH));
    field.foreground_pair.exact.color = RGB(0, 0, 255);
    mw_set_prop(combo, 0, &field);
    field.saved_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc)));
    // The drop-down list asks its box; the box asks the form, which knows nothing of the list.
    HDC dc = CreateCompatibleDC(nullptr);
    // Sent by hand with a memory DC, so the list need not be opened or painted.
    const LRESULT brush = SendMessageA(combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(info.hwndList));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(red));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
    // A new DC starts out opaque, so this mode must have been set while the message was answered.
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    DeleteDC(dc);
    // The old procedure comes back and the property goes before the window is destroyed, so the
    // subclass procedure takes no part in that. The brush is deleted last, when no window can ask
    // for it.
    SetWindowLongPtrA(combo, GWLP_WNDPROC, static_cast<LONG_PTR>(field.saved_proc));
    mw_remove_prop(combo, 0);
    DestroyWindow(combo);
    DeleteObject(red);
}

// A status control that tells which part the mouse went to and with which message.
LPARAM status_answer = 0;
// The answer lies in a global because a window procedure has no other way to get it from the test,
// which sets it before each event.
LRESULT CALLBACK status_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER + 103)
        return status_answer;
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(FieldControls, StatusControlClickIsAnEventOnItsPart)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = status_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "statusmousetest";
    RegisterClassA(&wc);
    HWND status = CreateWindowExA(0, "statusmousetest", "", WS_CHILD, 0, 0, 100, 20, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(status, nullptr);
    // Press, release and one release too many. Each is reported as handled with 1, but the last
    // has no pending press and so queues nothing.
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONUP}) {
        // The low word is the part and the high word the mouse message, so the packet's column is
        // expected to be 2, with no 1 added.
        status_answer = MAKELPARAM(2, message);
        EXPECT_EQ(wc_mouse_event_from_control(status), 1);
    }
    const Queued q = drain();
    ASSERT_EQ(q.keys.size(), 2u) << "a press and its release; a release without a press sends nothing";
    EXPECT_EQ(q.columns[0], 2) << "the part";
    EXPECT_TRUE(q.bits[0] & PI_MOUSE_BUTTON_1);
    EXPECT_FALSE(q.bits[1] & PI_MOUSE_BUTTON_1);
    EXPECT_FALSE(wc_globals()->flags & WC_FLAG_LEFT_PENDING);
    DestroyWindow(status);
}

TEST_F(FieldControls, TextRequestLeavesTheCallersBufferAlone)
{
    owner.lines = {"abcdefgh"};
    HWND control = make_control(PI_KIND_MULTILINE_TEXT, 3);
    ASSERT_NE(control, nullptr);
    // The slice ends at the buffer's last character; guard bytes follow.
    char buffer[6 + 4];
    // Copied with memcpy because a string literal of ten characters would need an eleventh byte
    // for its terminator. A terminator written after the slice would land on the first guard byte.
    std::memcpy(buffer, "xxxXYZ!!!!", 10); // no terminator anywhere
    PiTextOp op{};
    op.object = &object;
    op.text = buffer;
    // Both ends are inclusive and index the buffer and the control's text alike: 3 to 5 takes
    // "XYZ" from the buffer and replaces "def" in "abcdefgh".
    op.start = 3;
    op.end = 5;
    op.occurrence = 1;
    EXPECT_EQ(wc_driver(PI_OP_FIELD_TEXT, PI_KIND_MULTILINE_TEXT, &op), 0);
    EXPECT_EQ(std::string(buffer, 6), "xxxXYZ");
    EXPECT_EQ(std::memcmp(buffer + 6, "!!!!", 4), 0) << "guard bytes untouched";
    char line[16] = "";
    GetWindowTextA(control, line, sizeof line);
    // Only the first eight characters are compared, so whatever may follow them in the control's
    // line does not matter.
    EXPECT_EQ(std::string(line).substr(0, 8), "abcXYZgh") << "the slice replaced offsets 3 to 5";
}

} // namespace
