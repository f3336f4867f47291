// Widget and box properties, through the exported property functions, on screens built with
// the object model's own builders: which widget types each property admits, texts, tab stops,
// help screens, borders and buttons, position and its range rules, occurrences (on a widget of
// a second open screen too), input rules, formats, grid columns and memberships, and boxes.
#include <gtest/gtest.h>

#include "ksl/calls/ksl_engine.h"
#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Seventeen type numbers, with gaps at 14 and 16 to 19, all below 32 so that registered_types can
// test them as bits of an unsigned mask. The order fixes the layout SetUp builds: the n-th entry
// gets field number n and zero-based row n - 1, so type 4 is field 5 on row 4 and type 21 is field
// 17 on row 16.
const int kWidgetTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 20, 21};

// "0-13, 15, 20" as a set of widget types.
std::set<int> types(const char *text)
{
    // Ranges include both ends: "0, 2-4" gives {0, 2, 3, 4}. The text may hold only numbers,
    // dashes, commas and blanks, because p moves forward over nothing else. An empty text gives an
    // empty set.
    std::set<int> out;
    const char *p = text;
    while (*p) {
        char *end;
        long first = std::strtol(p, &end, 10);
        long last = first;
        // Parsing resumes after the dash, since strtol would take the dash as a sign and read the
        // 13 of "2-13" as -13.
        if (*end == '-')
            last = std::strtol(end + 1, &end, 10);
        for (long t = first; t <= last; t++)
            out.insert(static_cast<int>(t));
        p = end;
        while (*p == ',' || *p == ' ')
            p++;
    }
    return out;
}

// Gives each test a fresh 20 by 60 screen that is also the current one, with one 8-column widget
// of each listed type stacked in column 0. Rows 17 to 19 and the columns from 8 on stay free for
// what a test adds itself. Widgets are addressed by type through by_type (the object) or of_type
// (its property id).
struct WidgetProps : ::testing::Test {
    SmScreen *screen = nullptr;
    // Stays null unless a test opens another screen; whatever is stored here is freed by TearDown.
    SmScreen *second = nullptr;
    std::map<int, SmWidget *> by_type; // one single-element widget of each type, on `screen`
    // The last field number given out on `screen`; add() moves it on by one for each element.
    int field = 0;

    // Positions are zero-based, while the row and column properties count from 1. On `screen` an
    // array takes a run of field numbers: after SetUp `field` is 17, so a three-element array gets
    // 18 to 20 and the next widget 21. On any other screen numbering restarts at 1 with each call,
    // so a second widget there would repeat the numbers of the first.
    SmWidget *add(SmScreen *s, int count, int row, int col, int row_step, int col_step, int length, int type,
                  const char *name = nullptr)
    {
        int first = s == screen ? ++field : 1;
        if (s == screen)
            field += count - 1;
        SmWidget *made = widget_new(s, first, count, row, col, row_step, col_step, length, type);
        if (made && name)
            edit_set_str(made, 1, name);
        return made;
    }
    // A plain id makes the occurrence argument of the sm_prop_*_x_* calls count occurrences of the
    // data; an id from element_id makes it count elements on the screen. The two differ once an
    // array is scrolled.
    int id(void *object) { return pr_obj_id(0, object); }
    int element_id(void *object) { return pr_obj_id(PR_ID_ELEMENT, object); }

    void SetUp() override
    {
        // The property tables are emptied before the built-in ones are installed, so a test starts
        // with the same registrations whatever ran before it.
        calc_init();
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        screen = screen_new("form", 20, 60);
        ASSERT_TRUE(screen);
        // Room for 40 elements: the loop below uses 17 of them and leaves 23 for the widgets a
        // test adds.
        ASSERT_EQ(screen_elements_reserve(screen, 40), 0);
        int row = 0;
        for (int type : kWidgetTypes)
            by_type[type] = add(screen, 1, row++, 0, 1, 0, 8, type);
        // Calls such as sm_putfield and sm_array_scroll take a bare field number and no screen, so
        // the tests need `screen` to be the current one.
        sm_cur_screen = sm_top_window = sm_base_form = screen;
    }
    void TearDown() override
    {
        // The property tables, the ids and the global screen pointers go first, so nothing still
        // refers to a screen while it is being freed. `second` is freed before `screen`, because
        // its `below` link may point there.
        pr_props_reset();
        pr_id_reset();
        sm_cur_screen = sm_top_window = sm_base_form = nullptr;
        if (second)
            screen_free(second);
        screen_free(screen);
    }
    // The type must be one of kWidgetTypes: operator[] would add a null widget for any other
    // number.
    int of_type(int type) { return id(by_type[type]); }
};

