// Cursor motion between fields and going to a field, on screens compiled from data/screens by the
// screen compiler: tab order across protected fields and next-field edits, wrapping at the ends,
// BACK to the start of a field first, NL, HOME and EMOH, menu mode, groups, and going to array
// occurrences, names and character offsets.
#include "tests/manager/display_support.h"

#include "manager/motion.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"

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
