// Field inquiries: lengths, type codes, null texts, yes and no, shifting and sm_finquire over
// every FD_ code on a real screen.
#include "screen_test_support.h"

#include "screen/field/field_inquire.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"

#include <cstring>
#include <string>

namespace {

// Checks what the field inquiry calls answer for small fields built by hand. The fixture makes its
// screen current first, because most calls take only a field number or name and look it up there.
// Each test then creates fields, writes their data, attribute bits or edits directly, and compares
// the answers with fixed values. Number 99 stands for a field that does not exist, and its answer
// differs from call to call: -1, 0, 1 or null.
struct FieldInquiries : ScreenFixture {
    void SetUp() override
    {
        ScreenFixture::SetUp();
        sm_cur_screen = screen;
    }
    SmWidget *field(int n, int length, int type = 0, int count = 1)
    {
        return widget(n, n, 1, nullptr, count, length, type);
    }
    // Gives a field a shift extension, sized with one extra byte for each element, and sets the
    // low bit of ext_mask. Both numbers are stored in unsigned chars, so a value above 255 would
    // lose its high bits.
    ShiftRecord *shift(SmWidget *w, int maximum, int increment)
    {
        auto *record = reinterpret_cast<ShiftRecord *>(
            ext_get_or_add(w, EXT_SHIFT, sizeof(ShiftRecord) + w->element_count));
        EXPECT_NE(record, nullptr);
        record->shift_length = static_cast<unsigned char>(maximum);
        record->increment = static_cast<unsigned char>(increment);
        w->ext_mask |= 0x1;
        return record;
    }
    // Copies exactly the field's length and adds no terminator, so the text must be at least that
    // long, padding blanks included.
    void set(SmWidget *w, const char *text) { std::memcpy(w->first->data, text, w->length); }
};

TEST_F(FieldInquiries, Lengths)
{
    // A check box gives up four columns to its button, so 10 leaves 6 for data. With a shifting
    // maximum of 20 the same four come off the maximum, which leaves 16.
    SmWidget *box = field(1, 10, WT_CHECK_BOX);
    EXPECT_EQ(sm_length(1), 6);
    SmWidget *wide = field(2, 10, WT_CHECK_BOX);
    shift(wide, 20, 1);
    EXPECT_EQ(sm_length(2), 16);
    SmWidget *right = field(3, 6);
    // Bit 0x40 of the third attribute byte makes the field right justified. The blanks before the
    // text are then the padding, so "   abc" has a data length of 3.
    right->first->bits[2] |= 0x40;
    set(right, "   abc");
    EXPECT_EQ(sm_dlength(3), 3);
    SmWidget *left = field(4, 6);
    set(left, "abc   ");
    EXPECT_EQ(sm_dlength(4), 3);
    field(5, 6);
    EXPECT_EQ(sm_dlength(5), 0);
    // For a missing field the data length is -1, which keeps it apart from the 0 of an empty
    // field. The plain length answers 0.
    EXPECT_EQ(sm_dlength(99), -1);
    EXPECT_EQ(sm_length(99), 0);
    (void)box;
}

TEST_F(FieldInquiries, TypeCodes)
{
    // Each row sets a character class and perhaps one edit, then gives the expected code and
    // decimal places. An edit decides the code ahead of the class, except for the null edit, which
    // only adds 0x20 to the digit code 4. In the one-byte type edit 0x36 the low half is the type,
    // 6, and the high half the places, 3. Places of 257 mean that no number of places is fixed.
    struct Row {
        int key;
        const char *edit;
        int edit_length;
        int char_class;
        int code, places;
    } rows[] = {
        {0, nullptr, 0, CLASS_NUMERIC, 8, 257},
        {0, nullptr, 0, CLASS_DIGIT, 4, 0},
        {0, nullptr, 0, CLASS_YES_NO, 19, 0},
        {0, nullptr, 0, CLASS_ALPHA, 2, 0},
        {FTYPE, "\x36", 1, 0, 6, 3},
        {FTYPE, "\x01", 1, 0, 2 | 0x100, 0},
        {SDATETIME, "%m/%d", 6, 0, 18, 0},
        {CURRED, "\0 \0\0\0.\x02\x03\x04,l$", 13, 0, 17, 3},
        {NULLFLD, "n--", 3, CLASS_DIGIT, 4 | 0x20, 0},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = field(n, 8);
        w->first->bits[0] = static_cast<unsigned char>(row.char_class);
        if (row.key) {
            ASSERT_EQ(edit_set(w, row.key, row.edit, row.edit_length), 0);
        }
        // Starting from -1, which no row expects, shows up a call that leaves the places
        // unwritten.
        int places = -1;
        EXPECT_EQ(sm_ftype(n, &places), row.code) << n;
        EXPECT_EQ(places, row.places) << n;
        ++n;
    }
    SmWidget *required = field(n, 4);
    required->first->bits[0] = ATTR_REQD;
    required->first->bits[1] = 0x40;
    // Two attribute bits add two flags to the base code 2, and a caller that does not want the
    // places may pass null.
    EXPECT_EQ(sm_ftype(n, nullptr), 2 | 0x40 | 0x80);
    EXPECT_EQ(sm_ftype(99, nullptr), 0);
}

TEST_F(FieldInquiries, NullTexts)
{
    // The first letter of the null edit chooses the comparison. After n the rest is one text that
    // must stand at the justified end with blanks for the remainder, so " NONE   " fails in a left
    // justified field. After y the character must fill the whole field, so a single x breaks it.
    // Without an edit even a blank field is not null.
    struct Row {
        const char *edit;
        bool right;
        const char *data;
        int null;
    } rows[] = {
        {"nNONE", false, "NONE    ", 1},
        {"nNONE", false, " NONE   ", 0},
        {"nNONE", true, "    NONE", 1},
        {"y-", false, "--------", 1},
        {"y-", false, "---x----", 0},
        {nullptr, false, "        ", 0},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = field(n, 8);
        if (row.right)
            w->first->bits[2] |= 0x40;
        if (row.edit) {
            ASSERT_EQ(edit_set_str(w, NULLFLD, row.edit), 0);
        }
        set(w, row.data);
        EXPECT_EQ(sm_null(n), row.null) << row.data;
        ++n;
    }
    EXPECT_EQ(sm_null(99), -1);
    // In a digit-only field, blanks and punctuation alone count as null, and a single digit is
    // enough to end that.
    const unsigned char digits[4] = {CLASS_DIGIT, 0, 0, 0};
    EXPECT_EQ(text_is_null(nullptr, " - / ", 5, digits), 1);
    EXPECT_EQ(text_is_null(nullptr, " -1/ ", 5, digits), 0);
}

TEST_F(FieldInquiries, YesAndNo)
{
    // The first character decides and its case does not matter, so "Yes" counts as yes. A blank
    // field is neither yes nor no.
    struct Row {
        const char *data;
        int yes, no;
    } rows[] = {{"Y  ", 1, 0}, {"y  ", 1, 0}, {"Yes", 1, 0}, {"n  ", 0, 1}, {"   ", 0, 0}};
    int n = 1;
    for (const Row &row : rows) {
        set(field(n, 3), row.data);
        EXPECT_EQ(sm_is_yes(n), row.yes) << row.data;
        EXPECT_EQ(sm_is_no(n), row.no) << row.data;
        ++n;
    }
    EXPECT_EQ(sm_is_yes(99), 0);
}

TEST_F(FieldInquiries, ShiftingAndOccurrence)
{
    SmWidget *w = field(1, 10);
    shift(w, 30, 1);
    // The order of these calls matters, since each shift starts where the last one ended. A width
    // of 10 with a maximum of 30 can move 20 columns, so asking for 100 moves 20, a further 5
    // moves nothing, and -5 moves back 5. The answer is the distance really moved.
    EXPECT_EQ(sm_t_shift(1), 1);
    EXPECT_EQ(sm_oshift(1, 100), 20);
    EXPECT_EQ(sm_oshift(1, 5), 0);
    EXPECT_EQ(sm_oshift(1, -5), -5);
    field(2, 4);
    EXPECT_EQ(sm_t_shift(2), 0);
    EXPECT_EQ(sm_oshift(2, 3), 0);
    // Without a current element the occurrence is 0. Occurrences count from 1, so the element at
    // index 2 answers 3.
    EXPECT_EQ(sm_occur_no(), 0);
    SmWidget *array = field(3, 4, 0, 3);
    screen->current_element = &array->first[2];
    EXPECT_EQ(sm_occur_no(), 3);
    screen->current_element = nullptr;
}

TEST_F(FieldInquiries, FinquireEveryCode)
{
    SmWidget *array = widget_new(screen, 1, 3, 4, 7, 2, 0, 6, WT_RADIO_BUTTON);
    ASSERT_NE(array, nullptr);
    array->first[1].attr = 0x17;
    ShiftRecord *record = shift(array, 12, 2);
    record->offset = 3;
    // The name is "one" but the number is 4, because the array takes the first three numbers.
    widget(4, 20, 1, "one", 1, 5);
    // A code with no answer gives -1, as the two unknown numbers at the end do. Field 2 shows the
    // four button columns taken off: length 6 gives 2, and shifting length 12 gives 8.
    struct Row {
        int code, field2, field4;
    } rows[] = {
        {FD_LINE, 6, 20},   {FD_COLM, 7, 1},     {FD_ATTR, 0x17, 0}, {FD_LENG, 2, 5},
        {FD_ASIZE, 3, 1},   {FD_ELT, 2, 1},      {FD_SHLENG, 8, 5}, {FD_SHINCR, 2, 0},
        {FD_SHOFS, 3, 0},   {FD_SCINCR, 0, 0},   {FD_SCFLAG, -1, -1}, {FD_SCATTR, -1, -1},
        {FD_FELT, 1, 1},    {FD_LUID, -1, -1},   {FD_HOFF, 0, 0},    {FD_VOFF, 2, 0},
        {FD_ELINE, -1, -1}, {FD_ECOLM, -1, -1},  {FD_SCOCC, -1, -1}, {FD_WIDGET, WT_RADIO_BUTTON, 0},
        {FD_TLENG, 2, 5},   {FD_TASIZE, 3, 1},   {16383, -1, -1},    {16406, -1, -1},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(sm_finquire(2, row.code), row.field2) << row.code;
        EXPECT_EQ(sm_n_finquire("one", row.code), row.field4) << row.code;
    }
    // The data length: a radio button's first four columns show the button, in both answers.
    EXPECT_EQ(sm_finquire(2, FD_SHLENG), sm_length(2));
    EXPECT_EQ(sm_n_finquire("one", FD_SHLENG), sm_n_length("one"));
    EXPECT_EQ(sm_o_finquire(1, 3, FD_ELT), 3);
    EXPECT_EQ(sm_e_finquire("one", 1, FD_LINE), 20);
    EXPECT_EQ(sm_i_finquire("one", 2, FD_LINE), -1); // no such occurrence
    // A missing field answers these two codes as an unshifted single field would, with 0 and 1,
    // and not with -1.
    EXPECT_EQ(sm_finquire(99, FD_SHINCR), 0);
    EXPECT_EQ(sm_finquire(99, FD_FELT), 1);
}

// The edit-string inquiries: the text of a field's edit by its ED_ code (key plus 768).
TEST_F(FieldInquiries, EditTextsByCode)
{
    // Three occurrences take field numbers 1 to 3, so the next field is number 4. They share one
    // help edit, which is why asking through any of the occurrences below finds the same text.
    SmWidget *one = widget(1, 2, 1, "one", 3, 5);
    ASSERT_EQ(edit_set_str(one, HELPSCR, "onehelp"), 0);
    widget(4, 6, 1, "two", 1, 5);
    EXPECT_STREQ(sm_edit_inquire(1, 768 + HELPSCR), "onehelp");
    EXPECT_STREQ(sm_o_edit_inquire(1, 2, 768 + HELPSCR), "onehelp");
    EXPECT_STREQ(sm_n_edit_inquire("one", 768 + NAMED), "one");
    EXPECT_STREQ(sm_e_edit_inquire("one", 3, 768 + HELPSCR), "onehelp");
    EXPECT_STREQ(sm_i_edit_inquire("one", 1, 768 + HELPSCR), "onehelp");
    EXPECT_EQ(sm_n_edit_inquire("two", 768 + HELPSCR), nullptr) << "no such edit";
    // 767 lies just below the first code and 828 is key 60; both answer null, as a missing field
    // does.
    EXPECT_EQ(sm_edit_inquire(1, 767), nullptr);
    EXPECT_EQ(sm_edit_inquire(1, 828), nullptr);
    EXPECT_EQ(sm_edit_inquire(99, 768 + HELPSCR), nullptr);
    // With no current screen, the call below can find field 4 only through the screen passed to
    // it.
    sm_cur_screen = nullptr;
    EXPECT_STREQ(sm_screen_edit_inquire(screen, 4, 768 + NAMED), "two");
    EXPECT_EQ(sm_cur_screen, nullptr) << "the screen was current only for the call";
}

} // namespace
