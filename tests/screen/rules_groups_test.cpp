// Groups: selection kinds, positions across members, values, clearing; and scale values.
#include "rules_support.h"

#include "vnt/sm_edit_keys.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/obj_build.h"
#include "vnt/sm_field.h"

#include <limits>
#include <string>

namespace {

struct Groups : RulesFixture {
    // Makes a named group on the current screen. The members are added in the order given, and
    // that order decides the positions by which the tests select.
    SmGroup *group(const char *name, unsigned char flags, std::vector<SmWidget *> members)
    {
        SmGroup *g = group_new(screen, flags);
        EXPECT_NE(g, nullptr);
        EXPECT_EQ(edit_set_str(g, NAMED, name), 0);
        for (SmWidget *w : members)
            EXPECT_EQ(group_add_member(g, w), 0);
        return g;
    }
    // Draws the selections as text, one character a position, so that a single comparison also
    // catches a selection too many. A position that answers -1 is drawn as '.' too, so a wrong
    // total or name does not show here.
    std::string selected(const char *name, int total)
    {
        std::string marks;
        for (int k = 1; k <= total; k++)
            marks += sm_isselected(name, k) == 1 ? 'x' : '.';
        return marks;
    }
};

// Selecting answers whether the position was selected before: 3 and then 5 answer 0, and 5 again
// answers 1. Deselecting is refused with -1 because the group would be left empty. Positions count
// from 1 to 6, so 0 and 7 answer -1.
TEST_F(Groups, RadioGroupsKeepOneSelection)
{
    group("radio", GP_SINGLE_BIT, {field(1, "r", 4, 6, WT_RADIO_BUTTON)});
    EXPECT_EQ(sm_select("radio", 3), 0);
    EXPECT_EQ(sm_select("radio", 5), 0);
    EXPECT_EQ(selected("radio", 6), "....x.");
    EXPECT_EQ(sm_select("radio", 5), 1);
    EXPECT_EQ(selected("radio", 6), "....x.");
    EXPECT_EQ(sm_deselect("radio", 5), -1);
    EXPECT_EQ(selected("radio", 6), "....x.");
    EXPECT_EQ(sm_select("radio", 0), -1);
    EXPECT_EQ(sm_select("nothing", 1), -1);
    EXPECT_EQ(sm_isselected("radio", 7), -1);
}

// A scrolling member's occurrences past its elements keep their own selections: testing one
// reads the stored occurrence, not the element on screen.
TEST_F(Groups, OffScreenOccurrencesKeepTheirOwnSelection)
{
    SmWidget *list = field(1, "list", 6, 2, WT_CHECK_BOX);
    // The array shows two elements and stores up to ten occurrences. Position 7 is therefore never
    // on an element in this test, and its selection can come from the store alone.
    ASSERT_EQ(sm_scroll_store_init(widget_scroll_record(list, 10)), 0);
    group("picks", 0, {list});
    for (int k = 1; k <= 8; k++)
        ASSERT_EQ(sm_o_putfield(1, k, "item"), 0);
    EXPECT_EQ(sm_select("picks", 1), 0);
    EXPECT_EQ(selected("picks", 8), "x.......");
    // Position 7 would fall on an element if the number were wrapped into the window. The pattern
    // shows that just the stored occurrence changed and that position 1 kept its selection.
    EXPECT_EQ(sm_select("picks", 7), 0);
    EXPECT_EQ(selected("picks", 8), "x.....x.");
    EXPECT_EQ(sm_deselect("picks", 1), 1);
    EXPECT_EQ(selected("picks", 8), "......x.");
}

// Reading a shown occurrence's selection brings the member's cached range in line with the
// element, which is the truth.
TEST_F(Groups, ReadingAShownSelectionCorrectsTheCache)
{
    SmWidget *boxes = field(1, "boxes", 3, 3, WT_CHECK_BOX);
    group("picks", 0, {boxes});
    EXPECT_EQ(sm_select("picks", 1), 0);
    EXPECT_EQ(sm_select("picks", 3), 0);
    auto *member = widget_group_member(boxes);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->words[1], 3);
    // Clearing the bit directly goes past the group functions, so the cached range still ends at
    // 3.
    boxes->first[2].bits[2] &= static_cast<unsigned char>(~B2_SELECTED); // changed behind its back
    EXPECT_EQ(field_occ_selected(3, 3), 0);
    // Finding occurrence 3 unselected moves the end of the range from 3 to 2, although 2 is not
    // selected either. The range is a pair of bounds around the selections and not a list of them.
    EXPECT_EQ(member->words[0], 1);
    EXPECT_EQ(member->words[1], 2);
}

