// Scrolling arrays on a screen: elements and the store exchange occurrences as the array
// scrolls, synchronised arrays scroll together, the scrolling functions clamp as they should,
// and the screen-file records that set scrolling up refuse numbers outside the screen.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/oprop.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

// Each test gets its own current 24 by 80 screen. It has to be the current one because calls such
// as sm_ascroll and sm_sc_max take a field number and no screen. The helpers work on the element
// buffers, so an expectation on shown() checks what the rows display, while the store is checked
// through its own fields or by scrolling away and back.
class ArrayScroll : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = screen_new("form1", 24, 80);
        ASSERT_NE(screen, nullptr);
        // The refusal cases for the lengths record depend on this 60: they name element 61 as one
        // past the screen. Raising the number means changing that case too.
        ASSERT_EQ(screen_elements_reserve(screen, 60), 0);
        screen_set_current(screen);
    }
    void TearDown() override
    {
        // The hook is global and would outlive a test that stopped at a failed ASSERT while it was
        // installed, and then be called for later tests. It is cleared before the screen is freed
        // so that nothing done while freeing can reach it.
        pi_set_control_hook(nullptr);
        screen_free(screen);
        // Without this the global could go on naming the freed screen until the next SetUp.
        sm_cur_screen = nullptr;
    }

    // A scrolling array of `rows` elements from field `field` (rows down from `row`).
    SmWidget *array(int field, int rows, int maximum, int length = 6, int row = 2, int col = 5, int type = WT_FIELD)
    {
        // Elements take consecutive field numbers from `field`: array(4, 3, ...) occupies fields 4
        // to 6, so the next array on the screen starts at 7. The checks here are EXPECT and not
        // ASSERT because the ASSERT macros return without a value and cannot be used in a function
        // that returns a widget.
        SmWidget *widget = widget_new(screen, field, rows, row, col, 1, 0, length, type);
        EXPECT_NE(widget, nullptr);
        ScrollRecord *scroll = widget_scroll_record(widget, maximum);
        EXPECT_NE(scroll, nullptr);
        EXPECT_EQ(sm_scroll_store_init(scroll), 0);
        return widget;
    }

    // Writes straight into an element's buffer, as if the text stood on the screen; the store does
    // not see it until a scroll or a save. `element` counts from 0 at the top row and is not an
    // occurrence number: with occurrence 5 at the top, element 1 is occurrence 6.
    static void type_into(SmWidget *widget, int element, const std::string &text)
    {
        SmElement &e = widget->first[element];
        std::string data = text;
        // Resizing both pads and cuts, so exactly the field's length is copied and no old
        // characters remain: "ten" in a field of 6 becomes "ten" and three blanks, and an empty
        // text blanks the element.
        data.resize(static_cast<size_t>(widget_data_length(widget)), ' ');
        std::memcpy(e.data, data.data(), data.size());
    }

    // Reads the element buffers from top to bottom without trailing blanks, so a blank element
    // compares equal to "". The length is passed explicitly, so no terminator is needed in the
    // buffer.
    static std::vector<std::string> shown(SmWidget *widget)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < widget->element_count; i++) {
            std::string text(widget->first[i].data, static_cast<size_t>(widget_data_length(widget)));
            // The test for an empty string must come first: an all-blank element is popped down to
            // nothing, and back() on an empty string is undefined.
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            texts.push_back(text);
        }
        return texts;
    }

    // Field 1: a word-wrapped array of three 10-character lines (20 at most) holding a sentence
    // that wraps to five lines.
    SmWidget *wrapped_fox()
    {
        SmWidget *widget = widget_new(screen, 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
        for (int i = 0; i < 3; i++)
            widget->first[i].bits[1] |= ATTR1_WRAP;
        // The numbers are two bytes, high byte first: element 1, a maximum of 20 occurrences, and
        // further on the length 10. The elements already carry the wrap bit when the record is
        // read, as in the other tests with wrapped fields.
        unsigned char record[8] = {0, 1, 0, 20, 1, 0, 10, 0};
        EXPECT_EQ(screen_read_lengths(screen, record, sizeof record, 1), 0);
        // If no store was made the text is left out instead of a null pointer being followed; the
        // tests that use this array then stop at their own ASSERT on the store.
        if (ScrollStoreRecord *core = widget->scroll ? array_store_of(widget->scroll) : nullptr) {
            std::string text = "the quick brown fox jumps over the lazy dog";
            ww_write_text(core, text.data(), static_cast<int>(text.size()));
        }
        return widget;
    }

    // Fills occurrences 1..n of an array through its elements, scrolling as needed.
    void fill(SmWidget *widget, int n, const std::string &prefix)
    {
        // The array's first field is named in each scroll, which asks for occurrence k on the top
        // row. An ASSERT that fails in here leaves only this helper, not the test that called it.
        int field = widget_first_field(widget);
        for (int k = 1; k <= n; k++) {
            ASSERT_GE(sm_ascroll(field, k), 0);
            // Near the maximum the window can no longer start at k, so the row is worked out from
            // where the window really starts. With 5 rows and 30 occurrences the last start is 26:
            // occurrence 27 goes to element 1 and occurrence 30 to element 4, while occurrence 3
            // goes to element 0 with the window at 3.
            type_into(widget, k - widget->scroll->store.first_displayed, prefix + std::to_string(k));
        }
        // Each scroll in the loop saves the rows typed before it, but nothing scrolls after the
        // last one, so its text would be in the element alone without this save.
        sm_array_save_visible(widget->scroll);
    }

    // TearDown frees whatever this points to, so a test that replaces the screen must free the old
    // one itself and leave the new one here.
    SmScreen *screen = nullptr;
};

TEST_F(ArrayScroll, AttachingGivesTheArrayAStoreHoldingItsElements)
{
    // A new store counts the occurrences its elements show, 3 here, and not the 30 it may grow to.
    // Fields 1 to 3 belong to the array; field 4 is the first one outside it, so sm_t_scroll
    // reports 0 for it.
    SmWidget *widget = array(1, 3, 30);
    ScrollRecord *scroll = widget->scroll;
    EXPECT_EQ(scroll->store.count, 3);
    EXPECT_EQ(scroll->store.first_displayed, 1);
    EXPECT_EQ(scroll->store.store, sm_mbscroll);
    EXPECT_EQ(sm_t_scroll(1), 1);
    EXPECT_EQ(sm_t_scroll(3), 1);
    EXPECT_EQ(sm_t_scroll(4), 0);
}

TEST_F(ArrayScroll, ScrollingSavesTheVisibleOccurrencesAndShowsOthers)
{
    SmWidget *widget = array(1, 3, 30);
    type_into(widget, 0, "one");
    type_into(widget, 1, "two");
    type_into(widget, 2, "three");
    // Showing occurrences 4 to 6 raises the count from 3 to 6 although nothing was typed there.
    // The scroll back to 2 then needs both directions of the exchange: "two" and "three" come from
    // the store, and "four" must have been saved from the top row and shown again on the last.
    EXPECT_EQ(sm_array_scroll(1, 4, -1), 0);
    EXPECT_EQ(widget->scroll->store.first_displayed, 4);
    EXPECT_EQ(widget->scroll->store.count, 6);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"", "", ""}));
    type_into(widget, 0, "four");
    EXPECT_EQ(sm_array_scroll(1, 2, -1), 0);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"two", "three", "four"}));
    // The last possible start is 30 - 3 + 1 = 28, so 28 is taken as it is, and 29 and 1000 end
    // there; 0 and -5 end at 1. Having shown occurrences 28 to 30, the array counts 30 afterwards.
    struct Case {
        int first, shows;
    } cases[] = {{0, 1}, {-5, 1}, {28, 28}, {29, 28}, {1000, 28}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_array_scroll(1, c.first, -1), 0);
        EXPECT_EQ(widget->scroll->store.first_displayed, c.shows) << c.first;
    }
    EXPECT_EQ(widget->scroll->store.count, 30);
}

