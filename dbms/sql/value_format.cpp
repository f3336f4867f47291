// Script values as SQL literals of an engine, for ":+" and ":=" in DBMS statements and for
// dm_expand. A text is quoted with the engine's first quote character, the quote and the
// escape character escaped; an engine without an escape character gets no literal for a text
// holding the quote (no other quote character is tried: some engines read that as a name). A
// numeric value goes in unquoted only when, its format stripped, it is strictly a number.
#include <cctype>
#include <cstring>
#include <string>

#include "dbms/bind/dm_bind.h"
#include "dbms/engine/dm_engine_internal.h"
#include "dbms/sql/dm_sql_internal.h"
#include "ksl/calc/colon_expand.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

// An empty text has its own route: a connection flagged DM_CONN_EMPTY_AS_BLANK gets a quoted
// blank, else the engine's empty_text is used if it has one, else the code falls through and
// yields two quotes with nothing between. On DM_BAD_ARGS out is left untouched.
int quote_text(DmEngine *e, const std::string &text, std::string *out)
{
    if (text.empty()) {
        DmConnection *conn = e->cur_conn;
        if (conn && (conn->flags & DM_CONN_EMPTY_AS_BLANK)) {
            *out = "' '";
            return 0;
        }
        if (e->empty_text) {
            *out = e->empty_text;
            return 0;
        }
    }
    const char *quotes = e->quote_chars;
    if (!quotes || !*quotes)
        return DM_BAD_ARGS;
    char quote = quotes[0];
    char escape = e->escape_char;
    // Must come before out is written. With no escape character, a quote inside the value would
    // end the literal early.
    if (!escape && text.find(quote) != std::string::npos)
        return DM_BAD_ARGS;
    // An escape character of its own (a backslash) must be escaped too, or a value ending in
    // it would escape the closing quote.
    bool escape_escape = escape && !std::strchr(quotes, escape);
    // With quote and escape both ', the text O'Brien becomes 'O''Brien'. With a backslash as
    // escape, a text ending in one gets it doubled, so the closing quote still closes.
    out->assign(1, quote);
    for (char c : text) {
        if (c == quote || (escape_escape && c == escape))
            *out += escape;
        *out += c;
    }
    *out += quote;
    return 0;
}

// Returns an empty string when there is no element or neither key holds a format.
std::string date_format_of(const FieldRef *ref)
{
    const SmElement *element = fref_element(ref);
    if (!element)
        return {};
    // The order matters: a format under SDATETIME wins over one under UDATETIME.
    for (int key : {SDATETIME, UDATETIME}) {
        const unsigned char *record = edit_find_raw(element->widget->head.ext, key);
        // The first byte counts the whole record including its two leading bytes, so a length of
        // 10 leaves 8 bytes of format from offset 2. The format is then cut at its first NUL, if
        // it has one.
        if (record && record[0] > 2) {
            std::string format(reinterpret_cast<const char *>(record + 2), static_cast<size_t>(record[0] - 2));
            format.resize(strnlen(format.c_str(), format.size()));
            return format;
        }
    }
    return {};
}

// A field every occurrence of which holds its null value.
bool field_all_null(FieldRef *ref)
{
    if (!fref_null_text(ref))
        return false;
    // A reference that names an occurrence, or that is not a screen element, is judged by that one
    // value alone.
    if ((ref->flags & FREF_OCC_GIVEN) || !fref_is_element(ref))
        return fref_is_null(ref) == 1;
    int most = fref_max_occurs(ref);
    int start = ref->occurrence;
    bool all = true;
    // The loop stops at the first occurrence that is not null. A maximum of 0 still gives one
    // pass, on the reference as it stands.
    for (int k = 1; k <= (most > 0 ? most : 1) && all; k++) {
        if (most > 0 && !fref_set_occ(ref, k, FREF_READ))
            break;
        all = fref_is_null(ref) == 1;
    }
    // The loop moved the caller's reference, so it is put back; a starting occurrence of 0 becomes
    // 1.
    fref_set_occ(ref, start > 0 ? start : 1, FREF_READ);
    return all;
}

} // namespace

std::string dm_plain_number(const std::string &text, const unsigned char *amount)
{
    char decimal = static_cast<char>(amt_decimal_char(amount));
    // Without a separator in the format, the one that cannot clash with the decimal mark is
    // assumed: with a decimal comma, 1.234,50 becomes 1234.50.
    char separator = amount && amount[AMT_SEPARATOR] ? static_cast<char>(amount[AMT_SEPARATOR])
                                                     : decimal == ',' ? '.' : ',';
    std::string currency;
    if (amount)
        currency.assign(reinterpret_cast<const char *>(amount + AMT_CURRENCY),
                        strnlen(reinterpret_cast<const char *>(amount + AMT_CURRENCY), 5));
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // The currency symbol is matched whole before single characters are looked at, so one that
        // contains a blank or separator is still recognised.
        if (!currency.empty() && text.compare(i, currency.size(), currency) == 0) {
            i += currency.size();
            continue;
        }
        char c = text[i++];
        if (c == ' ' || c == '\t' || c == separator)
            continue;
        out += c == decimal ? '.' : c;
    }
    return out;
}