// The kinds are 0 for at most one selection, 1 for exactly one, 2 for any number and -1 for none.
// A member takes its kind from the group's flags, which is why the check boxes of the first group
// give 0 while the lone check box gives 2.
TEST_F(Groups, SelectionKindsOfGroupsAndLoneWidgets)
{
    SmWidget *zero = field(1, "z", 4, 3, WT_CHECK_BOX);
    SmWidget *lone_radio = field(4, "lr", 4, 1, WT_RADIO_BUTTON);
    SmWidget *lone_check = field(5, "lc", 4, 1, WT_CHECK_BOX);
    SmWidget *plain = field(6, "p", 4);
    SmWidget *list = field(7, "l", 4, 1, WT_LIST_BOX);
    SmWidget *button = field(8, "b", 4, 1, WT_PUSH_BUTTON);
    group("zero", GP_SINGLE_BIT | GP_ZERO_OR_ONE_BIT, {zero});
    EXPECT_EQ(widget_select_kind(zero), 0);
    EXPECT_EQ(widget_select_kind(lone_radio), 1);
    EXPECT_EQ(widget_select_kind(lone_check), 2);
    EXPECT_EQ(widget_select_kind(plain), -1);
    EXPECT_EQ(widget_select_kind(list), -1);
    EXPECT_EQ(widget_select_kind(button), -1);
    // Zero or one: at most one, and it may be taken away.
    EXPECT_EQ(sm_select("zero", 1), 0);
    // Selecting 2 takes the selection from 1, as in a radio group. Unlike there, deselecting
    // works, answers 1 and leaves the group empty.
    EXPECT_EQ(sm_select("zero", 2), 0);
    EXPECT_EQ(selected("zero", 3), ".x.");
    EXPECT_EQ(sm_deselect("zero", 2), 1);
    EXPECT_EQ(selected("zero", 3), "...");
}

TEST_F(Groups, PositionsCountAcrossMembers)
{
    SmWidget *first = field(1, "c1", 4, 3, WT_CHECK_BOX);
    SmWidget *second = field(4, "c2", 4, 2, WT_CHECK_BOX);
    group("checks", 0, {first, second});
    int occurrence = 0;
    // The first member has positions 1 to 3, so position 4 is the first occurrence of the second
    // member, field 4. Position 0 is taken as the first, and 6 is past the five positions and
    // answers field 0.
    EXPECT_EQ(sm_i_gtof("checks", 4, &occurrence), 4);
    EXPECT_EQ(occurrence, 1);
    EXPECT_EQ(sm_i_gtof("checks", 0, &occurrence), 1);
    EXPECT_EQ(sm_i_gtof("checks", 6, &occurrence), 0);
    int position = 0;
    // The way back gives the same number: occurrence 1 of field 4 is position 4, and field 5 is
    // position 5.
    EXPECT_STREQ(sm_o_ftog(4, 1, &position), "checks");
    EXPECT_EQ(position, 4);
    EXPECT_STREQ(sm_ftog(5, &position), "checks");
    EXPECT_EQ(position, 5);
    field(9, "loose", 4);
    // A field outside the groups gives a null name and also sets the position to 0, so the 5 of
    // the call before does not linger.
    EXPECT_EQ(sm_ftog(9, &position), nullptr);
    EXPECT_EQ(position, 0);
    // Check boxes take any number; deselecting answers the previous state.
    EXPECT_EQ(sm_select("checks", 2), 0);
    EXPECT_EQ(sm_select("checks", 5), 0);
    EXPECT_EQ(selected("checks", 5), ".x..x");
    EXPECT_EQ(sm_deselect("checks", 2), 1);
    EXPECT_EQ(sm_deselect("checks", 2), 0);
}

