// Cursor motion between fields and going to a field, on screens compiled from data/screens by the
// screen compiler: tab order across protected fields and next-field edits, wrapping at the ends,
// BACK to the start of a field first, NL, HOME and EMOH, menu mode, groups, and going to array
// occurrences, names and character offsets.
#include "tests/manager/display_support.h"

#include "manager/input/motion.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_source.h"

using display_test::DisplayFixture;

namespace {

constexpr int kAutoToggle = 70;

struct Motion : DisplayFixture {
    int library = -1;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        sm_l_close_all();
        pr_qel5_set(~0u, 0);
        pr_qel7_set(~0u, 0);
        sm_keyoption(TAB, 1, 0x80);
        sm_keyoption(BACK, 1, 0x80);
    }
    void open(const char *name) { ASSERT_EQ(sm_l_form(library, name), 0); }
    static int current() { return sm_getcurno(); }
    static int offset() { return sm_disp_off(); }
    // The fields the cursor visits with repeated calls of a motion function.
    static std::vector<int> visits(int (*move)(void), int count)
    {
        std::vector<int> seen;
        for (int i = 0; i < count; i++) {
            move();
            seen.push_back(current());
        }
        return seen;
    }
    static SmWidget *widget(int field_no) { return sm_cur_screen->elements[field_no - 1]->widget; }
};

// Field numbers of tmotion: 1 name, 2 record_no (tab-protected), 3 street (next field: zip),
// 4 city, 5 zip (previous field: street), 6-8 item (scrolling, 6 occurrences), 9 note.
TEST_F(Motion, TabFollowsReadingOrderSkipsProtectedFieldsAndFollowsEdits)
{
    open("tmotion");
    EXPECT_EQ(sm_home(), 1);
    EXPECT_EQ(visits(sm_tab, 8), (std::vector<int>{3, 5, 6, 7, 8, 9, 1, 3}));
}

TEST_F(Motion, BackGoesToTheFieldStartFirstThenBackwardWithWrapping)
{
    open("tmotion");
    ASSERT_EQ(sm_off_gofield(3, 5), 0);
    EXPECT_EQ(offset(), 5);
    EXPECT_EQ(sm_backtab(), 0);
    EXPECT_EQ(current(), 3) << "first BACK stays in the field";
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(visits(sm_backtab, 3), (std::vector<int>{1, 9, 8}));
    ASSERT_EQ(sm_gofield(5), 0);
    EXPECT_EQ(visits(sm_backtab, 1), (std::vector<int>{3})) << "previous-field edit of zip";
}

TEST_F(Motion, HomeAndLastFindTheEnterableEnds)
{
    open("tmotion");
    EXPECT_EQ(sm_last(), 0);
    EXPECT_EQ(current(), 9);
    sm_1protect(1, 2);
    EXPECT_EQ(sm_home(), 3);
    sm_1protect(9, 2);
    EXPECT_EQ(sm_last(), 0);
    EXPECT_EQ(current(), 8);
}

TEST_F(Motion, NoEnterableFieldLeavesTheCursorAtTheCorner)
{
    open("tmotion");
    for (int n = 1; n <= 9; n++)
        sm_1protect(n, 2);
    sm_cursor_to_pos(5, 5);
    EXPECT_LT(sm_tab(), 0);
    EXPECT_EQ(sm_cur_screen->cursor_row, 5);
    EXPECT_EQ(sm_home(), 0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(sm_cur_screen->cursor_row, 0);
    EXPECT_EQ(sm_cur_screen->cursor_col, 0);
}

TEST_F(Motion, NextFieldEditsWithProtectedTargetsAndAlternates)
{
    struct Case {
        const char *edit;
        int qel5;
        int expected;
    } cases[] = {
        {"record_no|city", 0, 4}, // primary protected: the alternate
        {"zip", 0, 6},            // zip protected: the search goes on from zip
        {"zip", 1, 3},            // under QEL-5 the refused edit is ignored: plain order
    };
    for (const Case &c : cases) {
        open("tmotion");
        sm_option(QEL5_COMPATIBLE, c.qel5);
        sm_1protect(5, 2);
        ASSERT_EQ(edit_set_str(widget(1), NEXTFLD, c.edit), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ(sm_tab(), 0);
        EXPECT_EQ(current(), c.expected) << c.edit << " qel5 " << c.qel5;
        sm_option(QEL5_COMPATIBLE, 0);
    }
}

TEST_F(Motion, TabOptionBitsStepThroughArrayOccurrences)
{
    open("tmotion");
    sm_keyoption(TAB, 1, 0x80 | MF_OCCURRENCES);
    ASSERT_EQ(sm_gofield(5), 0);
    std::vector<int> occurrences;
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(sm_tab(), 0);
        occurrences.push_back(current() == 9 ? -9 : sm_occur_no());
    }
    // Every occurrence the store holds (5 of at most 6), scrolling as it goes, then the field
    // below; backward the array is entered at its last occurrence.
    EXPECT_EQ(occurrences, (std::vector<int>{1, 2, 3, 4, 5, -9}));
    EXPECT_EQ(sm_backtab(), 0);
    EXPECT_EQ(current(), 8);
    EXPECT_EQ(sm_occur_no(), 5);
    EXPECT_EQ(sm_backtab(), 0);
    EXPECT_EQ(current(), 7);
    EXPECT_EQ(sm_occur_no(), 4);
}

TEST_F(Motion, MenuModeKeepsToMenuFieldsUnlessAutoToggle)
{
    for (int toggle : {0, 1}) {
        open("tmotion");
        sm_option(kAutoToggle, toggle);
        for (int n : {1, 5, 9}) {
            sm_bitop(n, BIT_SET, SM_NBIT_MENU);
            sm_putfield(n, "item");
        }
        ASSERT_EQ(sm_gofield(1), 0);
        sm_mnutogl(1);
        EXPECT_EQ(sm_tab(), 0);
        if (toggle == 0) {
            EXPECT_EQ(current(), 5);
            EXPECT_EQ(sm_mnutogl(0), 1) << "still in menu mode";
            EXPECT_EQ(sm_tab(), 0);
            EXPECT_EQ(current(), 9);
        } else {
            EXPECT_EQ(current(), 3);
            EXPECT_EQ(sm_mnutogl(0), 2) << "a data field ends menu mode";
        }
    }
}

TEST_F(Motion, NewLineGoesToTheNextLineOrHomeOnTheLastRow)
{
    open("tmotion");
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current(), 5) << "the next line holding a field";
    ASSERT_EQ(sm_gofield(9), 0);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current(), 9) << "nothing below: back to the field's start";
    ASSERT_EQ(sm_cursor_to_pos(11, 3), 0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current(), 1) << "last row: home";
}

