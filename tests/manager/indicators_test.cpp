// Shift and scroll indicators as the user sees them: screens built with the object API, read
// back through the screen reader and opened, their fields changed through the library calls
// (putting values, shifting, scrolling), and the marker cells read from the display image.
#include "tests/manager/display_support.h"

#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display_indicators.h"
#include "property/core/pr_shared.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"

using display_test::DisplayFixture;
using display_test::make_shifting;

namespace {

// Common ground for the indicator tests. Each test starts from the same two indicator options and
// installed properties, and reads markers out of the display image. That image is what the
// expectations compare, so a test flushes after changing a field and before calling the readers
// below.
struct MarkerCells : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // Both options are set again for each test because some tests change them and leave them
        // changed; without this a later test would start with another test's switch or placement.
        sm_option(IND_OPTIONS, IND_BOTH);
        sm_option(IND_PLACEMENT, IND_FULL);
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
    }
    // The display goes down first, so the properties are still installed while the base fixture
    // does its own teardown.
    void TearDown() override
    {
        DisplayFixture::TearDown();
        pr_props_reset();
    }

    static char cell(int row, int column) { return static_cast<char>(sm_display_shown_cell(row, column).ch); }
    // The cells left and right of a field on its row.
    static std::string sides(int row, int column, int length)
    {
        // For a field at column 5 with 6 cells this reads columns 4 and 11 and gives a string such
        // as "<>". The column must be at least 1, or the left read falls off the row.
        return std::string{cell(row, column - 1), cell(row, column + length)};
    }
    // The column serves directly as a position in the row's text, counted from 0. substr throws if
    // `from` lies beyond the text and returns fewer characters if the row ends early.
    static std::string line(int row, int from, int count) { return sm_display_shown_text(row).substr(from, count); }
    static ShiftRecord *shift_of(int field_no)
    {
        // The cast relies on the EXT_SHIFT key: an entry found under it is taken to be a
        // ShiftRecord. The run-time test uses a null result to tell that a field has no such
        // record.
        return reinterpret_cast<ShiftRecord *>(ext_find(open_widget(field_no)->head.ext, EXT_SHIFT));
    }
};

// A field of 6 cells at row 2, column 5 holding 12 characters.
struct ShiftedField : MarkerCells {
    // Builds, registers and opens the screen in one go. An ASSERT that fails here returns from
    // this helper alone, so the calling test carries on. With the defaults the largest shift is 12
    // - 6 = 6.
    void open(bool right_justified = false, int increment = 1, int data_length = 12, unsigned char flags = 0)
    {
        SmScreen *s = screen_new(nullptr, 8, 30);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 1), 0);
        SmWidget *field = widget_new(s, 1, 1, 2, 5, 1, 0, 6, WT_FIELD);
        ASSERT_NE(field, nullptr);
        // Justification is set on the element while the screen is still being built, before it is
        // registered and read back, so the opened field has it from the start.
        if (right_justified)
            field->first->bits[2] |= B2_RTJUST;
        make_shifting(field, data_length, increment, flags);
        register_screen("shifted", s);
        ASSERT_EQ(sm_r_form("shifted"), 0);
    }
};

} // namespace

// All cases run on one opened field, so each starts from the shift the previous one left. With
// "ABCDEFGHIJ" shifted by 2 the cells show CDEFGH: AB is hidden at the left and IJ at the right,
// giving "<>". With "ABCDEFG" shifted by 1 only blanks remain to the right, so no ">" appears.
TEST_F(ShiftedField, MarkersShowTextHiddenLeftAndRight)
{
    struct Case {
        const char *what;
        const char *text; // 12 characters
        int shift;
        const char *expected; // left and right cells
    };
    const Case cases[] = {
        {"all of it shown", "ABCD        ", 0, "  "},
        {"more to the right", "ABCDEFGHIJ  ", 0, " >"},
        {"hidden on both sides", "ABCDEFGHIJ  ", 2, "<>"},
        {"shifted to the end", "ABCDEFGHIJ  ", 6, "< "},
        {"trailing blanks are no more text", "ABCDEFG     ", 1, "< "},
        {"cut back to the last page", "ABCDEFGHIJKL", 40, "< "},
    };
    open();
    for (const Case &c : cases) {
        ASSERT_EQ(sm_putfield(1, c.text), 0) << c.what;
        // The third argument is a shift counted from the start of the data, not a step from the
        // current one; the second, an occurrence in the scrolling tests, is 0 here.
        ASSERT_EQ(sm_array_scroll(1, 0, c.shift), 0) << c.what;
        sm_flush();
        EXPECT_EQ(sides(2, 5, 6), c.expected) << c.what;
    }
    // The last case asked for 40, and 12 - 6 = 6 is the most that can be hidden at the left.
    EXPECT_EQ(shift_of(1)->offset, 6) << "a shift is cut to data length - on-screen length";
}

