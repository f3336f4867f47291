// Display of error and status messages: escapes, suppression, re-entry, the quiet prefix, the
// message box of the presentation layer, the message line and the acknowledgement wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/messages/msg_display.h"
#include "foundation/messages/msg_state.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"

namespace {

// The keyboard: keys handed out in order, each only to a caller that waits for it (a look
// without waiting finds nothing); every wait is recorded with the message line shown at that
// moment. An empty script answers 0 (for a wait without limit: input ended).
std::deque<int> script;
// The limit each wait was called with, as the library passes it: -1 for a wait without limit,
// otherwise the time-out of the message, so "%Mt(3)Msg" records 3.
std::vector<int> waits;
// Grows in step with waits and in_error_seen: entry i of all three describes the same wait. Its
// size therefore also tells how often a message asked for a key.
std::vector<std::string> lines_seen;
std::vector<int> in_error_seen;
// Lets a test act in the middle of a wait, while the message is still on the line. It stays set
// until cleared, so a callback meant for one wait sets it to null itself.
void (*on_key_request)();

int scripted_device(int wait)
{
    // A look without waiting must neither take a key nor leave a record. Scripted keys thus count
    // as typed after the message appeared, and discarding earlier typing cannot eat the script.
    if (wait == 0)
        return 0;
    waits.push_back(wait);
    lines_seen.push_back(sm_msgline_shown_text());
    in_error_seen.push_back(msg_in_error());
    // Runs after the recording and before a key is taken, so a wait started inside the callback
    // would be recorded behind this one and would take the next scripted key first.
    if (on_key_request)
        on_key_request();
    if (script.empty())
        return 0;
    int key = script.front();
    script.pop_front();
    return key;
}

// The presentation layer: records every control request and the message boxes asked for.
struct Box {
    int kind;
    char type_letter;
    std::string title;
    std::string text;
};
std::vector<int> requests;
std::vector<Box> boxes;
// The answer to PI_CTL_MSGBOX_DRIVER. With 0 the wrapped lines of a box arrive joined by blanks,
// with 1 they arrive separated by newlines.
int keep_breaks_answer;

// Notes every request before looking at its kind, so the order in requests is the order of the
// calls, including those that are merely answered with 0.
int recording_control(int request, long, void *data)
{
    requests.push_back(request);
    if (request == PI_CTL_MSGBOX_DRIVER)
        return keep_breaks_answer;
    if (request == PI_CTL_MSGBOX) {
        auto *record = static_cast<PiMessageBoxRecord *>(data);
        // A missing title arrives as null, from which no std::string may be built, so it is
        // recorded as "(none)". The text has no such check and must not be null.
        boxes.push_back({record->kind, static_cast<char>(record->type_letter),
                         record->title ? record->title : "(none)", record->text});
    }
    return 0;
}

std::vector<std::string> printed;
int capture_print(const char *text, int) { printed.emplace_back(text); return 0; }

// Asks for the prefix at each call instead of keeping it, so expected texts follow whatever
// msg_set_quiet_prefix has set. After a null is set there, a usable text must still come back.
std::string prefix() { return msg_quiet_prefix(); }

// The message state, options and hooks are shared by the whole test program, not held per test.
// The fixture therefore sets them before each test and puts them back afterwards.
class MessageDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        // Setting a hook returns the one it replaces, which TearDown restores. This is done here
        // and not in reset(), so a test may call reset() again without losing capture_print or the
        // saved hook.
        previous_print = sm_err_print_hook(capture_print);
    }
    void TearDown() override
    {
        sm_err_print_hook(previous_print);
        pi_set_control_hook(nullptr);
        sm_key_device(nullptr);
        sm_key_reset();
        // What the tests changed of the message state reaches later tests' messages.
        sm_isabort(0);
        sm_mouse_buttons_set(0);
        sm_display_suppress(0);
        sm_cursor_display_set(0);
        msg_set_suppressed(0);
        msg_set_in_error(0);
        msg_set_quiet_prefix(nullptr);
        sm_set_msg_hook(nullptr);
        sm_display_set_size(24, 80); // a narrow display breaks later tests' message lines
        sm_display_set_active(0);
        sm_install_forget_all();
        sm_option_reset_defaults();
    }
    // A fresh runtime with the display up, no presentation layer and the scripted keyboard.
    static void reset()
    {
        sm_option_reset_defaults();
        sm_install_forget_all();
        pi_set_control_hook(nullptr);
        sm_key_device(scripted_device);
        sm_key_reset();
        sm_isabort(0);
        sm_mouse_buttons_set(0);
        // Needed for messages to reach the message line or a box at all: with the display inactive
        // they go to the error output and wait for no key.
        sm_display_set_active(1);
        sm_display_set_size(24, 80);
        sm_display_suppress(0);
        sm_cursor_display_set(0);
        msg_set_suppressed(0);
        msg_set_in_error(0);
        msg_set_quiet_prefix(nullptr);
        sm_set_msg_hook(nullptr);
        sm_setbkstat("", 7);
        sm_bell_take(); // a bell an earlier test left pending would ring at this test's flush
        // The recordings are emptied after the library calls above, so nothing those calls might
        // cause is counted as the work of the test.
        script.clear();
        waits.clear();
        lines_seen.clear();
        in_error_seen.clear();
        on_key_request = nullptr;
        requests.clear();
        boxes.clear();
        keep_breaks_answer = 0;
        printed.clear();
    }
    SmErrPrintHook previous_print = nullptr;
};

