// Arrays and occurrences through the exported families: counting occurrences in use, inserting
// and deleting at the ends and past the last occurrence, clearing with synchronised partners,
// copying, off-screen occurrences of scrolling arrays kept in their store, and the running text
// of word-wrapped arrays.
#include "screen_test_support.h"

#include "screen/arrays/array_scroll.h"
#include "screen/arrays/array_slots.h"
#include "screen/screenfile/screen_file.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "screen/field/field_array.h"
#include "screen/field/field_obj.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_screen_event.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct FieldArray : ScreenFixture {
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The exported calls take field numbers or names without a screen, and find them on the
        // current one.
        screen_set_current(screen);
    }
    void TearDown() override
    {
        // The hook is global and outlives the test, so it is removed first; the base tear-down
        // then runs without calling into a finished test.
        sm_screen_event_hook = nullptr;
        ScreenFixture::TearDown();
    }

    // Elements take consecutive field numbers from `field` on, so an array of five at 1 uses 1 to
    // 5 and the next widget must start at 6 or later. The row follows from the number.
    SmWidget *plain(int field, int rows, const char *name = nullptr, int length = 6)
    {
        return widget(field, 2 + field, 5, name, rows, length);
    }
    SmWidget *scrolling(int field, int rows, int maximum, const char *name = nullptr, int row = 2, int col = 5)
    {
        SmWidget *made = widget(field, row, col, name, rows, 6);
        ScrollRecord *scroll = widget_scroll_record(made, maximum);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_NE(scroll, nullptr);
        EXPECT_EQ(sm_scroll_store_init(scroll), 0);
        return made;
    }
    // A word-wrapped array of `rows` lines of `width` columns holding at most `lines` lines.
    SmWidget *wrapped(int field, int rows, int lines, int width, const char *name = nullptr)
    {
        SmWidget *made = widget(field, 2, 5, name, rows, width);
        for (int i = 0; i < rows; i++)
            made->first[i].bits[1] |= ATTR1_WRAP;
        // Field number and line count are two bytes each, high byte first: 20 lines are 0, 20.
        // Reading the record gives the widget its scroll record, which the wrapped text is kept
        // in.
        unsigned char record[8] = {static_cast<unsigned char>(field >> 8), static_cast<unsigned char>(field),
                                   static_cast<unsigned char>(lines >> 8), static_cast<unsigned char>(lines),
                                   1, 0, static_cast<unsigned char>(width), 0};
        EXPECT_EQ(screen_read_lengths(screen, record, sizeof record, 1), 0);
        EXPECT_NE(made->scroll, nullptr);
        return made;
    }

    static std::vector<std::string> occurrences(int field, int from, int to)
    {
        std::vector<std::string> texts;
        char buffer[257];
        for (int k = from; k <= to; k++) {
            // Emptied before each read, so that a read which writes nothing shows as "" and not as
            // the text of the occurrence before.
            buffer[0] = '\0';
            sm_o_getfield(buffer, field, k);
            texts.push_back(buffer);
        }
        return texts;
    }
    static void put_all(int field, const std::vector<std::string> &texts)
    {
        // Occurrences are numbered from 1. Those past the end of `texts` are not touched, so a
        // test that needs a known state must pass a text for each or clear the array first.
        int k = 1;
        for (const std::string &text : texts)
            EXPECT_EQ(sm_o_putfield(field, k++, text.c_str()), 0) << text;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(FieldArray, OccurrencesInUseOfAnArrayThatDoesNotScroll)
{
    plain(1, 5, "list");
    EXPECT_EQ(sm_num_occurs(1), 0);
    put_all(1, {"a", "", "c"});
    // In use means up to the last occurrence with data: the empty second one counts because "c"
    // follows it.
    EXPECT_EQ(sm_num_occurs(1), 3);
    EXPECT_EQ(sm_n_num_occurs("list"), 3);
    EXPECT_EQ(sm_max_occur(1), 5);
    // Any element's number stands for the whole array. For a number that is no field the sizes
    // answer 0, but the count answers -1, as 0 would mean an empty array.
    EXPECT_EQ(sm_size_of_array(3), 5);
    EXPECT_EQ(sm_n_max_occur("list"), 5);
    EXPECT_EQ(sm_max_occur(99), 0);
    EXPECT_EQ(sm_size_of_array(99), 0);
    EXPECT_EQ(sm_num_occurs(99), -1);
    EXPECT_EQ(screen_num_occurs(screen, "list"), 3);

    // A field's null text does not count as data.
    SmWidget *dashes = plain(6, 4, "dashes");
    // The edit text is a letter followed by the null text itself, so empty occurrences read "---".
    // They still count as empty, which leaves only the first in use.
    ASSERT_EQ(edit_set_str(dashes, 52, "n---"), 0);
    put_all(6, {"x", "", "", ""});
    EXPECT_EQ(occurrences(6, 1, 4), (Texts{"x", "---", "---", "---"}));
    EXPECT_EQ(sm_num_occurs(6), 1);
}

// Room is what lies after the last occurrence in use, and the count is cut to it so that no data
// is pushed out: with four of five in use, asking for 3 inserts 1. The answer is the number
// inserted, or -1 when the occurrence is outside 1 to the maximum.
TEST_F(FieldArray, InsertingIntoAnArrayThatDoesNotScrollIsCutToItsRoom)
{
    struct Case {
        Texts before;
        int k, count, answer;
        Texts after;
    } cases[] = {
        {{"a", "b", "c", "d", "e"}, 4, 3, 0, {"a", "b", "c", "d", "e"}}, // full: no room
        {{"a", "b", "c", "d", ""}, 4, 3, 1, {"a", "b", "c", "", "d"}},
        {{"a", "b", "", "", ""}, 1, 2, 2, {"", "", "a", "b", ""}},      // at the first occurrence
        {{"a", "b", "", "", ""}, 4, 1, 1, {"a", "b", "", "", ""}},      // past the last in use
        {{"a", "b", "c", "d", "e"}, 5, 1, 0, {"a", "b", "c", "d", "e"}}, // at the last: no room
        {{"a", "b", "c", "", ""}, 7, 1, -1, {"a", "b", "c", "", ""}},    // past the maximum
        {{"a", "b", "c", "", ""}, 0, 1, -1, {"a", "b", "c", "", ""}},
    };
    plain(1, 5);
    for (const Case &c : cases) {
        // All five occurrences are written again, so each case starts from its own state.
        put_all(1, c.before);
        EXPECT_EQ(sm_o_ioccur(1, c.k, c.count), c.answer) << c.k;
        EXPECT_EQ(occurrences(1, 1, 5), c.after) << c.k;
    }
}

// The count is cut to what is left from the starting occurrence: from 4 of 5 a request for 9
// deletes 2. The places freed at the end become empty.
TEST_F(FieldArray, DeletingFromAnArrayThatDoesNotScrollMovesTheRestUp)
{
    plain(1, 5, "list");
    struct Case {
        int k, count, answer;
        Texts after;
    } cases[] = {
        {2, 2, 2, {"a", "d", "e", "", ""}},
        {1, 1, 1, {"b", "c", "d", "e", ""}}, // the first
        {5, 3, 1, {"a", "b", "c", "d", ""}}, // the last, count cut to what is left
        {4, 9, 2, {"a", "b", "c", "", ""}},
        {6, 1, -1, {"a", "b", "c", "d", "e"}},
    };
    for (const Case &c : cases) {
        put_all(1, {"a", "b", "c", "d", "e"});
        EXPECT_EQ(sm_i_doccur("list", c.k, c.count), c.answer) << c.k;
        EXPECT_EQ(occurrences(1, 1, 5), c.after) << c.k;
    }
    // Past the last occurrence in use nothing moves; the count is the answer.
    put_all(1, {"a", "b", "", "", ""});
    EXPECT_EQ(sm_o_doccur(1, 4, 1), 1);
    EXPECT_EQ(occurrences(1, 1, 5), (Texts{"a", "b", "", "", ""}));
}

TEST_F(FieldArray, InsertionAndDeletionAreReportedAroundTheMove)
{
    // Static because a lambda without captures, which is what a plain function pointer accepts,
    // can reach only objects of static storage. It is cleared for the case that the test runs more
    // than once in a process.
    static std::vector<std::vector<int>> events;
    events.clear();
    sm_screen_event_hook = [](int operation, int a, int b, int c, void *) {
        if (operation == SM_EVENT_OCCURRENCES)
            events.push_back({a, b, c});
        return 0;
    };
    plain(1, 5);
    put_all(1, {"a", "b", "c"});
    EXPECT_EQ(sm_o_ioccur(1, 2, 1), 1);
    // One insertion gives two reports: one that carries its details, and one of zeros that closes
    // it.
    EXPECT_EQ(events, (std::vector<std::vector<int>>{{1, 1, 2}, {0, 0, 0}}));
}

// The array shows three of ten occurrences. Writing occurrence 7 makes the store grow to seven,
// with empty ones between, while the elements on the screen stay at three.
TEST_F(FieldArray, OffScreenOccurrencesLiveInTheScrollingStore)
{
    SmWidget *array = scrolling(1, 3, 10, "rows");
    EXPECT_EQ(sm_o_putfield(1, 7, "seven"), 0);
    EXPECT_EQ(sm_o_putfield(1, 2, "two"), 0);
    EXPECT_EQ(occurrences(1, 1, 8), (Texts{"", "two", "", "", "", "", "seven", ""}));
    EXPECT_EQ(sm_num_occurs(1), 7);
    EXPECT_EQ(array->scroll->store.count, 7);
    // An occurrence the store does not hold yet reads empty; clearing it changes nothing.
    char buffer[16] = "x";
    EXPECT_EQ(sm_o_getfield(buffer, 1, 9), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(sm_o_putfield(1, 9, ""), 0);
    EXPECT_EQ(array->scroll->store.count, 7);
    // Past the maximum of 10 a write is refused.
    EXPECT_EQ(sm_o_putfield(1, 11, "x"), -1);
    // Scrolling shows what the store kept.
    EXPECT_EQ(sm_array_scroll(1, 6, -1), 0);
    EXPECT_EQ(std::string(array->first[1].data, 6), "seven ");
    // The element is the live copy of a shown occurrence: a read sees what is typed there.
    std::memcpy(array->first[0].data, "six   ", 6);
    EXPECT_EQ(occurrences(1, 6, 6), (Texts{"six"}));
    EXPECT_EQ(sm_array_scroll(1, 1, -1), 0);
    // The text typed into the element was saved to the store when occurrence 6 was scrolled out of
    // view.
    EXPECT_EQ(occurrences(1, 5, 7), (Texts{"", "six", "seven"}));
    EXPECT_EQ(sm_o_finquire(1, 7, FD_LUID), 7);
}

// Differs from an array that does not scroll when inserting past the last occurrence in use: the
// answer here is 0, there it was the count. Inserting 9 at occurrence 3 gives 3, because five of
// the eight are in use.
TEST_F(FieldArray, ScrollingArraysInsertAndDeleteAtTheEndsAndPastTheLast)
{
    scrolling(1, 3, 8, "rows");
    struct Case {
        const char *what;
        int k, count, answer;
        Texts after;
    } cases[] = {
        {"insert at the first", 1, 1, 1, {"", "a", "b", "c", "d", "e", "", ""}},
        // Past the occurrences the store holds there is nothing to push down: the store says 0.
        {"insert past the last", 7, 1, 0, {"a", "b", "c", "d", "e", "", "", ""}},
        // Cut to the maximum, and further so that no occurrence in use is pushed out.
        {"insert cut to the maximum", 3, 9, 3, {"a", "b", "", "", "", "c", "d", "e"}},
        {"delete the first", 1, 1, 1, {"b", "c", "d", "e", "", "", "", ""}},
        {"delete the last", 5, 1, 1, {"a", "b", "c", "d", "", "", "", ""}},
        {"delete past the last", 7, 2, 2, {"a", "b", "c", "d", "e", "", "", ""}},
        {"delete past the maximum", 9, 1, -1, {"a", "b", "c", "d", "e", "", "", ""}},
    };
    for (const Case &c : cases) {
        // put_all writes only five of the eight occurrences, so whatever an earlier case left in 6
        // to 8 has to go first.
        ASSERT_EQ(sm_clear_array(1), 0);
        put_all(1, {"a", "b", "c", "d", "e"});
        // The label chooses the operation: a case whose text begins with "insert" inserts, the
        // others delete. Rewording a label can therefore change what is tested.
        int answer = c.count > 0 && std::string(c.what).rfind("insert", 0) == 0 ? sm_o_ioccur(1, c.k, c.count)
                                                                               : sm_o_doccur(1, c.k, c.count);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(occurrences(1, 1, 8), c.after) << c.what;
    }
}

TEST_F(FieldArray, ClearingKeepsProtectedDataOfThePartnersOnly)
{
    SmWidget *a = scrolling(1, 2, 6, "a", 2, 5);
    SmWidget *b = scrolling(3, 2, 6, "b", 2, 20);
    // Arrays in one sync group are cleared together, so clearing "a" by its number also reaches
    // "b".
    SyncGroup *group = sm_sync_group_new(screen, "table");
    ASSERT_EQ(sm_sync_add_array(group, a), 0);
    ASSERT_EQ(sm_sync_add_array(group, b), 0);
    put_all(1, {"a1", "a2", "a3"});
    put_all(3, {"b1", "b2", "b3"});
    // Occurrence 1 of each array has its own protection from clearing.
    for (SmWidget *w : {a, b}) {
        w->first[0].bits[2] |= 0x80;
        w->first[0].bits[3] |= N_CPROTECT;
    }
    EXPECT_EQ(sm_clear_array(1), 0);
    EXPECT_EQ(occurrences(1, 1, 3), (Texts{"", "", ""}));
    // "b1" stays because a partner's protected occurrence is respected, while "a1", protected in
    // the same way, is cleared: the protection does not hold for the array that the call names.
    EXPECT_EQ(occurrences(3, 1, 3), (Texts{"b1", "", ""}));

    put_all(1, {"a1", "a2", "a3"});
    put_all(3, {"b1", "b2", "b3"});
    // This form clears the named array alone; the partner keeps even its unprotected data.
    EXPECT_EQ(sm_n_1clear_array("a"), 0);
    EXPECT_EQ(occurrences(1, 1, 3), (Texts{"", "", ""}));
    EXPECT_EQ(occurrences(3, 1, 3), (Texts{"b1", "b2", "b3"}));
    EXPECT_EQ(sm_clear_array(99), -1);
}

// Protection from clearing does not stop a call that names the array itself, and the selection
// mark is dropped along with the data.
TEST_F(FieldArray, ClearingAnArrayThatDoesNotScroll)
{
    SmWidget *list = plain(1, 3, "list");
    put_all(1, {"a", "b", "c"});
    list->first[1].bits[2] |= N_CPROTECT;
    list->first[2].bits[2] |= N_SELECTED;
    EXPECT_EQ(sm_n_clear_array("list"), 0);
    EXPECT_EQ(occurrences(1, 1, 3), (Texts{"", "", ""}));
    EXPECT_FALSE(list->first[2].bits[2] & N_SELECTED);
}

// The target comes first in the arguments. The copy is limited by the target's maximum: of seven
// source texts the small array takes five.
TEST_F(FieldArray, CopyingAnArrayCopiesWhatIsInUseAndClearsTheRest)
{
    scrolling(1, 3, 10, "source");
    plain(4, 5, "small");
    scrolling(9, 3, 20, "large", 12, 5);
    Texts seven{"s1", "s2", "s3", "s4", "s5", "s6", "s7"};
    put_all(1, seven);
    EXPECT_EQ(sm_n_copyarray("small", "source"), 0);
    EXPECT_EQ(occurrences(4, 1, 5), (Texts{"s1", "s2", "s3", "s4", "s5"}));

    Texts twelve;
    for (int k = 1; k <= 12; k++)
        twelve.push_back("L" + std::to_string(k));
    put_all(9, twelve);
    EXPECT_EQ(sm_copyarray(9, 1), 0);
    Texts expected = seven;
    // Twelve were in use and seven are copied, so occurrences 8 to 12 must be emptied; resize
    // fills the expected list with empty strings for them. If old texts stayed, the count would
    // still be 12.
    expected.resize(12);
    EXPECT_EQ(occurrences(9, 1, 12), expected);
    EXPECT_EQ(sm_num_occurs(9), 7);
    EXPECT_EQ(sm_n_copyarray("nothing", "source"), -1);
    EXPECT_EQ(sm_n_copyarray("small", "nothing"), -1);
}

TEST_F(FieldArray, ACircularArrayPastItsMaximumShowsOccurrenceOne)
{
    SmWidget *array = scrolling(1, 3, 5);
    array->scroll->store.flags |= SCROLL_CIRCULAR;
    // With 5 of 5 at the top the next element would show 6, which wraps to 1, and the one after it
    // shows 2. widget_element_showing goes the other way, from occurrence to field number, and
    // answers 0 for one not in view.
    array->scroll->store.first_displayed = 5;
    EXPECT_EQ(element_occ_no(&array->first[0]), 5);
    EXPECT_EQ(element_occ_no(&array->first[1]), 1);
    EXPECT_EQ(element_occ_no(&array->first[2]), 2);
    EXPECT_EQ(element_occ_no(nullptr), 0);
    EXPECT_EQ(widget_element_showing(array, 5), array->first[0].field_no);
    EXPECT_EQ(widget_element_showing(array, 1), array->first[1].field_no);
    EXPECT_EQ(widget_element_showing(array, 3), 0);
}

// A variable with four slots answers through the same reference calls as a field. Writing slot 3
// makes three in use, and clearing empties them all, not only the slot that the reference stands
// on.
TEST_F(FieldArray, VariablesCountAndClearTheirSlots)
{
    ASSERT_EQ(at_var_create_plain("@list", 10, 4), 0);
    FieldRef ref;
    ASSERT_NE(fref_make(&ref, "@list", 0, 0, 3, FREF_WRITE), nullptr);
    EXPECT_EQ(fref_put_text(&ref, "three"), 0);
    EXPECT_EQ(fref_num_occurs(&ref), 3);
    EXPECT_EQ(fref_max_occurs(&ref), 4);
    EXPECT_EQ(fref_clear(&ref, 0), 0);
    EXPECT_EQ(fref_num_occurs(&ref), 0);
    // The reference is released while its variable still exists; the variables are dropped after
    // it.
    fref_release(&ref, 0);
    at_var_reset();
}

TEST_F(FieldArray, DisplayAndShiftOffsetsOfTheCurrentField)
{
    // Without a current field both offsets are -1, since 0 is a valid offset.
    EXPECT_EQ(sm_disp_off(), -1);
    EXPECT_EQ(sm_sh_off(), -1);
    SmWidget *field = plain(1, 1);
    screen->current_element = field->first;
    screen->cursor_row = static_cast<unsigned char>(field->first->row);
    // Three columns to the right of the field's start. The field is not shifted, so the offset in
    // its data equals the offset on the display.
    screen->cursor_col = static_cast<unsigned char>(field->first->col + 3);
    EXPECT_EQ(sm_disp_off(), 3);
    EXPECT_EQ(sm_sh_off(), 3);
}

TEST_F(FieldArray, ObjectIdsNameFieldsForTheBridges)
{
    SmWidget *rows = scrolling(1, 3, 10, "rows");
    int id = pr_obj_id(0, rows);
    ASSERT_GT(id, 0);
    EXPECT_EQ(obj_putfield_by_id(0, id, 5, "five"), 0);
    EXPECT_EQ(obj_putfield_by_id(0, id, 1, "one"), 0);
    char buffer[16];
    // The answer is the length of the text read.
    EXPECT_EQ(obj_getfield(buffer, 0, id, 5), 4);
    EXPECT_STREQ(buffer, "five");
    EXPECT_STREQ(obj_fptr(0, id, 1), "one");
    EXPECT_EQ(obj_max_occur(0, id), 10);
    EXPECT_EQ(obj_num_occurs(0, id), 5);
    // A positive count inserts: one empty occurrence before the first moves "one" to 2 and "five"
    // to 6.
    EXPECT_EQ(obj_insdel_occurs(0, id, 1, 1), 1);
    EXPECT_EQ(occurrences(1, 1, 6), (Texts{"", "one", "", "", "", "five"}));
    EXPECT_EQ(obj_first_occurrence(0, id), 1);
    // The first occurrence in view follows scrolling; it is not a fixed property of the array.
    EXPECT_EQ(sm_array_scroll(1, 4, -1), 0);
    EXPECT_EQ(obj_first_occurrence(0, id), 4);
    EXPECT_EQ(obj_clear_array(0, id, 0), 0);
    EXPECT_EQ(obj_num_occurs(0, id), 0);
    // An id far beyond the one just handed out, which names no object here. The failure values
    // differ by call: -1 where 0 is a valid answer, 0 or null elsewhere.
    int missing = id + 1000;
    EXPECT_EQ(obj_getfield(buffer, 0, missing, 1), -1);
    EXPECT_EQ(obj_fptr(0, missing, 1), nullptr);
    EXPECT_EQ(obj_putfield_by_id(0, missing, 1, "x"), -1);
    EXPECT_EQ(obj_max_occur(0, missing), 0);
    EXPECT_EQ(obj_num_occurs(0, missing), -1);
    EXPECT_EQ(obj_first_occurrence(0, missing), 0);
}

// Numbers, inquiries and field numbers by object id answer as their numbered forms do, and
// with their failure values for an id that names no field.
TEST_F(FieldArray, ObjectIdsReachNumbersInquiriesAndFieldNumbers)
{
    SmWidget *rows = scrolling(1, 3, 10, "rows");
    SmWidget *answer = plain(4, 1, "answer", 3);
    // The low four bits hold the character class, so they are cleared before the yes/no class is
    // put in and the other bits stay.
    answer->first->bits[0] = static_cast<unsigned char>((answer->first->bits[0] & ~0x0f) | CLASS_YES_NO);
    int id = pr_obj_id(0, rows);
    int yes_no = pr_obj_id(0, answer);
    ASSERT_GT(id, 0);
    // Occurrence 5 is out of view, so the number goes to the store and is read back from there.
    EXPECT_EQ(obj_itofield(0, id, 5, -42), 0);
    EXPECT_EQ(obj_intval(0, id, 5), -42);
    EXPECT_EQ(obj_dtofield(0, id, 2, 2.5, nullptr), 0);
    EXPECT_DOUBLE_EQ(obj_dblval(0, id, 2), 2.5);
    EXPECT_EQ(obj_amt_format(0, id, 3, "7"), 0);
    // The length is that of the data in the occurrence, 3 for "2.5" and 0 for an empty one, while
    // obj_length is the width of the field.
    EXPECT_EQ(obj_dlength(0, id, 2), 3);
    EXPECT_EQ(obj_dlength(0, id, 4), 0);
    EXPECT_EQ(obj_length(0, id), 6);
    EXPECT_EQ(obj_null(0, id, 4), 0); // no null text
    EXPECT_EQ(obj_putfield_by_id(0, yes_no, 1, "Y"), 0);
    EXPECT_EQ(obj_is_yes(0, yes_no, 1), 1);
    EXPECT_EQ(obj_is_no(0, yes_no, 1), 0);
    // Field numbers of the widget: occurrence 2 is shown by its second element, 5 is not shown.
    EXPECT_EQ(fldno_base_of_object(0, id), 1);
    EXPECT_EQ(fldno_of_object_occ(0, id, 0), 1);
    EXPECT_EQ(fldno_of_object_occ(0, id, 2), 2);
    EXPECT_EQ(fldno_of_object_occ(0, id, 5), 0);
    EXPECT_EQ(fldno_base_of_object(0, yes_no), 4);

    int missing = id + 1000;
    EXPECT_EQ(obj_itofield(0, missing, 1, 1), -1);
    EXPECT_EQ(obj_dtofield(0, missing, 1, 1.0, nullptr), -1);
    EXPECT_EQ(obj_amt_format(0, missing, 1, "1"), -1);
    EXPECT_EQ(obj_intval(0, missing, 1), 0);
    EXPECT_DOUBLE_EQ(obj_dblval(0, missing, 1), 0.0);
    EXPECT_EQ(obj_length(0, missing), 0);
    EXPECT_EQ(obj_dlength(0, missing, 1), -1);
    EXPECT_EQ(obj_null(0, missing, 1), -1);
    EXPECT_EQ(obj_is_yes(0, missing, 1), 0);
    EXPECT_EQ(fldno_of_object_occ(0, missing, 1), 0);
    EXPECT_EQ(fldno_base_of_object(0, missing), 0);
    EXPECT_EQ(fldno_base_of_object(0, pr_obj_id(0, screen)), 0) << "a screen is no field";
}

// The comments of a screen are its records of key 58, one item for each record. The test plants
// two of them directly in the edit list and then works on them through references only.
TEST_F(FieldArray, PropertyItemsAreReadWrittenCountedAndCleared)
{
    ASSERT_EQ(pr_builtin_install(), 0);
    ASSERT_EQ(edit_set_str(screen, 58, "first"), 0);
    ASSERT_EQ(edit_put(screen, 58, -1, 2, "second", 0), 0);
    // The reference is filled in by hand as a parser would leave it. The braces set the remaining
    // members to zero, so that no stray value is taken for a given part.
    RefSpec parsed{};
    parsed.kind = REF_NAME;
    parsed.object_id = pr_obj_id(0, screen);
    parsed.property_id = PR_COMMENTS;
    parsed.property_index = 2;
    FieldRef ref;
    ASSERT_NE(fref_from_parse(&parsed, &ref, 0, FREF_READ), nullptr);
    char text[257];
    EXPECT_EQ(fref_get_text(text, &ref), 6);
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(fref_num_occurs(&ref), 2);
    EXPECT_GE(fref_max_occurs(&ref), 2);
    // Moves the same reference to item 1 and from reading to writing, without building it again.
    ASSERT_NE(fref_set_occ(&ref, 1, FREF_WRITE), nullptr);
    EXPECT_EQ(fref_put_text(&ref, "changed"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(parsed.object_id, PR_COMMENTS, 1), "changed");
    // Clearing removes all items of the property, not only the one that the reference stands on.
    EXPECT_EQ(fref_clear(&ref, 0), 0);
    EXPECT_EQ(fref_num_occurs(&ref), 0);
    fref_release(&ref, 0);
    // Without an object the reference cannot be made.
    parsed.object_id = 0;
    EXPECT_EQ(fref_from_parse(&parsed, &ref, 0, FREF_READ), nullptr);
}

// Word wrap

TEST_F(FieldArray, WrappedTextRoundTripsThroughWriteAndRead)
{
    wrapped(1, 3, 20, 10, "notes");
    // Chosen for the breaks they force at a width of 10: between words, inside a word longer than
    // a line, none at all, and around tabs and line breaks that are part of the text.
    const char *texts[] = {
        "the quick brown fox jumps over the lazy dog",
        "averyveryverylongwordthatislongerthanthefield and more",
        "short",
        "tabs\tand\nbreaks stay in the text",
    };
    for (const char *text : texts) {
        int length = static_cast<int>(std::strlen(text));
        ASSERT_EQ(sm_n_pwrap("notes", text), length) << text;
        EXPECT_EQ(sm_ww_length(1), length);
        char buffer[256];
        EXPECT_EQ(sm_gwrap(buffer, 1, sizeof buffer), length);
        EXPECT_STREQ(buffer, text);
        // The lines read one after another give the text back.
        std::string joined;
        for (int k = 1; k <= sm_num_occurs(1); k++) {
            char line[256];
            // The answer is the length of the text from line k to the end, not of line k alone.
            // Subtracting the answer for the next line leaves the length of this one: with 43 left
            // from one line and 33 from the next, the line has 10 characters.
            int start = sm_o_gwrap(line, 1, k, sizeof line);
            EXPECT_GE(start, 0);
            if (k < sm_num_occurs(1)) {
                char next[256];
                int rest = sm_o_gwrap(next, 1, k + 1, sizeof next);
                joined += std::string(line, static_cast<size_t>(start - rest));
            } else {
                joined += line;
            }
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(FieldArray, WrappedWritesReplaceAtAnOffsetAndAreCutToTheLines)
{
    SmWidget *notes = wrapped(1, 3, 5, 40, "notes");
    ASSERT_EQ(sm_pwrap(1, "hello"), 0);
    // A write replaces only as many characters as it brings, so "abc" over "hello" leaves "lo" in
    // place. At offset 5, the end of the text, the same write appends.
    EXPECT_EQ(sm_ww_write(1, "abc", 0), 3);
    char buffer[600];
    // An offset of -1 reads from the start, the same as 0.
    EXPECT_EQ(sm_ww_read(1, buffer, sizeof buffer, -1), 5);
    EXPECT_STREQ(buffer, "abclo");
    ASSERT_EQ(sm_pwrap(1, "hello"), 0);
    EXPECT_EQ(sm_n_ww_write("notes", "abc", 5), 3);
    EXPECT_EQ(sm_n_ww_read("notes", buffer, sizeof buffer, 0), 8);
    EXPECT_STREQ(buffer, "helloabc");
    EXPECT_EQ(sm_ww_read(1, buffer, sizeof buffer, 5), 3);
    EXPECT_STREQ(buffer, "abc");

    std::string many;
    while (many.size() < 500)
        many += "word" + std::to_string(many.size() % 7) + " ";
    // Trimmed to exactly 500, far more than five lines of 40 columns can hold.
    many.resize(500);
    int kept = sm_ww_write(1, many.c_str(), 0);
    EXPECT_GT(kept, 0);
    // 5 * 40 = 200 is the upper bound. Less may be kept, because breaking between words leaves
    // lines partly empty, and what is kept is an unchanged beginning of the text.
    EXPECT_LE(kept, 200);
    EXPECT_EQ(sm_ww_length(1), kept);
    EXPECT_LE(ww_line_count(array_store_of(notes->scroll)), 6);
    EXPECT_EQ(sm_gwrap(buffer, 1, sizeof buffer), kept);
    EXPECT_EQ(std::string(buffer), many.substr(0, static_cast<size_t>(kept)));
}

TEST_F(FieldArray, WrappedEdgeCases)
{
    wrapped(1, 3, 20, 10, "notes");
    plain(5, 1, "plain");
    ASSERT_EQ(sm_pwrap(1, "some text here"), 0);
    char buffer[8] = "x";
    // The size includes the terminator, so a size of 1 leaves room for no characters, and the
    // answer is 0.
    EXPECT_EQ(sm_gwrap(buffer, 1, 1), 0);
    EXPECT_STREQ(buffer, "");
    // pwrap of an empty text clears; the plain form answers -1, the named form 0.
    EXPECT_EQ(sm_pwrap(1, ""), -1);
    EXPECT_EQ(sm_ww_length(1), 0);
    ASSERT_EQ(sm_pwrap(1, "some text  "), 0);
    EXPECT_EQ(sm_ww_length(1), 9) << "trailing blanks are not written";
    EXPECT_EQ(sm_n_pwrap("notes", ""), 0);
    EXPECT_EQ(sm_ww_length(1), 0);
    // A write at an occurrence does not clear.
    ASSERT_EQ(sm_pwrap(1, "one two three four"), 0);
    int second = sm_o_gwrap(buffer, 1, 2, 1);
    EXPECT_EQ(second, 0);
    EXPECT_GT(sm_o_pwrap(1, 2, "X"), 0);
    // A line written as an occurrence replaces that line of the text.
    ASSERT_EQ(sm_pwrap(1, "one two three four"), 0);
    // At ten columns the text breaks into "one two" and "three four", so writing occurrence 2
    // takes "three" and "four" out of the running text.
    ASSERT_EQ(sm_o_putfield(1, 2, "LINE"), 0);
    EXPECT_EQ(occurrences(1, 1, 2), (Texts{"one two", "LINE"}));
    char whole[64];
    EXPECT_GT(sm_gwrap(whole, 1, sizeof whole), 0);
    EXPECT_NE(std::string(whole).find("LINE"), std::string::npos) << whole;
    EXPECT_EQ(std::string(whole).find("three"), std::string::npos) << whole;
    // A field that is not word-wrapped answers 0 or -1 and is not touched.
    ASSERT_EQ(sm_n_putfield("plain", "keep"), 0);
    // The two forms report the refusal differently: the one by name answers 0, the one by number
    // -1.
    EXPECT_EQ(sm_n_pwrap("plain", "text"), 0);
    EXPECT_EQ(sm_pwrap(5, "text"), -1);
    EXPECT_EQ(sm_ww_write(5, "text", 0), 0);
    EXPECT_EQ(sm_ww_length(5), -1);
    EXPECT_EQ(sm_gwrap(buffer, 5, sizeof buffer), 0);
    EXPECT_STREQ(sm_n_fptr("plain"), "keep");
    EXPECT_EQ(sm_ww_length(99), -1);
    EXPECT_EQ(sm_pwrap(99, "x"), -1);
}

// A wrapped text is one value: it holds its null text only at its first line, and only while
// it has no second line.
TEST_F(FieldArray, AWrappedTextIsNullOnlyWhileItHasOneLine)
{
    SmWidget *notes = wrapped(1, 3, 20, 10, "notes");
    ASSERT_EQ(edit_set_str(notes, NULLFLD, "nnone"), 0);
    struct Row {
        const char *text;
        int first, second;
    } rows[] = {
        {"none", 1, 0},
        {"none abcdefghij", 0, 0},
        {"some", 0, 0},
    };
    for (const Row &row : rows) {
        ASSERT_EQ(sm_pwrap(1, row.text), 0) << row.text;
        EXPECT_EQ(sm_o_null(1, 1), row.first) << row.text;
        EXPECT_EQ(sm_o_null(1, 2), row.second) << row.text;
    }
}

// The lines of a wrapped text are one field: writing any line, shown or not, marks the text
// (its first element) modified and no longer validated; writing it unchanged leaves the marks.
TEST_F(FieldArray, WritingALineMarksTheWholeWrappedText)
{
    struct Layout {
        const char *what;
        int field, rows;
    } layouts[] = {{"second line shown", 1, 3}, {"second line out of view", 4, 1}};
    for (const Layout &layout : layouts) {
        SmWidget *notes = wrapped(layout.field, layout.rows, 20, 10);
        ASSERT_EQ(sm_pwrap(layout.field, "one two three four"), 0);
        struct Write {
            int occurrence;
            const char *text;
            bool modified;
        } writes[] = {{2, "LINE", true}, {2, "LINE", false}, {1, "one two", false}};
        for (const Write &w : writes) {
            SCOPED_TRACE(std::string(layout.what) + ": " + std::to_string(w.occurrence) + " " + w.text);
            // Bit 0x40 is the modified mark and 0x20 the validated one. Each write starts from not
            // modified and validated, so a mark left by the write before cannot be mistaken for
            // its own.
            for (int i = 0; i < layout.rows; i++)
                notes->first[i].bits[0] = static_cast<unsigned char>((notes->first[i].bits[0] & ~0x60) | 0x20);
            ASSERT_EQ(sm_o_putfield(layout.field, w.occurrence, w.text), 0);
            EXPECT_EQ((notes->first->bits[0] & 0x40) != 0, w.modified);
            EXPECT_EQ((notes->first->bits[0] & 0x20) != 0, !w.modified);
            EXPECT_STREQ(sm_o_fptr(layout.field, w.occurrence), w.text);
        }
    }
}

TEST_F(FieldArray, OutOfRangeArgumentsAreRefusedWithoutHarm)
{
    scrolling(1, 3, 10, "rows");
    wrapped(4, 2, 5, 10, "notes");
    ASSERT_EQ(sm_n_pwrap("notes", "some words"), 10);
    put_all(1, {"a", "b"});
    char buffer[4] = "xy";
    EXPECT_EQ(sm_ww_read(4, buffer, 0, 0), 0);
    EXPECT_STREQ(buffer, "xy") << "a zero size touches nothing";
    EXPECT_EQ(sm_ww_read(4, buffer, -5, 0), 0);
    EXPECT_EQ(sm_ww_read(4, nullptr, 10, 0), 0);
    EXPECT_EQ(sm_gwrap(buffer, 4, -1), 0);
    EXPECT_EQ(sm_ww_read(4, buffer, sizeof buffer, 1000), 0);
    EXPECT_EQ(sm_ww_write(4, nullptr, 0), 0);
    // The text has ten characters, so the offset of 1000 becomes 10 and the new length is 14.
    EXPECT_EQ(sm_ww_write(4, "tail", 1000), 4) << "an offset past the end appends";
    EXPECT_EQ(sm_ww_length(4), 14);
    EXPECT_EQ(sm_o_ioccur(1, 1, -1), -1);
    // Two of ten are in use, so eight can be inserted, which moves "a" and "b" to 9 and 10. The
    // count is the largest int: adding it to the occurrence before cutting it would overflow.
    EXPECT_EQ(sm_o_ioccur(1, 1, 2147483647), 8) << "cut to the room left";
    EXPECT_EQ(occurrences(1, 9, 10), (Texts{"a", "b"}));
    // From occurrence 1 all ten are within reach, so the count is cut to 10.
    EXPECT_EQ(sm_o_doccur(1, 1, 2147483647), 10);
    EXPECT_EQ(sm_num_occurs(1), 0);
    EXPECT_EQ(sm_o_doccur(1, 2147483647, 1), -1);
    EXPECT_EQ(sm_o_ioccur(1, -3, 1), -1);
}

} // namespace

// Clearing a shifting field resets its offset and has its shift indicator worked out again.
TEST_F(FieldArray, ClearingAShiftingFieldRecomputesItsIndicator)
{
    SmWidget *name = plain(1, 1, "name", 6);
    ASSERT_EQ(widget_attach_shift(name, 12, 1, 0), 0);
    ASSERT_EQ(sm_putfield(1, "a long enough"), 0);
    static std::vector<SmWidget *> recomputed;
    recomputed.clear();
    // Installing answers the slots that were active before. The empty set is put in only to get
    // hold of them; a copy with one entry changed then goes in, so the other callbacks keep
    // working.
    ArrayViewSlots slots = array_view_slots_install(ArrayViewSlots{});
    ArrayViewSlots recording = slots;
    recording.shift_indicators = [](SmWidget *widget) { recomputed.push_back(widget); };
    array_view_slots_install(recording);
    EXPECT_EQ(sm_clear_array(1), 0);
    // Put back before the result is checked, because the fixture's tear-down does not restore the
    // slots and later tests would call the recording function.
    array_view_slots_install(slots);
    // Comparing the whole list also checks that the indicator was worked out once, not several
    // times.
    EXPECT_EQ(recomputed, std::vector<SmWidget *>{name});
}