// Unlike the scroll call, this one takes a signed step and returns the distance really moved,
// which can be less than asked.
TEST_F(ShiftedField, ShiftingByTheLibraryCallMovesTheMarkers)
{
    open();
    ASSERT_EQ(sm_putfield(1, "ABCDEFGHIJKL"), 0);
    sm_flush();
    EXPECT_EQ(sides(2, 5, 6), " >");
    EXPECT_EQ(sm_oshift(1, 3), 3);
    sm_flush();
    EXPECT_EQ(sides(2, 5, 6), "<>");
    // From offset 3 a step of 10 would reach 13, but the limit is 6, so the field moves by 3 and
    // reports 3.
    EXPECT_EQ(sm_oshift(1, 10), 3);
    sm_flush();
    EXPECT_EQ(sides(2, 5, 6), "< ");
    EXPECT_EQ(sm_oshift(1, -6), -6);
    sm_flush();
    EXPECT_EQ(sides(2, 5, 6), " >");
}

// The left marker depends on what is hidden there, not on the offset alone. Both texts shifted by
// 3 hide three characters: "   " in the first gives no "<", while "  A" in the second gives one.
TEST_F(ShiftedField, ARightJustifiedFieldHidesOnlyBlanksAtTheLeft)
{
    struct Case {
        const char *what;
        const char *text;
        int shift;
        const char *expected;
    };
    const Case cases[] = {
        // Shifted by 3 with a hidden left part of blanks only: nothing more to the left.
        {"blank left part", "      ABCDEF", 3, " >"},
        {"text in the left part", "  ABCDEFGHIJ", 3, "<>"},
        {"shown at the right end", "  ABCDEFGHIJ", 6, "< "},
    };
    open(true);
    for (const Case &c : cases) {
        ASSERT_EQ(sm_putfield(1, c.text), 0) << c.what;
        ASSERT_EQ(sm_array_scroll(1, 0, c.shift), 0) << c.what;
        sm_flush();
        EXPECT_EQ(sides(2, 5, 6), c.expected) << c.what;
    }
}