// One text and what the parser must make of it. An ack_mode of -1 means no %Md or %Mu was given, 0
// stands for %Md and 1 for %Mu. A type_letter of 0 and a null title mean there was no %T. The
// timeout counts only when timed is set, line and column only when has_position is set.
struct EscapeCase {
    const char *text;
    bool bell;
    int ack_mode;
    bool timed;
    int timeout;
    char type_letter;
    const char *title;
    bool window;
    bool has_position;
    MsgPosition line;
    MsgPosition column;
    const char *rest;
};

TEST(MessageEscapes, TableOfCases)
{
    const MsgPosition none{0, false};
    // Escapes are read from the front until something is not recognised. A later one replaces an
    // earlier one: "%Md%MuX" ends with mode 1. A time-out without a number is 10, a single digit
    // may stand bare, and longer numbers need parentheses. A signed window position is relative,
    // so "%W( +2 , -3 )Hi" gives 2 and -3, both relative.
    const EscapeCase cases[] = {
        {"Plain text", false, -1, false, 0, 0, nullptr, false, false, none, none, "Plain text"},
        {"%BHi", true, -1, false, 0, 0, nullptr, false, false, none, none, "Hi"},
        {"%B", true, -1, false, 0, 0, nullptr, false, false, none, none, ""},
        {"%MdX", false, 0, false, 0, 0, nullptr, false, false, none, none, "X"},
        {"%Md%MuX", false, 1, false, 0, 0, nullptr, false, false, none, none, "X"},
        {"%MtX", false, -1, true, 10, 0, nullptr, false, false, none, none, "X"},
        {"%Mt5X", false, -1, true, 5, 0, nullptr, false, false, none, none, "X"},
        {"%Mt(25)X", false, -1, true, 25, 0, nullptr, false, false, none, none, "X"},
        {"%Mt", false, -1, true, 10, 0, nullptr, false, false, none, none, ""},
        // malformed escapes end the escapes and are shown as text
        {"%Mt(12345)X", false, -1, false, 0, 0, nullptr, false, false, none, none, "%Mt(12345)X"},
        {"%Mt(25", false, -1, false, 0, 0, nullptr, false, false, none, none, "%Mt(25"},
        {"%Mt(", false, -1, false, 0, 0, nullptr, false, false, none, none, "%Mt("},
        {"%Mt()", false, -1, false, 0, 0, nullptr, false, false, none, none, "%Mt()"},
        {"%MxY", false, -1, false, 0, 0, nullptr, false, false, none, none, "%MxY"},
        {"%M", false, -1, false, 0, 0, nullptr, false, false, none, none, "%M"},
        {"%TwHi", false, -1, false, 0, 'w', nullptr, false, false, none, none, "Hi"},
        {"%T(Title)Hi", false, -1, false, 0, ')', "(Title)", false, false, none, none, "Hi"},
        {"%T(Title", false, -1, false, 0, 0, nullptr, false, false, none, none, "%T(Title"},
        {"%T", false, -1, false, 0, 0, nullptr, false, false, none, none, "%T"},
        {"%W", false, -1, false, 0, 0, nullptr, true, false, none, none, ""},
        {"%W(5,10)Hi", false, -1, false, 0, 0, nullptr, true, true, {5, false}, {10, false}, "Hi"},
        {"%W( +2 , -3 )Hi", false, -1, false, 0, 0, nullptr, true, true, {2, true}, {-3, true}, "Hi"},
        {"%W(+2,Hi", false, -1, false, 0, 0, nullptr, false, false, none, none, "%W(+2,Hi"},
        {"%W(2)", false, -1, false, 0, 0, nullptr, false, false, none, none, "%W(2)"},
        {"%W(12345,1)", false, -1, false, 0, 0, nullptr, false, false, none, none, "%W(12345,1)"},
        {"%B%T(T)%Mt3%W(1,2)X", true, -1, true, 3, ')', "(T)", true, true, {1, false}, {2, false}, "X"},
        {"%%Hi", false, -1, false, 0, 0, nullptr, false, false, none, none, "%%Hi"},
        {"%NHi", false, -1, false, 0, 0, nullptr, false, false, none, none, "%NHi"},
        {"%", false, -1, false, 0, 0, nullptr, false, false, none, none, "%"},
        {"%B%", true, -1, false, 0, 0, nullptr, false, false, none, none, "%"},
    };
    for (const EscapeCase &c : cases) {
        SCOPED_TRACE(c.text);
        MsgEscapes e;
        msg_escapes_parse(c.text, &e);
        EXPECT_EQ(e.bell, c.bell);
        EXPECT_EQ(e.ack_mode, c.ack_mode);
        EXPECT_EQ(e.timed, c.timed);
        // Without a time-out escape the value of timeout is left open, so it is compared only for
        // timed rows. The position below is treated the same way.
        if (c.timed) {
            EXPECT_EQ(e.timeout, c.timeout);
        }
        EXPECT_EQ(e.type_letter, c.type_letter);
        // The title comes as a pointer with a length, so the string is built from both. The
        // parentheses belong to it: "%T(Title)Hi" gives the 7 characters "(Title)". A "-" stands
        // for null on both sides.
        EXPECT_EQ(e.title ? std::string(e.title, e.title_length) : std::string("-"),
                  c.title ? std::string(c.title) : std::string("-"));
        EXPECT_EQ(e.window, c.window);
        EXPECT_EQ(e.has_position, c.has_position);
        if (c.has_position) {
            EXPECT_EQ(e.line.value, c.line.value);
            EXPECT_EQ(e.line.relative, c.line.relative);
            EXPECT_EQ(e.column.value, c.column.value);
            EXPECT_EQ(e.column.relative, c.column.relative);
        }
        // The rest begins right after the last escape that was accepted. In "%B%" the bell is
        // taken and the single "%" remains; "%%" and "%N" are not leading escapes and stay in the
        // text for later handling.
        EXPECT_STREQ(e.text, c.rest);
    }
}

