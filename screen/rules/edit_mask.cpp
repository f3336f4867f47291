// Edit masks, character masks and the check of each typed character.
//
// An edit mask (EDITMASK edit) is a string of two-byte pairs, one per display position: a
// flag byte (0x01 a data position) and either the literal shown there or the kind of character
// allowed ('9' digit, 'A' letter or digit, 'X' letter, anything else any character). A field's
// data is its data characters only; the display merges them with the literals. Right-justified
// fields pair positions and data characters from the right end. Display positions beyond the
// mask hold no data.
//
// A character mask (FLDCMASK, CCMASK) is a compiled regular expression matched by the
// foundation's matcher, whose work is bounded: a mask of many stars over a full field answers
// in polynomial time instead of trying every split of the text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "screen/objects/open_screens.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_regex.h"
#include "vnt/sm_rules.h"

namespace {

// The value lies above the byte range, so no typed character can equal it, and field_type_char can
// take keys and characters through one int argument.
constexpr int kRightArrow = 281;

// Neither helper checks the position, so callers keep it below mask_position_count.
bool is_data(const char *mask, int position) { return (mask[2 * position] & 0x01) != 0; }
char kind_at(const char *mask, int position) { return mask[2 * position + 1]; }

// A blank is not a digit, so kind '9' refuses it here. Callers that let blanks through test for
// the space before calling.
bool fits_kind(char kind, unsigned char c)
{
    switch (kind) {
    case '9': return std::isdigit(c) != 0;
    case 'A': return sm_isalnum(c) != 0;
    case 'X': return sm_isalpha(c) != 0;
    default: return true;
    }
}

bool right_justified(const SmElement *element) { return (element->bits[2] & B2_RTJUST) != 0; }

// The first display column the mask covers: a right-justified field aligns the mask's last
// position with its last column.
int mask_offset(const char *mask, int length, bool right)
{
    int positions = mask_position_count(mask);
    // Four positions in a right-justified field of 10 columns start at column 6. A mask as long as
    // the field or longer starts at column 0 whatever the justification, so its surplus positions
    // are cut from the end.
    return right && positions < length ? length - positions : 0;
}

// The mask position shown at a display column, -1 beyond the mask.
int position_at(const char *mask, int length, bool right, int column)
{
    int positions = mask_position_count(mask);
    int at = column - mask_offset(mask, length, right);
    // With four right-justified positions in 10 columns, column 5 gives -1, column 6 gives
    // position 0 and column 9 gives position 3.
    return at >= 0 && at < positions && at < length ? at : -1;
}

void show_refusal(int message)
{
    // The option silences only the message. The character stays refused, because field_type_char
    // returns 0 either way.
    if (sm_option(CHAR_VAL_OPT, SM_OPTION_QUERY) == 1)
        sm_fquiet_err(message, nullptr);
}

// Whether an N_NUMERIC text still reads as a number with the field's amount format.
bool number_shaped(const std::string &text, const unsigned char *amount, bool right)
{
    unsigned char fill = amount && amount[AMT_FILL] ? amount[AMT_FILL] : ' ';
    unsigned char separator = amount ? amount[AMT_SEPARATOR] : 0;
    unsigned char point = static_cast<unsigned char>(amt_decimal_char(amount));
    // The length is capped at six bytes because a currency string that fills its place need not
    // end in a null.
    std::string currency = amount ? std::string(reinterpret_cast<const char *>(amount + AMT_CURRENCY),
                                                strnlen(reinterpret_cast<const char *>(amount + AMT_CURRENCY), 6))
                                  : std::string();
    // The index i only moves forward over each optional part in turn: fill, currency, sign,
    // digits, currency, decimal point, digits, currency, fill. Text left over at the end means a
    // bad shape. Each part may be absent, so an all-blank text passes.
    size_t i = 0, n = text.size();
    auto skip_currency = [&]() {
        if (currency.empty() || i + currency.size() > n)
            return;
        for (size_t k = 0; k < currency.size(); k++) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            // A '.' in the currency string also matches a blank in the text, so "kr." accepts "kr
            // ". On a mismatch i stays where it was and the next part is tried there.
            if (c != static_cast<unsigned char>(currency[k]) && !(currency[k] == '.' && c == ' '))
                return;
        }
        i += currency.size();
    };
    auto is_fill = [&](unsigned char c) { return c == ' ' || c == fill; };
    // Fill is accepted only on the side where the field pads: before the number when
    // right-justified, after it otherwise. A left-justified " 12" therefore fails, since the
    // digits are still unread after the blank.
    if (right)
        while (i < n && is_fill(static_cast<unsigned char>(text[i])))
            i++;
    skip_currency();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        i++;
    // Separators may stand anywhere in the whole-number digits, as grouping is not checked here.
    // They are not accepted after the decimal point.
    while (i < n && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                     (separator && static_cast<unsigned char>(text[i]) == separator)))
        i++;
    skip_currency();
    if (i < n && static_cast<unsigned char>(text[i]) == point) {
        i++;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
            i++;
    }
    skip_currency();
    if (!right)
        while (i < n && is_fill(static_cast<unsigned char>(text[i])))
            i++;
    return i == n;
}

} // namespace

