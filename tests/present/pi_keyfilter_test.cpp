// Packets and pastes through the real field input loop with the recording driver as the display:
// the window system's words arrive through the event pump, the I/O hook hands them out and the
// key filter acts on them. The screen: a three-occurrence array, a single field, and a list of
// three elements scrolling through ten occurrences.
#include "tests/manager/display_support.h"
#include "tests/present/present_support.h"

#include "manager/input/edit_modes.h"
#include "manager/input/input_loop.h"
#include "manager/term/sm_keys.h"
#include "present/core/pi_control.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/core/pi_screens.h"
#include "screen/field/field_array.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_qel.h"

namespace {

// Drives the key filter in two ways. Some tests script words as one event and run sm_input or
// sm_getkey, so that pumping, reading and filtering happen as in real use; an EXIT queued last
// ends sm_input. Others call the hooks by hand: pi_io_hook hands out a key or a packet's code, and
// pi_control_hook must then get that code, takes the packet's remaining words from the queue and
// returns the key to act on, or 0 for none. The queue, the insert mode, the paste flags and the
// replaceable filter steps are shared state that outlasts a single call.
const char kForm[] = R"(
screen height=12 width=40 numflds=7 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "lines"
field 4 start_row=5 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "other"
field 5 start_row=7 start_column=10 length=4 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "list"
)";

// Gives each test a fresh form on the recording driver. Tests may replace the filter steps and
// switch the insert mode, both global, so TearDown undoes these before it takes the display and
// the driver down.
class PiKeyFilter : public display_test::DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        sm_input_state_reset();
        // The accessor returns a reference to the live steps; this assignment copies them before a
        // test can replace any.
        saved_steps = pi_key_filter_steps();
        // The driver must be in place before the presentation setup runs, and both before the form
        // is opened.
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        open_form();
    }
    void TearDown() override
    {
        pi_key_filter_steps() = saved_steps;
        // The call only flips the mode, so it must be made only when insert mode is on; otherwise
        // it would leave it on for the next test.
        if (sm_insert_mode())
            sm_toggle_insert();
        sm_input_state_reset();
        sm_keys_forget();
        // The base fixture goes first, while the presentation layer and its driver are still there
        // for whatever it does to the screens.
        DisplayFixture::TearDown();
        pi_setup_reset();
        pi_record_uninstall();
        pi_mark_keys_set_up(0);
    }

    // Returns nothing because the ASSERT macros need a void function; a failure here leaves the
    // helper only.
    void open_form()
    {
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(kForm, &screen, &error), 0) << error;
        register_screen("form", screen);
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
        // Tests use the screen that became current on opening, not the pointer that was built and
        // registered.
        form = sm_cur_screen;
    }

    // The words arrive in one event of the window system.
    static void arrive(std::function<void()> words) { pi_record_script(std::move(words)); }
    static void put_text(const char *text)
    {
        // The cast keeps characters above 127 from becoming negative words. No length or
        // terminator is queued, so the reader sees plain typed keys.
        for (const char *c = text; *c; c++)
            pi_inq_put(static_cast<unsigned char>(*c));
    }
    static std::string field(int field_no)
    {
        char buffer[300];
        sm_getfield(buffer, field_no);
        return buffer;
    }
    // Field numbers start at 1 and the element array at 0. The result is the occurrence this
    // element shows now, which changes as the list scrolls.
    static int shown_occurrence(int field_no) { return element_occ_no(sm_cur_screen->elements[field_no - 1]); }

    SmScreen *form = nullptr;
    PiKeyFilterSteps saved_steps{};
};