// The type list of every typed widget property, as the property tables give them.
struct TypeRow {
    int prop;
    const char *types;
};
// Each row lists the admitted types, and the rest of the seventeen are expected to fail: "0, 2, 3"
// for PR_PASSWORD_CHAR leaves 14 types that must answer PR_E_PROP. Properties missing here, such
// as PR_NUMERIC_TYPE, PR_CHECK_DIGIT and PR_POINT_SIZE, are covered only by the tests further
// down.
const TypeRow kTypeRows[] = {
    {PR_MEMO1, "0-13, 15, 20, 21"}, {PR_ENTRY_FUNCTION, "0, 2-13, 20"}, {PR_EXIT_FUNCTION, "0, 2-13, 20"},
    {PR_CARD_ENTRY_FUNC, "15"}, {PR_CARD_EXIT_FUNC, "15"}, {PR_EXPOSE_FUNCTION, "15"}, {PR_HIDE_FUNCTION, "15"},
    {PR_TAB_ENTRY_FUNC, "15"}, {PR_TAB_EXIT_FUNC, "15"}, {PR_EXTERNAL_HELP_TAG, "0, 2-13, 15, 20"},
    {PR_VALIDATION_FUNC, "0-13, 15, 20"}, {PR_DOUBLE_CLICK, "1-3, 9, 12, 13"}, {PR_CALCULATION, "0-13, 20"},
    {PR_POPUP_MENU, "0, 2-13, 20"}, {PR_TABLE_LOOKUP, "0, 2, 3, 12"}, {PR_WORD_WRAP_FUNC, "0, 1, 3"},
    {PR_JAVA_TAG, "0-13, 15, 20"}, {PR_COMMENTS, "0-13, 15, 20, 21"}, {PR_TOOLTIP, "0-13, 15, 20"},
    {PR_STATUS_LINE_TEXT, "0, 2-13, 15, 20"}, {PR_PASSWORD_CHAR, "0, 2, 3"},
    {PR_POPUP_SCRIPT_FILE, "0, 2-13, 20"}, {PR_NAME, "0-13, 15, 20, 21"}, {PR_HIDDEN, "0-13, 15, 20"},
    {PR_NEXT_TAB_STOP, "0-13, 15, 20"}, {PR_ALT_NEXT_TAB_STOP, "0-13, 15, 20"},
    {PR_PREV_TAB_STOP, "0, 2-13, 15, 20"}, {PR_ALT_PREV_TAB_STOP, "0, 2-13, 15, 20"},
    {PR_HELP_SCREEN, "0, 2-13, 15, 20"}, {PR_SELECTION_SCREEN, "0, 2, 3"}, {PR_AUTO_HELP, "0, 2-13, 15, 20"},
    {PR_AUTO_ITEM, "0, 2, 3"}, {PR_DEFAULT_CANCEL, "4"}, {PR_LISTBOX_TYPE, "9"},
    {PR_BORDER, "3, 9, 13, 20"}, {PR_STYLE, "3, 9, 13"}, {PR_BORDER_STYLE, "3, 9, 13"}, {PR_TITLE, "3, 9, 13"},
    {PR_FG_COLOR_TYPE, "0-13, 15, 20"}, {PR_ATTRIB, "0-13, 15, 20"}, {PR_PASSWORD_FIELD, "0, 2, 3"},
    {PR_FONT_NAME, "0-13, 15, 20"}, {PR_BOLD, "0-13, 15, 20"},
    {PR_START_ROW, "0-13, 20, 21"}, {PR_START_COLUMN, "0-13, 20, 21"}, {PR_END_ROW, "11"}, {PR_END_COLUMN, "10"},
    {PR_LENGTH, "0-9, 12, 13, 15, 21"}, {PR_ARRAY_SIZE, "0-2, 4-7, 13"}, {PR_SPACING, "0-2, 4-7, 13"},
    {PR_HORIZONTAL, "0-2, 4-7, 13"}, {PR_ONSCREEN_ROWS, "3, 9"}, {PR_SIZE_TO_CONTENTS, "1, 4-7"},
    {PR_MAX_DATA_LENGTH, "0-3, 9, 12, 20"}, {PR_SHIFT_INCREMENT, "0, 2, 3, 9, 12"}, {PR_HOR_SCROLL_BAR, "0, 3, 9"},
    {PR_CURRENT_OFFSET, "0, 2, 3, 9, 12"}, {PR_SCROLLING, "0-7, 9"}, {PR_MAX_OCCURRENCES, "0-7, 9"},
    {PR_NUM_OCCURRENCES, "0-13, 15, 20"}, {PR_SCROLL_INCREMENT, "0-7, 9"}, {PR_VERT_SCROLL_BAR, "3, 9"},
    {PR_CIRCULAR, "0-7, 9"}, {PR_ALT_SCROLL_FUNC, "0-7, 9"}, {PR_FIRST_OCCURRENCE, "0-7, 9"},
    {PR_MINIMUM_VALUE, "0, 2, 3, 10-12"}, {PR_MAXIMUM_VALUE, "0, 2, 3, 10-12"}, {PR_DECIMAL_PLACES, "10, 11"},
    {PR_FLDNUM, "0-13, 15, 20"}, {PR_LABEL, "1, 4-7, 15"}, {PR_ACTIVE, "1, 4-7, 13"},
    {PR_SELECTED, "0, 5-7, 9"}, {PR_CONTROL_STRING, "4, 9, 13"},
    {PR_KEYSTROKE_FILTER, "0, 2, 3, 12"}, {PR_DATA_MASK, "0-3, 12"}, {PR_REG_EXP_FILTER, "0, 2, 3, 12"},
    {PR_REGULAR_EXP, "0, 2, 3, 12"}, {PR_NULL_FIELD, "0-9, 12, 13"}, {PR_NULL_TEXT, "0-9, 12, 13"},
    {PR_REPEATING, "0-9, 12, 13"}, {PR_CONVERT_CASE, "0, 2, 3, 12"}, {PR_JUSTIFICATION, "0-3, 6-9, 12"},
    {PR_MNEMONIC_POSITION, "1, 4-7, 15"}, {PR_MNEMONIC_CHARACTER, "1, 4-7"}, {PR_WORD_WRAP, "0, 1, 3"},
    {PR_REQUIRED, "0, 2, 3, 12"}, {PR_VALIDED, "0-13, 15, 20"}, {PR_MDT, "0-13, 15, 20"},
    {PR_SELECT_ON_ENTRY, "0, 2, 3, 12"}, {PR_QEL_5_MENU, "0"}, {PR_QEL_5_RET_ENTRY, "0"},
    {PR_MUST_FILL, "0, 2, 3, 12"}, {PR_INPUT_PROTECTION, "0, 2, 3, 12, 13, 20"},
    {PR_FOCUS_PROTECTION, "0, 2, 3, 8-13, 20"}, {PR_CLEARING_PROTECT, "0, 2, 3, 9-13, 20"},
    {PR_NO_VALIDATION, "0-13, 20"}, {PR_ALL_PROTECT, "0-13, 15, 20"}, {PR_AUTOTAB, "0, 2, 3, 8, 12"},
    {PR_DATA_FORMATTING, "0-9, 12"}, {PR_DATE_FORMAT, "0-9, 12"}, {PR_SYSTEM_UPDATE, "0-9, 12"},
    {PR_CLOCK_TYPE, "0-9, 12"}, {PR_FREQUENCY, "0-9, 12"}, {PR_CUSTOM_FORMAT, "0-9, 12"},
    {PR_SORT_ORDER, "1-3, 9"}, {PR_SORT_ORDER_FUNC, "1-3, 9"}, {PR_COLUMN_CLICK_ACTION, "1, 2, 9"},
    {PR_COLUMN_CLICK_FUNC, "1, 2, 9"}, {PR_COLUMN_ARROW_DIRECTION, "1, 2, 9"},
    {PR_COLUMN_ARROW_HIDDEN, "1, 2, 9"}, {PR_COLUMN_TITLE, "1, 2, 9"}, {PR_GRID_COLUMN, "1, 2, 9"},
    {PR_GRID, "0-13, 15, 20"}, {PR_GROUP, "0-13, 15, 20"}, {PR_TABLEVIEW, "0-13, 15"},
    {PR_SYNC_GROUP, "0-13, 15"}, {PR_DECK, "15"}, {PR_CARD_NUMBER, "15"},
    {PR_C_TYPE, "0-12"}, {PR_ID, "0-13, 15, 20, 21"}, {PR_WIDGET_TYPE, "0-13, 15, 20, 21"},
    {PR_CARD, "0-13, 15, 20"},
};

// The types the registered widget descriptors of a property admit, over all its rows; the
// rows of one id must admit disjoint sets.
std::set<int> registered_types(int prop, bool *disjoint)
{
    std::set<int> out;
    *disjoint = true;
    // Walks the eight rows of pr_widget_rows and skips those with a stride under 12 before their
    // descriptors are touched. One property may have descriptors in several rows, so the search
    // goes on after a match.
    for (int row = 0; row < 8; row++) {
        const PropClassRow &cls = pr_widget_rows[row];
        if (cls.stride < 12)
            continue;
        // A descriptor with id 0 ends the list.
        for (const PropDescriptor *d = cls.descriptors; d->id; d++) {
            if (d->id != prop)
                continue;
            // Bit n of the mask stands for type n, so types 0, 2 and 3 make 0xD. Only the types in
            // kWidgetTypes are tried; a mask bit for 14 or for 16 to 19 would go unnoticed.
            // insert().second is false for a type already found, and &= then keeps *disjoint false
            // for good.
            for (int type : kWidgetTypes)
                if (d->mask & (1u << type))
                    *disjoint &= out.insert(type).second;
        }
    }
    return out;
}

// Checks each row twice: the registered descriptors must admit exactly the listed types, and a
// real read on a widget of every other type must fail. The first check catches a wrong mask, the
// second a lookup that ignores the mask.
TEST_F(WidgetProps, EveryPropertyAdmitsExactlyTheTypesOfItsRows)
{
    for (const TypeRow &row : kTypeRows) {
        std::set<int> expected = types(row.types);
        bool disjoint = false;
        EXPECT_EQ(registered_types(row.prop, &disjoint), expected) << pr_prop_id_to_name(row.prop);
        EXPECT_TRUE(disjoint) << pr_prop_id_to_name(row.prop);
        // A type no row admits gets the property error, whatever the widget's state.
        for (int type : kWidgetTypes) {
            if (expected.count(type))
                continue;
            // The integer getter serves for text properties too, because the error code comes back
            // as its result. sm_prop_error must then report the same code.
            EXPECT_EQ(sm_prop_get_int(of_type(type), row.prop), PR_E_PROP)
                << pr_prop_id_to_name(row.prop) << " on type " << type;
            EXPECT_EQ(sm_prop_error(), PR_E_PROP);
        }
    }
}

