// Edit masks, character masks and the check of typed characters.
#include "rules_support.h"

#include "screen/arrays/array_scroll.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"

#include <chrono>

namespace {

// "(999) 999-9999": literal, three digits, literal, literal blank, three digits, hyphen, four.
std::string telephone_mask()
{
    std::string mask;
    auto literal = [&](char c) { mask += '\x02'; mask += c; };
    auto digits = [&](int n) { for (int i = 0; i < n; i++) { mask += '\x01'; mask += '9'; } };
    literal('(');
    digits(3);
    literal(')');
    literal(' ');
    digits(3);
    literal('-');
    digits(4);
    return mask;
}

struct Masks : RulesFixture {
    SmWidget *masked(int n, const char *name, int length, const std::string &mask, bool right = false)
    {
        SmWidget *w = field(n, name, length);
        EXPECT_EQ(edit_set_str(w, EDITMASK, mask.c_str()), 0);
        set_class(w, 7);
        if (right)
            w->first->bits[2] |= 0x40;
        return w;
    }
    int type_at(int field_no, int column, int c)
    {
        SmElement *e = screen->elements[field_no - 1];
        screen->current_element = e;
        screen->cursor_col = static_cast<unsigned char>(e->col + column);
        return field_type_char(c, 0);
    }
};

TEST_F(Masks, ApplyAndStripTheTelephoneMask)
{
    const std::string mask = telephone_mask();
    char display[17] = {}, data[17] = {};
    mask_apply(mask.c_str(), "5551234567", display, 14, 0);
    EXPECT_EQ(std::string(display, 14), "(555) 123-4567");
    mask_strip(mask.c_str(), display, data, 14, 0);
    EXPECT_EQ(std::string(data, 14), "5551234567    ");
    // A right-justified field pairs the last mask position with the last data character.
    mask_apply(mask.c_str(), "    5551234567", display, 16, 1);
    EXPECT_EQ(std::string(display, 16), "  (555) 123-4567");
    mask_apply(mask.c_str(), "      1234", display, 14, 1);
    EXPECT_EQ(std::string(display, 14), "(   )    -1234");
    EXPECT_EQ(mask_position_count(mask.c_str()), 14);
}

TEST_F(Masks, CursorColumnsAndDataPositions)
{
    SmWidget *w = masked(1, "phone", 14, telephone_mask());
    struct Row {
        int column, data_position;
    } rows[] = {{0, 0}, {1, 0}, {4, 3}, {5, 3}, {6, 3}, {7, 4}, {14, 10}, {20, 10}};
    for (const Row &row : rows)
        EXPECT_EQ(mask_data_pos(w->first, row.column), row.data_position) << row.column;
    EXPECT_EQ(mask_cursor_pos(w->first, 3), 6);
    EXPECT_EQ(mask_cursor_pos(w->first, 0), 1);
    EXPECT_EQ(mask_literal_count(w->first, 6), 3);
    EXPECT_EQ(element_char_ok(w->first, 0), -1);
    EXPECT_EQ(element_char_ok(w->first, 1), 0);
}

TEST_F(Masks, TypedCharactersByClassAndMask)
{
    masked(1, "phone", 14, telephone_mask());
    SmWidget *digits = field(2, "digits", 5);
    set_class(digits, 1);
    SmWidget *letters = field(3, "letters", 5);
    set_class(letters, 3);
    SmWidget *yes_no = field(4, "yn", 1);
    set_class(yes_no, 2);
    yes_no->first->bits[1] |= 0x02; // upper case
    SmWidget *number = field(5, "number", 8);
    set_class(number, 4);
    sm_option(CHAR_VAL_OPT, 1);
    struct Row {
        int field, column, typed, stored, message;
    } rows[] = {
        {1, 1, '5', '5', 0},
        {1, 1, 'a', 0, SM_DIG_ERR},
        {1, 4, '5', 0, SM_POSN_ERR}, // the literal ")"
        {2, 0, '7', '7', 0},
        {2, 2, '7', 0, SM_POSN_ERR}, // blanks before the cursor
        {2, 0, 'x', 0, SM_DIG_ERR},
        {3, 0, 'q', 'q', 0},
        {3, 0, '4', 0, SM_LET_ERR},
        {4, 0, 'y', 'Y', 0},
        {4, 0, ' ', 'N', 0},
        {4, 0, 'q', 0, SM_YN_ERR},
        {5, 0, '-', '-', 0},
        {5, 0, '#', 0, SM_NUM_ERR},
    };
    for (const Row &row : rows) {
        messages.clear();
        EXPECT_EQ(type_at(row.field, row.column, row.typed), row.stored) << row.field << " " << row.column;
        EXPECT_EQ(messages, row.message ? std::vector<int>{row.message} : std::vector<int>{})
            << row.field << " " << row.column;
    }
    // Without CHAR_VAL_OPT a refused character is dropped silently.
    sm_option(CHAR_VAL_OPT, 0);
    messages.clear();
    EXPECT_EQ(type_at(3, 0, '4'), 0);
    EXPECT_TRUE(messages.empty());
}

// Each kind of mask position, a literal, and display positions beyond a mask shorter than its
// field; a right-justified field places the mask against its right end.
TEST_F(Masks, TypedCharactersByMaskKindAndBeyondTheMask)
{
    const std::string mask = std::string("\x01" "A" "\x01" "X" "\x01" "9" "\x02" "-" "\x01" "?");
    masked(1, "left", 7, mask);
    masked(2, "right", 7, mask, true);
    sm_option(CHAR_VAL_OPT, 1);
    struct Row {
        int field, column, typed, stored, message;
    } rows[] = {
        {1, 0, '5', '5', 0},          {1, 0, '#', 0, SM_ANUM_ERR}, {1, 1, 'q', 'q', 0},
        {1, 1, '5', 0, SM_LET_ERR},   {1, 2, '5', '5', 0},         {1, 2, 'q', 0, SM_DIG_ERR},
        {1, 3, '5', 0, SM_POSN_ERR},  {1, 4, '#', '#', 0},         {1, 5, 'a', 0, SM_POSN_ERR},
        {1, 6, '1', 0, SM_POSN_ERR},  {2, 0, 'a', 0, SM_POSN_ERR}, {2, 1, '1', 0, SM_POSN_ERR},
        {2, 2, '#', 0, SM_ANUM_ERR},  {2, 3, 'q', 'q', 0},         {2, 5, '-', 0, SM_POSN_ERR},
        {2, 6, '#', '#', 0},
    };
    for (const Row &row : rows) {
        messages.clear();
        EXPECT_EQ(type_at(row.field, row.column, row.typed), row.stored) << row.field << " " << row.column;
        EXPECT_EQ(messages, row.message ? std::vector<int>{row.message} : std::vector<int>{})
            << row.field << " " << row.column;
    }
    // Data positions counted from the right end of a right-justified field.
    EXPECT_EQ(mask_cursor_pos(screen->elements[1], 3), 2);
    EXPECT_EQ(mask_cursor_pos(screen->elements[1], 6), 6);
    EXPECT_EQ(element_char_ok(screen->elements[1], 1), -1);
    EXPECT_EQ(element_char_ok(screen->elements[1], 6), 0);
}

// When the presentation layer replaces several selected characters with the one typed, a
// right-justified field moves the characters before the cursor right over the replaced ones:
// "12 345" with "2 " replaced by 9 reads " 19345", whose digits have no blank after the cursor.
TEST_F(Masks, ReplacedCharactersCloseUpARightJustifiedField)
{
    SmWidget *w = field(1, "digits", 6);
    set_class(w, 1);
    w->first->bits[2] |= 0x40;
    put(w, 0, "12 345");
    sm_option(CHAR_VAL_OPT, 1);
    static int replaced;
    pi_set_control_hook([](int request, long, void *) { return request == 0x0A01 ? replaced : 0; });
    struct Row {
        int count, stored, message;
    } rows[] = {{2, '9', 0}, {0, 0, SM_POSN_ERR}};
    for (const Row &row : rows) {
        replaced = row.count;
        messages.clear();
        EXPECT_EQ(type_at(1, 1, '9'), row.stored) << row.count;
        EXPECT_EQ(messages, row.message ? std::vector<int>{row.message} : std::vector<int>{}) << row.count;
    }
}

TEST_F(Masks, CharacterMaskWhileTypingAndComplete)
{
    SmWidget *w = field(1, "code", 6);
    character_mask(w, CCMASK, "[A-Z][0-9]");
    set_class(w, 6);
    int length = 0;
    const unsigned char *mask = edit_find_sub(w->head.ext, CCMASK, -1, &length);
    ASSERT_NE(mask, nullptr);
    struct Row {
        const char *text;
        int mode, result, message, column;
    } rows[] = {
        {"B", 0, 0, 0, -1},
        {"B1", 0, 0, 0, -1},
        {"7", 0, -1, 0, -1},
        {"B1", 2, 0, 0, -1},
        {"B12", 2, -1, SM_RX3, 2},
    };
    for (const Row &row : rows) {
        messages.clear();
        screen->current_element = nullptr;
        EXPECT_EQ(cmask_check(1, row.text, mask, length, row.mode, 0), row.result) << row.text;
        EXPECT_EQ(messages, row.message ? std::vector<int>{row.message} : std::vector<int>{}) << row.text;
        if (row.column >= 0) {
            EXPECT_EQ(screen->current_element, w->first);
            EXPECT_EQ(screen->cursor_col, w->first->col + row.column) << row.text;
        }
    }
    SmWidget *star = field(2, "star", 6);
    character_mask(star, FLDCMASK, "[A-Z][0-9]*");
    mask = edit_find_sub(star->head.ext, FLDCMASK, -1, &length);
    messages.clear();
    EXPECT_EQ(cmask_check(2, "B1X", mask, length, 1, 0), -1);
    EXPECT_EQ(messages, std::vector<int>{SM_RX1});
    EXPECT_EQ(screen->cursor_col, star->first->col + 2); // on the X
    SmWidget *two = field(3, "two", 6);
    character_mask(two, FLDCMASK, "[A-Z][A-Z][0-9]");
    mask = edit_find_sub(two->head.ext, FLDCMASK, -1, &length);
    messages.clear();
    EXPECT_EQ(cmask_check(3, "AB", mask, length, 1, 0), -1);
    EXPECT_EQ(messages, std::vector<int>{SM_RX2});
    EXPECT_EQ(screen->cursor_col, two->first->col + 2); // just after the text
}

TEST_F(Masks, TypingIntoACharacterMaskField)
{
    SmWidget *w = field(1, "code", 6);
    character_mask(w, CCMASK, "[A-Z][0-9]");
    set_class(w, 6);
    sm_option(CHAR_VAL_OPT, 1);
    EXPECT_EQ(type_at(1, 0, 'B'), 'B');
    put(w, 0, "B");
    EXPECT_EQ(type_at(1, 1, '4'), '4');
    messages.clear();
    EXPECT_EQ(type_at(1, 1, 'x'), 0);
    EXPECT_EQ(messages, std::vector<int>{SM_REXP_ERR});
}

// A designer's mask of many stars over a full field must answer at once, not after trying
// every way of splitting the text among the stars.
TEST_F(Masks, ManyStarsOverALongTextAnswerQuickly)
{
    SmWidget *w = field(1, "long", 255);
    character_mask(w, FLDCMASK, "a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
    int length = 0;
    const unsigned char *mask = edit_find_sub(w->head.ext, FLDCMASK, -1, &length);
    std::string text(254, 'a');
    text += 'c';
    int stop = 0;
    EXPECT_EQ(cmask_match(text.c_str(), mask, length, &stop, 1), 1);
    EXPECT_EQ(stop, 255);
    text.back() = 'b';
    EXPECT_EQ(cmask_match(text.c_str(), mask, length, &stop, 1), 0);

    // Repeated copies of a group cannot be remembered by position; their work is capped and a
    // search that runs out is refused instead of hanging the screen.
    SmWidget *copies = field(2, "copies", 255);
    character_mask(copies, FLDCMASK, "\\(a*\\)\\1*\\1*\\1*\\1*\\1*\\1*b");
    mask = edit_find_sub(copies->head.ext, FLDCMASK, -1, &length);
    text.back() = 'c';
    int result = cmask_match(text.c_str(), mask, length, &stop, 1);
    EXPECT_GE(result, 1);
    EXPECT_LE(result, 3);
}

TEST_F(Masks, FilledAndDataChecks)
{
    masked(1, "phone", 14, telephone_mask());
    FieldRef ref;
    fref_init(&ref);
    ASSERT_NE(fref_make(&ref, nullptr, 1, 0, 0, FREF_READ), nullptr);
    char data[] = "5551234567    ";
    char *own = ref.data;
    ref.data = data;
    EXPECT_EQ(mask_data_check(&ref), 0);
    data[3] = 'x';
    EXPECT_EQ(mask_data_check(&ref), -1);
    data[3] = '1';
    data[11] = '9'; // beyond the last data position
    EXPECT_EQ(mask_data_check(&ref), -1);
    std::memcpy(data, "5551234567    ", 14);
    EXPECT_EQ(fref_filled(&ref), 1);
    std::memcpy(data, "55512345      ", 14);
    EXPECT_EQ(fref_filled(&ref), 0);
    ref.data = own;
    fref_release(&ref, 0);
}

// For screens of the older runtime a blank occurrence, or one holding its null value, counts
// as blank when it is drawn and entered; otherwise nothing does.
TEST_F(Masks, BlankOccurrencesForCompatibility)
{
    SmWidget *w = field(1, "f", 5);
    struct Row {
        const char *text;
        int reason, compatible, blank;
    } rows[] = {
        {"", 0, 1, 1}, {"", 9, 1, 1}, {"ab", 0, 1, 0}, {"", 1, 1, 0}, {"", 0, 0, 0},
    };
    for (const Row &row : rows) {
        put(w, 0, row.text);
        sm_option(QEL5_COMPATIBLE, row.compatible);
        EXPECT_EQ(occ_is_blank(1, 0, row.reason), row.blank) << row.text << " " << row.reason;
    }
    sm_option(QEL5_COMPATIBLE, 1);
    screen->flags |= 0x1000;
    EXPECT_EQ(occ_is_blank(1, 0, 0), 0) << "a screen that asks for the newer rule";
    screen->flags &= ~0x1000u;
}

// References and the scrolling store hold a masked field's data characters; the element shows
// them merged with the literals, also when an occurrence is loaded from the store.
TEST_F(Masks, ReferencesHoldTheDataAndTheElementShowsTheLiterals)
{
    SmWidget *w = masked(1, "phone", 14, telephone_mask());
    char buffer[32];
    EXPECT_EQ(sm_n_putfield("phone", "5551234567"), 0);
    EXPECT_EQ(data(w), "(555) 123-4567");
    EXPECT_EQ(sm_n_getfield(buffer, "phone"), 10);
    EXPECT_STREQ(buffer, "5551234567");
    EXPECT_EQ(sm_n_putfield("phone", "555"), 0);
    EXPECT_EQ(data(w), "(555)    -    ");
    EXPECT_EQ(sm_n_putfield("phone", ""), 0);
    EXPECT_EQ(data(w), "(   )    -    ");
    EXPECT_EQ(sm_n_getfield(buffer, "phone"), 0);
    // What was typed into the element reads as its data.
    put(w, 0, "(123) 456-7890");
    EXPECT_EQ(sm_n_getfield(buffer, "phone"), 10);
    EXPECT_STREQ(buffer, "1234567890");
}

TEST_F(Masks, OccurrencesLoadedFromTheStoreShowTheMask)
{
    SmWidget *w = field(1, "phone", 14, 2);
    ASSERT_EQ(edit_set_str(w, EDITMASK, telephone_mask().c_str()), 0);
    set_class(w, 7);
    ScrollRecord *scroll = widget_scroll_record(w, 6);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    auto occurrence = [](int k) {
        char buffer[32] = "";
        sm_i_getfield(buffer, "phone", k);
        return std::string(buffer);
    };

    EXPECT_EQ(sm_i_putfield("phone", 4, "5551234567"), 0); // off screen: into the store
    EXPECT_EQ(sm_array_scroll(1, 3, -1), 0);
    EXPECT_EQ(data(w, 0), "(   )    -    "); // an occurrence holding nothing shows the literals
    EXPECT_EQ(data(w, 1), "(555) 123-4567");
    EXPECT_EQ(occurrence(4), "5551234567");
    EXPECT_EQ(sm_i_putfield("phone", 3, "5550001111"), 0); // shown
    EXPECT_EQ(data(w, 0), "(555) 000-1111");

    EXPECT_EQ(sm_array_scroll(1, 1, -1), 0);
    put(w, 0, "(123) 456-7890"); // typed into occurrence 1
    EXPECT_EQ(data(w, 1), "(   )    -    ");
    EXPECT_EQ(occurrence(3), "5550001111"); // from the store
    EXPECT_EQ(sm_array_scroll(1, 3, -1), 0); // occurrence 1 is saved as its data
    EXPECT_EQ(occurrence(1), "1234567890");
    EXPECT_EQ(data(w, 0), "(555) 000-1111");
    // Occurrences showing only the literals hold no data.
    EXPECT_EQ(sm_i_putfield("phone", 4, ""), 0);
    EXPECT_EQ(sm_n_num_occurs("phone"), 3);
}

} // namespace
