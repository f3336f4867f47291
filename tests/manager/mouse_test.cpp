// Mouse support: events of the recording driver read through sm_getkey on a driven clock
// (double clicks, soft keys), what lies under the pointer (hit types), acting on clicks in the
// input loop (indicators, the window border, help mode), and the terminal driver's reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "display_support.h"
#include "foundation/hooks/hooks_internal.h"
#include "screen/arrays/array_scroll.h"
#include "manager/input/input_loop.h"
#include "manager/term/keysets.h"
#include "manager/mouse/mouse_internal.h"
#include "manager/mouse/mouse_state.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/sm_object_state.h"
#include "manager/widgets/tab_cards.h"
#include "screen/stores/wrap_engine.h"
#include "manager/term/term_attrs.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "manager/windows/window_setup.h"
#include "platform/term/mouse_record.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_rules.h"
#include "platform/term/term_mouse.h"
#include "platform/term/term_record.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "manager/display/sm_display_indicators.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_java.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/pr_compat.h"

using namespace display_test;

namespace {

constexpr int B1 = MOUSE_BUTTON_1;

struct Mouse : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        term_record_install();
        sm_option(IND_OPTIONS, IND_BOTH);
        sm_option(CLICK_TIME, 300);
        mouse_record_install();
        ASSERT_TRUE(sm_mouse_view().running); // installing list 24 started it
        mouse_record_requests();
    }
    void TearDown() override
    {
        sm_mouse_forget();
        mouse_record_uninstall();
        term_record_uninstall();
        sm_keys_forget();
        DisplayFixture::TearDown();
    }

    // Keys read until the scripted input ends.
    static std::vector<int> read_keys()
    {
        std::vector<int> keys;
        for (int key = sm_getkey(); key != ABORT; key = sm_getkey())
            keys.push_back(key);
        return keys;
    }

    // Classifies one event as the key reader would and acts on it as the input loop would.
    static int click(int row, int column, int buttons, unsigned time, int *key_out = nullptr, int shift = 0)
    {
        mouse_record_event(row, column, buttons, time, shift);
        int key = sm_getkey();
        int acted = sm_mouse_hook(MOUSE_REQ_ACT, &key);
        if (key_out)
            *key_out = key;
        return acted;
    }

    // A form with an array of 3 elements (rows 2-4, column 5, length 6) holding up to 10
    // occurrences, and a field of length 4 at row 7 column 5; opened as the base form.
    void open_array_form()
    {
        SmScreen *s = screen_new(nullptr, 12, 40);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 4), 0);
        SmWidget *array = widget_new(s, 1, 3, 2, 5, 1, 0, 6, WT_FIELD);
        ASSERT_NE(array, nullptr);
        ASSERT_NE(widget_scroll_record(array, 10), nullptr);
        ASSERT_NE(widget_new(s, 4, 1, 7, 5, 0, 0, 4, WT_FIELD), nullptr);
        register_screen("arrays", s);
        ASSERT_EQ(sm_r_form("arrays"), 0);
        ScrollRecord *scroll = sm_fld_array_desc(1);
        ASSERT_NE(scroll, nullptr);
        if (!scroll->store.store) {
            ASSERT_EQ(sm_scroll_store_init(scroll), 0);
        }
        for (int k = 1; k <= 10; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    }
};

TEST_F(Mouse, DoubleClicksAreTimedOnTheDrivenClock)
{
    plain("form", 10, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    struct Case {
        const char *what;
        std::vector<std::vector<int>> events; // row, column, buttons, time
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"two presses on one cell 100 ms apart",
         {{2, 5, B1, 1000}, {2, 5, 0, 1050}, {2, 5, B1, 1100}, {2, 5, 0, 1150}},
         {MOUS, MOUS, MDBL}}, // the release after a double click is dropped
        {"two presses on different cells", {{2, 5, B1, 2000}, {2, 5, 0, 2050}, {2, 6, B1, 2100}, {2, 6, 0, 2150}},
         {MOUS, MOUS, MOUS, MOUS}},
        {"too slow a second press", {{3, 5, B1, 3000}, {3, 5, 0, 3100}, {3, 5, B1, 3400}, {3, 5, 0, 3450}},
         {MOUS, MOUS, MOUS, MOUS}},
        {"a third press right after a double click starts a new pair",
         {{4, 5, B1, 4000}, {4, 5, 0, 4010}, {4, 5, B1, 4020}, {4, 5, 0, 4030}, {4, 5, B1, 4040},
          {4, 5, 0, 4050}, {4, 5, B1, 4060}},
         {MOUS, MOUS, MDBL, MOUS, MOUS, MDBL}},
        {"a second button involved is never a double click",
         {{5, 5, B1 | MOUSE_BUTTON_2, 5000}, {5, 5, 0, 5010}, {5, 5, B1, 5020}, {5, 5, 0, 5030}},
         {MOUS, MOUS, MOUS, MOUS}},
        {"an event that changes nothing is dropped", {{6, 5, 0, 6000}, {6, 5, 0, 6010}}, {MOUS}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &e : c.events)
            mouse_record_event(e[0], e[1], e[2], static_cast<unsigned>(e[3]));
        EXPECT_EQ(read_keys(), c.keys);
        sm_key_reset();
    }
}

TEST_F(Mouse, AKeyBetweenClicksForgetsTheFirstPress)
{
    plain("form", 10, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    mouse_record_event(2, 5, B1, 100);
    EXPECT_EQ(sm_getkey(), MOUS);
    int key = 'x';
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_CLASSIFY, &key), 'x');
    mouse_record_event(2, 5, 0, 120);
    mouse_record_event(2, 5, B1, 140);
    EXPECT_EQ(read_keys(), (std::vector<int>{MOUS, MOUS}));
}

TEST_F(Mouse, TheStateFollowsTheEventAndTheWindowUnderIt)
{
    plain("form", 10, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    mouse_record_event(3, 7, B1, 10, 1);
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_ms_inquire(MOUSE_LINE), 3);
    EXPECT_EQ(sm_ms_inquire(MOUSE_COLM), 7);
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0x3); // button 1 down, pressed now
    EXPECT_EQ(sm_ms_inquire(MOUSE_SHIFT), 0x1);
    EXPECT_STREQ(sm_mus_form(), "form");
    EXPECT_EQ(sm_mouse_view().window, sm_cur_screen);
    mouse_record_event(3, 7, 0, 20);
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0x4); // released now
}

TEST_F(Mouse, AClosedWindowIsNoLongerTheWindowUnderThePointer)
{
    plain("form", 10, 30);
    plain("win", 4, 12);
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("win", 3, 5), 0);
    mouse_record_event(4, 7, B1, 10);
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_STREQ(sm_mus_form(), "win");
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_mouse_view().window, nullptr);
    EXPECT_STREQ(sm_mus_form(), "");
    EXPECT_EQ(sm_ms_inquire(MOUSE_FORM_LINE), -1);
}