// The values of a group are the positions selected, in rising order: with 2 and 5 selected the
// first value is "2" and the second "5". Past the last selection a check-box group still answers
// 1, with a single blank as its text.
TEST_F(Groups, ValueReadAndWrittenAsAField)
{
    SmGroup *checks = group("checks", 0, {field(1, "c", 4, 6, WT_CHECK_BOX)});
    sm_select("checks", 2);
    sm_select("checks", 5);
    char buffer[16];
    ASSERT_EQ(group_value_read(checks, 2, buffer), 1);
    EXPECT_STREQ(buffer, "5");
    ASSERT_EQ(group_value_read(checks, 1, buffer), 1);
    EXPECT_STREQ(buffer, "2");
    ASSERT_EQ(group_value_read(checks, 3, buffer), 1);
    EXPECT_STREQ(buffer, " ");
    // Writing 0 into a check-box group's first value deselects its first selection.
    EXPECT_EQ(group_value_write(checks, 1, "0"), 1);
    EXPECT_EQ(selected("checks", 6), "....x.");
    // After 2 was deselected, the first value is 5 already. Writing 5 answers 0 and not the 1 of
    // the write before.
    EXPECT_EQ(group_value_write(checks, 1, "5"), 0);

    SmGroup *radio = group("radio", GP_SINGLE_BIT, {field(7, "r", 4, 3, WT_RADIO_BUTTON)});
    sm_select("radio", 2);
    // Writing 0 to a radio group answers 1 but keeps the selection, since one button has to stay
    // selected. Writing 3 moves it.
    EXPECT_EQ(group_value_write(radio, 1, "0"), 1);
    EXPECT_EQ(selected("radio", 3), ".x.");
    EXPECT_EQ(group_value_write(radio, 1, "3"), 1);
    EXPECT_EQ(selected("radio", 3), "..x");
    EXPECT_EQ(group_value_read(radio, 2, buffer), -1); // one value only
}

TEST_F(Groups, GroupsReadAndWriteThroughTheFieldFunctions)
{
    group("checks", 0, {field(1, "c", 4, 6, WT_CHECK_BOX)});
    group("radio", GP_SINGLE_BIT, {field(7, "r", 4, 3, WT_RADIO_BUTTON)});
    sm_select("checks", 2);
    sm_select("checks", 5);
    char buffer[16];
    EXPECT_EQ(sm_n_getfield(buffer, "checks"), 1);
    EXPECT_STREQ(buffer, "2");
    EXPECT_EQ(sm_i_getfield(buffer, "checks", 2), 1);
    EXPECT_STREQ(buffer, "5");
    // Through the field functions a value past the last selection answers 0 with an empty text,
    // where reading the group directly gives a blank.
    EXPECT_EQ(sm_i_getfield(buffer, "checks", 3), 0);
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(sm_n_putfield("radio", "3"), 0);
    EXPECT_EQ(selected("radio", 3), "..x");
    EXPECT_EQ(sm_n_getfield(buffer, "radio"), 1);
    EXPECT_STREQ(buffer, "3");
    // The refused write must leave the selection alone, so the pattern is compared once more.
    EXPECT_EQ(sm_i_putfield("radio", 2, "1"), -1); // a radio group has one value
    EXPECT_EQ(selected("radio", 3), "..x");
}

