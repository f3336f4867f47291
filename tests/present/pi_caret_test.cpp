// The caret: requests only set bits, and the end of each synchronisation tells the driver at most
// once where the caret belongs; the busy cursor of sm_delay_cursor.
#include "tests/present/pi_input_support.h"

#include "present/input/pi_caret.h"
#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/sync/pi_sync.h"
#include "manager/display/sm_display.h"
#include "present/objects/pi_array.h"
#include "vnt/pi_changes.h"

namespace {

const char kForm[] = R"(
screen height=12 width=40 numflds=5 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "first"
field 2 start_row=3 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "second"
field 3 start_row=5 start_column=10 length=6 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "list"
)";

class PiCaret : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
        ASSERT_EQ(sm_gofield(1), 0);
        pi_sync();
        pi_record_clear_log();
    }
    static int hook(int request, long argument, void *data = nullptr)
    {
        return pi_control_hook(request, argument, data);
    }
    static size_t count(const char *name) { return lines_of(name).size(); }
};

TEST_F(PiCaret, MovesAndAHideWithinOneSyncTellTheDriverOnce)
{
    hook(PI_CTL_CARET_ON, 1);
    pi_sync();
    pi_record_clear_log();

    int first[2] = {1, 11};
    int second[2] = {1, 12};
    hook(PI_CTL_CARET_EVENT, 0, first);
    hook(PI_CTL_CARET_EVENT, 0, second);
    hook(PI_CTL_CARET_ON, 0);
    pi_sync();
    EXPECT_EQ(lines_of("PI_OP_CARET_DESTROY"), std::vector<std::string>{"PI_OP_CARET_DESTROY 0"});
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 1u);
    EXPECT_EQ(pi_globals()->caret->flags & PI_CARET_SHOWN, 0u);

    // Nothing asked since: nothing told.
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_DESTROY"), 0u);
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 0u);
}

TEST_F(PiCaret, ShowingAShownCaretTellsTheDriverNothingNew)
{
    hook(PI_CTL_CARET_ON, 1);
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_DESTROY"), 1u);
    pi_record_clear_log();
    hook(PI_CTL_CARET_ON, 1);
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_DESTROY"), 0u);
}

TEST_F(PiCaret, ARefusedShowIsTriedAgainAtTheNextSync)
{
    pi_record_override(PI_OP_CARET_DESTROY, -1);
    hook(PI_CTL_CARET_ON, 1);
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_DESTROY"), 1u);
    EXPECT_EQ(pi_globals()->caret->flags & PI_CARET_SHOWN, 0u);

    pi_record_clear_overrides();
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(lines_of("PI_OP_CARET_DESTROY"), std::vector<std::string>{"PI_OP_CARET_DESTROY 1"});
    EXPECT_NE(pi_globals()->caret->flags & PI_CARET_SHOWN, 0u);

    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_DESTROY"), 0u);
}

TEST_F(PiCaret, PlacementTellsTheFieldAndTheOffset)
{
    PiCaretPlacement seen{};
    pi_record_on(PI_OP_CARET_PLACE, [&seen](intptr_t, void *data) {
        seen = *static_cast<PiCaretPlacement *>(data);
        return 0;
    });
    ASSERT_EQ(sm_off_gofield(2, 4), 0);
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 1u);
    EXPECT_EQ(seen.object, object(2));
    EXPECT_EQ(seen.offset, 4);
    EXPECT_EQ(seen.occurrence, 0);
    EXPECT_EQ(pi_globals()->caret->field, 2);
}

TEST_F(PiCaret, EventsThatMakeThePlaceStale)
{
    struct Case {
        const char *name;
        int event;
        bool use_element; // the element of field 1 (else no data)
        bool placed;
    };
    const Case cases[] = {
        {"a key was read", PI_CARET_EV_KEY, false, true},
        {"a message dialog closed", PI_CARET_EV_MSGBOX_CLOSED, false, true},
        {"the text under the cursor changed", PI_CARET_EV_TEXT, true, true},
        {"a screen opened over another window", PI_CARET_EV_OPENED, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pi_sync();
        pi_record_clear_log();
        pi_caret_note(c.event, c.use_element ? element(1) : nullptr);
        pi_sync();
        EXPECT_EQ(count("PI_OP_CARET_PLACE"), c.placed ? 1u : 0u);
    }
    // A text change of an element away from the cursor's column leaves the caret alone.
    pi_record_clear_log();
    pi_caret_note(PI_CARET_EV_TEXT, element(2));
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 0u);
    // Forgetting the active window forces a placement.
    pi_activation_reset();
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 1u);
}