TEST_F(Mouse, HitTypesByWhatLiesUnderThePointer)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    ASSERT_EQ(screen_elements_reserve(s, 6), 0);
    SmWidget *array = widget_new(s, 1, 3, 2, 5, 1, 0, 6, WT_FIELD);
    ASSERT_NE(widget_scroll_record(array, 10), nullptr);
    array->scroll->store.maximum = 10;
    SmWidget *shifting = widget_new(s, 4, 1, 7, 5, 0, 0, 4, WT_FIELD);
    make_shifting(shifting, 10);
    ASSERT_NE(widget_new(s, 5, 1, 9, 5, 0, 0, 4, WT_OPTION_MENU), nullptr);
    SmWidget *hidden = widget_new(s, 6, 1, 10, 5, 0, 0, 4, WT_FIELD);
    hidden->ext_mask |= WIDGET_HIDDEN;
    struct Case {
        int row, column, hit, field;
    };
    const Case cases[] = {
        {3, 5, MOUSE_HIT_DATA, 2},        {3, 10, MOUSE_HIT_DATA, 2},
        {1, 6, MOUSE_HIT_SCROLL_UP, 1},   {5, 6, MOUSE_HIT_SCROLL_DOWN, 3},
        {3, 4, MOUSE_HIT_NONE, 0},        {3, 11, MOUSE_HIT_NONE, 0},
        {7, 4, MOUSE_HIT_SHIFT_LEFT, 4},  {7, 9, MOUSE_HIT_SHIFT_RIGHT, 4},
        {9, 9, MOUSE_HIT_DROP_BUTTON, 5}, {10, 5, MOUSE_HIT_NONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        int hit = 99;
        SmElement *element = sm_mouse_hit(s, c.row, c.column, &hit);
        EXPECT_EQ(hit, c.hit);
        EXPECT_EQ(element ? element->field_no : 0, c.field);
    }
    screen_free(s);
}

TEST_F(Mouse, ClicksOnIndicatorsScrollAndShift)
{
    open_array_form();
    SmScreen *s = sm_cur_screen;
    ScrollRecord *scroll = sm_fld_array_desc(1);
    // The scroll-down indicator sits below the last element: row 5.
    EXPECT_EQ(click(5, 6, B1, 10), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scroll->store.first_displayed, 1) << "a press alone does not scroll";
    EXPECT_EQ(click(5, 6, 0, 20), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scroll->store.first_displayed, 3) << "the release scrolls by the page step (2 for 3 rows)";
    EXPECT_EQ(click(5, 6, B1, 30, nullptr, 1), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scroll->store.first_displayed, 5) << "Shift scrolls on the press";
    EXPECT_EQ(click(5, 6, 0, 40), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scroll->store.first_displayed, 7) << "its release scrolls once more";
    EXPECT_EQ(click(1, 6, B1, 50), MOUSE_ACT_HANDLED);
    EXPECT_EQ(click(1, 6, 0, 60), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scroll->store.first_displayed, 5) << "the scroll-up indicator goes back";
    // A click in the data puts the cursor on the clicked column.
    EXPECT_EQ(click(7, 7, B1, 70), MOUSE_ACT_HANDLED);
    EXPECT_EQ(sm_getcurno(), 4);
    EXPECT_EQ(s->cursor_row, 7);
    EXPECT_EQ(s->cursor_col, 7);
    EXPECT_EQ(click(7, 7, 0, 80), MOUSE_ACT_NOTHING) << "a plain field does not take the release";
}

TEST_F(Mouse, AReleaseLeavesTheCursorWhereThePressPutIt)
{
    open_array_form();
    SmScreen *s = sm_cur_screen;
    struct Case {
        const char *what;
        int row, column;
    };
    const Case cases[] = {
        {"on the pressed cell", 7, 7},
        {"on another column of the field", 7, 8},
        {"on another field", 3, 8},
        {"beside every field", 9, 20},
    };
    unsigned time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ(click(7, 7, B1, time += 1000), MOUSE_ACT_HANDLED);
        EXPECT_EQ(click(c.row, c.column, 0, time += 10), MOUSE_ACT_NOTHING);
        EXPECT_EQ(sm_getcurno(), 4);
        EXPECT_EQ(s->cursor_row, 7);
        EXPECT_EQ(s->cursor_col, 7);
    }
}

TEST_F(Mouse, AClickIntoAnEmptySelectOnEntryFieldStartsAtItsStart)
{
    open_array_form();
    SmScreen *s = sm_cur_screen;
    SmElement *field = s->elements[3];
    struct Case {
        const char *what;
        bool select_on_entry;
        const char *text;
        bool click_select_on_entry;
        bool already_current;
        int column;
    };
    const Case cases[] = {
        {"empty, select on entry", true, "", false, false, 5},
        {"the application keeps the clicked column", true, "", true, false, 7},
        {"not empty", true, "ab", false, false, 7},
        {"no select on entry", false, "", false, false, 7},
        {"already the current field", true, "", false, true, 7},
    };
    unsigned time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(4, c.text), 0);
        pr_qel7_set(0x10000, c.click_select_on_entry ? 1 : 0); // qel70_click_select_on_entry
        ASSERT_EQ(sm_gofield(c.already_current ? 4 : 1), 0);
        field->bits[0] = static_cast<unsigned char>(c.select_on_entry ? field->bits[0] | IN_B0_SELECT_ON_ENTRY
                                                                       : field->bits[0] & ~IN_B0_SELECT_ON_ENTRY);
        EXPECT_EQ(click(7, 7, B1, time += 1000), MOUSE_ACT_HANDLED);
        EXPECT_EQ(sm_getcurno(), 4);
        EXPECT_EQ(s->cursor_col, c.column);
        EXPECT_EQ(click(7, 7, 0, time += 10), MOUSE_ACT_NOTHING);
        EXPECT_EQ(s->cursor_col, c.column) << "the release leaves the cursor";
    }
    pr_qel7_set(0x10000, 0);
}

TEST_F(Mouse, AReleaseOnAMenuItemActivatesItOnlyWhenItIsActive)
{
    open_array_form();
    SmScreen *s = sm_cur_screen;
    SmWidget *item = s->elements[3]->widget;
    struct Case {
        const char *what;
        unsigned char mnemonic;
        int acted, key;
    };
    const Case cases[] = {
        {"an active item", 'a', MOUSE_ACT_RETURN, ACTIVATE},
        {"an inactive item", 255, MOUSE_ACT_NOTHING, MOUS},
    };
    ASSERT_EQ(sm_gofield(4), 0);
    s->flags |= IN_SCR_MENU_MODE;
    unsigned time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(edit_set(item, 56, &c.mnemonic, 1), 0); // the item's mnemonic
        EXPECT_EQ(click(7, 6, B1, time += 1000), MOUSE_ACT_HANDLED);
        int key = 0;
        EXPECT_EQ(click(7, 6, 0, time += 10, &key), c.acted);
        EXPECT_EQ(key, c.key);
    }
    s->flags &= ~IN_SCR_MENU_MODE;
}

TEST_F(Mouse, MouseKeysWithoutButtonActivityAndOtherKeys)
{
    open_array_form();
    int key = 'a';
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_GO_ON);
    mouse_record_event(3, 6, 0, 10); // the pointer moved, no button
    key = sm_getkey();
    EXPECT_EQ(key, MOUS);
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_NOTHING);
}

TEST_F(Mouse, HelpModeAsksForHelpOnTheClickedWindow)
{
    plain("form", 10, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_msg_bottom("before", 7);
    EXPECT_EQ(sm_set_help(), 0);
    EXPECT_EQ(sm_msgline_shown_text(), "HELP mode");
    EXPECT_EQ(sm_set_help(), 1);
    EXPECT_EQ(click(2, 3, B1, 10), MOUSE_ACT_HANDLED);
    EXPECT_TRUE(sm_mouse_view().help_mode) << "help mode waits for the release";
    EXPECT_EQ(click(2, 3, 0, 20), MOUSE_ACT_HANDLED);
    EXPECT_FALSE(sm_mouse_view().help_mode);
    EXPECT_EQ(sm_msgline_shown_text(), "before");
    term_record_input("", 0);
    EXPECT_EQ(sm_getkey(), CSHLP);

    // A key ends help mode and is dropped.
    sm_set_help();
    int key = 'q';
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_CLASSIFY, &key), 0);
    EXPECT_FALSE(sm_mouse_view().help_mode);
}