TEST_F(Groups, LoneRadioButtonsFormGroupZero)
{
    field(1, "a", 4, 1, WT_RADIO_BUTTON);
    field(2, "b", 4, 1, WT_RADIO_BUTTON);
    field(3, "c", 4, 1, WT_CHECK_BOX);
    EXPECT_EQ(group_toggle_field(1, 1), 0);
    // The two radio buttons belong to no group but exclude each other, so selecting the second
    // clears bit 0x10 of the first. They are counted together under group number 0.
    EXPECT_EQ(group_toggle_field(2, 1), 0);
    EXPECT_EQ(screen->elements[0]->bits[2] & 0x10, 0);
    EXPECT_EQ(screen->elements[1]->bits[2] & 0x10, 0x10);
    EXPECT_EQ(group_toggle_field(2, 1), 1); // a radio button stays selected
    EXPECT_EQ(screen->elements[1]->bits[2] & 0x10, 0x10);
    EXPECT_EQ(group_selected_count(0), 1);
    // A check box goes on and off again. The results 0 and 1 are its state before each toggle.
    EXPECT_EQ(group_toggle_field(3, 1), 0);
    EXPECT_EQ(group_toggle_field(3, 1), 1);
    EXPECT_EQ(screen->elements[2]->bits[2] & 0x10, 0);
}

TEST_F(Groups, ClearingARadioGroupSelectsItsFirstItem)
{
    SmWidget *r = field(1, "r", 4, 3, WT_RADIO_BUTTON);
    group("radio", GP_SINGLE_BIT, {r});
    sm_select("radio", 3);
    // Groups made on the screen are numbered from 1, as 0 stands for the lone radio buttons. The
    // number 1 is thus the group made just above.
    group_clear_selection(1);
    EXPECT_EQ(selected("radio", 3), "x..");
    // A selection protected from clearing stays, and nothing else is selected.
    sm_select("radio", 2);
    // The bit 0x04 is set on the second button while it is selected. Since that selection survives
    // the clearing, the group is not empty and the first button is left alone.
    r->first[1].bits[2] |= 0x04;
    group_clear_selection(1);
    EXPECT_EQ(selected("radio", 3), ".x.");
    // Selecting marks the group modified and not validated.
    SmGroup *g = screen->groups[1];
    // The flags are set to the opposite of what is expected, validated and not modified, so that
    // both changes made by the selection can be seen.
    g->flags = static_cast<unsigned char>((g->flags | GP_VALIDATED_BIT) & ~GP_MODIFIED_BIT);
    sm_select("radio", 1);
    EXPECT_EQ(g->flags & (GP_VALIDATED_BIT | GP_MODIFIED_BIT), GP_MODIFIED_BIT);
}

// The two words are the first and last selected occurrence of the member. Inserting two at 2 moves
// the selection from 3 to 5. Removing two at 4 takes the selected occurrence away, and 0 in both
// words stands for no selection.
TEST_F(Groups, SelectedRangeCacheFollowsInsertsAndDeletes)
{
    SmWidget *c = field(1, "c", 4, 6, WT_CHECK_BOX);
    group("checks", 0, {c});
    sm_select("checks", 3);
    GroupMember *member = widget_group_member(c);
    EXPECT_EQ(member->words[0], 3);
    EXPECT_EQ(member->words[1], 3);
    group_shift_range(c, 2, 2);
    EXPECT_EQ(member->words[0], 5);
    group_shift_range(c, 4, -2);
    EXPECT_EQ(member->words[0], 0);
    EXPECT_EQ(member->words[1], 0);
}

