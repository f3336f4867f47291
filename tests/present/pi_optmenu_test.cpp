// Option menus on a window system: the drop-down's state in the widget's presentation record,
// clicks on it as keys and packets, and the exported list updates.
#include "tests/present/pi_input_support.h"

#include "present/core/pi_control.h"
#include "present/input/pi_optmenu.h"

namespace {

// Every test here starts from this form. Field 1, "choice", is the one used as the option menu,
// while field 2, "plain", is there to be refused by the list updates. The tests set the driver's
// answer first, then call a hook or click function, and then read the open bit, the pending mark
// or the key queue.
const char kForm[] = R"(
screen height=12 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=8 hidden=0
  edit name "choice"
field 2 start_row=3 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "plain"
)";

class PiOptionMenu : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
    }
    // Reads the record anew on each call, so a check sees the bits as the last hook call left
    // them.
    std::uint32_t flags() const { return object(1)->array->flags; }
};

TEST_F(PiOptionMenu, TwoSelectionsQueueTheActivationOnce)
{
    EXPECT_EQ(pi_optmenu_selected(object(1)), 0);
    EXPECT_EQ(pi_optmenu_selected(object(1)), 0);
    // The second selection comes before the first key is read, so it finds the activation already
    // queued and adds no other.
    EXPECT_EQ(queued(), std::vector<int>{ACTIVATE});
    EXPECT_EQ(pi_optmenu_selection_pending(object(1)), 1);
    // Opening the list again starts a new choice.
    pi_record_override(PI_OP_OPTMENU_LIST, 1);
    EXPECT_EQ(pi_control_hook(PI_CTL_OPTMENU_LIST, 1, element(1)), 1);
    EXPECT_EQ(pi_optmenu_selection_pending(object(1)), 0);
}

TEST_F(PiOptionMenu, AListTheDriverCannotOpenIsNotOpen)
{
    pi_record_override(PI_OP_OPTMENU_LIST, 0);
    // The open bit follows the driver's answer and not the request: an answer of 0 is passed on
    // and the bit stays clear.
    EXPECT_EQ(pi_control_hook(PI_CTL_OPTMENU_LIST, 1, element(1)), 0);
    EXPECT_EQ(flags() & PI_OPTMENU_OPEN, 0u);
    pi_record_override(PI_OP_OPTMENU_LIST, 1);
    EXPECT_EQ(pi_control_hook(PI_CTL_OPTMENU_LIST, 1, element(1)), 1);
    EXPECT_NE(flags() & PI_OPTMENU_OPEN, 0u);
    // Argument 0 closes the list, which clears the bit.
    EXPECT_EQ(pi_control_hook(PI_CTL_OPTMENU_LIST, 0, element(1)), 1);
    EXPECT_EQ(flags() & PI_OPTMENU_OPEN, 0u);
}

TEST_F(PiOptionMenu, SelectingAnItemTellsTheDriverItsIndex)
{
    EXPECT_EQ(pi_control_hook(PI_CTL_OPTMENU_SELECT, 3, element(1)), 0);
    // The hook counts items from 1 and the driver from 0, so item 3 goes out as index 2.
    EXPECT_EQ(lines_of("PI_OP_OPTMENU_SELECT"), std::vector<std::string>{"PI_OP_OPTMENU_SELECT 2"});
    EXPECT_EQ(pi_control_hook(PI_CTL_OPTMENU_SELECT, 3, nullptr), PI_ERR_MISSING);
}

TEST_F(PiOptionMenu, ReleasingTheDropDownButtonEndsAnOpenList)
{
    pi_record_override(PI_OP_OPTMENU_LIST, 1);
    pi_control_hook(PI_CTL_OPTMENU_LIST, 1, element(1));
    struct Case {
        const char *name;
        bool pending;
        int key;
    };
    // Both cases use the one list opened above. The refill call belongs to the second case only,
    // so the plain open case has to run first.
    for (const Case &c : {Case{"open", false, EXIT}, Case{"a selection pending", true, 0}}) {
        SCOPED_TRACE(c.name);
        if (c.pending)
            pi_control_hook(PI_CTL_OPTMENU_REFILL, 0, element(1));
        // Empties the queue, so that the word read below is the one the button release queued.
        pi_inq_reset();
        ASSERT_EQ(pi_optmenu_dropdown(object(1), 0), 0);
        const int word = pi_get_key(0);
        ASSERT_EQ(word, PI_PKT_OPTMENU_RELEASE);
        // The queue holds only the packet word; the filter turns it into a key. An open list gives
        // EXIT, a pending selection gives 0.
        EXPECT_EQ(pi_key_filter(word), c.key);
    }
}

TEST_F(PiOptionMenu, PressingTheDropDownButtonAsksTheScreenManagerToOpenIt)
{
    EXPECT_EQ(pi_optmenu_dropdown(object(1), 1), 0);
    // A press does not open the list itself. It queues a go-to packet that carries the screen's
    // window id and ends in OPTDN.
    EXPECT_EQ(queued(), (std::vector<int>{PI_PKT_GOTO, 0, screen->window_id, 1, 0, 0, OPTDN}));
    pi_inq_reset();
    pi_record_override(PI_OP_OPTMENU_LIST, 1);
    pi_control_hook(PI_CTL_OPTMENU_LIST, 1, element(1));
    // With the list already open the press returns 1 and queues nothing.
    EXPECT_EQ(pi_optmenu_dropdown(object(1), 1), 1);
    EXPECT_EQ(pi_inq_count(), 0);
}

TEST_F(PiOptionMenu, UpdatingTheListOfAField)
{
    EXPECT_EQ(sm_n_upd_select("plain"), -1);
    EXPECT_EQ(sm_n_upd_select("nothing"), -1);
    // Set by hand, so that the update has a bit to clear.
    object(1)->array->flags |= PI_OPTMENU_LIST_SENT;
    EXPECT_EQ(sm_n_upd_select("choice"), 0);
    EXPECT_EQ(flags() & PI_OPTMENU_LIST_SENT, 0u);
    EXPECT_EQ(sm_upd_select(1), 0);
}

} // namespace
