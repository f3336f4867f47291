// Field text: justification on reading and writing, null texts, modified marks and the
// get/put families.
#include "screen_test_support.h"

#include "screen/arrays/array_scroll.h"
#include "manager/term/term_attrs.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/rules/rules.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Checks how text enters and leaves a field: trimming and padding by justification, null texts,
// the modified and validated marks, cursor placement and date checks. Tests create fields with
// field() or widget(), often load the raw bytes with memcpy to skip the put path, then call the
// get/put functions and compare bytes, marks or cursor. Table-driven tests make a new field for
// each row, so no row inherits another's marks. The current element belongs to the shared screen,
// so tests that set it clear it again at the end.
struct FieldText : ScreenFixture {
    void SetUp() override
    {
        ScreenFixture::SetUp();
        sm_cur_screen = screen;
    }
    // The number n is what the tests later pass to sm_putfield and sm_getfield. Bit 0x40 of
    // bits[2] makes the field right-justified.
    SmWidget *field(int n, const char *name, int length, int type = 0, bool right = false)
    {
        SmWidget *made = widget(n, n, 1, name, 1, length, type);
        if (right)
            made->first->bits[2] |= 0x40;
        return made;
    }
    // Returns the full stored width, padding included, so that expectations can show where the
    // blanks are.
    static std::string data(SmWidget *w) { return std::string(w->first->data, w->length); }
};

TEST_F(FieldText, ReadingTrimsByJustification)
{
    // Only the padding side is trimmed: "  ab  " reads as "  ab" when left-justified and as "ab  "
    // when right-justified. A push button is centred, so it loses the blanks on both sides.
    struct Row {
        const char *stored;
        bool right;
        int type;
        const char *read;
    } rows[] = {
        {"ab    ", false, 0, "ab"},
        {"    ab", true, 0, "ab"},
        {"  ab  ", false, 0, "  ab"},
        {"  ab  ", true, 0, "ab  "},
        {"  ab  ", false, WT_PUSH_BUTTON, "ab"},
        {"      ", false, 0, ""},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = field(n, nullptr, 6, row.type, row.right);
        std::memcpy(w->first->data, row.stored, 6);
        char buffer[8];
        // The return value is the length after trimming, so an all-blank field gives 0, while a
        // field that does not exist gives -1.
        EXPECT_EQ(sm_getfield(buffer, n), static_cast<int>(std::strlen(row.read))) << row.stored;
        EXPECT_STREQ(buffer, row.read);
        EXPECT_STREQ(sm_fptr(n), row.read);
        ++n;
    }
    char buffer[8];
    EXPECT_EQ(sm_getfield(buffer, 99), -1);
    EXPECT_EQ(sm_n_fptr("nothing"), nullptr);
}

TEST_F(FieldText, WritingPadsJustifiesAndCentres)
{
    // Centring "abc" in 7 columns leaves 4 spare, two on each side. When the spare count is odd,
    // the extra blank goes on the right. Text that is too long loses its tail.
    struct Row {
        int length, type;
        bool right;
        const char *text, *stored;
    } rows[] = {
        {5, 0, true, "abc", "  abc"},
        {5, 0, false, "abc", "abc  "},
        {7, WT_PUSH_BUTTON, false, "abc", "  abc  "},
        {6, WT_PUSH_BUTTON, false, " abc ", " abc  "},
        {3, 0, false, "abcdef", "abc"},
        {4, 0, true, "wxyz", "wxyz"},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = field(n, nullptr, row.length, row.type, row.right);
        EXPECT_EQ(sm_putfield(n, row.text), 0);
        EXPECT_EQ(data(w), row.stored) << row.text;
        ++n;
    }
    EXPECT_EQ(sm_putfield(99, "x"), -1);
}

