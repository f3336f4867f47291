// Display of error and status messages: sm_msg_display and the exported entry points.
//
// Every message of the runtime passes through sm_msg_display. It consumes the escapes at the
// start of the text, offers the message to the installed hooks, lays it onto the message line
// or into a message box, and waits for the acknowledgement that the behaviour options ask
// for. The message-in-progress value (I_INERROR) is the only guard against re-entry: a message
// requested while another is shown, for example from a hook called during the wait, is dropped.
//
// Nothing here allocates on the way to the message line, so the message about exhausted memory
// (32769) still reaches the user; the box text and the private copy of the text are made in
// try blocks and fall back to the line, or to the caller's text, when memory runs out.
#include <new>
#include <string>
#include <vector>

#include "manager/messages/msg_display.h"
#include "foundation/messages/msg_state.h"
#include "foundation/messages/errout.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/zoom.h"
#include "screen/objects/sm_screen.h"
#include "foundation/hooks/pi_hooks.h"
#include "property/core/pr_request.h"
#include "ksl/exec/ksl_screen_slots.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

constexpr int kNoNumber = -1;
constexpr int kCursorDisplayColumns = 7;
constexpr int kMouseSecondButton = 0x2; // flag 1 of the mouse layer's button states
constexpr int kAckKeyRouting = 2;
constexpr int kMouseKeyRouting = 3;

int option(int index) { return sm_option(index, SM_OPTION_QUERY); }

// The application's web mode (in_web), read without disturbing the property error that a caller
// may be about to report.
bool in_web()
{
    const int kept = pr_last_error();
    const bool web = sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) == 1;
    pr_set_last_error(kept);
    return web;
}

// The message hook (type 12) when one is installed; it is called directly, so only a C
// function qualifies.
SmMsgHook installed_message_hook()
{
    int count = -1;
    const FuncEntry *entry = sm_install(SM_HOOK_MESSAGE, nullptr, &count);
    if (!entry || !entry->function || entry->language != SM_LANG_C)
        return nullptr;
    return reinterpret_cast<SmMsgHook>(entry->function);
}

// Without a display there is neither message line nor keyboard: the message goes to the error
// output, a line per "%N", and nothing waits.
void print_without_display(const char *prefix, const char *text)
{
    try {
        std::string full = prefix ? std::string(prefix) + " " + text : std::string(text);
        for (const SmMsgLine &line : sm_msgline_break(full.c_str(), 1 << 20))
            sm_err_print(line.text.c_str(), 1);
    } catch (const std::bad_alloc &) {
        if (prefix)
            sm_err_print(prefix, 0);
        sm_err_print(text, 1);
    }
}

// Lays the message onto the line image: a quiet message shows the prefix in EMSGATT and its
// text one column after it in QUIETATT; a plain message its text in EMSGATT. True when all of
// it fitted.
bool lay_on_line(const char *prefix, const char *text)
{
    int width = sm_display_cols() - (sm_cursor_display_on() ? kCursorDisplayColumns : 0);
    sm_msgline_blank();
    int column = 0;
    int result = 0;
    if (prefix) {
        result = sm_msgline_put(prefix, 0, width, option(EMSGATT), 1);
        column = (result & 0xff) + 1;
        if (result & SM_MSGLINE_LEFT_OVER)
            return false;
    }
    result = sm_msgline_put(text, column, width, option(prefix ? QUIETATT : EMSGATT), 1);
    return !(result & SM_MSGLINE_LEFT_OVER);
}