TEST_F(Mouse, SoftKeysBelowTheWindows)
{
    plain("form", 5, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    const SmSoftKeyColumn columns[] = {{20, SM_PF(3)}, {10, SM_PF(2)}, {0, SM_PF(1)}};
    SmSoftKeyList list{3, columns};
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_SOFT_KEYS, &list), 0);
    const int status = sm_display_status_line();
    mouse_record_event(status, 12, B1, 10);
    mouse_record_event(status, 12, 0, 20);
    mouse_record_event(status, 25, B1, 30);
    mouse_record_event(status, 25, 0, 40);
    mouse_record_event(8, 3, B1, 50); // below the form, above the status line
    EXPECT_EQ(read_keys(), (std::vector<int>{MOUS, SM_PF(2), MOUS, SM_PF(3), MOUS}));
}

// The driver counts device rows; with the message line drawn elsewhere (SMSGPOS) they are
// mapped to the screen's rows, the message line's own device row to the status line.
TEST_F(Mouse, TheDriversRowsAreMappedToScreenRows)
{
    plain("form", 5, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    const int status = sm_display_status_line();
    struct Case {
        int position, device_row, screen_row;
    };
    const Case cases[] = {
        {0, 3, 3},          {0, status, status}, {1, 0, status},          {1, 3, 2},
        {1, status, status - 1}, {5, 4, status}, {5, 3, 3},              {5, 6, 5},
    };
    unsigned time = 0;
    int column = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " device row " + std::to_string(c.device_row));
        sm_option(SMSGPOS, c.position);
        mouse_record_event(c.device_row, ++column, 0, time += 100);
        EXPECT_EQ(sm_getkey(), MOUS);
        EXPECT_EQ(sm_mouse_view().row, c.screen_row);
        EXPECT_EQ(sm_mouse.line, c.screen_row);
    }
}

// A pointer the driver draws is hidden while output goes to its device row, not its screen row.
TEST_F(Mouse, ADriverDrawnPointerIsHiddenForOutputOnItsDeviceRow)
{
    sm_mouse_forget();
    mouse_record_uninstall();
    mouse_record_install(MOUSE_DRIVER_DRAWS_POINTER);
    ASSERT_TRUE(sm_mouse_view().running);
    plain("form", 5, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_option(SMSGPOS, 1); // the message line on top: screen row 2 is device row 3
    mouse_record_event(3, 7, 0, 10);
    ASSERT_EQ(sm_getkey(), MOUS);
    ASSERT_EQ(sm_mouse_view().row, 2);
    struct Case {
        int row;
        bool hidden;
    };
    for (const Case &c : {Case{2, false}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.row);
        sm_mouse_hook(MOUSE_REQ_SHOW, nullptr);
        mouse_record_requests();
        int rect[4] = {c.row, 0, c.row, 29};
        sm_mouse_hook(MOUSE_REQ_CONFINE, rect);
        std::vector<std::string> requests = mouse_record_requests();
        EXPECT_EQ(std::find(requests.begin(), requests.end(), "confine") != requests.end(), c.hidden);
    }
    // The display tells the device row of the line it writes.
    sm_mouse_hook(MOUSE_REQ_SHOW, nullptr);
    sm_flush();
    mouse_record_requests();
    sm_msg_bottom("on top", 7);
    sm_flush();
    std::vector<std::string> requests = mouse_record_requests();
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "confine"), requests.end())
        << "the message line is written on device row 0";
    mouse_record_event(1, 2, 0, 20); // over the form's first row
    ASSERT_EQ(sm_getkey(), MOUS);
    sm_mouse_hook(MOUSE_REQ_SHOW, nullptr);
    mouse_record_requests();
    sm_dirty_rect(0, 0, 0, 29);
    sm_flush();
    requests = mouse_record_requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "confine"), requests.end());
}

// The message line hands its key regions to the mouse: a click on a region gives its key, on the
// text of a message a plain MOUS.
TEST_F(Mouse, AClickOnTheMessageLineGivesTheKeyOfTheRegionClicked)
{
    plain("form", 5, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    const int status = sm_display_status_line();
    sm_msg_bottom("Press PF2 for more", 7);
    sm_statline_key_region(6, SM_PF(2), 6, 9);
    sm_flush();
    struct Case {
        int column, key;
    };
    unsigned time = 0;
    for (const Case &c : {Case{7, SM_PF(2)}, Case{12, SM_PF(2)}, Case{6, SM_PF(2)}, Case{2, MOUS}}) {
        SCOPED_TRACE(c.column);
        mouse_record_event(status, c.column, B1, time += 1000);
        mouse_record_event(status, c.column, 0, time += 10);
        EXPECT_EQ(read_keys(), (std::vector<int>{MOUS, c.key}));
    }
    // A new message covers the region.
    sm_msg_bottom("Something else", 7);
    sm_flush();
    mouse_record_event(status, 7, B1, time += 1000);
    mouse_record_event(status, 7, 0, time += 10);
    EXPECT_EQ(read_keys(), (std::vector<int>{MOUS, MOUS}));
}

// A field entered with a click shows its text selected: the first key typed clears it from the
// cursor on (so a click at its start has the text replaced), unless the application asks for the
// clicked column to be kept.
TEST_F(Mouse, AFieldEnteredByAClickHasItsTextSelectedUnlessTheApplicationKeepsTheColumn)
{
    open_array_form();
    SmElement *field = sm_cur_screen->elements[3];
    field->bits[0] = static_cast<unsigned char>(field->bits[0] | IN_B0_SELECT_ON_ENTRY);
    struct Case {
        bool keep_column;
        int column;
        const char *text;
    };
    const Case cases[] = {
        {false, 5, "x"}, {true, 5, "xbcd"}, {false, 7, "abx"}, {true, 7, "abxd"},
    };
    unsigned time = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.keep_column) + " column " + std::to_string(c.column));
        pr_qel7_set(PR_QEL7_CLICK_SELECT_ON_ENTRY, c.keep_column ? 1 : 0);
        ASSERT_EQ(sm_putfield(4, "abcd"), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        mouse_record_event(7, c.column, B1, time += 1000);
        mouse_record_event(7, c.column, 0, time += 10);
        term_record_input("x");
        EXPECT_EQ(sm_input(0), ABORT);
        EXPECT_EQ(sm_getcurno(), 4);
        char text[16] = {};
        sm_getfield(text, 4);
        EXPECT_STREQ(text, c.text);
    }
    pr_qel7_set(PR_QEL7_CLICK_SELECT_ON_ENTRY, 0);
}

// With a window system a double click on the current field puts the cursor on the column
// clicked; in character mode the click before it has done that already.
TEST_F(Mouse, ADoubleClickOnTheCurrentFieldTakesTheCursorThereWithAWindowSystem)
{
    open_array_form();
    ASSERT_EQ(sm_putfield(4, "abcd"), 0);
    for (bool window_system : {false, true}) {
        SCOPED_TRACE(window_system);
        ASSERT_EQ(sm_gofield(4), 0);
        ASSERT_EQ(sm_cur_screen->cursor_col, 5);
        if (window_system)
            pi_set_control_hook([](int, long, void *) { return 0; });
        mouse_record_event(7, 7, B1, window_system ? 1000 : 10);
        ASSERT_EQ(sm_getkey(), MOUS);
        int key = MDBL;
        EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_NOTHING);
        EXPECT_EQ(sm_cur_screen->cursor_col, window_system ? 7 : 5);
        pi_set_control_hook(nullptr);
        sm_mouse_hook(MOUSE_REQ_RESET, nullptr);
    }
}

// With a window system the presentation layer remembers the field a press went to; a release on
// that field, now current, presses a push button (the Find button of the sample).
int remembered_press = 0;
int press_memory(int code, long value, void *)
{
    if (code == PI_CTL_MOUSE_SET_FIELD)
        remembered_press = static_cast<int>(value);
    return code == PI_CTL_MOUSE_SAME_FIELD && value == remembered_press ? 1 : 0;
}

