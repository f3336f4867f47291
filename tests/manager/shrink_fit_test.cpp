// Shrink to fit: arrays keep the elements of the occurrences in use, emptied rows and columns
// go and everything after them moves up or left, kept rows stay for what occupies them, the
// screen's edges and blank columns between texts stay, synchronised arrays agree, and the
// default button's field number follows the renumbering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display_support.h"
#include "manager/array_scroll.h"
#include "manager/shrink_fit.h"
#include "vnt/sm_field.h"

using namespace display_test;

namespace {

struct Shrink : DisplayFixture {
    // A 20 x 30 screen with an array of 10 elements (rows 2-11, column 3, length 6, 3 in use)
    // and a label on row 15.
    void open_screen()
    {
        SmScreen *s = screen_new(nullptr, 20, 30);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 10), 0);
        ASSERT_NE(widget_new(s, 1, 10, 2, 3, 1, 0, 6, WT_FIELD), nullptr);
        ASSERT_NE(label_insert(s, 15, 3, "footer", 7), nullptr);
        register_screen("shrink", s);
        ASSERT_EQ(sm_r_form("shrink"), 0);
        for (int k = 1; k <= 3; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    }
    static int label_row(const char *text)
    {
        for (SmLabel *l = sm_cur_screen->labels; l; l = l->next)
            if (l->length == static_cast<int>(std::strlen(text)) && std::memcmp(l->text, text, l->length) == 0)
                return l->row;
        return -1;
    }
};

TEST_F(Shrink, AnArrayKeepsItsUsedElementsAndTheRowsBelowMoveUp)
{
    open_screen();
    SmScreen *s = sm_cur_screen;
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(s->element_count, 3);
    EXPECT_EQ(s->rows, 13) << "rows 5 to 11 went";
    EXPECT_EQ(label_row("footer"), 8);
    char buffer[32] = "";
    sm_o_getfield(buffer, 3, 3);
    EXPECT_STREQ(buffer, "v3");
    EXPECT_EQ(s->cols, 30) << "no column was a candidate";
}

TEST_F(Shrink, AnOccupiedRowInsideTheUnusedPartStays)
{
    SmScreen *s = screen_new(nullptr, 20, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 10), 0);
    ASSERT_NE(widget_new(s, 1, 10, 2, 3, 1, 0, 6, WT_FIELD), nullptr);
    ASSERT_NE(label_insert(s, 8, 15, "side", 7), nullptr);
    ASSERT_NE(label_insert(s, 15, 3, "footer", 7), nullptr);
    register_screen("shrink2", s);
    ASSERT_EQ(sm_r_form("shrink2"), 0);
    for (int k = 1; k <= 3; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    SmScreen *open = sm_cur_screen;
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(open->element_count, 3) << "the array keeps only its used elements";
    EXPECT_EQ(label_row("side"), 5) << "rows 5, 6 and 7 went above it";
    EXPECT_EQ(label_row("footer"), 9) << "rows 9, 10 and 11 went too";
    EXPECT_EQ(open->rows, 14);
}

TEST_F(Shrink, AWidgetWithoutDataGoesAndTheDefaultButtonFollows)
{
    SmScreen *s = screen_new(nullptr, 10, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    ASSERT_NE(widget_new(s, 1, 1, 2, 3, 0, 0, 6, WT_FIELD), nullptr); // stays empty
    ASSERT_NE(widget_new(s, 2, 1, 4, 3, 0, 0, 6, WT_FIELD), nullptr);
    ASSERT_NE(widget_new(s, 3, 1, 6, 3, 0, 0, 6, WT_PUSH_BUTTON), nullptr);
    register_screen("buttons", s);
    ASSERT_EQ(sm_r_form("buttons"), 0);
    SmScreen *open = sm_cur_screen;
    open->default_button_field = 3;
    open->default_button_occ = 1;
    ASSERT_EQ(sm_putfield(2, "data"), 0);
    ASSERT_EQ(sm_putfield(3, "OK"), 0);
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(open->element_count, 2);
    EXPECT_EQ(open->default_button_field, 2) << "renumbered";
    EXPECT_EQ(open->elements[0]->row, 3) << "row 2 went with the empty field";
    char buffer[16] = "";
    sm_getfield(buffer, 1);
    EXPECT_STREQ(buffer, "data");
}

TEST_F(Shrink, TheEdgesOfTheScreenStay)
{
    SmScreen *s = screen_new(nullptr, 6, 12);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 6), 0);
    ASSERT_NE(widget_new(s, 1, 6, 0, 0, 1, 0, 12, WT_FIELD), nullptr); // every cell, all empty
    register_screen("edges", s);
    ASSERT_EQ(sm_r_form("edges"), 0);
    SmScreen *open = sm_cur_screen;
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(open->element_count, 0);
    EXPECT_EQ(open->rows, 2) << "rows 0 and 5 stay";
    EXPECT_EQ(open->cols, 2) << "columns 0 and 11 stay";
}

} // namespace
