// The refresh of the character display where the status line is shown among the window lines
// (SMSGPOS): spans, rectangle clears and the mouse support's notices use device rows, and the
// terminal's last cell is kept whichever line is shown there. Also the window cursor on a
// scale, and the status line's requests to a presentation driver.
#include "tests/manager/display_support.h"

#include <algorithm>

#include "foundation/hooks/hooks_internal.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/term_charset.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_install.h"

using display_test::DisplayFixture;
using display_test::Span;
using display_test::spans;

namespace {

// 12 window lines and a status line of 40 columns; no right to write the last cell.
const char kTerminal[] = "lines = bytes: 13\n"
                         "columns = bytes: 40\n"
                         "attributes = bytes: 0x17 0xff 7 5 4 1 2 0 0 8 7 0 0\n"
                         "colours = bytes: 1 5 3 7 2 6 4 8\n"
                         "clear_rect = \\e[%+1;%+2H\\e[%3X\n";

struct Rows : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        ASSERT_EQ(display_test::load_video(kTerminal), 0);
        plain("form", 12, 40);
        ASSERT_EQ(sm_r_form("form"), 0);
        sm_flush();
        spans().clear();
    }
    void TearDown() override
    {
        sm_install_one(SM_HOOK_STATUS_LINE, nullptr);
        DisplayFixture::TearDown();
        sm_video_file_forget();
        sm_term_charset_init();
    }
};

std::vector<PiTermRect> &rects()
{
    static std::vector<PiTermRect> list;
    return list;
}

int record_rects(int code, long argument, void *data)
{
    if (code == PI_IO_TERMINAL && argument == PI_VCAP_CLEAR_RECT && data)
        rects().push_back(*static_cast<const PiTermRect *>(data));
    return display_test::record_spans(code, argument, data);
}

std::vector<std::vector<int>> &spans_heard()
{
    static std::vector<std::vector<int>> heard;
    return heard;
}

int hear_spans(int code, void *data)
{
    if (code == 8 && data) {
        const int *cells = static_cast<const int *>(data);
        spans_heard().push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return 0;
}

} // namespace

TEST_F(Rows, TheTerminalsLastCellIsNeverWritten)
{
    struct Case {
        int position; // SMSGPOS
        int line;     // display line marked
        int device;   // its device row
        int end;      // column after the last cell written
    };
    const Case cases[] = {
        {0, 11, 11, 40},  // a window line above the status line
        {0, 12, 12, 39},  // the status line at the bottom
        {1, 11, 12, 39},  // the status line on top: the last window line is at the bottom
        {1, 12, 0, 40},
        {6, 11, 12, 39},
    };
    sm_msg_bottom(std::string(40, 's').c_str(), 7);
    auto end_written = [](int position, int line, int device) {
        sm_option(SMSGPOS, position);
        spans().clear();
        sm_dirty_rect(line, 0, line, 39);
        sm_flush();
        int end = -1;
        for (const Span &span : spans())
            if (span.row == device)
                end = std::max(end, span.column + static_cast<int>(span.text.size()));
        return end;
    };
    for (const Case &c : cases)
        EXPECT_EQ(end_written(c.position, c.line, c.device), c.end) << "SMSGPOS " << c.position << " line " << c.line;
    // A status line of its own lies outside the screen: the last window line is the last line.
    ASSERT_EQ(display_test::load_video("lines = bytes: 12\ncolumns = bytes: 40\nstatus_line = \\e7\n"), 0);
    ASSERT_EQ(sm_display_status_line(), 12);
    EXPECT_EQ(end_written(0, 11, 11), 39);
    EXPECT_EQ(end_written(0, 12, 12), 40);
}

TEST_F(Rows, RectangleClearsSkipTheStatusLinesDeviceRow)
{
    struct Case {
        int position;
        std::vector<std::pair<int, int>> sent; // device row, row count
    };
    const Case cases[] = {
        {0, {{2, 5}}},
        {5, {{2, 2}, {5, 3}}}, // display lines 4..6 are shown on device rows 5..7
        {3, {{3, 5}}},         // the status line above the rectangle: it is moved down whole
        {8, {{2, 5}}},
    };
    pi_set_io_hook(record_rects);
    for (const Case &c : cases) {
        sm_option(SMSGPOS, c.position);
        rects().clear();
        ASSERT_EQ(sm_term_clear_rect(2, 0, 5, 40, 0x0107), 0);
        std::vector<std::pair<int, int>> sent;
        for (const PiTermRect &rect : rects()) {
            sent.emplace_back(rect.row, rect.rows);
            EXPECT_EQ(rect.columns, 40);
        }
        EXPECT_EQ(sent, c.sent) << "SMSGPOS " << c.position;
    }
}