// Waits for the acknowledgement key. While a window is up XMIT, EXIT and CLWIN acknowledge
// too; a MOUS key acknowledges a message on the line only while the mouse layer's second
// button flag is set. Any other key rings the bell, except that the first one may show the
// short help instead: in a message window, or on the message line when the window cannot be
// opened. The keys of a character-mode window come through the field input loop, so that its
// OK button answers as any button does (XMIT). `window` is the window up (0 for none); returns
// the one up at the end; `opened` counts the windows it opened.
int wait_for_acknowledgement(int window, int *opened)
{
    int ack_key = option(ER_ACK_KEY);
    int saved_mouse_option = sm_keyoption(MOUS, 0, kMouseKeyRouting);
    int saved_ack_option = sm_keyoption(ack_key, 0, kAckKeyRouting);
    bool help_offered = false;
    for (;;) {
        const bool window_up = window != 0;
        const bool through_input = window_up && !pi_control_installed() && sm_cur_screen &&
                                   sm_cur_screen->window_id == window;
        int key = through_input ? sm_input(0) : sm_getkey();
        if (key == ack_key || key == ABORT || key == SM_KEY_CLOSE_PENDING)
            break;
        if (window_up && (key == XMIT || key == EXIT || key == CLWIN))
            break;
        if (key == MOUS) {
            if (!window_up && (sm_mouse_buttons() & kMouseSecondButton))
                break;
            continue;
        }
        if (!help_offered && option(ER_SP_WIND) == 1 && !window_up && !pi_control_installed()) {
            help_offered = true;
            MsgPosition line{0, false};
            MsgPosition column{0, false};
            sm_query_pos_get(&line.value, &column.value);
            line.value++;
            if (msg_window_open(MSG_WINDOW_HELP, sm_msg_get(SM_SP1), nullptr, sm_msg_get(SM_SP2), &line,
                                &column, 0) == 0) {
                window = sm_cur_screen ? sm_cur_screen->window_id : 0;
                ++*opened;
            } else {
                // No message window in the system library: the help takes the message line.
                std::string help;
                try {
                    help = std::string(sm_msg_get(SM_SP1)) + " " + sm_msg_get(SM_SP2);
                } catch (const std::bad_alloc &) {
                }
                lay_on_line(nullptr, help.c_str());
                sm_msgline_show();
            }
            sm_m_flush();
            continue;
        }
        sm_bel();
    }
    // Restored in the reverse order, so that an acknowledgement key equal to MOUS ends as it was.
    sm_keyoption(ack_key, 0, saved_ack_option);
    sm_keyoption(MOUS, 0, saved_mouse_option);
    return window;
}

// Mode 1: one key, pushed back so that it is processed as usual.
void wait_for_any_key()
{
    int key;
    do
        key = sm_getkey();
    while (key == MOUS && !(sm_mouse_buttons() & kMouseSecondButton));
    sm_ungetkey(key);
}

// The reset forms show the message with the current screen's hidden flag (0x800) clear, so that
// open zoom windows are stepped out of even over a screen that keeps its cursor hidden; the flag
// comes back afterwards when it was set (and the screen is still up).
void display_with_screen_flag_clear(const char *text, int quiet, int number)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen) {
        sm_msg_display(text, quiet, number);
        return;
    }
    const std::uint32_t kept = screen->flags & SCR_HIDDEN;
    screen->flags &= ~static_cast<std::uint32_t>(SCR_HIDDEN);
    sm_msg_display(text, quiet, number);
    // A zoom window stepped out of comes back under a new number: the screen is looked for.
    if (kept)
        for (SmScreen *window = sm_top_window; window; window = window->below)
            if (window == screen) {
                screen->flags |= SCR_HIDDEN;
                break;
            }
}

// The script engine's "msg", "msg query" and "flush" statements reach the message line and the
// display through its slots, filled here: the engine links this module for the exported
// message functions it calls, so the slots are in place before anything runs.
struct FillScriptSlots {
    FillScriptSlots()
    {
        KslScreenSlots slots{};
        slots.message_line = sm_d_msg_line;
        slots.flush = [] { sm_flush(); };
        slots.flush_with_bell = sm_m_flush;
        slots.background_status = sm_setbkstat;
        slots.background_attribute = sm_bkstat_attribute;
        slots.question = sm_query_msg;
        ksl_screen_slots_install(slots);
    }
} fill_script_slots;

} // namespace