// Each case removes one condition for markers while the shift asked for stays at 3, so the two
// side cells must stay blank for three separate reasons.
TEST_F(ShiftedField, NoMarkersWithoutTheSwitchOrWithoutHiddenText)
{
    struct Case {
        const char *what;
        int increment, data_length, options;
    };
    const Case cases[] = {
        {"indicator switch off", 0, 12, IND_BOTH},
        {"on-screen length equal to the data length", 1, 6, IND_BOTH},
        {"shift indicators not enabled", 1, 12, IND_SCROLL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_option(IND_OPTIONS, c.options);
        // Increment and data length are built into the screen, so each case needs a form of its
        // own; the option is already set when it opens.
        open(false, c.increment, c.data_length);
        const char *text = c.data_length == 6 ? "ABCDEF" : "ABCDEFGHIJKL";
        ASSERT_EQ(sm_putfield(1, text), 0);
        // The result is not asserted because the cases differ: 6 characters in 6 cells leave a
        // largest shift of 0, while the others have room to move.
        sm_array_scroll(1, 0, 3);
        sm_flush();
        EXPECT_EQ(sides(2, 5, 6), "  ");
        sm_close_screen();
        // Closing the form and clearing the form list lets the next case register a different
        // screen under the same name.
        sm_rmformlist();
    }
}

TEST_F(ShiftedField, TheBarBelowAFieldMovesItsThumbWithTheShift)
{
    struct Case {
        int shift;
        const char *bar; // row 3 under the field's 6 columns
    };
    // thumb = (3 x shift + 3) / 6, drawn in the cell after it
    const Case cases[] = {{0, "<#--->"}, {3, "<--#->"}, {6, "<---#>"}, {1, "<-#-->"}};
    // Flag 0x1 asks for the bar. Of its 6 cells two are arrows, leaving thumb positions 0 to 3,
    // and the added 3 rounds to the nearest. A shift of 3 gives (9 + 3) / 6 = 2, so two dashes
    // stand before the thumb. The last case goes back to 1 to see the thumb return.
    open(false, 1, 12, 0x1);
    ASSERT_EQ(sm_putfield(1, "ABCDEFGHIJKL"), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(sm_array_scroll(1, 0, c.shift), 0);
        sm_flush();
        EXPECT_EQ(line(3, 5, 6), c.bar) << c.shift;
        EXPECT_EQ(sides(2, 5, 6), "  ") << "a bar instead of the markers";
    }
}

// Every field here has text hidden on both sides, so a missing marker can come only from a
// neighbour that occupies the cell.
TEST_F(MarkerCells, MarkerCellsAreNeverTakenFromBordersLabelsOrFields)
{
    // A bordered window: a field against the left border, one with a label right after it, and
    // two fields side by side.
    SmScreen *s = screen_new(nullptr, 8, 30);
    s->default_attr = 7;
    s->style = 0x81;
    ASSERT_EQ(screen_elements_reserve(s, 4), 0);
    SmWidget *edge = widget_new(s, 1, 1, 2, 1, 1, 0, 6, WT_FIELD);
    SmWidget *labelled = widget_new(s, 2, 1, 3, 10, 1, 0, 6, WT_FIELD);
    // The second field covers columns 10 to 15, so a label at column 16 leaves no free cell at its
    // right.
    label_insert(s, 3, 16, "Dose", 7);
    SmWidget *left = widget_new(s, 3, 1, 5, 5, 1, 0, 6, WT_FIELD);
    // The field before it covers columns 5 to 10; starting at 11 makes each of the two block one
    // side of the other.
    SmWidget *right = widget_new(s, 4, 1, 5, 11, 1, 0, 6, WT_FIELD);
    for (SmWidget *w : {edge, labelled, left, right})
        make_shifting(w, 12);
    register_screen("crowded", s);
    ASSERT_EQ(sm_r_window("crowded", 0, 0), 0);
    for (int field = 1; field <= 4; field++) {
        ASSERT_EQ(sm_putfield(field, "ABCDEFGHIJKL"), 0);
        // A shift of 3 shows DEFGHI, with ABC hidden before it and JKL after it.
        ASSERT_EQ(sm_array_scroll(field, 0, 3), 0);
    }
    sm_flush();
    struct Case {
        int field;
        // 0x10 stands for a free cell at the left and 0x20 for one at the right; the mask 0x30
        // below drops the other bits of the byte.
        unsigned char expected; // the layout's free-cell bits
    };
    const Case cases[] = {
        {1, 0x20}, // left of it the border
        {2, 0x10}, // right of it the label
        {3, 0x10}, // right of it the next field
        {4, 0x20}, // left of it the previous field
    };
    for (const Case &c : cases)
        EXPECT_EQ(shift_of(c.field)->indicator[0] & 0x30, c.expected) << "field " << c.field;
    EXPECT_EQ(line(2, 1, 7), "DEFGHI>") << "the border keeps its character";
    EXPECT_EQ(line(3, 9, 11), "<DEFGHIDose");
    // Column 4 holds the left field's marker, 5 to 16 the two texts without a gap, and 17 the
    // right field's marker.
    EXPECT_EQ(line(5, 4, 14), "<DEFGHIDEFGHI>");
}

namespace {

// An array of `elements` rows at column 5 from row 2, up to `maximum` occurrences, with the
// scroll flags given (0x1 bar beside it, 0x8 indicators suppressed, 0x20 circular).
struct ScrolledArray : MarkerCells {
    // The defaults make a vertical array of 3-column elements. A column step with no row step lays
    // them side by side instead. `maximum` may exceed `elements`, and the difference is what can
    // be scrolled.
    void open(int elements, int maximum, unsigned char flags = 0, int row_step = 1, int col_step = 0)
    {
        SmScreen *s = screen_new(nullptr, 16, 30);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, elements), 0);
        SmWidget *array = widget_new(s, 1, elements, 2, 5, row_step, col_step, 3, WT_FIELD);
        ASSERT_NE(array, nullptr);
        ScrollRecord *scroll = widget_scroll_record(array, maximum);
        ASSERT_NE(scroll, nullptr);
        // The flags go into the record before the screen is registered, so they pass through the
        // screen reader along with the rest.
        scroll->store.flags = flags;
        register_screen("scrolled", s);
        ASSERT_EQ(sm_r_form("scrolled"), 0);
        ASSERT_NE(sm_fld_array_desc(1), nullptr);
    }
    // Puts "1", "2" and so on in rising order, which sets how many occurrences are in use. The
    // count must not exceed the array's maximum, or the put is expected to fail the assertion.
    static void fill(int occurrences)
    {
        for (int k = 1; k <= occurrences; k++)
            ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
    }
    // The cells above the first and below the last element of a vertical array of n rows.
    static std::string above_below(int rows)
    {
        // With 5 rows the elements fill rows 2 to 6, so rows 1 and 7 are read, over the field's
        // own columns 5 to 7.
        return line(1, 5, 3) + "|" + line(2 + rows, 5, 3);
    }
};

} // namespace

