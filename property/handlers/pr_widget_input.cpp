// Widget properties of input and validation: the keystroke filter (character class), edit
// masks and regular expressions, the range bounds of fields, the null value, the edit bits
// (required, must fill, the protections, validated, modified, autotab), case conversion,
// justification and the keyboard mnemonic of buttons and labels.
//
// Element bits (screen/rules/rules.h): the character class in the low four bits of the first
// byte; upper and lower case and word-wrapped in the second; right-justified in the third.
#include "property/handlers/pr_widget.h"

#include "screen/arrays/array_scroll.h"
#include "screen/display/display_marks.h"
#include "screen/field/field_array.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_field.h"
#include "vnt/sm_regex.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_rules.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keys of the records in a widget's edit list. Putting null data under a key deletes its record,
// so an unset property is an absent record and not an empty one.
constexpr int kMaskKey = 12, kCharMaskKey = 43, kNullKey = 52, kMnemonicKey = 56;
constexpr int kMinKey = 2, kMaxKey = 3;
// The range setter adds three bytes to a text (length, key, closing zero) and keeps the total in
// one byte: 252 + 3 = 255 is the most that byte can hold.
constexpr int kTextLimit = 252;
// One less than kTextLimit, because the text is stored behind a 'y' or 'n' byte: 251 + 1 = 252.
constexpr int kNullTextLimit = 251;
// Limits both the mask's text form and its compiled form. The compiled form grows in pairs, so the
// longest one accepted has 252 bytes, which is 126 mask positions.
constexpr int kMaskTextLimit = 253;

// The text ends at the first zero byte or at the given length, whichever comes first, so it comes
// out the same whether or not the length counts a closing zero.
std::string stored_text(const unsigned char *data, int length)
{
    int n = 0;
    while (n < length && data[n])
        n++;
    return std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(n));
}

int char_class(const SmWidget *widget) { return widget->first ? widget->first->bits[0] & B0_CLASS : 0; }

// The field's display length: its shift length when it shifts, else its on-screen length.
int display_room(const SmWidget *widget) { return widget_data_length(widget); }

// Compiles an edit mask's text form into {kind, character} pairs; false when it is invalid.
bool compile_mask(const std::string &text, std::string *compiled)
{
    // Kind '0' marks a literal and kind '1' an escaped class character. The text \9\9-\9 compiles
    // to 19190-19: two class pairs, the pair for the hyphen, one more class pair. An unescaped 9
    // is a literal 9.
    compiled->clear();
    for (std::size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c != '\\') {
            compiled->push_back('0');
            compiled->push_back(c);
            continue;
        }
        // A backslash as the last character escapes nothing, so the whole mask is refused. On a
        // false answer the output may hold a partly built mask and must not be used.
        if (i + 1 >= text.size())
            return false;
        char next = text[++i];
        if (next == '\\') {
            compiled->push_back('0');
            compiled->push_back('\\');
        } else if (next == '*' || next == '9' || next == 'A' || next == 'X') {
            compiled->push_back('1');
            compiled->push_back(next);
        } else {
            return false;
        }
    }
    return true;
}

// Reverses compile_mask: class characters and literal backslashes get their backslash back, other
// literals stand alone. The loop steps over whole pairs and ignores an odd byte at the end.
std::string mask_text(const std::string &compiled)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < compiled.size(); i += 2) {
        if (compiled[i] == '1' || compiled[i + 1] == '\\')
            text.push_back('\\');
        text.push_back(compiled[i + 1]);
    }
    return text;
}

// The texts of every occurrence in use, read with the widget's screen current.
std::vector<std::string> occurrence_texts(SmWidget *widget, int count)
{
    std::vector<std::string> texts;
    char buffer[256];
    for (int occ = 1; occ <= count; occ++) {
        // Emptied on every pass, so that a read which writes nothing gives an empty text and not
        // the one of the occurrence before. Occurrence occ ends up at index occ - 1.
        buffer[0] = '\0';
        sm_o_getfield(buffer, widget->first->field_no, occ);
        texts.emplace_back(buffer);
    }
    return texts;
}

} // namespace