TEST(MessageEscapes, WindowFormTakesOnlyTheTypeEscape)
{
    MsgEscapes e;
    // The false argument limits parsing to %T, so "q" is taken as the type letter and "%B" stays
    // in the text without setting the bell.
    msg_escapes_parse("%Tq%BText", &e, false);
    EXPECT_EQ(e.type_letter, 'q');
    EXPECT_FALSE(e.bell);
    EXPECT_STREQ(e.text, "%BText");
}

// The error output answers with the hook's result, else with the last write's.
TEST_F(MessageDisplay, ErrorPrintAnswersWithTheHookOrTheWrite)
{
    sm_err_print_hook(+[](const char *, int) { return 42; });
    EXPECT_EQ(sm_err_print("text", 1), 42);
    sm_err_print_hook(nullptr);
    EXPECT_EQ(sm_err_print("", 0), 0);
    // The second argument changes which write is the last: with 0 it is the text itself, giving 3
    // for "abc", and with 1 a further write follows and its result of 1 is returned.
    EXPECT_EQ(sm_err_print("abc", 0), 3);
    EXPECT_EQ(sm_err_print("abc", 1), 1);
    sm_err_print_hook(capture_print);
}

TEST_F(MessageDisplay, SuppressedMessagesShowNothingAndTakeNoKey)
{
    pi_set_control_hook(recording_control);
    // The key would acknowledge a message if one were shown. Finding it still in the script at the
    // end proves that no wait took it.
    script = {' '};
    msg_set_suppressed(1);
    sm_emsg("Hello");
    sm_fquiet_err(SM_MALLOC, nullptr);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(script.size(), 1u);
}