// One occurrence moves between its element and the store: the element showing it, or the
// element itself for occurrence 0; an occurrence out of view is left alone.
TEST_F(ArrayScroll, OneShownOccurrenceIsSavedOrLoadedByItsNumber)
{
    SmWidget *widget = array(1, 3, 30);
    fill(widget, 6, "r");
    ASSERT_EQ(sm_array_scroll(1, 3, -1), 0); // rows show occurrences 3 to 5
    type_into(widget, 1, "typed");
    sm_occ_save(widget->first, 4);
    // The top row shows occurrence 3, so element 2 holds occurrence 5. The save that follows names
    // occurrence 6, which no row shows, so "lost" must not reach the store, and the load after it
    // brings "r5" back.
    type_into(widget, 2, "lost");
    sm_occ_save(widget->first, 6); // out of view: nothing
    sm_occ_load(widget->first + 2, 0); // the element's own occurrence comes back from the store
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"r3", "typed", "r5"}));
    type_into(widget, 0, "gone");
    // The element passed only identifies the array: element 1 is given, but occurrence 3 is on
    // element 0, and that is the one reloaded over "gone".
    sm_occ_load(widget->first + 1, 3);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"r3", "typed", "r5"}));
    // Scrolling away and back replaces the contents of the rows, so the values read below come
    // from the store. sm_o_getfield returns the length without trailing blanks: 5 for "typed" and
    // 2 for "r6".
    ASSERT_EQ(sm_array_scroll(1, 6, -1), 0);
    ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"r1", "r2", "r3"}));
    char buffer[16];
    EXPECT_EQ(sm_o_getfield(buffer, 1, 4), 5);
    EXPECT_STREQ(buffer, "typed");
    EXPECT_EQ(sm_o_getfield(buffer, 1, 6), 2);
    EXPECT_STREQ(buffer, "r6");
}

TEST_F(ArrayScroll, AbsoluteAndRelativeScrollsClamp)
{
    SmWidget *widget = array(1, 5, 30);
    fill(widget, 30, "r");
    // Element 3 showing occurrence 2 would start before 1: the array starts at 1.
    EXPECT_EQ(sm_ascroll(3, 2), 3);
    // sm_ascroll returns the occurrence its element ends up showing, so element 3 gives 3 with the
    // window at 1. sm_rscroll returns the distance really moved: from 1 to the last start 26 is
    // 25, then -7 leads to 19, and -100 gets only the 18 left to occurrence 1. A refused absolute
    // scroll gives -1, and a relative one on a field of no array gives 0.
    EXPECT_EQ(widget->scroll->store.first_displayed, 1);
    EXPECT_EQ(sm_rscroll(1, 100), 25);
    EXPECT_EQ(widget->scroll->store.first_displayed, 26);
    EXPECT_EQ(shown(widget)[4], "r30");
    EXPECT_EQ(sm_rscroll(1, -7), -7);
    EXPECT_EQ(sm_rscroll(1, -100), -18);
    EXPECT_EQ(sm_ascroll(1, 31), -1);
    EXPECT_EQ(sm_ascroll(1, 0), -1);
    EXPECT_EQ(sm_ascroll(6, 3), -1) << "not a field of the array";
    EXPECT_EQ(sm_rscroll(9, 3), 0);
}

// sm_ascroll puts a cursor standing on the element it names on the occurrence asked for; a cursor
// on another element of the array keeps its own occurrence.
TEST_F(ArrayScroll, AnAbsoluteScrollMovesTheCursorOnlyFromTheElementItNames)
{
    SmWidget *widget = array(1, 4, 30);
    // Raises the count to the maximum without typing anything, so that all 30 occurrences exist
    // for the scrolls below.
    ASSERT_EQ(sm_sync_set_count(widget->scroll, 30), 0);
    struct Case {
        int current, field, occurrence, expected_field;
    } cases[] = {
        {4, 4, 2, 2}, // the window cannot start before 1: occurrence 2 is on element 2
        {1, 4, 2, 1}, // nothing scrolls and the cursor stays
        {2, 1, 7, 1}, // occurrence 2 scrolls out: the cursor stays at the window's edge
    };
    for (const Case &c : cases) {
        // Each case starts again from the top, so the cases do not depend on each other. The
        // cursor is then placed through three members that must agree: the current element, its
        // field number and the cursor row.
        ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
        screen->current_element = &widget->first[c.current - 1];
        screen->current_field = c.current;
        screen->cursor_row = widget->first[c.current - 1].row;
        EXPECT_GE(sm_ascroll(c.field, c.occurrence), 1);
        // The cursor moves (the field input loop then runs the exit and entry processing).
        ASSERT_NE(screen->current_element, nullptr);
        EXPECT_EQ(screen->current_element->field_no, c.expected_field) << c.field << " " << c.occurrence;
        EXPECT_EQ(screen->cursor_row, widget->first[c.expected_field - 1].row);
    }
}

TEST_F(ArrayScroll, TheLastUsedOccurrenceSkipsBlankOnes)
{
    SmWidget *widget = array(1, 2, 20);
    fill(widget, 3, "x");
    // Showing occurrence 10 on the top row leaves 4 to 9 blank between the filled occurrences, a
    // gap the search has to cross once "ten" is gone.
    ASSERT_EQ(sm_ascroll(1, 10), 10);
    type_into(widget, 0, "ten");
    sm_array_save_visible(widget->scroll);
    EXPECT_EQ(sm_array_last_used(widget->scroll), 10);
    type_into(widget, 0, "");
    sm_array_save_visible(widget->scroll);
    // Clearing the flag makes the remembered answer invalid, so the next call has to search again
    // and passes the blank occurrences down to "x3". The second call must give the same result,
    // whether it searches or uses what the first one remembered.
    widget->scroll->store.flags &= static_cast<unsigned char>(~SCROLL_LAST_USED_VALID);
    EXPECT_EQ(sm_array_last_used(widget->scroll), 3);
    EXPECT_EQ(sm_array_last_used(widget->scroll), 3);
}

TEST_F(ArrayScroll, SynchronisedArraysScrollTogetherAndTheCursorFollowsItsOccurrence)
{
    SmWidget *names = array(1, 4, 20, 8, 2, 5);
    SmWidget *ages = array(5, 4, 20, 3, 2, 20);
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    ASSERT_NE(group, nullptr);
    // The array with the higher field number is added first on purpose: the leader must come from
    // the field numbers, not from the order of adding.
    EXPECT_EQ(sm_sync_add_array(group, ages), 0);
    EXPECT_EQ(sm_sync_add_array(group, names), 0);
    EXPECT_EQ(group->first_member, names->scroll) << "the lowest field number leads";
    EXPECT_STREQ(obj_name(group), "sync1");
    for (int k = 0; k < 4; k++) {
        type_into(names, k, "n" + std::to_string(k + 1));
        type_into(ages, k, std::to_string(k + 21));
    }
    // The count is set through one array and must reach the other: the ring shares it. Without the
    // 10 occurrences the window of 4 rows could not move down by 2.
    ASSERT_EQ(sm_sync_set_count(names->scroll, 10), 0);
    EXPECT_EQ(ages->scroll->store.count, 10);
    screen->current_element = &names->first[2];
    screen->current_field = 3;
    screen->cursor_row = names->first[2].row;
    // The cursor stood on element 3, which showed occurrence 3. After moving by 2 that occurrence
    // is on element 1, so the cursor moves up two rows to field 1.
    EXPECT_EQ(sm_rscroll(1, 2), 2);
    EXPECT_EQ(ages->scroll->store.first_displayed, 3);
    EXPECT_EQ(shown(ages), (std::vector<std::string>{"23", "24", "", ""}));
    EXPECT_EQ(shown(names), (std::vector<std::string>{"n3", "n4", "", ""}));
    EXPECT_EQ(screen->current_field, 1) << "the cursor stays on occurrence 3";
    EXPECT_EQ(screen->cursor_row, names->first[0].row);
    // The next array is entered on the same row: field 3 is the third element of the array at 1,
    // and the third element of the array at 5 is field 7. From the last array the way leads back
    // to the first, and a field in no group is returned unchanged.
    EXPECT_EQ(sm_next_sync(3), 7);
    EXPECT_EQ(sm_next_sync(7), 3);
    EXPECT_EQ(sm_next_sync(30), 30);
}