// Replaces the class bits in every element and in the scroll store, leaving the other bits of the
// byte alone: 0x53 with class 2 becomes 0x52. The class is ORed in unmasked, so the caller has to
// keep it within B0_CLASS.
int widget_set_char_class(SmWidget *widget, int char_class)
{
    for (int i = 0; i < widget->element_count; i++) {
        unsigned char &bits = widget->first[i].bits[0];
        bits = static_cast<unsigned char>((bits & ~B0_CLASS) | char_class);
    }
    if (widget->scroll) {
        unsigned char &bits = widget->scroll->store.attributes[0];
        bits = static_cast<unsigned char>((bits & ~B0_CLASS) | char_class);
    }
    // Both kinds of mask belong to the class they were entered for and go with it, even when the
    // class set is the one the widget already had. A mask therefore has to be set after the class.
    if (edit_put(widget, kCharMaskKey, -1, 0, nullptr, 0) < 0 || edit_put(widget, kMaskKey, -1, 0, nullptr, 0) < 0)
        return PR_E_MALLOC;
    return 0;
}

int pr_wi_filter_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // Word wrapping clears the class bits when it is switched on, so a wrapped widget has no
    // filter to report.
    if (pr_widget_wrapped(widget))
        return PR_E_PROP;
    return pr_answer_int(request, char_class(widget));
}

int pr_wi_filter_set(PropRequest *request)
{
    if (request->ival < 0 || request->ival > 7)
        return PR_E_PROP_VAL;
    return widget_set_char_class(pr_widget(request), request->ival);
}

int pr_wi_mask_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // The mask counts as a property only while the class is the edit mask class. With that class
    // but no record the answer is a null string, not an error.
    if (char_class(widget) != CLASS_EDMASK)
        return PR_E_PROP;
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kMaskKey, -1, 1, &length);
    if (!data)
        return pr_answer_str(request, nullptr);
    return pr_answer_str(request, mask_text(stored_text(data, length)).c_str());
}

int pr_wi_mask_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    std::string text = request->sval ? request->sval : "";
    std::string compiled;
    if (!text.empty()) {
        // The pairs, not the characters typed, are measured against the field. The mask \9\9-\9
        // has 7 characters and 8 compiled bytes but 4 positions, so it needs a display length of
        // at least 4. An empty text skips the checks and leads to deletion.
        if (text.size() > kMaskTextLimit || !compile_mask(text, &compiled) ||
            compiled.size() > kMaskTextLimit || static_cast<int>(compiled.size() / 2) > display_room(widget))
            return PR_E_BAD_MASK;
    }
    // Field numbers mean something only on the current screen, so the guard has to stand before
    // the first read and last until the final store.
    PrScreenGuard guard(widget);
    // Every occurrence is read with the old mask and stored again with the new one, so the
    // data keeps its characters and takes the new literals.
    int count = widget_num_occurs(widget);
    // The larger of the two counts is taken, so that every element on the screen is covered even
    // when fewer occurrences are reported.
    if (count < widget->element_count)
        count = widget->element_count;
    std::vector<std::string> texts = occurrence_texts(widget, count);
    int answer = compiled.empty() ? edit_put(widget, kMaskKey, -1, 0, nullptr, 0)
                                  : edit_put(widget, kMaskKey, -1, 0, compiled.c_str(), 0);
    if (answer < 0)
        return PR_E_MALLOC;
    for (int occ = 1; occ <= count; occ++) {
        SmElement *element = widget->first;
        // An occurrence scrolled out of view has no element of its own. The number is 1-based, so
        // 2 names first + 1; anything outside the element range leaves the first element standing
        // in, and the notification carries a valid pointer.
        int shown = sm_occ_to_elem(occ, widget->first);
        if (shown >= 1 && shown <= widget->element_count)
            element = widget->first + (shown - 1);
        PiElementChange data{element, -1, -1};
        pr_pi_request(PI_CTL_FIELD_CHANGED, 0, &data);
        sm_o_putfield(widget->first->field_no, occ, texts[static_cast<std::size_t>(occ - 1)].c_str());
    }
    return 0;
}

