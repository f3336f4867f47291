// Accessors of the screen manager's records: display texts of elements and occurrences (with
// non-display fill), element and widget reads, display texts, option lists.
#include "tests/present/present_support.h"

#include "manager/term/term_attrs.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_access.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/rules/rules.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

#include <cstring>
#include <memory>

namespace {


// Fixture for the tests below: each one gets a fresh screen of its own, makes it the current one
// for the test's length and hands the former one back. The screen is a member and so outlives
// TearDown, which means the global no longer points at it by the time it is destroyed.
class PiAccess : public PresentTest {
protected:
    ScreenPtr screen{screen_new("access", 12, 40)};
    SmScreen *saved_current = nullptr;

    void SetUp() override
    {
        PresentTest::SetUp();
        saved_current = sm_cur_screen;
        sm_cur_screen = screen.get();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a screen
        // without its reserved elements.
        ASSERT_EQ(screen_elements_reserve(screen.get(), 10), 0);
    }
    void TearDown() override
    {
        sm_cur_screen = saved_current;
        // The display table is set through a global call and not on the screen, so it is cleared
        // here; otherwise the 'a' to 'A' mapping of one test could reach the texts of the next.
        sm_xlate_table(1, nullptr);
        qi_wrap_text_release();
        PresentTest::TearDown();
    }

    // Copies the characters without a terminator and leaves the rest of the data as it was. The
    // text must not be longer than the element.
    static void put(SmElement *element, const char *text)
    {
        std::memcpy(element->data, text, std::strlen(text));
    }
};

TEST_F(PiAccess, ANonDisplayOccurrenceShowsItsFillCharacterWhereItHoldsData)
{
    SmWidget *widget = widget_new(screen.get(), 1, 1, 1, 1, 1, 0, 4, WT_FIELD);
    ASSERT_NE(widget, nullptr);
    SmElement *element = widget->first;
    const unsigned blank_attr = SM_ATTR_BLANK | 7;
    // With fill '*' the data "ab  " shows as "**  " and the blank bit leaves the reported
    // attribute, giving 7. Without a fill, or with a blank one, four blanks are shown and the
    // blank attribute stays. In "a b " the inner blank is covered too, because it lies before the
    // last character, hence "### ".
    const struct {
        const char *data;
        char fill; // 0: no fill edit
        // Right-justified data has its padding in front: "  ab" becomes "  **", so the leading
        // blanks stay uncovered.
        bool right;
        unsigned attr;
        const char *shown;
        unsigned flags;
    } cases[] = {
        {"ab  ", '*', false, blank_attr, "**  ", 7},
        {"ab  ", ' ', false, blank_attr, "    ", blank_attr},
        {"ab  ", 0, false, blank_attr, "    ", blank_attr},
        {"  ab", '*', true, blank_attr, "  **", 7},
        {"a b ", '#', false, blank_attr, "### ", 7},
        {"ab  ", '*', false, 7, "ab  ", 7},
    };
    for (const auto &c : cases) {
        // Each case text is exactly four characters long, the width of the field, so nothing of
        // the previous case remains.
        put(element, c.data);
        element->attr = c.attr;
        element->bits[2] = c.right ? 0x40 : 0;
        // Edit 97 holds the fill as a single byte without terminator. A case without a fill passes
        // null and length 0, so that the character of the case before it does not linger.
        if (c.fill)
            ASSERT_EQ(edit_set(widget, 97, &c.fill, 1), 0);
        else
            edit_set(widget, 97, nullptr, 0);
        unsigned flags = 0;
        const char *text = qi_elem_value(&flags, QI_VALUE_ELEMENT, element);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text, 4), c.shown) << c.data << " fill '" << c.fill << "'";
        EXPECT_EQ(flags, c.flags) << c.data << " fill '" << c.fill << "'";
        // The occurrence form, with offset 0, has to give the same text as the element itself.
        text = qi_elem_value(&flags, QI_VALUE_ELEMENT_OCC, element, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text, 4), c.shown);
    }
    // Starting from 1 shows that a refused kind sets the flags to 0 and does not just leave them
    // alone.
    unsigned flags = 1;
    EXPECT_EQ(qi_elem_value(&flags, 3, element), nullptr);
    EXPECT_EQ(flags, 0u);
}

