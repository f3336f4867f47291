// The message loop of the whole program: PI_OP_EVENTS runs it while the presentation layer
// waits for input. Keyboard messages become words on the input queue; everything else goes to
// its window procedure. The program ends here, after the message in hand, once a quit was asked.
#include "mswin/win32/wc_win32.h"

#include <cstdlib>
#include <cstring>

#include "mswin/core/input/wc_keys.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "manager/term/sm_keys.h"
#include "mswin/win32/wc_grid_win32.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_options.h"
#include "vnt/sm_qel.h"
#include "present/input/pi_inq.h"
#include "present/core/pi_screens.h"

namespace {

// The filter installed by sm_mw_install_msg_callback, and its value.
typedef int (*MsgFilter)(MSG *message, void *value);
MsgFilter msg_filter = nullptr;
void *msg_filter_value = nullptr;

WcGetMessageFn get_message = nullptr;
WcExitFn exit_fn = nullptr;
int (*mnemonic_kind)(int character) = nullptr;
int (*selection_deletable)(void) = nullptr;

bool key_down(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

bool is_keyboard_message(UINT message) { return message >= WM_KEYDOWN && message <= 0x108; }

// Keys typed into a window of the runtime's (the frame, its forms and dialog forms, and what lies
// inside them) are the screen manager's input. A window of another kind that shares the thread,
// such as the window of an in-process server (the word processor a control started) or the
// output window, keeps its own keys, as it would in a program of its own: they are not queued for
// the current field.
bool runtime_keyboard_window(HWND window)
{
    if (!window)
        return true;
    HWND root = GetAncestor(window, GA_ROOT);
    char class_name[16] = "";
    if (!root || !GetClassNameA(root, class_name, sizeof class_name))
        return true;
    return std::strcmp(class_name, "vntframe") == 0 || std::strcmp(class_name, "vntform") == 0 ||
           std::strcmp(class_name, "vntdlg") == 0;
}

// Accelerators apply unless the current screen is open in the screen editor.
bool accelerators_apply()
{
    SmScreen *screen = pi_current_screen();
    return !(screen && pi_screen_in_editor(screen));
}

// The target of the accelerators: the frame, or an active window of the frame's thread that is
// not an MDI child (a dialog form).
HWND accelerator_target(HWND active)
{
    HWND frame = wc_frame_hwnd();
    if (active && GetParent(active) != wc_client_hwnd() &&
        GetWindowThreadProcessId(active, nullptr) == GetWindowThreadProcessId(frame, nullptr))
        return active;
    return frame;
}

// The key options claim a logical key: they remap it or have it returned to the caller.
int32_t key_claimed(void *, int32_t key)
{
    return sm_key_remap(key) != key || (sm_key_option_byte(key) & 0x2) ? 1 : 0;
}

// Ctrl+Tab is the screen manager's (the next card) unless a sibling window's stack is up.
bool ctrl_tab_to_screen_manager(const MSG &msg)
{
    WcCtrlTabInputs in{};
    in.ctrl_tab_keydown = msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && key_down(VK_CONTROL) &&
                          !(static_cast<uint32_t>(msg.lParam) & WC_KEYDATA_ALT);
    in.shift_down = key_down(VK_SHIFT);
    in.in_xform = sm_inquire(I_INXFORM);
    in.key_claimed = key_claimed;
    if (SmScreen *top = pi_window_stack_top()) {
        in.has_top_window = 1;
        in.top_screen_flags = top->flags;
        if (top->below) {
            in.has_back_link = 1;
            in.back_screen_flags = top->below->flags;
        }
    }
    return wc_ctrl_tab_allowed(&in) != 0;
}

void quit_now()
{
    if (exit_fn)
        exit_fn(0);
    else
        std::exit(0);
}

} // namespace

extern "C" {

void wc_event_set_get_message(WcGetMessageFn fn) { get_message = fn; }
void wc_event_set_exit(WcExitFn fn) { exit_fn = fn; }
void wc_event_set_mnemonic_kind(int (*fn)(int character)) { mnemonic_kind = fn; }
void wc_event_set_selection_deletable(int (*fn)(void)) { selection_deletable = fn; }

// Exported: the filter sees every message first; a null filter removes it.
void *sm_mw_install_msg_callback(void *filter, void *value)
{
    msg_filter = reinterpret_cast<MsgFilter>(filter);
    msg_filter_value = filter ? value : nullptr;
    return filter;
}

int mw_key_virtual_to_queue(LPARAM key_data, WPARAM virtual_key)
{
    const int deletable = selection_deletable ? selection_deletable() : 0;
    const WcKeyDecision decision =
        wc_key_virtual_decision(static_cast<uint32_t>(key_data), static_cast<uint32_t>(virtual_key),
                                key_down(VK_SHIFT), key_down(VK_CONTROL), deletable);
    switch (decision.action) {
    case WC_KEY_QUEUE:
        return pi_inq_put_words(3, int(decision.words[0]), int(decision.words[1]),
                                int(decision.words[2])) == 0
                   ? 1
                   : 0;
    case WC_KEY_EDIT_DELETE:
        // The Edit menu's Delete acts on the selection.
        SendMessageA(wc_frame_hwnd(), WM_COMMAND, 22, 0);
        return 1;
    case WC_KEY_LOCK_UPDATE:
        // The status line's lock indicators come with the status line.
        return 0;
    default:
        return 0;
    }
}

void mw_key_char_to_queue(LPARAM, WPARAM character)
{
    pi_inq_put(static_cast<int>(character & 0xffff));
}

// 0 when a word was queued, 1 when not.
int wc_alt_mnemonic_key(WPARAM code)
{
    auto kind_of = [](int c) { return mnemonic_kind ? mnemonic_kind(c) : 0; };
    const uint16_t word = wc_alt_mnemonic_word(static_cast<uint32_t>(code), kind_of);
    if (word == 0)
        return 1;
    return pi_inq_put(word) == 0 ? 0 : 1;
}

int wc_translate_key_message(MSG *msg)
{
    switch (msg->message) {
    case WM_KEYDOWN:
        if (msg->wParam == VK_CAPITAL || msg->wParam == VK_NUMLOCK || msg->wParam == VK_SCROLL) {
            wc_statusline_set_indicator(static_cast<UINT>(msg->wParam)); // no key is queued
            return 1;
        }
        if (!mw_key_virtual_to_queue(msg->lParam, msg->wParam))
            TranslateMessage(msg);
        return 1;
    case WM_KEYUP:
        TranslateMessage(msg);
        return 1;
    case WM_CHAR:
        // Escape during a grid's column drag ends the drag and is no key.
        if (msg->wParam == VK_ESCAPE && wc_grid_cancel_drag_on_escape(msg))
            return 1;
        mw_key_char_to_queue(msg->lParam, msg->wParam);
        return 1;
    case WM_DEADCHAR:
        return 0;
    case WM_SYSKEYDOWN: {
        const WPARAM key = msg->wParam;
        const bool alt = (static_cast<uint32_t>(msg->lParam) & WC_KEYDATA_ALT) != 0;
        if ((key >= 0x30 && key <= 0x5f) || (key >= 0x6a && key <= 0x6f)) {
            if (wc_alt_mnemonic_key(key) != 0)
                TranslateMessage(msg);
            return 0;
        }
        if (alt && (key == VK_SPACE || key == VK_F4)) {
            // Whatever window has the focus, the frame takes these.
            msg->hwnd = wc_frame_hwnd();
            if (key == VK_SPACE) {
                msg->message = WM_SYSCOMMAND;
                msg->wParam = SC_KEYMENU;
                msg->lParam = 0x20;
            } else {
                TranslateMessage(msg);
            }
            return 0;
        }
        if (key == VK_F10) {
            mw_key_virtual_to_queue(msg->lParam, msg->wParam);
            return 1;
        }
        TranslateMessage(msg);
        return 0;
    }
    case WM_SYSKEYUP:
        TranslateMessage(msg);
        return msg->wParam == VK_F10 ? 1 : 0;
    default:
        return 0;
    }
}

constexpr UINT kCaretBlink = 0x118; // WM_SYSTIMER

int wc_event_step(int block)
{
    MSG msg;
    for (;;) {
        const BOOL got = (get_message ? get_message : GetMessageA)(&msg, nullptr, 0, 0);
        if (got == -1)
            return 0; // nothing was filled in: nothing to dispatch
        // A caret's blink (the system timer of its window) is no input: a blocking wait goes on.
        // Nor is a native control's own timer (a tab control's hot-tracking timer runs ten times
        // a second while the pointer rests on it): the layer's timers are the thread's, or the
        // frame's within a menu loop.
        const bool control_timer = msg.message == WM_TIMER && msg.hwnd && msg.hwnd != wc_frame_hwnd();
        if (msg.message != WM_ENTERIDLE && msg.message != kCaretBlink && !control_timer)
            break;
        DispatchMessageA(&msg);
        if (!block)
            return 1;
    }
    if (msg_filter && msg_filter(&msg, msg_filter_value))
        return 1;
    bool handled = false;
    if (is_keyboard_message(msg.message) && !runtime_keyboard_window(msg.hwnd)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        handled = true;
    } else if (is_keyboard_message(msg.message)) {
        HWND frame = wc_frame_hwnd();
        HWND client = wc_client_hwnd();
        HWND active = GetActiveWindow();
        if (!IsWindow(frame) || !IsWindow(client) || !active) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            handled = true;
        } else {
            HACCEL accelerators = reinterpret_cast<HACCEL>(wc_globals()->accelerators);
            if (accelerators && accelerators_apply() &&
                TranslateAcceleratorA(accelerator_target(active), accelerators, &msg))
                handled = true;
            // Ctrl+Tab stays with the screen manager unless its window stack gives it to the
            // MDI client.
            else if (!ctrl_tab_to_screen_manager(msg) && TranslateMDISysAccel(client, &msg))
                handled = true;
        }
    }
    // The class library's pre-translation (its toolbars' tooltips and accelerators).
    if (!handled && wc_frame_hwnd() && mw_pretranslate_filter(&msg))
        handled = true;
    if (!handled && !wc_translate_key_message(&msg))
        DispatchMessageA(&msg);
    if (wc_globals()->flags & WC_FLAG_QUIT)
        quit_now();
    return 1;
}

int wc_event_flush(intptr_t block)
{
    int ran = 0;
    // Texts printed since the last turn go to the output window (outside screen mode they wait
    // for the exit handler, which leaves them on standard error).
    if (*wc_output_deferred() && sm_inquire(I_BSNESS) > 0)
        wc_output_flush_deferred();
    if (block) {
        // A press whose release went to another window ends before the wait.
        wc_mouse_release_pending();
        mw_splash_destroy();
        wc_array_bars_update();
        wc_gui_log_write();
        // Nothing waiting: the toolbars' buttons follow the frame menu before the wait.
        MSG waiting;
        if (!PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE))
            mw_toolbar_idle_cmdui();
        ran |= wc_event_step(1);
    }
    MSG peek;
    while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
        ran |= wc_event_step(0);
    return ran;
}