// Serves two properties, told apart by the edit key in the descriptor. Only the character mask key
// depends on the class; the other expression can be read under any class. An expression that
// cannot be turned back into text answers a null string.
int pr_wi_regex_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int key = request->desc->param;
    if (key == kCharMaskKey && char_class(widget) != CLASS_FCMASK)
        return PR_E_PROP;
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, key, -1, 1, &length);
    if (!data)
        return pr_answer_str(request, nullptr);
    char text[SM_RE_TEXT_SIZE];
    if (sm_re_to_text(data, length, text, sizeof text) < 0)
        return pr_answer_str(request, nullptr);
    return pr_answer_str(request, text);
}

int pr_wi_regex_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int key = request->desc->param;
    const char *text = request->sval ? request->sval : "";
    if (!*text)
        return edit_put(widget, key, -1, 0, nullptr, 0) < 0 ? PR_E_MALLOC : 0;
    unsigned char compiled[SM_RE_MAX];
    int length = 0, position = 0;
    if (sm_re_compile(text, compiled, &length, &position) != 0)
        return PR_E_BAD_MASK;
    // The compiled form can be longer than its text, so the record limit is tested after compiling
    // and with the record's head counted in. Too long and malformed give the same error.
    if (length + edit_head_length(key) > EDIT_RECORD_MAX)
        return PR_E_BAD_MASK;
    return edit_put(widget, key, -1, 0, compiled, length) < 0 ? PR_E_MALLOC : 0;
}

int pr_wi_range_get(PropRequest *request) { return pr_widget_edit_text_get(request); }

int pr_wi_range_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (pr_widget_wrapped(widget))
        return PR_E_PROP;
    std::string text = request->sval ? request->sval : "";
    if (text.size() > kTextLimit)
        return PR_E_ERROR;
    int key = request->desc->param;
    int other = key == kMinKey ? kMaxKey : kMinKey;
    // The pair is rewritten as a whole: the other bound's record first, then the new one.
    std::vector<unsigned char> run;
    // The first byte of a raw record is its full length, itself included, so this copies the other
    // bound unchanged, head and closing zero with it.
    if (const unsigned char *record = edit_find_raw(widget->head.ext, other))
        run.insert(run.end(), record, record + record[0]);
    if (!text.empty()) {
        // The bound "99" under key 3 becomes the five bytes 5, 3, '9', '9', 0. An empty text adds
        // no record, which is how a bound is removed.
        run.push_back(static_cast<unsigned char>(text.size() + 3));
        run.push_back(static_cast<unsigned char>(key));
        run.insert(run.end(), text.begin(), text.end());
        run.push_back(0);
    }
    // A zero where the next record's length would stand ends the run. With both bounds absent the
    // run is just this byte.
    run.push_back(0);
    return edit_set_paired(widget, kMinKey, run.data()) < 0 ? PR_E_MALLOC : 0;
}

namespace {

// Decoded form of the null record, whose first byte is 'y' or 'n' for repeat and whose rest is the
// text: "y*" is a repeated star. A present value with an empty text differs from no null value.
struct NullValue {
    bool present = false;
    bool repeat = false;
    std::string text;
};

NullValue read_null(SmWidget *widget)
{
    NullValue value;
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kNullKey, -1, 1, &length);
    if (!data)
        return value;
    value.present = true;
    value.repeat = length > 0 && data[0] == 'y';
    if (length > 1)
        value.text = stored_text(data + 1, length - 1);
    return value;
}

} // namespace

