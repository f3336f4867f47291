// Mouse input on a window system: events become packets on the input queue, and the layer's mouse
// driver decodes them for the screen manager's mouse support. The form: a list of eight rows
// over twenty occurrences, and a single field below it.
#include "tests/present/pi_input_support.h"

#include "manager/mouse/mouse_support.h"
#include "present/core/pi_control.h"
#include "present/input/pi_mouse.h"
#include "present/core/pi_screens.h"
#include "screen/field/field_array.h"
#include "vnt/sm_array.h"

namespace {

// The list shows eight of its twenty occurrences, and each shown row is a field of its own,
// numbered 1 to 8. The single field below it is therefore number 9.
const char kForm[] = R"(
screen height=12 width=40 numflds=9 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=8 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0 max_occurrences=20 scroll_increment=1 scroll_flags=0x00
  edit name "list"
field 9 start_row=10 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "name"
)";

class PiMouse : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kForm);
        ASSERT_NE(pi_mouse_state.flags & PI_MOUSE_ENABLED, 0u) << "the layer's driver runs";
    }

    // Builds an event over a field with only the first button up or down. The list is a single
    // control for all its rows, so it needs an occurrence (1) to say which row was hit; the single
    // field has none and uses 0.
    PiMouseEvent event_on(int field_no, int column, bool down) const
    {
        PiMouseEvent e{};
        e.row = 0;
        e.column = column;
        e.form = form;
        e.object = field_no == 1 ? control(1) : object(field_no);
        e.occurrence = field_no == 1 ? 1 : 0;
        e.button[0] = down ? 1 : 0;
        return e;
    }

    // One queued mouse packet of eight words: the key, two words for the window identifier, which
    // are not kept here, and the five other values. The position holds the row in its high byte
    // and the column in the low one.
    struct Packet {
        int key, field, position, occurrence, bits, press;
    };
    // The packets waiting in the queue, taken.
    static std::vector<Packet> packets()
    {
        std::vector<Packet> out;
        // Fewer than eight entries are left in the queue, so a plain key queued behind the packets
        // can still be read by the test. The loop takes the entries as packets by number alone, so
        // a key must not come before them.
        while (pi_inq_count() >= 8) {
            Packet p{};
            int high = 0, low = 0;
            p.key = pi_inq_get();
            pi_inq_get_words(7, &high, &low, &p.field, &p.position, &p.occurrence, &p.bits, &p.press);
            out.push_back(p);
        }
        return out;
    }
};

TEST_F(PiMouse, IdenticalEventsGiveOnePacket)
{
    const PiMouseEvent press = event_on(9, 2, true);
    pi_mouse_event(&press);
    // The second event equals the one before it and therefore adds nothing to the queue.
    pi_mouse_event(&press);
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, MOUS);
    EXPECT_EQ(got[0].field, 9);
    EXPECT_EQ(got[0].bits, PI_MOUSE_BUTTON_1);
}

TEST_F(PiMouse, AButtonHeldOnOneObjectIsNumberedOnceThenQuiet)
{
    PiMouseEvent e = event_on(9, 1, true);
    pi_mouse_event(&e);
    e.column = 2;
    pi_mouse_event(&e);
    e.column = 3;
    pi_mouse_event(&e);
    const std::vector<Packet> got = packets();
    // The first packet carries press 0. The second, still on the same object with the button down,
    // carries the press number, and the third adds nothing new and is not queued.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].press, 0);
    EXPECT_EQ(got[1].press, pi_mouse_state.press_counter);
    EXPECT_NE(got[1].press, 0);
}

TEST_F(PiMouse, ADoubleClickIsNeverANewPress)
{
    // The press on the list makes it the array of the press; a double click elsewhere then does
    // not: it reaches over into another array and reports no object.
    PiMouseEvent e = event_on(1, 0, true);
    pi_mouse_event(&e);
    e.button[0] = 0;
    pi_mouse_event(&e);
    PiMouseEvent twice = event_on(9, 0, true);
    twice.double_click = 1;
    pi_mouse_event(&twice);
    const std::vector<Packet> got = packets();
    // The press and the release each give a packet, so the double click is the third. Its bits
    // hold the button as well as the double click mark.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].key, MDBL);
    EXPECT_EQ(got[2].field, 0);
    EXPECT_EQ(got[2].bits, PI_MOUSE_DOUBLE | PI_MOUSE_BUTTON_1);
}

TEST_F(PiMouse, ADragOverAnotherArrayReportsNoObject)
{
    PiMouseEvent e = event_on(1, 0, true);
    pi_mouse_event(&e);
    // The button has not been released since the list, so this counts as a drag that began there.
    // Field 0 in the packet stands for no object.
    PiMouseEvent over = event_on(9, 0, true);
    pi_mouse_event(&over);
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].field, 1);
    EXPECT_EQ(got[1].field, 0);
}