// The count relies on strlen, so a flag byte may never be zero: a literal needs a non-zero flag
// with bit 0x01 clear. An odd last byte is ignored, and a null mask has no positions.
int mask_position_count(const char *mask) { return mask ? static_cast<int>(std::strlen(mask)) / 2 : 0; }

// Fills exactly length bytes and adds no terminator. Output must not overlap data, because it is
// blanked before data is read. With the digit mask 99-99 in 8 columns, "123" becomes "12-3" and
// four blanks when left-justified, and four blanks and "1-23" when right-justified.
int mask_apply(const char *mask, const char *data, char *output, int length, int right)
{
    std::memset(output, ' ', static_cast<size_t>(length));
    if (!mask)
        return 0;
    int positions = mask_position_count(mask);
    // Columns outside the shown positions keep the blanks set above, and data characters that find
    // no data position are dropped.
    int shown = positions < length ? positions : length;
    int offset = mask_offset(mask, length, right != 0);
    int data_length = data ? static_cast<int>(strnlen(data, static_cast<size_t>(length))) : 0;
    if (right) {
        int d = data_length - 1;
        for (int i = shown - 1; i >= 0; i--)
            output[offset + i] = is_data(mask, i) ? (d >= 0 ? data[d--] : ' ') : kind_at(mask, i);
    } else {
        int d = 0;
        for (int i = 0; i < shown; i++)
            output[i] = is_data(mask, i) ? (d < data_length ? data[d++] : ' ') : kind_at(mask, i);
    }
    return 0;
}

// Reverses mask_apply. The result is padded to length on the side opposite the justification, so
// applying the mask again pairs the same characters with the same positions.
int mask_strip(const char *mask, const char *display, char *output, int length, int right)
{
    // A negative length would turn into a huge size_t in the memset below.
    if (length <= 0)
        return 0;
    std::memset(output, ' ', static_cast<size_t>(length));
    if (!mask || !display)
        return 0;
    int positions = mask_position_count(mask);
    int shown = positions < length ? positions : length;
    int offset = mask_offset(mask, length, right != 0);
    std::string data;
    for (int i = 0; i < shown; i++) {
        char c = display[offset + i];
        // A literal position is dropped only when it really shows its literal. Unmerged text such
        // as "1234" under 99-99 keeps its '3' at the dash position, so it comes through with no
        // character lost.
        if (is_data(mask, i) || c != kind_at(mask, i))
            data += c;
    }
    int n = static_cast<int>(data.size()) < length ? static_cast<int>(data.size()) : length;
    std::memcpy(output + (right ? length - n : 0), data.data(), static_cast<size_t>(n));
    return 0;
}

// Compares only the literal positions, since data positions may hold anything. Without a mask or a
// display there is nothing to merge, which counts as merged.
int mask_is_merged(const char *mask, const char *display, int length, int right)
{
    if (!mask || !display)
        return 1;
    int positions = mask_position_count(mask);
    int shown = positions < length ? positions : length;
    int offset = mask_offset(mask, length, right != 0);
    for (int i = 0; i < shown; i++)
        if (!is_data(mask, i) && display[offset + i] != kind_at(mask, i))
            return 0;
    return 1;
}