// Whether the field has a null value can always be asked. Its text and repeat flag are errors
// while there is none, and the repeat flag is also refused for wrapped widgets.
int pr_wi_null_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    NullValue value = read_null(widget);
    if (request->prop == PR_NULL_FIELD)
        return pr_answer_flag(request, value.present);
    if (!value.present)
        return PR_E_PROP;
    if (request->prop == PR_NULL_TEXT)
        return pr_answer_str(request, value.text.c_str());
    if (pr_widget_wrapped(widget))
        return PR_E_PROP;
    return pr_answer_flag(request, value.repeat);
}

int pr_wi_null_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // Read before the record is rewritten, because the refresh at the end has to recognize
    // occurrences by the old text.
    NullValue old_value = read_null(widget);
    NullValue value = old_value;
    switch (request->prop) {
    case PR_NULL_FIELD:
        value = request->ival ? NullValue{true, false, ""} : NullValue{};
        // Switching on what is already on must not reset the existing text and repeat flag to the
        // defaults built in the line above.
        if (request->ival && old_value.present)
            return 0;
        break;
    case PR_NULL_TEXT: {
        std::string text = request->sval ? request->sval : "";
        if (text.size() > kNullTextLimit)
            return PR_E_ERROR;
        value.text = text;
        break;
    }
    default: value.repeat = request->ival != 0; break;
    }
    int answer;
    // Also taken when a text or repeat flag is set on a field without a null value: present stays
    // false, so those settings take effect only once the property is on.
    if (!value.present) {
        answer = edit_put(widget, kNullKey, -1, 0, nullptr, 0);
    } else {
        std::string data = std::string(1, value.repeat ? 'y' : 'n') + value.text;
        answer = edit_put(widget, kNullKey, -1, 0, data.c_str(), 0);
    }
    if (answer < 0)
        return PR_E_MALLOC;
    // Occurrences that showed the old null value show the new one.
    if (old_value.present && widget->first) {
        PrScreenGuard guard(widget);
        int count = widget_num_occurs(widget);
        if (count < widget->element_count)
            count = widget->element_count;
        std::vector<std::string> texts = occurrence_texts(widget, count);
        for (int occ = 1; occ <= count; occ++) {
            std::string text = texts[static_cast<std::size_t>(occ - 1)];
            // Trailing blanks are dropped on both sides, since they carry no meaning in the
            // comparison: "N/A  " in the field matches the null text "N/A".
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            std::string null_text = old_value.text;
            while (!null_text.empty() && null_text.back() == ' ')
                null_text.pop_back();
            if (text == null_text)
                sm_o_putfield(widget->first->field_no, occ, "");
        }
    }
    return 0;
}

int pr_widget_bit_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // The descriptor's mask has one bit for each widget type the property applies to. The modulus
    // keeps the shift within 32 bits, so types 32 apart would share a bit.
    if (!(request->desc->mask & (1u << (widget->type % 32))))
        return PR_E_PROP;
    if (!widget->first)
        return PR_E_ITEM;
    int bit = request->desc->param;
    int answer;
    {
        PrScreenGuard guard(widget);
        int n = request->occurrence;
        // A number is read either as an element on the screen or as an occurrence of the array,
        // depending on the kind of request. Zero reads the first element on behalf of the whole
        // widget.
        if (n == 0 || pr_element_id(request)) {
            if (n != 0 && (n < 1 || n > widget->element_count))
                return PR_E_ITEM;
            SmElement *element = widget->first + (n ? n - 1 : 0);
            answer = sm_bitop(element->field_no, BIT_TST, bit);
        } else {
            if (pr_widget_wrapped(widget))
                return PR_E_ITEM;
            answer = sm_o_bitop(widget->first->field_no, n, BIT_TST, bit);
        }
    }
    if (answer < 0)
        return PR_E_ITEM;
    pr_answer_flag(request, answer != 0);
    // all_protect of several bits reads as set only when all are; a set always goes through.
    return request->prop == PR_ALL_PROTECT && (request->flags & PR_REQ_SETTING) ? 1 : 0;
}

