// Field settings by code through sm_fset and its family: every re-layout keeps the field's data,
// failed allocations leave data and the current field as they were, positions never wrap, and
// the edge cases of moving, resizing, lengths, scales and widget types.
#include <gtest/gtest.h>

#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "property/fset/fset.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <string>
#include <vector>

namespace {

// Changes fields through sm_fset and its family, then reads settings, element positions and data
// back to see what the change moved. The fixture owns one 24 by 80 screen, makes it current so
// that fields can be found by name, and hands out arrays with consecutive field numbers. Tests
// usually make an array, fill its occurrences, set one code and compare. Table-driven tests
// replace the screen after each case and set the field counter back to 1. One test makes chosen
// allocations fail, and another installs a presentation hook, which lifts the screen bounds.
struct FieldSettings : ::testing::Test {
    SmScreen *screen = nullptr;
    // The field number the next array starts at. It must go back to 1 with a new screen, or the
    // numbers would no longer match the empty element table.
    int next_field = 1;

    void SetUp() override
    {
        screen = screen_new("fsets", 24, 80);
        ASSERT_NE(screen, nullptr);
        screen_set_current(screen);
    }
    void TearDown() override
    {
        // A failure still armed by a test that ended early would otherwise strike in a later one.
        fset_fail_allocation(0);
        screen_free(screen);
        sm_cur_screen = nullptr;
    }
    // A vertical array of count elements at (row, col), named.
    SmWidget *array(const char *name, int count, int row, int col, int length = 6, int type = WT_FIELD)
    {
        // The table must have room for the existing elements and the new ones before widget_new
        // adds them.
        EXPECT_EQ(screen_elements_reserve(screen, screen->element_count + count), 0);
        SmWidget *made = widget_new(screen, next_field, count, row, col, 1, 0, length, type);
        EXPECT_NE(made, nullptr);
        // An array takes one number per element: after one of three elements at 1, the next starts
        // at 4.
        next_field += count;
        if (made && name) {
            EXPECT_EQ(edit_set_str(made, 1, name), 0);
        }
        return made;
    }
    // Makes an array with count elements on the screen and room for up to maximum occurrences. The
    // scroll store has to be initialised before a test fills occurrences beyond the visible ones.
    SmWidget *scrolling(const char *name, int count, int maximum, int row, int col)
    {
        SmWidget *made = array(name, count, row, col);
        ScrollRecord *scroll = widget_scroll_record(made, maximum);
        EXPECT_NE(scroll, nullptr);
        EXPECT_EQ(sm_scroll_store_init(scroll), 0);
        return made;
    }
    static std::string text(const char *name, int occurrence)
    {
        // The zeroed buffer makes an occurrence that yields nothing read as empty text.
        char buffer[257] = {};
        sm_i_getfield(buffer, name, occurrence);
        return buffer;
    }
    static std::vector<std::string> texts(const char *name, int count)
    {
        std::vector<std::string> out;
        for (int k = 1; k <= count; k++)
            out.push_back(text(name, k));
        return out;
    }
    // Writes the values to occurrences 1, 2 and so on. A failed assertion leaves only this
    // function, so the calling test goes on.
    static void fill(const char *name, const std::vector<std::string> &values)
    {
        int k = 1;
        for (const std::string &value : values)
            ASSERT_EQ(sm_i_putfield(name, k++, value.c_str()), 0);
    }
};

// The longest value has 5 characters: it fits the usual length of 6 but not the length of 3 used
// to force shifting.
const std::vector<std::string> kValues = {"alpha", "beta", "gamma"};

TEST_F(FieldSettings, EveryRelayoutCodeKeepsTheData)
{
    struct Case {
        const char *what;
        int code;
        int value;
        // Elements left on the screen, which can be fewer than the occurrences: after FD_TASIZE 2
        // the third value is held off screen and still has to be read back.
        int elements_after;
    };
    const Case cases[] = {
        {"first row", FD_LINE, 10, 3},
        {"first column", FD_COLM, 30, 3},
        {"horizontal spacing", FD_HOFF, 2, 3},
        {"vertical spacing", FD_VOFF, 2, 3},
        {"more elements", FD_ASIZE, 5, 5},
        {"fewer elements, made scrolling", FD_TASIZE, 2, 2},
        {"longer", FD_LENG, 10, 3},
        {"shorter, made shifting", FD_TLENG, 3, 3},
        {"longer data", FD_SHLENG, 12, 3},
        {"radio button", FD_WIDGET, WT_RADIO_BUTTON, 3},
        {"scroll start", FD_LINE, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmWidget *made = array("names", 3, 2, 5, 6);
        fill("names", kValues);
        EXPECT_EQ(sm_n_fset("names", c.code, c.value), 0);
        EXPECT_EQ(sm_n_finquire("names", FD_ASIZE), c.elements_after);
        EXPECT_EQ(texts("names", 3), kValues);
        EXPECT_NE(made, nullptr);
        // The element table is in field order again and numbered from 1.
        for (int i = 0; i < screen->element_count; i++)
            EXPECT_EQ(screen->elements[i]->field_no, i + 1);
        // A new screen gives the next case the same starting layout, whatever this one changed.
        screen_free(screen);
        screen = screen_new("fsets", 24, 80);
        screen_set_current(screen);
        next_field = 1;
    }
}

TEST_F(FieldSettings, ScrollingArraysKeepOffScreenOccurrencesAcrossLengthAndSize)
{
    scrolling("rows", 3, 20, 2, 5);
    // Six values for three visible rows, so the last three start off screen.
    std::vector<std::string> values = {"one", "two", "three", "four", "five", "six"};
    fill("rows", values);
    EXPECT_EQ(sm_n_fset("rows", FD_LENG, 9), 0);
    EXPECT_EQ(texts("rows", 6), values);
    EXPECT_EQ(sm_n_fset("rows", FD_ASIZE, 5), 0);
    EXPECT_EQ(texts("rows", 6), values);
    // Going from five elements to two moves three values off screen again; unlike in a plain
    // array, none is dropped.
    EXPECT_EQ(sm_n_fset("rows", FD_ASIZE, 2), 0);
    EXPECT_EQ(texts("rows", 6), values);
    EXPECT_EQ(sm_n_finquire("rows", FD_ASIZE), 2);
}

TEST_F(FieldSettings, FailedAllocationsLeaveDataAndCurrentFieldInPlace)
{
    struct Case {
        const char *what;
        int code;
        int value;
    };
    const Case cases[] = {
        {"grow", FD_ASIZE, 6},
        {"fewer, made scrolling", FD_TASIZE, 2},
        {"shrink", FD_ASIZE, 2},
        {"longer", FD_LENG, 12},
        {"longer data", FD_SHLENG, 14},
        {"type with a button cell", FD_WIDGET, WT_CHECK_BOX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round fails a later allocation, so a change is interrupted at successive steps.
        // When a change needs fewer allocations than nth, it can succeed, and the checks below
        // allow for that.
        for (int nth = 1; nth <= 12; nth++) {
            SCOPED_TRACE(nth);
            array("before", 1, 1, 5);
            SmWidget *made = array("list", 3, 3, 5, 6);
            array("after", 1, 20, 5);
            fill("list", kValues);
            // The second element is made current because it survives even the shrink to two, so it
            // must still be current after every case.
            screen->current_element = &made->first[1];
            screen->current_field = made->first[1].field_no;
            screen->current_group_no = 0;
            fset_fail_allocation(nth);
            int result = sm_n_fset("list", c.code, c.value);
            // Disarmed at once, so that reading the data and building the next screen cannot fail
            // by it.
            fset_fail_allocation(0);
            if (result != 0) {
                EXPECT_EQ(result, -1);
                // A failed call must leave no half-done layout: still three elements of length 6,
                // and no scroll record.
                EXPECT_EQ(made->element_count, 3);
                EXPECT_EQ(made->length, 6);
                EXPECT_EQ(made->scroll, nullptr);
            }
            // A plain shrink drops the last occurrence by design; everything else keeps all.
            int kept = c.code == FD_ASIZE && c.value == 2 && result == 0 ? 2 : 3;
            // After a successful shrink to 2 the expected texts are alpha and beta; in the other
            // cases gamma follows.
            EXPECT_EQ(texts("list", kept), std::vector<std::string>(kValues.begin(), kValues.begin() + kept));
            ASSERT_NE(screen->current_element, nullptr);
            EXPECT_EQ(screen->current_element->widget, made);
            // The element must be the array's present second one, even where a successful change
            // has put its elements elsewhere.
            EXPECT_EQ(screen->current_element, &made->first[1]);
            EXPECT_EQ(screen->current_field, made->first[1].field_no);
            screen_free(screen);
            screen = screen_new("fsets", 24, 80);
            screen_set_current(screen);
            next_field = 1;
        }
    }
}

// Does nothing and answers 0; it matters only that a hook is set.
int recording_hook(int, long, void *) { return 0; }

TEST_F(FieldSettings, PositionsStopAt255InsteadOfWrapping)
{
    SmWidget *made = array("far", 3, 2, 5, 6);
    // Internal calls and calls with the presentation hook skip the screen bounds.
    EXPECT_EQ(fset_widget(made, FD_LINE, 254), 0);
    EXPECT_EQ(made->first[0].row, 254);
    // With a spacing of 1 the rows would be 254, 255 and 256; the last is held at 255.
    EXPECT_EQ(made->first[1].row, 255);
    EXPECT_EQ(made->first[2].row, 255);
    EXPECT_EQ(fset_widget(made, FD_COLM, 300), 0);
    EXPECT_EQ(made->first[0].col, 255);
    EXPECT_EQ(fset_widget(made, FD_LINE, 0), 0);
    EXPECT_EQ(fset_widget(made, FD_VOFF, 200), 0);
    EXPECT_EQ(made->first[1].row, 200);
    // From row 0 with a spacing of 200 the rows would be 0, 200 and 400, so the third stops at the
    // limit.
    EXPECT_EQ(made->first[2].row, 255);
    EXPECT_EQ(fset_widget(made, FD_ASIZE, 5), 0);
    for (int i = 0; i < 5; i++)
        EXPECT_LE(made->first[i].row, 255);
    EXPECT_EQ(made->first[4].row, 255);
    // The former hook is kept so that it can be put back before the bounds are tested without one.
    PiControlHook previous = pi_set_control_hook(recording_hook);
    EXPECT_EQ(sm_n_fset("far", FD_LINE, 100), 0);
    EXPECT_EQ(made->first[0].row, 100);
    EXPECT_EQ(made->first[4].row, 255);
    pi_set_control_hook(previous);
    // Without the hook a move past the screen is refused and changes nothing.
    EXPECT_EQ(sm_n_fset("far", FD_LINE, 22), -1);
    // With a spacing of 200 the later elements would lie far below the 24 rows, so the whole move
    // is refused and the first row stays at 100.
    EXPECT_EQ(made->first[0].row, 100);
}

TEST_F(FieldSettings, EdgeCases)
{
    SmWidget *list = array("list", 3, 2, 5, 6);
    // The element number and the next code can not be set; the element number can be asked for, as
    // below.
    EXPECT_EQ(sm_n_fset("list", FD_ELT, 1), -1);
    EXPECT_EQ(sm_n_fset("list", FD_LUID, 1), -1);
    EXPECT_EQ(sm_e_finquire("list", 2, FD_ELT), 2);
    EXPECT_EQ(sm_n_fset("list", FD_VOFF, 0), -1);
    EXPECT_EQ(sm_n_fset("list", FD_ASIZE, 0), -1);
    EXPECT_EQ(sm_n_fset("list", FD_LINE, -1), -1);
    EXPECT_EQ(sm_n_fset("list", FD_SCINCR, 2), -1); // no scroll record
    // Setting a horizontal spacing turns the array sideways: all in row 2, at columns 5, 5 + 6 =
    // 11 and 11 + 6 = 17. Setting a vertical one turns it back.
    EXPECT_EQ(sm_n_fset("list", FD_HOFF, 0), 0);
    EXPECT_EQ(list->first[1].row, 2);
    EXPECT_EQ(list->first[1].col, 11);
    EXPECT_EQ(list->first[2].col, 17);
    EXPECT_EQ(sm_n_fset("list", FD_VOFF, 1), 0);
    // The data length may not be less than the visible length of 6. A larger one adds a shift
    // record, and setting it equal to 6 removes the record again.
    EXPECT_EQ(sm_n_fset("list", FD_SHLENG, 4), -1);
    EXPECT_EQ(sm_n_fset("list", FD_SHLENG, 10), 0);
    EXPECT_NE(ext_find(list->head.ext, EXT_SHIFT), nullptr);
    EXPECT_EQ(sm_n_finquire("list", FD_SHLENG), 10);
    EXPECT_EQ(sm_n_fset("list", FD_SHLENG, 6), 0);
    EXPECT_EQ(ext_find(list->head.ext, EXT_SHIFT), nullptr);
    EXPECT_EQ(sm_n_fset("list", FD_WIDGET, WT_RADIO_BUTTON), 0);
    // A radio button keeps 4 cells beside its text, so the stored length is 6 + 4 = 10 while the
    // inquiry still answers 6.
    EXPECT_EQ(list->length, 10);
    EXPECT_EQ(sm_n_finquire("list", FD_LENG), 6);

    SmWidget *box = array("tick", 1, 10, 5, 5, WT_CHECK_BOX);
    EXPECT_EQ(sm_n_fset("tick", FD_LENG, 10), 0);
    // The same 4 cells apply when the length is set on a check box: 10 + 4 = 14.
    EXPECT_EQ(box->length, 14);
}

TEST_F(FieldSettings, GrowingAddsBlankElementsAndRenumbersByPosition)
{
    SmWidget *list = array("list", 3, 2, 5, 6);
    array("below", 1, 10, 5);
    array("right", 1, 3, 40);
    fill("list", kValues);
    EXPECT_EQ(sm_n_fset("list", FD_ASIZE, 5), 0);
    // The array starts at row 2 with a spacing of 1, so the fourth and fifth elements land in rows
    // 5 and 6.
    EXPECT_EQ(list->first[3].row, 5);
    EXPECT_EQ(list->first[4].row, 6);
    EXPECT_EQ(text("list", 4), "");
    // Rows 2, 3 (list and right), 4, 5, 6, then 10.
    EXPECT_EQ(sm_n_finquire("right", FD_LINE), 3);
    // Numbers run by row, then column: row 2 is field 1, the list's element in row 3 is 2, and
    // "right" in column 40 of that row is 3.
    EXPECT_EQ(screen_field_by_name("right", screen), 3);
    // The list takes 4, 5 and 6 in rows 4 to 6, which leaves 7 for row 10.
    EXPECT_EQ(screen_field_by_name("below", screen), 7);
    EXPECT_EQ(list->first[4].field_no, 6);
}

TEST_F(FieldSettings, ShrinkingARadioGroupKeepsItsSelection)
{
    SmWidget *radio = array("choice", 3, 2, 5, 5, WT_RADIO_BUTTON);
    SmGroup *group = group_new(screen, GP_SINGLE_BIT);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(edit_set_str(group, 1, "pick"), 0);
    ASSERT_EQ(group_add_member(group, radio), 0);
    // The selection sits on the third button, the one the shrink removes, so it has to pass to the
    // last remaining one for the group to keep a choice.
    radio->first[2].bits[2] |= B2_SELECTED;
    EXPECT_EQ(sm_n_fset("choice", FD_ASIZE, 2), 0);
    EXPECT_TRUE(radio->first[1].bits[2] & B2_SELECTED);
    EXPECT_FALSE(radio->first[0].bits[2] & B2_SELECTED);
}

TEST_F(FieldSettings, FewerElementsByTasizeTurnTheArrayIntoAScrollingOne)
{
    SmWidget *list = array("list", 4, 2, 5, 6);
    std::vector<std::string> values = {"a", "b", "c", "d"};
    fill("list", values);
    EXPECT_EQ(sm_n_fset("list", FD_TASIZE, 2), 0);
    EXPECT_NE(list->scroll, nullptr);
    EXPECT_EQ(texts("list", 4), values);
    // Two elements show four occurrences, so starting at 3 shows the last two.
    EXPECT_EQ(sm_n_fset("list", FD_FELT, 3), 0);
    EXPECT_EQ(sm_n_finquire("list", FD_FELT), 3);
    EXPECT_EQ(sm_n_fset("list", FD_SCFLAG, 1), 0);
    EXPECT_EQ(sm_n_finquire("list", FD_SCFLAG), 1);
    EXPECT_EQ(sm_n_fset("list", FD_SCINCR, 1), 0);
    EXPECT_EQ(sm_n_finquire("list", FD_SCINCR), 1);
}

TEST_F(FieldSettings, ScaleEndsAndEditsByCode)
{
    SmWidget *scale = array("level", 1, 5, 5, 10, WT_VERTICAL_SCALE);
    // A vertical scale ends at a line, so an end column is refused.
    EXPECT_EQ(sm_n_fset("level", FD_ECOLM, 20), -1);
    EXPECT_EQ(sm_n_fset("level", FD_ELINE, 9), 0);
    const unsigned char *record = edit_find_raw(scale->head.ext, 14);
    ASSERT_NE(record, nullptr);
    // The record holds the number of rows, both ends included: 9 - 5 + 1 = 5.
    EXPECT_EQ(record[11], 5);
    // An end above the start row 5 is refused, and so is one beyond the 24 rows.
    EXPECT_EQ(sm_n_fset("level", FD_ELINE, 4), -1);
    EXPECT_EQ(sm_n_fset("level", FD_ELINE, 99), -1);

    SmWidget *plain = array("plain", 1, 12, 5);
    // The code is 768 plus the edit's type, here 58; a null text takes the edit away again.
    EXPECT_EQ(sm_n_edit_set("plain", 768 + 58, "a comment"), 0);
    EXPECT_STREQ(edit_text_raw(plain->head.ext, 58), "a comment");
    EXPECT_EQ(sm_n_edit_set("plain", 768 + 58, nullptr), 0);
    EXPECT_EQ(edit_text_raw(plain->head.ext, 58), nullptr);
    // 767 lies just below the first code, and 828, which would be type 60, is refused as well.
    EXPECT_EQ(sm_n_edit_set("plain", 767, "x"), -1);
    EXPECT_EQ(sm_n_edit_set("plain", 828, "x"), -1);
    // 769 is type 1, the entry that holds the name, so a lookup finds the field by its new name at
    // once.
    EXPECT_EQ(sm_n_edit_set("plain", 769, "renamed"), 0);
    EXPECT_EQ(screen_field_by_name("renamed", screen), plain->first->field_no);
}

} // namespace
