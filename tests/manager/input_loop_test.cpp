// The field input loop end to end: screens written from sources and opened by name, keys played
// through the key device, then the field values, the current field and the key handed back.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display_support.h"
#include "manager/edit_modes.h"
#include "manager/input_loop.h"
#include "manager/sm_keys.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

using display_test::DisplayFixture;

std::deque<int> &queued_keys()
{
    static std::deque<int> keys;
    return keys;
}

// Run before the next key is handed out (a timer function opening a window, say).
std::function<void()> &before_next()
{
    static std::function<void()> action;
    return action;
}

// The key device: the queued keys, then nothing (the reader then answers ABORT).
int play_keys(int)
{
    if (auto action = std::move(before_next())) {
        before_next() = nullptr;
        action();
    }
    if (queued_keys().empty())
        return 0;
    int key = queued_keys().front();
    queued_keys().pop_front();
    return key;
}

void queue(std::initializer_list<int> keys)
{
    for (int key : keys)
        queued_keys().push_back(key);
}

void queue_text(const std::string &text)
{
    for (char c : text)
        queued_keys().push_back(static_cast<unsigned char>(c));
}

const char kForm[] = R"(
screen height=12 width=40 numflds=8 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "name"
field 2 start_row=2 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x10000000 widget_type=0 hidden=0
  edit name "code"
field 3 start_row=3 start_column=10 length=1 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=6 hidden=0
  edit name "female"
field 4 start_row=3 start_column=20 length=1 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=6 hidden=0
  edit name "male"
field 5 start_row=4 start_column=10 length=1 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=7 hidden=0
  edit name "insured"
field 6 start_row=5 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=10 hidden=0
  edit name "level"
  edit range_low "0"
  edit range_high "20"
field 7 start_row=7 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=4 hidden=0
  edit name "ok"
field 8 start_row=8 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=4 hidden=0
  edit name "print"
  edit edit39 raw "\x01\x04"
group 1 flags=0x01 members=3,4
  edit name "sex"
group 2 flags=0x00 members=5
  edit name "flags"
)";

class InputLoop : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        sm_input_state_reset();
        queued_keys().clear();
        sm_key_device(play_keys);
    }
    void TearDown() override
    {
        sm_key_device(nullptr);
        queued_keys().clear();
        sm_input_state_reset();
        if (sm_insert_mode())
            sm_toggle_insert();
        sm_keys_forget();
        DisplayFixture::TearDown();
    }

    void open(const char *source, const char *name = "form")
    {
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(source, &screen, &error), 0) << error;
        register_screen(name, screen);
        ASSERT_EQ(sm_r_form(name), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
    }

    // Puts the cursor on a field at a column offset, as a motion key or a script would.
    static void go(int field_no, int offset = 0) { ASSERT_EQ(rules_goto(field_no, 0, offset), 0); }

    static std::string field(int field_no)
    {
        char buffer[300];
        sm_getfield(buffer, field_no);
        return buffer;
    }
    static int cursor_offset() { return sm_disp_off(); }
};

TEST_F(InputLoop, TypingOverwritesFromTheStartWithResetOne)
{
    open(kForm);
    sm_putfield(1, "Smith");
    sm_option(IN_RESET, 1);
    go(1, 3);
    queue_text("Jo");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "Joith");
    EXPECT_EQ(sm_getcurno(), 1);
    EXPECT_EQ(cursor_offset(), 2);
}

TEST_F(InputLoop, ResetTwoPutsTheCursorAfterTheData)
{
    open(kForm);
    sm_putfield(1, "Smith");
    sm_option(IN_RESET, 2);
    go(1, 8);
    queue_text("y");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "Smithy");
    EXPECT_EQ(cursor_offset(), 6);
}

TEST_F(InputLoop, InsertModeOpensAGapAndAFullFieldRefuses)
{
    open(kForm);
    sm_putfield(1, "Smith");
    sm_option(IN_RESET, 1);
    sm_toggle_insert();
    go(1);
    long bells = sm_bell_count();
    queue_text("Mr ");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "Mr Smith");
    EXPECT_EQ(sm_bell_count(), bells);
    queue_text("abc");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "Mr abSmith");
    EXPECT_EQ(sm_bell_count(), bells + 1);
}

