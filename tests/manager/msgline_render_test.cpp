// Texts on the message line pass through the line formatter: attribute changes, key labels
// that answer a click with their key, tabs; status texts break at a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "manager/term/keysets.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_attrs.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"

namespace {

// Texts are written to an 80-column message line and read back column by column as characters,
// attributes and click keys. The fixture defines one key, labelled Send, so that a label in a text
// has something to expand to, and the counter here is raised by the mouse notification hook. One
// test goes through sm_d_msg_line; the others blank the line and call the formatter directly with
// a column range, so what they read back is what the formatter laid.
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
        // The hook found here is kept because TearDown has to put it back for whatever runs next.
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
    // "Press " takes columns 0-5, the label 6-9 and " to file" 10-17. %A0070 switches to 0x70 just
    // before the label and %A0007 returns to 7 after it.
    sm_d_msg_line("Press %A0070%KXMIT;%A0007 to file", 7);
    EXPECT_EQ(sm_msgline_shown_text(), "Press Send to file");
    for (int column : {0, 5, 10, 17})
        EXPECT_EQ(sm_msgline_shown_attr(column), 7) << column;
    for (int column = 6; column < 10; column++) {
        EXPECT_EQ(sm_msgline_shown_attr(column), 0x70) << column;
        EXPECT_EQ(sm_statline_key_at(column), XMIT) << column;
    }
    // Column 40 lies beyond the text and answers like plain text does: MOUS, no key of its own.
    for (int column : {0, 5, 10, 40})
        EXPECT_EQ(sm_statline_key_at(column), MOUS) << column;
    EXPECT_GT(soft_key_lists, 0);
    sm_d_msg_line("", 7);
}

TEST_F(MessageLineTexts, TheFormatterAnswersWhatWasLeftOver)
{
    struct Case {
        const char *text;
        // `last` is exclusive: ten characters fit 0 to 10 exactly, an eleventh is left over.
        int first, last;
        std::string laid;
        // The column after the laid text, with flags or-ed in. A hard break counts one column
        // more: "one" fills 0-2 and answers 4.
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

std::vector<unsigned int> attributes(int first, int end)
{
    std::vector<unsigned int> out;
    for (int column = first; column < end; column++)
        out.push_back(sm_statline_attrs()[column]);
    return out;
}

TEST_F(MessageLineTexts, BlanksTakeTheMessageLinesBackgroundAndDisplayAttributesTheVideoBits)
{
    // 0x8412 contributes 0x8400; with the 7 in the low bits the blanks become 0x8407.
    sm_option(SMSGBKATT, 0x8412); // only its background bits count
    sm_msgline_blank();
    // An empty text answers its first column although columns 5-7 are filled with blanks; 4 and 8
    // must stay untouched.
    EXPECT_EQ(sm_statline_render("", 5, 8, 0x70, 0), 5);
    EXPECT_EQ(attributes(4, 9), (std::vector<unsigned int>{7, 0x8407, 0x8407, 0x8407, 7}));

    struct Case {
        const char *what;
        const char *text;
        int attribute, display;
        // Zero lets every bit through. With 0x8787, 0x27 loses its 0x20 and becomes 0x07, while
        // 0x8407 passes whole.
        int first_word;
        std::vector<unsigned int> laid; // columns 0-3
    };
    const Case cases[] = {
        {"no attribute: the blank one", "ab", 0, 1, 0, {0x8407, 0x8407, 0x8407, 0x8407}},
        {"no video settings: every bit", "%A0027ab", 7, 1, 0, {0x27, 0x27, 0x8407, 0x8407}},
        {"the video settings' bits only", "%A0027ab", 7, 1, 0x8787, {0x07, 0x07, 0x8407, 0x8407}},
        {"not for the display: the attribute bits as given", "%A0027ab", 7, 0, 0x8787, {0x27, 0x27, 7, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_term_attr_set_words(c.first_word, 0);
        sm_msgline_blank();
        sm_statline_render(c.text, 0, 4, c.attribute, c.display);
        EXPECT_EQ(std::string(sm_statline_line()).substr(0, 2), "ab");
        EXPECT_EQ(attributes(0, 4), c.laid);
    }
    sm_term_attr_set_words(0, 0);
}

TEST_F(MessageLineTexts, ANullTextGoesOnWithWhatThePreviousOneLeft)
{
    sm_msgline_blank();
    EXPECT_EQ(sm_statline_render(nullptr, 0, 10, 7, 0), 0); // nothing to go on with
    EXPECT_EQ(sm_statline_render("first %A0070part and the rest", 0, 10, 7, 0), 10 | SM_MSGLINE_LEFT_OVER);
    // Picks up after "first part": " and the r" fills 20-29 and "est" is still waiting.
    EXPECT_EQ(sm_statline_render(nullptr, 20, 30, 7, 0), 30 | SM_MSGLINE_LEFT_OVER);
    // This text fits, so nothing is left over, and it also discards the waiting "est"; the next
    // null call therefore answers its first column, 50.
    EXPECT_EQ(sm_statline_render("other", 40, 45, 7, 0), 45); // another text meanwhile
    EXPECT_EQ(sm_statline_render(nullptr, 50, 60, 7, 0), 50);
    std::string line = sm_statline_line();
    EXPECT_EQ(line.substr(0, 10), "first part");
    EXPECT_EQ(line.substr(20, 10), " and the r");
    // The continuing call passed 7, yet the 0x70 set in the first piece carries over.
    EXPECT_EQ(sm_statline_attrs()[21], 0x70u); // the attribute the text had reached
    EXPECT_EQ(line.substr(40, 5), "other");
    EXPECT_EQ(line.substr(50, 10), std::string(10, ' '));
}

} // namespace