// The lower marker depends on occurrences in use, not on the maximum of 10. Starting at 2 with 5
// filled shows 2 to 6, so one is hidden above and none in use lies below. With 8 filled, starting
// at 4 shows 4 to 8 and reaches the last one.
TEST_F(ScrolledArray, MarkersFollowTheOccurrencesInUseAndTheFirstShown)
{
    struct Case {
        const char *what;
        int filled, first;
        const char *expected;
    };
    const Case cases[] = {
        {"all shown", 5, 1, "   |   "},
        {"scrolled down by one", 5, 2, "^^^|   "},
        {"more below", 8, 1, "   |vvv"},
        {"in the middle", 8, 2, "^^^|vvv"},
        {"at the last page", 8, 4, "^^^|   "},
        {"beyond the end shows the last page", 8, 40, "^^^|   "},
        {"before the start shows the first", 8, -3, "   |vvv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new array for each case makes the filled count exact; values left from a fuller case
        // would still count as in use.
        open(5, 10);
        fill(c.filled);
        // Here the second argument is the occurrence wanted in the first row, and -1 stands where
        // the shifting tests pass a shift.
        ASSERT_EQ(sm_array_scroll(1, c.first, -1), 0);
        sm_flush();
        EXPECT_EQ(above_below(5), c.expected);
        sm_close_screen();
        sm_rmformlist();
    }
}

TEST_F(ScrolledArray, AValuePutBeyondTheShownOccurrencesShowsMoreBelow)
{
    open(3, 10);
    fill(3);
    sm_flush();
    EXPECT_EQ(above_below(3), "   |   ");
    ASSERT_EQ(sm_o_putfield(1, 7, "late"), 0); // off screen: the store grows, nothing scrolls
    sm_flush();
    EXPECT_EQ(above_below(3), "   |vvv");
}

// The array stays at its first occurrence, so a marker above can come only from wrapping round.
// That needs all 5 occurrences filled: with 4 of 5 the array still has a top. Flags 0x28 combine
// circular with suppressed, and suppression wins.
TEST_F(ScrolledArray, AFullCircularArrayShowsBothWays)
{
    struct Case {
        const char *what;
        int maximum, filled;
        unsigned char flags;
        const char *expected;
    };
    const Case cases[] = {
        {"circular and full", 5, 5, 0x20, "^^^|vvv"},
        {"circular, not full", 5, 4, 0x20, "   |vvv"},
        {"full, not circular", 5, 5, 0x00, "   |vvv"},
        {"suppressed", 5, 5, 0x28, "   |   "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(3, c.maximum, c.flags);
        fill(c.filled);
        sm_flush();
        EXPECT_EQ(above_below(3), c.expected);
        sm_close_screen();
        sm_rmformlist();
    }
}

TEST_F(ScrolledArray, PlacementChoosesTheMarkerColumns)
{
    struct Case {
        int placement;
        const char *expected;
    };
    const Case cases[] = {
        {IND_FULL, "^^^|vvv"},
        {IND_FLDLEFT, "^  |v  "},
        {IND_FLDCENTER, " ^ | v "},
        {IND_FLDRIGHT, "  ^|  v"},
        {IND_FLDENTRY, "^  |v  "},
        {1, "^  |v  "}, // any other value acts as the first column
    };
    // Nine values in three rows leave occurrences hidden on both sides when the array starts at 4,
    // so each placement shows in both marker rows.
    open(3, 10);
    fill(9);
    for (const Case &c : cases) {
        sm_option(IND_PLACEMENT, c.placement);
        ASSERT_EQ(sm_array_scroll(1, 4, -1), 0);
        sm_flush();
        EXPECT_EQ(above_below(3), c.expected) << c.placement;
        // Moving away gives the next case a real scroll to 4, after which the markers are drawn
        // with the new placement.
        ASSERT_EQ(sm_array_scroll(1, 3, -1), 0);
    }
}

// The bar stands in column 8, just right of the field, with its ends in rows 2 and 11 and 8 thumb
// positions between. The range is 30 filled - 10 shown = 20 steps. First occurrence 6 gives (35 +
// 10) / 20 = 2, which puts the thumb in row 5.
TEST_F(ScrolledArray, TheBarThumbFollowsTheFirstOccurrenceShown)
{
    open(10, 40, 0x1);
    fill(30);
    struct Case {
        int first, thumb;
    };
    // (7 x (first - 1) + 10) / 20
    const Case cases[] = {{1, 0}, {11, 4}, {21, 7}, {6, 2}};
    ScrollRecord *scroll = sm_fld_array_desc(1);
    for (const Case &c : cases) {
        ASSERT_EQ(sm_array_scroll(1, c.first, -1), 0);
        sm_flush();
        EXPECT_EQ(scroll->thumb, c.thumb) << c.first;
        EXPECT_EQ(cell(2 + c.thumb + 1, 8), '#') << c.first;
        // Samples a bar cell that is not the thumb. Stepping 2 on, modulo 8, cannot land on the
        // thumb again: thumb 7 gives position 1, which is row 4.
        EXPECT_EQ(cell(2 + (c.thumb + 2) % 8 + 1, 8), '|') << c.first;
    }
}

TEST_F(ScrolledArray, ABarAskedForBesideAHorizontalArrayGivesWayToMarkers)
{
    open(3, 10, 0x1, 0, 4); // three elements side by side on row 2
    fill(6);
    ASSERT_EQ(sm_array_scroll(1, 2, -1), 0);
    sm_flush();
    EXPECT_EQ(line(1, 5, 3), "^^^");
    EXPECT_EQ(line(3, 5, 3), "vvv");
    // Column 8 is the gap between the first element, in columns 5 to 7, and the second at column
    // 9, where a bar beside the first would show.
    EXPECT_EQ(cell(2, 8), ' ') << "no bar cell";
}

// The same scroll position, 2 to 4 of 6, has hidden occurrences both ways, so the option alone
// decides. Enabling shift indicators does nothing for a scrolled array.
TEST_F(ScrolledArray, IndicatorOptionsChooseWhatIsShown)
{
    struct Case {
        int options;
        const char *expected;
    };
    const Case cases[] = {
        {IND_BOTH, "^^^|vvv"},
        {IND_SCROLL, "^^^|vvv"},
        {IND_SHIFT, "   |   "},
        {IND_NONE, "   |   "},
    };
    for (const Case &c : cases) {
        sm_option(IND_OPTIONS, c.options);
        open(3, 10);
        fill(6);
        ASSERT_EQ(sm_array_scroll(1, 2, -1), 0);
        sm_flush();
        EXPECT_EQ(above_below(3), c.expected) << c.options;
        sm_close_screen();
        sm_rmformlist();
    }
}

TEST_F(ScrolledArray, SynchronisedArraysScrollTheirMarkersTogether)
{
    SmScreen *s = screen_new(nullptr, 12, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 6), 0);
    // The numbers alternate between the arrays, so field 1 is the first row of the left one and
    // field 2 the first row of the right one.
    const int left_fields[] = {1, 3, 5}, right_fields[] = {2, 4, 6};
    SmWidget *a = widget_new_fields(s, left_fields, 3, 2, 5, 1, 0, 3, WT_FIELD);
    SmWidget *b = widget_new_fields(s, right_fields, 3, 2, 12, 1, 0, 3, WT_FIELD);
    ASSERT_NE(widget_scroll_record(a, 10), nullptr);
    ASSERT_NE(widget_scroll_record(b, 10), nullptr);
    SyncGroup *group = sm_sync_group_new(s, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    register_screen("synced", s);
    ASSERT_EQ(sm_r_form("synced"), 0);
    for (int k = 1; k <= 6; k++) {
        ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
        ASSERT_EQ(sm_o_putfield(2, k, std::to_string(k).c_str()), 0);
    }
    // One array is scrolled; the other must follow through the group for its markers to appear.
    // The four blanks expected below are columns 8 to 11 between them.
    ASSERT_EQ(sm_array_scroll(1, 2, -1), 0);
    sm_flush();
    EXPECT_EQ(line(1, 5, 10), "^^^    ^^^");
    EXPECT_EQ(line(5, 5, 10), "vvv    vvv");
}

TEST_F(ScrolledArray, TheCircularPropertyRecomputesTheMarkers)
{
    open(3, 5);
    fill(5);
    sm_flush();
    const int array = sm_prop_id_widget_num(PR_CURSCREEN, 1);
    ASSERT_GT(array, 0);
    struct Case {
        int circular;
        const char *expected;
    };
    const Case cases[] = {{1, "^^^|vvv"}, {0, "   |vvv"}};
    for (const Case &c : cases) {
        // No scroll or put comes between the property change and the flush, so setting the
        // property must itself bring the markers up to date, in both directions.
        ASSERT_EQ(sm_prop_set_int(array, PR_CIRCULAR, c.circular), 0);
        sm_flush();
        EXPECT_EQ(above_below(3), c.expected) << c.circular;
    }
}

TEST_F(ShiftedField, TheOffsetPropertyMovesTheMarkers)
{
    open();
    ASSERT_EQ(sm_putfield(1, "ABCDEFGHIJKL"), 0);
    sm_flush();
    const int field = sm_prop_id_widget_num(PR_CURSCREEN, 1);
    ASSERT_GT(field, 0);
    struct Case {
        int offset;
        const char *expected;
    };
    const Case cases[] = {{3, "<>"}, {6, "< "}, {0, " >"}};
    for (const Case &c : cases) {
        // The property holds the offset itself, not a step: 3, then 6, then 0 shows both sides,
        // the end and the start.
        ASSERT_EQ(sm_prop_set_int(field, PR_CURRENT_OFFSET, c.offset), 0);
        sm_flush();
        EXPECT_EQ(sides(2, 5, 6), c.expected) << c.offset;
    }
}

TEST_F(MarkerCells, AFieldMadeShiftingAtRunTimeShowsItsMarkers)
{
    struct Case {
        const char *what;
        int shift;
        const char *expected; // left and right of the 4 cells left on screen
    };
    const Case cases[] = {
        {"the start shown", 0, " >"},
        {"shifted by one", 1, "<>"},
        {"shifted to the end", 2, "< "},
    };
    SmScreen *s = screen_new(nullptr, 8, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    ASSERT_NE(widget_new(s, 1, 1, 2, 5, 1, 0, 6, WT_FIELD), nullptr);
    register_screen("plain", s);
    ASSERT_EQ(sm_r_form("plain"), 0);
    // Cuts the on-screen length from 6 to 4 while the field still holds 6 characters, which is
    // what gives it a shift record. The largest shift becomes 6 - 4 = 2, and the right marker
    // moves into column 9, a cell the field covered before.
    ASSERT_EQ(sm_fset(1, FD_TLENG, 4), 0);
    ASSERT_NE(shift_of(1), nullptr);
    ASSERT_EQ(sm_putfield(1, "ABCDEF"), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(sm_array_scroll(1, 0, c.shift), 0) << c.what;
        sm_flush();
        EXPECT_EQ(sides(2, 5, 4), c.expected) << c.what;
    }
}