// Many of these properties live in edits chained to the widget, so the test sets them through the
// property calls and then looks at the raw edit by its key number.
TEST_F(WidgetProps, TextsTabStopsHelpScreensAndBorders)
{
    int text = of_type(WT_SINGLE_LINE_TEXT);
    // Only the first character of the text is kept, so "xyz" reads back as "x".
    EXPECT_EQ(sm_prop_set_str(text, PR_PASSWORD_CHAR, "xyz"), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_PASSWORD_CHAR), "x");
    EXPECT_EQ(sm_prop_set_str(text, PR_PASSWORD_CHAR, " "), 0);
    EXPECT_EQ(edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 97), nullptr) << "a blank deletes it";

    // Both tab stops share the one edit with key 4, joined by a bar. Emptying the primary cannot
    // leave a gap in front of the bar, so the alternate B moves up and the alternate then reads
    // empty.
    EXPECT_EQ(sm_prop_set_str(text, PR_NEXT_TAB_STOP, "A"), 0);
    EXPECT_EQ(sm_prop_set_str(text, PR_ALT_NEXT_TAB_STOP, "B"), 0);
    EXPECT_STREQ(edit_text_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 4), "A|B");
    EXPECT_STREQ(sm_prop_get_str(text, PR_ALT_NEXT_TAB_STOP), "B");
    EXPECT_EQ(sm_prop_set_str(text, PR_NEXT_TAB_STOP, ""), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_NEXT_TAB_STOP), "B") << "the alternate became the primary";
    EXPECT_STREQ(sm_prop_get_str(text, PR_ALT_NEXT_TAB_STOP), "");
    EXPECT_EQ(sm_prop_set_str(text, PR_NEXT_TAB_STOP, std::string(253, 'n').c_str()), PR_E_ERROR);

    EXPECT_EQ(sm_prop_set_str(text, PR_HELP_SCREEN, "helpme"), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_AUTO_HELP), 0);
    // Turning automatic help on leaves the screen name under key 23 and nothing under key 9. The
    // name itself must survive the change of key.
    EXPECT_EQ(sm_prop_set_int(text, PR_AUTO_HELP, 1), 0);
    EXPECT_NE(edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 23), nullptr);
    EXPECT_EQ(edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 9), nullptr);
    EXPECT_STREQ(sm_prop_get_str(text, PR_HELP_SCREEN), "helpme");

    int list = of_type(WT_LIST_BOX);
    // The style belongs to the border: it cannot be read until PR_BORDER is set, and then starts
    // at 1. PR_BORDER_STYLE reads the value written through PR_STYLE.
    EXPECT_EQ(sm_prop_get_int(list, PR_STYLE), PR_E_PROP) << "no border yet";
    EXPECT_EQ(sm_prop_set_int(list, PR_BORDER, 1), 0);
    EXPECT_EQ(sm_prop_get_int(list, PR_STYLE), 1);
    EXPECT_EQ(sm_prop_set_int(list, PR_STYLE, 3), 0);
    EXPECT_EQ(sm_prop_set_str(list, PR_TITLE, "Items"), 0);
    EXPECT_EQ(sm_prop_get_int(list, PR_BORDER_STYLE), 3);
    EXPECT_STREQ(sm_prop_get_str(list, PR_TITLE), "Items");
    EXPECT_EQ(sm_prop_set_int(list, PR_STYLE, 10), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(list, PR_LISTBOX_TYPE), 2);
    EXPECT_EQ(sm_prop_set_int(list, PR_LISTBOX_TYPE, 3), 0);
    EXPECT_EQ(sm_prop_get_int(list, PR_LISTBOX_TYPE), 3);

    // Three kinds of refusal are told apart in this test: PR_E_NO_SET for a property that can only
    // be read, PR_E_RANGE for a hidden value of 3, and PR_E_PROP_VAL for an unknown style.
    EXPECT_EQ(sm_prop_set_int(text, PR_FLDNUM, 9), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(text, PR_HIDDEN, 1), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_HIDDEN), 1);
    EXPECT_EQ(sm_prop_set_int(text, PR_HIDDEN, 3), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_str(text, PR_NAME, "total"), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_NAME), "total");
}

// The screen, not the button, records which button is default and which is cancel, by field
// number. The property must therefore be checked against the screen's fields as well as by reading
// it back.
TEST_F(WidgetProps, DefaultAndCancelButtons)
{
    int button = of_type(WT_PUSH_BUTTON);
    int field = by_type[WT_PUSH_BUTTON]->first->field_no;
    // Written straight into the screen as a field number and occurrence, so the first read tests
    // the getter without relying on the setter.
    screen->cancel_button_field = field;
    screen->cancel_button_occ = 1;
    EXPECT_EQ(sm_prop_get_int(button, PR_DEFAULT_CANCEL), 3);
    // The value 2 makes this button the default alone: its field number leaves the cancel slot and
    // stands in the default slot.
    EXPECT_EQ(sm_prop_set_int(button, PR_DEFAULT_CANCEL, 2), 0);
    EXPECT_EQ(screen->cancel_button_field, 0);
    EXPECT_EQ(screen->default_button_field, field);
    EXPECT_EQ(sm_prop_set_int(button, PR_DEFAULT_CANCEL, 1), 0);
    EXPECT_EQ(sm_prop_get_int(button, PR_DEFAULT_CANCEL), 1);
    EXPECT_EQ(sm_prop_set_int(button, PR_DEFAULT_CANCEL, 4), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(button, PR_DEFAULT_CANCEL, 0), 0);
    // Field numbers count from 1, so a sum of 0 means that both slots are empty.
    EXPECT_EQ(screen->default_button_field + screen->cancel_button_field, 0);
}

// A vertical array of three single-line texts at rows 2, 4, 6 (spacing 2), columns 10-15.
TEST_F(WidgetProps, PositionRangesFollowTheScreenAndTheArray)
{
    // The arguments are zero-based: row 1, column 9, a step of two rows, length 6. The elements
    // therefore lie on rows 1, 3 and 5, which the properties report as 2, 4 and 6.
    SmWidget *array = add(screen, 3, 1, 9, 2, 0, 6, WT_SINGLE_LINE_TEXT);
    int w = id(array);
    EXPECT_EQ(sm_prop_get_int(w, PR_SPACING), 2);
    EXPECT_EQ(sm_prop_get_int(w, PR_HORIZONTAL), 0);
    // Spacing and direction mean nothing for one element, so a widget of an admitted type still
    // answers PR_E_PROP here.
    EXPECT_EQ(sm_prop_get_int(of_type(WT_FIELD), PR_SPACING), PR_E_PROP) << "a single field";
    EXPECT_EQ(sm_prop_get_int(of_type(WT_FIELD), PR_HORIZONTAL), PR_E_PROP);
    struct Case {
        int prop, value, answer;
    } cases[] = {
        {PR_START_ROW, 17, PR_E_RANGE}, // 20 - (3 - 1) * 2 = 16 is the last row
        {PR_START_ROW, 0, PR_E_RANGE},
        {PR_START_COLUMN, 56, PR_E_RANGE}, // 60 - 6 + 1 = 55
        {PR_SPACING, 10, PR_E_RANGE},      // (20 - 1 - 1) / 2 = 9
        {PR_ARRAY_SIZE, 11, PR_E_RANGE},   // (20 - 1 - 1) / 2 + 1 = 10
        {PR_MAX_DATA_LENGTH, 256, PR_E_RANGE},
        {PR_LENGTH, 52, PR_E_RANGE}, // 60 - 9 = 51
    };
    // The values with a worked limit lie one past it, so a check that is off by one would accept
    // them. All are tried before the position is looked at again, which shows that a refused call
    // leaves the first row alone.
    for (const Case &c : cases)
        EXPECT_EQ(sm_prop_set_int(w, c.prop, c.value), c.answer) << pr_prop_id_to_name(c.prop);
    EXPECT_EQ(array->first->row, 1) << "nothing moved";
    // The largest legal start: zero-based row 15 puts the third element at 15 + 2 * 2 = 19, the
    // last of 20 rows.
    EXPECT_EQ(sm_prop_set_int(w, PR_START_ROW, 16), 0);
    EXPECT_EQ(array->first[2].row, 19);
    EXPECT_EQ(sm_prop_set_int(w, PR_START_ROW, 2), 0);
    // Spacing changes its meaning with the direction. Vertically it is the step from row to row,
    // horizontally the blank columns between elements, so the column step becomes 6 + 2 = 8 while
    // the property still reads 2.
    EXPECT_EQ(sm_prop_set_int(w, PR_HORIZONTAL, 1), 0);
    EXPECT_EQ(sm_prop_get_int(w, PR_HORIZONTAL), 1);
    EXPECT_EQ(sm_prop_get_int(w, PR_SPACING), 2) << "two blank columns between elements";
    EXPECT_EQ(array->first[1].col - array->first[0].col, 8);
    // A size of 0 is accepted rather than refused, and leaves a single element.
    EXPECT_EQ(sm_prop_set_int(w, PR_ARRAY_SIZE, 0), 0);
    EXPECT_EQ(sm_prop_get_int(w, PR_ARRAY_SIZE), 1) << "0 behaves as 1";
}