TEST_F(ArrayScroll, AddingToAGroupRefusesWrongKindsAndHeights)
{
    SmWidget *five = array(1, 5, 20, 4, 2, 5);
    SmWidget *four = array(6, 4, 20, 4, 2, 20);
    SmWidget *menu = widget_new(screen, 10, 5, 2, 40, 1, 0, 4, WT_OPTION_MENU);
    SmWidget *low = array(20, 4, 20, 4, 21, 40); // rows 21 to 24 of a 24-row screen: no room for 5
    SyncGroup *group = sm_sync_group_new(screen, "table");
    // The first member sets the group's height, 5 rows, against which the later ones are judged.
    // The results differ by reason: -1 for a kind that cannot join, -2 for a height that cannot be
    // matched. A refused array keeps its own height and is not counted as a member.
    EXPECT_EQ(sm_sync_add_array(group, five), 0);
    EXPECT_EQ(sm_sync_add_array(group, low), -2);
    EXPECT_EQ(low->element_count, 4);
    EXPECT_EQ(sm_sync_add_array(group, menu), -1);
    // An array of another height takes the group's height when its screen has the rows.
    EXPECT_EQ(sm_sync_add_array(group, four), 0);
    EXPECT_EQ(four->element_count, 5);
    EXPECT_EQ(sm_sync_group_find("table", screen), group);
    EXPECT_EQ(sm_sync_group_find("other", screen), nullptr);
    EXPECT_EQ(group->member_count, 2);
}

TEST_F(ArrayScroll, AGroupsHeightChangesEveryMemberAndKeepsTheirData)
{
    SmWidget *a = array(1, 3, 20, 6, 2, 5);
    SmWidget *b = array(4, 3, 20, 6, 2, 30);
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    for (int k = 0; k < 3; k++) {
        type_into(a, k, "a" + std::to_string(k + 1));
        type_into(b, k, "b" + std::to_string(k + 1));
    }
    // Selector 1 of sm_sync_group_set is the height. The texts were typed but never saved, so the
    // change of height itself has to carry them over; the two rows gained show blank occurrences.
    EXPECT_EQ(sm_sync_group_set(group, 1, 5), 0);
    EXPECT_EQ(a->element_count, 5);
    EXPECT_EQ(b->element_count, 5);
    EXPECT_EQ(shown(a), (std::vector<std::string>{"a1", "a2", "a3", "", ""}));
    EXPECT_EQ(shown(b), (std::vector<std::string>{"b1", "b2", "b3", "", ""}));
    EXPECT_EQ(group->member_count, 2);
    EXPECT_EQ(sm_sync_group_set(group, 1, 1), 0);
    EXPECT_EQ(a->element_count, 1);
    // The paging test has a step of one less than the rows, which for a single row would be 0 and
    // never move; the increment is expected to be 1 instead.
    EXPECT_EQ(a->scroll->increment, 1);
    EXPECT_EQ(sm_sync_group_set(group, 1, 30), -1); // more rows than the screen has
    EXPECT_EQ(a->element_count, 1);
}

TEST_F(ArrayScroll, AGroupGrowsOnlyAsFarAsItsLowestMemberHasRows)
{
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    EXPECT_EQ(sm_sync_group_min(group), INT_MAX) << "no members, no limit";
    SmWidget *high = array(1, 3, 20, 6, 2, 5);  // rows 2 on: room for 22
    SmWidget *low = array(4, 3, 20, 6, 15, 30); // rows 15 on: room for 9
    ASSERT_EQ(sm_sync_add_array(group, high), 0);
    ASSERT_EQ(sm_sync_add_array(group, low), 0);
    EXPECT_EQ(sm_sync_group_min(group), 9);
    // A height is accepted for all members or for none: 10 rows would fit the high array but not
    // the low one, so both stay at 3. The cases run on the same group, so 2 is reached by
    // shrinking from 9.
    struct Case {
        int rows, result, shown;
    } cases[] = {{10, -1, 3}, {9, 0, 9}, {2, 0, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_sync_group_set(group, 1, c.rows), c.result) << c.rows;
        EXPECT_EQ(high->element_count, c.shown) << c.rows;
        EXPECT_EQ(low->element_count, c.shown) << c.rows;
    }
}

TEST_F(ArrayScroll, ANewMaximumReachesTheSelectionGroupAndACircularArraysIndicators)
{
    struct Case {
        const char *what;
        bool circular, synchronised;
    } cases[] = {{"plain", false, false}, {"circular", true, false}, {"circular synchronised pair", true, true}};
    for (const Case &c : cases) {
        SmWidget *a = array(1, 3, 20);
        SmWidget *b = array(4, 3, 20, 6, 2, 30);
        std::vector<SmWidget *> members = {a, b};
        for (SmWidget *w : members)
            if (c.circular)
                w->scroll->store.flags |= SCROLL_CIRCULAR;
        if (c.synchronised) {
            SyncGroup *sync = sm_sync_group_new(screen, nullptr);
            ASSERT_EQ(sm_sync_add_array(sync, a), 0) << c.what;
            ASSERT_EQ(sm_sync_add_array(sync, b), 0) << c.what;
        }
        SmGroup *selection = group_new(screen, 0);
        ASSERT_NE(selection, nullptr) << c.what;
        for (SmWidget *w : members)
            ASSERT_EQ(group_add_member(selection, w), 0) << c.what;
        ASSERT_EQ(selection->total_occurrences, 40) << c.what;
        // The property list is made while the maximum is still 20, so that its own maximum can be
        // seen to follow the change to 15.
        OpropList *props = oprop_new(a, 99); // a per-occurrence property of a
        ASSERT_NE(props, nullptr) << c.what;
        widget_group_member(a)->words[0] = 12; // occurrences 12 to 18 of a are selected
        widget_group_member(a)->words[1] = 18;
        // Building the arrays and groups may already have marked things for redisplay. Clearing
        // the widget states and the screen flag means that marks found after sm_sc_max were set by
        // it.
        for (SmWidget *w : members)
            w->state = 0;
        screen->flags &= ~SCR_WIDGETS_MARKED;

        // The two occurrences totals follow from which arrays change: alone, the array at 1 drops
        // to 15 and the other keeps 20, together 35; synchronised, both drop and the total is 30.
        // The selected range 12 to 18 keeps its start and is cut at 15.
        EXPECT_EQ(sm_sc_max(1, 15), 15) << c.what;
        std::vector<SmWidget *> changed = {a};
        if (c.synchronised)
            changed.push_back(b);
        for (SmWidget *w : changed) {
            EXPECT_EQ(w->scroll->store.maximum, 15) << c.what;
            EXPECT_EQ(widget_group_member(w)->occurrences, 15) << c.what;
            EXPECT_EQ((w->state & 0x20) != 0, c.circular) << c.what << ": indicators marked";
        }
        EXPECT_EQ(props->maximum, 15) << c.what << ": the property list follows";
        EXPECT_EQ(selection->total_occurrences, c.synchronised ? 30 : 35) << c.what;
        EXPECT_EQ(widget_group_member(a)->words[0], 12) << c.what;
        EXPECT_EQ(widget_group_member(a)->words[1], 15) << c.what << ": the range ends at the maximum";
        EXPECT_EQ((screen->flags & SCR_WIDGETS_MARKED) != 0, c.circular) << c.what;

        // The next case uses the same field numbers, so it needs an empty screen. The widgets,
        // groups and property list of this case die with the old one, and after the last case the
        // new screen is left for TearDown.
        screen_free(screen);
        screen = screen_new("form1", 24, 80);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen, 60), 0);
        screen_set_current(screen);
    }
}