TEST_F(MessageDisplay, MessageDuringMessageIsDropped)
{
    on_key_request = [] {
        // Cleared before the inner message is sent: if that message did wait for a key, the
        // callback would otherwise call itself again without end.
        on_key_request = nullptr;
        sm_emsg("Inner");
    };
    script = {' '};
    sm_emsg("Outer");
    ASSERT_EQ(lines_seen.size(), 1u);
    EXPECT_EQ(lines_seen[0], "Outer");
    EXPECT_EQ(in_error_seen[0], 1);
    EXPECT_EQ(msg_in_error(), 0);
    EXPECT_EQ(sm_msgline_shown_text(), ""); // the status line is redrawn afterwards
}

TEST_F(MessageDisplay, QuietMessagesShowThePrefixInItsOwnAttribute)
{
    sm_option(ER_KEYUSE, 1);
    // The first message gives 'x' back to the input and sm_getkey takes it, which leaves 'y' as
    // the acknowledgement key for the second message.
    script = {'x', 'y'};
    sm_qui_msg("Disk full");
    ASSERT_EQ(lines_seen.size(), 1u);
    EXPECT_EQ(lines_seen[0], prefix() + " Disk full");
    EXPECT_EQ(sm_getkey(), 'x'); // any-key mode pushed its key back to be processed as usual

    msg_set_quiet_prefix("Error:");
    sm_option(ER_KEYUSE, 0);
    sm_option(ER_ACK_KEY, 'y');
    sm_option(QUIETATT, 0x41);
    // The attributes have to be read during the wait, because the line is redrawn once the message
    // ends. "Error:" fills columns 0 to 5, so the blank is at 6 and the text starts at 7.
    on_key_request = [] {
        on_key_request = nullptr;
        EXPECT_EQ(sm_msgline_shown_attr(0), 32967); // the prefix in EMSGATT
        EXPECT_EQ(sm_msgline_shown_attr(6), 7);     // the blank after it
        EXPECT_EQ(sm_msgline_shown_attr(7), 0x41);  // the text in QUIETATT
    };
    // With a null text the message stored under the number is shown, which is why the expected
    // line is built with sm_msg_get.
    sm_fqui_msg(SM_MALLOC, nullptr);
    ASSERT_EQ(lines_seen.size(), 2u);
    EXPECT_EQ(lines_seen[1], std::string("Error: ") + sm_msg_get(SM_MALLOC));
}

TEST_F(MessageDisplay, PresentationHookGetsTheMessageBox)
{
    pi_set_control_hook(recording_control);
    script = {' ', ' ', ' '};
    sm_emsg("%T(Patient)Record locked");
    sm_fqui_msg(SM_MALLOC, nullptr);
    sm_femsg(-1, "%TwFirst%NSecond");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].kind, 0);
    EXPECT_EQ(boxes[0].type_letter, ')');
    EXPECT_EQ(boxes[0].title, "(none)"); // message 33148 is missing
    EXPECT_EQ(boxes[0].text, "(Patient)Record locked");
    // A quiet message without %T gets the type letter 'e'. The box text also begins with the
    // letter, as "wFirst" does below, and %N arrives there as a newline although
    // keep_breaks_answer is 0.
    EXPECT_EQ(boxes[1].type_letter, 'e');
    EXPECT_EQ(boxes[1].text, "e" + prefix() + " " + sm_msg_get(SM_MALLOC));
    EXPECT_EQ(boxes[2].type_letter, 'w');
    EXPECT_EQ(boxes[2].text, "wFirst\nSecond");
    // Each box, then the status line drawn again from its sources.
    EXPECT_EQ(requests,
              (std::vector<int>{1538, 1536, 1537, 1024, 1538, 1536, 1537, 1024, 1538, 1536, 1537, 1024}));
}

TEST_F(MessageDisplay, BoxLinesAreJoinedByBlanksUnlessThePresentationKeepsThem)
{
    pi_set_control_hook(recording_control);
    std::string words;
    for (int i = 0; i < 20; i++)
        words += "word" + std::to_string(i) + " ";
    // Words 0 to 9 take 6 characters each with their blank and words 10 to 19 take 7, which makes
    // 130, or 129 without the last blank.
    words.pop_back(); // about 130 characters: two lines of at most 78
    script = {' ', ' '};
    sm_emsg(words.c_str());
    keep_breaks_answer = 1;
    sm_emsg(words.c_str());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, words);
    std::string::size_type newline = boxes[1].text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_LE(newline, 78u);
    // Putting a blank in place of the first newline must give the original text, so there is
    // exactly one break and it replaced a blank without losing a character.
    EXPECT_EQ(boxes[1].text.substr(0, newline) + " " + boxes[1].text.substr(newline + 1), words);
}