// With three elements scrolled so that the first shows occurrence 3, element n shows occurrence n
// + 2. The same number then means different things through the plain id and the element id.
TEST_F(WidgetProps, PlainIdsNameOccurrencesElementIdsNameElements)
{
    SmWidget *array = add(screen, 3, 1, 30, 1, 0, 6, WT_SINGLE_LINE_TEXT);
    // Ten occurrences behind three elements. The record needs its store set up before the array
    // can be scrolled.
    ScrollRecord *scroll = widget_scroll_record(array, 10);
    ASSERT_TRUE(scroll);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    ASSERT_EQ(sm_array_scroll(array->first->field_no, 3, -1), 0); // occurrences 3-5 shown
    int plain = id(array), element = element_id(array);
    // Occurrence 4 is shown by element 2 (row 3); element 2 is element 2 whatever it shows.
    EXPECT_EQ(sm_prop_get_x_int(plain, 4, PR_START_ROW), 3);
    EXPECT_EQ(sm_prop_get_x_int(element, 2, PR_START_ROW), 3);
    // Occurrence 1 exists in the data, but no element shows it, so it has no row to report.
    // Through an element id the limit is the three elements instead.
    EXPECT_EQ(sm_prop_get_x_int(plain, 1, PR_START_ROW), PR_E_ITEM) << "scrolled out of view";
    EXPECT_EQ(sm_prop_get_x_int(element, 4, PR_START_ROW), PR_E_ITEM) << "no fourth element";
    // Only start_row, start_column and length report on one element, and only when read.
    EXPECT_EQ(sm_prop_get_x_int(plain, 4, PR_ARRAY_SIZE), PR_E_ITEM);
    EXPECT_EQ(sm_prop_set_x_int(plain, 4, PR_START_ROW, 5), PR_E_ITEM);
    EXPECT_EQ(array->first->row, 1) << "left in place";
    // The field number also follows the element on show: occurrence 4 is in the second element,
    // first[1], while element 3 is first[2] regardless of scrolling.
    EXPECT_EQ(sm_prop_get_x_int(plain, 4, PR_FLDNUM), array->first[1].field_no);
    EXPECT_EQ(sm_prop_get_x_int(element, 3, PR_FLDNUM), array->first[2].field_no);
    EXPECT_EQ(sm_prop_get_int(plain, PR_FIRST_OCCURRENCE), 3);
    EXPECT_EQ(sm_prop_get_int(plain, PR_MAX_OCCURRENCES), 10);
    // Two occurrences would be fewer than the three elements on the screen, so the value is out of
    // range.
    EXPECT_EQ(sm_prop_set_int(plain, PR_MAX_OCCURRENCES, 2), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(plain, PR_SCROLLING), 1);
}

// Setting a label works on a field of the button's own screen, which is not the current one here.
// The test proves that the call reaches that screen, leaves the current one's field alone and
// restores sm_cur_screen afterwards.
TEST_F(WidgetProps, LabelsOfAWidgetOnASecondOpenScreen)
{
    // The button's screen is open below the current one, whose field 1 must stay untouched.
    // Its field numbers exist there too, so a call on the wrong screen would land there.
    second = screen_new("other", 10, 40);
    ASSERT_EQ(screen_elements_reserve(second, 10), 0);
    // Ten elements numbered 1 to 10, so that the push button's number, 5, exists on this screen
    // too.
    SmWidget *other = add(second, 10, 0, 0, 1, 0, 10, WT_SINGLE_LINE_TEXT);
    ASSERT_TRUE(other);
    screen->above = second;
    second->below = screen;
    sm_cur_screen = sm_top_window = second;
    int field = by_type[WT_PUSH_BUTTON]->first->field_no;
    // Goes to the current screen, `second`, and marks the field that a call on the wrong screen
    // would overwrite.
    ASSERT_EQ(sm_putfield(field, "keep me"), 0);
    SmWidget *button = by_type[WT_PUSH_BUTTON];
    int b = id(button);
    EXPECT_EQ(sm_prop_set_str(b, PR_LABEL, "Save"), 0);
    EXPECT_STREQ(sm_prop_get_str(b, PR_LABEL), "Save");
    EXPECT_EQ(sm_prop_set_x_str(element_id(button), 1, PR_LABEL, "Store"), 0);
    EXPECT_STREQ(sm_prop_get_x_str(element_id(button), 1, PR_LABEL), "Store");
    EXPECT_EQ(sm_cur_screen, second) << "the current screen is put back";
    char text[32];
    sm_getfield(text, field);
    EXPECT_STREQ(text, "keep me");
    // The label is searched for within the 8 columns of the element, as the text may be padded.
    // The explicit length avoids relying on a terminating zero in the data.
    EXPECT_NE(std::string(button->first->data, 8).find("Store"), std::string::npos);
    // TearDown frees `second` first, so `screen` must not keep a link to it.
    screen->above = nullptr;
}

// Covers values kept for each occurrence and the states of buttons: an unset control string reads
// as empty, while an occurrence beyond the maximum is an error.
TEST_F(WidgetProps, OccurrenceTextsAndSelections)
{
    int button = of_type(WT_PUSH_BUTTON);
    EXPECT_STREQ(sm_prop_get_x_str(button, 1, PR_CONTROL_STRING), "");
    EXPECT_EQ(sm_prop_set_x_str(button, 1, PR_CONTROL_STRING, "^save"), 0);
    EXPECT_STREQ(sm_prop_get_x_str(button, 1, PR_CONTROL_STRING), "^save");
    EXPECT_EQ(sm_prop_get_x_int(button, 3, PR_CONTROL_STRING), PR_E_ITEM) << "beyond the maximum";

    SmWidget *r1 = add(screen, 1, 18, 0, 1, 0, 3, WT_RADIO_BUTTON);
    SmWidget *r2 = add(screen, 1, 18, 10, 1, 0, 3, WT_RADIO_BUTTON);
    // A GP_SINGLE_BIT group keeps one member selected, so clearing the selected button is refused.
    // The group is filled by hand, and r1 must then report it through PR_GROUP.
    SmGroup *group = group_new(screen, GP_SINGLE_BIT);
    edit_set_str(group, 1, "pay");
    group_add_member(group, r1);
    group_add_member(group, r2);
    EXPECT_EQ(sm_prop_set_int(id(r1), PR_SELECTED, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id(r1), PR_SELECTED), 1);
    EXPECT_EQ(sm_prop_set_int(id(r1), PR_SELECTED, 0), PR_E_PROP_VAL) << "a radio group is never emptied";
    EXPECT_EQ(sm_prop_get_int(id(r1), PR_GROUP), id(group));

    int toggle = of_type(WT_TOGGLE_BUTTON);
    EXPECT_EQ(sm_prop_get_int(toggle, PR_ACTIVE), 1);
    EXPECT_EQ(sm_prop_set_int(toggle, PR_ACTIVE, 0), 0);
    EXPECT_EQ(sm_prop_get_int(toggle, PR_ACTIVE), 0);
    // Inactive is a state of its own: the button must not appear as fully protected.
    EXPECT_EQ(sm_prop_get_int(toggle, PR_ALL_PROTECT), 0);
}

