// The status text line. The text buffer always holds SM_STATLINE_SIZE - 1 characters ended by
// a NUL, blanks past the display width, so any reader may take the display width of characters
// from it without a length check. Redraws are requested, not performed: the display takes the
// request when it next brings the screen up to date.
#include "manager/messages/status_line.h"

#include <cstring>

#include "manager/display/sm_display.h"

namespace {

constexpr unsigned int kDefaultAttr = 7;

struct StatusLine {
    char text[SM_STATLINE_SIZE];
    unsigned int attrs[SM_STATLINE_SIZE];
    int redraw_pending;
    StatusLine() { reset(); }
    void reset()
    {
        std::memset(text, ' ', SM_STATLINE_SIZE - 1);
        text[SM_STATLINE_SIZE - 1] = '\0';
        for (unsigned int &attr : attrs)
            attr = kDefaultAttr;
        redraw_pending = 0;
    }
};

StatusLine &status_line()
{
    static StatusLine line;
    return line;
}

} // namespace

int sm_statline_width(void)
{
    int columns = sm_display_cols();
    if (columns < 0)
        return 0;
    return columns < SM_STATLINE_SIZE - 1 ? columns : SM_STATLINE_SIZE - 1;
}

const char *sm_statline_line(void) { return status_line().text; }

void sm_statline_set_text(const char *text)
{
    StatusLine &line = status_line();
    size_t width = static_cast<size_t>(sm_statline_width());
    size_t length = text ? strnlen(text, width) : 0;
    std::memcpy(line.text, text ? text : "", length);
    std::memset(line.text + length, ' ', SM_STATLINE_SIZE - 1 - length);
    line.redraw_pending = 1;
}

unsigned int *sm_statline_attrs(void) { return status_line().attrs; }

int sm_statline_take_redraw(void)
{
    int pending = status_line().redraw_pending;
    status_line().redraw_pending = 0;
    return pending;
}

void sm_statline_reset(void) { status_line().reset(); }