TEST_F(Mouse, WithAWindowSystemAReleaseOnThePressedButtonPressesIt)
{
    open_array_form();
    sm_cur_screen->elements[3]->widget->type = WT_PUSH_BUTTON;
    ASSERT_EQ(sm_gofield(1), 0);
    pi_set_control_hook(press_memory);
    unsigned time = 1000;
    click(7, 6, 0, time += 1000); // the pointer comes over the button first
    EXPECT_EQ(click(7, 6, B1, time += 100), MOUSE_ACT_HANDLED);
    EXPECT_EQ(sm_cur_screen->current_element, sm_cur_screen->elements[3]) << "the press took the cursor there";
    EXPECT_EQ(remembered_press, 4);
    int key = 0;
    EXPECT_EQ(click(7, 6, 0, time += 10, &key), MOUSE_ACT_RETURN);
    EXPECT_EQ(key, ACTIVATE);
    pi_set_control_hook(nullptr);
    sm_mouse_hook(MOUSE_REQ_RESET, nullptr);
}

TEST_F(Mouse, DraggingTheTopBorderMovesTheWindow)
{
    plain("form", 12, 40);
    plain("win", 4, 12, 0x80);
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("win", 3, 5), 0);
    SmScreen *w = sm_cur_screen;
    const int top = w->view_first_row + w->display_row_offset;
    const int left = w->view_first_col + w->display_col_offset;
    // Press on the top border away from the system-menu box, drag two down and three right.
    mouse_record_event(top, left + 6, B1, 10);
    int key = sm_getkey();
    mouse_record_event(top + 1, left + 7, B1, 20);
    mouse_record_event(top + 2, left + 9, B1, 30);
    mouse_record_event(top + 2, left + 9, 0, 40);
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_HANDLED);
    EXPECT_EQ(w->view_first_row + w->display_row_offset, top + 2);
    EXPECT_EQ(w->view_first_col + w->display_col_offset, left + 3);
    EXPECT_EQ(sm_cur_screen, w) << "the markers are closed again";
}

// In a bordered window a click on the top border row counts as one on the first row inside, a
// click on the bottom border as one on the last: the field there is clicked.
TEST_F(Mouse, TheBorderRowsCountAsTheFirstAndLastRowsInside)
{
    plain("form", 12, 40);
    SmScreen *s = screen_new(nullptr, 6, 16);
    s->default_attr = 7;
    s->style = 0x80;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    ASSERT_NE(widget_new(s, 1, 1, 1, 3, 0, 0, 6, WT_FIELD), nullptr);
    ASSERT_NE(widget_new(s, 2, 1, 2, 3, 0, 0, 6, WT_FIELD), nullptr);
    ASSERT_NE(widget_new(s, 3, 1, 4, 3, 0, 0, 6, WT_FIELD), nullptr);
    register_screen("boxed", s);
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("boxed", 3, 5), 0);
    SmScreen *w = sm_cur_screen;
    const int top = w->view_first_row + w->display_row_offset;
    const int bottom = w->view_last_row + w->display_row_offset;
    const int column = w->display_col_offset + 4;
    struct Case {
        const char *what;
        int row;
        int field;
    };
    const Case cases[] = {
        {"the top border", top, 1},
        {"the bottom border", bottom, 3},
        {"a row inside", top + 2, 2},
    };
    unsigned time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(2), 0);
        EXPECT_EQ(click(c.row, column, B1, time += 1000), MOUSE_ACT_HANDLED);
        click(c.row, column, 0, time += 10);
        EXPECT_EQ(sm_getcurno(), c.field);
    }
}

TEST_F(Mouse, ADoubleClickHandsTheElementsControlString)
{
    static std::string handed;
    handed.clear();
    sm_mouse_ctrl_handover([](const char *text) { handed = text; });
    SmScreen *s = screen_new(nullptr, 10, 30);
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    SmWidget *text = widget_new(s, 1, 1, 2, 3, 0, 0, 8, WT_SINGLE_LINE_TEXT);
    ASSERT_EQ(edit_set_str(text, 101, "^open_it"), 0);
    ASSERT_NE(widget_new(s, 2, 1, 4, 3, 0, 0, 8, WT_SINGLE_LINE_TEXT), nullptr);
    register_screen("dbl", s);
    ASSERT_EQ(sm_r_form("dbl"), 0);
    int key = 0;
    click(2, 4, B1, 10);
    click(2, 4, 0, 20);
    EXPECT_EQ(click(2, 4, B1, 30, &key), MOUSE_ACT_RETURN);
    EXPECT_EQ(key, QCTL);
    EXPECT_EQ(handed, "^open_it");
    // Without a control string a double click does nothing special.
    click(4, 4, B1, 1000);
    click(4, 4, 0, 1010);
    EXPECT_EQ(click(4, 4, B1, 1020, &key), MOUSE_ACT_NOTHING);
    EXPECT_EQ(key, MDBL);
    sm_mouse_ctrl_handover(nullptr);
}

// A double click on a window under sibling windows runs its field's control string, unless the
// occurrence clicked is protected from tabbing in that window.
TEST_F(Mouse, ADoubleClickUnderSiblingsHonoursTheClickedWindowsProtection)
{
    static std::string handed;
    sm_mouse_ctrl_handover([](const char *text) { handed = text; });
    plain("form", 12, 40);
    SmScreen *s = screen_new(nullptr, 4, 20);
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    SmWidget *text = widget_new(s, 1, 1, 1, 1, 0, 0, 8, WT_SINGLE_LINE_TEXT);
    ASSERT_EQ(edit_set_str(text, 101, "^low_one"), 0);
    register_screen("low", s);
    plain("top", 3, 10);
    for (bool tab_protected : {false, true}) {
        SCOPED_TRACE(tab_protected);
        handed.clear();
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_EQ(sm_r_window("low", 2, 2), 0);
        SmScreen *low = sm_cur_screen;
        if (tab_protected) {
            ASSERT_EQ(sm_o_bitop(1, 1, BIT_SET, SM_NBIT_TPROTECT), 0);
        }
        sm_setsibling();
        ASSERT_EQ(sm_r_window("top", 8, 20), 0);
        ASSERT_NE(sm_cur_screen, low);
        const unsigned start = tab_protected ? 5000 : 1000;
        for (unsigned step = 0; step < 2; step++) {
            mouse_record_event(3, 4, step == 0 ? B1 : 0, start + step * 10);
            ASSERT_EQ(sm_getkey(), MOUS);
        }
        mouse_record_event(3, 4, B1, start + 20);
        int key = sm_getkey();
        ASSERT_EQ(key, MDBL);
        ASSERT_EQ(sm_mouse_view().window, low);
        EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), tab_protected ? MOUSE_ACT_NOTHING : MOUSE_ACT_RETURN);
        EXPECT_EQ(handed, tab_protected ? "" : "^low_one");
        sm_mouse_hook(MOUSE_REQ_RESET, nullptr);
    }
    sm_mouse_ctrl_handover(nullptr);
}