// Follows rules that depend on one another: the mask on the keystroke class, the repeat flag on
// the null edit, the two bounds on each other, and the mnemonic on the label text.
TEST_F(WidgetProps, InputRules)
{
    int text = of_type(WT_SINGLE_LINE_TEXT);
    SmWidget *widget = by_type[WT_SINGLE_LINE_TEXT];
    EXPECT_EQ(sm_prop_set_int(text, PR_KEYSTROKE_FILTER, PV_EDIT_MASK), 0);
    // The C++ escapes leave (\9\9), where each \9 stands for one column. Nine of them are one too
    // many for an 8-column text, and \q is no mask code. A rejected mask must not disturb the one
    // already stored.
    EXPECT_EQ(sm_prop_set_str(text, PR_DATA_MASK, "(\\9\\9)"), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_KEYSTROKE_FILTER), PV_EDIT_MASK) << "the mask keeps the class";
    EXPECT_STREQ(sm_prop_get_str(text, PR_DATA_MASK), "(\\9\\9)");
    EXPECT_EQ(sm_prop_set_str(text, PR_DATA_MASK, "\\9\\9\\9\\9\\9\\9\\9\\9\\9"), PR_E_BAD_MASK) << "wider than 8";
    EXPECT_EQ(sm_prop_set_str(text, PR_DATA_MASK, "\\q"), PR_E_BAD_MASK);
    EXPECT_STREQ(sm_prop_get_str(text, PR_DATA_MASK), "(\\9\\9)") << "the old mask stays";
    // Switching to another class removes the mask edit, key 12.
    EXPECT_EQ(sm_prop_set_int(text, PR_KEYSTROKE_FILTER, PV_DIGITS_ONLY), 0);
    EXPECT_EQ(edit_find_raw(widget->head.ext, 12), nullptr) << "a new class drops the mask";
    EXPECT_EQ(sm_prop_set_int(text, PR_KEYSTROKE_FILTER, 8), PR_E_PROP_VAL);

    // The maximum is set first so that setting the minimum afterwards can show whether it
    // overwrites the other bound.
    EXPECT_EQ(sm_prop_set_str(text, PR_MAXIMUM_VALUE, "99"), 0);
    EXPECT_EQ(sm_prop_set_str(text, PR_MINIMUM_VALUE, "10"), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_MAXIMUM_VALUE), "99") << "the other bound stays";
    EXPECT_STREQ(sm_prop_get_str(text, PR_MINIMUM_VALUE), "10");

    // The expression is checked when it is set: a bracket that is never closed is refused at once.
    EXPECT_EQ(sm_prop_set_str(text, PR_REGULAR_EXP, "[0-9]+"), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_REGULAR_EXP), "[0-9]+");
    EXPECT_EQ(sm_prop_set_str(text, PR_REGULAR_EXP, "[0-9"), PR_E_BAD_MASK);

    // Repeating qualifies the null text, so it cannot be read until the null edit exists; it then
    // starts at 0.
    EXPECT_EQ(sm_prop_get_int(text, PR_REPEATING), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(text, PR_NULL_FIELD, 1), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_REPEATING), 0);
    EXPECT_EQ(sm_prop_set_str(text, PR_NULL_TEXT, "none"), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_NULL_TEXT), "none");

    EXPECT_EQ(sm_prop_set_int(text, PR_JUSTIFICATION, 1), PR_E_PROP_VAL);
    // A value is put in before the change, so that setting the justification has data to move: 8
    // columns less 2 characters leave six blanks in front of 42.
    ASSERT_EQ(sm_putfield(widget->first->field_no, "42"), 0);
    EXPECT_EQ(sm_prop_set_int(text, PR_JUSTIFICATION, PV_RIGHT), 0);
    EXPECT_EQ(std::string(widget->first->data, 8), "      42") << "re-justified to the right";
    EXPECT_EQ(sm_prop_set_int(text, PR_CONVERT_CASE, PV_UPPER), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_CONVERT_CASE), PV_UPPER);

    EXPECT_EQ(sm_prop_set_int(text, PR_REQUIRED, 1), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_REQUIRED), 1);
    EXPECT_EQ(sm_prop_get_int(text, PR_AUTOTAB), 1);
    EXPECT_EQ(sm_prop_set_int(text, PR_AUTOTAB, 0), 0);
    // The field stores the opposite of the property, so switching autotab off sets B1_NOTAB.
    EXPECT_NE(widget->first->bits[1] & B1_NOTAB, 0);

    int button = of_type(WT_PUSH_BUTTON);
    ASSERT_EQ(sm_putfield(by_type[WT_PUSH_BUTTON]->first->field_no, "Exit"), 0);
    // The character is found in the label and kept as a position counted from 1: x is the second
    // letter of Exit, E the first. A letter the label lacks is refused, so the label has to be in
    // place before the mnemonic.
    EXPECT_EQ(sm_prop_set_str(button, PR_MNEMONIC_CHARACTER, "x"), 0) << "the x of Exit";
    EXPECT_EQ(sm_prop_get_int(button, PR_MNEMONIC_POSITION), 2);
    EXPECT_EQ(sm_prop_set_str(button, PR_MNEMONIC_CHARACTER, "q"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(button, PR_MNEMONIC_CHARACTER, "E"), 0);
    EXPECT_EQ(sm_prop_get_int(button, PR_MNEMONIC_POSITION), 1);
    EXPECT_STREQ(sm_prop_get_str(button, PR_MNEMONIC_CHARACTER), "E");

    EXPECT_EQ(sm_prop_get_int(text, PR_WORD_WRAP), PR_E_PROP) << "without the report writer only multi-line texts";
}

// The numeric settings exist only once the text is formatted as a number, and the single settings
// can be changed only under the custom type 10. The order of calls therefore matters: formatting,
// then type, then symbols.
TEST_F(WidgetProps, AmountFormats)
{
    int text = of_type(WT_SINGLE_LINE_TEXT);
    EXPECT_EQ(sm_prop_get_int(text, PR_NUMERIC_TYPE), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(text, PR_DATA_FORMATTING, PV_NUMERIC), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_DATA_FORMATTING), PV_NUMERIC);
    EXPECT_EQ(sm_prop_get_int(text, PR_NUMERIC_TYPE), 0);
    EXPECT_EQ(sm_prop_set_int(text, PR_DECIMAL_SYMBOL, ','), PR_E_PROP_VAL) << "only the custom type";
    EXPECT_EQ(sm_prop_set_int(text, PR_NUMERIC_TYPE, 10), 0);
    const unsigned char *record = edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 47);
    ASSERT_TRUE(record);
    // Code that reads the record itself sees 0 in this byte where the property reports 10.
    EXPECT_EQ(record[2], 0) << "type 10 is stored as 0";
    EXPECT_EQ(sm_prop_get_int(text, PR_NUMERIC_TYPE), 10);
    EXPECT_EQ(sm_prop_set_int(text, PR_DECIMAL_SYMBOL, ','), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_DECIMAL_SYMBOL), ',');
    EXPECT_EQ(sm_prop_set_str(text, PR_CURRENCY_SYMBOL, "EUR"), 0);
    // A placement other than 0 is set first, so that the reset caused by clearing the symbol can
    // be seen.
    EXPECT_EQ(sm_prop_set_int(text, PR_PLACEMENT, 2), 0);
    EXPECT_EQ(sm_prop_set_str(text, PR_CURRENCY_SYMBOL, ""), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_PLACEMENT), 0) << "no symbol: placement back to the left";
    EXPECT_EQ(sm_prop_set_str(text, PR_CURRENCY_SYMBOL, "TOOLONG"), PR_E_PROP_VAL);
    // The limit follows the field's length: 8 - 2 = 6 decimals.
    EXPECT_EQ(sm_prop_set_int(text, PR_MAX_DECIMALS, 7), PR_E_PROP_VAL) << "8 columns leave 6";
    EXPECT_EQ(sm_prop_set_int(text, PR_MAX_DECIMALS, 6), 0);
    EXPECT_EQ(sm_prop_set_int(text, PR_ROUNDING, '+'), 0);
    EXPECT_EQ(sm_prop_set_int(text, PR_ROUNDING, 'x'), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(text, PR_DATA_FORMATTING, 3), PR_E_PROP_VAL);
}

// The check digit and the minimum digits share one edit, key 15. Without it the check digit reads
// 0 and the minimum has nothing to read; setting the check digit to 0 removes both.
TEST_F(WidgetProps, CheckDigits)
{
    int text = of_type(WT_SINGLE_LINE_TEXT);
    EXPECT_EQ(sm_prop_get_int(text, PR_CHECK_DIGIT), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_MINIMUM_DIGITS), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(text, PR_CHECK_DIGIT, 11), 0);
    const unsigned char *record = edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 15);
    ASSERT_TRUE(record);
    EXPECT_EQ(record[0], 8);
    // The modulus is kept as zero-terminated text from byte 2 on, not as a number.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record + 2)), "11");
    EXPECT_EQ(sm_prop_set_int(text, PR_MINIMUM_DIGITS, 5), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_MINIMUM_DIGITS), 5);
    EXPECT_EQ(sm_prop_get_int(text, PR_CHECK_DIGIT), 11);
    EXPECT_EQ(sm_prop_set_int(text, PR_CHECK_DIGIT, 100), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(text, PR_CHECK_DIGIT, 0), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_MINIMUM_DIGITS), PR_E_PROP);
    // The check digit answers a widget of the wrong type with PR_E_OBJ_TYPE, unlike the properties
    // in kTypeRows, which give PR_E_PROP.
    EXPECT_EQ(sm_prop_get_int(of_type(WT_PUSH_BUTTON), PR_CHECK_DIGIT), PR_E_OBJ_TYPE);
}

