// The message put on the message line by the program (sm_d_msg_line) and the yes/no question
// asked there (sm_query_msg). The pending message is the first source the message line shows;
// the question takes the line over while it waits for an answer and gives it back afterwards.
#include <cstdint>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "foundation/messages/msg_state.h"
#include "foundation/messages/yes_no_decimal.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/msg_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "screen/objects/sm_screen.h"

namespace {

constexpr int kYesAnswer = 121;
constexpr int kNoAnswer = 110;
constexpr int kLeaveKey = 32766;
constexpr int kQuestionUp = 2;     // the message display state while a question waits
constexpr char kQuestionType = '3';
constexpr int kMouseActedOn = 1;
constexpr int kTemporaryBusy = 2;

bool has_pending;
std::string pending_text;
int pending_attribute;
long pending_serial;
int pending_screen; // the number of the screen current when the message was set, 0 for none

bool letter_in(const char *letters, int key)
{
    for (const char *p = letters; *p; p++)
        if (static_cast<unsigned char>(*p) == key)
            return true;
    return false;
}

// 121, 110, or 0 for a key that does not answer.
int answer_of(int key)
{
    if (key == XMIT || key == ABORT)
        return kYesAnswer;
    if (key == EXIT || key == CLWIN || key == kLeaveKey)
        return kNoAnswer;
    if (key > 0 && key < 256) {
        if (letter_in(sm_yes_letters(), key))
            return kYesAnswer;
        if (letter_in(sm_no_letters(), key))
            return kNoAnswer;
    }
    return 0;
}

} // namespace

extern "C" {

void sm_d_msg_line(const char *text, int attribute)
{
    if (sm_startup_quiet())
        return;
    pending_serial++;
    pending_screen = sm_cur_screen ? sm_cur_screen->window_id : 0;
    const char *p = text ? text : "";
    while (p[0] == '%' && p[1] == 'B') {
        sm_bell_request();
        p += 2;
    }
    // A text that cannot be copied leaves no pending message: the next source shows.
    try {
        pending_text = p;
        has_pending = !pending_text.empty();
    } catch (...) {
        has_pending = false;
    }
    pending_attribute = attribute;
    sm_statline_refresh();
}

void sm_msgline_pending_reset(void)
{
    has_pending = false;
    pending_text.clear();
    pending_attribute = 0;
}

long sm_msgline_serial(void) { return pending_serial; }

int sm_msgline_pending_screen(void) { return pending_screen; }

const char *sm_msgline_current(int *attribute)
{
    if (!has_pending)
        return nullptr;
    if (attribute)
        *attribute = pending_attribute;
    return pending_text.c_str();
}

int sm_query_msg(const char *text)
{
    if (!text)
        text = "";
    if (sm_startup_quiet()) {
        sm_err_print("", 1);
        sm_err_print(text, 1);
        sm_err_print("", 1);
        sm_err_print("        -> YES", 1);
        return kYesAnswer;
    }
    const bool was_busy = sm_status_flag() != 0 || sm_busy_flag() != 0;
    msg_set_in_error(kQuestionUp);
    int attribute = sm_option(QMSGATT, SM_OPTION_QUERY);
    if (attribute <= 0)
        attribute = 7;

    // A window escape in the text, or a presentation layer, puts the question in a window.
    MsgEscapes escapes;
    msg_escapes_parse(text, &escapes);
    bool in_window = false;
    int saved_mouse = -1;
    if (escapes.window || pi_control_installed()) {
        if (pi_control_installed())
            in_window = msg_box_show(nullptr, escapes.text, escapes, kQuestionType) == 0;
        else
            in_window = msg_window_open(MSG_WINDOW_MESSAGE, nullptr, nullptr, escapes.text,
                                        escapes.has_position ? &escapes.line : nullptr,
                                        escapes.has_position ? &escapes.column : nullptr, kQuestionType) == 0;
        if (in_window)
            saved_mouse = sm_keyoption(MOUS, 0, kMouseActedOn);
    }
    int redraw = 1;
    SmScreen *screen = nullptr;
    int kept_row = 0, window = -1;
    std::uint32_t kept_hidden = 0;
    if (!in_window) {
        redraw = sm_statline_enable(0);
        const int end = sm_msg_bottom(escapes.text, attribute);
        sm_msgline_show();
        // A message shown after the question keeps its window clear of where it was asked.
        sm_query_pos_set(sm_status_line_row(), end & 0xff);
        // The cursor leaves the field while the question waits: parked after the question when
        // the line has room for it, else hidden.
        screen = sm_cur_screen;
        if (screen) {
            window = screen->window_id;
            sm_win_cursor_update(screen);
            kept_row = screen->cursor_row;
            kept_hidden = screen->flags & SCR_HIDDEN;
            const int column = end & 0xff;
            if (sm_cursor_setting() && !sm_full_repaint_pending() && !(end & SM_MSGLINE_LEFT_OVER) &&
                column < sm_display_cols()) {
                screen->cursor_row = 255;
                sm_cursor_park(sm_status_line_row(), column);
            } else {
                screen->flags |= SCR_HIDDEN;
            }
        }
    }

    // The message window of a character display is a form: its buttons are pressed through
    // the field input loop (Yes answers XMIT, No EXIT); a presentation layer's box sends keys.
    SmScreen *question_window = in_window && !pi_control_installed() ? sm_cur_screen : nullptr;
    int answer = 0;
    while (answer == 0) {
        const bool window_current = question_window && sm_cur_screen == question_window;
        answer = answer_of(window_current ? sm_input(0) : sm_getkey());
    }

    msg_set_in_error(0);
    if (pi_control_installed()) {
        if (was_busy)
            sm_delay_cursor(kTemporaryBusy);
        pi_control(PI_CTL_MSGBOX_END, 0, nullptr);
    } else if (in_window) {
        msg_window_close();
        sm_flush();
    }
    if (!in_window) {
        // A timer's function may have closed the window meanwhile.
        if (screen && window_on_stack(window)) {
            screen->cursor_row = static_cast<unsigned char>(kept_row);
            screen->flags = (screen->flags & ~SCR_HIDDEN) | kept_hidden;
        }
        sm_cursor_park(-1, 0);
        sm_statline_enable(redraw);
        sm_msgline_clear();
    }
    if (saved_mouse >= 0)
        sm_keyoption(MOUS, 0, saved_mouse);
    return answer;
}

} // extern "C"