// A click on a card's tab from a field off the deck takes the cursor onto the deck's current
// card: to its first field, or to the tab when the card holds none.
TEST_F(Mouse, AClickOnATabGoesToTheFirstFieldOfTheDecksCurrentCard)
{
    // Field 1 lies on no card; 2-4 are the tabs of cards A, B and C; 5 lies on A, 6 on B.
    static const char kDeck[] = R"(
screen height=12 width=40 numflds=6 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=3 start_column=2 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit card_number raw "\x00\x00"
field 3 start_row=3 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit card_number raw "\x00\x00"
field 4 start_row=3 start_column=14 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit card_number raw "\x00\x00"
field 5 start_row=5 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  card 2
field 6 start_row=6 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  card 3
box start_row=3 start_column=1 end_row=10 end_column=30 attrib=0x0007 flags=0x0100
  data "\x00\x03\x00\x01\x00\x02\x00\x03"
  edit topmost_card raw "\x00\x00"
)";
    SmScreen *screen = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(kDeck, &screen, &error), 0) << error;
    register_screen("deck", screen);
    struct Case {
        const char *what;
        int current_card; // field of the tab raised first
        int column;       // clicked on row 3
        int field_after;
    };
    const Case cases[] = {
        {"card A current, its tab clicked", 2, 3, 5},
        {"card B current, its tab clicked", 3, 9, 6},
        {"card C current and empty: the tab itself", 4, 15, 4},
        {"the tab of a card not current takes no click", 2, 9, 1},
    };
    unsigned time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_r_form("deck"), 0);
        sm_tabcard_select(sm_cur_screen->elements[c.current_card - 1]->widget);
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ(click(3, c.column, B1, time += 1000), c.field_after == 1 ? MOUSE_ACT_NOTHING : MOUSE_ACT_HANDLED);
        click(3, c.column, 0, time += 10);
        EXPECT_EQ(sm_getcurno(), c.field_after);
        sm_close_screen();
    }
}

TEST(MouseDriver, TerminalReportsParse)
{
    struct Case {
        const char *text;
        int ok, code, column, row;
        bool release;
    };
    const Case cases[] = {
        {"0;12;5M", 1, 0, 12, 5, false}, {"0;12;5m", 1, 0, 12, 5, true},
        {"32;1;1M", 1, 32, 1, 1, false}, {"4;300;200M", 1, 4, 300, 200, false},
        {"0;12M", 0, 0, 0, 0, false},    {"0;0;5M", 0, 0, 0, 0, false},
        {"0;1;5X", 0, 0, 0, 0, false},   {";1;5M", 0, 0, 0, 0, false},
        {"0;1;5M1", 0, 0, 0, 0, false},  {"99999999;1;1M", 0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TermMouseReport report{};
        ASSERT_EQ(term_mouse_parse(c.text, &report), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.column, c.column);
        EXPECT_EQ(report.row, c.row);
        EXPECT_EQ(report.release, c.release);
    }
}

struct TerminalMouse : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        term_record_install();
        sm_keyset_free_all();
        ASSERT_NE(sm_keyset_push(nullptr), nullptr); // a key file's set: ESC alone is EXIT
        ASSERT_EQ(sm_keyset_add(sm_keyset_first(), "\x1b", EXIT, nullptr), 0);
        ASSERT_EQ(term_mouse_install(), 0);
        term_record_events();
    }
    void TearDown() override
    {
        sm_mouse_forget();
        sm_install_forget_all();
        term_record_uninstall();
        sm_keys_forget();
        sm_keyset_free_all();
        DisplayFixture::TearDown();
    }
};

TEST_F(TerminalMouse, ReportsFromTheTerminalBecomeClicks)
{
    plain("form", 10, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    EXPECT_TRUE(sm_mouse_view().running);
    term_record_input("\x1b[<0;8;4M\x1b[<0;8;4m" "a\x1b[<0;8;4M");
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_ms_inquire(MOUSE_LINE), 3);
    EXPECT_EQ(sm_ms_inquire(MOUSE_COLM), 7);
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0x3);
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0x4);
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), MOUS) << "a key between the presses: no double click";
    sm_mouse_forget();
    bool off = false;
    for (const std::string &event : term_record_events())
        off = off || event == "op " + std::to_string(PI_TERM_MOUSE_OFF);
    EXPECT_TRUE(off) << "stopping the driver switches the reports off";
}

} // namespace

namespace {

// A list of 6 elements (rows 2-7, column 3) in a selection group, opened as the base form.
struct MouseLists : Mouse {
    void open_list(unsigned char group_flags)
    {
        SmScreen *s = screen_new(nullptr, 12, 30);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 7), 0);
        SmWidget *list = widget_new(s, 1, 6, 2, 3, 1, 0, 8, WT_LIST_BOX);
        ASSERT_NE(list, nullptr);
        SmGroup *group = group_new(s, group_flags);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group_add_member(group, list), 0);
        ASSERT_NE(widget_new(s, 7, 1, 10, 3, 0, 0, 4, WT_FIELD), nullptr);
        register_screen("list", s);
        ASSERT_EQ(sm_r_form("list"), 0);
        // Empty members of a group cannot take the cursor: the list holds items.
        for (int k = 1; k <= 6; k++)
            ASSERT_EQ(sm_putfield(k, "item"), 0);
    }
    static std::string selected()
    {
        std::string out;
        for (int k = 1; k <= 6; k++)
            out += field_occ_selected(1, k) == 1 ? '*' : '.';
        return out;
    }
};

TEST_F(MouseLists, RangesAreAppliedToTheOccurrences)
{
    open_list(0);
    SmElement *first = sm_cur_screen->elements[0];
    const int range[2] = {2, 4};
    EXPECT_EQ(sm_mouse_apply_range(first, BIT_SET, 0, -1, range), 1);
    EXPECT_EQ(selected(), ".***..");
    const int list[2] = {1, 6};
    EXPECT_EQ(sm_mouse_apply_range(first, BIT_SET, 0, 2, list), 1);
    EXPECT_EQ(selected(), "****.*");
    const int one[1] = {3};
    EXPECT_EQ(sm_mouse_apply_range(first, BIT_SET, 1, 1, one), 1) << "replace: the others are cleared";
    EXPECT_EQ(selected(), "..*...");
    EXPECT_EQ(sm_mouse_apply_range(first, BIT_CLR, 0, -1, range), 1);
    EXPECT_EQ(selected(), "......");
}

