// The message put on the message line by the program (sm_d_msg_line) and the yes/no question
// asked there (sm_query_msg). The pending message is the first source the message line shows;
// the question takes the line over while it waits for an answer and gives it back afterwards.
#include <cstdint>
#include <string>

#include "foundation/messages/yes_no_decimal.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "screen/objects/sm_screen.h"

namespace {

constexpr int kYesAnswer = 121;
constexpr int kNoAnswer = 110;
constexpr int kLeaveKey = 32766;

bool has_pending;
std::string pending_text;
int pending_attribute;
long pending_serial;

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
    pending_serial++;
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
    int redraw = sm_statline_enable(0);
    int attribute = sm_option(QMSGATT, 0xffff);
    const int end = sm_msg_bottom(text ? text : "", attribute > 0 ? attribute : 7);
    sm_msgline_show();
    // The cursor leaves the field while the question waits: parked after the question when
    // the line has room for it, else hidden.
    SmScreen *screen = sm_cur_screen;
    int kept_row = 0, window = -1;
    std::uint32_t kept_hidden = 0;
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
    int answer = 0;
    while (answer == 0)
        answer = answer_of(sm_getkey());
    // A timer's function may have closed the window meanwhile.
    if (screen && window_on_stack(window)) {
        screen->cursor_row = static_cast<unsigned char>(kept_row);
        screen->flags = (screen->flags & ~SCR_HIDDEN) | kept_hidden;
    }
    sm_cursor_park(-1, 0);
    sm_statline_enable(redraw);
    sm_statline_refresh();
    return answer;
}

} // extern "C"