TEST_F(PiAccess, TextsPassThroughTheDisplayTable)
{
    SmWidget *widget = widget_new(screen.get(), 1, 1, 1, 1, 1, 0, 4, WT_FIELD);
    put(widget->first, "abcd");
    widget->first->attr = 7;
    SmLabel *label = label_insert(screen.get(), 3, 2, "Name", 7);
    ASSERT_NE(label, nullptr);
    // An identity table with one entry changed: "abcd" must become "Abcd" and "Name" must become
    // "NAme", with the other characters untouched.
    unsigned char table[256];
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<unsigned char>(i);
    table[int('a')] = 'A';
    unsigned flags = 0;
    // Pointers are compared here, not contents: without a table the caller gets the stored text
    // itself and not a copy.
    EXPECT_EQ(qi_elem_value(&flags, QI_VALUE_ELEMENT, widget->first), widget->first->data); // no table: as it is
    EXPECT_EQ(qi_label_text(label), label->text);
    sm_xlate_table(1, table);
    EXPECT_EQ(std::string(qi_elem_value(&flags, QI_VALUE_ELEMENT, widget->first), 4), "Abcd");
    EXPECT_STREQ(qi_label_text(label), "NAme");
}

TEST_F(PiAccess, ElementsAndWidgetsAreReadByNumberAndIndex)
{
    // Three elements on row 2, six columns apart, take fields 1 to 3; the next widget has two
    // elements one row apart and takes fields 4 and 5. The second element across is therefore at
    // column 1 + 6 = 7, and the second one down at row 4 + 1 = 5.
    SmWidget *across = widget_new(screen.get(), 1, 3, 2, 1, 0, 6, 5, WT_FIELD);
    SmWidget *down = widget_new(screen.get(), 4, 2, 4, 1, 1, 0, 8, WT_FIELD);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    // The last argument counts occurrences from 1, and 0 means the numbered field itself. Field 2
    // with 0 is the second element, field 1 with 3 is the third, and 4 is past the end and gives
    // null.
    EXPECT_EQ(qi_screen_elem(screen.get(), 2, 0), &across->first[1]);
    EXPECT_EQ(qi_screen_elem(screen.get(), 1, 3), &across->first[2]);
    EXPECT_EQ(qi_screen_elem(screen.get(), 1, 4), nullptr);
    EXPECT_EQ(qi_screen_elem(screen.get(), 9, 0), nullptr);
    EXPECT_EQ(qi_desc_elem(down, 2), &down->first[1]);
    EXPECT_EQ(qi_desc_elem(down, 3), nullptr);
    EXPECT_EQ(qi_elem_index(&across->first[2]), 3);
    EXPECT_EQ(qi_elem_fldno(&down->first[1]), 5);
    EXPECT_EQ(qi_elem_descriptor(&down->first[0]), down);
    EXPECT_EQ(qi_elem_row(&down->first[1]), 5);
    EXPECT_EQ(qi_elem_col(&across->first[1]), 7);
    EXPECT_EQ(qi_elem_onscreen_len(&down->first[0]), 8);
    EXPECT_EQ(qi_elem_count(&across->first[0]), 3);
    EXPECT_EQ(qi_widget_is_horizontal(across), 1);
    EXPECT_EQ(qi_widget_is_horizontal(down), 0);
    EXPECT_EQ(qi_widget_max_occurs(down), 2);
    // A null element is a permitted question: it has field number 0 and no widget.
    EXPECT_EQ(qi_elem_fldno(nullptr), 0);
    EXPECT_EQ(qi_elem_descriptor(nullptr), nullptr);

    // Occurrences of an array that does not scroll are all shown.
    EXPECT_EQ(qi_field_occ_fldno(screen.get(), 1, 2), 2);
    // Occurrence 3 of a two-element array and occurrence 0 both answer 0, which is no field
    // number.
    EXPECT_EQ(qi_field_occ_fldno(screen.get(), 4, 3), 0);
    EXPECT_EQ(qi_field_occ_fldno(screen.get(), 4, 0), 0);

    // The anchor is set through one element but read from the widget, so the whole array shares
    // it.
    qi_widget_set_anchor(&down->first[1], 2);
    qi_widget_set_anchor(&down->first[1], 0); // zero is no anchor: the old one stays
    EXPECT_EQ(qi_widget_anchor(down), 2);
}

