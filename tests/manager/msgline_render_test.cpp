// Texts on the message line pass through the line formatter: attribute changes, key labels
// that answer a click with their key, tabs; status texts break at a word.
#include <gtest/gtest.h>

#include <string>

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "manager/term/keysets.h"
#include "manager/term/sm_keys.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"

namespace {

int soft_key_lists;
int count_notifications(int, void *)
{
    soft_key_lists++;
    return 0;
}

class MessageLineTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm_display_set_size(24, 80);
        sm_msgline_reset();
        sm_keyset_free_all();
        KeySet *set = sm_keyset_push(nullptr);
        sm_keyset_add(set, "\x1b[1~", XMIT, "Send");
        previous_notify = sm_install_mouse_notify(count_notifications);
    }
    void TearDown() override
    {
        sm_install_mouse_notify(previous_notify);
        sm_keyset_free_all();
        sm_option_reset_defaults();
        sm_msgline_reset();
    }
    SmMouseNotify previous_notify = nullptr;
};

TEST_F(MessageLineTexts, AttributeChangesAndKeyLabelsAreLaidAndTheLabelAnswersAClick)
{
    sm_d_msg_line("Press %A0070%KXMIT;%A0007 to file", 7);
    EXPECT_EQ(sm_msgline_shown_text(), "Press Send to file");
    for (int column : {0, 5, 10, 17})
        EXPECT_EQ(sm_msgline_shown_attr(column), 7) << column;
    for (int column = 6; column < 10; column++) {
        EXPECT_EQ(sm_msgline_shown_attr(column), 0x70) << column;
        EXPECT_EQ(sm_statline_key_at(column), XMIT) << column;
    }
    for (int column : {0, 5, 10, 40})
        EXPECT_EQ(sm_statline_key_at(column), MOUS) << column;
    EXPECT_GT(soft_key_lists, 0);
    sm_d_msg_line("", 7);
}

TEST_F(MessageLineTexts, TheFormatterAnswersWhatWasLeftOver)
{
    struct Case {
        const char *text;
        int first, last;
        std::string laid;
        int answer;
    };
    const Case cases[] = {
        {"100%% done", 0, 20, "100% done", 9},
        {"exactly10!", 0, 10, "exactly10!", 10},
        {"eleven char", 0, 10, "eleven cha", 10 | SM_MSGLINE_LEFT_OVER},
        {"one%Ntwo", 0, 20, "one", 4 | SM_MSGLINE_LEFT_OVER | SM_MSGLINE_HARD_BREAK},
        {"a\tb", 0, 20, "a    b", 6},
        {"%B%Bbell", 0, 20, "bell", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        sm_msgline_blank();
        EXPECT_EQ(sm_msgline_put(c.text, c.first, c.last, 7, 0), c.answer);
        std::string line = sm_statline_line();
        EXPECT_EQ(line.substr(0, c.laid.size()), c.laid);
        EXPECT_EQ(line.substr(c.laid.size(), 30 - c.laid.size()), std::string(30 - c.laid.size(), ' '));
    }
}

} // namespace