TEST_F(ArrayScroll, TheMaximumNeverFallsBelowTheCountAndAGroupSharesIt)
{
    SmWidget *a = array(1, 3, 50);
    fill(a, 10, "a");
    // Read from the store and not written as 10: scrolling occurrence 10 to the top of three rows
    // brings 11 and 12 into the window as well, and the count goes with the window.
    int count = a->scroll->store.count; // the window of the last occurrence filled
    ASSERT_GE(count, 10);
    // A maximum below the count is raised to it, not refused, and the result is the maximum really
    // set. A maximum of 0 and a field outside any array both return 0.
    EXPECT_EQ(sm_sc_max(1, 3), count);
    EXPECT_EQ(a->scroll->store.maximum, count);
    EXPECT_EQ(sm_sc_max(1, 0), 0);
    EXPECT_EQ(sm_sc_max(9, 5), 0);
    SmWidget *b = array(4, 3, 50, 6, 2, 30);
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    EXPECT_EQ(b->scroll->store.count, count);
    // The maximum is set through the second array, so this also shows that the change travels
    // around the ring to the leader and not only away from it.
    EXPECT_EQ(sm_sc_max(4, 40), 40);
    EXPECT_EQ(a->scroll->store.maximum, 40);
    EXPECT_EQ(b->scroll->store.maximum, 40);
    // Selector 3 is the scrolling increment, which is passed on to the members.
    EXPECT_EQ(sm_sync_group_set(group, 3, 1), 0);
    EXPECT_EQ(a->scroll->increment, 1);
    EXPECT_EQ(sm_sync_group_set(group, 2, 2), -1);
    EXPECT_EQ(sm_sync_group_set(group, 1, 0), -1);
}

TEST_F(ArrayScroll, InsertingAndDeletingOccurrencesMovesTheWholeRing)
{
    SmWidget *a = array(1, 3, 20, 6, 2, 5);
    SmWidget *b = array(4, 3, 20, 6, 2, 30);
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    for (int k = 0; k < 3; k++) {
        type_into(a, k, "a" + std::to_string(k + 1));
        type_into(b, k, "b" + std::to_string(k + 1));
    }
    // The result is the number of occurrences inserted or deleted. Inserting one before 2 turns
    // a1, a2, a3 into a1, blank, a2, a3, with a3 now below the window. Deleting two from 1 then
    // removes a1 and the blank, and a3 comes back into view. The texts were not saved beforehand,
    // and the second array is reached through the ring alone.
    EXPECT_EQ(sm_ring_insert_delete(a->scroll, 2, 1), 1);
    EXPECT_EQ(shown(a), (std::vector<std::string>{"a1", "", "a2"}));
    EXPECT_EQ(shown(b), (std::vector<std::string>{"b1", "", "b2"}));
    EXPECT_EQ(sm_ring_insert_delete(a->scroll, 1, -2), 2);
    EXPECT_EQ(shown(a), (std::vector<std::string>{"a2", "a3", ""}));
    EXPECT_EQ(shown(b), (std::vector<std::string>{"b2", "b3", ""}));
}

TEST_F(ArrayScroll, AWordWrappedArrayShowsTheLinesOfItsText)
{
    SmWidget *widget = wrapped_fox();
    ScrollRecord *scroll = widget->scroll;
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(array_store_of(scroll), nullptr);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"the quick", "brown fox", "jumps over"}));
    EXPECT_EQ(scroll->store.count, 5);
    // Five lines on three rows make 3 the last start. The scroll shows that the text went to the
    // store as a whole, including the lines that had no row yet.
    EXPECT_EQ(sm_array_scroll(1, 3, -1), 0);
    // "jumps over" fills its line: the blank after it stays there, the next line starts with "the".
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"jumps over", "the lazy", "dog"}));
}

TEST_F(ArrayScroll, AWrappedTextIsLaidOutAgainByItsFirstElementAndKeepsItsFlags)
{
    SmWidget *widget = wrapped_fox();
    ScrollStoreRecord *core = array_store_of(widget->scroll);
    ASSERT_NE(core, nullptr);
    const std::vector<std::string> lines = {"the quick", "brown fox", "jumps over"};
    // The direct writes change the rows but not the store, so the real lines are still there to be
    // laid out again.
    for (int i = 0; i < 3; i++)
        type_into(widget, i, "x");
    ww_refresh_element(&widget->first[1]);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"x", "x", "x"})) << "only the first element lays out";
    ww_refresh_element(&widget->first[0]);
    EXPECT_EQ(shown(widget), lines);

    // The field's flags ride on the first element and reach the store when the lines scroll.
    widget->first[0].bits[0] |= ATTR0_MDT;
    ASSERT_EQ(sm_array_scroll(1, 2, -1), 0);
    ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
    EXPECT_EQ(shown(widget), lines);
    EXPECT_TRUE(widget->first[0].bits[0] & ATTR0_MDT);
    // The caller provides the buffer here, and it has room for a line of 10 characters.
    char line[16] = {};
    ScrollOccurrence occurrence{};
    occurrence.occurrence = 5;
    occurrence.data = line;
    ASSERT_EQ(sm_scroll_get_occ(core, &occurrence), 0);
    EXPECT_TRUE(occurrence.attributes[0] & ATTR0_MDT) << "a line off screen reports the field modified";
}

TEST_F(ArrayScroll, TheLengthsRecordSetsUpShiftingAndScrolling)
{
    SmWidget *plain = widget_new(screen, 1, 4, 2, 5, 1, 0, 10, WT_FIELD);
    SmWidget *right = widget_new(screen, 5, 1, 8, 5, 1, 0, 10, WT_FIELD);
    // Right justification decides which part of a shifting field is seen first: with 40 characters
    // on 10 columns the offset is 40 - 10 = 30, so the last 10 are shown. A field with a single
    // row and no maximum gets a shift record and no scroll record.
    right->first->bits[2] |= 0x40;
    unsigned char record[] = {
        0, 2, 0, 100, 1, 0x24, 10, 0, // element 2: an array of 100 with the record's flags
        0, 5, 0, 0, 0, 0, 40, 3,      // element 5: right-justified, 40 characters on 10 columns
    };
    // The first entry names element 2, which is inside the array of fields 1 to 4: an element
    // anywhere in an array stands for the array. Of its flags 0x24, the bit 0x04 is dropped and
    // 0x20 stays.
    ASSERT_EQ(screen_read_lengths(screen, record, sizeof record, 2), 0);
    ASSERT_NE(plain->scroll, nullptr);
    EXPECT_EQ(plain->scroll->store.maximum, 100);
    EXPECT_EQ(plain->scroll->store.flags, 0x20) << "the last-used bit is not taken from the file";
    EXPECT_EQ(plain->scroll->store.count, 4);
    EXPECT_EQ(right->scroll, nullptr);
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(right->head.ext, EXT_SHIFT));
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->shift_length, 40);
    EXPECT_EQ(shift->offset, 30);
    EXPECT_EQ(widget_data_length(right), 40);
    EXPECT_EQ(std::string(right->first->data, 40), std::string(40, ' '));

    // A maximum below the element count (a damaged file) is raised to it.
    SmWidget *low = widget_new(screen, 6, 4, 12, 5, 1, 0, 5, WT_FIELD);
    unsigned char damaged[] = {0, 6, 0, 2, 1, 0, 5, 0};
    ASSERT_EQ(screen_read_lengths(screen, damaged, sizeof damaged, 1), 0);
    ASSERT_NE(low->scroll, nullptr);
    EXPECT_EQ(low->scroll->store.maximum, 4);
    EXPECT_EQ(low->scroll->store.count, 4);
}