// Inserting or deleting occurrences after a selection keeps it in the member's cache of
// selected occurrences, so that the group still finds it.
TEST_F(Groups, SelectionsBeforeAnInsertOrDeleteStaySelected)
{
    // Each row starts with 2 and 4 selected. An insert at 3 moves 4 to 5 and leaves 2, while an
    // insert at 2 moves both. Deleting 3 brings 4 down to 3, and deleting 2 loses that selection
    // and brings 4 down to 3.
    struct Row {
        int insert; // 1 insert, -1 delete
        int at;
        std::vector<int> selected;
    } rows[] = {
        {1, 3, {2, 5}},
        {-1, 3, {2, 3}},
        {1, 2, {3, 5}},
        {-1, 2, {3}},
    };
    int n = 1;
    for (const Row &row : rows) {
        // Each row gets a widget and group of its own, so the cache of one row cannot affect the
        // next. The six elements take six field numbers, hence the step of 6 at the end of the
        // loop.
        SmWidget *c = widget(n, 1, 2 * n, ("c" + std::to_string(n)).c_str(), 6, 4, WT_FIELD);
        std::string name = "checks" + std::to_string(n);
        group(name.c_str(), 0, {c});
        for (int k = 0; k < 5; k++) // one element left free for the insert
            put(c, k, "x");
        ASSERT_EQ(sm_select(name.c_str(), 2), 0);
        ASSERT_EQ(sm_select(name.c_str(), 4), 0);
        const int field_no = c->first->field_no;
        ASSERT_GT(row.insert > 0 ? sm_o_ioccur(field_no, row.at, 1) : sm_o_doccur(field_no, row.at, 1), 0);
        std::vector<int> selected;
        for (int k = 1; k <= 6; k++)
            if (field_occ_selected(field_no, k) == 1)
                selected.push_back(k);
        EXPECT_EQ(selected, row.selected) << row.insert << " at " << row.at;
        int occurrence = 0;
        // The group search depends on the cached range, whereas the loop above asks for the
        // occurrences one by one. Both must agree on the first selection.
        EXPECT_NE(group_first_selected(widget_group_member(c)->group->number, &occurrence), 0);
        EXPECT_EQ(occurrence, row.selected.front()) << row.insert << " at " << row.at;
        n += 6;
    }
}

// A check box without a group does not cause suppression. Once a group exists, the screen flag is
// set and the member's element gets bit 0x10 in its fourth attribute byte. Restoring takes the
// screen flag off again.
TEST_F(Groups, IndicatorsAreSuppressedOnlyOnScreensWithGroups)
{
    field(1, "loose", 4, 1, WT_CHECK_BOX);
    group_indicators_suppress();
    EXPECT_EQ(screen->flags & SCR_NO_GROUP_INDICATORS, 0u);
    SmWidget *c = field(2, "c", 4, 2, WT_CHECK_BOX);
    group("boxed", GP_BOX_BIT, {c});
    group_indicators_suppress();
    EXPECT_EQ(screen->flags & SCR_NO_GROUP_INDICATORS, SCR_NO_GROUP_INDICATORS);
    EXPECT_EQ(c->first->bits[3] & 0x10, 0x10);
    group_indicators_restore();
    EXPECT_EQ(screen->flags & SCR_NO_GROUP_INDICATORS, 0u);
}

struct Scales : RulesFixture {
    // Makes a scale whose decimals and width are the last two bytes of a 10-byte edit. A null
    // limit adds no range edit, so the scale falls back on its default for that end.
    SmWidget *scale(int n, int type, int length, int decimals, int width, const char *low,
                    const char *high)
    {
        SmWidget *w = field(n, nullptr, length, 1, type);
        unsigned char record[10] = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(decimals),
                                    static_cast<unsigned char>(width)};
        EXPECT_EQ(edit_set(w, 14, record, 10), 0);
        if (low) {
            EXPECT_EQ(edit_set_str(w, RANGEL, low), 0);
        }
        if (high) {
            EXPECT_EQ(edit_set_str(w, RANGEH, high), 0);
        }
        return w;
    }
};