TEST_F(PiAccess, DataPositionsSkipMaskLiteralsAndPunctuation)
{
    // "(99)99-9": literals at 0, 3 and 6.
    SmWidget *masked = widget_new(screen.get(), 1, 1, 1, 1, 1, 0, 8, WT_FIELD);
    ASSERT_NE(masked, nullptr);
    // Each mask position is a pair of bytes: 2 before a literal, 1 before a position for data. The
    // string is split after "\x01" because a hex escape takes in each hex digit that follows, so
    // the 9 would become part of it.
    ASSERT_EQ(edit_set_str(masked, EDITMASK,
                           "\x02(" "\x01" "9" "\x01" "9" "\x02)" "\x01" "9" "\x01" "9" "\x02-" "\x01" "9"), 0);
    masked->first->bits[0] = CLASS_EDMASK;
    EXPECT_EQ(qi_elem_first_data_pos(masked->first), 1);
    EXPECT_EQ(qi_elem_last_data_pos(masked->first), 7);
    // The two numbers are a start and a length, not a start and an end: 3 and 5 cover positions 3
    // to 7.
    EXPECT_EQ(qi_elem_mask_count(masked->first, 0, 4), 2);  // "(99)": two digits
    EXPECT_EQ(qi_elem_mask_count(masked->first, 3, 5), 3);  // ")99-9"
    // Digits only: the punctuation in the data is no data.
    SmWidget *digits = widget_new(screen.get(), 2, 1, 2, 1, 1, 0, 6, WT_FIELD);
    ASSERT_NE(digits, nullptr);
    digits->first->bits[0] = CLASS_DIGIT;
    put(digits->first, "12/34 ");
    // The trailing blank counts as a data position: four digits and one blank make 5.
    EXPECT_EQ(qi_elem_mask_count(digits->first, 0, 6), 5); // the slash is not counted
    EXPECT_EQ(qi_elem_mask_count(digits->first, 2, 1), 0);
    // A plain field: every position counts, the shown part runs from 0 to its end.
    SmWidget *plain = widget_new(screen.get(), 3, 1, 3, 1, 1, 0, 5, WT_FIELD);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(qi_elem_mask_count(plain->first, 1, 3), 3);
    EXPECT_EQ(qi_elem_first_data_pos(plain->first), 0);
    EXPECT_EQ(qi_elem_last_data_pos(plain->first), 4);
}

TEST_F(PiAccess, DisplayTextsAreCountedAndRead)
{
    EXPECT_EQ(qi_label_count(screen.get()), 0);
    EXPECT_EQ(qi_label_count(nullptr), 0);
    // The lower text is inserted first, so the order found below shows that the list is sorted by
    // position and not by time of insertion.
    SmLabel *second = label_insert(screen.get(), 5, 1, "Second", 0x17);
    SmLabel *first = label_insert(screen.get(), 1, 1, "First", 7);
    EXPECT_EQ(qi_label_first(screen.get()), first);
    EXPECT_EQ(qi_label_next(first), second);
    EXPECT_EQ(qi_label_next(second), nullptr);
    EXPECT_EQ(qi_label_count(screen.get()), 2);
    int row = -1, column = -1;
    // The result is the text's length, 6 for "Second"; the position comes back through the
    // pointers, preset to -1 so that an unwritten one would show.
    EXPECT_EQ(qi_label_pos(second, &row, &column), 6);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(qi_label_attr(second), 0x17u);
    EXPECT_EQ(qi_label_is_plain(first), 1);
    EXPECT_EQ(qi_label_length(nullptr), -2);
    EXPECT_EQ(qi_label_pos(nullptr, &row, &column), -2);
    EXPECT_EQ(qi_label_text(nullptr), nullptr);
    EXPECT_EQ(qi_label_attr(nullptr), 0u);
}