const char *element_edit_mask(const SmElement *element)
{
    // The class decides: an EDITMASK edit on a field of another class is ignored. The null result
    // is what the functions here take as "no mask".
    if (!element || !element->widget || (element->bits[0] & B0_CLASS) != CLASS_EDMASK)
        return nullptr;
    return edit_text_raw(element->widget->head.ext, EDITMASK);
}

// Replaces the reference's text with its data characters. A field without a mask returns 0 and is
// left alone; a failed allocation returns -1 with the reference unchanged.
int fref_strip_mask(FieldRef *ref)
{
    const char *mask = element_edit_mask(fref_element(ref));
    if (!mask || !ref->data)
        return 0;
    auto *data = static_cast<char *>(sm_fmalloc(ref->length + 1));
    if (!data)
        return -1;
    // A second buffer is needed because mask_strip blanks its output before reading the display.
    mask_strip(mask, ref->data, data, ref->length, attrs_right_justified(ref->attrs));
    data[ref->length] = '\0';
    // The old text is freed only after it has been read, and only if the reference owned it. The
    // new buffer is then marked as owned, so the flag must be set together with the pointer.
    if (ref->flags & FREF_OWNS_DATA)
        sm_ffree(ref->data);
    ref->data = data;
    ref->flags |= FREF_OWNS_DATA;
    return 0;
}

int fref_apply_mask(FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    const char *mask = element_edit_mask(element);
    if (!mask || !ref->data)
        return 0;
    auto *display = static_cast<char *>(sm_fmalloc(ref->length + 1));
    if (!display)
        return -1;
    mask_apply(mask, ref->data, display, ref->length, attrs_right_justified(ref->attrs));
    display[ref->length] = '\0';
    // For these kinds of reference the merged text also goes into the element itself. Only length
    // bytes are copied, without the terminator.
    if (fref_kind(ref) <= FREF_SHOWN && !(ref->kind & FREF_DETACHED))
        std::memcpy(element->data, display, ref->length);
    if (ref->flags & FREF_OWNS_DATA)
        sm_ffree(ref->data);
    ref->data = display;
    ref->flags |= FREF_OWNS_DATA;
    return 0;
}

// Expects text with the literals already taken out: it hands out characters one after another to
// the data positions, starting from the justified side. Returns -1 at the first character its
// position does not allow. Blanks pass at any position.
int mask_data_check(const FieldRef *ref)
{
    const char *mask = element_edit_mask(fref_element(ref));
    if (!mask || !ref->data)
        return 0;
    int length = ref->length;
    int positions = mask_position_count(mask);
    int shown = positions < length ? positions : length;
    bool right = attrs_right_justified(ref->attrs);
    int data_length = static_cast<int>(strnlen(ref->data, static_cast<size_t>(length)));
    int taken = 0;
    for (int step = 0; step < shown; step++) {
        int i = right ? shown - 1 - step : step;
        if (!is_data(mask, i))
            continue;
        if (taken >= data_length)
            break;
        unsigned char c = static_cast<unsigned char>(ref->data[right ? data_length - 1 - taken : taken]);
        taken++;
        if (c != ' ' && !fits_kind(kind_at(mask, i), c))
            return -1;
    }
    // Characters left after the last data position must be blank. Under 99-99 the text "12345"
    // uses four characters and fails on the fifth.
    for (int k = taken; k < data_length; k++)
        if (ref->data[right ? data_length - 1 - k : k] != ' ')
            return -1;
    return 0;
}

int mask_literal_count(const SmElement *element, int n)
{
    const char *mask = element_edit_mask(element);
    if (!mask)
        return 0;
    int positions = mask_position_count(mask);
    int count = 0;
    for (int step = 0; step < n && step < positions; step++) {
        // Counting starts at the justified side, as the pairing of data does. For 99-99, n of 2
        // finds no literal and n of 3 finds one.
        int i = right_justified(element) ? positions - 1 - step : step;
        if (!is_data(mask, i))
            count++;
    }
    return count;
}