// The change lists, their flush and the array code tell the caret what changed: a change of
// the field that holds the cursor places the caret again in the same synchronisation.
TEST_F(PiCaret, ChangesOfTheCurrentFieldPlaceTheCaretAgain)
{
    struct Case {
        const char *name;
        int current;  // field the cursor is in
        int request;  // control request that records the change
        int changed;  // field whose element changed
        long value;   // first position, value word or occurrence
        bool placed;
    };
    const Case cases[] = {
        {"text written under the cursor", 1, PI_CTL_FIELD_CHANGED, 1, -1, true},
        {"text written into another field", 1, PI_CTL_FIELD_CHANGED, 2, -1, false},
        {"a value word of the current field", 1, PI_CTL_VALUE_WORD_CHANGED, 1, 7, true},
        {"a value word of another field", 1, PI_CTL_VALUE_WORD_CHANGED, 2, 7, false},
        {"the list that holds the cursor scrolled", 3, PI_CTL_LIST_SCROLL, 3, 4, true},
        {"a list scrolled while the cursor is elsewhere", 1, PI_CTL_LIST_SCROLL, 3, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sm_gofield(c.current), 0);
        pi_sync();
        pi_record_clear_log();
        PiElementChange change{element(c.changed), c.value, 0};
        EXPECT_EQ(hook(c.request, 0, &change), 0);
        pi_sync();
        EXPECT_EQ(count("PI_OP_CARET_PLACE"), c.placed ? 1u : 0u);
    }
}

TEST_F(PiCaret, AnArrayShownAsksWhereTheCursorIs)
{
    ASSERT_EQ(pi_array_neighbours().caret_note, &pi_caret_note);
    ASSERT_EQ(sm_gofield(2), 0);
    pi_sync();
    // The caret was last placed while no field was current, and nothing moved since.
    pi_globals()->caret->field = -1;
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 0u);
    pi_array_hide(element(2)->widget, 1);
    ASSERT_EQ(pi_array_show(form, 2, 1), 0);
    EXPECT_NE(pi_caret_request().flags & PI_CARQ_MOVED, 0u);
    EXPECT_EQ(pi_caret_request().field, 2);
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(count("PI_OP_CARET_PLACE"), 1u);
    EXPECT_EQ(pi_globals()->caret->field, 2);
}

TEST_F(PiCaret, BusyCursorUntilTheNextWait)
{
    sm_delay_cursor(2);
    EXPECT_EQ(lines_of("PI_OP_WAIT_CURSOR"), std::vector<std::string>{"PI_OP_WAIT_CURSOR 1"});
    EXPECT_EQ(hook(PI_CTL_WAIT_CURSOR, -1), 1);
    pi_record_clear_log();
    EXPECT_EQ(pi_wait_key(0), 0);
    EXPECT_EQ(lines_of("PI_OP_WAIT_CURSOR"), std::vector<std::string>{"PI_OP_WAIT_CURSOR 0"});
    EXPECT_EQ(hook(PI_CTL_WAIT_CURSOR, -1), 0);

    // A busy cursor switched on for good stays on across waits.
    hook(PI_CTL_WAIT_CURSOR, 1);
    pi_record_clear_log();
    EXPECT_EQ(pi_wait_key(0), 0);
    EXPECT_EQ(count("PI_OP_WAIT_CURSOR"), 0u);
    EXPECT_EQ(hook(PI_CTL_WAIT_CURSOR, 0), 1);
}

TEST_F(PiCaret, EverySyncAsksTheDriverAboutInPlaceEditing)
{
    // A plain text field too: the driver decides, and ends a grid edit the cursor left.
    pi_sync();
    EXPECT_EQ(count("PI_OP_GRID_EDIT"), 1u);
    ASSERT_EQ(sm_gofield(2), 0);
    pi_sync();
    EXPECT_EQ(count("PI_OP_GRID_EDIT"), 2u);
}

} // namespace