TEST_F(ArrayScroll, ScrollingRecordsRefuseNumbersOutsideTheScreenAndTheRecord)
{
    widget_new(screen, 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
    widget_new(screen, 4, 3, 2, 30, 1, 0, 10, WT_FIELD);
    // Fields 1 to 6 exist on a screen with 60 elements, so element 7 is on the screen but in no
    // field, and 61 is past both. The cases share one screen, and an entry read before a bad one
    // may already have taken effect, as in the case where array 4 is listed twice.
    struct Case {
        const char *what;
        int (*reader)(SmScreen *, const unsigned char *, long, int);
        // Each payload is a vector of exactly its own size, so a reader that goes past the record
        // leaves the allocation, which a sanitizer build can report.
        std::vector<unsigned char> payload;
        int count;
        int result;
    } cases[] = {
        {"lengths: element 0", screen_read_lengths, {0, 0, 0, 5, 1, 0, 10, 0}, 1, -1},
        {"lengths: element past the screen", screen_read_lengths, {0, 61, 0, 5, 1, 0, 10, 0}, 1, -1},
        {"lengths: element past the fields", screen_read_lengths, {0, 7, 0, 5, 1, 0, 10, 0}, 1, -1},
        {"lengths: buffers shorter than the elements", screen_read_lengths, {0, 1, 0, 5, 1, 0, 4, 0}, 1, -1},
        {"lengths: a short record", screen_read_lengths, {0, 1, 0, 5, 1, 0, 10}, 1, -1},
        {"lengths: a scrolling array listed again with another length", screen_read_lengths,
         {0, 4, 0, 5, 1, 0, 12, 0, 0, 4, 0, 5, 1, 0, 10, 0}, 2, -1},
        {"groups: element past the fields", screen_read_sync_groups, {0, 1, 0, 9, 0, 1}, 1, -1},
        {"groups: no closing number", screen_read_sync_groups, {0, 1, 0, 4}, 1, -1},
        {"groups: more groups than the record holds", screen_read_sync_groups, {0, 1, 0, 4, 0, 1}, 2, -1},
        {"groups: an empty group", screen_read_sync_groups, {0, 0}, 1, 0},
        {"sync: entry longer than the record", sm_sync_read, {0, 40, 0, 1, 0, 1, 0, 0}, 1, -1},
        {"sync: members past the entry", sm_sync_read, {0, 8, 0, 9, 0, 1, 0, 0}, 1, -1},
        {"sync: field past the fields", sm_sync_read, {0, 8, 0, 1, 0, 77, 0, 0}, 1, -1},
        {"sync: edit list past the entry", sm_sync_read, {0, 8, 0, 1, 0, 1, 0, 30}, 1, -1},
        {"sync: a short entry", sm_sync_read, {0, 8}, 1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.reader(screen, c.payload.data(), static_cast<long>(c.payload.size()), c.count), c.result) << c.what;
}

TEST_F(ArrayScroll, SynchronisedGroupRecordsMakeGroups)
{
    SmWidget *a = widget_new(screen, 1, 3, 2, 5, 1, 0, 10, WT_FIELD);
    SmWidget *b = widget_new(screen, 4, 3, 2, 30, 1, 0, 10, WT_FIELD);
    SmWidget *tall = widget_new(screen, 7, 4, 2, 50, 1, 0, 10, WT_FIELD);
    // Record 17: a group of fields 1 and 4 (and 7, which is taller and stays out).
    unsigned char groups[] = {0, 2, 0, 4, 0, 7, 0, 2};
    // The list ends by repeating its first number: 2, 4, 7 and then 2 again. Element 2 stands for
    // the array of fields 1 to 3. The arrays had no stores yet, so reading the group also makes
    // its members scroll, but not the one left out.
    ASSERT_EQ(screen_read_sync_groups(screen, groups, sizeof groups, 1), 0);
    ASSERT_NE(a->scroll, nullptr);
    ASSERT_NE(a->scroll->sync, nullptr);
    EXPECT_EQ(a->scroll->sync, b->scroll->sync);
    EXPECT_EQ(tall->scroll, nullptr);
    EXPECT_EQ(a->scroll->sync->first_member, a->scroll);
    EXPECT_STREQ(obj_name(a->scroll->sync), "sync1");

    // Record 35: a named group of field 7 alone, with a byte left over.
    unsigned char named[] = {0, 19, 0, 1, 0, 8, 0, 10, 9, 1, 'c', 'o', 'l', 'u', 'm', 'n', 0, 0, 0xee};
    // The entry's 19 bytes are four words (its length, 1 member, element 8, 10 bytes of edit
    // list), then the list, then the spare byte: 8 + 10 + 1. In the list, 9 is the length of the
    // name's item including itself, its type, six letters and a terminator, and a 0 ends the list.
    ASSERT_EQ(sm_sync_read(screen, named, sizeof named, 1), 0);
    ASSERT_NE(tall->scroll, nullptr);
    EXPECT_STREQ(obj_name(tall->scroll->sync), "column");
    unsigned char unnamed[] = {0, 8, 0, 1, 0, 8, 0, 0};
    SmWidget *d = widget_new(screen, 11, 2, 2, 70, 1, 0, 4, WT_FIELD);
    // Puts the new array's field into the low byte of the member number. The entry has no edit
    // list, so the group's name has to be made up by the reader.
    unnamed[5] = 11;
    ASSERT_EQ(sm_sync_read(screen, unnamed, sizeof unnamed, 1), 0);
    EXPECT_STREQ(obj_name(d->scroll->sync), "sync_f1");
}

TEST_F(ArrayScroll, ReleasingTheScreenFreesEveryStore)
{
    SmWidget *a = array(1, 3, 1000);
    // Filling 200 of 1000 occurrences gives the store much more than its visible rows to free.
    fill(a, 200, "v");
    SmWidget *b = array(4, 3, 1000, 6, 2, 30);
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    // The sanitizer build checks that freeing the screen leaves nothing behind.
    sm_scroll_store_release(b->scroll);
    EXPECT_EQ(b->scroll, nullptr);
    // The array left behind must be a ring of its own. If it still pointed to the released store,
    // the next walk around the ring, or freeing the screen, would use freed memory.
    EXPECT_EQ(a->scroll->store.ring, &a->scroll->store);
}

TEST_F(ArrayScroll, PageAndEdgeKeysScrollWithinTheOccurrences)
{
    SmWidget *widget = array(1, 4, 40);
    ASSERT_EQ(sm_sync_set_count(widget->scroll, 12), 0);
    ASSERT_EQ(widget->scroll->store.count, 12);
    screen->current_element = &widget->first[1];
    screen->current_field = 2;
    // The cases form one walk: each starts where the one before it ended, so they cannot be
    // reordered. With 12 occurrences on 4 rows the last start is 9 and the page step is 3: 1, 4,
    // 5, 8, 9 going up and 6, 5, 2, 1 coming back. A result of 0 means scrolled, -1 that the key
    // does not apply here, -2 that the array is already at that end.
    struct Case {
        const char *what;
        int element, key, result, top;
    } cases[] = {
        {"SPGU pages toward higher occurrences", 1, SPGU, 0, 4},
        {"DARR only from the last element", 1, DARR, -1, 4},
        {"DARR on the last element", 3, DARR, 0, 5},
        {"SPGU by the page step, one less than the rows", 1, SPGU, 0, 8},
        {"SPGU stops at the last page", 1, SPGU, 0, 9},
        {"SPGU at the last page", 1, SPGU, -2, 9},
        {"DARR at the end", 3, DARR, -2, 9},
        {"SPGD pages back", 1, SPGD, 0, 6},
        {"UARR only from the first element", 1, UARR, -1, 6},
        {"UARR on the first element", 0, UARR, 0, 5},
        {"SPGD stops at the first page", 0, SPGD, 0, 2},
        {"SPGD again", 0, SPGD, 0, 1},
        {"SPGD at the first page", 0, SPGD, -2, 1},
        {"another key", 0, HOME, -1, 1},
    };
    for (const Case &c : cases) {
        screen->current_element = &widget->first[c.element];
        screen->current_field = widget->first[c.element].field_no;
        EXPECT_EQ(sm_array_keys(c.key), c.result) << c.what;
        EXPECT_EQ(widget->scroll->store.first_displayed, c.top) << c.what;
    }
}

TEST_F(ArrayScroll, ACircularArrayWrapsAroundAtItsEnds)
{
    SmWidget *widget = array(1, 3, 40);
    widget->scroll->store.flags |= SCROLL_CIRCULAR;
    ASSERT_EQ(sm_sync_set_count(widget->scroll, 9), 0);
    // Nine occurrences on three rows make 7 the last start, so the next page forward has nowhere
    // to go but around to 1.
    ASSERT_EQ(sm_array_scroll(1, 7, -1), 0);
    screen->current_element = &widget->first[1];
    screen->current_field = 2;
    EXPECT_EQ(sm_array_keys(SPGU), 0);
    EXPECT_EQ(widget->scroll->store.first_displayed, 1);
    EXPECT_EQ(screen->current_element, &widget->first[0]) << "the cursor goes to occurrence 1";
    screen->current_field = 1;
    // Paging back from the first page goes around to 7, where the last occurrence, 9, is on the
    // third row; the cursor is expected there.
    EXPECT_EQ(sm_array_keys(SPGD), 0);
    EXPECT_EQ(widget->scroll->store.first_displayed, 7);
    EXPECT_EQ(screen->current_element, &widget->first[2]) << "the cursor goes to the last occurrence";
}

TEST_F(ArrayScroll, PagingWithoutACurrentFieldTakesTheNearestArray)
{
    SmWidget *left = array(1, 3, 40, 6, 2, 5);
    SmWidget *right = array(4, 3, 40, 6, 2, 40);
    sm_sync_set_count(left->scroll, 20);
    sm_sync_set_count(right->scroll, 20);
    // With no current element the array has to be chosen from the cursor position. Column 38 is 2
    // columns before the right array and well past the left one, which ends at column 10. The page
    // step for 3 rows is 2, so the array chosen moves to 3 and the other stays at 1.
    screen->current_element = nullptr;
    screen->cursor_row = 3;
    screen->cursor_col = 38;
    EXPECT_EQ(sm_array_keys(SPGU), 0);
    EXPECT_EQ(right->scroll->store.first_displayed, 3);
    EXPECT_EQ(left->scroll->store.first_displayed, 1);
}

TEST_F(ArrayScroll, ClearingKeepsProtectedOccurrencesUnlessEverythingGoes)
{
    SmWidget *widget = array(1, 2, 40);
    fill(widget, 8, "d");
    ScrollStoreRecord *core = array_store_of(widget->scroll);
    ASSERT_NE(core, nullptr);
    ScrollOccurrence keep{};
    keep.occurrence = 5;
    std::string data = "kept  ";
    keep.data = data.data();
    keep.attributes[2] = ATTR2_OPROTECT; // the occurrence has protection of its own
    keep.attributes[3] = N_CPROTECT;
    // Puts the protected occurrence directly into the store while it is off the screen: filling 8
    // occurrences on 2 rows left the window near 8, so no row holds a copy that could overwrite
    // it.
    ASSERT_EQ(sm_scroll_put_occ(core, &keep), 0);
    // Everything but occurrence 5 is blanked, and the count falls only to 5, since a smaller one
    // would lose the protected text. The window returns to the top, so a scroll to 4 is needed to
    // see it on the second row.
    EXPECT_EQ(sm_scroll_clear_array(widget->scroll, 0), 0);
    EXPECT_EQ(widget->scroll->store.first_displayed, 1);
    EXPECT_EQ(widget->scroll->store.count, 5);
    EXPECT_EQ(widget->scroll->store.last_used, 5);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"", ""}));
    ASSERT_EQ(sm_array_scroll(1, 4, -1), 0);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"", "kept"}));
    // With 0x4 protection no longer counts, and the count falls to the 2 occurrences that the rows
    // need.
    EXPECT_EQ(sm_scroll_clear_array(widget->scroll, 0x4), 0);
    EXPECT_EQ(widget->scroll->store.count, 2);
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"", ""}));
}