TEST_F(FieldText, ModifiedMarkOnlyWhenTheTextChanges)
{
    SmWidget *w = field(1, "city", 8);
    ASSERT_EQ(sm_n_putfield("city", "Oslo"), 0);
    EXPECT_TRUE(w->first->bits[0] & ATTR_MDT);
    // Plain assignment drops the modified mark from the first write, so a mark set by the repeated
    // write would show.
    w->first->bits[0] = ATTR_VALIDED;
    EXPECT_EQ(sm_n_putfield("city", "Oslo"), 0);
    EXPECT_EQ(w->first->bits[0], ATTR_VALIDED); // same text: marks unchanged
    EXPECT_EQ(sm_n_putfield("city", "Bergen"), 0);
    EXPECT_TRUE(w->first->bits[0] & ATTR_MDT);
    // A real change also withdraws the validated mark, since the old check no longer covers the
    // new text.
    EXPECT_FALSE(w->first->bits[0] & ATTR_VALIDED);
    EXPECT_TRUE(screen->flags & SCR_WIDGETS_MARKED);
}

// A hidden field may show other characters than its text, so even the same text written again
// is announced and redrawn; a visible one is left alone. Only a real change marks it modified.
TEST_F(FieldText, SameTextRedrawsOnlyAHiddenField)
{
    struct Row {
        const char *what;
        bool hidden;
        const char *text;
        bool redrawn, modified;
    } rows[] = {
        {"visible, same text", false, "pin", false, false},
        {"hidden, same text", true, "pin", true, false},
        {"visible, new text", false, "pan", true, true},
        {"hidden, new text", true, "pan", true, true},
    };
    int n = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SmWidget *w = field(n, nullptr, 5);
        // Stored with its padding, so writing "pin" must compare equal after it is padded to five
        // columns.
        std::memcpy(w->first->data, "pin  ", 5);
        if (row.hidden)
            w->first->attr |= SM_ATTR_BLANK;
        w->first->bits[0] = ATTR_VALIDED;
        w->first->bits[3] = 0;
        // The flag belongs to the screen, not the field, so a previous row may have left it set.
        screen->flags &= ~SCR_WIDGETS_MARKED;
        {
            // A recorder per row, limited to this block, so that notices from one write are not
            // counted for another.
            ControlRecorder recorder;
            EXPECT_EQ(sm_putfield(n, row.text), 0);
            EXPECT_EQ(recorder.told(PI_CTL_FIELD_CHANGED), row.redrawn);
        }
        // Bit 0x10 of bits[3] is the element's own redraw mark; the screen flag must agree with
        // it.
        EXPECT_EQ((w->first->bits[3] & 0x10) != 0, row.redrawn);
        EXPECT_EQ((screen->flags & SCR_WIDGETS_MARKED) != 0, row.redrawn);
        EXPECT_EQ((w->first->bits[0] & ATTR_MDT) != 0, row.modified);
        EXPECT_EQ((w->first->bits[0] & ATTR_VALIDED) != 0, !row.modified);
        EXPECT_EQ(data(w), std::string(row.text) + "  ");
        ++n;
    }
}

TEST_F(FieldText, EmptyTextWritesTheNullText)
{
    // The first letter of the edit chooses repetition: "n---" is written once and padded with
    // blanks, while "y-+" repeats over the five columns as "-+-+-".
    struct Row {
        const char *edit;
        const char *stored;
    } rows[] = {
        {"n---", "---  "},
        {"y-", "-----"},
        {"y-+", "-+-+-"},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = field(n, nullptr, 5);
        ASSERT_EQ(edit_set_str(w, NULLFLD, row.edit), 0);
        std::memcpy(w->first->data, "hello", 5);
        EXPECT_EQ(sm_putfield(n, ""), 0);
        EXPECT_EQ(data(w), row.stored) << row.edit;
        ++n;
    }
    SmWidget *plain = field(n, nullptr, 5, 0);
    plain->first->bits[0] = CLASS_DIGIT;
    std::memcpy(plain->first->data, "12-34", 5);
    // A null pointer counts as empty text. The digits are blanked and the dash stays in place.
    EXPECT_EQ(sm_putfield(n, nullptr), 0);
    EXPECT_EQ(data(plain), "  -  "); // punctuation of a digit field is kept
}

TEST_F(FieldText, EmptyTextInADateTimeFieldWritesNowAsValidated)
{
    SmWidget *w = field(1, nullptr, 6);
    ASSERT_EQ(edit_set_str(w, SDATETIME, "n%4y"), 0);
    std::memcpy(w->first->data, "hello ", 6);
    std::time_t now = std::time(nullptr);
    // tm_year counts from 1900. The four digits fill a six-column field, hence the two blanks
    // expected below.
    const std::string year = std::to_string(std::localtime(&now)->tm_year + 1900);
    EXPECT_EQ(sm_putfield(1, ""), 0);
    EXPECT_EQ(data(w), year + "  ");
    // The generated text is marked both validated and modified, unlike ordinary new text, which
    // loses the validated mark.
    EXPECT_TRUE(w->first->bits[0] & 0x20) << "N_VALIDED";
    EXPECT_TRUE(w->first->bits[0] & 0x40) << "N_MDT";
}