// A date edit lies under key 46 for a date the user enters and under key 45 for one the system
// updates. The properties act on whichever is present, and some exist for only one of them.
TEST_F(WidgetProps, DateFormats)
{
    int text = of_type(WT_SINGLE_LINE_TEXT);
    SmWidget *widget = by_type[WT_SINGLE_LINE_TEXT];
    EXPECT_EQ(sm_prop_get_int(text, PR_DATE_FORMAT), PR_E_PROP);
    // Choosing a format is enough to make the text a date; PR_DATA_FORMATTING need not be set
    // first.
    EXPECT_EQ(sm_prop_set_int(text, PR_DATE_FORMAT, 7), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_DATE_FORMAT), 7);
    EXPECT_EQ(sm_prop_get_int(text, PR_DATA_FORMATTING), PV_DATE_TIME);
    EXPECT_EQ(sm_prop_get_int(text, PR_CUSTOM_FORMAT), PR_E_PROP_VAL) << "a predefined format";
    EXPECT_EQ(sm_prop_get_int(text, PR_FREQUENCY), PR_E_PROP) << "a user date";
    EXPECT_EQ(sm_prop_set_int(text, PR_DATE_FORMAT, 11), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(text, PR_CLOCK_TYPE), 1);
    EXPECT_EQ(sm_prop_set_int(text, PR_CLOCK_TYPE, 0), 0);
    EXPECT_EQ(sm_prop_get_int(text, PR_CLOCK_TYPE), 0);
    // Turning system update on moves the edit from key 46 to key 45. Only then is there a
    // frequency to read, and the format chosen earlier must come along.
    EXPECT_EQ(sm_prop_set_int(text, PR_SYSTEM_UPDATE, 1), 0);
    EXPECT_EQ(edit_find_raw(widget->head.ext, 46), nullptr);
    EXPECT_NE(edit_find_raw(widget->head.ext, 45), nullptr) << "moved to the system key";
    EXPECT_EQ(sm_prop_get_int(text, PR_FREQUENCY), 0);
    EXPECT_EQ(sm_prop_set_int(text, PR_FREQUENCY, -1), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(text, PR_DATE_FORMAT), 7);
    EXPECT_EQ(sm_prop_set_int(text, PR_DATA_FORMATTING, 0), 0);
    EXPECT_EQ(edit_find_raw(widget->head.ext, 45), nullptr);
}

// The columns are linked to the grid by hand through their extension records. Column numbers must
// come from the position on the screen, so the widget created second is placed further left, at
// column 21 against 30.
TEST_F(WidgetProps, GridColumnSettings)
{
    SmArea *grid = area_insert(screen, 10, 20, 15, 50, 0);
    grid->flags = AREA_GRID;
    SmWidget *first = add(screen, 3, 11, 30, 1, 0, 5, WT_SINGLE_LINE_TEXT);
    SmWidget *column = add(screen, 3, 11, 21, 1, 0, 5, WT_DYNAMIC_LABEL);
    for (SmWidget *widget : {first, column}) {
        // Both parts are needed: the grid pointer makes the widget a member, and first_cell_col
        // holds the column of its first cell.
        auto *member = reinterpret_cast<GridColumnMember *>(ext_get_or_add(widget, EXT_GRID_COLUMN, sizeof(GridColumnMember)));
        member->grid = grid;
        member->first_cell_col = widget->first->col;
    }
    int c = id(column);
    EXPECT_EQ(sm_prop_get_int(c, PR_SORT_ORDER), PV_LEXICOGRAPHIC);
    EXPECT_EQ(sm_prop_get_int(c, PR_SORT_ORDER_FUNC), PR_E_PROP);
    // The custom order is byte 2 of edit 114 with the value 4, and the name of its function is
    // edit 115. Leaving the custom order deletes the function, so no name is left behind without a
    // use.
    EXPECT_EQ(sm_prop_set_int(c, PR_SORT_ORDER, PV_CUSTOM), 0);
    EXPECT_EQ(edit_find_raw(column->head.ext, 114)[2], 4);
    EXPECT_EQ(sm_prop_set_str(c, PR_SORT_ORDER_FUNC, "bydate"), 0);
    EXPECT_STREQ(sm_prop_get_str(c, PR_SORT_ORDER_FUNC), "bydate");
    EXPECT_EQ(sm_prop_set_int(c, PR_SORT_ORDER, PV_NUMERIC), 0);
    EXPECT_EQ(edit_find_raw(column->head.ext, 115), nullptr) << "the sort function goes";
    EXPECT_EQ(sm_prop_set_int(c, PR_SORT_ORDER, 3), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(c, PR_COLUMN_ARROW_HIDDEN), 1);
    EXPECT_EQ(sm_prop_set_int(c, PR_COLUMN_ARROW_HIDDEN, 0), 0);
    EXPECT_EQ(sm_prop_get_int(c, PR_COLUMN_ARROW_HIDDEN), 0);
    EXPECT_EQ(sm_prop_get_int(c, PR_COLUMN_CLICK_ACTION), 0);
    EXPECT_EQ(sm_prop_set_int(c, PR_COLUMN_CLICK_ACTION, 2), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_str(c, PR_COLUMN_TITLE, "Name"), 0);
    EXPECT_STREQ(sm_prop_get_str(c, PR_COLUMN_TITLE), "Name");
    EXPECT_EQ(sm_prop_get_int(c, PR_GRID_COLUMN), 1) << "leftmost";
    EXPECT_EQ(sm_prop_get_int(id(first), PR_GRID_COLUMN), 2);
    EXPECT_EQ(sm_prop_get_int(c, PR_GRID), id(grid));
    // Member numbers count from 1 and name the columns from left to right; with two columns, 3 is
    // out of range.
    EXPECT_EQ(sm_prop_get_m_int(id(grid), PR_MEMBER, 1), c);
    EXPECT_EQ(sm_prop_get_m_int(id(grid), PR_MEMBER, 3), PR_E_PROP_ITEM);

    SmArea *box = area_insert(screen, 16, 0, 17, 5, 0);
    box->flags = AREA_BOX;
    int label = of_type(WT_DYNAMIC_LABEL);
    // Two refusals when a grid is assigned: a box is an area but no grid, and a real grid on
    // another screen cannot take the widget.
    EXPECT_EQ(sm_prop_set_int(label, PR_GRID, id(box)), PR_E_OBJ_TYPE);
    second = screen_new("other", 10, 40);
    SmArea *far = area_insert(second, 1, 1, 5, 30, 0);
    far->flags = AREA_GRID;
    EXPECT_EQ(sm_prop_set_int(label, PR_GRID, id(far)), PR_E_BEYOND_SCREEN);
}

// Checks which objects may be joined, and how cards change places in a deck.
TEST_F(WidgetProps, GroupsAndCards)
{
    SmWidget *r1 = add(screen, 1, 18, 0, 1, 0, 3, WT_RADIO_BUTTON);
    SmGroup *radios = group_new(screen, GP_SINGLE_BIT);
    edit_set_str(radios, 1, "radios");
    group_add_member(radios, r1);
    int check = of_type(WT_CHECK_BOX);
    // Three different errors: a push button cannot be put into a group, a check box does not fit a
    // radio group, and the id of a field names no group at all.
    EXPECT_EQ(sm_prop_set_int(of_type(WT_PUSH_BUTTON), PR_GROUP, id(radios)), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(check, PR_GROUP, id(radios)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(check, PR_GROUP, of_type(WT_FIELD)), PR_E_OBJID);

    // A deck of three cards, the third current: moving it to the front keeps it current.
    SmArea *area = area_insert(screen, 0, 40, 8, 59, 0);
    area->flags = AREA_TAB_DECK;
    // One block holds the TabDeck and, straight after it, room for four card pointers; `cards`
    // must be pointed at that room before it is filled.
    std::size_t size = sizeof(TabDeck) + sizeof(SmWidget *) * 4;
    auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, size));
    deck->cards = reinterpret_cast<SmWidget **>(reinterpret_cast<char *>(deck) + sizeof(TabDeck));
    deck->area = area;
    ext_attach(area, &deck->ext);
    SmWidget *cards[3];
    for (int i = 0; i < 3; i++) {
        cards[i] = add(screen, 1, 1, 41 + 5 * i, 1, 0, 4, WT_TAB_CARD);
        auto *card = reinterpret_cast<TabCard *>(ext_get_or_add(cards[i], EXT_TAB_CARD, sizeof(TabCard)));
        // The link has to exist both ways: the card names its deck and widget, and the deck lists
        // the widget. card_count++ relies on the new deck starting with a count of 0.
        card->deck = deck;
        card->widget = cards[i];
        deck->cards[deck->card_count++] = cards[i];
    }
    // `current` is an index from 0, while PR_CARD_NUMBER counts from 1, so the third card reads 3.
    deck->current = 2;
    EXPECT_EQ(sm_prop_get_int(id(cards[2]), PR_CARD_NUMBER), 3);
    EXPECT_EQ(sm_prop_get_int(id(cards[2]), PR_DECK), id(area));
    // The order changes from c0, c1, c2 to c2, c0, c1. The others close up behind the moved card,
    // and `current` goes from 2 to 0 so that it still means the same card.
    EXPECT_EQ(sm_prop_set_int(id(cards[2]), PR_CARD_NUMBER, 1), 0);
    EXPECT_EQ(deck->cards[0], cards[2]);
    EXPECT_EQ(deck->cards[1], cards[0]);
    EXPECT_EQ(deck->current, 0) << "the current card moved with it";
    EXPECT_EQ(sm_prop_get_int(id(area), PR_NUMBER_OF_CARDS), 3);
    EXPECT_EQ(sm_prop_get_int(id(area), PR_TOPMOST_CARD), id(cards[2]));
    // After the move cards[1] stands at index 2. Choosing the topmost card changes only `current`,
    // and a widget that is no tab card is refused.
    EXPECT_EQ(sm_prop_set_int(id(area), PR_TOPMOST_CARD, id(cards[1])), 0);
    EXPECT_EQ(deck->current, 2);
    EXPECT_EQ(sm_prop_set_int(id(area), PR_TOPMOST_CARD, of_type(WT_FIELD)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(id(cards[0]), PR_CARD_NUMBER, 4), PR_E_RANGE);
}