TEST_F(MessageDisplay, LongTextsGoToTheBoxEvenWhenAnyKeyAcknowledges)
{
    pi_set_control_hook(recording_control);
    sm_option(ER_KEYUSE, 1);
    script = {'a', 'b'};
    // In any-key mode a text that fits the line is shown there even though a presentation layer is
    // present, and the key 'a' is given back to the input.
    sm_emsg("Short");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lines_seen.back(), "Short");
    // The line with the message, the end of the message, the line with its sources again.
    EXPECT_EQ(requests, (std::vector<int>{1024, 1537, 1024}));
    EXPECT_EQ(sm_getkey(), 'a');

    // 100 characters do not fit the 80 columns, so the box is used and any-key mode no longer
    // applies. With it, 'b' would have been given back and returned by sm_getkey; instead the
    // script is used up and sm_getkey reports ABORT.
    sm_emsg(std::string(100, 'L').c_str());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(sm_getkey(), ABORT); // the box waited for acknowledgement, 'b' did not end it
}

// One setting of options, the keys typed and the expected outcome. There is one entry in
// expected_waits for each key asked for. A next_key of ABORT means either that the script was used
// up or that an abort was kept for the caller.
struct AckCase {
    const char *name;
    bool presentation;
    int keyuse;
    int ack_key;
    const char *text;
    std::vector<int> keys;
    std::vector<int> expected_waits;
    long expected_bells;
    int next_key; // what the input gives after the message
};

TEST_F(MessageDisplay, AcknowledgementFollowsTheOptions)
{
    // In the first row 'x' rings once, the space acknowledges and 'y' is left for the caller. In
    // the ABORT row 'y' is still in the script, yet ABORT comes next, so the abort was kept. In
    // the time-out row with 3, 'x' ends the wait but is still delivered afterwards.
    const AckCase cases[] = {
        {"wrong key rings, space acknowledges", false, 0, ' ', "Msg", {'x', ' ', 'y'}, {-1, -1}, 1, 'y'},
        {"acknowledgement key option", false, 0, 'q', "Msg", {' ', 'q'}, {-1, -1}, 1, ABORT},
        {"abort ends the wait and stays pending", false, 0, ' ', "Msg", {ABORT, 'y'}, {-1}, 0, ABORT},
        {"close key ends the wait", false, 0, ' ', "Msg", {SM_KEY_CLOSE_PENDING}, {-1}, 0, ABORT},
        {"mouse key is ignored", false, 0, ' ', "Msg", {MOUS, ' '}, {-1, -1}, 0, ABORT},
        {"exit does not end a line message", false, 0, ' ', "Msg", {EXIT, ' '}, {-1, -1}, 1, ABORT},
        {"exit ends a box", true, 0, ' ', "Msg", {EXIT, 'y'}, {-1}, 0, 'y'},
        {"enter does not end a box (its OK sends the acknowledgement key)", true, 0, ' ', "Msg", {NL, ' ', 'y'}, {-1, -1}, 1, 'y'},
        {"enter does not end a line message", false, 0, ' ', "Msg", {NL, ' '}, {-1, -1}, 1, ABORT},
        {"any key acknowledges and acts", false, 1, ' ', "Msg", {'x'}, {-1}, 0, 'x'},
        {"%Md overrides any-key mode", false, 1, ' ', "%MdMsg", {'x', ' '}, {-1, -1}, 1, ABORT},
        {"%Mu overrides waiting", false, 0, ' ', "%MuMsg", {'x'}, {-1}, 0, 'x'},
        {"time-out waits without taking the key", false, 0, ' ', "%Mt(3)Msg", {'x'}, {3}, 0, 'x'},
        {"time-out passes", false, 0, ' ', "%Mt7Msg", {}, {7}, 0, ABORT},
    };
    for (const AckCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh start, since options, unread keys or a pending abort from the row
        // before would change its result. The control hook is set afterwards because reset()
        // removes it.
        reset();
        pi_set_control_hook(c.presentation ? recording_control : nullptr);
        sm_option(ER_SP_WIND, 0); // a wrong key only rings; the help it may show is tested below
        sm_option(ER_KEYUSE, c.keyuse);
        sm_option(ER_ACK_KEY, c.ack_key);
        int mouse_option = sm_keyoption(MOUS, 0, -1);
        script.assign(c.keys.begin(), c.keys.end());
        // The bell count is a running total, so only the difference over the message is
        // meaningful.
        long bells = sm_bell_count();
        sm_emsg(c.text);
        // Must be checked before sm_getkey below, which may itself wait on the scripted keyboard
        // and add an entry to waits.
        EXPECT_EQ(waits, c.expected_waits);
        EXPECT_EQ(sm_bell_count() - bells, c.expected_bells);
        EXPECT_EQ(sm_getkey(), c.next_key);
        // Waiting for acknowledgement must leave the key option of MOUS as the caller had it,
        // whichever way the wait ended.
        EXPECT_EQ(sm_keyoption(MOUS, 0, -1), mouse_option);
        EXPECT_EQ(sm_msgline_shown_text(), "");
    }
}