TEST_F(Rows, TheMouseHearsOfSpansByDeviceRow)
{
    SmMouseNotify previous = sm_install_mouse_notify(hear_spans);
    sm_option(SMSGPOS, 1);
    spans_heard().clear();
    sm_dirty_span(5, 10, 4);
    sm_flush();
    EXPECT_EQ(spans_heard(), (std::vector<std::vector<int>>{{6, 10, 6, 13}}));
    sm_install_mouse_notify(previous);
}

TEST_F(DisplayFixture, TheCursorOfAScaleIsOnItsMarker)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    SmWidget *horizontal = widget_new(s, 1, 1, 3, 5, 0, 0, 10, WT_HORIZONTAL_SCALE);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_EQ(edit_set_str(horizontal, RANGEL, "0"), 0);
    ASSERT_EQ(edit_set_str(horizontal, RANGEH, "100"), 0);
    SmWidget *vertical = widget_new(s, 2, 1, 2, 30, 0, 0, 3, WT_VERTICAL_SCALE);
    ASSERT_NE(vertical, nullptr);
    unsigned char record[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 8}; // eight rows
    ASSERT_EQ(edit_set(vertical, 14, record, 10), 0);
    ASSERT_EQ(edit_set_str(vertical, RANGEL, "0"), 0);
    ASSERT_EQ(edit_set_str(vertical, RANGEH, "100"), 0);
    register_screen("scales", s);
    ASSERT_EQ(sm_r_form("scales"), 0);
    SmScreen *w = sm_cur_screen;
    for (int i = 0; i < w->element_count; i++) {
        SmElement *e = w->elements[i];
        SCOPED_TRACE(e->widget->type);
        for (long value : {0L, 50L, 100L}) {
            ASSERT_EQ(scale_put_value(e, value), 0);
            w->current_element = e;
            w->flags |= SCR_RECOMPUTE_CURSOR;
            sm_win_cursor_update(w);
            const int position = scale_value_pos(e);
            if (e->widget->type == WT_HORIZONTAL_SCALE) {
                EXPECT_EQ(w->cursor_row, e->row) << value;
                EXPECT_EQ(w->cursor_col, e->col + position) << value;
            } else {
                EXPECT_EQ(w->cursor_row, e->row + position) << value;
                EXPECT_EQ(w->cursor_col, e->col) << value;
            }
        }
    }
}

namespace {

std::vector<long> &requests()
{
    static std::vector<long> list;
    return list;
}

int record_requests(int request, long, void *)
{
    requests().push_back(request);
    return 0;
}

int status_answer;
int status_function() { return status_answer; }

} // namespace

TEST_F(Rows, WithADriverTheStatusLineIsRequestedAfterTheStatusFunction)
{
    struct Case {
        const char *what;
        bool installed;
        int answer;
        std::vector<long> sent;
    };
    const Case cases[] = {
        {"no status-line function", false, 0, {1025}},
        {"the function leaves the line to the driver", true, 0, {1024, 1025}},
        {"the function keeps the line", true, 1, {}},
    };
    pi_set_control_hook(record_requests);
    const int status = sm_display_status_line();
    for (const Case &c : cases) {
        sm_install_one(SM_HOOK_STATUS_LINE, c.installed ? SM_FUNC(status_function) : nullptr);
        status_answer = c.answer;
        for (bool dirty : {true, false}) { // the driver is asked whatever the line's marks
            if (dirty)
                sm_dirty_span(status, 0, 5);
            requests().clear();
            sm_line_refresh(status);
            EXPECT_EQ(requests(), c.sent) << c.what << (dirty ? ", dirty" : ", clean");
            EXPECT_EQ(sm_line_is_dirty(status), 0) << c.what;
        }
    }
    // Window lines are the driver's own: refreshing one asks for nothing and cleans it.
    sm_dirty_span(3, 0, 5);
    requests().clear();
    sm_line_refresh(3);
    EXPECT_EQ(requests(), std::vector<long>{});
    pi_set_control_hook(nullptr);
    EXPECT_EQ(sm_line_is_dirty(3), 0);
}
