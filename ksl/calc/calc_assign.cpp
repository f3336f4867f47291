// The math assignment: "[%format] target = expression [; ...]", behind the KSL math statement
// and sm_calc. The target is parsed as a reference, the expression as a value that keeps a
// field's text unsettled, and the value is stored by the first rule that fits the target:
// text as text, a date field as a formatted date, numbers through the field's number format
// (the format written before the target wins), integers as integers.
//
// A failed assignment leaves the assignments before it in place.
#include <climits>
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/exec/ksl_ref.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_date.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kDateEdit = 45;
constexpr int kSystemDateEdit = 46;
constexpr int kAmountEdit = 47;
constexpr long kLastDay = 3012154;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "%", an optional "t", then everything up to white space, a letter or the end; "f" appended.
int read_format(const char **cursor, std::string *format)
{
    const char *p = *cursor;
    format->clear();
    if (*p != '%')
        return 0;
    const char *start = p++;
    bool t = *p == 't';
    if (t)
        p++;
    const char *body = p;
    while (*p && !is_blank(*p) && !is_letter(*p))
        p++;
    if (t && p == body)
        return SM_FORMAT;
    format->assign(start, static_cast<std::size_t>(p - start));
    *format += 'f';
    while (is_blank(*p))
        p++;
    *cursor = p;
    return 0;
}

// A target that is a plain name (letters, digits and "_", up to 31) followed by "=" after
// blanks: the reference the parser makes of it, without running the parser.
bool plain_target(const char **cursor, RefSpec *target)
{
    const char *p = *cursor;
    if (!is_letter(*p) && *p != '_')
        return false;
    const char *start = p;
    while (is_letter(*p) || *p == '_' || (*p >= '0' && *p <= '9'))
        p++;
    std::size_t length = static_cast<std::size_t>(p - start);
    if (length > sizeof target->name - 1)
        return false;
    while (is_blank(*p))
        p++;
    if (*p != '=')
        return false;
    std::memcpy(target->name, start, length);
    target->name[length] = '\0';
    target->kind = REF_NAME;
    *cursor = p;
    return true;
}

// The target: one reference, ending at "=" or any operator.
int parse_target(int field, int occurrence, const char **cursor, RefSpec *target,
                 const char **errpos)
{
    if (ksl_fast_ready() && plain_target(cursor, target))
        return 0;
    CalcContext context;
    calc_context_init(&context, field, occurrence, *cursor, errpos);
    context.mode = CALC_MODE_TARGET;
    context.terminator_mask = CALC_ENDS_TARGET;
    context.default_row = ROW_SEPARATOR;
    const char *end = calc_parse(&context, *cursor);
    int status = context.error;
    if (status == 0) {
        const CalcOperand *top = context.operands;
        if (!top || top->value.type != KSL_REFERENCE || top->next) {
            status = SM_DESTINATION;
            if (errpos)
                *errpos = *cursor;
        } else {
            *target = *top->value.data.ref;
            target->field_ref = nullptr;
            *cursor = end;
        }
    }
    calc_context_free(&context);
    return status;
}

// The value: any plain value; a field's text stays text so that it is written as it reads.
int parse_value(int field, int occurrence, const char **cursor, KslValue *value,
                const char **errpos)
{
    CalcContext context;
    calc_context_init(&context, field, occurrence, *cursor, errpos);
    context.mode = CALC_MODE_VALUE;
    context.default_row = ROW_SEPARATOR;
    const char *end = calc_parse(&context, *cursor);
    if (context.error == 0 &&
        calc_want(&context, context.operands, KSL_PLAIN, context.operands->position) == 0) {
        calc_value_move(value, &context.operands->value);
        *cursor = end;
    }
    int status = context.error;
    calc_context_free(&context);
    return status;
}

const unsigned char *edit_of(const FieldRef *ref, int key, int *length)
{
    const SmElement *element = fref_element(ref);
    if (!element || !element->widget)
        return nullptr;
    const unsigned char *record = edit_find_raw(element->widget->head.ext, key);
    if (!record || record[0] < 2)
        return nullptr;
    *length = record[0] - 2;
    return record + 2;
}