void sm_msg_display(const char *text, int quiet, int number)
{
    // 1. Requests that are dropped.
    if (!text && number < 0)
        return;
    if (msg_suppressed())
        return;
    if (SmMsgErrorHook hook = msg_error_hook(); hook && hook(text, number))
        return;
    if (msg_in_error())
        return;

    // A private copy: texts in the scratch ring would not survive the hooks and lookups below.
    const char *source = text ? text : sm_msg_get(number);
    std::string source_copy;
    try {
        source_copy = source;
        source = source_copy.c_str();
    } catch (const std::bad_alloc &) {
    }

    // 2. Escapes.
    MsgEscapes escapes;
    msg_escapes_parse(source, &escapes);
    if (escapes.bell)
        sm_bell_request();
    if (!*escapes.text)
        return;
    const char *body = escapes.text;
    int mode = escapes.ack_mode >= 0 ? escapes.ack_mode : (option(ER_KEYUSE) ? 1 : 0);
    bool must_acknowledge = mode == 0 && !escapes.timed;
    char type_letter = escapes.type_letter ? escapes.type_letter : (quiet ? 'e' : '\0');

    // 3. In progress.
    msg_set_in_error(1);
    if (sm_isabort(-2) == 1) {
        msg_set_in_error(0);
        return;
    }
    // Type-ahead is dropped, so that keys typed before the user saw the message do not act on it.
    sm_key_reset();
    // Open zoom windows step back to their owner for the message, unless the current screen keeps
    // its cursor hidden; they come back afterwards.
    const bool zoom_stepped_out =
        sm_cur_screen && !(sm_cur_screen->flags & SCR_HIDDEN) && sm_zoom_step_out() == 1;
    int statline_redraw = sm_statline_enable(0);
    int busy_cursor = sm_delay_cursor_state();

    std::string prefix_copy;
    const char *prefix = nullptr;
    if (quiet) {
        prefix = msg_quiet_prefix();
        try {
            prefix_copy = prefix;
            prefix = prefix_copy.c_str();
        } catch (const std::bad_alloc &) {
        }
    }

    // 4. The message hook.
    bool shown_by_hook = false;
    if (SmMsgHook hook = installed_message_hook()) {
        SmMsgPair pair{body, quiet};
        shown_by_hook = hook(number, &pair) != 0;
    }

    // 5. The message line, or a window.
    bool on_line = false;
    bool window_up = false;
    int window = 0; // the character-mode window opened, by number
    int windows_opened = 0;
    bool printed = false;
    if (!shown_by_hook) {
        if (!sm_display_active() && !pi_control_installed()) {
            print_without_display(prefix, body);
            printed = true;
        } else {
            bool fits = lay_on_line(prefix, body);
            bool to_window = escapes.window || !fits || in_web() ||
                             (must_acknowledge && (option(MESSAGE_WINDOW) || pi_control_installed()));
            if (to_window) {
                msg_set_in_error(msg_in_error() | 4);
                if (pi_control_installed())
                    window_up = msg_box_show(prefix, body, escapes, type_letter) == 0;
                else if ((window_up = msg_window_open(MSG_WINDOW_MESSAGE, nullptr, prefix, body,
                                                      escapes.has_position ? &escapes.line : nullptr,
                                                      escapes.has_position ? &escapes.column : nullptr,
                                                      type_letter) == 0)) {
                    window = sm_cur_screen ? sm_cur_screen->window_id : 0;
                    windows_opened++;
                }
            }
            if (!window_up) {
                // Forced onto the line when the window could not be opened; what does not fit
                // is cut at the end of the line.
                sm_statline_flush(0, sm_statline_width());
                on_line = true;
            }
        }
    }

    // 6. A message switches suppressed display updates back on.
    if (sm_display_suppressed())
        sm_display_suppress(0);

    // 7. Waiting.
    if (!printed) {
        if (escapes.timed && on_line) {
            sm_m_flush();
            sm_keyhit(escapes.timeout);
            sm_msg_bottom("", 0);
        } else if (must_acknowledge || window_up) {
            sm_m_flush();
            if (window_up && !window)
                window = -1; // the presentation layer's box: no window of ours
            window = wait_for_acknowledgement(window, &windows_opened);
        } else if (on_line) {
            sm_m_flush();
            wait_for_any_key();
        }
    }

    // 8. Tidy up. Without a presentation hook the character-mode windows of steps 5 and 7 are
    // closed here.
    if (pi_control_installed()) {
        if (busy_cursor && sm_delay_cursor_state() != busy_cursor)
            sm_delay_cursor(busy_cursor);
        pi_control(PI_CTL_MSGBOX_END, 0, nullptr);
    } else {
        for (; windows_opened > 0; windows_opened--)
            msg_window_close();
    }
    msg_set_in_error(0);
    sm_query_pos_set(0, 0);
    sm_statline_enable(statline_redraw);
    sm_msgline_clear(); // the message was laid straight into the line: draw its sources again
    if (zoom_stepped_out)
        sm_zoom_unwind();
}

extern "C" {

void sm_emsg(const char *text) { sm_msg_display(text, 0, kNoNumber); }
void sm_femsg(int number, const char *text) { sm_msg_display(text, 0, number); }
void sm_qui_msg(const char *text) { sm_msg_display(text, 1, kNoNumber); }
void sm_fqui_msg(int number, const char *text) { sm_msg_display(text, 1, number); }
void sm_err_reset(const char *text) { display_with_screen_flag_clear(text, 0, kNoNumber); }
void sm_ferr_reset(int number, const char *text) { display_with_screen_flag_clear(text, 0, number); }
void sm_quiet_err(const char *text) { display_with_screen_flag_clear(text, 1, kNoNumber); }
void sm_fquiet_err(int number, const char *text) { display_with_screen_flag_clear(text, 1, number); }

int sm_mwindow(const char *text, int line, int column)
{
    MsgEscapes escapes;
    msg_escapes_parse(text, &escapes, false);
    msg_set_in_error(msg_in_error() | 4);
    MsgPosition at_line{line, false};
    MsgPosition at_column{column, false};
    int result = msg_window_open(MSG_WINDOW_FREE, nullptr, nullptr, escapes.text, &at_line, &at_column,
                                 escapes.type_letter);
    msg_set_in_error(0);
    return result;
}

} // extern "C"