// The areas are given zero-based corners while the properties count from 1, so a start row of 5 is
// stored as 4. What moves with the start depends on the kind of area.
TEST_F(WidgetProps, BoxesAndLines)
{
    SmArea *box = area_insert(screen, 2, 20, 8, 30, 0);
    box->flags = AREA_BOX;
    SmArea *grid = area_insert(screen, 10, 20, 14, 40, 0);
    grid->flags = AREA_GRID;
    SmArea *vline = area_insert(screen, 2, 45, 9, 45, 0);
    vline->flags = AREA_VLINE;
    // A box keeps its last row and gets shorter; a grid moves as a whole.
    EXPECT_EQ(sm_prop_set_int(id(box), PR_START_ROW, 5), 0);
    EXPECT_EQ(box->first_row, 4);
    EXPECT_EQ(box->last_row, 8);
    // The grid covered rows 10 to 14; a start row of 13 gives 12 to 16, still five rows.
    EXPECT_EQ(sm_prop_set_int(id(grid), PR_START_ROW, 13), 0);
    EXPECT_EQ(grid->first_row, 12);
    EXPECT_EQ(grid->last_row, 16);
    // A vertical line has a single column, so it has no end column of its own, and both stored
    // columns must change together.
    EXPECT_EQ(sm_prop_get_int(id(vline), PR_END_COLUMN), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(id(vline), PR_START_COLUMN, 51), 0);
    EXPECT_EQ(vline->first_col, 50);
    EXPECT_EQ(vline->last_col, 50) << "the whole line moved";
    EXPECT_EQ(sm_prop_set_int(id(box), PR_END_ROW, 21), PR_E_RANGE);

    EXPECT_EQ(sm_prop_get_int(id(box), PR_JUSTIFICATION), 1);
    EXPECT_EQ(sm_prop_set_int(id(box), PR_JUSTIFICATION, 3), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(id(box), PR_JUSTIFICATION, 2), 0);
    EXPECT_EQ(sm_prop_get_int(id(box), PR_JUSTIFICATION), 2);
    EXPECT_EQ(sm_prop_set_str(id(box), PR_LABEL, "Totals"), 0);
    EXPECT_STREQ(sm_prop_get_str(id(box), PR_LABEL), "Totals");
    EXPECT_EQ(sm_prop_set_int(id(box), PR_HIDDEN, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id(box), PR_HIDDEN), 1);

    // The error tells two cases apart: an area of the right kind whose record is absent, and an
    // area of a kind that never has the property. The tooltip of a chart can be read even without
    // a chart record.
    EXPECT_EQ(sm_prop_get_int(id(grid), PR_ROW_TITLES), PR_E_OBJ_TYPE) << "no grid record";
    EXPECT_EQ(sm_prop_get_int(id(box), PR_ROW_TITLES), PR_E_PROP);
    SmArea *chart = area_insert(screen, 16, 0, 19, 10, 0);
    chart->flags = AREA_CHART;
    EXPECT_EQ(sm_prop_get_int(id(chart), PR_CHART_TYPE), PR_E_OBJ_TYPE) << "no chart record";
    EXPECT_STREQ(sm_prop_get_str(id(chart), PR_TOOLTIP), "");
    EXPECT_EQ(sm_prop_get_int(id(box), PR_TOOLTIP), PR_E_PROP) << "charts only";
}

// Name and size lie in separate edits, keys 98 and 99, and an absent part is inherited. The word
// for inherited depends on who asks: 9999 for a script, "Default" when PR_REQ_INTERACTIVE is set.
TEST_F(WidgetProps, Fonts)
{
    int text = of_type(WT_SINGLE_LINE_TEXT);
    // Without a font edit a person reads "Default", a script the number it would set.
    const struct {
        unsigned flags;
        int prop;
        const char *reads;
    } absent[] = {{0, PR_FONT_NAME, "9999"},
                  {0, PR_POINT_SIZE, "9999"},
                  {PR_REQ_INTERACTIVE, PR_FONT_NAME, "Default"},
                  {PR_REQ_INTERACTIVE, PR_POINT_SIZE, "Default"}};
    for (const auto &c : absent)
        EXPECT_STREQ(pr_get_str(c.flags, text, 0, c.prop, 0), c.reads) << c.flags << " " << c.prop;
    EXPECT_EQ(sm_prop_set_str(text, PR_FONT_NAME, "Courier"), 0);
    EXPECT_EQ(sm_prop_set_str(text, PR_POINT_SIZE, "12.5"), 0);
    EXPECT_EQ(sm_prop_set_int(text, PR_BOLD, 1), 0);
    EXPECT_STREQ(sm_prop_get_str(text, PR_FONT_NAME), "Courier");
    EXPECT_STREQ(sm_prop_get_str(text, PR_POINT_SIZE), "12.5");
    EXPECT_EQ(sm_prop_get_int(text, PR_BOLD), 1);
    EXPECT_EQ(sm_prop_get_int(text, PR_ITALIC), 9999) << "not given: inherited";
    EXPECT_EQ(sm_prop_set_str(text, PR_POINT_SIZE, "big"), PR_E_PROP_VAL);
    // The text that gives the name back to inheritance is the one the request reads for it.
    const struct {
        unsigned flags;
        const char *text;
        bool name_kept;
    } defaults[] = {{0, "Default", true},
                    {0, "9999", false},
                    {PR_REQ_INTERACTIVE, "9999", true},
                    {PR_REQ_INTERACTIVE, "Default", false},
                    {0, "", false}};
    for (const auto &c : defaults) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + c.text);
        // Starts each case with a name in place, so that a missing edit can only come from the
        // call under test.
        ASSERT_EQ(sm_prop_set_str(text, PR_FONT_NAME, "Courier"), 0);
        EXPECT_EQ(pr_set_str(c.flags, text, 0, PR_FONT_NAME, 0, c.text), 0);
        EXPECT_EQ(edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 98) != nullptr, c.name_kept);
        if (c.name_kept) {
            EXPECT_STREQ(sm_prop_get_str(text, PR_FONT_NAME), c.text) << "a face of that name";
        }
    }
    // Styles are 1 on, 0 off, 9999 inherited again; nothing else.
    const struct {
        int set, answer, expected;
    } styles[] = {{0, 0, 0}, {1, 0, 1}, {9999, 0, 9999}, {2, PR_E_PROP_VAL, 9999}, {-1, PR_E_PROP_VAL, 9999}};
    for (const auto &c : styles) {
        EXPECT_EQ(sm_prop_set_int(text, PR_UNDERLINED, c.set), c.answer) << c.set;
        EXPECT_EQ(sm_prop_get_int(text, PR_UNDERLINED), c.expected) << c.set;
    }
    EXPECT_EQ(sm_prop_set_str(text, PR_POINT_SIZE, "9999"), 0);
    EXPECT_EQ(edit_find_raw(by_type[WT_SINGLE_LINE_TEXT]->head.ext, 99), nullptr) << "the size is inherited again";
}

} // namespace