// 4128 opens the paste, 4133 stands between two lines and 4129 closes it. In the first case "a"
// goes into field 1, the line break moves on to field 2 and "b" goes there. In the second, "c"
// fills the last occurrence and "d" is dropped instead of running on into field 4.
TEST_F(PiKeyFilter, PastedLinesFillTheOccurrencesOfTheArray)
{
    struct Case {
        const char *name;
        std::vector<const char *> lines;
        std::vector<std::string> expected; // fields 1-3, then the single field
    };
    const Case cases[] = {
        {"two lines", {"a", "b"}, {"a", "b", "", ""}},
        {"more lines than occurrences", {"a", "b", "c", "d"}, {"a", "b", "c", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same form, so the texts of the first must be cleared.
        for (int f = 1; f <= 4; f++)
            sm_putfield(f, "");
        ASSERT_EQ(sm_gofield(1), 0);
        const std::vector<const char *> lines = c.lines;
        // The lines are captured by value, so the script does not depend on when it is run.
        arrive([lines] {
            pi_put_pkt_4128();
            for (size_t i = 0; i < lines.size(); i++) {
                if (i > 0)
                    pi_put_pkt_4133();
                put_text(lines[i]);
            }
            pi_put_pkt_4129();
            pi_inq_put(EXIT);
        });
        EXPECT_EQ(sm_input(0), EXIT);
        for (int f = 1; f <= 4; f++)
            EXPECT_EQ(field(f), c.expected[static_cast<size_t>(f - 1)]) << "field " << f;
        // No paste flag may remain, or the next typed keys would be treated as pasted text.
        EXPECT_EQ(pi_key_change_state.flags, 0u);
    }
}

// Only "a" arrives before the move to field 4. The filter then drops "bc", the line break and "d"
// up to the end of the paste, while "z", queued after that end, is an ordinary key again and lands
// in field 4.
TEST_F(PiKeyFilter, MovingToAnotherFieldMidPasteDiscardsTheRest)
{
    arrive([this] {
        pi_put_pkt_4128();
        put_text("a");
        pi_put_pkt_4131_at(form, 4, 0, 0); // a click into the single field
        put_text("bc");
        pi_put_pkt_4133();
        put_text("d");
        pi_put_pkt_4129();
        put_text("z");
        pi_inq_put(EXIT);
    });
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "a");
    EXPECT_EQ(field(2), "");
    EXPECT_EQ(field(4), "z");
    EXPECT_EQ(sm_getcurno(), 4);
}

// With insert on, "a" pushes "bc" along and gives "abc"; with it off, "a" replaces the "b" and
// gives "ac". The packet opens the paste without a 4128, and the 4129 brings back the mode the
// user had.
TEST_F(PiKeyFilter, InsertPacketsSwitchInsertModeForThePasteAndItsEndRestoresIt)
{
    struct Case {
        const char *name;
        bool insert_before;
        int packet;
        const char *expected; // "bc" with "a" typed at its start
    };
    const Case cases[] = {
        {"4136 with insert mode off", false, PI_PKT_INSERT_ON, "abc"},
        {"4139 with insert mode on", true, PI_PKT_INSERT_OFF, "ac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is compared first because the call flips it rather than setting it.
        if ((sm_insert_mode() != 0) != c.insert_before)
            sm_toggle_insert();
        sm_putfield(1, "bc");
        ASSERT_EQ(sm_gofield(1), 0);
        const int packet = c.packet;
        arrive([packet] {
            pi_inq_put(packet);
            put_text("a");
            pi_put_pkt_4129();
            pi_inq_put(EXIT);
        });
        EXPECT_EQ(sm_input(0), EXIT);
        EXPECT_EQ(field(1), c.expected);
        EXPECT_EQ(sm_insert_mode() != 0, c.insert_before);
    }
}

// Covers a run of packets for one field, first on the current screen through the input loop, then
// on a screen lying under another through the hooks.
TEST_F(PiKeyFilter, ARunOfScrollPacketsScrollsEachTimeAndGivesOneKey)
{
    arrive([this] {
        pi_put_pkt_4130(form, 5, 2, 0);
        pi_put_pkt_4130(form, 5, 6, 0);
        pi_put_pkt_4130(form, 5, 4, 0);
        pi_inq_put(EXIT);
    });
    EXPECT_EQ(sm_input(0), EXIT);
    // The last packet decides the position: occurrence 4 is in the first element, so the third
    // element, field 7, shows 6.
    EXPECT_EQ(shown_occurrence(5), 4);
    EXPECT_EQ(shown_occurrence(7), 6);

    // For a screen under the current window the presentation of the field follows, once per
    // packet; the screen manager's array is left as it is.
    static int scrolled;
    // The step is a plain function pointer, so its lambda cannot capture and counts in a static,
    // which has to be zeroed for each run.
    scrolled = 0;
    pi_key_filter_steps().scroll_other = [](SmScreen *, int field, std::int32_t) {
        EXPECT_EQ(field, 5);
        scrolled++;
    };
    plain("cover", 3, 10);
    ASSERT_EQ(sm_r_window("cover", 8, 20), 0);
    ASSERT_NE(sm_cur_screen, form);
    for (int value : {2, 6, 4})
        pi_put_pkt_4130(form, 5, value, 0);
    // The read hands out the first packet's code. The single filter call then takes the rest of
    // that packet and both packets behind it, hence three scrolls and an empty queue.
    EXPECT_EQ(pi_io_hook(PI_IO_READ_INPUT, -1, nullptr), PI_PKT_SCROLL);
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_SCROLL, nullptr), 0);
    EXPECT_EQ(scrolled, 3);
    EXPECT_EQ(pi_inq_count(), 0);
}