// Clearing from the cursor keeps what lies before it; in a masked field the cursor's column
// counts the mask's literals, the data does not.
TEST_F(FieldText, ClearingFromTheCursor)
{
    EXPECT_EQ(field_clear_from_cursor(0), -1) << "no current field";
    // From column 0 a plain field loses its dash as well, but a masked one keeps it as "  -  ".
    // Starting on the literal gives the same result as starting just after it. Mode -1 returns 0
    // and leaves the data alone.
    struct Row {
        const char *what;
        bool masked;
        int column, mode;
        const char *stored;
        int result; // 1 changed, 0 computed only
    } rows[] = {
        {"plain, mid-field", false, 3, 0, "12-  ", 1},
        {"plain, at the start", false, 0, 0, "     ", 1},
        {"masked, after the literal", true, 3, 0, "12-  ", 1},
        {"masked, on the literal", true, 2, 0, "12-  ", 1},
        {"masked, at the start", true, 0, 0, "  -  ", 1},
        {"compute only", true, 3, -1, "12-34", 0},
    };
    int n = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SmWidget *w = field(n, nullptr, 5);
        if (row.masked) {
            // The literals are split because a hex escape takes in every hex digit that follows:
            // "\x019" would be one character, not two.
            ASSERT_EQ(edit_set_str(w, EDITMASK, "\x01" "9" "\x01" "9" "\x02" "-" "\x01" "9" "\x01" "9"), 0);
            w->first->bits[0] = CLASS_EDMASK;
        }
        std::memcpy(w->first->data, "12-34", 5);
        // The function takes no field argument; it works on the screen's current element and its
        // widget's cursor offset, so both must be set first.
        screen->current_element = w->first;
        w->cursor_offset = static_cast<short>(row.column);
        EXPECT_EQ(field_clear_from_cursor(row.mode), row.result);
        EXPECT_EQ(data(w), row.stored);
        ++n;
    }
    screen->current_element = nullptr;
}

// Emptying the field under the cursor puts the cursor back where entering the field puts it:
// the start, or the end of a right-justified field. Other fields leave the cursor alone.
TEST_F(FieldText, EmptyingTheCurrentFieldResetsTheCursor)
{
    // The end of a right-justified field is its last column, offset 5 for a width of 6.
    struct Row {
        const char *what;
        bool right, current;
        int offset;
    } rows[] = {
        {"current, left-justified", false, true, 0},
        {"current, right-justified", true, true, 5},
        {"not current", false, false, 3},
    };
    int n = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SmWidget *w = field(n, nullptr, 6, 0, row.right);
        std::memcpy(w->first->data, "abcdef", 6);
        // A second field gives the "not current" row somewhere else for the cursor to be. Each row
        // therefore uses two field numbers, which is why n advances by 2.
        SmWidget *other = field(n + 1, nullptr, 6);
        screen->current_element = row.current ? w->first : other->first;
        // Offset 3 differs from both reset positions, so a cursor that was not moved can be told
        // from one that was.
        w->cursor_offset = 3;
        EXPECT_EQ(sm_putfield(n, ""), 0);
        EXPECT_EQ(data(w), "      ");
        EXPECT_EQ(w->cursor_offset, row.offset);
        if (row.current) {
            // The screen's cursor column must follow the offset, not just the widget's own record.
            EXPECT_EQ(screen->cursor_col, w->first->col + row.offset);
        }
        n += 2;
    }
    screen->current_element = nullptr;
}