// Turns a display column into a data position. The element must not be null, since its widget is
// read before the mask is tested. A column outside the field is clamped to 0 or length.
int mask_data_pos(const SmElement *element, int column)
{
    const char *mask = element_edit_mask(element);
    int length = widget_length(element->widget);
    if (column < 0)
        column = 0;
    if (column > length)
        column = length;
    if (!mask)
        return column;
    bool right = right_justified(element);
    int count = 0;
    if (right) {
        // Counts data positions from the column to the right end and subtracts them from length.
        // With 99-99 in 8 columns the mask starts at column 3, so column 6 has two data positions
        // left and gives 6.
        for (int c = column; c < length; c++) {
            int at = position_at(mask, length, true, c);
            if (at >= 0 && is_data(mask, at))
                count++;
        }
        return length - count;
    }
    // Counts the data positions before the column. With 99-99, column 3 follows two digits and the
    // dash, so it gives 2.
    for (int c = 0; c < column; c++) {
        int at = position_at(mask, length, false, c);
        if (at >= 0 && is_data(mask, at))
            count++;
    }
    return count;
}

int element_mask_pos(const SmElement *element, int column)
{
    // Asking for the next column and stepping back gives a literal the data position of the
    // character on its left. In the left-justified case a literal shares the position of the
    // character on its right.
    if (right_justified(element))
        return mask_data_pos(element, column + 1) - 1;
    return mask_data_pos(element, column);
}

bool is_mask_literal(const SmElement *element, int column)
{
    const char *mask = element_edit_mask(element);
    if (!mask)
        return false;
    const int at = position_at(mask, widget_length(element->widget), right_justified(element), column);
    // Columns beyond the mask are not literals, although element_char_ok refuses typing there.
    return at >= 0 && !is_data(mask, at);
}

// Finds the display column of a data position by searching with element_mask_pos. Returns length,
// one past the last column, when no column matches.
int mask_cursor_pos(const SmElement *element, int data_position)
{
    const char *mask = element_edit_mask(element);
    int length = widget_length(element->widget);
    if (!mask)
        return data_position;
    bool right = right_justified(element);
    for (int c = 0; c < length; c++) {
        int at = position_at(mask, length, right, c);
        // The data test is needed because a literal shares its number with a neighbour: under a
        // left-justified 99-99, data position 2 belongs to both the dash at column 2 and the digit
        // at column 3.
        if (at >= 0 && is_data(mask, at) && element_mask_pos(element, c) == data_position)
            return c;
    }
    return length;
}

bool is_punct_char(int c)
{
    auto u = static_cast<unsigned char>(c);
    // The blank is ruled out explicitly because it marks an empty place, which must stay open to
    // typing.
    return u != ' ' && sm_ispunct(u);
}

bool element_class_restricted(const SmElement *element)
{
    int cls = element->bits[0] & B0_CLASS;
    return cls == CLASS_DIGIT || cls == CLASS_ALPHA || cls == CLASS_ALPHNUM;
}

// Returns 0 where a character may be typed and -1 elsewhere, including positions outside the
// field.
int element_char_ok(const SmElement *element, int position)
{
    int length = widget_length(element->widget);
    if (position < 0 || position >= length)
        return -1;
    // In these classes punctuation already in the field acts as a fixed literal: in "12/05"
    // position 2 is refused.
    if (element_class_restricted(element))
        return is_punct_char(element->data[position]) ? -1 : 0;
    if (const char *mask = element_edit_mask(element)) {
        int at = position_at(mask, length, right_justified(element), position);
        return at >= 0 && is_data(mask, at) ? 0 : -1;
    }
    return 0;
}

bool mask_position_takes(const SmElement *element, int position, unsigned char c)
{
    const char *mask = element_edit_mask(element);
    // A blank is accepted at every position, even on a literal or beyond the mask.
    if (!mask || c == ' ')
        return true;
    int at = position_at(mask, widget_length(element->widget), right_justified(element), position);
    return at >= 0 && is_data(mask, at) && fits_kind(kind_at(mask, at), c);
}