TEST_F(Motion, GroupMembersAreEnteredThroughTheirGroup)
{
    // tform: 1 name, 2-4 address, 5 birth date, 6 and 7 the radio group "sex", 8 insured.
    open("tform");
    ASSERT_EQ(sm_gofield(5), 0);
    EXPECT_EQ(visits(sm_tab, 4), (std::vector<int>{6, 7, 8, 1}));
    ASSERT_EQ(sm_gofield(6), 0);
    EXPECT_NE(sm_cur_screen->current_group, nullptr);
    ASSERT_EQ(sm_gofield(8), 0);
    EXPECT_EQ(sm_cur_screen->current_group, nullptr);
}

TEST_F(Motion, FieldLookupByPosition)
{
    open("tmotion");
    SmScreen *s = sm_cur_screen;
    EXPECT_EQ(sm_field_at_pos(s, 3, 10), 3);
    EXPECT_EQ(sm_field_at_pos(s, 3, 29), 3);
    EXPECT_EQ(sm_field_at_pos(s, 7, 15), 7);
    int between = sm_field_at_pos(s, 3, 31);
    EXPECT_LT(between, 0);
    EXPECT_EQ(~between, 3) << "would be inserted before city";
    EXPECT_EQ(sm_next_field_from_pos(3, 31, 0), 3);
}

TEST_F(Motion, GoingToOccurrencesScrollsTheArray)
{
    open("tmotion");
    ASSERT_EQ(sm_o_gofield(6, 5), 0);
    EXPECT_EQ(current(), 8) << "occurrence 5 shown by the last row";
    EXPECT_EQ(sm_occur_no(), 5);
    ASSERT_EQ(sm_o_gofield(6, 2), 0);
    EXPECT_EQ(current(), 6) << "scrolled back so that 2 is the first row";
    EXPECT_EQ(sm_occur_no(), 2);
    EXPECT_EQ(sm_o_gofield(6, 7), -1) << "beyond the maximum";
    EXPECT_EQ(sm_o_gofield(6, -1), -1);
    EXPECT_EQ(current(), 6);
    EXPECT_EQ(sm_gofield(10), -1);
    EXPECT_EQ(sm_gofield(0), -1);
    EXPECT_EQ(sm_i_gofield("item", 4), 0);
    EXPECT_EQ(sm_occur_no(), 4);
    EXPECT_EQ(sm_n_gofield("zip"), 0);
    EXPECT_EQ(current(), 5);
    EXPECT_EQ(sm_e_gofield("item", 2), 0);
    EXPECT_EQ(current(), 7);
    EXPECT_EQ(sm_n_gofield("nosuch"), -1);
    EXPECT_EQ(current(), 7);
}

TEST_F(Motion, NamedGoOnAScrolledArrayFollowsTheCompatibilityBit)
{
    open("tmotion");
    ASSERT_EQ(sm_o_gofield(6, 6), 0);
    EXPECT_EQ(sm_n_gofield("item"), 0);
    EXPECT_EQ(sm_occur_no(), 4) << "the named element, as scrolled";
    pr_qel7_set(0x8000, 1);
    EXPECT_EQ(sm_n_gofield("item"), 0);
    EXPECT_EQ(sm_occur_no(), 1) << "scrolled back to occurrence 1";
}