TEST_F(ArrayScroll, AnOccurrenceIsBroughtIntoViewOnTheElementThatShowsIt)
{
    SmWidget *plain = widget_new(screen, 1, 3, 2, 5, 1, 0, 6, WT_FIELD);
    ASSERT_NE(plain, nullptr);
    SmWidget *scrolling = array(4, 3, 10, 6, 2, 30);
    ASSERT_EQ(sm_sync_set_count(scrolling->scroll, 10), 0);
    // The cases on this array follow each other from here. Occurrence 5 is in view, so nothing
    // moves; 2 scrolls up just far enough to be on the first row; 9 scrolls down just far enough
    // to be on the last, with the window at 7; 11 is past the end and leaves the window alone. The
    // circular array counts round instead: 8 - 6 = 2.
    ASSERT_EQ(sm_array_scroll(4, 4, -1), 0); // occurrences 4 to 6 shown
    SmWidget *circular = array(7, 3, 6, 6, 2, 50);
    circular->scroll->store.flags |= SCROLL_CIRCULAR;
    ASSERT_EQ(sm_sync_set_count(circular->scroll, 6), 0);
    struct Case {
        SmWidget *widget;
        int occurrence, element, first; // element: 1-based, 0 for none; first: shown afterwards
    } cases[] = {
        {plain, 2, 2, 0},      {plain, 4, 0, 0},      {plain, 0, 0, 0},
        {scrolling, 5, 2, 4},  {scrolling, 2, 1, 2},  {scrolling, 9, 3, 7},
        {scrolling, 11, 0, 7}, {circular, 8, 2, 1}, // 8 goes round to 2
    };
    for (const Case &c : cases) {
        SmElement *shown = sm_array_occ_elem(c.widget, c.occurrence);
        int element = shown ? static_cast<int>(shown - c.widget->first) + 1 : 0;
        EXPECT_EQ(element, c.element) << widget_first_field(c.widget) << " occurrence " << c.occurrence;
        if (c.widget->scroll) {
            EXPECT_EQ(c.widget->scroll->store.first_displayed, c.first)
                << widget_first_field(c.widget) << " occurrence " << c.occurrence;
        }
    }
    EXPECT_EQ(sm_array_occ_elem(nullptr, 1), nullptr);
}

TEST_F(ArrayScroll, AnOccurrenceTheStoreDoesNotHoldGetsABlankBuffer)
{
    SmWidget *widget = array(1, 3, 40);
    fill(widget, 4, "d");
    ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
    // Occurrence 20 was never filled, while 4 holds "d4" but is off the screen; both get blanks,
    // so the stored text is not copied into the buffer.
    struct Case {
        int occurrence, result;
    } cases[] = {{20, 0}, {4, 0}, {2, -1}}; // 2 is shown by an element: not an off-screen reference
    for (const Case &c : cases) {
        FieldRef ref;
        fref_init(&ref);
        ASSERT_NE(fref_of_element(&ref, &widget->first[0], c.occurrence, FREF_INQUIRE), nullptr) << c.occurrence;
        EXPECT_EQ(sm_occbuf_blank(&ref), c.result) << c.occurrence;
        if (c.result == 0) {
            ASSERT_NE(ref.data, nullptr);
            // The string is built up to a terminator, so this checks that the buffer has exactly
            // six blanks followed by a null.
            EXPECT_EQ(std::string(ref.data), std::string(6, ' ')) << c.occurrence;
            EXPECT_TRUE(ref.flags & FREF_OWNS_DATA);
            EXPECT_FALSE(ref.flags & FREF_MISSING);
        }
        // The reference owns its buffer by now, so it has to be released in each round before the
        // next one makes a new reference.
        fref_release(&ref, 0);
    }
    FieldRef beyond;
    fref_init(&beyond);
    ASSERT_NE(fref_of_element(&beyond, &widget->first[0], 20, FREF_INQUIRE), nullptr);
    // The reference is made for a valid occurrence and then changed, so the refusal comes from
    // sm_occbuf_blank itself. No buffer may be left behind by it.
    beyond.occurrence = 41; // past the maximum
    EXPECT_EQ(sm_occbuf_blank(&beyond), -1);
    EXPECT_EQ(beyond.data, nullptr);
    fref_release(&beyond, 0);
}

// The hook is a plain function that gets no pointer to the test, so what to watch and what was
// seen are kept in these variables. The test sets both before it installs the hook.
std::vector<int> first_shown_during_clear;
const SmElement *watched_first = nullptr;