// Writes text through the target's substring (start s, length l).
int store_text(FieldRef *ref, const RefSpec &target, const std::string &value)
{
    int s = target.substring_start;
    int l = target.substring_length;
    if (s == 0 || (s == 1 && l < 0))
        return fref_put_text(ref, value.c_str());
    if (l == 0)
        return 0;
    char buffer[512];
    int got = fref_get_text(buffer, ref);
    std::string current(buffer, static_cast<std::size_t>(got < 0 ? 0 : got));
    int field_length = ref->length;
    int n = static_cast<int>(value.size());
    if (l > 0 && l < n)
        n = l;
    if (s - 1 >= field_length)
        return 0;
    if (s - 1 + n > field_length)
        n = field_length - (s - 1);
    int had = static_cast<int>(current.size());
    if (had < s - 1) {
        if (n == 0)
            return 0;
        current.append(static_cast<std::size_t>(s - 1 - had), ' ');
    }
    std::string result = current.substr(0, static_cast<std::size_t>(s - 1)) + value.substr(0, static_cast<std::size_t>(n));
    if (l >= 0 && had >= s - 1 + l) {
        if (n < l)
            result.append(static_cast<std::size_t>(l - n), ' ');
        result += current.substr(static_cast<std::size_t>(s - 1 + l));
    }
    return fref_put_text(ref, result.c_str());
}