TEST_F(Motion, OffsetsClampAndShiftTheField)
{
    // tevery: field 12 "remark" shows 10 of 40 characters and shifts by 5.
    open("tevery");
    ASSERT_EQ(sm_off_gofield(12, 60), 0);
    EXPECT_EQ(current(), 12);
    EXPECT_EQ(sm_sh_off(), 39) << "clamped to the last data position";
    EXPECT_EQ(offset(), 9);
    ASSERT_EQ(sm_gofield(12), 0);
    EXPECT_EQ(sm_sh_off(), 0) << "entry shifts the field back to its start";
    open("tmotion");
    ASSERT_EQ(sm_n_off_gofield("street", 7), 0);
    EXPECT_EQ(offset(), 7);
    ASSERT_EQ(sm_i_off_gofield("item", 5, 3), 0);
    EXPECT_EQ(sm_occur_no(), 5);
    EXPECT_EQ(offset(), 3);
}

TEST_F(Motion, CursorToAPositionBetweenFieldsLeavesNoCurrentField)
{
    open("tform");
    ASSERT_EQ(sm_gofield(6), 0);
    ASSERT_EQ(sm_cursor_to_pos(10, 20), 0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(sm_cur_screen->current_group, nullptr);
    EXPECT_EQ(sm_cursor_to_pos(30, 0), -1);
    ASSERT_EQ(sm_cursor_to_pos(2, 20), 0);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(offset(), 6);
}

} // namespace

// ---- Arrow, word, line and edge keys ----
#include "screen/arrays/array_scroll.h"
#include "manager/input/arrow_keys.h"

namespace {

struct ArrowKeys : Motion {
    void TearDown() override
    {
        Motion::TearDown();
        sm_option_reset_defaults();
    }
};

TEST_F(ArrowKeys, VerticalRulesChooseTheLineAndField)
{
    struct Case {
        int rule, from_field, from_offset, expected;
    } cases[] = {
        {4, 1, 0, 3},  // the nearest line holding a field
        {4, 3, 10, 5}, // zip a line down, though column 20 lies right of it
        {2, 3, 10, 9}, // only a field covering column 20: the note far below
        {3, 4, 0, -1}, // nothing below overlaps the city's columns
        {5, 3, 10, 5}, // zip: 25 + 4*36 beats the items and the note
        {5, 4, 0, 6},  // from column 34: the items (225 + 900) beat zip (25 + 1600)
        {4, 4, 0, 5},
        {6, 4, 0, 5},  // tab order
    };
    for (const Case &c : cases) {
        open("tmotion");
        sm_option(IN_VARROW, c.rule);
        ASSERT_EQ(sm_off_gofield(c.from_field, c.from_offset), 0);
        int answer = sm_key_vertical(DARR, 0);
        if (c.expected < 0) {
            EXPECT_EQ(answer, -1) << "rule " << c.rule << " from " << c.from_field;
            EXPECT_EQ(current(), c.from_field);
        } else {
            EXPECT_EQ(answer, 0) << "rule " << c.rule << " from " << c.from_field;
            EXPECT_EQ(current(), c.expected) << "rule " << c.rule << " from " << c.from_field;
        }
    }
}

TEST_F(ArrowKeys, DownTheArrayKeepsTheOffsetScrollsThenLeaves)
{
    open("tmotion");
    ASSERT_EQ(sm_off_gofield(6, 3), 0);
    std::vector<std::pair<int, int>> seen; // field, occurrence
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(sm_key_vertical(DARR, MF_OCCURRENCES), 0);
        seen.emplace_back(current(), sm_occur_no());
        if (current() != 9) {
            EXPECT_EQ(offset(), 3);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{7, 2}, {8, 3}, {8, 4}, {8, 5}, {9, 1}}));
    EXPECT_EQ(offset(), 3) << "the note entered at the cursor column";
    ASSERT_EQ(sm_key_vertical(UARR, MF_OCCURRENCES), 0);
    EXPECT_EQ(current(), 8);
}

// A list of two synchronised columns, three rows of five patients, alone on its screen or with a
// field under it. At the list's last patient Down stays (going round the screen it would come back
// into the list, onto the row it shows at the top), and so does Up at the first; a field below or
// above the list still takes the cursor, and inside the list the arrows scroll it.
TEST_F(ArrowKeys, AtTheEndOfAListTheArrowStaysRatherThanGoRoundIntoIt)
{
    auto list = [](bool field_below) {
        std::string source = std::string("screen height=10 width=40 numflds=") + (field_below ? "7" : "6") + "\n";
        for (int column = 1; column <= 2; column++) {
            source += "field " + std::to_string(column) + " start_row=2 start_column=" + std::to_string(column * 10) +
                      " length=6 array_size=3 fields=" + std::to_string(column) + "," + std::to_string(column + 2) + "," +
                      std::to_string(column + 4) +
                      " row_step=1 column_step=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00\n";
            for (int occurrence = 1; occurrence <= 5; occurrence++)
                source += "  value " + std::to_string(occurrence) + " \"r" + std::to_string(occurrence) + "c" +
                          std::to_string(column) + "\"\n";
        }
        if (field_below)
            source += "field 7 start_row=7 start_column=10 length=6\n";
        return source + "sync_group members=1,2\n";
    };
    struct Case {
        bool field_below;
        int rule, key, from_occurrence; // from the first column at that occurrence
        int answer, field, occurrence;  // where the cursor is afterwards
    } cases[] = {
        {false, 4, DARR, 5, -1, 5, 5}, // the last patient on the last row: stays
        {false, 4, UARR, 1, -1, 1, 1}, // the first on the first row: stays
        {false, 2, DARR, 5, -1, 5, 5}, // by column as well
        {false, 5, DARR, 5, -1, 5, 5}, // and by weighted distance
        {false, 4, DARR, 4, 0, 5, 5},  // inside the list: on down the rows
        {false, 4, DARR, 3, 0, 5, 4},  //   scrolling it
        {true, 4, DARR, 5, 0, 7, 1},   // a field below takes the cursor
        {true, 4, UARR, 1, 0, 7, 1},   // and from the first, going round: no list comes after it
    };
    for (bool field_below : {false, true}) {
        SmScreen *built = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(list(field_below), &built, &error), 0) << error;
        register_screen(field_below ? "tlistabove" : "tlistalone", built);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field_below ? "with" : "without") + " a field below, rule " +
                     std::to_string(c.rule) + (c.key == DARR ? " down" : " up") + " from " +
                     std::to_string(c.from_occurrence));
        ASSERT_EQ(sm_r_form(c.field_below ? "tlistabove" : "tlistalone"), 0);
        sm_option(IN_VARROW, c.rule);
        ASSERT_EQ(sm_o_gofield(1, c.from_occurrence), 0);
        EXPECT_EQ(sm_key_vertical(c.key, MF_OCCURRENCES), c.answer);
        EXPECT_EQ(current(), c.field);
        EXPECT_EQ(c.field == 7 ? 1 : sm_occur_no(), c.occurrence);
    }
}