TEST_F(InputLoop, BackspaceAndDeleteCloseTheTextUp)
{
    open(kForm);
    sm_putfield(1, "Smith");
    go(1, 0);
    // BKSP at the first position deletes nothing and is handled.
    long bells = sm_bell_count();
    queue({BKSP, DELE, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "mith");
    EXPECT_EQ(sm_bell_count(), bells);
    go(1, 2);
    queue({BKSP, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "mth");
    EXPECT_EQ(cursor_offset(), 1);
}

TEST_F(InputLoop, RefusedKeysRingTheBell)
{
    open(kForm);
    sm_putfield(1, "Smith");
    sm_1protect(1, PROT_ENTRY);
    go(1);
    long bells = sm_bell_count();
    queue_text("x");
    queue({DELE, SM_PF(20), EXIT});
    EXPECT_EQ(sm_input(0), SM_PF(20)); // a function key is returned to the caller
    EXPECT_EQ(sm_bell_count(), bells + 2);
    EXPECT_EQ(field(1), "Smith");
}

TEST_F(InputLoop, XmitLastMakesNewLineOnTheLastFieldAnXmit)
{
    open(kForm);
    sm_option(72, 1);
    go(8);
    queue({NL});
    EXPECT_EQ(sm_input(0), XMIT);
    // Not on the last field: NL is acted on (and, with no motion here, handed back).
    go(1);
    queue({NL});
    EXPECT_NE(sm_input(0), XMIT);
}

TEST_F(InputLoop, XmitThatFailsValidationIsDroppedAndTheCursorStays)
{
    open(kForm);
    sm_putfield(1, "Smith");
    go(1);
    // Field 2 must be filled; validation of the screen fails there.
    queue({XMIT, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 2);
}

TEST_F(InputLoop, ValidationFailureOnTabKeepsTheCursor)
{
    open(kForm);
    go(2);
    queue({TAB, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 2);
    // Once filled, TAB passes validation and leaves the field.
    queue_text("A12");
    queue({TAB});
    EXPECT_EQ(sm_input(0), TAB);
    EXPECT_EQ(field(2), "A12");
}

TEST_F(InputLoop, KeyRoutingDecidesWhatIsActedOnAndReturned)
{
    open(kForm);
    go(1);
    sm_keyoption('q', KEY_ROUTING, KEY_IGNORE);
    sm_keyoption('r', KEY_ROUTING, RETURN);
    sm_keyoption(EXIT, KEY_ROUTING, EXECUTE);
    queue_text("qrs");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), 'r');
    EXPECT_EQ(field(1), "");
    // s is typed; EXIT with EXECUTE only is still handed back by the default handler.
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "s");
}

TEST_F(InputLoop, RadioAndCheckBoxesSelectWithSpace)
{
    open(kForm);
    go(4);
    queue({' ', EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field_occ_selected(4, 1), 1);
    EXPECT_EQ(field_occ_selected(3, 1), 0);
    go(5);
    queue({' ', EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field_occ_selected(5, 1), 1);
    queue({' ', EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field_occ_selected(5, 1), 0);
    // A radio group that must keep its selection refuses FERA.
    go(4);
    long bells = sm_bell_count();
    queue({FERA, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_bell_count(), bells + 1);
    EXPECT_EQ(field_occ_selected(4, 1), 1);
}

TEST_F(InputLoop, PushButtonsReturnTheirKey)
{
    open(kForm);
    sm_putfield(7, "OK");
    sm_putfield(8, "Print");
    go(7);
    queue({NL});
    EXPECT_EQ(sm_input(0), 'O');
    go(8);
    queue({' '});
    EXPECT_EQ(sm_input(0), 0x0104);
}

TEST_F(InputLoop, ScaleArrowsChangeTheValue)
{
    open(kForm);
    go(6);
    queue({RARR, RARR, RARR, LARR, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_intval(6), 2);
    queue({EOLN, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_intval(6), 20);
    // Keys of the other orientation are not the scale's.
    long bells = sm_bell_count();
    queue({SPGU, EXIT});
    sm_input(0);
    EXPECT_EQ(sm_intval(6), 20);
    (void)bells;
}

TEST_F(InputLoop, DefaultButtonTakesNewLine)
{
    const std::string source = std::string(kForm).replace(std::string(kForm).find("pi_reset=0") + 10, 0,
                                                          "\n  edit default_button raw \"\\x00\\x07\\x00\\x01\"");
    open(source.c_str());
    sm_putfield(7, "OK");
    sm_putfield(1, "Smith");
    go(1);
    queue({NL});
    EXPECT_EQ(sm_input(0), 'O');
}

TEST_F(InputLoop, MenuModeRequestAndWindowChange)
{
    open(kForm);
    go(1);
    EXPECT_EQ(sm_mnutogl(0), 2);
    EXPECT_EQ(sm_mnutogl(1), 2);
    EXPECT_EQ(sm_mnutogl(0), 1);
    EXPECT_EQ(sm_mnutogl(3), 1);
    EXPECT_EQ(sm_mnutogl(7), -1);
    EXPECT_EQ(sm_input(5), -1);
}

TEST_F(InputLoop, AWindowOpenedWhileWaitingEndsInputWithFormGone)
{
    open(kForm);
    plain("popup", 4, 20, 0x80);
    go(1);
    before_next() = [] { sm_r_window("popup", 3, 3); };
    queue({'x'});
    EXPECT_EQ(sm_input(SM_INPUT_STAY), FORM_GONE);
    // The key read meanwhile is read again by the next input.
    EXPECT_EQ(sm_getkey(), 'x');
    // Without the mode bit the loop goes on in the new window.
    sm_close_window();
    go(1);
    before_next() = [] { sm_r_window("popup", 3, 3); };
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_STREQ(sm_cur_screen->name, "popup");
}

} // namespace