TEST_F(MessageDisplay, TheFirstWrongKeyShowsHowToGoOnAndLaterOnesRing)
{
    sm_msg_set(SM_SP1, "Press SPACE to continue,");
    sm_msg_set(SM_SP2, "or HELP for more information.");
    // No message window form is to be had: the help takes the message line.
    script = {'x', 'z', 'w', ' ', 'y'};
    long bells = sm_bell_count();
    sm_emsg("Msg");
    ASSERT_EQ(lines_seen.size(), 4u);
    EXPECT_EQ(lines_seen[0], "Msg");
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(lines_seen[static_cast<size_t>(i)], "Press SPACE to continue, or HELP for more information.");
    EXPECT_EQ(sm_bell_count() - bells, 2);
    EXPECT_EQ(sm_getkey(), 'y');
    EXPECT_EQ(sm_msgline_shown_text(), "");
    // The two texts set above are not undone by reset() or TearDown, so they are dropped here
    // before other tests read them.
    sm_msg_override_clear();
}

TEST_F(MessageDisplay, MouseAcknowledgesWhenTheSecondButtonFlagIsSet)
{
    // With no flag set the same key is ignored, as the mouse row of the acknowledgement table
    // shows. Here one wait is enough, and 'y' stays for the caller.
    sm_mouse_buttons_set(0x2);
    script = {MOUS, 'y'};
    sm_emsg("Msg");
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(sm_getkey(), 'y');
}

TEST_F(MessageDisplay, BellAloneOnlyRingsAtTheNextFlush)
{
    long bells = sm_bell_count();
    // Nothing is left to show once the escape is taken, so there is no wait. The bell is only
    // marked as pending until sm_m_flush rings it.
    sm_emsg("%B");
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(sm_bell_count(), bells);
    EXPECT_EQ(sm_bell_pending(), 1);
    sm_m_flush();
    EXPECT_EQ(sm_bell_count(), bells + 1);
}

TEST_F(MessageDisplay, PendingAbortShowsNothing)
{
    sm_isabort(1);
    script = {' '};
    sm_emsg("Msg");
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(msg_in_error(), 0);
    // sm_isabort returns the former state while setting the new one, so this line both checks that
    // the abort survived and clears it.
    EXPECT_EQ(sm_isabort(0), 1); // the abort stays pending for the control loop
}

TEST_F(MessageDisplay, TextsTooLongForTheLineAreCutWithoutAWindow)
{
    // At 20 columns the line holds "A message much longe". The cursor-position display later
    // leaves 13, which cuts the text to "A message muc".
    sm_display_set_size(24, 20);
    sm_option(ER_KEYUSE, 1);
    script = {'a', 'b'};
    sm_emsg("A message much longer than twenty columns");
    EXPECT_EQ(sm_getkey(), 'a'); // the key that took the message away does its own work
    sm_cursor_display_set(1); // the cursor-position display takes 7 columns
    sm_emsg("A message much longer than twenty columns");
    EXPECT_EQ(lines_seen, (std::vector<std::string>{"A message much longe", "A message muc"}));
}