TEST_F(PiAccess, AMouseMoveForAnotherWindowDoesNothing)
{
    // Two fields, so that field 2 exists and only the window number can be the reason why the
    // cursor stays on field 1.
    SmWidget *widget = widget_new(screen.get(), 1, 2, 1, 1, 1, 0, 4, WT_FIELD);
    ASSERT_NE(widget, nullptr);
    screen->window_id = 41;
    screen->current_field = 1;
    screen->current_element = widget->first;
    EXPECT_EQ(qi_mouse_goto_field(42, 2, 0, 0), 0);
    EXPECT_EQ(screen->current_field, 1);
    // Without a current screen there is no window to compare with, and the answer is again 0.
    // TearDown sets the pointer again.
    sm_cur_screen = nullptr;
    EXPECT_EQ(qi_mouse_goto_field(41, 2, 0, 0), 0);
}

TEST_F(PiAccess, OptionListsAreIteratedUntilTheIteratorEnds)
{
    SmWidget *options = widget_new(screen.get(), 1, 3, 1, 1, 1, 0, 6, WT_OPTION_MENU);
    ASSERT_NE(options, nullptr);
    put(&options->first[0], "red");
    put(&options->first[1], "green");
    put(&options->first[2], "blue");
    EXPECT_EQ(qi_optmenu_no_source(options), 1);
    const int count = qi_optmenu_item_count(options->first);
    EXPECT_EQ(count, 3); // without a list source the list holds the occurrences
    QiOptIterator *iterator = qi_optmenu_iter_new(options, 1, 0);
    ASSERT_NE(iterator, nullptr);
    // The count has to be read before the loop, as the iterator may not be used once next has
    // returned null.
    EXPECT_EQ(qi_optmenu_iter_count(iterator), count);
    int seen = 0;
    while (qi_optmenu_iter_next(iterator))
        seen++;
    EXPECT_EQ(seen, count); // the last next freed the iterator (the sanitizer build checks)
    EXPECT_EQ(qi_optmenu_iter_next(nullptr), nullptr);

    SmWidget *plain = widget_new(screen.get(), 4, 1, 5, 1, 1, 0, 6, WT_FIELD);
    // A widget of another type gets no iterator, and a refresh by its field number answers -1.
    EXPECT_EQ(qi_optmenu_iter_new(plain, 1, 0), nullptr);
    EXPECT_EQ(qi_optmenu_refresh(4), -1);
}

} // namespace

namespace {

TEST_F(PiAccess, TheCaretStaysOnTheDataOfJustifiedFields)
{
    SmWidget *left = widget_new(screen.get(), 1, 2, 1, 1, 1, 0, 6, WT_FIELD);
    SmWidget *right = widget_new(screen.get(), 3, 1, 4, 1, 1, 0, 6, WT_FIELD);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    put(&left->first[0], "ab");
    put(&left->first[1], "abcd");
    put(right->first, "   xyz");
    right->first->bits[2] = 0x40;
    // In "ab" position 5 is pulled back to 2, just behind the b. In the right-justified "   xyz"
    // position 1 moves forward to 2, directly before the x. Positions on the data stay as they
    // are.
    const struct {
        SmElement *element;
        int line, position;
        int expected_line, expected_position;
    } cases[] = {
        {&left->first[0], 0, 5, 0, 2},   // only blanks follow: back to the data's end
        {&left->first[0], 0, 1, 0, 1},
        {&left->first[0], 1, 5, 1, 4},   // line 2 is the second element
        {&left->first[0], 5, 3, 5, 3},   // no element shows line 6: nothing changes
        {right->first, 0, 1, 0, 2},      // inside the leading blanks: the last of them
        {right->first, 0, 4, 0, 4},
    };
    for (const auto &c : cases) {
        // Both values are read and written by the call, so each case works on copies.
        int line = c.line, position = c.position;
        qi_caret_pos_adjust(c.element, &line, &position);
        EXPECT_EQ(line, c.expected_line) << c.line << "," << c.position;
        EXPECT_EQ(position, c.expected_position) << c.line << "," << c.position;
    }
    int line = 0, column = 0;
    EXPECT_EQ(qi_ww_offset_to_line(left->first, 3, &line, &column), -2); // not word-wrapped
    EXPECT_EQ(qi_elem_cursor_offset(left->first), 0);
}

} // namespace