TEST_F(FieldText, ArraysAndVariables)
{
    SmWidget *w = widget(1, 1, 1, "qty", 3, 4);
    // Three ways to address one array: name and occurrence, name and element, field number and
    // occurrence. Each writes a different digit, so a write to the wrong place shows.
    EXPECT_EQ(sm_i_putfield("qty", 2, "7"), 0);
    EXPECT_EQ(sm_e_putfield("qty", 3, "8"), 0);
    EXPECT_EQ(sm_o_putfield(1, 1, "6"), 0);
    EXPECT_EQ(std::string(w->first[1].data, 4), "7   ");
    EXPECT_STREQ(sm_i_fptr("qty", 3), "8");
    EXPECT_STREQ(sm_n_fptr("qty[2]"), "7");
    EXPECT_EQ(sm_i_putfield("qty", 4, "9"), -1);

    EXPECT_STREQ(sm_n_fptr("@SM_SHORT_MAX"), "32767");
    EXPECT_EQ(sm_n_putfield("@SM_INT_MAX", "123456789012345"), 0);
    // The variable holds ten characters, so the fifteen digits are cut to the first ten. A shorter
    // text then reads back as "12", with nothing left of the longer one.
    EXPECT_STREQ(sm_n_fptr("@SM_INT_MAX"), "1234567890");
    EXPECT_EQ(sm_n_putfield("@SM_INT_MAX", "12"), 0);
    EXPECT_STREQ(sm_n_fptr("@SM_INT_MAX"), "12");
    // Restores the built-in values overwritten above, because the variables outlive this test's
    // screen.
    at_var_reset();
}

TEST_F(FieldText, CurrentFieldNumber)
{
    EXPECT_EQ(sm_getcurno(), 0);
    SmWidget *w = field(1, nullptr, 4);
    screen->current_element = w->first;
    EXPECT_EQ(sm_getcurno(), 1);
    screen->current_element = nullptr;
}

} // namespace

namespace {

TEST_F(FieldText, DateFieldCheckNormalisesOrRefuses)
{
    SmWidget *w = field(1, nullptr, 10);
    char normalised[257];
    int message = 0;
    // The expected text comes from the text checker itself, so the test only requires that the
    // field check stores that same form.
    ASSERT_EQ(sm_date_text_check("%0m/%0d/%4y", "1/2/2026", 0, normalised, &message), 0);
    EXPECT_EQ(sm_date_field_check("1/2/2026", 1, 0, "%0m/%0d/%4y"), 0);
    EXPECT_EQ(std::string(w->first->data, 10), normalised);
    // Text that cannot be read as a date gives -1; text in the right shape with an impossible
    // month and day gives -2.
    EXPECT_EQ(sm_date_field_check("abc", 1, 0, "%0m/%0d/%4y"), -1);
    EXPECT_EQ(sm_date_field_check("13/45/2026", 1, 0, "%0m/%0d/%4y"), -2);
    // A refusal makes the field current so the user can correct it, and the last good text stays
    // stored.
    EXPECT_EQ(screen->current_element, w->first);
    EXPECT_EQ(std::string(w->first->data, 10), normalised);
    EXPECT_EQ(sm_date_field_check("1/2/2026", 9, 0, "%0m/%0d/%4y"), -1);
    screen->current_element = nullptr;
}

// A bad date in an occurrence that is scrolled out of view brings it into view with the cursor.
TEST_F(FieldText, DateFieldCheckShowsAnOccurrenceOutOfView)
{
    // Two elements on screen share ten occurrences, so occurrence 6 starts out of view and must be
    // scrolled in before the cursor can reach it.
    SmWidget *w = widget(1, 3, 5, nullptr, 2, 10);
    ASSERT_EQ(sm_scroll_store_init(widget_scroll_record(w, 10)), 0);
    EXPECT_EQ(sm_date_field_check("13/45/2026", 1, 6, "%0m/%0d/%4y"), -2);
    EXPECT_EQ(sm_occur_no(), 6);
    ASSERT_NE(screen->current_element, nullptr);
    EXPECT_EQ(screen->cursor_row, screen->current_element->row);
    char normalised[257];
    int message = 0;
    ASSERT_EQ(sm_date_text_check("%0m/%0d/%4y", "1/2/2026", 0, normalised, &message), 0);
    // A good date for occurrence 7 is stored in its normalised form and read back by occurrence
    // number.
    EXPECT_EQ(sm_date_field_check("1/2/2026", 1, 7, "%0m/%0d/%4y"), 0);
    EXPECT_STREQ(sm_o_fptr(1, 7), normalised);
    screen->current_element = nullptr;
}

} // namespace