TEST_F(ArrowKeys, FreeMotionWrapsOnlyWithInWrap)
{
    open("tmotion");
    sm_option(IN_VARROW, 0);
    ASSERT_EQ(sm_cursor_to_pos(10, 12), 0);
    EXPECT_EQ(current(), 9);
    EXPECT_EQ(sm_key_vertical(DARR, 0), 0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(sm_cur_screen->cursor_row, 11);
    sm_option(IN_WRAP, 0);
    EXPECT_EQ(sm_key_vertical(DARR, 0), -1);
    sm_option(IN_WRAP, 1);
    EXPECT_EQ(sm_key_vertical(DARR, 0), 0);
    EXPECT_EQ(sm_cur_screen->cursor_row, 0);
}

TEST_F(ArrowKeys, HorizontalMovesInsideThenToTheNextField)
{
    open("tmotion");
    ASSERT_EQ(sm_off_gofield(3, 18), 0);
    EXPECT_EQ(sm_key_horizontal(RARR, 0), 0);
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(offset(), 19);
    EXPECT_EQ(sm_key_horizontal(RARR, 0), 0);
    EXPECT_EQ(current(), 4) << "past the end: the next field (IN_HARROW 6)";
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(sm_key_horizontal(LARR, 0), 0);
    EXPECT_EQ(current(), 3) << "back into the previous field";
    EXPECT_EQ(offset(), 19) << "at its last position";
}

TEST_F(ArrowKeys, LineAndWordEdges)
{
    open("tmotion");
    sm_putfield(3, "one two  three");
    ASSERT_EQ(sm_gofield(3), 0);
    EXPECT_EQ(sm_key_line_edge(EOLN), 0);
    EXPECT_EQ(offset(), 14) << "just after the text";
    EXPECT_EQ(sm_key_line_edge(BOLN), 0);
    EXPECT_EQ(offset(), 0);
    std::vector<int> words;
    for (int i = 0; i < 3; i++) {
        sm_key_word(RWRD);
        words.push_back(offset());
    }
    EXPECT_EQ(words, (std::vector<int>{4, 9, 14}));
    words.clear();
    for (int i = 0; i < 3; i++) {
        sm_key_word(LWRD);
        words.push_back(offset());
    }
    EXPECT_EQ(words, (std::vector<int>{9, 4, 0}));
    sm_putfield(5, "12345");
    ASSERT_EQ(sm_gofield(5), 0);
    EXPECT_EQ(sm_key_line_edge(EOLN), 0);
    EXPECT_EQ(offset(), 4) << "a full field: its last character";
}

TEST_F(ArrowKeys, OccurrenceEdgesGoToTheFirstAndLastHoldingData)
{
    open("tmotion");
    ASSERT_EQ(sm_o_gofield(6, 2), 0);
    EXPECT_EQ(sm_key_occ_edge(EOFD), 0);
    EXPECT_EQ(sm_occur_no(), 5);
    EXPECT_EQ(offset(), 4) << "after swab";
    EXPECT_EQ(sm_key_occ_edge(BOFD), 0);
    EXPECT_EQ(sm_occur_no(), 1);
    EXPECT_EQ(offset(), 0);
}

// Page keys and relative scrolls move the items by one (their page step); the cursor keeps its
// occurrence while it stays in view, else stays at the window's edge. An occurrence there that
// cannot be entered sends the cursor on in the scrolling direction first (SPGU pages toward
// higher occurrences).
int page_up(void) { return sm_array_page_key(SPGU); }
int page_down(void) { return sm_array_page_key(SPGD); }
int scroll_forward(void) { return sm_rscroll(6, 1) == 1 ? 0 : -1; }
int scroll_back(void) { return sm_rscroll(6, -1) == -1 ? 0 : -1; }

TEST_F(ArrowKeys, ScrollsStepOffAnOccurrenceThatCannotBeEntered)
{
    struct Case {
        const char *what;
        int (*scroll)(void);
        int protect, field, from, expected_field, expected_occurrence;
    } cases[] = {
        {"SPGU", page_up, 0, 6, 1, 6, 2},           // occurrence 1 scrolls out: the first item shows 2
        {"SPGU", page_up, 2, 6, 1, 7, 3},           // 2 cannot be entered: on down to 3
        {"SPGD", page_down, 3, 8, 4, 7, 2},         // 4 scrolls out, 3 cannot be entered: on up to 2
        {"SPGU", page_up, 0, 7, 2, 6, 2},           // occurrence 2 stays in view: the cursor follows it
        {"rscroll +1", scroll_forward, 2, 6, 1, 7, 3},
        {"rscroll -1", scroll_back, 3, 8, 4, 7, 2},
    };
    for (const Case &c : cases) {
        open("tmotion");
        if (c.protect) {
            ASSERT_EQ(sm_ascroll(c.field, c.protect), c.protect);
            ASSERT_EQ(sm_1protect(c.field, 2), 0);
        }
        ASSERT_EQ(sm_ascroll(c.field, c.from), c.from);
        ASSERT_EQ(sm_gofield(c.field), 0);
        ASSERT_EQ(sm_occur_no(), c.from);
        EXPECT_EQ(c.scroll(), 0) << c.what;
        EXPECT_EQ(current(), c.expected_field) << c.what << " protecting " << c.protect;
        EXPECT_EQ(sm_occur_no(), c.expected_occurrence) << c.what << " protecting " << c.protect;
    }
}

TEST_F(ArrowKeys, ShiftKeysMoveTheWindowWithinTheData)
{
    // tevery: field 12 shows 10 of 40 characters and shifts by 5.
    open("tevery");
    ASSERT_EQ(sm_gofield(12), 0);
    EXPECT_EQ(sm_field_shift_key(LSHF), 1);
    EXPECT_EQ(sm_sh_off() - offset(), 5);
    ASSERT_EQ(sm_off_gofield(12, 39), 0);
    EXPECT_EQ(sm_sh_off() - offset(), 30);
    EXPECT_EQ(sm_field_shift_key(LSHF), 0) << "already at the end";
    EXPECT_EQ(sm_field_shift_key(RSHF), 1);
    EXPECT_EQ(sm_sh_off() - offset(), 25);
}

TEST_F(ArrowKeys, CharacterShiftingAroundTheCursor)
{
    open("tmotion");
    sm_putfield(5, "abcd");
    ASSERT_EQ(sm_off_gofield(5, 1), 0);
    EXPECT_EQ(sm_field_delete_char(), 0);
    EXPECT_STREQ(sm_fptr(5), "acd");
    EXPECT_EQ(sm_field_open_gap(1), 0);
    EXPECT_STREQ(sm_fptr(5), "a cd");
    sm_putfield(5, "abcde");
    EXPECT_EQ(sm_field_open_gap(1), -1) << "a full field has no room";
    EXPECT_STREQ(sm_fptr(5), "abcde");
}

TEST_F(ArrowKeys, EditMaskTextsAndPairs)
{
    char pairs[64], mask[64];
    EXPECT_EQ(sm_mask_to_pairs(pairs, "(\\9\\9)\\\\"), 10);
    EXPECT_STREQ(pairs, "0(19190)0\\");
    EXPECT_EQ(sm_pairs_to_mask(mask, pairs), 8);
    EXPECT_STREQ(mask, "(\\9\\9)\\\\");
    EXPECT_EQ(sm_mask_to_pairs(pairs, "\\q"), -1);
    EXPECT_EQ(sm_mask_to_pairs(pairs, "ab\\"), -1);
}

TEST_F(ArrowKeys, ExitChainRefusesWhenValidationFails)
{
    open("tmotion");
    ASSERT_EQ(sm_gofield(1), 0);
    sm_bitop(1, BIT_SET, SM_NBIT_REQD);
    field_run_entry(0);
    SmElement *street = sm_cur_screen->elements[2];
    EXPECT_NE(sm_exit_chain(K_NORMAL, 1, street), 0) << "a required field left empty";
    EXPECT_EQ(current(), 1);
    sm_putfield(1, "Jones");
    EXPECT_EQ(sm_exit_chain(K_NORMAL, 1, street), 0);
}

} // namespace