int pr_widget_bit_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int bit = request->desc->param;
    int operation = request->ival ? BIT_SET : BIT_CLR;
    int answer;
    PrScreenGuard guard(widget);
    int n = request->occurrence;
    // Zero goes to the call for the whole array here, whereas the getter looks at the first
    // element only. An element number out of range becomes -1 without any call and ends as
    // PR_E_ITEM.
    if (n == 0)
        answer = sm_t_bitop(widget->first->field_no, operation, bit);
    else if (pr_element_id(request))
        answer = n >= 1 && n <= widget->element_count
                     ? sm_bitop(widget->first[n - 1].field_no, operation, bit)
                     : -1;
    else
        answer = sm_o_bitop(widget->first->field_no, n, operation, bit);
    return answer < 0 ? PR_E_ITEM : 0;
}

// Relies on pr_answer_flag leaving its result in ival. The answer is passed on untouched, so the
// getter's 1 during a set keeps its meaning.
int pr_widget_bit_inverted_get(PropRequest *request)
{
    int answer = pr_widget_bit_get(request);
    if (answer >= 0)
        request->ival = !request->ival;
    return answer;
}

// The request is turned round for the call and turned back afterwards, so the caller finds its own
// value again, reduced to 0 or 1: an ival of 5 goes 0, then 1.
int pr_widget_bit_inverted_set(PropRequest *request)
{
    request->ival = !request->ival;
    int answer = pr_widget_bit_set(request);
    request->ival = !request->ival;
    return answer;
}

namespace {

// The element convert_case works on; null when the number names none.
SmElement *case_element(PropRequest *request, int *error)
{
    SmWidget *widget = pr_widget(request);
    *error = 0;
    // A wrapped widget can be addressed as a whole or by element, but not by occurrence number.
    if (request->occurrence != 0 && !pr_element_id(request) && pr_widget_wrapped(widget)) {
        *error = PR_E_ITEM;
        return nullptr;
    }
    SmElement *element = pr_request_element(request);
    if (!element)
        *error = PR_E_ITEM;
    return element;
}

} // namespace

int pr_wi_case_get(PropRequest *request)
{
    int error;
    SmElement *element = case_element(request, &error);
    if (!element)
        return error;
    // 1 is upper case, 2 is lower case and 0 neither; upper case wins if both bits are set.
    int value = (element->bits[1] & B1_UPPER) ? 1 : (element->bits[1] & B1_LOWER) ? 2 : 0;
    return pr_answer_int(request, value);
}

int pr_wi_case_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int error;
    SmElement *element = case_element(request, &error);
    if (!element)
        return error;
    // Any value other than 1 or 2 clears both bits. The old bits are removed before the new one is
    // added, so the two cases never stand together.
    unsigned char add = request->ival == 1 ? B1_UPPER : request->ival == 2 ? B1_LOWER : 0;
    SmElement *first = request->occurrence ? element : widget->first;
    SmElement *last = request->occurrence ? element : widget->first + (widget->element_count - 1);
    for (SmElement *e = first; e <= last; e++)
        e->bits[1] = static_cast<unsigned char>((e->bits[1] & ~(B1_UPPER | B1_LOWER)) | add);
    return 0;
}