// Asks for the first element's occurrence at the very moment a change of it is announced, since
// the answer after the clear would be a different one. The data is looked at only once the request
// is known to be a field change, because other requests may pass something else or nothing.
int note_first_shown(int request, long, void *data)
{
    auto *what = static_cast<ElementAnnouncement *>(data);
    if (request == PI_CTL_FIELD_CHANGED && what && what->element == watched_first)
        first_shown_during_clear.push_back(sm_occ_display_no(watched_first));
    return 0;
}

TEST_F(ArrayScroll, WhileAClearRunsTheFirstElementReportsTheOccurrenceItShowedBefore)
{
    SmWidget *widget = array(1, 2, 40);
    fill(widget, 8, "d");
    ASSERT_EQ(sm_array_scroll(1, 5, -1), 0);
    ASSERT_EQ(sm_occ_display_no(&widget->first[0]), 5);
    watched_first = &widget->first[0];
    first_shown_during_clear.clear();
    pi_set_control_hook(note_first_shown);
    EXPECT_EQ(sm_scroll_clear_array(widget->scroll, 0), 0);
    // Removed before the checks, so that nothing they call can add to the list.
    pi_set_control_hook(nullptr);
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(first_shown_during_clear.empty()) << "the elements are reloaded during the clear";
    for (int occurrence : first_shown_during_clear)
        EXPECT_EQ(occurrence, 5);
    // The elements were loaded from the occurrences they show now, and the clear is over.
    EXPECT_EQ(shown(widget), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(sm_occ_display_no(&widget->first[0]), 1);
    EXPECT_EQ(sm_occ_display_no(&widget->first[1]), 2);
}

// One item of a long-values record: length, element, occurrence, text and terminator.
void long_value(std::vector<unsigned char> &record, int element, int occurrence, const std::string &text)
{
    // The length counts its own two bytes, the element, the occurrence and the terminator: for "x"
    // it is 6 + 1 + 1 = 8. The three numbers are written high byte first.
    int length = 6 + static_cast<int>(text.size()) + 1;
    for (int word : {length, element, occurrence}) {
        record.push_back(static_cast<unsigned char>(word >> 8));
        record.push_back(static_cast<unsigned char>(word & 0xff));
    }
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
}

TEST_F(ArrayScroll, LongValuesCompleteFieldsAndFillWrappedTexts)
{
    SmWidget *shifting = widget_new(screen, 1, 1, 2, 5, 1, 0, 10, WT_FIELD);
    unsigned char lengths[] = {0, 1, 0, 0, 0, 0, 20, 0};
    ASSERT_EQ(screen_read_lengths(screen, lengths, sizeof lengths, 1), 0);
    // A long value holds only what does not fit on the screen: the field shows 10 of its 20
    // characters, and the record's text has to be added after these 10, not written over them.
    type_into(shifting, 0, "0123456789");
    SmWidget *column = array(2, 2, 30, 6, 4, 5);
    SmWidget *notes = widget_new(screen, 4, 3, 8, 5, 1, 0, 10, WT_FIELD);
    for (int i = 0; i < 3; i++)
        notes->first[i].bits[1] |= ATTR1_WRAP;
    unsigned char wrap_lengths[] = {0, 4, 0, 20, 0, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen, wrap_lengths, sizeof wrap_lengths, 1), 0);

    std::vector<unsigned char> record;
    long_value(record, 1, 0, "abcdefghij");
    long_value(record, 2, 7, "seventh");
    long_value(record, 4, 1, "first line");
    long_value(record, 4, 3, "third");
    ASSERT_EQ(screen_read_long_values(screen, record.data(), static_cast<long>(record.size()), 4), 0);
    EXPECT_EQ(std::string(shifting->first->data, 20), "0123456789abcdefghij");
    ASSERT_EQ(sm_array_scroll(2, 6, -1), 0);
    EXPECT_EQ(shown(column), (std::vector<std::string>{"", "sevent"}));
    EXPECT_EQ(shown(notes), (std::vector<std::string>{"first line", "", "third"}));

    // The refusals in turn: an item length of 5, less than the 6 bytes of numbers; an item of 40
    // bytes in a record of 8; an element that does not exist; an occurrence past the maximum of
    // 30; and the good record again with one item more announced than it holds.
    std::vector<unsigned char> bad = {0, 5, 0, 1, 0, 0};
    EXPECT_EQ(screen_read_long_values(screen, bad.data(), static_cast<long>(bad.size()), 1), -1);
    bad = {0, 40, 0, 1, 0, 0, 'x', 0};
    EXPECT_EQ(screen_read_long_values(screen, bad.data(), static_cast<long>(bad.size()), 1), -1);
    bad.clear();
    long_value(bad, 99, 0, "x");
    EXPECT_EQ(screen_read_long_values(screen, bad.data(), static_cast<long>(bad.size()), 1), -1);
    bad.clear();
    long_value(bad, 2, 31, "past the maximum");
    EXPECT_EQ(screen_read_long_values(screen, bad.data(), static_cast<long>(bad.size()), 1), -1);
    EXPECT_EQ(screen_read_long_values(screen, record.data(), static_cast<long>(record.size()), 5), -1);
}

// A tab lays out to the next tab stop: the blanks owed to the end of its line are counted in
// columns, or the next value gained leading blanks (or moved down a line) on every reload.
TEST_F(ArrayScroll, LongValuesWithATabKeepTheNextValueOnItsLine)
{
    SmWidget *notes = widget_new(screen, 1, 3, 8, 5, 1, 0, 10, WT_FIELD);
    for (int i = 0; i < 3; i++)
        notes->first[i].bits[1] |= ATTR1_WRAP;
    unsigned char wrap_lengths[] = {0, 1, 0, 20, 0, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen, wrap_lengths, sizeof wrap_lengths, 1), 0);
    // The option is global and outlasts the screen, so its value is kept here and put back at the
    // end for the tests that follow.
    const int previous_tab = sm_option(WWTAB, SM_OPTION_QUERY);
    const struct {
        // The tab follows "a" in column 0, so "b" lands on the next multiple of the setting:
        // column 8 after 7 blanks, or column 3 after 2. With 0 the tab takes no room at all.
        int tab;
        const char *first; // the first line as laid out
    } cases[] = {{8, "a       b"}, {3, "a  b"}, {0, "ab"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        sm_option(WWTAB, c.tab);
        std::vector<unsigned char> record;
        long_value(record, 1, 1, "a\tb");
        long_value(record, 1, 2, "next");
        long_value(record, 1, 3, "third");
        ASSERT_EQ(screen_read_long_values(screen, record.data(), static_cast<long>(record.size()), 3), 0);
        EXPECT_EQ(shown(notes), (std::vector<std::string>{c.first, "next", "third"}));
    }
    sm_option(WWTAB, previous_tab);
}

} // namespace

namespace {

// An empty subclass gives these tests a suite name of their own with the same screen and helpers.
class SyncCollection : public ArrayScroll {};

TEST_F(SyncCollection, CollectedArraysJoinOneGroupWithTheirRings)
{
    SmWidget *plain = widget_new(screen, 1, 3, 2, 5, 1, 0, 4, WT_FIELD);
    SmWidget *b = array(4, 3, 20, 4, 2, 20);
    SmWidget *c = array(7, 3, 20, 4, 2, 30);
    SmWidget *d = array(10, 3, 20, 4, 2, 40);
    SmWidget *tall = array(13, 4, 20, 4, 8, 5);
    // c and d are already synchronised with each other.
    SyncGroup *pair = sm_sync_group_new(screen, "pair");
    ASSERT_EQ(sm_sync_add_array(pair, c), 0);
    ASSERT_EQ(sm_sync_add_array(pair, d), 0);

    // A collection is built up over several calls and changes no group until it is committed. The
    // first array is the one the others are measured against; having no store, it gets one whose
    // maximum is its 3 rows.
    EXPECT_EQ(sm_sync_collect(plain), 0);
    ASSERT_NE(plain->scroll, nullptr) << "the first array is made to scroll";
    EXPECT_EQ(plain->scroll->store.maximum, 3);
    EXPECT_EQ(sm_sync_collect(b), 0);
    EXPECT_EQ(sm_sync_collect(c), 0);
    EXPECT_EQ(sm_sync_collect(b), 0) << "collecting twice adds once";
    // Four rows do not match the three of the collection, so the array is refused, but what was
    // collected so far stays and can still be committed.
    EXPECT_EQ(sm_sync_collect(tall), -2);
    EXPECT_EQ(sm_sync_commit(0), 0);
    SyncGroup *group = plain->scroll->sync;
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, pair);
    EXPECT_EQ(b->scroll->sync, group);
    EXPECT_EQ(c->scroll->sync, group);
    EXPECT_EQ(d->scroll->sync, group) << "c brings its whole group along";
    EXPECT_EQ(group->first_member, plain->scroll);
    // The ring runs in field order over the arrays at 1, 4, 7 and 10, and closes from the last to
    // the first.
    EXPECT_EQ(sm_next_sync(1), 4);
    EXPECT_EQ(sm_next_sync(10), 1);
    EXPECT_EQ(tall->scroll->sync, nullptr);