// Converts to a double: false when the value is no number.
bool as_double(const KslValue &value, double *out)
{
    switch (value.type) {
    case KSL_DOUBLE:
        *out = value.data.real;
        return true;
    case KSL_INTEGER:
    case KSL_TRUTH:
        *out = value.data.integer;
        return true;
    case KSL_TEXT:
    case KSL_STRING: {
        int integer = 0;
        double real = 0;
        int kind = calc_text_number(value.data.text ? value.data.text : "", nullptr, false, &integer, &real);
        if (kind == KSL_INTEGER)
            *out = integer;
        else if (kind == KSL_DOUBLE)
            *out = real;
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

std::string text_of(const KslValue &value)
{
    std::string text;
    switch (value.type) {
    case KSL_TEXT:
    case KSL_STRING:
        return value.data.text ? value.data.text : "";
    case KSL_INTEGER:
    case KSL_TRUTH:
        return std::to_string(value.data.integer);
    case KSL_DOUBLE:
        calc_format_double(value.data.real, text);
        return text;
    default:
        return text;
    }
}

// Stores a value into a field reference made for writing (and releases it): 0 or a message.
int store_into(FieldRef *ref, const RefSpec &target, const KslValue &value, const std::string &format)
{
    int kind = value.type;
    if (kind == KSL_TEXT)
        kind = ksl_numeric_kind(value.data.text ? value.data.text : "", nullptr);
    bool substring = target.substring_start > 0;
    int length = 0;
    const unsigned char *date = edit_of(ref, kDateEdit, &length);
    if (!date)
        date = edit_of(ref, kSystemDateEdit, &length);
    int date_length = length;
    int written = 0;
    int status = 0;
    bool is_string = value.type == KSL_STRING || (value.type == KSL_TEXT && kind == KSL_TEXT);
    if (substring || (is_string && (format.empty() || date))) {
        written = store_text(ref, target, text_of(value));
    } else if (date) {
        double day = 0;
        if (!as_double(value, &day) || day < 0 || day > kLastDay) {
            status = SM_INVDATE;
        } else {
            std::string edit_format = date_length > 2 ? std::string(reinterpret_cast<const char *>(date) + 2,
                                                                    strnlen(reinterpret_cast<const char *>(date) + 2,
                                                                            static_cast<std::size_t>(date_length - 2)))
                                                      : std::string();
            sm_days_to_date(static_cast<long>(day));
            const char *formatted = sm_date_format(edit_format.c_str());
            written = formatted ? fref_put_text(ref, formatted) : -1;
        }
    } else if (kind == KSL_DOUBLE) {
        // A text that reads as a fraction ("4.50") is stored as the number it spells.
        double number = value.data.real;
        if (value.type == KSL_DOUBLE || as_double(value, &number))
            written = fref_put_double(ref, number, format.empty() ? nullptr : format.c_str());
        else
            status = SM_MISMATCH;
    } else if (!format.empty() || edit_of(ref, kAmountEdit, &length)) {
        double number = 0;
        if (!as_double(value, &number))
            status = SM_MISMATCH;
        else
            written = fref_put_double(ref, number, format.empty() ? nullptr : format.c_str());
    } else if (kind == KSL_INTEGER || kind == KSL_TRUTH) {
        // A whole number written as text ("1.00") goes the integer way too.
        double number = 0;
        if (value.type == KSL_INTEGER || value.type == KSL_TRUTH)
            written = fref_put_int(ref, value.data.integer);
        else if (as_double(value, &number))
            written = fref_put_int(ref, static_cast<long>(number));
        else
            written = fref_put_text(ref, text_of(value).c_str());
    } else {
        written = fref_put_text(ref, text_of(value).c_str());
    }
    fref_release(ref, 0);
    if (status == 0 && written < 0)
        status = SM_DESTINATION;
    return status;
}

int store_target(const RefSpec &target, int occurrence, const KslValue &value,
                 const std::string &format, const char *text_start, const char **errpos)
{
    if (target.property_id > 0) {
        // a property takes the value as text; the property system converts it
        int status = ksl_ref_put(&target, occurrence, text_of(value));
        if (status && errpos)
            *errpos = text_start;
        return status;
    }
    // A variable of the frame takes the store's text directly, as its field reference would.
    int slot = 0;
    if (ksl_fast_ready() && target.substring_start == 0)
        if (KslVar *var = ksl_ref_frame_variable(&target, &slot); var && ksl_fast_store_variable(var, slot, value, format))
            return 0;
    FieldRef ref;
    if (!ksl_ref_make(&target, &ref, occurrence, FREF_WRITE)) {
        if (errpos)
            *errpos = text_start;
        return SM_DESTINATION;
    }
    int status = store_into(&ref, target, value, format);
    if (status != 0 && errpos)
        *errpos = text_start;
    return status;
}

// The occurrence a single-occurrence field ignores.
int occurrence_for(int field, int occurrence)
{
    if (field <= 0 || occurrence <= 0)
        return occurrence;
    FieldRef ref;
    if (!fref_make(&ref, nullptr, field, 0, 0, FREF_INQUIRE))
        return occurrence;
    int most = fref_max_occurrences(&ref);
    fref_release(&ref, 0);
    return most > 1 ? occurrence : 0;
}

} // namespace

extern "C" int calc_assign(int field, int occurrence, const char *text, const char **errpos)
{
    if (errpos)
        *errpos = nullptr;
    if (!text || !*sm_skip_space(text))
        return SM_NOARGS;
    if (occurrence == -1)
        return SM_FNUM;
    const char *p = sm_skip_space(text);
    if (*p == '\\')
        p = sm_skip_space(p + 1);
    occurrence = occurrence_for(field, occurrence);
    while (*p) {
        std::string format;
        if (int status = read_format(&p, &format)) {
            if (errpos)
                *errpos = p;
            return status;
        }
        const char *target_at = p;
        RefSpec target{};
        if (int status = parse_target(field, occurrence, &p, &target, errpos))
            return status;
        p = sm_skip_space(p);
        if (*p != '=' || p[1] == '=') {
            if (errpos)
                *errpos = p;
            return SM_EQUALS;
        }
        p = sm_skip_space(p + 1);
        KslValue value{};
        if (int status = parse_value(field, occurrence, &p, &value, errpos)) {
            ksl_value_free(&value);
            return status;
        }
        p = sm_skip_space(p);
        if (*p && *p != ';') {
            ksl_value_free(&value);
            if (errpos)
                *errpos = p;
            return SM_EXCESS;
        }
        if (*p == ';')
            p = sm_skip_space(p + 1);
        int status = store_target(target, occurrence, value, format, target_at, errpos);
        ksl_value_free(&value);
        if (status)
            return status;
    }
    return 0;
}

extern "C" int sm_calc(int field, int occurrence, const char *text)
{
    return calc_assign(field, occurrence, text, nullptr) == 0 ? 0 : -1;
}

int calc_store_field(FieldRef *ref, const KslValue &value, const std::string &format)
{
    RefSpec whole{}; // no substring
    return store_into(ref, whole, value, format);
}