TEST_F(PiKeyFilter, TextForAWindowThatIsNotCurrentChangesNothing)
{
    sm_putfield(4, "old");
    plain("cover", 3, 10);
    ASSERT_EQ(sm_r_window("cover", 8, 20), 0);
    pi_put_pkt_4134(form, 4, 0, "new");
    EXPECT_EQ(pi_io_hook(PI_IO_READ_INPUT, -1, nullptr), PI_PKT_PUT_TEXT);
    // The filter gives no key in either part of this test; whether the text was stored shows only
    // in the field.
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_PUT_TEXT, nullptr), 0);
    sm_close_window();
    // Windows are matched by id, and the pointer is taken again below, so the test does not rely
    // on the screen keeping its address while covered.
    ASSERT_EQ(sm_cur_screen->window_id, form->window_id);
    EXPECT_EQ(field(4), "old");

    // For the current window the text is stored.
    form = sm_cur_screen;
    pi_put_pkt_4134(form, 4, 0, "new");
    EXPECT_EQ(pi_io_hook(PI_IO_READ_INPUT, -1, nullptr), PI_PKT_PUT_TEXT);
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_PUT_TEXT, nullptr), 0);
    EXPECT_EQ(field(4), "new");
}

// Replaces four filter steps with recorders, so that each packet is judged by its key and by the
// steps it set off, in order.
TEST_F(PiKeyFilter, PacketsGiveTheKeysTheyStandFor)
{
    // Static for the recorders, which are plain function pointers and cannot capture.
    static std::vector<std::string> noted;
    noted.clear();
    PiKeyFilterSteps &steps = pi_key_filter_steps();
    steps.optmenu_release = [](SmScreen *, int field) {
        noted.push_back("release " + std::to_string(field));
        // The filter passes on whatever key this step returns, which is why the release case below
        // expects EXIT.
        return static_cast<int>(EXIT);
    };
    steps.list_selection = [](SmScreen *, int field) { noted.push_back("list " + std::to_string(field)); };
    steps.arm_scroll = [] { noted.push_back("arm"); };
    steps.caret_key = [](int key) { noted.push_back("caret " + std::to_string(key)); };
    struct Case {
        const char *name;
        std::function<void()> put;
        int code;
        int key;
        std::vector<std::string> noted;
    };
    const std::int32_t id = form->window_id;
    // Choosing field 4 arms twice and ends in NL with a caret step. Field 40 is beyond the form's
    // seven, so it arms once and gives no key. A typed 'k' is noted as 107, its character code,
    // while a function key passes through without any step.
    const Case cases[] = {
        {"choose a field", [this] { pi_put_pkt_4135(form, 4, 0); }, PI_PKT_CHOOSE, NL,
         {"arm", "arm", "caret 266"}},
        {"choose a field that does not exist", [this] { pi_put_pkt_4135(form, 40, 0); }, PI_PKT_CHOOSE, 0, {"arm"}},
        {"option-menu release", [id] { pi_inq_put_words(4, PI_PKT_OPTMENU_RELEASE, id >> 16, id & 0xffff, 5); },
         PI_PKT_OPTMENU_RELEASE, EXIT, {"release 5"}},
        {"list selection", [this] { pi_put_pkt_4140(form, 5); }, PI_PKT_LIST_SELECTION, 0, {"list 5"}},
        {"wake", [] { pi_inq_put(PI_PKT_WAKE); }, PI_PKT_WAKE, 0, {}},
        {"a typed key", [] { pi_inq_put('k'); }, 'k', 'k', {"arm", "caret 107"}},
        {"a function key", [] { pi_inq_put(XMIT); }, XMIT, XMIT, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        noted.clear();
        c.put();
        const int code = pi_io_hook(PI_IO_READ_INPUT, -1, nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, code, nullptr), c.key);
        EXPECT_EQ(noted, c.noted);
    }
    // The first case moved to field 4, and neither the field that does not exist nor any later
    // case moved away from it.
    EXPECT_EQ(sm_getcurno(), 4);
}

