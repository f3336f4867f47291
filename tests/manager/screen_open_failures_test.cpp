// Screen files that cannot be opened: what the opener answers, which message the user sees, and
// the windows already open staying as they were.
#include "tests/manager/display_support.h"

#include "manager/windows/window_open.h"
#include "vnt/sm_messages.h"

#include <string>
#include <vector>

using display_test::DisplayFixture;
using display_test::screen_image;

namespace {

// Filled by record_message in the order the messages come. SetUp empties it, and the tests empty
// it again just before the call they measure, so a comparison sees that call's messages only.
std::vector<std::string> shown;

int record_message(const char *text, int)
{
    shown.emplace_back(text ? text : "");
    return 1;
}

// Builds the text expected in shown: message(SM_FRMDATA, "broken") gives the library's text for
// that number followed by " (broken)". A number without a text leaves just the name part.
std::string message(int number, const char *name)
{
    const char *text = sm_msg_get(number);
    return std::string(text ? text : "") + " (" + name + ")";
}

struct OpenFailures : DisplayFixture {
    SmMsgErrorHook previous = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        shown.clear();
        previous = sm_set_msg_hook(record_message);
    }
    void TearDown() override
    {
        sm_set_msg_hook(previous);
        DisplayFixture::TearDown();
    }
    static int open(const std::string &bytes, int row, int column)
    {
        // The bytes are read in place of a disk file, and the name passed to the opener, "broken",
        // is the one the expected messages carry.
        KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
        int result = sm_window_from_file(file, row, column, "broken");
        kw_close(file, 0);
        return result;
    }
    // A good file with one field, then a record of the given type and body put before its end.
    static std::string with_record(int type, const std::string &body)
    {
        SmScreen *s = screen_new(nullptr, 5, 20);
        s->default_attr = 7;
        screen_elements_reserve(s, 1);
        widget_new(s, 1, 1, 1, 1, 1, 0, 6, 0);
        std::string bytes = screen_image(s);
        screen_free(s);
        // The new record has to come before the end record, so the six end bytes are cut off here
        // and put back after the body.
        bytes.resize(bytes.size() - 6); // the end record
        // The length in a record counts its own six-byte head: a body of 8 bytes gives 14, stored
        // high byte first as 0x00 0x0e.
        long length = static_cast<long>(body.size()) + 6;
        bytes += {static_cast<char>(type), 0, static_cast<char>(length >> 8),
                  static_cast<char>(length & 0xff), 0, 1};
        bytes += body;
        // The explicit size keeps the zero bytes, at which a plain literal would end.
        bytes += std::string("\xff\0\0\x06\0\0", 6);
        return bytes;
    }
};

TEST_F(OpenFailures, FailuresAnswerTheirCodeShowTheirMessageAndLeaveTheWindows)
{
    SmScreen *base = screen_new(nullptr, 10, 40);
    base->default_attr = 7;
    register_screen("base", base);
    SmScreen *over = screen_new(nullptr, 4, 20);
    over->default_attr = 7;
    register_screen("over", over);

    SmScreen *good = screen_new(nullptr, 5, 20);
    good->default_attr = 7;
    const std::string image = screen_image(good);
    screen_free(good);
    std::string foreign = image;
    foreign[1] = 'X';
    std::string other_kind = image;
    other_kind[8] = KW_KIND_KEYS;
    const std::string group_past_table = with_record(16, std::string("\0\x07\0\x01\0\0\x05\0", 8));
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x24a"
    // would be read as one escape.
    const std::string bad_edits = with_record(30, std::string("\x09\x24" "a\0", 4));
    // A field record before any screen record: nothing was read that a window could show.
    std::string no_screen = image.substr(0, 12) + image.substr(image.size() - 6);
    // The record goes in after the first 12 bytes of the file. It is 22 bytes long, as its own
    // length bytes say (0x00 0x16).
    no_screen.insert(12, std::string("\x0b\0\0\x16\0\x01\0\x10\x01\0\0\x01\x01\0\x07\x04\0\0\0\0\x01\0", 22));

    struct Case {
        const char *what;
        std::string bytes;
        int row;
        int result;
        std::vector<std::string> messages;
    };
    // A row of 2 asks for a window and -1 for a form. The same damaged bytes answer differently
    // for the two, -3 and -1, while the message stays the same.
    const Case cases[] = {
        {"a header cut short", image.substr(0, 8), 2, -1, {}},
        {"a foreign tag", foreign, 2, -1, {}},
        {"another kind of file", other_kind, 2, -1, {}},
        {"a damaged record over a window", group_past_table, 2, -3, {message(SM_FRMDATA, "broken")}},
        {"a damaged record as a form", group_past_table, -1, -1, {message(SM_FRMDATA, "broken")}},
        // An edit list that cannot be read is damage too, not memory (it answers as memory).
        {"a bad edit list over a window", bad_edits, 2, -3, {message(SM_FRMDATA, "broken")}},
        {"a bad edit list as a form", bad_edits, -1, -5, {message(SM_FRMDATA, "broken")}},
        {"a record before the screen record", no_screen, 2, -1, {message(SM_FRMDATA, "broken")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from no windows, so that after the next two calls "over" is on top with "base"
        // directly below it.
        while (sm_top_window)
            sm_close_screen();
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("over", 3, 3), 0);
        SmScreen *top = sm_top_window;
        SmScreen *below = top->below;
        shown.clear();
        EXPECT_EQ(open(c.bytes, c.row, 2), c.result);
        EXPECT_EQ(shown, c.messages);
        // The pointers are compared, not the contents: the same two windows must still be stacked
        // in the same order, also when a form was asked for.
        EXPECT_EQ(sm_top_window, top);
        EXPECT_EQ(sm_top_window->below, below);
        EXPECT_EQ(sm_cur_screen, top);
    }
    while (sm_top_window)
        sm_close_screen();
}

// The message of each failure code, the name being opened after it; -6 answers as -5.
TEST_F(OpenFailures, EachCodeHasItsMessage)
{
    // Codes -6 and -5 share the answer -5 but not the message: -6 reports damaged data and -5
    // memory.
    const struct {
        int code, message, answer;
    } cases[] = {{-1, SM_FRMDATA, -1}, {-2, 32782, -2}, {-4, 32783, -4}, {-7, 32843, -7},
                 {-6, SM_FRMDATA, -5}, {-5, SM_MALLOC, -5}, {-9, SM_MALLOC, -9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        shown.clear();
        EXPECT_EQ(screen_open_message(c.code), c.answer);
        EXPECT_EQ(shown.size(), 1u);
        if (!shown.empty()) {
            const char *text = sm_msg_get(c.message);
            // Searching backwards from position 0 finds the text only at the very start, so this
            // is a prefix test and whatever follows is left open.
            EXPECT_EQ(shown[0].rfind(text ? text : "", 0), 0u) << shown[0];
        }
    }
}

} // namespace