// A range skips the occurrences the cursor could not enter (and answers 0); empty occurrences
// may be selected.
TEST_F(MouseLists, ARangeSkipsOccurrencesThatCannotBeEntered)
{
    struct Case {
        const char *what;
        void (*prepare)();
        int from, to;
        int answer;
        const char *after;
    };
    const Case cases[] = {
        {"all enterable", [] {}, 2, 4, 1, ".***.."},
        {"one protected from tabbing", [] { sm_o_bitop(1, 3, BIT_SET, SM_NBIT_TPROTECT); }, 2, 4, 0, ".*.*.."},
        {"empty occurrences", [] { sm_putfield(5, ""), sm_putfield(6, ""); }, 4, 6, 1, "...***"},
        {"the list hidden", [] { sm_fld_hidden(1, 1); }, 2, 4, 0, "......"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open_list(0);
        c.prepare();
        const int range[2] = {c.from, c.to};
        EXPECT_EQ(sm_mouse_apply_range(sm_cur_screen->elements[0], BIT_SET, 0, -1, range), c.answer);
        EXPECT_EQ(selected(), c.after);
        sm_close_screen();
    }
}

// Extending (0x40, as Shift with an arrow or a click does) starts from the anchor recorded on
// the list, even when the call also asks for an anchor (0x1); a list without a recorded anchor
// starts at the occurrence.
TEST_F(MouseLists, ExtendingStartsFromTheAnchorRecordedOnTheList)
{
    struct Case {
        const char *what;
        int anchor; // occurrence anchored first, 0 none
        int mode;
        const char *after;
    };
    const Case cases[] = {
        {"keyboard extend from an anchor", 2, 71, ".***.."},
        {"click extend from an anchor", 5, 0x40 | 0x2, "...**."},
        {"no anchor recorded", 0, 71, "...*.."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open_list(0);
        sm_mouse_drag_forget();
        SmWidget *list = sm_cur_screen->elements[0]->widget;
        if (c.anchor) {
            ASSERT_EQ(sm_mouse_select(sm_cur_screen->elements[c.anchor - 1], 0x1 | 0x20), 0);
            EXPECT_NE(list->state & 0x40, 0) << "the list holds the anchor";
        }
        sm_mouse_select(sm_cur_screen->elements[3], c.mode);
        EXPECT_EQ(selected(), c.after);
        sm_close_screen();
    }
}

TEST_F(MouseLists, DraggingOverAListSelectsTheRange)
{
    open_list(0);
    EXPECT_EQ(click(3, 4, B1, 10), MOUSE_ACT_HANDLED); // occurrence 2
    EXPECT_TRUE(sm_mouse_drag_running());
    click(4, 4, B1, 20);
    click(5, 4, B1, 30);                               // dragged to occurrence 4
    EXPECT_EQ(click(5, 4, 0, 40), MOUSE_ACT_HANDLED);  // released
    EXPECT_FALSE(sm_mouse_drag_running());
    EXPECT_EQ(selected(), ".***..");
}

} // namespace

namespace {

// Scroll bars, scales, one-character yes/no fields, the pointer drawn into the display and the
// Java bridge's double-click event.
struct MouseParts : Mouse {
    // An array of 5 elements (rows 2-6, column 5, length 6) holding 20 occurrences, its
    // scroll bar in column 11; a field at row 9.
    void open_bar_form()
    {
        SmScreen *s = screen_new(nullptr, 12, 40);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 6), 0);
        SmWidget *array = widget_new(s, 1, 5, 2, 5, 1, 0, 6, WT_FIELD);
        ASSERT_NE(array, nullptr);
        ASSERT_NE(widget_scroll_record(array, 20), nullptr);
        array->scroll->store.flags |= 0x1; // a bar beside it
        ASSERT_NE(widget_new(s, 6, 1, 9, 5, 0, 0, 4, WT_FIELD), nullptr);
        register_screen("bars", s);
        ASSERT_EQ(sm_r_form("bars"), 0);
        ScrollRecord *scroll = sm_fld_array_desc(1);
        ASSERT_NE(scroll, nullptr);
        if (!scroll->store.store) {
            ASSERT_EQ(sm_scroll_store_init(scroll), 0);
        }
        for (int k = 1; k <= 20; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    }
    static int first_shown() { return static_cast<int>(sm_fld_array_desc(1)->store.first_displayed); }
};

TEST_F(MouseParts, TheScrollBarBesideAnArrayScrollsItAndItsThumbDragsIt)
{
    open_bar_form();
    int hit = -1;
    SmElement *element = sm_mouse_hit(sm_cur_screen, 4, 11, &hit);
    EXPECT_EQ(hit, MOUSE_HIT_VSCROLL_BAR);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->field_no, 3) << "the element of the row clicked";
    struct Step {
        const char *what;
        int row, buttons;
        int first;
    };
    const Step steps[] = {
        {"the bottom arrow: one down", 6, B1, 2},
        {"a release does nothing more", 6, 0, 2},
        {"the top arrow: one up", 2, B1, 1},
        {"release", 2, 0, 1},
        {"the track below the thumb: a page (the height less 3)", 5, B1, 3},
        {"release", 5, 0, 3},
    };
    unsigned time = 100;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(click(step.row, 11, step.buttons, time += 1000), MOUSE_ACT_HANDLED);
        EXPECT_EQ(first_shown(), step.first);
    }
    // The thumb is on the first track row; dragged to the last, the array shows its end.
    mouse_record_event(3, 11, B1, time += 1000);
    mouse_record_event(4, 11, B1, time += 10);
    mouse_record_event(5, 11, B1, time += 10);
    mouse_record_event(5, 11, 0, time += 10);
    int key = sm_getkey();
    ASSERT_EQ(key, MOUS);
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_HANDLED);
    EXPECT_EQ(first_shown(), 16) << "20 occurrences, 5 shown";
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS) & 0x1, 0) << "the drag ended with the release";
    // The thumb now sits on the last track row: the track above it pages back.
    EXPECT_EQ(click(3, 11, B1, time += 1000), MOUSE_ACT_HANDLED);
    EXPECT_EQ(first_shown(), 14);
    EXPECT_EQ(mouse_record_pending(), 0) << "the drag read every event up to the release";
}

TEST_F(MouseParts, DraggingTheThumbToTheTrackEndsReachesWhatTheThumbShowsThere)
{
    struct Case {
        const char *what;
        int blanked_from; // occurrences from here to 20 emptied before the drag; 21: none
        int row;          // where the thumb is let go
        int first;        // the first occurrence shown then
        int thumb;        // the thumb's track cell then
    };
    // 20 occurrences held, 5 shown: the thumb's 3 track cells stand for first occurrences 1 .. 16.
    const Case cases[] = {
        {"all in use, dragged to the bottom", 21, 5, 16, 2},
        {"empty ones at the end, dragged to the bottom", 13, 5, 16, 2},
        {"empty ones at the end, dragged to the middle", 13, 4, 9, 1},
        {"empty ones at the end, dragged back to the top", 13, 3, 1, 0},
    };
    unsigned time = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open_bar_form();
        for (int k = c.blanked_from; k <= 20; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ""), 0);
        EXPECT_EQ(sm_num_occurs(1), c.blanked_from - 1);
        // Dragged from the middle of the track.
        ASSERT_GT(sm_ascroll(1, 9), 0);
        ASSERT_EQ(first_shown(), 9);
        const int from = 2 + 1 + sm_scroll_thumb(sm_fld_array_desc(1));
        mouse_record_event(from, 11, B1, time += 1000);
        mouse_record_event(c.row, 11, B1, time += 10);
        mouse_record_event(c.row, 11, 0, time += 10);
        int key = sm_getkey();
        ASSERT_EQ(key, MOUS);
        EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_HANDLED);
        EXPECT_EQ(first_shown(), c.first);
        EXPECT_EQ(sm_scroll_thumb(sm_fld_array_desc(1)), c.thumb) << "the thumb stays where it was let go";
        sm_close_screen();
        sm_rmformlist();
    }
}

TEST_F(MouseParts, TheShiftBarBelowAFieldShiftsIt)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    SmWidget *field = widget_new(s, 1, 1, 3, 5, 0, 0, 8, WT_FIELD);
    make_shifting(field, 30);
    reinterpret_cast<ShiftRecord *>(ext_find(field->head.ext, EXT_SHIFT))->flags |= 0x1;
    ASSERT_NE(widget_new(s, 2, 1, 8, 5, 0, 0, 4, WT_FIELD), nullptr);
    register_screen("hbar", s); // frees s: the open screen's widget is used below
    ASSERT_EQ(sm_r_form("hbar"), 0);
    field = sm_cur_screen->elements[0]->widget;
    ASSERT_EQ(sm_putfield(1, "abcdefghijklmnopqrstuvwxyz0123"), 0);
    auto offset = [&] { return static_cast<int>(reinterpret_cast<ShiftRecord *>(ext_find(field->head.ext, EXT_SHIFT))->offset); };
    int hit = -1;
    ASSERT_NE(sm_mouse_hit(sm_cur_screen, 4, 7, &hit), nullptr);
    EXPECT_EQ(hit, MOUSE_HIT_HSCROLL_BAR);
    unsigned time = 100;
    EXPECT_EQ(click(4, 12, B1, time += 1000), MOUSE_ACT_HANDLED) << "the right arrow";
    EXPECT_EQ(offset(), 1);
    click(4, 12, 0, time += 1000);
    EXPECT_EQ(click(4, 5, B1, time += 1000), MOUSE_ACT_HANDLED) << "the left arrow";
    EXPECT_EQ(offset(), 0);
    click(4, 5, 0, time += 1000);
    // The thumb (track cell 0) dragged to the track's end: the end of the data.
    mouse_record_event(4, 6, B1, time += 1000);
    mouse_record_event(4, 11, B1, time += 10);
    mouse_record_event(4, 11, 0, time += 10);
    int key = sm_getkey();
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_HANDLED);
    EXPECT_EQ(offset(), 22) << "30 characters, 8 shown";
}