// A window system queues a virtual key as the words 0, key, modifiers: the zero word is the
// sequence's first byte, not "nothing read" (which the key reader took for the end of input).
TEST_F(PiKeyFilter, AVirtualKeySequenceBeginningWithZeroIsTranslated)
{
    // The empty initialiser leaves key_text[0] at 0, and that zero is part of the sequence to be
    // matched.
    PiKeyRow f1{};
    f1.key_text[1] = 0x70;
    f1.key_text[2] = 0x01;
    f1.logical_key = HELP;
    f1.label = "F1";
    PiKeyRow tab = f1;
    tab.key_text[1] = 0x09;
    tab.key_text[2] = 0x03;
    tab.logical_key = BACK;
    // Both rows begin with 0, so the match has to go on to the second word. The rows must be set
    // before the key tables are loaded from the driver on the next line.
    pi_record_set_key_rows(PI_OP_KEY_NAMES, {tab, f1});
    pi_control_hook(PI_CTL_LOAD_KEY_TABLES, 0, nullptr);
    arrive([] {
        pi_inq_put_words(3, 0, 0x70, 0x01);
        // A plain key between the sequences shows that the first one takes exactly three words and
        // leaves the rest alone.
        pi_inq_put('x');
        pi_inq_put_words(3, 0, 0x09, 0x03);
    });
    EXPECT_EQ(sm_getkey(), HELP);
    EXPECT_EQ(sm_getkey(), 'x');
    EXPECT_EQ(sm_getkey(), BACK);
}

// Without stacking, the packet is consumed and the cover stays current; once the cover is stacked
// onto the form, the same packet makes the form current.
TEST_F(PiKeyFilter, SelectingAWindowActsOnlyWithinOneRunOfStackedWindows)
{
    plain("cover", 3, 10);
    ASSERT_EQ(sm_r_window("cover", 8, 20), 0);
    SmScreen *cover = sm_cur_screen;
    const std::int32_t form_id = form->window_id;
    struct Case {
        const char *name;
        bool stacked;
        std::int32_t expected_current;
    };
    // The order matters: stacking is not undone between the cases, so the unstacked one has to
    // come first.
    const Case cases[] = {
        {"not stacked together", false, cover->window_id},
        {"stacked together", true, form_id},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stacked)
            pi_screen_set_stacked(cover, 0);
        // The packet is written out by hand as the code and the two halves of the window id, in
        // the order the filter reads them.
        pi_inq_put_words(3, PI_PKT_SELECT_WINDOW, form_id >> 16, form_id & 0xffff);
        EXPECT_EQ(pi_io_hook(PI_IO_READ_INPUT, -1, nullptr), PI_PKT_SELECT_WINDOW);
        EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_SELECT_WINDOW, nullptr), 0);
        EXPECT_EQ(sm_cur_screen->window_id, c.expected_current);
        EXPECT_EQ(pi_inq_suppress_select(0), 0); // the suppression was only for the selection
    }
}

TEST_F(PiKeyFilter, AControlStringBecomesTheQctlKey)
{
    pi_put_pkt_4137("&vnfind", PI_ORIGIN_OWN);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), PI_PKT_CONTROL_STRING);
    // The key reader gets QCTL in place of the packet code, so the string itself never passes
    // through as typed characters.
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_CONTROL_STRING, nullptr), QCTL);
    pi_put_pkt_4137("", PI_ORIGIN_OWN);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), PI_PKT_CONTROL_STRING);
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_CONTROL_STRING, nullptr), 0);
}

TEST_F(PiKeyFilter, PasteSkipMovesOnToTheNextLine)
{
    ASSERT_EQ(sm_gofield(1), 0);
    // With no paste under way the skip reports 0 and does not move the cursor.
    EXPECT_EQ(pi_control_hook(PI_CTL_PASTE_SKIP, 0, nullptr), 0); // no paste
    pi_put_pkt_4128();
    put_text("ab");
    pi_put_pkt_4133();
    put_text("c");
    pi_put_pkt_4129();
    // The start of the paste was queued first, but it is not handed out as a key; the read goes
    // straight on to the text.
    EXPECT_EQ(pi_io_hook(PI_IO_READ_INPUT, -1, nullptr), 'a');
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, 'a', nullptr), 'a');
    // Drops the "b" and the line break and moves to the next occurrence, so the read after it
    // gives "c".
    EXPECT_EQ(pi_control_hook(PI_CTL_PASTE_SKIP, 0, nullptr), 1);
    EXPECT_EQ(sm_getcurno(), 2);
    EXPECT_EQ(pi_io_hook(PI_IO_READ_INPUT, -1, nullptr), 'c');
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, 'c', nullptr), 'c');
    // No further line follows, so this skip runs into the end of the paste. It still reports 1,
    // and the paste flags are cleared.
    EXPECT_EQ(pi_control_hook(PI_CTL_PASTE_SKIP, 0, nullptr), 1);
    EXPECT_EQ(pi_key_change_state.flags, 0u);
}

} // namespace