// ---- Type-ahead, item selection and table lookup ----
namespace {

using TypeAhead = ArrowKeys;

// tmenu: 1 Save, 2 sort, 3 open File, 4 -3 days, 5 Print, 6 Apple.
TEST_F(TypeAhead, TheNextFieldWhoseSignificantCharacterMatches)
{
    struct Case {
        int fold, from, key, expected_field, expected_answer;
    } cases[] = {
        {6, 6, 's', 1, -1}, // Save and sort both match: the first after Apple, not unique
        {6, 1, 's', 2, -1},
        {0, 6, 's', 2, 1},  // exact case: only sort
        {2, 6, 'f', 3, 1},  // upper case only: open File stands for F
        {6, 1, '3', 4, 1},  // a digit skips the minus sign
        {6, 1, 'z', 1, 0},  // nothing matches: the cursor stays
    };
    for (const Case &c : cases) {
        open("tmenu");
        sm_option(IN_MNUFOLD, c.fold);
        ASSERT_EQ(sm_gofield(c.from), 0);
        EXPECT_EQ(sm_type_ahead(c.key), c.expected_answer) << "fold " << c.fold << " key " << char(c.key);
        EXPECT_EQ(current(), c.expected_field) << "fold " << c.fold << " key " << char(c.key);
    }
    open("tmenu");
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_type_ahead_test('p'), 1);
    EXPECT_EQ(current(), 1) << "the test form only searches";
}