// Justification 2 is right, anything else left. The order matters: the texts are read under the
// old bits, the array is cleared, the elements and the scroll store get the new bits, and only
// then are the texts stored again.
int widget_set_justification(SmWidget *widget, int justification)
{
    PrScreenGuard guard(widget);
    int field = widget->first->field_no;
    int count = widget_num_occurs(widget);
    if (count < widget->element_count)
        count = widget->element_count;
    std::vector<std::string> texts = occurrence_texts(widget, count);
    sm_1clear_array(field);
    for (int i = 0; i < widget->element_count; i++) {
        unsigned char &bits = widget->first[i].bits[2];
        bits = static_cast<unsigned char>(justification == 2 ? bits | B2_RTJUST : bits & ~B2_RTJUST);
    }
    if (widget->scroll) {
        unsigned char &bits = widget->scroll->store.attributes[2];
        bits = static_cast<unsigned char>(justification == 2 ? bits | B2_RTJUST : bits & ~B2_RTJUST);
    }
    pr_pi_request(PI_CTL_ARRAY_READONLY_CHANGED, justification, widget);
    for (int occ = 1; occ <= count; occ++)
        sm_o_putfield(field, occ, texts[static_cast<std::size_t>(occ - 1)].c_str());
    // 255 is also the largest data length a field may be given, so one shift of that size covers
    // the full length whatever the offset was.
    sm_oshift(field, justification == 2 ? 255 : -255);
    display_mark_widget(widget);
    return 0;
}

int pr_wi_justify_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (pr_widget_wrapped(widget) || !widget->first)
        return PR_E_PROP;
    return pr_answer_int(request, (widget->first->bits[2] & B2_RTJUST) ? 2 : 0);
}

int pr_wi_justify_set(PropRequest *request)
{
    if (request->ival != 0 && request->ival != 2)
        return PR_E_PROP_VAL;
    return widget_set_justification(pr_widget(request), request->ival);
}

namespace {

// Reads occurrence 1, which need not be the text of the first element on screen in a scrolled
// array. The widget must have at least one element.
std::string first_text(SmWidget *widget)
{
    PrScreenGuard guard(widget);
    char buffer[256] = "";
    sm_o_getfield(buffer, widget->first->field_no, 1);
    return buffer;
}

} // namespace

int pr_wi_mnemonic_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (pr_widget_grid(widget))
        return PR_E_OBJ_TYPE;
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kMnemonicKey, -1, 1, &length);
    // The record holds one 0-based byte while the position property counts from 1. A missing
    // record becomes -1 and so answers 0. On "Save" a stored 2 answers position 3 and the text
    // "v".
    int position = data && length > 0 ? data[0] : -1;
    if (request->prop == PR_MNEMONIC_POSITION)
        return pr_answer_int(request, position + 1);
    std::string text = widget->first ? first_text(widget) : std::string();
    // The record is not tied to the text, so a text that has become shorter can leave the position
    // behind its end.
    if (position < 0 || position >= static_cast<int>(text.size()))
        return pr_answer_str(request, nullptr);
    char one[2] = {text[static_cast<std::size_t>(position)], '\0'};
    return pr_answer_str(request, one);
}

int pr_wi_mnemonic_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int position; // 0-based, -1 deletes
    if (request->prop == PR_MNEMONIC_POSITION) {
        // Zero is allowed and deletes the mnemonic. The upper bound is the field's data length,
        // not the length of the present text.
        if (request->ival < 0 || request->ival > widget_data_length(widget))
            return PR_E_PROP_VAL;
        position = request->ival - 1;
    } else {
        const char *wanted = request->sval ? request->sval : "";
        if (!*wanted) {
            position = -1;
        } else {
            // Only the first character asked for counts, and its first exact match is taken, case
            // included: "x" on "Exit" stores 1, which the position property reads as 2.
            std::size_t at = first_text(widget).find(wanted[0]);
            if (at == std::string::npos)
                return PR_E_PROP_VAL;
            position = static_cast<int>(at);
        }
    }
    unsigned char byte = static_cast<unsigned char>(position < 0 ? 0 : position);
    int answer = position < 0 ? edit_put(widget, kMnemonicKey, -1, 0, nullptr, 0)
                              : edit_put(widget, kMnemonicKey, -1, 0, &byte, 1);
    if (answer < 0)
        return PR_E_MALLOC;
    pr_pi_request(PI_CTL_ELEM_TEXT_CHANGED, 0, widget->first);
    return 0;
}
