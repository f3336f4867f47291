// The cursor-position display (sm_c_vis): the cursor's row and column, "%3d,%3d" counted from
// 1, in the last columns of the status line. It runs as the key time-out function, with the
// period the video file gives in its entry 36, and rewrites itself whenever the status line is
// rebuilt (the status-line function). The time-out function installed before is put back when
// the display goes off. A terminal whose video file has no period shows nothing; so does a
// presentation driver, which shows the cursor itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_io.h"
#include "vnt/sm_install.h"

namespace {

constexpr int kWidth = 7;
constexpr int kNormalAttr = 7;

char shown_text[kWidth + 1] = "000,000";
int shown_row = -1, shown_col = -1;
bool rewriting;
bool saved_valid;
FuncEntry saved_timeout;

int period_of_video_file()
{
    int length = sm_video_string_length(PI_VCAP_CURSOR_VIS);
    if (length <= 0)
        return 0;
    char digits[16] = "";
    std::memcpy(digits, sm_video_string(PI_VCAP_CURSOR_VIS), static_cast<size_t>(length < 15 ? length : 15));
    int period = std::atoi(digits);
    return period > 0 && period < 256 ? period : 0;
}

void put_text(const char *text)
{
    const int column = sm_display_cols() - 8;
    if (column < 0)
        return;
    char cells[kWidth + 1];
    std::snprintf(cells, sizeof cells, "%-7s", text);
    sm_msgline_put(cells, column, column + kWidth, kNormalAttr, 1);
}

// Key time-out function: shows the position when it changed.
int update_position(void)
{
    SmScreen *w = sm_cur_screen;
    if (!w)
        return 0;
    w->flags |= SCR_RECOMPUTE_CURSOR;
    sm_win_cursor_update(w);
    if (w->cursor_row == shown_row && w->cursor_col == shown_col)
        return 0;
    shown_row = w->cursor_row;
    shown_col = w->cursor_col;
    char text[32];
    std::snprintf(text, sizeof text, "%3u,%3u", static_cast<unsigned>(shown_row + 1) % 1000u,
                  static_cast<unsigned>(shown_col + 1) % 1000u);
    std::memcpy(shown_text, text, kWidth);
    shown_text[kWidth] = '\0';
    put_text(shown_text);
    sm_m_flush();
    return 0;
}

// Status-line function: the text again after the line was rebuilt.
int rewrite_position(void)
{
    if (rewriting)
        return 0;
    rewriting = true;
    put_text(shown_text);
    sm_msgline_show();
    rewriting = false;
    return 0;
}

void install(int type, SmFunc function, int period)
{
    FuncEntry entry{nullptr, function, SM_LANG_C, static_cast<unsigned char>(period), 0, 0};
    int count = 1;
    sm_install(type, &entry, &count);
}

} // namespace

extern "C" int sm_c_vis(int on)
{
    int count = -1;
    if (on) {
        if (sm_cursor_display_on())
            return 0;
        const int period = period_of_video_file();
        if (period == 0)
            return 0;
        FuncEntry *previous = sm_install(SM_HOOK_TIMEOUT, nullptr, &count);
        saved_valid = previous != nullptr;
        if (previous)
            saved_timeout = *previous;
        install(SM_HOOK_TIMEOUT, SM_FUNC(update_position), period);
        install(SM_HOOK_STATUS_LINE, SM_FUNC(rewrite_position), 0);
        sm_cursor_display_set(1);
        shown_row = shown_col = -1;
        update_position();
        return 0;
    }
    if (!sm_cursor_display_on())
        return 0;
    count = 0;
    sm_install(SM_HOOK_STATUS_LINE, nullptr, &count);
    count = 0;
    sm_install(SM_HOOK_TIMEOUT, nullptr, &count);
    put_text("");
    sm_cursor_display_set(0);
    if (saved_valid) {
        count = 1;
        sm_install(SM_HOOK_TIMEOUT, &saved_timeout, &count);
        saved_valid = false;
    }
    sm_m_flush();
    return 0;
}