// Returns 1 when every data place holds a non-blank character. With a mask, the reference must
// hold stripped data, because places are counted as data characters and not as display columns.
int fref_filled(const FieldRef *ref)
{
    if (!ref || !ref->data)
        return 0;
    int length = ref->length;
    const char *mask = element_edit_mask(fref_element(ref));
    int data_count = length;
    bool right = attrs_right_justified(ref->attrs);
    if (mask) {
        int positions = mask_position_count(mask);
        int shown = positions < length ? positions : length;
        int literals = 0;
        for (int i = 0; i < shown; i++)
            if (!is_data(mask, i))
                literals++;
        // Takes off both the literals and the columns beyond the mask. For 99-99 in 8 columns this
        // is 8 - 1 - 3 = 4. A mask of literals alone leaves nothing to fill and counts as filled.
        data_count = length - literals - (length - shown);
        if (data_count <= 0)
            return 1;
    }
    // Stripped data of a right-justified field sits at the end, so in the same example the check
    // covers places 4 to 7.
    int start = mask && right ? length - data_count : 0;
    for (int i = start; i < start + data_count; i++)
        if (ref->data[i] == ' ' || ref->data[i] == '\0')
            return 0;
    return 1;
}

int occ_is_blank(int field_no, int occurrence, int reason)
{
    if (reason != 0 && reason != 9)
        return 0;
    if (sm_option(QEL5_COMPATIBLE, SM_OPTION_QUERY) != 1 || !sm_cur_screen ||
        (sm_cur_screen->flags & 0x1000))
        return 0;
    FieldRef ref;
    fref_init(&ref);
    // An occurrence that cannot be reached counts as blank.
    if (!fref_make(&ref, nullptr, field_no, 0, occurrence, FREF_READ))
        return 1;
    char text[257];
    int n = fref_get_text(text, &ref);
    int answer = 0;
    int i = 0;
    while (i < n && text[i] == ' ')
        i++;
    // Empty or all-blank text is blank. So is text that, after its leading blanks, equals the
    // field's null text from its second byte on.
    if (i >= n)
        answer = 1;
    else if (const char *null_text = fref_null_text(&ref); null_text && *null_text &&
             std::strcmp(text + i, null_text + 1) == 0)
        answer = 1;
    fref_release(&ref, 0);
    return answer;
}

int cmask_match(const char *text, const unsigned char *mask, int mask_length, int *stop, int whole)
{
    return sm_re_match(mask, mask_length, text ? text : "", stop, whole);
}

// Mode 0 tests text still being typed and stays silent, so it accepts an unfinished beginning. Any
// other mode demands a match of the whole text, and on failure moves the cursor to the offending
// place and shows a message.
int cmask_check(int field_no, const char *text, const unsigned char *mask, int mask_length,
                int mode, int occurrence)
{
    if (!text)
        text = "";
    int length = static_cast<int>(std::strlen(text));
    int stop = 0;
    int result = cmask_match(text, mask, mask_length, &stop, mode != 0);
    if (mode == 0) {
        // stop counts from 1, so a stop beyond the length means the match failed only for want of
        // more characters. For "12", stop 3 is accepted, while stop 2 means the '2' itself does
        // not fit.
        if (result == 0 || result == 2 || (result != 3 && result >= 0 && stop > length))
            return 0;
        return -1;
    }
    if (result == 0)
        return 0;
    // The occurrence is scrolled to before the element is looked up and the cursor is placed on
    // it.
    if (occurrence > 0)
        manager_ascroll(field_no, occurrence);
    int column = stop > 0 ? stop - 1 : 0;
    SmElement *element = sm_cur_screen && field_no >= 1 && field_no <= sm_cur_screen->element_count
                             ? sm_cur_screen->elements[field_no - 1]
                             : nullptr;
    if (element) {
        int field_length = widget_length(element->widget);
        // Right-justified text fills the last columns. With four characters in a field of 10 and
        // stop 2, column 1 becomes 7.
        if (right_justified(element))
            column += field_length - length;
        // Up to here the column counts data characters, so the literals are added last.
        if (element_edit_mask(element))
            column = mask_cursor_pos(element, column);
    }
    rules_goto(field_no, occurrence, column);
    int message = result == 3 ? SM_RX3 : (stop > length ? SM_RX2 : SM_RX1);
    sm_fquiet_err(message, nullptr);
    return -1;
}