// Outside menu mode a plain field is reached by its text only when it reads as an item (a menu
// field, or one protected from entry, as here): what was typed into a data field is no label. A digit
// typed on a radio button does not jump to the date that begins with it.
TEST_F(TypeAhead, ADataFieldIsNoItemOutsideMenus)
{
    const std::string source = "screen height=8 width=40\n"
                               "field 1 start_row=1 start_column=10 length=10\n"
                               "  value 1 \"2024-01-05\"\n"
                               "field 2 start_row=3 start_column=10 length=10 widget_type=6\n"
                               "  value 1 \"female\"\n"
                               "field 3 start_row=3 start_column=22 length=8 widget_type=6\n"
                               "  value 1 \"male\"\n"
                               "field 4 start_row=5 start_column=10 length=10 field_bits=0x00000100\n"
                               "  value 1 \"1 page\"\n"
                               "group 1 flags=0x01 members=2,3\n"
                               "  selected 1\n";
    SmScreen *built = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(source, &built, &error), 0) << error;
    register_screen("tahead", built);
    struct Case {
        int key, expected_field, expected_answer;
    } cases[] = {
        {'2', 2, 0}, // only the date begins with it: nothing to go to
        {'1', 4, 1}, // a field protected from entry is an item
    };
    for (const Case &c : cases) {
        ASSERT_EQ(sm_r_form("tahead"), 0);
        ASSERT_EQ(sm_gofield(2), 0);
        EXPECT_EQ(sm_type_ahead(c.key), c.expected_answer) << char(c.key);
        EXPECT_EQ(current(), c.expected_field) << char(c.key);
    }
}

TEST_F(TypeAhead, OptionMenuItemsWrapAfterTheLast)
{
    const char *items[] = {"Daily", "weekly", "Monthly", "Yearly"};
    int position = 3;
    EXPECT_EQ(sm_match_items('d', &position, items, 4), 0);
    EXPECT_EQ(position, 1) << "wrapped round to the first item";
    EXPECT_EQ(sm_match_items('W', &position, items, 4), 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(sm_match_items('x', &position, items, 4), -1);
    EXPECT_EQ(position, 2);
}

// Candidates 0 -> 1 -> 2 -> 3 -> 4 -> 2 -> 3 -> 4 ...: the walk from 0 runs into a loop that
// passes neither the start nor its first candidate. The answer is that of the whole bounded walk
// (a match inside the loop met again is still one candidate: unique), and the last candidate the
// advance gave is the one the whole walk ends on, yet the loop is walked only about twice.
struct LoopWalk {
    const char *texts[5];
    long advances = 0;
    int last = -1;
};

const char *loop_text(int position, int, int *mnemonic, void *context)
{
    *mnemonic = -1;
    return static_cast<LoopWalk *>(context)->texts[position];
}

int loop_advance(int *position, int *, void *context)
{
    auto *walk = static_cast<LoopWalk *>(context);
    walk->advances++;
    *position = *position < 4 ? *position + 1 : 2;
    walk->last = *position;
    return 0;
}

TEST_F(TypeAhead, AWalkThatLoopsWithoutPassingTheStartGivesTheWholeWalksAnswer)
{
    // The bounded walk makes 1,000,000 advances, giving 1, 2, 3, 4, 2, 3, 4, ...: advance n
    // (from 2 on) gives 2 + (n - 2) % 3, so the last gives 2 + 999,998 % 3 = 4.
    struct Case {
        const char *texts[5];
        int key, answer, position;
    } cases[] = {
        {{"start", "first", "loop a", "loop b", "loop c"}, 'x', 128, 0}, // nothing matches
        {{"start", "xfirst", "loop a", "loop b", "loop c"}, 'x', 0, 1},  // only before the loop
        {{"start", "first", "loop a", "xloop b", "loop c"}, 'x', 0, 3},  // inside the loop: one candidate
        {{"start", "first", "loop a", "loop b", "xloop c"}, 'x', 0, 4},  // last of the loop, met again first
        {{"start", "xfirst", "xloop a", "loop b", "loop c"}, 'x', 4, 1}, // two different matches
        {{"start", "first", "xloop a", "loop b", "xloop c"}, 'x', 4, 2}, // two inside the loop
    };
    for (const Case &c : cases) {
        LoopWalk walk{{c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4]}};
        int position = 0, occurrence = 0;
        EXPECT_EQ(sm_match_key(c.key, &position, &occurrence, loop_text, loop_advance, &walk), c.answer)
            << c.texts[1] << " " << c.texts[3];
        if (c.answer != 128) {
            EXPECT_EQ(position, c.position) << c.texts[1] << " " << c.texts[3];
        }
        EXPECT_LT(walk.advances, 20) << c.texts[1] << " " << c.texts[3];
        if (c.answer == 128 || c.answer == 0) {
            EXPECT_EQ(walk.last, 4) << "where the whole walk ends: " << c.texts[1];
        }
    }
}

