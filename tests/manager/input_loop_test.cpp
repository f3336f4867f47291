// The field input loop end to end: screens written from sources and opened by name, keys played
// through the key device, then the field values, the current field and the key handed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display_support.h"
#include "manager/input/edit_modes.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display_colours.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "screen/stores/wrap_engine.h"
#include "vnt/pi_hooks.h"
#include "vnt/pi_driver.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_edit_keys.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "screen/field/field_ref.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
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
    static void go(int field_no, int offset = 0) { ASSERT_EQ(sm_off_gofield(field_no, offset), 0); }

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
    // Not on the last field: NL moves on.
    go(1);
    queue({NL, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 2);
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
    // Once filled, TAB passes validation and moves on to the next field.
    queue_text("A12");
    queue({TAB, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(2), "A12");
    EXPECT_EQ(sm_getcurno(), 3);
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

TEST_F(InputLoop, ARefusedMenuModeRequestReadsNoKey)
{
    open(kForm);
    go(1);
    EXPECT_EQ(sm_input(5), -1);
    EXPECT_FALSE(sm_cur_screen->flags & IN_SCR_MENU_MODE);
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

namespace {

std::vector<std::string> &events()
{
    static std::vector<std::string> list;
    return list;
}

int record_event(int event, FieldRef *ref, int)
{
    std::string what;
    if (SmElement *element = fref_element(ref))
        what = std::to_string(element->field_no);
    else if (fref_kind(ref) == FREF_GROUP && ref->target)
        what = "g" + std::to_string(static_cast<SmGroup *>(ref->target)->number);
    switch (event) {
    case 2: events().push_back("enter " + what); break;
    case 3: events().push_back("exit " + what); break;
    case 5: events().push_back("enter " + what); break;
    case 6: events().push_back("exit " + what); break;
    default: break;
    }
    return 0;
}

class InputProcessing : public InputLoop {
protected:
    void SetUp() override
    {
        InputLoop::SetUp();
        events().clear();
        previous = rules_set_field_event_hook(record_event);
    }
    void TearDown() override
    {
        rules_set_field_event_hook(previous);
        InputLoop::TearDown();
    }
    RulesFieldEventHook previous = nullptr;
};

TEST_F(InputProcessing, ExitAndEntryRunForWhatTheCursorLeftAndEntered)
{
    open(kForm);
    go(1);
    // A script moves the cursor while the loop waits for a key.
    before_next() = [] { sm_gofield(3); };
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ((std::vector<std::string>{"enter 1", "exit 1", "enter g1", "enter 3"}), events());
    events().clear();
    before_next() = [] { sm_gofield(5); };
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ((std::vector<std::string>{"exit 3", "exit g1", "enter g2", "enter 5"}), events());
    // Nothing moved: nothing runs again.
    events().clear();
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_TRUE(events().empty());
}

TEST_F(InputProcessing, AWindowComeBackToKeepsItsFieldEntered)
{
    open(kForm);
    plain("popup", 4, 20, 0x80);
    go(1);
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    ASSERT_EQ(sm_r_window("popup", 3, 3), 0);
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    sm_close_window();
    events().clear();
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_TRUE(events().empty());
}

TEST_F(InputProcessing, AWindowOpenedOverAFieldLeavesItAndClosingEntersItAgain)
{
    open(kForm);
    plain("popup", 4, 20, 0x80);
    struct Step {
        const char *what;
        std::function<void()> run;
        std::vector<std::string> events;
    };
    const Step steps[] = {
        {"the cursor in a field of a group",
         [] {
             go(3);
             queue({EXIT});
             EXPECT_EQ(sm_input(0), EXIT);
         },
         {"enter g1", "enter 3"}},
        {"a window opens over it", [] { ASSERT_EQ(sm_r_window("popup", 3, 3), 0); }, {"exit 3", "exit g1"}},
        {"the window closes", [] { ASSERT_EQ(sm_close_window(), 0); }, {"enter g1", "enter 3"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        events().clear();
        step.run();
        EXPECT_EQ(events(), step.events);
    }
}

const char kWrapForm[] = R"(
screen height=12 width=40 numflds=6 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00400000 widget_type=0 hidden=0 max_occurrences=6 scroll_increment=1 scroll_flags=0x00
  edit name "notes"
field 4 start_row=5 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00200000 widget_type=0 hidden=0
  edit name "tight"
field 5 start_row=6 start_column=10 length=4 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
  edit name "pick"
field 6 start_row=7 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00200000 widget_type=5 hidden=0
  edit name "bold"
)";

TEST_F(InputProcessing, WordWrappedFieldsTakeTypingThroughTheWrapEditor)
{
    open(kWrapForm);
    ASSERT_NE(sm_pwrap(1, "one two"), -1);
    go(1);
    queue_text("X");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    char text[64] = "";
    sm_gwrap(text, 1, sizeof text);
    // The first key typed into a text just entered goes in at the cursor (overwriting here)...
    EXPECT_STREQ(text, "Xne two");
    // ...and replaces the whole text only where the field clears on input.
    ASSERT_EQ(sm_bitop(1, BIT_SET, SM_NBIT_CLRINP), 0);
    go(4);
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    go(1);
    events().clear();
    queue_text("X");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    sm_gwrap(text, 1, sizeof text);
    EXPECT_STREQ(text, "X");
    queue_text("yz");
    queue({BKSP, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    sm_gwrap(text, 1, sizeof text);
    EXPECT_STREQ(text, "Xy");
    // Moving between the lines of the text is no exit from the field.
    int entries = 0;
    for (const std::string &e : events())
        entries += e == "enter 1";
    EXPECT_EQ(entries, 1);
}

// A line break in a word-wrapped text is kept when its screen is written and read again: the
// line before it is not padded to the field's width with blanks that the next edit would move.
TEST_F(InputProcessing, AWrappedTextKeepsItsLineBreaksThroughTheScreenFile)
{
    std::string source = kWrapForm;
    source.insert(source.find("field 4 "), "  value 1 \"one\\n\"\n  value 2 \"two three\"\n");
    open(source.c_str());
    char text[64] = "";
    sm_gwrap(text, 1, sizeof text);
    EXPECT_STREQ(text, "one\ntwo three");
}

// Ctrl-Home and Ctrl-End (BOFD, EOFD) in a word-wrapped text: one press reaches either end of the
// whole text, also after typing scrolled the line the text was entered on out of view.
TEST_F(InputProcessing, TheOccurrenceEdgeKeysReachBothEndsOfAWrappedText)
{
    open(kWrapForm);
    go(1);
    queue_text("one two three four five six seven eight");
    queue({BOFD, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    SmScreen *screen = sm_cur_screen;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(element_shown_occurrence(screen->current_element), 1);
    EXPECT_EQ(screen->cursor_col, 10);
    queue({EOFD, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(element_shown_occurrence(screen->current_element), 5);
    queue({BOFD, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(element_shown_occurrence(screen->current_element), 1);
}

TEST_F(InputProcessing, EndCharOptionDecidesTypingIntoAFullNoAutotabField)
{
    open(kWrapForm);
    sm_putfield(4, "abcdef");
    sm_option(IN_ENDCHAR, 1);
    go(4, 5);
    long bells = sm_bell_count();
    queue_text("Z");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(4), "abcdef");
    EXPECT_EQ(sm_bell_count(), bells + 1);
    sm_option(IN_ENDCHAR, 0);
    sm_toggle_insert();
    queue_text("Z");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(4), "abcdeZ");
    EXPECT_EQ(sm_getcurno(), 4);
}

TEST_F(InputProcessing, ListsAndTogglesOnTheirOwn)
{
    open(kWrapForm);
    sm_putfield(5, "Blue");
    go(5);
    queue({NL});
    EXPECT_EQ(sm_input(0), 'B'); // a plain list item is pressed
    go(6);
    queue({' ', EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field_occ_selected(6, 1), 1);
}

TEST_F(InputProcessing, TypingToTheEndLeavesTheFieldWithValidation)
{
    open(kForm);
    go(2);
    queue_text("ABCDEF");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(2), "ABCDEF");
    // The autotab ran the field's validation and exit.
    EXPECT_NE(std::find(events().begin(), events().end(), "exit 2"), events().end());
}

} // namespace

namespace {

TEST_F(InputProcessing, WrapKeysBackAndDeletingTheWholeText)
{
    open(kWrapForm);
    ASSERT_NE(sm_pwrap(1, "ab"), -1);
    go(1);
    ASSERT_EQ(ww_place_cursor(sm_cur_screen->elements[0], 1), 0);
    queue({BACK, DELE, DELE, DELE, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    char text[64] = "?";
    sm_gwrap(text, 1, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ww_cursor_offset(sm_cur_screen->current_element), 0);
}

// BACK in a word-wrapped text goes to its first line where BACK would go to a field's start,
// and to the field before where it would not (the text protected from entry).
TEST_F(InputProcessing, BackInAWrappedTextFollowsTheBackRule)
{
    open(kWrapForm);
    ASSERT_NE(sm_pwrap(1, "ab"), -1);
    go(1);
    ASSERT_EQ(ww_place_cursor(sm_cur_screen->elements[0], 1), 0);
    queue({BACK, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 1);
    EXPECT_EQ(ww_cursor_offset(sm_cur_screen->current_element), 0);
    sm_aprotect(1, PROT_ENTRY);
    ASSERT_EQ(ww_place_cursor(sm_cur_screen->elements[0], 1), 0);
    queue({BACK, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_NE(sm_getcurno(), 1);
}

// Going to an offset of a word-wrapped line puts the cursor on a column that holds a character
// (or the end of the text): the last one at or before the offset; a line without any refuses.
TEST_F(InputProcessing, AnOffsetInAWrappedLineLandsOnACharacter)
{
    open(kWrapForm);
    ASSERT_NE(sm_pwrap(1, "ab"), -1);
    EXPECT_EQ(sm_off_gofield(1, 8), 0);
    EXPECT_EQ(sm_cur_screen->current_element->field_no, 1);
    EXPECT_EQ(ww_cursor_offset(sm_cur_screen->current_element), 2) << "the end of the text";
    EXPECT_EQ(sm_off_gofield(2, 3), -1) << "no second line";
}

} // namespace

namespace {

const char kArrayForm[] = R"(
screen height=12 width=40 numflds=3 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "drug"
  value 1 "aspirin"
  value 2 "ibuprofen"
  value 3 "codeine"
  value 4 "morphine"
)";

TEST_F(InputProcessing, PageKeysLeaveTheOccurrenceAndEnterTheNext)
{
    open(kArrayForm);
    go(1);
    queue({SPGU, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_occur_no(), 2);
    EXPECT_EQ((std::vector<std::string>{"enter 1", "exit 1", "enter 1"}), events());
    // Typing goes into the occurrence now shown.
    queue_text("I");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    char buffer[32];
    sm_o_getfield(buffer, 1, 2);
    EXPECT_STREQ(buffer, "Ibuprofen");
    // At the top there is nowhere to page to: refused.
    long bells = sm_bell_count();
    queue({SPGD, SPGD, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_bell_count(), bells + 1);
}

} // namespace

namespace {

// A presentation layer that has a selection in the current field and passes every key on.
int selection_start = -1, selection_length = 0;
std::vector<int> &selection_requests()
{
    static std::vector<int> list;
    return list;
}

int selecting_layer(int request, long argument, void *data)
{
    switch (request) {
    case 256:
        return static_cast<int>(argument);
    case 2561:
        selection_requests().push_back(request);
        if (selection_start < 0)
            return 0;
        *static_cast<int *>(data) = selection_start;
        return selection_length;
    case 2562:
        selection_requests().push_back(request);
        selection_start = -1; // the layer's selection is gone
        return 0;
    default:
        return 0;
    }
}

TEST_F(InputLoop, AWindowSystemSelectionIsDeletedByTypingOrDeleting)
{
    open(kForm);
    pi_set_control_hook(selecting_layer);
    struct Case {
        const char *text;
        int start, length;
        std::vector<int> keys;
        const char *after;
        int cursor;
    } cases[] = {
        {"Smith", 1, 3, {'a'}, "Sah", 2},          // typed text replaces the selection
        {"Smith", 0, 2, {DELE}, "ith", 0},         // a deleting key removes it
        {"Smith", 2, 10, {BKSP}, "Sm", 1},         // cut at the end; BKSP then steps back
        {"Smith", -1, 0, {'X'}, "Xmith", 1},       // none: typing overwrites as usual
    };
    for (const Case &c : cases) {
        sm_putfield(1, c.text);
        go(1, 0);
        selection_start = c.start;
        selection_length = c.length;
        selection_requests().clear();
        for (int key : c.keys)
            queue({key});
        queue({EXIT});
        EXPECT_EQ(sm_input(0), EXIT) << c.text;
        EXPECT_EQ(field(1), c.after) << c.start;
        EXPECT_EQ(cursor_offset(), c.cursor) << c.start;
        if (c.start >= 0) {
            ASSERT_GE(selection_requests().size(), 2u);
            EXPECT_EQ(selection_requests()[1], 2562) << "the layer hears the selection went";
        }
        selection_start = -1;
    }
    pi_set_control_hook(nullptr);
}

} // namespace

namespace {

TEST_F(InputProcessing, InsertAndDeleteLineKeysWorkOnTheArrayAtTheCursor)
{
    open(kArrayForm);
    ASSERT_EQ(sm_o_gofield(1, 2), 0);
    auto occurrence = [](int k) {
        char buffer[32];
        sm_o_getfield(buffer, 1, k);
        return std::string(buffer);
    };
    queue({INSL, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(occurrence(2), "");
    EXPECT_EQ(occurrence(3), "ibuprofen");
    EXPECT_EQ(sm_occur_no(), 2);
    queue({DELL, DELL, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(occurrence(2), "codeine");
    // A protected occurrence needs the screen-event hook's agreement: none is installed.
    sm_aprotect(1, PROT_ENTRY);
    long bells = sm_bell_count();
    queue({DELL, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_bell_count(), bells + 1);
    EXPECT_EQ(occurrence(2), "codeine");
}

TEST_F(InputLoop, FieldEraseClearsFromTheCursorUnlessProtected)
{
    open(kForm);
    sm_putfield(1, "Smith");
    go(1, 2);
    queue({FERA, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "Sm");
    sm_1protect(1, PROT_CLEAR);
    long bells = sm_bell_count();
    queue({FERA, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_bell_count(), bells + 1);
}

TEST_F(InputLoop, RefusedCharactersFollowTheCharValOption)
{
    const std::string source = std::string(kForm).replace(std::string(kForm).find("field_bits=0x00000000 widget_type=0 hidden=0\n  edit name \"name\""), 21,
                                                          "field_bits=0x01000000");
    open(source.c_str());
    go(1);
    long bells = sm_bell_count();
    queue_text("1x2");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "12");
    EXPECT_EQ(sm_bell_count(), bells + 1);
    sm_option(CHAR_VAL_OPT, 1);
    queue_text("x");
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_bell_count(), bells + 1);
}

} // namespace

namespace {

const char kPopup[] = R"(
screen height=4 width=20 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=2 length=4 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=2 start_column=2 length=4 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
)";

TEST_F(InputProcessing, SelectingAWindowLeavesOneFieldAndEntersTheOther)
{
    open(kForm);
    go(1);
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    SmScreen *popup = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(kPopup, &popup, &error), 0) << error;
    register_screen("popup", popup);
    ASSERT_EQ(sm_r_window("popup", 2, 2), 0);
    go(2);
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    events().clear();
    ASSERT_EQ(sm_wselect(0), 0);
    EXPECT_EQ((std::vector<std::string>{"exit 2", "enter 1"}), events());
    events().clear();
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_TRUE(events().empty()) << "the loop does not enter the field again";
    ASSERT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ((std::vector<std::string>{"exit 1"}), events());
    events().clear();
    queue({EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ((std::vector<std::string>{"enter 2"}), events()) << "the loop enters the field of the window put back";
}

} // namespace

namespace {

TEST_F(InputProcessing, TabAndBackMoveBetweenFieldsRunningExitAndEntry)
{
    open(kForm);
    sm_putfield(2, "X");
    go(1);
    queue({TAB, TAB, BACK, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 2);
    EXPECT_EQ((std::vector<std::string>{"enter 1", "exit 1", "enter 2", "exit 2", "enter g1", "enter 3",
                                        "exit 3", "exit g1", "enter 2"}),
              events());
}

} // namespace

namespace {

// What each field function saw: "<function> <field> <entry|check|exit> <reason>".
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}

void record_call(const char *function, int field_no, int flags)
{
    const char *stage = (flags & K_ENTRY) ? "entry" : (flags & K_EXIT) ? "exit" : "check";
    calls().push_back(std::string(function) + " " + std::to_string(field_no) + " " + stage + " " +
                      std::to_string(flags & K_KEYS));
}

int named_function(int field_no, const char *, int, int flags)
{
    record_call("own", field_no, flags);
    return 0;
}

int default_function(int field_no, const char *, int, int flags)
{
    record_call("default", field_no, flags);
    return 0;
}

const char kFunctionForm[] = R"(
screen height=6 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "first"
  edit validation_func "own"
  edit entry_function "own"
  edit exit_function "own"
field 2 start_row=2 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "second"
)";

class FieldFunctions : public InputLoop {
protected:
    void SetUp() override
    {
        InputLoop::SetUp();
        calls().clear();
        FuncEntry entries[] = {{"own", SM_FUNC(named_function), SM_LANG_C, 0, 0, 0}};
        int count = 1;
        sm_install(SM_LIST_FIELD, entries, &count);
        sm_install_one(SM_HOOK_FIELD_DEFAULT, SM_FUNC(default_function));
        saved_valid = sm_option(IN_VALID, SM_OPTION_QUERY);
    }
    void TearDown() override
    {
        sm_option(IN_VALID, saved_valid);
        sm_install_one(SM_HOOK_FIELD_DEFAULT, nullptr);
        InputLoop::TearDown();
    }
    int saved_valid = 0;
};

TEST_F(FieldFunctions, LeavingATextFieldRunsEachFunctionOnceInOrder)
{
    const std::vector<std::string> expected = {
        "default 1 entry 5", "own 1 entry 5",                       // entering the first field
        "own 1 check 0",     "default 1 check 0",                   // validation on the way out
        "own 1 exit 0",      "default 1 exit 0",                    // exit processing
        "default 2 entry 0",                                        // entering the second field
    };
    struct Row {
        int key, in_valid;
    } rows[] = {{TAB, 0}, {TAB, 1}, {NL, 0}, {NL, 1}};
    for (const Row &row : rows) {
        sm_option(IN_VALID, row.in_valid);
        open(kFunctionForm);
        go(1);
        calls().clear();
        queue({row.key, EXIT});
        EXPECT_EQ(sm_input(0), EXIT);
        EXPECT_EQ(sm_getcurno(), 2);
        EXPECT_EQ(calls(), expected) << "key " << row.key << " IN_VALID " << row.in_valid;
        sm_close_window();
        sm_input_state_reset();
    }
}

TEST_F(FieldFunctions, TheFieldEnteredGetsTheReasonOfTheKeyThatMovedThere)
{
    struct Row {
        int from, key, to, reason;
    } rows[] = {
        {1, TAB, 2, K_NORMAL}, {1, NL, 2, K_NORMAL}, {2, BACK, 1, K_BACKTAB}, {1, DARR, 2, K_ARROW},
        {2, UARR, 1, K_ARROW}, {2, HOME, 1, K_OTHER}, {1, EMOH, 2, K_OTHER},
    };
    for (const Row &row : rows) {
        open(kFunctionForm);
        go(row.from);
        queue({row.key, EXIT});
        calls().clear();
        EXPECT_EQ(sm_input(0), EXIT);
        EXPECT_EQ(sm_getcurno(), row.to) << "key " << row.key;
        const std::string entry = "default " + std::to_string(row.to) + " entry " + std::to_string(row.reason);
        EXPECT_NE(std::find(calls().begin(), calls().end(), entry), calls().end())
            << "key " << row.key << ": no \"" << entry << "\"";
        sm_close_window();
        sm_input_state_reset();
    }
}

// A screen's own functions, named on the screen line of its source: entry_function runs as it
// opens and exit_function as it closes (a field's exit function is a different record).
int screen_function(const char *name, int flags)
{
    calls().push_back(std::string("screen ") + name + ((flags & K_EXIT) ? " exit" : (flags & K_ENTRY) ? " entry" : " other"));
    return 0;
}

TEST_F(FieldFunctions, AScreensExitFunctionFromItsSourceRunsWhenItCloses)
{
    const char source[] = R"(
screen height=6 width=40 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit entry_function "scr"
  edit exit_function "scr"
field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "first"
)";
    FuncEntry entries[] = {{"scr", SM_FUNC(screen_function), SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_SCREEN, entries, &count);
    SmScreen *built = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(source, &built, &error), 0) << error;
    // Kept where the screen's exit_function property keeps it, and written back under that name.
    EXPECT_STREQ(edit_text_raw(built->head.ext, CPROG), "scr");
    EXPECT_EQ(edit_text_raw(built->head.ext, FX_CPROG), nullptr);
    std::string printed = screen_source_print(built);
    EXPECT_NE(printed.find("  edit exit_function \"scr\"\n"), std::string::npos) << printed;
    screen_free(built);

    calls().clear();
    open(source, "withexit");
    sm_close_window();
    EXPECT_EQ(calls(), (std::vector<std::string>{"screen withexit entry", "screen withexit exit"}));
    count = 0;
    sm_install(SM_LIST_SCREEN, nullptr, &count);
}

} // namespace

namespace {

// Two data fields, then two menu items, the first opening a submenu window.
const char kMenuForm[] = R"(
screen height=8 width=40 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "name"
field 2 start_row=2 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "town"
field 3 start_row=4 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00010000 widget_type=0 hidden=0
  edit name "more"
field 4 start_row=5 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00010000 widget_type=0 hidden=0
  edit name "quit"
)";

const char kSubmenu[] = R"(
screen height=3 width=12 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00010000 widget_type=0 hidden=0
  edit name "deep"
)";

} // namespace

// Switching menu mode puts the cursor on a field that suits the mode; with none it stays off.
TEST_F(InputLoop, MenuModeTakesTheCursorToAFieldThatSuitsIt)
{
    sm_option(70, 0); // AUTO_TOGGLE off: menu mode keeps to menu items
    open(kMenuForm);
    sm_putfield(3, "More");
    sm_putfield(4, "Quit");
    go(1);
    queue({EXIT});
    EXPECT_EQ(sm_input(1), EXIT); // menu mode on
    EXPECT_TRUE(sm_cur_screen->flags & IN_SCR_MENU_MODE);
    EXPECT_EQ(sm_getcurno(), 3) << "the first menu item";
    queue({EXIT});
    EXPECT_EQ(sm_input(2), EXIT); // off again
    EXPECT_FALSE(sm_cur_screen->flags & IN_SCR_MENU_MODE);
    EXPECT_EQ(sm_getcurno(), 1) << "the first data field";
    // A window without menu items stays out of menu mode and keeps the cursor.
    sm_close_window();
    open(kForm);
    go(2);
    queue({EXIT});
    EXPECT_EQ(sm_input(1), EXIT);
    EXPECT_FALSE(sm_cur_screen->flags & IN_SCR_MENU_MODE);
    EXPECT_EQ(sm_getcurno(), 2);
}

// A submenu opened in menu mode closes when input returns, unless the caller keeps submenus
// (IN_SUBMENU).
TEST_F(InputLoop, OpenSubmenusCloseWhenInputReturnsUnlessKept)
{
    std::string source = kMenuForm;
    source.insert(source.find("  edit name \"more\"") + std::strlen("  edit name \"more\"\n"), "  edit edit41 \"sub\"\n");
    open(kSubmenu, "sub");
    sm_close_window();
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        while (sm_top_window)
            sm_close_screen();
        open(source.c_str());
        sm_putfield(3, "More");
        sm_putfield(4, "Quit");
        sm_option(IN_SUBMENU, keep);
        sm_input_submenu_reopen();
        go(3);
        queue({EXIT});
        EXPECT_EQ(sm_input(1), EXIT);
        EXPECT_EQ(sm_submenu_count(), keep ? 1 : 0);
        EXPECT_STREQ(sm_cur_screen->name, keep ? "sub" : "form");
    }
    sm_option(IN_SUBMENU, 0);
}

namespace {

// A list of a radio group, a list of a check group and a plain field.
const char kGroupLists[] = R"(
screen height=12 width=40 numflds=7 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
  edit name "colour"
field 4 start_row=5 start_column=10 length=6 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
  edit name "size"
field 7 start_row=9 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "after"
group 1 flags=0x01 members=1
  edit name "colours"
group 2 flags=0x00 members=4
  edit name "sizes"
)";

std::vector<int> selected_of(int field_no)
{
    std::vector<int> out;
    for (int k = 1; k <= 3; k++)
        if (field_occ_selected(field_no, k) == 1)
            out.push_back(k);
    return out;
}

} // namespace

// The arrows in a list of a radio group, or of a check group outside add mode, move the
// selection with the cursor; the extend keys extend a check list's selection from its anchor.
TEST_F(InputLoop, ArrowsAndExtendKeysSelectInGroupLists)
{
    open(kGroupLists);
    const char *words[] = {"Red", "Green", "Blue"};
    for (int k = 1; k <= 3; k++) {
        sm_o_putfield(1, k, words[k - 1]);
        sm_o_putfield(4, k, words[k - 1]);
    }
    go(1);
    queue({DARR, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 2);
    EXPECT_EQ(selected_of(1), (std::vector<int>{2})) << "the radio list's occurrence reached";
    go(4);
    queue({DARR, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 5);
    EXPECT_EQ(selected_of(4), (std::vector<int>{2})) << "selected alone";
    queue({EXTD, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 6);
    EXPECT_EQ(selected_of(4), (std::vector<int>{2, 3})) << "extended from the anchor";
    queue({' ', EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(selected_of(4), (std::vector<int>{3})) << "space selects from here alone";
    // In add mode the arrows only move, and space adds to the selection.
    sm_toggle_addmode();
    queue({UARR, ' ', EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 5);
    EXPECT_EQ(selected_of(4), (std::vector<int>{2, 3}));
    sm_toggle_addmode();
}

namespace {
std::vector<std::pair<int, long>> edit_requests;
int record_edit_requests(int request, long argument, void *)
{
    if (request == PI_CTL_EDIT_REQUEST)
        edit_requests.push_back({request, argument});
    return 0;
}
} // namespace

// Under a window system a field that shows its text selected on entry drops that selection as
// the cursor leaves it (request 0xA02 with its field number); other fields ask nothing.
TEST_F(InputLoop, LeavingASelectOnEntryFieldDropsItsSelection)
{
    std::string source = kForm;
    const std::string first = "field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000";
    source.replace(source.find(first), first.size(),
                   "field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x80000000");
    open(source.c_str());
    go(1);
    edit_requests.clear();
    pi_set_control_hook(record_edit_requests);
    ASSERT_EQ(sm_gofield(2), 0);
    ASSERT_EQ(sm_gofield(3), 0);
    pi_set_control_hook(nullptr);
    EXPECT_EQ(edit_requests, (std::vector<std::pair<int, long>>{{PI_CTL_EDIT_REQUEST, 1}}));
}

// While a mouse drag runs over a list, the occurrences it covers are drawn selected before the
// release sets their selection.
TEST_F(InputLoop, ASweepShowsItsOccurrencesSelectedBeforeTheRelease)
{
    open(kGroupLists);
    for (int k = 1; k <= 3; k++)
        sm_o_putfield(4, k, "Size");
    SmScreen *screen = sm_cur_screen;
    SmElement *rows[3] = {screen->elements[3], screen->elements[4], screen->elements[5]};
    const unsigned plain = sm_elem_draw(rows[2]);
    sm_mouse_select(rows[0], 0x1 | 0x10 | 0x4); // pressed on the first row
    sm_mouse_select(rows[1], 0x40 | 0x4);       // dragged to the second
    EXPECT_EQ(selected_of(4), std::vector<int>{}) << "nothing selected yet";
    EXPECT_NE(sm_elem_draw(rows[0]), plain);
    EXPECT_NE(sm_elem_draw(rows[1]), plain);
    EXPECT_EQ(sm_elem_draw(rows[2]), plain);
    sm_mouse_select(rows[1], 0x2); // released
    EXPECT_EQ(selected_of(4), (std::vector<int>{1, 2}));
    EXPECT_NE(sm_elem_draw(rows[0]), plain);
}
