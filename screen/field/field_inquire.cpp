// Field inquiries: data lengths, the kind of value a field holds, the null-value test shared
// with validation, yes and no, the current occurrence and horizontal shifting. None of them
// changes field data; each answers its failure value when the field cannot be resolved.
#include "screen/field/field_inquire.h"

#include <cctype>
#include <cstring>

#include "screen/arrays/array_scroll.h"
#include "screen/arrays/array_slots.h"
#include "screen/objects/open_screens.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"

namespace {

const unsigned char *edit_of(const FieldRef *ref, int key, int *length)
{
    // An edit record starts with its own length and its key, and the length counts both. A first
    // byte of 5 therefore means 3 data bytes, starting at record + 2. When there is no such edit,
    // the caller's length keeps its earlier value.
    SmElement *element = fref_element(ref);
    if (!element)
        return nullptr;
    const unsigned char *record = edit_find_raw(element->widget->head.ext, key);
    if (!record)
        return nullptr;
    if (length)
        *length = record[0] - 2;
    return record + 2;
}

template <typename Worker>
int with_ref(const char *name, int n, int element, int occurrence, int mode, Worker worker,
             int failure)
{
    // Resolves the field, runs the worker and releases the reference before returning. The failure
    // value is returned only when no reference could be made; a worker's own result is passed
    // through unchanged.
    FieldRef ref;
    if (!fref_make(&ref, name, n, element, occurrence, mode))
        return failure;
    int result = worker(&ref);
    fref_release(&ref, 0);
    return result;
}

int letter_match(const FieldRef *ref, const char *letters)
{
    if (!ref || !ref->data || ref->length == 0)
        return 0;
    // Only the first character decides, and it may equal either of two letters. The test for zero
    // keeps an empty field from matching a zero among the letters.
    char first = ref->data[0];
    return first && (first == letters[0] || first == letters[1]) ? 1 : 0;
}

ShiftRecord *shift_record(SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

} // namespace

int fref_number_format(const FieldRef *ref, int *decimals, const unsigned char **edit)
{
    // Both outputs are reset before any return. The result is a code in the low five bits with
    // flags above it; the codes set here reach at most 19, below the first flag 0x20, so the two
    // can be joined with a plain or.
    int places = 0;
    int code = 0;
    if (decimals)
        *decimals = 0;
    if (edit)
        *edit = nullptr;
    if (!ref)
        return 0;
    int kind = fref_kind(ref);
    if (kind == FREF_VARIABLE || kind == FREF_CONSTANT || kind == FREF_PROPERTY)
        return 2;
    if (!fref_is_element(ref))
        return 0;
    int flags = 0;
    int length = 0;
    const unsigned char *ftype = edit_of(ref, FTYPE, &length);
    const unsigned char *found = nullptr;
    // An explicit FTYPE edit wins unless its low nibble is 1. The byte holds the code in the low
    // nibble and the places in the high one: 0x24 gives code 4 with 2 places.
    if (ftype && length >= 1 && (ftype[0] & 0x0f) != 1) {
        code = ftype[0] & 0x0f;
        places = ftype[0] >> 4;
        found = ftype;
    } else {
        // An FTYPE whose low nibble is 1 leaves a trace in flag 0x100, and the code is then
        // derived from the other edits: date first, then currency, then the character class.
        if (ftype && length >= 1)
            flags |= 0x100;
        const unsigned char *date = edit_of(ref, SDATETIME, nullptr);
        if (!date)
            date = edit_of(ref, UDATETIME, nullptr);
        const unsigned char *amount = date ? nullptr : edit_of(ref, CURRED, &length);
        if (date) {
            code = 18;
            found = date;
        } else if (amount) {
            code = 17;
            // The places are read only if the record is long enough to hold that byte; a shorter
            // one counts as 0.
            places = length > AMT_MIN ? amount[AMT_MIN] : 0;
            found = amount;
        } else {
            switch (fref_char_class(ref->attrs)) {
            case CLASS_DIGIT: code = 4; break;
            case CLASS_YES_NO: code = 19; break;
            case CLASS_NUMERIC:
                code = 8;
                // This class carries no places of its own, so they come from the current option
                // setting and the answer can change with it.
                places = sm_option(DECIMAL_PLACES, SM_OPTION_QUERY);
                break;
            default: code = 2; break;
            }
        }
    }
    if (edit_of(ref, NULLFLD, nullptr))
        flags |= 0x20;
    if (ref->attrs[0] & ATTR_REQD)
        flags |= 0x40;
    if (attrs_wrapped(ref->attrs))
        flags |= 0x80;
    if (decimals)
        *decimals = places;
    if (edit)
        *edit = found;
    return code | flags;
}

int text_has_content(const unsigned char attrs[4], const char *text, int length)
{
    int cls = fref_char_class(attrs);
    // In these classes punctuation and blanks are not data: a digit field holding "--" is empty
    // and one holding "-5" is not. For the other classes below, any first character counts, even a
    // blank.
    if (cls == CLASS_DIGIT || cls == CLASS_ALPHA || cls == CLASS_ALPHNUM) {
        for (int i = 0; i < length && text[i]; ++i) {
            // The character goes through unsigned char because isdigit and isalpha are not defined
            // for negative values other than EOF.
            unsigned char c = static_cast<unsigned char>(text[i]);
            if ((cls != CLASS_ALPHA && std::isdigit(c)) || (cls != CLASS_DIGIT && std::isalpha(c)))
                return 1;
        }
        return 0;
    }
    return length > 0 && text[0] ? 1 : 0;
}

int text_matches_null(const char *text, const char *null_text, int length,
                      const unsigned char attrs[4])
{
    if (!null_text)
        return 0;
    if (!text)
        return 1;
    // The first character of the null text is a flag and the rest is the text to compare. An empty
    // null text has neither, so the body then stays on the terminator.
    char flag = null_text[0];
    const char *body = null_text[0] ? null_text + 1 : null_text;
    size_t body_length = std::strlen(body);
    if (flag == 'y') {
        for (int i = 0; i < length; ++i) {
            // With flag 'y' the body repeats across the whole field: "ab" in a length of 5 must
            // read "ababa". An empty body stands for blanks.
            char wanted = body_length ? body[static_cast<size_t>(i) % body_length] : ' ';
            if (text[i] != wanted)
                return 0;
        }
        return 1;
    }
    if (!attrs_right_justified(attrs)) {
        // Left-justified text must begin with the body and be blank after it: "N/A" matches "N/A
        // " in a length of 6. A body longer than the field cannot match.
        int i = 0;
        for (; i < length && body[i]; ++i) {
            if (text[i] != body[i])
                return 0;
        }
        if (body[i] && i >= length)
            return 0;
        for (; i < length; ++i) {
            if (text[i] != ' ')
                return 0;
        }
        return 1;
    }
    // Right-justified text is padded in front, so leading blanks are skipped on both sides. What
    // remains must agree in length as well as content, which rejects a partial match.
    int i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    while (*body == ' ')
        ++body;
    return static_cast<int>(std::strlen(body)) == length - i &&
                   std::strncmp(text + i, body, static_cast<size_t>(length - i)) == 0
               ? 1
               : 0;
}

int text_is_null(const char *null_text, const char *text, int length, const unsigned char attrs[4])
{
    // This test is wider than fref_is_null: besides the null text it accepts missing text, blanks,
    // and text without a significant character for its class. A digit field holding "--" is null
    // here even if no null text is defined.
    if (null_text && text_matches_null(text, null_text, length, attrs))
        return 1;
    if (!text)
        return 1;
    bool blank = true;
    for (int i = 0; i < length && text[i]; ++i) {
        if (text[i] != ' ')
            blank = false;
    }
    return blank || !text_has_content(attrs, text, length) ? 1 : 0;
}

int fref_is_null(const FieldRef *ref)
{
    // Three answers are possible: 1 null, 0 not null, -1 no reference. A caller that treats the
    // result as a plain truth value would take -1 for null.
    if (!ref)
        return -1;
    // The lines of a wrapped text are one value: null only while it has at most one line.
    if (attrs_wrapped(ref->attrs)) {
        SmElement *element = fref_element(ref);
        ScrollRecord *scroll = element && element->widget ? element->widget->scroll : nullptr;
        // Later lines of a wrapped text are never null by themselves, and neither is the first
        // while a second is in use.
        if (ref->occurrence != 1 || (scroll && sm_array_last_used(scroll) >= 2))
            return 0;
    }
    const char *null_text = fref_null_text(ref);
    // Without a null text the answer is 0, even for an empty field; emptiness has to be tested
    // separately.
    if (!null_text)
        return 0;
    if (!ref->data)
        return 1;
    return text_matches_null(ref->data, null_text, ref->length, ref->attrs);
}

// Text that matches neither pair of letters gives 0 from both, so one is not the negation of the
// other.
int fref_is_yes(const FieldRef *ref) { return letter_match(ref, sm_yes_letters()); }
int fref_is_no(const FieldRef *ref) { return letter_match(ref, sm_no_letters()); }

int named_element_length(const char *name, int element)
{
    // The name and element are turned into a field number first, and that number is then looked up
    // like any other.
    return sm_length(sm_e_fldno(name, element));
}

extern "C" {

int sm_length(int n)
{
    // This is the length the reference gives for the field, not how much has been entered; the
    // dlength family below measures the data.
    return with_ref(nullptr, n, 0, 0, FREF_INQUIRE, [](FieldRef *r) { return int(r->length); }, 0);
}
int sm_n_length(const char *s)
{
    return with_ref(s, 0, 0, 0, FREF_INQUIRE, [](FieldRef *r) { return int(r->length); }, 0);
}

// Each use defines five entry points that differ only in how the field is addressed. The e form
// passes k as an element and the i form as an occurrence; swapping the two would address a
// different place in a scrolling array.
#define VNT_FAMILY(stem, worker, mode, failure)                                                   \
    int sm_##stem(int n) { return with_ref(nullptr, n, 0, 0, mode, worker, failure); }           \
    int sm_o_##stem(int n, int k) { return with_ref(nullptr, n, 0, k, mode, worker, failure); }  \
    int sm_n_##stem(const char *s) { return with_ref(s, 0, 0, 0, mode, worker, failure); }        \
    int sm_e_##stem(const char *s, int k) { return with_ref(s, 0, k, 0, mode, worker, failure); } \
    int sm_i_##stem(const char *s, int k) { return with_ref(s, 0, 0, k, mode, worker, failure); }

// A null buffer asks fref_get_text for the length alone. This family and the null test fail with
// -1, since 0 is a real answer, while the yes and no tests give 0 for a field that cannot be
// resolved.
VNT_FAMILY(dlength, [](FieldRef *r) { return fref_get_text(nullptr, r); }, FREF_READ, -1)
VNT_FAMILY(null, [](FieldRef *r) { return fref_is_null(r); }, FREF_READ, -1)
VNT_FAMILY(is_yes, [](FieldRef *r) { return fref_is_yes(r); }, FREF_READ, 0)
VNT_FAMILY(is_no, [](FieldRef *r) { return fref_is_no(r); }, FREF_READ, 0)
#undef VNT_FAMILY

int sm_ftype(int n, int *decimals)
{
    // Cleared here as well because the worker that would reset it does not run when the field
    // cannot be resolved.
    if (decimals)
        *decimals = 0;
    return with_ref(nullptr, n, 0, 0, FREF_INQUIRE,
                    [decimals](FieldRef *r) { return fref_number_format(r, decimals, nullptr); },
                    0);
}
int sm_n_ftype(const char *s, int *decimals)
{
    if (decimals)
        *decimals = 0;
    return with_ref(s, 0, 0, 0, FREF_INQUIRE,
                    [decimals](FieldRef *r) { return fref_number_format(r, decimals, nullptr); },
                    0);
}

int sm_occur_no(void)
{
    // Occurrences count from 1, so 0 can stand for having no current element.
    if (!sm_cur_screen || !sm_cur_screen->current_element)
        return 0;
    return element_shown_occurrence(sm_cur_screen->current_element);
}

int sm_oshift(int n, int amount)
{
    SmWidget *widget = screen_widget_of_field(sm_cur_screen, n);
    if (!widget)
        return 0;
    ShiftRecord *shift = shift_record(widget);
    if (!shift || shift->increment == 0)
        return 0;
    int old_offset = shift->offset;
    // The target is computed in long and then held between 0 and the hidden width. With a shift
    // length of 30, a width of 20 and offset 8, an amount of 5 stops at 10, and the return value
    // is the 2 actually moved.
    long wanted = static_cast<long>(old_offset) + amount;
    int limit = shift->shift_length - widget->length;
    if (limit < 0)
        limit = 0;
    if (wanted > limit)
        wanted = limit;
    if (wanted < 0)
        wanted = 0;
    if (wanted == old_offset)
        return 0;
    // The offset is stored before the announcement and the indicator update, so both work from the
    // new value. An unchanged offset has already returned 0 without either.
    shift->offset = static_cast<unsigned char>(wanted);
    ElementAnnouncement what{sm_cur_screen->elements[n - 1], wanted, 0};
    pi_control(PI_CTL_VALUE_WORD_CHANGED, 0, &what);
    array_view_shift_indicators(widget);
    return static_cast<int>(wanted) - old_offset;
}

int sm_disp_off(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    // Counts columns from the left edge of the current element. A cursor to the left of it gives
    // 0, which keeps -1 free to mean that there is no current element.
    int offset = static_cast<int>(screen->cursor_col) - screen->current_element->col;
    return offset < 0 ? 0 : offset;
}

int sm_sh_off(void)
{
    int offset = sm_disp_off();
    // A result of zero or more also proves that there is a current element, which the next step
    // dereferences. The hidden part is then added: column 3 in a field shifted by 10 is position
    // 13 of the data.
    if (offset < 0)
        return -1;
    if (ShiftRecord *shift = shift_record(sm_cur_screen->current_element->widget))
        offset += shift->offset;
    return offset;
}

int sm_n_oshift(const char *name, int amount) { return sm_oshift(sm_n_fldno(name), amount); }

int sm_t_shift(int n)
{
    SmWidget *widget = screen_widget_of_field(sm_cur_screen, n);
    if (!widget)
        return 0;
    ShiftRecord *shift = shift_record(widget);
    // The same condition that sm_oshift demands: a shift record with an increment of zero does not
    // count as shifting.
    return shift && shift->increment ? 1 : 0;
}

} // extern "C"