TEST_F(TypeAhead, ItemSelectionComparesTheTypedPrefix)
{
    open("tmenu");
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_item_select("Ap", 2), 0);
    EXPECT_EQ(current(), 6);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_item_select("Ap", 5), -1) << "the whole text must equal";
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(sm_item_select("", 2), 0);
    EXPECT_EQ(sm_item_select("open File", 12), 0);
    EXPECT_EQ(current(), 3);
    // Occurrences of a scrolling array beyond the screen.
    open("tmotion");
    EXPECT_EQ(sm_item_select("swab", 10), 0);
    EXPECT_EQ(current(), 8);
    EXPECT_EQ(sm_occur_no(), 5);
}

TEST_F(TypeAhead, TableLookupValidatesAgainstTheLookupScreen)
{
    open("tmotion");
    ASSERT_EQ(edit_set_str(widget(5), TABLOOK, "tstates"), 0);
    struct Case {
        const char *value;
        int expected;
    } cases[] = {{"NY", 0}, {"TX   ", 0}, {"NJ", -1}, {"N", -1}};
    for (const Case &c : cases) {
        sm_putfield(5, c.value);
        sm_novalbit(5);
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ(sm_fval(5), c.expected) << c.value;
        EXPECT_EQ(sm_wcount(), 0) << "the lookup screen is closed again";
        if (c.expected < 0) {
            EXPECT_EQ(current(), 5) << "the cursor on the field";
        }
    }
    EXPECT_EQ(sm_table_lookup(5, 0, "CA", "nosuch", 5), -1) << "a lookup screen that does not open";
}

} // namespace

namespace {

TEST_F(Motion, AScreenOfLabelsEndsTheSearch)
{
    // Labels count as stops only when the field after them is one: on a screen of nothing but
    // labels that question goes round the screen, and must end.
    open("tmenu");
    for (int n = 1; n <= 6; n++)
        widget(n)->type = WT_DYNAMIC_LABEL;
    ASSERT_EQ(sm_gofield(1), 0);
    sm_keyoption(TAB, 1, 0x80 | MF_LABELS);
    EXPECT_LT(sm_tab(), 0);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(sm_type_ahead(SM_ALT_LETTER('P')), 0);
}

} // namespace

namespace {

TEST_F(ArrowKeys, WordKeysGoOnThroughTheArray)
{
    // item holds bandage, gauze, splint, tape, swab in occurrences 1-5, three rows shown.
    open("tmotion");
    ASSERT_EQ(sm_off_gofield(6, 2), 0);
    EXPECT_EQ(sm_key_word(RWRD), 0);
    EXPECT_EQ(current(), 7) << "the first word of the next row";
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(sm_key_word(LWRD), 0);
    EXPECT_EQ(current(), 6) << "the last word of the row above";
    EXPECT_EQ(offset(), 0);
    ASSERT_EQ(sm_off_gofield(8, 3), 0);
    EXPECT_EQ(sm_key_word(RWRD), 0);
    EXPECT_EQ(sm_occur_no(), 4) << "past the last row: the next occurrence, scrolled in";
    EXPECT_EQ(offset(), 0);
    ASSERT_EQ(sm_o_off_gofield(6, 5, 1), 0);
    EXPECT_EQ(sm_key_word(RWRD), 0);
    EXPECT_EQ(sm_occur_no(), 5) << "the last occurrence holding data";
    EXPECT_EQ(offset(), 4) << "the end of its text";
}

} // namespace

namespace {

TEST_F(Motion, NewLineOnAnArraysLastRowOpensTheNextOccurrence)
{
    open("tmotion");
    ASSERT_EQ(sm_o_gofield(6, 3), 0);
    EXPECT_EQ(current(), 8);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current(), 8) << "the last row, scrolled";
    EXPECT_EQ(sm_occur_no(), 4);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(sm_occur_no(), 5);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(sm_occur_no(), 6) << "one past the occurrences held";
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current(), 9) << "at the maximum: the next line below the array";
}

} // namespace

#include "manager/mouse/mouse_state.h"