TEST_F(MouseParts, AClickOnAScaleStepsPagesOrSetsTheValueUnderThePointer)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    SmWidget *scale = widget_new(s, 1, 1, 3, 5, 0, 0, 10, WT_HORIZONTAL_SCALE);
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(edit_set_str(scale, RANGEL, "0"), 0);
    ASSERT_EQ(edit_set_str(scale, RANGEH, "100"), 0);
    ASSERT_NE(widget_new(s, 2, 1, 8, 5, 0, 0, 4, WT_FIELD), nullptr);
    SmWidget *vertical = widget_new(s, 3, 1, 2, 30, 0, 0, 3, WT_VERTICAL_SCALE);
    ASSERT_NE(vertical, nullptr);
    unsigned char record[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 8}; // eight rows
    ASSERT_EQ(edit_set(vertical, 14, record, 10), 0);
    ASSERT_EQ(edit_set_str(vertical, RANGEL, "0"), 0);
    ASSERT_EQ(edit_set_str(vertical, RANGEH, "100"), 0);
    register_screen("scale", s); // frees s
    ASSERT_EQ(sm_r_form("scale"), 0);
    // The open screen's widgets (its element table is sorted by position).
    for (int i = 0; i < sm_cur_screen->element_count; i++) {
        SmWidget *w = sm_cur_screen->elements[i]->widget;
        if (w->type == WT_HORIZONTAL_SCALE)
            scale = w;
        else if (w->type == WT_VERTICAL_SCALE)
            vertical = w;
    }
    ASSERT_EQ(scale_put_value(scale->first, 0), 0);
    ASSERT_EQ(scale_value_pos(scale->first), 1);
    struct Case {
        int column, key;
    };
    // Cells 5..14: the arrows at 5 and 14, the thumb at 6.
    const Case cases[] = {{5, LARR}, {14, RARR}, {10, RSHF}};
    unsigned time = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        int key = 0;
        EXPECT_EQ(click(3, c.column, B1, time += 1000, &key), MOUSE_ACT_RETURN);
        EXPECT_EQ(key, c.key);
        click(3, c.column, 0, time += 1000);
        EXPECT_EQ(scale_current_value(scale->first), 0) << "the key does the change";
    }
    // Pressed on the thumb and dragged: the value follows the pointer.
    EXPECT_EQ(click(3, 6, B1, time += 1000), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scale_current_value(scale->first), 0);
    EXPECT_EQ(click(3, 10, B1, time += 10), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scale_current_value(scale->first), 58) << "4 cells along a track of 7: 400/7 rounded up";
    EXPECT_EQ(click(3, 13, B1, time += 10), MOUSE_ACT_HANDLED);
    EXPECT_EQ(scale_current_value(scale->first), 100);
    click(3, 13, 0, time += 10);

    // A vertical scale grows upwards: its top arrow and the track above the thumb raise it.
    ASSERT_EQ(scale_put_value(vertical->first, 0), 0);
    ASSERT_EQ(scale_value_pos(vertical->first), 6) << "rows 2..9, the thumb on row 8";
    const Case vertical_cases[] = {{2, UARR}, {9, DARR}, {4, SPGD}};
    for (const Case &c : vertical_cases) {
        SCOPED_TRACE(c.column);
        int key = 0;
        EXPECT_EQ(click(c.column, 30, B1, time += 1000, &key), MOUSE_ACT_RETURN);
        EXPECT_EQ(key, c.key);
        click(c.column, 30, 0, time += 1000);
    }
    EXPECT_EQ(click(8, 30, B1, time += 1000), MOUSE_ACT_HANDLED);
    EXPECT_EQ(click(3, 30, B1, time += 10), MOUSE_ACT_HANDLED) << "dragged up to the top of the track";
    EXPECT_EQ(scale_current_value(vertical->first), 100);
}

TEST_F(MouseParts, AOneCharacterYesNoFieldTogglesOnTheClickOnceEntered)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    ASSERT_NE(widget_new(s, 1, 1, 2, 5, 0, 0, 4, WT_FIELD), nullptr);
    SmWidget *yes_no = widget_new(s, 2, 1, 4, 5, 0, 0, 1, WT_FIELD);
    ASSERT_NE(yes_no, nullptr);
    yes_no->first->bits[0] = static_cast<unsigned char>((yes_no->first->bits[0] & 0xf0) | 2);
    register_screen("yesno", s);
    ASSERT_EQ(sm_r_form("yesno"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    ASSERT_EQ(sm_putfield(2, "y"), 0);
    // On another field the click first enters it and comes back as a deferred click.
    EXPECT_EQ(click(4, 5, B1, 100), MOUSE_ACT_HANDLED);
    EXPECT_EQ(sm_getcurno(), 2);
    int key = sm_getkey();
    EXPECT_EQ(key, MOUS) << "the deferred click, the field still current";
    EXPECT_EQ(sm_mouse_hook(MOUSE_REQ_ACT, &key), MOUSE_ACT_RETURN);
    EXPECT_EQ(key, 'n') << "yes toggled to no";
    click(4, 5, 0, 150);
    // A deferred click whose field is no longer current is dropped.
    EXPECT_EQ(click(4, 5, B1, 1000), MOUSE_ACT_RETURN);
    sm_ungetkey(SM_KEY_DEFERRED_CLICK);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_getkey(), ABORT) << "dropped; the scripted input is at its end";
}

TEST_F(MouseParts, APointerItsDriverDoesNotDrawIsDrawnIntoTheDisplay)
{
    plain("form", 10, 30);
    ASSERT_EQ(sm_r_form("form"), 0);
    mouse_record_event(3, 7, 0, 10);
    EXPECT_EQ(sm_getkey(), MOUS);
    sm_flush();
    sm_mouse_hook(MOUSE_REQ_SHOW, nullptr);
    EXPECT_TRUE(sm_display_shown_cell(3, 7).attr & SM_ATTR_REVERSE);
    EXPECT_FALSE(sm_display_shown_cell(3, 8).attr & SM_ATTR_REVERSE);
    sm_mouse_hook(MOUSE_REQ_HIDE, nullptr);
    sm_flush();
    EXPECT_FALSE(sm_display_shown_cell(3, 7).attr & SM_ATTR_REVERSE);
}

// Drawing the pointer writes its line; the terminal's cursor goes back to the window's cursor.
TEST_F(MouseParts, ShowingThePointerPutsTheTerminalsCursorBack)
{
    open_bar_form();
    ASSERT_EQ(sm_gofield(6), 0);
    mouse_record_event(3, 20, 0, 10);
    EXPECT_EQ(sm_getkey(), MOUS);
    sm_mouse_hook(MOUSE_REQ_HIDE, nullptr);
    sm_flush();
    term_record_events();
    sm_mouse_hook(MOUSE_REQ_SHOW, nullptr);
    EXPECT_TRUE(sm_display_shown_cell(3, 20).attr & SM_ATTR_REVERSE);
    std::string last_move;
    for (const std::string &event : term_record_events())
        if (event.rfind("cap " + std::to_string(PI_VCAP_MOVE) + " ", 0) == 0)
            last_move = event;
    EXPECT_EQ(last_move, "cap " + std::to_string(PI_VCAP_MOVE) + " 9,5");
}