// Checks a typed character against a copy of the field's text as it would read afterwards. Returns
// the character to store, possibly changed in case, or 0 when it is refused. The element itself is
// not written here.
int field_type_char(int c, int from_data)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return 0;
    SmWidget *widget = element->widget;
    int length = widget_length(widget);
    std::string text(static_cast<size_t>(length), ' ');
    if (from_data) {
        FieldRef ref;
        fref_init(&ref);
        if (fref_of_element(&ref, element, 0, FREF_READ) && ref.data)
            text.assign(ref.data, strnlen(ref.data, static_cast<size_t>(length)));
        fref_release(&ref, 0);
        // Stored data can be shorter than the field, and the cursor indexing below needs the full
        // length.
        text.resize(static_cast<size_t>(length), ' ');
    } else {
        text.assign(element->data, static_cast<size_t>(length));
    }
    bool right = right_justified(element);
    int cls = element->bits[0] & B0_CLASS;
    int cursor = screen->cursor_col - element->col;
    // The cursor column is relative to the visible part, so the shift offset is added to index the
    // whole text.
    if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT)))
        cursor += shift->offset;
    if (cls == CLASS_YES_NO)
        cursor = right ? length - 1 : 0;
    if (cursor < 0)
        cursor = 0;
    if (cursor >= length)
        cursor = length - 1;

    if (c != kRightArrow) {
        // Case is changed first, so that the checks below and the caller both see the final
        // character.
        if ((element->bits[1] & B1_UPPER) && sm_islower(c))
            c = sm_toupper(c);
        else if ((element->bits[1] & B1_LOWER) && sm_isupper(c))
            c = sm_tolower(c);
        // A blank typed in a yes/no field stands for "no" and takes the field's case.
        if (cls == CLASS_YES_NO && c == ' ') {
            c = static_cast<unsigned char>(sm_no_letters()[0]);
            if (element->bits[1] & B1_UPPER)
                c = sm_toupper(c);
            else if (element->bits[1] & B1_LOWER)
                c = sm_tolower(c);
        }
        int replaced = 0;
        if (!from_data) {
            // The cursor is passed by address, so a value the hook writes there is the one used
            // below. A count above 1 replaces several characters; otherwise insert mode decides.
            if (PiControlHook hook = pi_get_control_hook())
                replaced = hook(PI_CTL_EDIT_QUERY, element->field_no, &cursor);
        }
        if (replaced > 1) {
            if (right) {
                // The characters before the cursor move right over the replaced ones, and the
                // cursor with them, so the typed character lands on the last replaced place.
                int n = std::min(replaced - 1, length - 1 - cursor);
                if (n > 0) {
                    // For "abcdef" with the cursor at 1 and three replaced, n is 2: the text
                    // becomes two blanks and "adef", the cursor moves to 3, and a typed x gives
                    // two blanks and "axef".
                    text = std::string(static_cast<size_t>(n), ' ') + text.substr(0, static_cast<size_t>(cursor)) +
                           text.substr(static_cast<size_t>(cursor + n));
                    cursor += n;
                }
            } else {
                // In the same example the left-justified text becomes "abef" padded with two
                // blanks, and x then overwrites the b.
                text.erase(static_cast<size_t>(cursor) + 1, static_cast<size_t>(replaced - 1));
                text.resize(static_cast<size_t>(length), ' ');
            }
        } else if (sm_inquire(I_INSMODE)) {
            if (right) {
                // Insertion in a right-justified field pushes text to the left: the first
                // character is lost, and those up to the cursor move one place to make room.
                text.erase(0, 1);
                text.insert(static_cast<size_t>(cursor), 1, ' ');
            } else {
                text.insert(static_cast<size_t>(cursor), 1, ' ');
            }
            // In a left-justified field the insertion made the text one longer, and this drops its
            // last character.
            text.resize(static_cast<size_t>(length));
        }
        text[static_cast<size_t>(cursor)] = static_cast<char>(c);
    }

    if (cls == CLASS_FCMASK) {
        int mask_length = 0;
        const unsigned char *mask = edit_find_sub(widget->head.ext, CCMASK, -1, &mask_length);
        if (mask) {
            // Only the text up to the cursor is tested, so characters after it cannot cause a
            // refusal here.
            std::string typed = text.substr(0, static_cast<size_t>(cursor) + 1);
            if (right) {
                size_t lead = 0;
                // Leading blanks are padding and not part of the match. At least one character is
                // kept, so a blank typed into an empty field is still tested.
                while (lead < typed.size() - 1 && typed[lead] == ' ')
                    lead++;
                typed.erase(0, lead);
            }
            // An arrow pressed beyond the last non-blank character adds a blank to the tested
            // text, so the mask can stop the cursor from moving on.
            if (c == kRightArrow && cursor >= static_cast<int>(text.find_last_not_of(' ') + 1))
                typed += ' ';
            if (cmask_check(element->field_no, typed.c_str(), mask, mask_length, 0, 0) != 0) {
                show_refusal(SM_REXP_ERR);
                return 0;
            }
            return c;
        }
    }

    // The kind of the position: the class, or the mask's kind at a masked field.
    char kind = 0;
    bool refused_position = false;
    // This reads the element's own data and not the copy, because the typed character has already
    // overwritten the copy at the cursor.
    if (element_class_restricted(element) && is_punct_char(element->data[cursor]))
        refused_position = true;
    if (cls == CLASS_EDMASK) {
        const char *mask = element_edit_mask(element);
        int at = mask ? position_at(mask, length, right, cursor) : -1;
        if (at < 0 || !is_data(mask, at))
            refused_position = true;
        else
            kind = kind_at(mask, at);
    }
    // The arrow may cross literals and fixed punctuation, so it returns before the refusals are
    // applied.
    if (c == kRightArrow)
        return c;
    auto u = static_cast<unsigned char>(c);
    int refusal = 0;
    if (refused_position) {
        refusal = SM_POSN_ERR;
    } else if (cls == CLASS_DIGIT) {
        if (!std::isdigit(u)) {
            refusal = SM_DIG_ERR;
        } else {
            // Digits must stay contiguous with the justified side. In a left-justified field
            // holding "12", a digit typed at column 3 is refused because column 2 is blank.
            int from = right ? cursor + 1 : 0, to = right ? length : cursor;
            for (int i = from; i < to; i++)
                if (text[static_cast<size_t>(i)] == ' ')
                    refusal = SM_POSN_ERR;
        }
    } else if (cls == CLASS_YES_NO) {
        const char *yes = sm_yes_letters();
        const char *no = sm_no_letters();
        // Each letter is accepted as configured or in upper case, so a configured 'y' takes both
        // 'y' and 'Y'.
        if (u != static_cast<unsigned char>(yes[0]) && u != static_cast<unsigned char>(no[0]) &&
            u != sm_toupper(static_cast<unsigned char>(yes[0])) &&
            u != sm_toupper(static_cast<unsigned char>(no[0])))
            refusal = SM_YN_ERR;
    } else if (cls == CLASS_ALPHA || kind == 'X') {
        if (u != ' ' && !sm_isalpha(u))
            refusal = SM_LET_ERR;
    } else if (cls == CLASS_NUMERIC) {
        FieldRef ref;
        fref_init(&ref);
        unsigned char amount_copy[AMT_SIZE];
        const unsigned char *amount = nullptr;
        if (fref_of_element(&ref, element, 0, FREF_INQUIRE))
            amount = fref_amount_format(&ref, amount_copy);
        fref_release(&ref, 0);
        // The first test looks at the character alone and the second at the whole text. A '-'
        // typed after "12" passes the first and is refused by number_shaped as misplaced.
        if (u != '+' && u != '-' && !std::isdigit(u) && u != amt_decimal_char(amount))
            refusal = SM_NUM_ERR;
        else if (!number_shaped(text, amount, right))
            refusal = SM_POSN_ERR;
    } else if (cls == CLASS_ALPHNUM || kind == 'A') {
        if (u != ' ' && !sm_isalnum(u))
            refusal = SM_ANUM_ERR;
    } else if (kind == '9') {
        // Unlike the letter kinds, a digit position refuses a typed blank.
        if (!std::isdigit(u))
            refusal = SM_DIG_ERR;
    }
    if (refusal) {
        show_refusal(refusal);
        return 0;
    }
    return c;
}