namespace {

// A screen keeps its control strings by key code, and the item number of the call is that code,
// not a position in a list.
TEST_F(WidgetProps, ScreenControlStringsByKey)
{
    int s = pr_obj_id(0, screen);
    EXPECT_STREQ(sm_prop_get_m_str(s, PR_CONTROL_STRING, 0x6101), "");
    EXPECT_EQ(sm_prop_set_m_str(s, PR_CONTROL_STRING, 0x6101, "^save"), 0);
    EXPECT_EQ(sm_prop_set_m_str(s, PR_CONTROL_STRING, 0x6102, "&help"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(s, PR_CONTROL_STRING, 0x6101), "^save");
    EXPECT_EQ(screen_ctrl_strings_count(screen), 2);
    // The item count of this property is a bound on the key codes, not a number of entries: with
    // two strings set it gives 0x6102, the higher key.
    EXPECT_EQ(pr_num_items(0, s, 0, PR_CONTROL_STRING), 0x6102);
    EXPECT_EQ(sm_prop_set_m_str(s, PR_CONTROL_STRING, 0x6101, ""), 0);
    EXPECT_EQ(screen_ctrl_strings_count(screen), 1) << "an empty text drops the key";
    EXPECT_STREQ(sm_prop_get_m_str(s, PR_CONTROL_STRING, 0x6102), "&help");
    // A key of 0 is no valid item, so nothing can be stored under it.
    EXPECT_EQ(sm_prop_set_m_str(s, PR_CONTROL_STRING, 0, "x"), PR_E_PROP_ITEM);
    // Fonts of screens and display texts live in their font edits as well.
    EXPECT_EQ(sm_prop_set_str(s, PR_FONT_NAME, "Helvetica"), 0);
    EXPECT_STREQ(sm_prop_get_str(s, PR_FONT_NAME), "Helvetica");
}

} // namespace

namespace {

// Filled by record_pi and shared by the whole program run, so a test must clear it before
// installing the hook.
std::vector<std::pair<int, long>> pi_requests;
int record_pi(int request, long argument, void *)
{
    pi_requests.emplace_back(request, argument);
    return 0;
}

// The order of steps matters: data longer than the element brings shifting, scrolling brings the
// occurrences, and word wrap holds on to scrolling until it is switched off.
TEST_F(WidgetProps, DataLengthScrollingAndWordWrap)
{
    SmWidget *memo = add(screen, 3, 17, 20, 1, 0, 10, WT_MULTILINE_TEXT);
    int m = id(memo);
    pi_requests.clear();
    // The earlier hook is put back right after the one call of interest. Only an EXPECT lies
    // between, which does not leave the function on failure, so the restore still runs.
    PiControlHook previous = pi_set_control_hook(record_pi);
    EXPECT_EQ(sm_prop_set_int(m, PR_MAX_DATA_LENGTH, 30), 0);
    pi_set_control_hook(previous);
    EXPECT_EQ(sm_prop_get_int(m, PR_MAX_DATA_LENGTH), 30);
    EXPECT_EQ(sm_prop_get_int(m, PR_HOR_SCROLL_BAR), 1) << "a longer multi-line text shows its indicator";
    bool reported = false;
    // Other requests may be recorded as well, in any order; one pair of 3337 and 1 is enough.
    for (auto &r : pi_requests)
        reported |= r.first == 3337 && r.second == 1;
    EXPECT_TRUE(reported);
    // With 30 characters of data and 10 columns on show, the furthest offset is 20. The shift
    // increment may not exceed the 10 columns.
    EXPECT_EQ(sm_prop_set_int(m, PR_CURRENT_OFFSET, 21), PR_E_RANGE) << "30 - 10";
    EXPECT_EQ(sm_prop_set_int(m, PR_CURRENT_OFFSET, 20), 0);
    EXPECT_EQ(sm_prop_set_int(m, PR_SHIFT_INCREMENT, 11), PR_E_RANGE);

    EXPECT_EQ(sm_prop_get_int(m, PR_MAX_OCCURRENCES), 3) << "no scroll record: the element count";
    // The maximum cannot be set while there is no scroll record; PR_SCROLLING creates it first.
    EXPECT_EQ(sm_prop_set_int(m, PR_MAX_OCCURRENCES, 9), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(m, PR_SCROLLING, 1), 0);
    ASSERT_NE(memo->scroll, nullptr);
    EXPECT_EQ(sm_prop_get_int(m, PR_VERT_SCROLL_BAR), 1) << "multi-line texts scroll with a bar";
    EXPECT_EQ(sm_prop_set_int(m, PR_MAX_OCCURRENCES, 0), 0);
    EXPECT_GT(sm_prop_get_int(m, PR_MAX_OCCURRENCES), 1000) << "0 means no limit";

    // A masked text stops being masked when it wraps: nothing could clear the bit afterwards.
    EXPECT_EQ(sm_prop_set_int(m, PR_PASSWORD_FIELD, 1), 0);
    ASSERT_EQ(sm_prop_get_int(m, PR_PASSWORD_FIELD), 1);
    EXPECT_EQ(sm_prop_set_int(m, PR_WORD_WRAP, 1), 0);
    EXPECT_EQ(sm_prop_get_int(m, PR_WORD_WRAP), 1);
    // The masking bit 0x8 is kept in each element, so all three must have lost it, not just the
    // first.
    for (int i = 0; i < memo->element_count; i++)
        EXPECT_EQ(memo->first[i].attr & 0x8u, 0u) << "element " << i + 1;
    EXPECT_EQ(sm_prop_get_int(m, PR_PASSWORD_FIELD), PR_E_PROP) << "word-wrapped";
    EXPECT_EQ(sm_prop_get_int(m, PR_KEYSTROKE_FILTER), PR_E_PROP) << "word-wrapped";
    // Scrolling cannot be removed under a wrapped text. Wrapping goes off first, then scrolling,
    // which also drops the scroll record.
    EXPECT_EQ(sm_prop_set_int(m, PR_SCROLLING, 0), PR_E_WW_SCROLLING);
    EXPECT_EQ(sm_prop_set_int(m, PR_WORD_WRAP, 0), 0);
    EXPECT_EQ(sm_prop_set_int(m, PR_SCROLLING, 0), 0);
    EXPECT_EQ(memo->scroll, nullptr);
}

// The bounds are stored as text written with the chosen number of decimals, in edit 2 for the
// minimum and edit 3 for the maximum.
TEST_F(WidgetProps, ScaleValuesKeepTheirDecimals)
{
    int scale = of_type(WT_HORIZONTAL_SCALE);
    SmWidget *widget = by_type[WT_HORIZONTAL_SCALE];
    EXPECT_EQ(sm_prop_set_int(scale, PR_DECIMAL_PLACES, 1), 0);
    EXPECT_EQ(sm_prop_set_str(scale, PR_MAXIMUM_VALUE, "9"), 0);
    // Digits beyond the chosen number of decimals are refused unless they are zeros: 1.55 needs
    // two places, while 1.50 fits in one and is stored as 1.5.
    EXPECT_EQ(sm_prop_set_str(scale, PR_MINIMUM_VALUE, "1.55"), PR_E_PROP_VAL) << "two decimals";
    EXPECT_EQ(sm_prop_set_str(scale, PR_MINIMUM_VALUE, "1.50"), 0) << "trailing zeros do not count";
    EXPECT_STREQ(edit_text_raw(widget->head.ext, 2), "1.5");
    EXPECT_STREQ(edit_text_raw(widget->head.ext, 3), "9.0");
    // A change of the decimals rewrites bounds already set, so 1.5 becomes 1.500.
    EXPECT_EQ(sm_prop_set_int(scale, PR_DECIMAL_PLACES, 3), 0);
    EXPECT_STREQ(sm_prop_get_str(scale, PR_MINIMUM_VALUE), "1.500");
    // 12 is a well-formed number but lies above the maximum of 9, hence the range error; 1x is no
    // number and gives the value error.
    EXPECT_EQ(sm_prop_set_str(scale, PR_MINIMUM_VALUE, "12"), PR_E_RANGE) << "not below the maximum";
    EXPECT_EQ(sm_prop_set_str(scale, PR_MINIMUM_VALUE, "1x"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(scale, PR_DECIMAL_PLACES, 10), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_x_int(scale, 1, PR_START_ROW), PR_E_ITEM) << "scales have no occurrences here";
}

} // namespace