// The WH_MSGFILTER hook: F1 in menus and dialogs becomes help.
static LRESULT CALLBACK mw_msgfilter_hook_proc(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == 0x8001)
        return 0;
    if (code < 0)
        return CallNextHookEx(reinterpret_cast<HHOOK>(wc_globals()->msgfilter_hook), code, wparam,
                              lparam);
    return mw_msgfilter_help(reinterpret_cast<const MSG *>(lparam), code);
}

int mw_msgfilter_hook_install(int install)
{
    WcGlobals *g = wc_globals();
    if (install) {
        if (!g->msgfilter_hook)
            g->msgfilter_hook = reinterpret_cast<uintptr_t>(
                SetWindowsHookExA(WH_MSGFILTER, mw_msgfilter_hook_proc, nullptr, GetCurrentThreadId()));
        return g->msgfilter_hook ? 1 : 0;
    }
    if (g->msgfilter_hook)
        UnhookWindowsHookEx(reinterpret_cast<HHOOK>(g->msgfilter_hook));
    g->msgfilter_hook = 0;
    return 1;
}

int wc_dialog_message_filter(MSG *msg, HWND window)
{
    if (window) {
        if (!IsDialogMessageA(window, msg)) {
            TranslateMessage(msg);
            DispatchMessageA(msg);
        }
        return 1;
    }
    const UINT m = msg->message;
    const bool keyboard = m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN ||
                          m == WM_SYSKEYUP;
    const bool alt = (static_cast<uint32_t>(msg->lParam) & WC_KEYDATA_ALT) != 0;
    bool runtime_keeps = false;
    if (keyboard && (msg->wParam == VK_MENU || msg->wParam == VK_ESCAPE || alt))
        runtime_keeps = true;
    if (m == WM_SYSCOMMAND) {
        const WPARAM command = msg->wParam & 0xfff0;
        runtime_keeps = !(command == SC_VSCROLL || command == SC_HSCROLL || command == SC_MOUSEMENU ||
                          command == SC_KEYMENU || command == SC_HOTKEY || command == SC_CONTEXTHELP);
    }
    // A function key (not as a character, without Alt and Ctrl) that has a control string on the
    // current screen or application-wide is the runtime's too.
    if (keyboard && m != WM_CHAR && !alt && !key_down(VK_CONTROL) && msg->wParam >= VK_F1 && msg->wParam <= VK_F24) {
        const int key = wc_function_key_logical(static_cast<uint32_t>(msg->wParam), key_down(VK_SHIFT) ? 1 : 0);
        if (sm_getqctrl(key, 0) || sm_getqctrl(key, 1))
            runtime_keeps = true;
    }
    if (runtime_keeps)
        return 0;
    // An ActiveX control with the focus translates its own keys first.
    if (mw_ax_pretranslate(msg) == 0)
        return 1;
    // The class library sees the message, then the in-place active control.
    if (wc_frame_hwnd())
        mw_pretranslate_filter(msg);
    const bool translated = TranslateMessage(msg) != 0;
    const LRESULT answer = DispatchMessageA(msg);
    if ((keyboard || m == WM_SYSCOMMAND) && !translated && answer != 0)
        return 0;
    return 1;
}

} // extern "C"