namespace {

TEST_F(Motion, EnterabilityByFlagsGroupsAndHiddenWidgets)
{
    // tform: 5 birth date, 6 and 7 the radio group "sex", 8 insured; indexes are one less.
    open("tform");
    ASSERT_EQ(sm_gofield(6), 0); // inside the group
    struct Case {
        int field, occurrence, flags, expected;
    } cases[] = {
        {7, 0, 0, 1},
        {8, 0, MF_GROUP, -1},                 // known not to be in the current group
        {7, 0, MF_GROUP, 1},                  // the same group
        {7, 0, MF_GROUP | MF_LEAVE_GROUP, -1}, // the group must be left
        {8, 0, MF_GROUP | MF_LEAVE_GROUP, 1},
        {2, 4, 0, 0},                         // beyond the array's occurrences
        {2, -1, 0, 0},
        {99, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_fld_can_enter(c.field - 1, c.occurrence, c.flags), c.expected)
            << "field " << c.field << " flags " << c.flags;
    widget(8)->ext_mask |= WIDGET_HIDDEN;
    EXPECT_EQ(sm_fld_can_enter(7, 0, 0), -1) << "hidden";
    sm_cur_screen->flags |= SCR_EDITING;
    EXPECT_EQ(sm_fld_can_enter(7, 0, 0), 0) << "in the screen editor only its tab protection holds";
    sm_cur_screen->flags &= ~SCR_EDITING;
}

TEST_F(Motion, AMouseClickPutsTheCursorAtTheClickedColumn)
{
    open("tmotion");
    ASSERT_EQ(sm_gofield(1), 0);
    sm_mouse_state_reset();
    sm_mouse.screen = sm_cur_screen;
    sm_mouse.field = 3;
    sm_mouse.form_col = 15;
    EXPECT_EQ(sm_mouse_place(), 0);
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(offset(), 5);
    sm_mouse.field = 2; // tab-protected: not entered
    sm_mouse.form_col = 31;
    sm_mouse_place();
    EXPECT_EQ(current(), 3);
    sm_mouse_state_reset();
}

} // namespace

#include "vnt/sm_prop_id.h"

namespace {

TEST_F(Motion, GoingToAFieldByObjectId)
{
    open("tmotion");
    int item = sm_prop_id_widget(PR_CURSCREEN, "item");
    ASSERT_GT(item, 0);
    EXPECT_EQ(sm_id_gofield(item, 0, 4), 0);
    EXPECT_EQ(sm_occur_no(), 4);
    int zip = sm_prop_id_widget(PR_CURSCREEN, "zip");
    EXPECT_EQ(sm_id_off_gofield(zip, 0, 0, 2), 0);
    EXPECT_EQ(current(), 5);
    EXPECT_EQ(offset(), 2);
    EXPECT_EQ(sm_id_gofield(987654, 0, 0), -1);
    EXPECT_EQ(current(), 5);
}

} // namespace

#include <random>

namespace {

// Every motion operation, in a long fixed pseudo-random sequence with changing options, on every
// test screen: the cursor always ends inside the screen and on one of its own fields or none.
TEST_F(ArrowKeys, LongMixedSequencesKeepTheCursorOnTheScreen)
{
    const int keys[] = {UARR, DARR, LARR, RARR, EXTD, EXTU};
    const int edges[] = {BOLN, EOLN, LWRD, RWRD, BOFD, EOFD, EXTPU, EXTPD, EXTFB, EXTFE, LSHF, RSHF};
    std::mt19937 random(20261214);
    for (const char *name : {"tmotion", "tform", "tevery", "tmenu", "tstates"}) {
        open(name);
        SmScreen *screen = sm_cur_screen;
        for (int step = 0; step < 1500; step++) {
            int pick = static_cast<int>(random() % 16);
            int value = static_cast<int>(random() % 300);
            switch (pick) {
            case 0: sm_tab(); break;
            case 1: sm_backtab(); break;
            case 2: sm_nl(); break;
            case 3: sm_home(); break;
            case 4: sm_last(); break;
            case 5: sm_key_vertical(keys[value % 6], value & 0x7fc); break;
            case 6: sm_key_horizontal(keys[2 + value % 2], value & 0x7fc); break;
            case 7: {
                int edge = edges[value % 12];
                if (edge == LSHF || edge == RSHF)
                    sm_field_shift_key(edge);
                else if (edge == BOLN || edge == EOLN)
                    sm_key_line_edge(edge);
                else if (edge == LWRD || edge == RWRD)
                    sm_key_word(edge);
                else if (edge == BOFD || edge == EOFD)
                    sm_key_occ_edge(edge);
                else
                    sm_key_extend_page(edge);
                break;
            }
            case 8: sm_o_gofield(value % 20 - 2, value % 9 - 1); break;
            case 9: sm_off_gofield(value % 20, value - 100); break;
            case 10: sm_cursor_to_pos(value % 30, value % 90); break;
            case 11: sm_type_ahead("aAsSpP3-x"[value % 9]); break;
            case 12: sm_option(IN_VARROW, value % 8); sm_option(IN_HARROW, (value / 8) % 8); break;
            case 13: sm_option(IN_WRAP, value % 2); sm_option(IN_SEARCH, value % 2); break;
            case 14: sm_mnutogl(value % 4); break;
            case 15: {
                int occurrence = value % 7;
                sm_motion_next_field(value % 20 - 3, &occurrence, value * 7 & 0xfff, (value % 2) ? 1 : -2);
                break;
            }
            }
            ASSERT_EQ(sm_cur_screen, screen) << name << " step " << step;
            ASSERT_LT(screen->cursor_row, screen->rows) << name << " step " << step;
            ASSERT_LT(screen->cursor_col, screen->cols) << name << " step " << step;
            if (SmElement *element = screen->current_element) {
                ASSERT_GE(element->field_no, 1);
                ASSERT_LE(element->field_no, screen->element_count);
                ASSERT_EQ(screen->elements[element->field_no - 1], element) << name << " step " << step;
            }
        }
        sm_option_reset_defaults();
    }
}

} // namespace