TEST_F(MouseParts, TheJavaBridgeMayTakeADoubleClick)
{
    static std::string handed;
    static int offered = 0;
    handed.clear();
    offered = 0;
    sm_mouse_ctrl_handover([](const char *text) { handed = text; });
    SmScreen *s = screen_new(nullptr, 10, 30);
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    SmWidget *text = widget_new(s, 1, 1, 2, 3, 0, 0, 8, WT_SINGLE_LINE_TEXT);
    ASSERT_EQ(edit_set_str(text, 101, "^open_it"), 0);
    register_screen("java", s);
    ASSERT_EQ(sm_r_form("java"), 0);
    sm_java_event_hook_set([](int event, const SmJavaEvent *arguments) {
        offered = event;
        return arguments && arguments->element ? 1 : 0;
    });
    int key = 0;
    click(2, 4, B1, 10);
    click(2, 4, 0, 20);
    EXPECT_EQ(click(2, 4, B1, 30, &key), MOUSE_ACT_RETURN);
    EXPECT_EQ(key, 0) << "consumed, with no key to read again";
    EXPECT_EQ(offered, SM_JAVA_EV_DOUBLE_CLICK);
    EXPECT_EQ(handed, "") << "the bridge took it: no control string";
    sm_java_event_hook_set(nullptr);
    click(2, 4, 0, 40);
    click(2, 4, B1, 1000);
    click(2, 4, 0, 1010);
    EXPECT_EQ(click(2, 4, B1, 1020, &key), MOUSE_ACT_RETURN) << "without the bridge";
    EXPECT_EQ(key, QCTL);
    EXPECT_EQ(handed, "^open_it");
    sm_mouse_ctrl_handover(nullptr);
}

// The field input loop reads again the key the mouse support made of a click (answer 2), and
// nothing when the support made none.
TEST_F(MouseParts, TheInputLoopReadsAgainTheKeyAClickStandsFor)
{
    static int offered = 0;
    offered = 0;
    SmScreen *s = screen_new(nullptr, 10, 30);
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    ASSERT_NE(widget_new(s, 1, 1, 2, 3, 0, 0, 8, WT_SINGLE_LINE_TEXT), nullptr);
    SmWidget *button = widget_new(s, 2, 1, 4, 3, 0, 0, 6, WT_PUSH_BUTTON);
    ASSERT_NE(button, nullptr);
    const unsigned char returned[2] = {0x01, 0x04}; // the button hands back key 0x0104
    ASSERT_EQ(edit_set(button, 39, returned, 2), 0);
    register_screen("again", s);
    ASSERT_EQ(sm_r_form("again"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    // A double click the bridge takes: nothing comes of it, the input ends with the script.
    sm_java_event_hook_set([](int event, const SmJavaEvent *) {
        offered = event;
        return 1;
    });
    for (unsigned time : {10u, 20u, 30u, 40u})
        mouse_record_event(2, 4, time == 10 || time == 30 ? B1 : 0, time);
    EXPECT_EQ(sm_input(0), ABORT);
    EXPECT_EQ(offered, SM_JAVA_EV_DOUBLE_CLICK);
    sm_java_event_hook_set(nullptr);
    // A press and release on the push button: the click stands for ACTIVATE, read again and
    // acted on by the button, which hands back its key.
    mouse_record_event(4, 4, B1, 1000);
    mouse_record_event(4, 4, 0, 1010);
    EXPECT_EQ(sm_input(0), 0x0104);
    EXPECT_EQ(sm_getcurno(), 2);
}

} // namespace

namespace {

TEST_F(MouseParts, AClickBelowTheTextOfAWrappedArrayGoesToItsLastLine)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 5), 0);
    SmWidget *text = widget_new(s, 1, 4, 2, 5, 1, 0, 10, WT_FIELD);
    ASSERT_NE(text, nullptr);
    for (int i = 0; i < 4; i++)
        text->first[i].bits[1] |= ATTR1_WRAP;
    unsigned char record[8] = {0, 1, 0, 8, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(s, record, sizeof record, 1), 0);
    ASSERT_NE(widget_new(s, 5, 1, 9, 5, 0, 0, 4, WT_FIELD), nullptr);
    register_screen("wrapped", s);
    ASSERT_EQ(sm_r_form("wrapped"), 0);
    ScrollStoreRecord *store = array_store_of(sm_fld_array_desc(1));
    ASSERT_NE(store, nullptr);
    const std::string words = "hello world";
    ASSERT_GE(ww_write_text(store, words.data(), static_cast<int>(words.size())), 0);
    ASSERT_EQ(ww_line_count(store), 2);
    ASSERT_EQ(sm_gofield(5), 0);
    // The fourth element shows no line: the click goes to the end of the second.
    EXPECT_EQ(click(5, 12, B1, 100), MOUSE_ACT_HANDLED);
    EXPECT_EQ(sm_getcurno(), 2);
    EXPECT_EQ(sm_cur_screen->cursor_row, 3);
    EXPECT_EQ(sm_cur_screen->cursor_col, 5 + 5) << "after \"world\", the end of the text";
}

} // namespace

namespace {

// A form with a text field (row 2), a check box in its own check group (row 4) and two radio
// buttons in a one-choice group (row 6, columns 3 and 10), as the sample's patient form has.
struct MouseButtons : Mouse {
    void open_buttons_form()
    {
        SmScreen *s = screen_new(nullptr, 12, 30);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 4), 0);
        ASSERT_NE(widget_new(s, 1, 1, 2, 3, 0, 0, 6, WT_FIELD), nullptr);
        SmWidget *check = widget_new(s, 2, 1, 4, 3, 0, 0, 1, WT_CHECK_BOX);
        SmWidget *first = widget_new(s, 3, 1, 6, 3, 0, 0, 1, WT_RADIO_BUTTON);
        SmWidget *second = widget_new(s, 4, 1, 6, 10, 0, 0, 1, WT_RADIO_BUTTON);
        ASSERT_TRUE(check && first && second);
        SmGroup *checks = group_new(s, 0);
        SmGroup *radios = group_new(s, GP_SINGLE_BIT);
        ASSERT_TRUE(checks && radios);
        ASSERT_EQ(group_add_member(checks, check), 0);
        ASSERT_EQ(group_add_member(radios, first), 0);
        ASSERT_EQ(group_add_member(radios, second), 0);
        register_screen("buttons", s);
        ASSERT_EQ(sm_r_form("buttons"), 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
    // A press and a release at (row, column), read by the field input loop until the script ends.
    static void click_through_input(int row, int column, unsigned &time)
    {
        mouse_record_event(row, column, B1, time += 1000);
        mouse_record_event(row, column, 0, time += 10);
        EXPECT_EQ(sm_input(0), ABORT);
    }
    static std::string marks()
    {
        std::string out;
        for (int field = 2; field <= 4; field++)
            out += field_occ_selected(field, 1) == 1 ? '*' : '.';
        return out;
    }
};

// Each click on the check box ticks or clears it, the first one too, which also enters it; a
// click on a radio button picks it.
TEST_F(MouseButtons, AClickTogglesACheckBoxAndPicksARadioButton)
{
    struct Step {
        int row, column;
        const char *after; // check box, first radio, second radio
        int current;
    };
    const Step steps[] = {
        {4, 3, "*..", 2},  // enters the check box and ticks it
        {4, 3, "...", 2},  // clears it, already current
        {4, 3, "*..", 2},  // ticks it again
        {6, 10, "*.*", 4}, // the second radio button
        {6, 3, "**.", 3},  // the first one, the second cleared
        {6, 3, "**.", 3},  // a picked radio button stays picked
        {2, 4, "**.", 1},  // the text field
        {4, 3, ".*.", 2},  // entered again from a text field: cleared
    };
    open_buttons_form();
    unsigned time = 1000;
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "row " << step.row << " column " << step.column);
        click_through_input(step.row, step.column, time);
        EXPECT_EQ(marks(), step.after);
        EXPECT_EQ(sm_getcurno(), step.current);
    }
}

// A check box whose entry is refused is not ticked by the click.
TEST_F(MouseButtons, ACheckBoxThatCannotBeEnteredIsNotTickedByAClick)
{
    open_buttons_form();
    sm_o_bitop(2, 1, BIT_SET, SM_NBIT_TPROTECT);
    unsigned time = 1000;
    click_through_input(4, 3, time);
    EXPECT_EQ(marks(), "...");
    EXPECT_EQ(sm_getcurno(), 1);
}

} // namespace