TEST_F(PiMouse, AClickBelowAListScrollsItsOccurrenceOntoTheLastRow)
{
    // The first row now shows occurrence 3, so the eight rows show 3 to 10 and occurrence 12 lies
    // two below the last one.
    ASSERT_EQ(sm_array_scroll(1, 3, -1), 0);
    ASSERT_EQ(element_occ_no(element(1)), 3);
    PiMouseEvent e = event_on(1, 0, true);
    e.occurrence = 12;
    ASSERT_EQ(pi_put_pkt_mouse(&e, 0), 0);
    ASSERT_EQ(pi_inq_get(), MOUS);
    SmMouseDecode decoded{};
    // The key has been taken by the reader already; decoding takes the seven words after it. It
    // also scrolls the list by two, so that 12 stands on row 8 and 12 - 7 = 5 on the first row.
    ASSERT_EQ(pi_mouse_packet_decode(&decoded), 0);
    EXPECT_EQ(decoded.screen, screen);
    EXPECT_EQ(decoded.element, element(8));
    EXPECT_EQ(element_occ_no(element(1)), 5);
    EXPECT_EQ(element_occ_no(element(8)), 12);
    // In the decoded event x is the row and y the column, both moved by the screen's offset on the
    // display.
    EXPECT_EQ(decoded.x, element(8)->row + screen->display_row_offset);
    EXPECT_EQ(decoded.y, element(8)->col + screen->display_col_offset);
    EXPECT_EQ(decoded.buttons, MOUSE_BUTTON_1);
}

TEST_F(PiMouse, PacketsThatCannotBeDecodedAreDropped)
{
    SmMouseDecode decoded{};
    // A window that no longer exists.
    ASSERT_EQ(pi_inq_put_words(8, MOUS, 0x7fff, 0x7fff, 1, 0, 0, PI_MOUSE_BUTTON_1, 0), 0);
    ASSERT_EQ(pi_inq_get(), MOUS);
    // The remaining words are taken even though the window is unknown; otherwise the next read
    // would return one of them as a key.
    EXPECT_EQ(pi_mouse_packet_decode(&decoded), -6);
    EXPECT_EQ(pi_inq_count(), 0);
    // Words missing.
    ASSERT_EQ(pi_inq_put_words(3, MOUS, 0, 0), 0);
    // Only two words follow the key here instead of seven. The queue is reset afterwards so that
    // no part of the short packet is left.
    ASSERT_EQ(pi_inq_get(), MOUS);
    EXPECT_EQ(pi_mouse_packet_decode(&decoded), -2);
    pi_inq_reset();
    EXPECT_EQ(pi_mouse_driver(MOUSE_REQ_FLAGS, nullptr), 13);
}

TEST_F(PiMouse, TheInputLoopDropsAClickOnAClosedWindow)
{
    // The packet names field 1, so the cursor starts on 9: had the click been used, it would have
    // moved.
    ASSERT_EQ(sm_gofield(9), 0);
    arrive([] {
        pi_inq_put_words(8, MOUS, 0x7fff, 0x7fff, 1, 0, 0, PI_MOUSE_BUTTON_1, 0);
        pi_inq_put(EXIT);
    });
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 9);
    EXPECT_EQ(pi_inq_count(), 0);
}

TEST_F(PiMouse, AClickMovesTheCursorIntoTheClickedField)
{
    ASSERT_EQ(sm_gofield(1), 0);
    const PiMouseEvent press = event_on(9, 2, true);
    const PiMouseEvent release = event_on(9, 2, false);
    // The lambda holds copies of both events. EXIT is queued behind them so that sm_input handles
    // the click first and then returns.
    arrive([press, release] {
        pi_mouse_event(&press);
        pi_mouse_event(&release);
        pi_inq_put(EXIT);
    });
    sm_input(0);
    EXPECT_EQ(sm_getcurno(), 9);
    const SmMouseView view = sm_mouse_view();
    EXPECT_EQ(view.window, screen);
    EXPECT_EQ(view.element, element(9));
}

TEST_F(PiMouse, AFormPointIsTheCellOfTheFormGridItLiesIn)
{
    // Cells of 8 x 16 pixels; the form is 12 rows of 40 columns.
    PiMouseEvent e{};
    e.form = form;
    // The pixel 103 across and 163 down lies in column 103 / 8 = 12 and row 163 / 16 = 10; the
    // remainders 7 and 3 are dropped.
    ASSERT_EQ(pi_form_point_to_pos(form, 8 * 12 + 7, 16 * 10 + 3, &e), 0);
    EXPECT_EQ(e.row, 10);
    EXPECT_EQ(e.column, 12);
    e.button[0] = 1;
    pi_mouse_event(&e);
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].field, 0) << "no object: the form itself";
    EXPECT_EQ(got[0].position, 10 << 8 | 12);
    struct Outside {
        int x, y;
    } outside[] = {{-1, 5}, {5, -1}, {8 * 40, 0}, {0, 16 * 12}};
    for (const Outside &o : outside) {
        PiMouseEvent untouched{};
        // The 77 shows that a refused point leaves the caller's event as it was.
        untouched.row = 77;
        EXPECT_NE(pi_form_point_to_pos(form, o.x, o.y, &untouched), 0) << o.x << "," << o.y;
        EXPECT_EQ(untouched.row, 77);
    }
    EXPECT_NE(pi_form_point_to_pos(nullptr, 1, 1, &e), 0);
}