TEST_F(Scales, LimitsDecimalsAndStoring)
{
    SmWidget *w = scale(1, WT_HORIZONTAL_SCALE, 8, 2, 0, nullptr, nullptr);
    // Values are whole numbers scaled by the decimals. Without limits the range is 0 to 100, which
    // two decimals turn into 0 to 10000.
    EXPECT_EQ(widget_max_value(w), 10000);
    EXPECT_EQ(widget_min_value(w), 0);
    EXPECT_EQ(scale_current_value(w->first), 0); // blank reads as the minimum
    // The value is above the maximum and is stored as 10000, "100.00", and the call still answers
    // 0. Storing also marks the field modified and takes the validated mark off.
    EXPECT_EQ(scale_put_value(w->first, 12345), 0);
    EXPECT_EQ(data(w), "100.00  ");
    EXPECT_EQ(w->first->bits[0] & 0x60, 0x40);
    scale_put_value(w->first, 5);
    EXPECT_EQ(data(w), "0.05    ");
    EXPECT_EQ(scale_current_value(w->first), 5);
    EXPECT_EQ(scale_text_width(w), 6);
}

TEST_F(Scales, ParsingAndFormatting)
{
    // Results stop at 999999999 either way, which is also why "3" with nine decimals gives that
    // number and not 3000000000. Digits beyond the decimals are cut and not rounded: "1.567" gives
    // 156. Leading blanks and a plus sign are skipped, and an empty text is 0.
    struct Row {
        const char *text;
        int decimals;
        long value;
    } rows[] = {
        {"12345678901", 0, 999999999}, {"-12345678901", 0, -999999999}, {"  +007", 0, 7},
        {"1.5", 2, 150},               {"1.567", 2, 156},               {"3", 9, 999999999},
        {"0.000000001", 9, 1},         {"", 1, 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(scale_parse(row.text, row.decimals), row.value) << row.text;
    char buffer[32];
    // Zeros are filled in before the digits, so 5 with two decimals becomes "0.05" and not ".5".
    EXPECT_STREQ(scale_format(buffer, 2, 5), "0.05");
    EXPECT_STREQ(scale_format(buffer, 0, -42), "-42");
    EXPECT_STREQ(scale_format(buffer, 3, -1234), "-1.234");
    const long lowest = std::numeric_limits<long>::min();
    EXPECT_EQ(scale_format(buffer, 0, lowest), std::to_string(lowest)) << "the most negative value has no positive twin";
}

TEST_F(Scales, MarkerPositions)
{
    SmWidget *h = scale(1, WT_HORIZONTAL_SCALE, 10, 0, 0, "0", "100");
    SmWidget *v = scale(2, WT_VERTICAL_SCALE, 3, 0, 10, "0", "100");
    // The end cells belong to the limits: 0 and 100 take 1 and 8, while 1 and 99 already stand one
    // cell further in. The vertical scale runs the other way, so its position is 9 minus the
    // horizontal one, such as 4 and 5 for the value 50.
    struct Row {
        long value;
        int horizontal, vertical;
    } rows[] = {{0, 1, 8}, {100, 8, 1}, {50, 4, 5}, {1, 2, 7}, {99, 7, 2}};
    for (const Row &row : rows) {
        scale_put_value(h->first, row.value);
        scale_put_value(v->first, row.value);
        EXPECT_EQ(scale_value_pos(h->first), row.horizontal) << row.value;
        EXPECT_EQ(scale_value_pos(v->first), row.vertical) << row.value;
    }
    // The step of 16 is 100 divided by the six cells between the two ends, rounded down.
    EXPECT_EQ(scale_step(h), 16);
    EXPECT_EQ(scale_width(v), 10);
    // The horizontal scale was made with a width of 0, which is read as 1.
    EXPECT_EQ(scale_width(h), 1);
}

// Values are held between the limits, negative ones and decimals included, and short scales
// place the marker at fixed cells.
TEST_F(Scales, ValuesStayBetweenTheLimits)
{
    SmWidget *w = scale(1, WT_HORIZONTAL_SCALE, 8, 2, 0, "-1.5", "2.25");
    EXPECT_EQ(widget_min_value(w), -150);
    EXPECT_EQ(widget_max_value(w), 225);
    // Values outside the range are stored as the nearest limit. The value -1 must keep its sign
    // although its whole part is 0, giving "-0.01".
    struct Stored {
        long value;
        const char *text;
        long read;
    } stored[] = {{-999, "-1.50   ", -150}, {1000, "2.25    ", 225}, {-1, "-0.01   ", -1}, {0, "0.00    ", 0}};
    for (const Stored &row : stored) {
        scale_put_value(w->first, row.value);
        EXPECT_EQ(data(w), row.text) << row.value;
        EXPECT_EQ(scale_current_value(w->first), row.read) << row.value;
    }
    // This text is put into the field directly and was never held to the limits, so the reading
    // has to do it: "3" is 300 and is read as 225.
    put(w, 0, "3");
    EXPECT_EQ(scale_current_value(w->first), 225) << "a text above the maximum reads as the maximum";
    put(w, 0, "-7");
    EXPECT_EQ(scale_current_value(w->first), -150);
    put(w, 0, "");
    EXPECT_EQ(scale_current_value(w->first), -150) << "blank reads as the minimum";
    EXPECT_EQ(scale_text_width(w), 5) << "\"-1.50\" is the widest value";

    // With two cells the marker is at 1 for the minimum and at 0 from the middle on. With four it
    // uses cells 1 and 2, and the vertical scale has them exchanged at the limits while the middle
    // stays at 1.
    struct Short {
        int type, cells;
        long value;
        int position;
    } short_scales[] = {
        {WT_HORIZONTAL_SCALE, 2, 0, 1},  {WT_HORIZONTAL_SCALE, 2, 50, 0},  {WT_HORIZONTAL_SCALE, 2, 100, 0},
        {WT_HORIZONTAL_SCALE, 4, 0, 1},  {WT_HORIZONTAL_SCALE, 4, 50, 1},  {WT_HORIZONTAL_SCALE, 4, 100, 2},
        {WT_VERTICAL_SCALE, 4, 0, 2},    {WT_VERTICAL_SCALE, 4, 50, 1},    {WT_VERTICAL_SCALE, 4, 100, 1},
        {WT_VERTICAL_SCALE, 2, 50, 0},
    };
    int n = 2;
    for (const Short &row : short_scales) {
        bool vertical = row.type == WT_VERTICAL_SCALE;
        // The cells of a horizontal scale are its length, but those of a vertical one are the
        // width byte of its edit, so the two arguments change places.
        SmWidget *s = scale(n++, row.type, vertical ? 3 : row.cells, 0, vertical ? row.cells : 0, "0", "100");
        scale_put_value(s->first, row.value);
        EXPECT_EQ(scale_value_pos(s->first), row.position) << row.type << " " << row.cells << " " << row.value;
        EXPECT_EQ(scale_step(s), 100) << "four cells or fewer step over the whole range";
    }
}

TEST_F(Scales, ALongRecordIsCompactedWithItsDecimals)
{
    SmWidget *w = field(1, nullptr, 8, 1, WT_HORIZONTAL_SCALE);
    // Eleven bytes are stored, with the decimals as the character '3' at the end. They read as 3,
    // and the edit is then 10 bytes long.
    unsigned char record[12] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, '3', 0};
    ASSERT_EQ(edit_set(w, 14, record, 11), 0);
    EXPECT_EQ(widget_decimals(w), 3);
    int length = 0;
    ASSERT_NE(edit_find_sub(w->head.ext, 14, -1, &length), nullptr);
    EXPECT_EQ(length, 10);
    // The default maximum of 100 with three decimals is 100000, so the decimals were not lost when
    // the record was shortened.
    EXPECT_EQ(widget_max_value(w), 100000);
    // Compacting sets the length to what any value needs: "100.000" is 7 characters.
    EXPECT_EQ(scale_text_width(w), 7);
    EXPECT_EQ(widget_data_length(w), 7);
    scale_put_value(w->first, 100000);
    EXPECT_EQ(std::string(w->first->data, 7), "100.000");
    EXPECT_EQ(scale_current_value(w->first), 100000);
}

} // namespace