    // A dropped collection changes nothing; a commit with nothing collected neither.
    EXPECT_EQ(sm_sync_collect(tall), 0);
    // An argument of 1 drops the collection, while 0 carries it out. The tall array could be
    // collected this time because the commit above emptied the collection and it was the first of
    // a new one.
    EXPECT_EQ(sm_sync_commit(1), 0);
    EXPECT_EQ(tall->scroll->sync, nullptr);
    EXPECT_EQ(sm_sync_commit(0), 0);
}

TEST_F(SyncCollection, ACollectionStartedOnAGroupMemberJoinsThatGroup)
{
    SmWidget *a = array(1, 3, 20, 4, 2, 5);
    SmWidget *b = array(4, 3, 20, 4, 2, 20);
    SyncGroup *group = sm_sync_group_new(screen, "table");
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    // What the collection starts with decides the group: started on a member, it extends that
    // member's group, whereas in the test above a member collected later was taken out of its
    // group into a new one.
    EXPECT_EQ(sm_sync_collect(a), 0);
    EXPECT_EQ(sm_sync_collect(b), 0);
    EXPECT_EQ(sm_sync_commit(0), 0);
    EXPECT_EQ(b->scroll->sync, group);
    EXPECT_EQ(group->member_count, 2);
}

TEST_F(SyncCollection, AGroupFromAModelIsReusedOnlyWhenEqual)
{
    SmWidget *a = array(1, 3, 20, 4, 2, 5);
    SyncGroup *existing = sm_sync_group_new(screen, "table");
    ASSERT_EQ(sm_sync_add_array(existing, a), 0);

    SmScreen *other = screen_new("form2", 24, 80);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(screen_elements_reserve(other, 10), 0);
    SyncGroup *model = sm_sync_group_new(other, "table");
    // Names alone do not make two groups equal, so the settings are copied as well; only then is
    // the existing group returned.
    std::memcpy(model->sync_words, existing->sync_words, sizeof model->sync_words);
    EXPECT_EQ(sm_sync_group_get(screen, model), existing);

    model->sync_words[1] = 99; // another maximum
    SyncGroup *made = sm_sync_group_get(screen, model);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, existing);
    // The name is already used on this screen by the group with other settings, so the new group
    // has to be given another one, while it takes its settings from the model.
    EXPECT_STRNE(obj_name(made), "table");
    EXPECT_EQ(made->sync_words[1], 99);

    SyncGroup *fresh_model = sm_sync_group_new(other, "fresh");
    SyncGroup *fresh = sm_sync_group_get(screen, fresh_model);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(obj_name(fresh), "fresh");

    // A name that belongs to a field is not a group's.
    ASSERT_EQ(edit_set_str(a, 1, "taken"), 0);
    // The field was named directly in its edit list, so the index of names has to be built again
    // before a lookup can find it.
    screen_build_name_index(screen);
    SyncGroup *clash = sm_sync_group_new(other, "taken");
    EXPECT_EQ(sm_sync_group_get(screen, clash), nullptr);
    screen_free(other);
}

TEST_F(SyncCollection, ReapplyingKeepsTheRingAndItsLargestUse)
{
    SmWidget *a = array(1, 3, 20, 4, 2, 5);
    SmWidget *b = array(4, 3, 20, 4, 2, 20);
    SyncGroup *group = sm_sync_group_new(screen, "table");
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    // Only the second array is filled, yet the question is put to the first: the largest use is
    // that of the whole ring. After reapplying, it is asked from the other side.
    fill(b, 7, "b");
    EXPECT_EQ(sm_sync_max_occurs(a->scroll), 7);
    EXPECT_EQ(sm_sync_reapply_all(screen), 0);
    EXPECT_EQ(group->member_count, 2);
    EXPECT_EQ(group->first_member, a->scroll);
    EXPECT_EQ(sm_next_sync(1), 4);
    EXPECT_EQ(sm_sync_max_occurs(b->scroll), 7);
}

} // namespace

namespace {

class SyncValidate : public ArrayScroll {
protected:
    // A scrolling array whose elements (and so its new occurrences) are required.
    SmWidget *required(int field, int rows, int maximum, int col)
    {
        SmWidget *widget = widget_new(screen, field, rows, 2, col, 1, 0, 6, WT_FIELD);
        // Set before the store is made, so that the store starts out from elements that are
        // already required.
        for (int i = 0; i < rows; i++)
            widget->first[i].bits[0] |= 0x10;
        ScrollRecord *scroll = widget_scroll_record(widget, maximum);
        EXPECT_EQ(sm_scroll_store_init(scroll), 0);
        return widget;
    }
};

TEST_F(SyncValidate, ARingIsValidatedOccurrenceByOccurrenceInTheStoreAndOnScreen)
{
    SmWidget *a = required(1, 2, 6, 5);
    SmWidget *b = required(3, 2, 6, 20);
    SyncGroup *group = sm_sync_group_new(screen, "table");
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    for (int k = 1; k <= 3; k++) {
        ASSERT_EQ(sm_o_putfield(1, k, ("a" + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_o_putfield(3, k, ("b" + std::to_string(k)).c_str()), 0);
    }
    // The one difference between the two arrays is occurrence 4, filled in one and empty in the
    // other, so a range ending at 3 passes and one ending at 4 can fail.
    ASSERT_EQ(sm_o_putfield(3, 4, "b4"), 0); // a's occurrence 4 stays empty
    EXPECT_EQ(sm_sync_validate(a->scroll, 1, 3), 0);
    EXPECT_EQ(sm_sync_validate(b->scroll, 1, 4), 0) << "only the first array walks from 1";
    // Each range is tried from both arrays because one walk covers the whole ring: if each array
    // did it, every occurrence would be validated twice. The array whose turn it is not returns 0
    // without finding the empty occurrence.
    EXPECT_EQ(sm_sync_validate(a->scroll, 1, 4), -1);
    EXPECT_EQ(sm_sync_validate(a->scroll, 2, 4), 0) << "only the last array walks from later";
    EXPECT_EQ(sm_sync_validate(b->scroll, 2, 4), -1);
    // Protection from validation leaves the empty occurrence alone (in the store: the failure
    // above scrolled to it).
    ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
    ScrollStoreRecord *core = array_store_of(a->scroll);
    ScrollOccurrence occurrence{};
    occurrence.occurrence = 4;
    ASSERT_EQ(sm_scroll_get_occ(core, &occurrence), 0);
    // Two bits are needed: one says that the occurrence has protection of its own, the other which
    // kind. The occurrence is read, changed and written back, so its text and its other attributes
    // stay as they were.
    occurrence.attributes[2] |= 0x80;
    occurrence.attributes[3] |= 0x8;
    ASSERT_EQ(sm_scroll_put_occ(core, &occurrence), 0);
    // No buffer was supplied for this read, unlike the one for the wrapped text, so what the call
    // attached to the occurrence is given back here, after it has been written to the store.
    sm_scroll_occ_free(&occurrence);
    EXPECT_EQ(sm_sync_validate(a->scroll, 1, 4), 0);
}

} // namespace
