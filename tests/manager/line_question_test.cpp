// A yes/no question on the message line, asked over the sample form: while it waits for the
// answer the terminal cursor leaves the field, parked after the question or hidden when the
// question fills the line, and the field has it back afterwards.
#include "tests/manager/qel_support.h"

#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "vnt/pi_io.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"

using qel_test::QelFixture;

namespace {

using Events = std::vector<std::string>;

// What the terminal had been told when the answer's key was read.
Events at_key;
int note_events(int key)
{
    at_key = term_record_events();
    return key;
}

std::string last_move(const Events &events)
{
    const std::string move = "cap " + std::to_string(PI_VCAP_MOVE) + " ";
    std::string last;
    for (const std::string &event : events)
        if (event.rfind(move, 0) == 0)
            last = event.substr(move.size());
    return last;
}

bool hides_cursor(const Events &events)
{
    bool hidden = false;
    for (const std::string &event : events) {
        if (event == "cap " + std::to_string(PI_VCAP_CURSOR_OFF))
            hidden = true;
        if (event == "cap " + std::to_string(PI_VCAP_CURSOR_ON))
            hidden = false;
    }
    return hidden;
}

struct LineQuestion : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        FuncEntry change{"note_events", SM_FUNC(note_events), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_HOOK_KEY_CHANGE, &change, &count);
    }
};

TEST_F(LineQuestion, TheCursorWaitsAfterTheQuestionOrHidden)
{
    struct Case {
        const char *what;
        std::string question;
        bool parked;
    } cases[] = {
        {"a short question", "Delete the record?", true},
        {"a question as wide as the line", std::string(80, 'Q'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_r_form("vnmain"), 0);
        sm_flush();
        SmScreen *form = sm_cur_screen;
        ASSERT_NE(form->current_element, nullptr);
        const int row = form->cursor_row, column = form->cursor_col;
        const std::uint32_t hidden = form->flags & SCR_HIDDEN;
        term_record_events();
        press({"y"});
        EXPECT_EQ(sm_query_msg(c.question.c_str()), 'y');
        const Events asked = at_key;
        const std::string device_row = std::to_string(sm_row_to_device(sm_status_line_row()));
        if (c.parked) {
            EXPECT_EQ(last_move(asked), device_row + "," + std::to_string(c.question.size()));
            EXPECT_FALSE(hides_cursor(asked));
        } else {
            EXPECT_TRUE(hides_cursor(asked));
        }
        // The field has its cursor back.
        EXPECT_EQ(form->cursor_row, row);
        EXPECT_EQ(form->cursor_col, column);
        EXPECT_EQ(form->flags & SCR_HIDDEN, hidden);
        Events after = term_record_events(); // the answer's redraw, then the next key's
        press({"n"});
        sm_getkey();
        after.insert(after.end(), at_key.begin(), at_key.end());
        EXPECT_FALSE(hides_cursor(after));
        EXPECT_EQ(last_move(after), std::to_string(row + form->display_row_offset) + "," +
                                        std::to_string(column + form->display_col_offset));
        sm_close_screen();
    }
}

} // namespace