bool dm_strict_number(const std::string &text)
{
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        i++;
    size_t digits = 0;
    bool point = false;
    for (; i < n; i++) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits++;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // Digits on either side of the point will do: 5. and .5 pass, a lone point or sign does not.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        i++;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            i++;
        size_t exponent = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
            i++;
        if (i == exponent)
            return false;
    }
    // Anything left over refuses the text: 1.2.3 stops at the second point, and 12 OR 1 at the
    // blank.
    return i == n;
}

int dm_format_literal(const char *value, int type, const char *date_format, FieldRef *field,
                      bool null_value, std::string *out)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    const char *null_literal = e->null_literal ? e->null_literal : "NULL";
    // The null literal goes out unquoted, so this must precede the choice by type.
    if (null_value || (type & DM_BIND_NULL)) {
        *out = null_literal;
        return 0;
    }
    std::string text = value ? value : "";
    switch (type & 0x1f) {
    case 2:
    case 19:
        return quote_text(e, text, out);
    // A blank date text does not become NULL here; dm_date_convert returns it between quotes as it
    // is.
    case 18:
        return dm_date_convert(DM_REQ_DATE_TO_LITERAL, text.c_str(), date_format ? date_format : "", out);
    default: {
        unsigned char amount_buffer[AMT_SIZE];
        const unsigned char *amount = field ? fref_amount_format(field, amount_buffer) : nullptr;
        std::string stripped = dm_plain_number(text, amount);
        // A numeric value with nothing left after stripping, such as an all-blank field, is
        // written as NULL.
        if (stripped.empty()) {
            *out = null_literal;
            return 0;
        }
        // Anything but a plain number would be SQL of the user's making.
        if (!dm_strict_number(stripped))
            return DM_BAD_ARGS;
        *out = stripped;
        // Added only after the strict check, which would refuse it. With $ as currency_char,
        // 1234.5 becomes $1234.5.
        if ((type & 0x1f) == 17 && e->currency_char)
            out->insert(out->begin(), e->currency_char);
        return 0;
    }
    }
}

int dm_colon_value(void *data)
{
    auto *record = static_cast<ColonHookRecord *>(data);
    if (!record)
        return DM_BAD_ARGS;
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    std::string value(record->before ? record->before : "", record->before ? static_cast<size_t>(record->before_length) : 0);
    // Type 2, quoted text, holds when there is no field reference or it cannot be resolved.
    int type = 2;
    bool null_value = false;
    std::string format;
    FieldRef ref;
    fref_init(&ref);
    bool have_ref = false;
    if (record->ref) {
        // Works on a copy so that clearing field_ref leaves the caller's record unchanged.
        RefSpec parsed = *record->ref;
        parsed.field_ref = nullptr;
        have_ref = fref_from_parse(&parsed, &ref, 1, FREF_READ) != nullptr;
    }
    if (have_ref) {
        int code = fref_number_format(&ref, nullptr, nullptr);
        type = code & 0x1f;
        if (type == 0)
            type = 2;
        null_value = field_all_null(&ref);
        if (type == 18)
            format = date_format_of(&ref);
    }
    std::string literal;
    int status = dm_format_literal(value.c_str(), type, format.c_str(), have_ref ? &ref : nullptr,
                                   null_value, &literal);
    // Released before the status is tested, so the failure path releases it too.
    if (have_ref)
        fref_release(&ref, 0);
    if (status != 0)
        return status;
    if (record->kind == 1) {
        const char *null_literal = e->null_literal ? e->null_literal : "NULL";
        // Compares with the same fallback dm_format_literal uses; the two must stay alike. A text
        // value NULL arrives quoted and so normally stays an equality, while a blank number does
        // become the IS NULL form.
        if (literal == null_literal)
            literal = e->is_null_text ? e->is_null_text : " is NULL ";
        else
            literal = std::string(e->equals_text ? e->equals_text : " = ") + literal;
    }
    char *text = static_cast<char *>(sm_fmalloc(literal.size() + 1));
    if (!text)
        return SM_MALLOC;
    std::memcpy(text, literal.c_str(), literal.size() + 1);
    // The record is filled only on success; free_text marks the text as allocated, and length
    // leaves out the NUL.
    record->text = text;
    record->length = static_cast<int>(literal.size());
    record->free_text = 1;
    return 0;
}

int dm_expand(const char *engine, const char *value, int type, char *buffer, int *size,
              const char *format)
{
    DmEngine *previous = dm_current_engine();
    DmEngine *e = engine && *engine ? dm_find_engine(engine) : previous;
    if (!e)
        return -1;
    int base = type & 0x1f;
    bool known = (base >= 2 && base <= 8) || base == 17 || base == 18 || base == 19;
    // The full type, flags included, is passed on below; only its low five bits are checked here.
    // A date needs a format.
    if (!known || !buffer || !size || *size <= 0 || (base == 18 && !format))
        return -2;
    // dm_format_literal works for the current engine, so the requested one is made current for the
    // call and the previous one restored before any return.
    dm_set_current_engine(e);
    std::string literal;
    int status = dm_format_literal(value, type, format, nullptr, false, &literal);
    dm_set_current_engine(previous);
    if (status != 0)
        return -3;
    // One byte is kept for the NUL. With a size of 5, a literal of 6 characters is cut to 4, yet
    // size comes back as 6, so a returned size not below the one given means truncation.
    size_t room = static_cast<size_t>(*size) - 1;
    size_t n = literal.size() < room ? literal.size() : room;
    std::memcpy(buffer, literal.data(), n);
    buffer[n] = '\0';
    *size = static_cast<int>(literal.size());
    return 0;
}