TEST_F(PiMouse, TheRememberedFieldAndItsArray)
{
    // One call remembers a field by number; the other answers 1 when the field it is given counts
    // as the same and 0 when it does not.
    pi_control_hook(PI_CTL_MOUSE_SET_FIELD, 9, nullptr);
    EXPECT_EQ(pi_control_hook(PI_CTL_MOUSE_SAME_FIELD, 9, element(9)), 1);
    EXPECT_EQ(pi_control_hook(PI_CTL_MOUSE_SAME_FIELD, 3, element(3)), 0);
    // A list shows its whole array in one window: any of its rows is the same field.
    pi_control_hook(PI_CTL_MOUSE_SET_FIELD, 2, nullptr);
    EXPECT_EQ(pi_control_hook(PI_CTL_MOUSE_SAME_FIELD, 5, element(5)), 1);
}

TEST_F(PiMouse, ASecondButtonClickAsksForThePopupMenu)
{
    const PiMouseEvent at = event_on(9, 1, false);
    // The event itself has no button down. The call makes up a press and a release of the second
    // button and queues the POPUP_MENU key behind them, 17 entries in all, of which packets()
    // leaves the last one.
    EXPECT_EQ(pi_post_click(&at), 0);
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bits, PI_MOUSE_BUTTON_2);
    EXPECT_EQ(got[1].bits, 0);
    EXPECT_EQ(pi_inq_get(), POPUP_MENU);
}

} // namespace

namespace {

// Field 1 lies on no card; 2 and 3 are the tabs of cards A and B; 4 lies on A, 5 on B.
const char kDeck[] = R"(
screen height=12 width=40 numflds=5 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=3 start_column=2 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit card_number raw "\x00\x00"
field 3 start_row=3 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit card_number raw "\x00\x00"
field 4 start_row=5 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  card 2
field 5 start_row=6 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  card 3
box start_row=3 start_column=1 end_row=10 end_column=30 attrib=0x0007 flags=0x0100
  data "\x00\x02\x00\x01\x00\x02"
  edit topmost_card raw "\x00\x00"
)";

// These tests need cards and tabs instead of the list, so they open a form of their own.
class PiMouseOnCards : public InputFormTest {
protected:
    void SetUp() override
    {
        InputFormTest::SetUp();
        open_form(kDeck);
    }
};

// A click reported for a field that has no window of its own: on a card, the card's place
// stands for it; elsewhere the packet's position counts from the form's corner.
TEST_F(PiMouseOnCards, AFieldWithoutAWindowIsPlacedWhereItsCardIs)
{
    struct Case {
        const char *what;
        int field;
        int card_field; // the tab of its card; 0 none
    };
    const Case cases[] = {
        {"on card A", 4, 2},
        {"on card B", 5, 3},
        {"on no card", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Releasing the object takes the field's window away, so the decoder cannot ask that
        // window for the place and has to work it out from the card or the form.
        pi_obj_release(element(c.field));
        // The identifier travels as two 16-bit words, the high one first. It is made unsigned so
        // that the shift brings in zeros and not copies of a sign bit.
        const std::uint32_t id = static_cast<std::uint32_t>(pi_screen_window_id(screen));
        ASSERT_EQ(pi_inq_put_words(8, MOUS, static_cast<int>(id >> 16), static_cast<int>(id & 0xffff), c.field,
                                   (1 << 8) | 2, 0, PI_MOUSE_BUTTON_1, 0),
                  0);
        ASSERT_EQ(pi_inq_get(), MOUS);
        SmMouseDecode decoded{};
        ASSERT_EQ(pi_mouse_packet_decode(&decoded), 0);
        EXPECT_EQ(decoded.screen, screen);
        EXPECT_EQ(decoded.element, element(c.field));
        // The packet's position is row 1, column 2. On a card it counts from the card's tab, so
        // field 4 is placed one row below and two columns right of tab 2; on no card the start is
        // 0, 0.
        const int row = c.card_field ? element(c.card_field)->row : 0;
        const int column = c.card_field ? element(c.card_field)->col : 0;
        EXPECT_EQ(decoded.x, row + 1 + screen->display_row_offset);
        EXPECT_EQ(decoded.y, column + 2 + screen->display_col_offset);
    }
}

} // namespace