// Every message drops what was typed before it was seen, also one that the next key takes away
// (acknowledgement mode 1): only keys typed after it reach it.
TEST_F(MessageDisplay, EveryMessageDropsTheKeysTypedBeforeIt)
{
    struct Case {
        const char *text;
        std::deque<int> keys;
        int next;
    } cases[] = {
        {"%MuOnly digits", {'x', 'y'}, 'x'}, // the key that takes it away does its own work
        {"Disk full", {' ', 'z'}, 'z'},      // the acknowledgement key is consumed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Assigned anew for each row, because the first row leaves 'y' unread.
        script = c.keys;
        // Stands for a key typed before the message. If the message did not discard it, sm_getkey
        // would return 'q' instead of the expected key.
        sm_ungetkey('q');
        sm_emsg(c.text);
        EXPECT_EQ(sm_getkey(), c.next);
    }
}

// Asking whether the application runs on the web leaves a caller's property error as it was.
TEST_F(MessageDisplay, AMessageKeepsTheLastPropertyError)
{
    // Causes a property error on purpose, by asking for an object that does not exist, so there is
    // a value that the message could overwrite.
    EXPECT_EQ(sm_prop_get_int(123456, PR_TITLE), PR_E_OBJID);
    script = {' '};
    sm_emsg("Not saved.");
    EXPECT_EQ(sm_prop_error(), PR_E_OBJID);
}

TEST_F(MessageDisplay, MessageSwitchesSuppressedDisplayBackOn)
{
    sm_display_suppress(1);
    script = {' '};
    sm_emsg("Msg");
    EXPECT_EQ(sm_display_suppressed(), 0);
}

TEST_F(MessageDisplay, HooksMayTakeTheMessage)
{
    // Static, because the hooks below are plain function pointers and their lambdas cannot capture
    // a local variable. It is cleared in case the test runs more than once in one process.
    static std::vector<std::string> seen;
    seen.clear();
    // Called first, with the escapes still in the text. A nonzero result ends the message there:
    // number 5 causes no wait and never reaches the message hook, while number 7 goes on.
    SmMsgErrorHook error_hook = [](const char *text, int number) {
        seen.push_back(std::string(text ? text : "(null)") + "/" + std::to_string(number));
        return number == 5 ? 1 : 0;
    };
    sm_set_msg_hook(error_hook);
    // Gets the text after the escapes are removed, with quiet set to 1 for sm_fqui_msg. Its result
    // of 1 keeps the text off the line, but the wait for acknowledgement still takes place.
    SmMsgHook message_hook = [](int number, SmMsgPair *pair) {
        seen.push_back(std::string(pair->text) + "/" + std::to_string(number) + "/" +
                       std::to_string(pair->quiet));
        return 1;
    };
    ASSERT_EQ(sm_install_one(SM_HOOK_MESSAGE, SM_FUNC(message_hook)), 0);
    script = {' '};
    sm_femsg(5, "Taken by the error hook");
    EXPECT_TRUE(waits.empty());
    sm_fqui_msg(7, "%BShown by the message hook");
    EXPECT_EQ(seen, (std::vector<std::string>{"Taken by the error hook/5", "%BShown by the message hook/7",
                                              "Shown by the message hook/7/1"}));
    EXPECT_EQ(lines_seen, (std::vector<std::string>{""})); // not on the line, still acknowledged
    sm_set_msg_hook(nullptr);
}

TEST_F(MessageDisplay, WithoutADisplayMessagesGoToTheErrorOutput)
{
    sm_display_set_active(0);
    script = {' '};
    // Each %N starts a new print call, the prefix stands only before the first part, and "%%" is
    // printed as a single "%".
    sm_quiet_err("One%NTwo 100%%");
    EXPECT_EQ(printed, (std::vector<std::string>{prefix() + " One", "Two 100%"}));
    EXPECT_TRUE(waits.empty());

    printed.clear();
    // No allocation of SIZE_MAX bytes can succeed, so this reliably takes the failure path, which
    // reports SM_MALLOC with the quiet prefix and returns null.
    EXPECT_EQ(sm_alloc_or_msg(SIZE_MAX), nullptr);
    EXPECT_EQ(printed, (std::vector<std::string>{prefix() + " " + sm_msg_get(SM_MALLOC)}));
}

TEST_F(MessageDisplay, MessageWindowNeedsTheScreenLayer)
{
    EXPECT_EQ(sm_mwindow("%TqText", 3, 4), -2);
    // The failed call must not leave the in-error state set, since a message sent in that state is
    // dropped.
    EXPECT_EQ(msg_in_error(), 0);
}

} // namespace
